// SPDX-License-Identifier: MIT
// World preferences kept in a file, and the preferences window's part: opening a page,
// reading its parameters as the window shows them, and routing writes to the page.

#include "prefs/prefs_host.h"

#include <algorithm>

#include "feedback.h"
#include "host_state.h"
#include "memory/memory.h"
#include "prefs/prefs_file.h"
#include "sdk/prefs.h"

namespace headless {
namespace {

// Hands back the node's plug-in as a preference page only when the node is of kind Preferences and
// carries a plug-in; a null node or any other node gives nullptr, so callers test one pointer.
PrefsDialogObject* PageOf(Node* n) {
    return n && n->kind == NodeKind::Preferences && n->plugin
               ? static_cast<PrefsDialogObject*>(n->plugin)
               : nullptr;
}

// Nothing is written when no path was set (preferences live in memory only) or the run is
// read-only. A success clears lastError; a failure keeps the reason for PreferencesError and also
// prints it to the feedback.
void Save(HostState& s) {
    std::string error;
    if (s.prefs.path.empty() || s.prefs.readOnly) return;
    if (WritePrefsFile(s.prefs.path, s.worldPreferences, &error)) {
        s.prefs.lastError.clear();
        return;
    }
    s.prefs.lastError = error;
    std::string line = "preferences not saved: " + error;
    Print(s.feedback, line.c_str());
}

}  // namespace

// With a description, this only records the default: every parameter whose id is paramId gets
// DESC_DEFAULT holding the value's type and, for a string, its text. Without one, it writes the
// value into bc at entry.
void PrefsInitValue(BaseContainer* bc, Int32 entry, const HostValue* value, Description* desc,
                    Int32 paramId) {
    if (!value) return;
    if (desc) {
        for (DescriptionParam& p : reinterpret_cast<DescriptionImpl*>(desc)->params) {
            if (p.id != paramId) continue;
            ContainerValue def;
            def.type = value->type;
            // A null string is kept as empty text.
            if (value->type == ValueType::String) def.s = value->s ? value->s : "";
            p.settings.Set(DESC_DEFAULT, std::move(def));
        }
        return;
    }
    HostValue stored;
    // An entry that already holds a value of the same type is left alone, so a value read from the
    // file survives the page's initialisation; a missing entry or one of another type is
    // overwritten.
    if (bc && (!Current().table.container.get(bc, entry, &stored) || stored.type != value->type))
        Current().table.container.set(bc, entry, value);
}

// Each write from a page saves the whole world preferences at once.
void PrefsWritten() {
    Save(Current());
}

void ClosePrefsPages(PrefsState& prefs) {
    // Destroys every page before clearing the list, so no pointer to a destroyed page stays
    // behind.
    for (Node* page : prefs.pages) Destroy(page);
    prefs.pages.clear();
}

bool WritePageParameter(Node* n, const DescID* id, const HostValue* value) {
    PrefsDialogObject* page = PageOf(n);
    return page && page->HostWriteParameter(AsHandle(n), id, value);
}

HostPrefsApi PrefsApi() {
    return {.initValue = PrefsInitValue, .written = PrefsWritten};
}

// The file is read before anything changes. A failure returns false and keeps the current
// preferences, path and flags, and a missing file gives empty preferences. Nothing is saved here.
bool Host::UsePreferencesFile(const std::string& path, bool readOnly, std::string* error) {
    Container loaded;
    if (!ReadPrefsFile(path, &loaded, error)) return false;
    state_->worldPreferences = std::move(loaded);
    state_->prefs.path = path;
    state_->prefs.readOnly = readOnly;
    state_->prefs.lastError.clear();
    return true;
}

const std::string& Host::PreferencesError() const {
    return state_->prefs.lastError;
}

GeListNode* Host::OpenPrefsPage(Int32 id) {
    const RegisteredPlugin* p = state_->registry.Find(id);
    // Only ids registered as preference plug-ins open a page.
    if (!p || p->kind != PluginKind::Preferences) return nullptr;
    Node* page = CreatePluginNode(NodeKind::Preferences, id);
    // Kept in pages so ClosePrefsPages can destroy it when the host quits.
    if (page) state_->prefs.pages.push_back(page);
    return AsHandle(page);
}

void Host::ClosePrefsPage(GeListNode* page) {
    auto& pages = state_->prefs.pages;
    auto it = std::find(pages.begin(), pages.end(), AsNode(page));
    // A handle not in the list is ignored, so a page is destroyed once only.
    if (it == pages.end()) return;
    pages.erase(it);
    Destroy(AsNode(page));
}

bool Host::ReadParameter(GeListNode* node, Int32 id, ParameterValue* out) {
    Node* n = AsNode(node);
    DescID did(id);
    *out = ParameterValue();
    out->id = id;
    // A page's own read comes first. When n is no page, or the page declines the id, the node's
    // ordinary parameter list answers instead.
    if (PrefsDialogObject* page = PageOf(n)) {
        page->GetDEnabling(node, did, 0);
        HostValue v;
        if (page->HostReadParameter(node, &did, &v)) {
            out->type = v.type;
            out->i = v.i;
            out->f = v.f;
            out->v = v.v;
            if (v.type == ValueType::String) {
                out->text = v.s;
                void* text = const_cast<char*>(v.s);
                // The page's string is released here once its text is copied into out->text.
                memory::Release(text);
            }
            return true;
        }
    }
    for (const ParameterValue& p : Parameters(node))
        if (p.id == id) return *out = p, true;
    return false;
}

}  // namespace headless
