// SPDX-License-Identifier: MIT
// The table's feedback calls: console, status bar, dialogs and folder listing.

#include "feedback.h"

#include <algorithm>
#include <filesystem>

#include "headless/feedback.h"
#include "host_state.h"
#include "memory/memory.h"

namespace headless {

// Resets every recorded list and answer queue, and sets statusPercent to -1, the value StatusClear
// also uses when no percentage is shown, so a test can start from an empty record.
void Feedback::Clear() {
    console.clear();
    status.clear();
    statusText.clear();
    statusPercent = -1;
    messages.clear();
    questions.clear();
    fileRequests.clear();
    fileAnswers.clear();
    questionAnswers.clear();
}

namespace {

// The event is recorded before the callback runs, so a callback that inspects status already finds
// its own event at the back.
void Notify(Feedback& f, StatusEvent e) {
    f.status.push_back(e);
    if (f.onStatus) f.onStatus(e);
}

}  // namespace

// Rewrites the dialog answer only when a suffix is forced and flags is 1; otherwise the answer is
// returned as given.
std::string DialogPath(const std::string& answer, const FileRequest& request) {
    if (!request.forceSuffix || request.flags != 1) return answer;
    std::filesystem::path p(answer);
    // extension() includes the leading dot, so substr(1) compares the suffix without it: with
    // suffix ASC, "scan.ASC" is returned as is.
    std::string ext = p.extension().string();
    // Exactly the suffix forced: one that differs only in case is replaced too, since readers
    // of the file may tell the two apart (the module reads ASC, not asc, as text).
    if (!ext.empty() && ext.substr(1) == *request.forceSuffix) return answer;
    // With suffix ASC, "scan.asc" and "scan.txt" become "scan.ASC", and "scan" with no extension
    // gains ".ASC".
    p.replace_extension(*request.forceSuffix);
    return p.string();
}

void Print(Feedback& f, const char* line) {
    // A null line is recorded as an empty string, and the callback receives a reference to the
    // stored copy, not the caller's pointer.
    f.console.emplace_back(line ? line : "");
    if (f.onPrint) f.onPrint(f.console.back());
}

void StatusText(Feedback& f, const char* text) {
    f.statusText = text ? text : "";
    Notify(f, {StatusEvent::Kind::Text, f.statusText, 0});
}

void StatusBar(Feedback& f, Int32 percent) {
    f.statusPercent = percent;
    Notify(f, {StatusEvent::Kind::Percent, "", percent});
}

void StatusSpin(Feedback& f) {
    Notify(f, {StatusEvent::Kind::Spin, "", 0});
}

void StatusClear(Feedback& f) {
    f.statusText.clear();
    f.statusPercent = -1;
    Notify(f, {StatusEvent::Kind::Clear, "", 0});
}

// Every call is recorded in fileRequests, even one that gets no answer. Queued answers are used
// first, in order, and the onFileRequest callback is asked only when the queue is empty.
char* FileSelect(Feedback& f, Int32 type, Int32 flags, const char* title, const char* forceSuffix) {
    FileRequest r{type, flags, title ? title : "", std::nullopt};
    if (forceSuffix) r.forceSuffix = forceSuffix;
    f.fileRequests.push_back(r);
    std::optional<std::string> answer;
    if (!f.fileAnswers.empty()) {
        answer = f.fileAnswers.front();
        f.fileAnswers.pop_front();
    } else if (f.onFileRequest) {
        answer = f.onFileRequest(r);
    }
    // A missing or empty answer means the dialog was cancelled, which the caller sees as null.
    if (!answer || answer->empty()) return nullptr;
    std::string path = DialogPath(*answer, r);
    // The result is copied into host memory together with its terminating NUL, which is why one
    // byte is added to the size; null comes back if that allocation fails.
    auto* out = static_cast<char*>(
        memory::Alloc(static_cast<std::int64_t>(path.size()) + 1, false, "filesel", 1));
    if (out) std::copy(path.c_str(), path.c_str() + path.size() + 1, out);
    return out;
}

void Message(Feedback& f, const char* text) {
    f.messages.emplace_back(text ? text : "");
    // A message passes nullopt as the second argument, which tells it apart from a question, which
    // always passes its answer.
    if (f.onDialog) f.onDialog(f.messages.back(), std::nullopt);
}

Bool Question(Feedback& f, const char* text) {
    f.questions.emplace_back(text ? text : "");
    // Answers are taken from the queue one per question; when the queue is empty the answer is no.
    bool yes = !f.questionAnswers.empty() && f.questionAnswers.front();
    if (!f.questionAnswers.empty()) f.questionAnswers.pop_front();
    if (f.onDialog) f.onDialog(f.questions.back(), yes);
    return yes;
}

// Folder listing: entries sorted by name, so every run sees the same order.
struct FolderListing {
    // Pairs sort first by name and then by the folder flag, so the listing order depends only on
    // the folder's contents.
    std::vector<std::pair<std::string, bool>> entries;  // name, is folder
    // next is the index of the current entry. started stays false until the first BrowseNext, so
    // that call lands on entry 0 instead of skipping it.
    std::size_t next = 0;
    bool started = false;
};

FolderListing* BrowseAlloc() {
    return new FolderListing;
}
void BrowseFree(FolderListing* l) {
    delete l;
}

void BrowseInit(FolderListing* l, const char* folder) {
    l->entries.clear();
    l->next = 0;
    l->started = false;
    std::error_code ec;
    // With the error_code overload, a folder that cannot be opened (including the empty path used
    // for null) leaves the listing empty instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(folder ? folder : "", ec)) {
        std::error_code ec2;
        // An entry whose type cannot be read counts as a file, because is_directory returns false
        // on error.
        l->entries.emplace_back(e.path().filename().string(), e.is_directory(ec2));
    }
    std::sort(l->entries.begin(), l->entries.end());
}

// With two entries, successive calls stand on index 0, then 1, and return true, true, false; after
// the listing ends, the name and folder queries give "" and false.
Bool BrowseNext(FolderListing* l) {
    if (l->started) ++l->next;
    l->started = true;
    return l->next < l->entries.size();
}

Bool BrowseIsFolder(const FolderListing* l) {
    return l->started && l->next < l->entries.size() && l->entries[l->next].second;
}

const char* BrowseName(const FolderListing* l) {
    return l->started && l->next < l->entries.size() ? l->entries[l->next].first.c_str() : "";
}

namespace {

// A BrowseFiles handle is a FolderListing pointer that was cast when browseAlloc created it, so
// this cast reverses that one.
FolderListing* AsListing(BrowseFiles* b) {
    return reinterpret_cast<FolderListing*>(b);
}
const FolderListing* AsListing(const BrowseFiles* b) {
    return reinterpret_cast<const FolderListing*>(b);
}

}  // namespace

// Each call goes to the feedback of the host whose table the module is calling.
HostFeedbackApi FeedbackApi() {
    // Current() is read at call time, not when the table is built. The browseInit Int32 argument
    // is ignored.
    return {
        .print = [](const char* l) { Print(Current().feedback, l); },
        .statusText = [](const char* text) { StatusText(Current().feedback, text); },
        .statusBar = [](Int32 p) { StatusBar(Current().feedback, p); },
        .statusSpin = [] { StatusSpin(Current().feedback); },
        .statusClear = [] { StatusClear(Current().feedback); },
        .messageDialog = [](const char* text) { Message(Current().feedback, text); },
        .questionDialog = [](const char* text) { return Question(Current().feedback, text); },
        .fileSelect =
            [](Int32 type, Int32 flags, const char* title, const char* force) {
                return FileSelect(Current().feedback, type, flags, title, force);
            },
        .browseAlloc = [] { return reinterpret_cast<BrowseFiles*>(BrowseAlloc()); },
        .browseFree = [](BrowseFiles* b) { BrowseFree(AsListing(b)); },
        .browseInit = [](BrowseFiles* b, const char* folder,
                         Int32) { BrowseInit(AsListing(b), folder); },
        .browseNext = [](BrowseFiles* b) { return BrowseNext(AsListing(b)); },
        .browseIsFolder = [](const BrowseFiles* b) { return BrowseIsFolder(AsListing(b)); },
        .browseName = [](const BrowseFiles* b) { return BrowseName(AsListing(b)); },
    };
}

}  // namespace headless
