// SPDX-License-Identifier: MIT
#pragma once
// Status bar, console, dialogs and the host's folder listing.

#include "host_access.h"
#include "text.h"

// The text reaches the host as the String's C string; each function in this group forwards one
// argument to the host's feedback table and does nothing else.
inline void GePrint(const String& line) {
    Host().feedback.print(line.c_str());
}
inline void StatusSetText(const String& text) {
    Host().feedback.statusText(text.c_str());
}
inline void StatusSetBar(Int32 percent) {
    Host().feedback.statusBar(percent);
}
inline void StatusSetSpin() {
    Host().feedback.statusSpin();
}
inline void StatusClear() {
    Host().feedback.statusClear();
}
inline void MessageDialog(const String& text) {
    Host().feedback.messageDialog(text.c_str());
}
inline Bool QuestionDialog(const String& text) {
    return Host().feedback.questionDialog(text.c_str());
}

// Walks the entries of one folder.
class BrowseFiles {
  public:
    BrowseFiles() = delete;
    static BrowseFiles* Alloc() { return Host().feedback.browseAlloc(); }
    // Takes the pointer by reference and leaves it null, and a null pointer makes no host call, so
    // a second Free does nothing.
    static void Free(BrowseFiles*& bf) {
        if (bf) Host().feedback.browseFree(bf);
        bf = nullptr;
    }
    // The folder travels to the host as the text of its Filename; flags are passed through
    // unchanged, with no check here.
    void Init(const Filename& folder, Int32 flags) {
        Host().feedback.browseInit(this, folder.GetString().c_str(), flags);
    }
    // Answers with the host's Bool as it stands; IsDir and GetFilename likewise ask the host about
    // this walker on each call, with nothing kept on the module side.
    Bool GetNext() { return Host().feedback.browseNext(this); }
    Bool IsDir() const { return Host().feedback.browseIsFolder(this); }
    Filename GetFilename() const { return Filename(Host().feedback.browseName(this)); }
};
