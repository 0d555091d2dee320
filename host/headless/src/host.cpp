// SPDX-License-Identifier: MIT
#include "headless/host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>

#include "generator.h"
#include "headless/libraries.h"
#include "host_state.h"
#include "libraries/libraries.h"
#include "memory/memory.h"
#include "regular_file/regular_file.h"
#include "render/render_commands.h"
#include "sdk/plugins.h"
#include "threads.h"

namespace headless {
namespace {

// The one host state that Current() returns. The most recently constructed Host sets it, and only
// its own destructor clears it.
HostState* g_current = nullptr;

// dlopen, which takes no descriptor, would wait on a FIFO at the path and open a device: what
// is there is asked first, as the opener asks. Null with why ("PATH: reason") when it fails.
void* OpenLibrary(const std::string& library, std::string* why) {
    // TypeAt returns 0 when the path cannot be examined, and errno then explains why; any other
    // value that is not a regular file is described by WhatItIs.
    const mode_t type = regular_file::TypeAt(library.c_str());
    // The comma expression stores the reason and then returns null.
    if (!S_ISREG(type))
        return *why = library + ": " + (type ? regular_file::WhatItIs(type) : std::strerror(errno)),
               nullptr;
    // RTLD_NOW resolves every symbol at load time, so a module with missing symbols fails here
    // rather than on a later call; RTLD_LOCAL keeps its symbols out of other libraries.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) *why = dlerror();
    return handle;
}

// Host object types that need no plug-in.
const std::set<Int32>& BuiltInObjectTypes() {
    static const std::set<Int32> types{Opolygon, Ospline, Ocamera, Onull, Olight, Ofloor};
    return types;
}

// Every plug-in kind not listed here maps to Object, and CreatePluginNode relies on that match to
// refuse a request for the wrong kind.
NodeKind KindOf(PluginKind k) {
    switch (k) {
        case PluginKind::VideoPost:
            return NodeKind::VideoPost;
        case PluginKind::SceneHook:
            return NodeKind::SceneHook;
        case PluginKind::Preferences:
            return NodeKind::Preferences;
        case PluginKind::Shader:
            return NodeKind::Shader;
        default:
            return NodeKind::Object;
    }
}

Document* MakeDocument(HostState& s) {
    auto* doc = new Document;
    // Every document starts with one render data node, which becomes the active render data that
    // VideoPosts and AddVideoPost use.
    auto* rd = new Node(NodeKind::RenderData, 110304);
    rd->name = "My Render Setting";
    Link(rd, &doc->renderData, nullptr, doc, true);
    doc->activeRenderData = rd;
    // Scene hooks come from the registry as it is now, so a document made before a module attaches
    // gets only the host hooks until AttachModule adds the rest.
    AddSceneHooks(s, doc);
    return doc;
}

void CollectObjects(Node* n, std::vector<BaseObject*>* out) {
    for (; n; n = n->next) {
        out->push_back(AsHandle<BaseObject>(n));
        CollectObjects(n->children.first, out);
    }
}

}  // namespace

// A Host must exist; with none alive the null pointer is dereferenced.
HostState& Current() {
    return *g_current;
}

void AddSceneHooks(HostState& s, Document* doc) {
    AddHostHooks(doc);
    for (const RegisteredPlugin& p : s.registry.All()) {
        if (p.kind != PluginKind::SceneHook) continue;
        if (Node* hook = CreatePluginNode(NodeKind::SceneHook, p.id)) {
            hook->doc = doc;
            doc->hooks.push_back(hook);
        }
    }
}

Node* CreatePluginNode(NodeKind kind, Int32 type) {
    const RegisteredPlugin* p = Current().registry.Find(type);
    // An id that is unknown, has no allocator, or is registered as another kind gives null, so an
    // object type id cannot produce a shader node.
    if (!p || !p->allocator || KindOf(p->kind) != kind) return nullptr;
    NodeData* data = p->allocator();
    if (!data) return nullptr;
    auto* node = new Node(kind, type);
    node->name = p->name;
    node->plugin = data;
    // If Init fails, the half-built node is destroyed and null is returned.
    if (!data->Init(AsHandle(node))) {
        Destroy(node);
        return nullptr;
    }
    return node;
}

Node* CreateObjectNode(Int32 type) {
    // Sources are tried in order: refusal, a registered plug-in, a library object, and finally the
    // host's own types. A plug-in registered under a built-in id therefore takes precedence.
    if (ObjectRefused(type)) return nullptr;
    if (Node* n = CreatePluginNode(NodeKind::Object, type)) return n;
    if (Node* n = NewLibraryObject(type)) return n;
    if (!BuiltInObjectTypes().count(type)) return nullptr;
    auto* n = new Node(NodeKind::Object, type);
    // The final "Spline" is reached only by Ospline, because the set check above has already
    // rejected every type outside the six built-in ones.
    n->name = type == Ocamera    ? "Camera"
              : type == Onull    ? "Null"
              : type == Opolygon ? "Polygon"
              : type == Olight   ? "Light"
              : type == Ofloor   ? "Floor"
                                 : "Spline";
    return n;
}

Bool SendNodeMessage(Node* n, Int32 id, void* data) {
    // An answered clone-tag request ends the message. The content is sent the message but its
    // result is ignored, and a node with no plug-in reports true.
    if (AnswerCloneTag(n, id, data)) return true;
    if (n->content) n->content->Message(n, id, data);
    return n->plugin ? n->plugin->Message(AsHandle(n), id, data) : true;
}

// Resetting the memory arenas and library control, then filling the table, happens before this
// state becomes current, so the module never sees a half-made host.
Host::Host() : state_(std::make_unique<HostState>()) {
    memory::ShareArenasUnderAddressLimit();
    LibraryControl::Reset();
    FillTable(&state_->table);
    state_->self = this;
    g_current = state_.get();
}

Host::~Host() {
    HostState& s = *state_;
    // Documents are deleted before the module ends. EndModule then sees no documents and closes
    // the library itself, which leaves s.library null so the check below does not close it twice.
    for (Document* d : s.documents) delete d;
    s.documents.clear();
    s.active = nullptr;
    ClosePrefsPages(s.prefs);
    EndModule();
    if (s.library) dlclose(s.library);
    if (g_current == &s) g_current = nullptr;
}

const HostTable* Host::Table() const {
    return &state_->table;
}
MemoryControl& Host::Memory() {
    return state_->memory;
}
Feedback& Host::Log() {
    return state_->feedback;
}
HostState& Host::State() {
    return *state_;
}

bool Host::AttachModule(ModuleEntry entry, const std::string& folder, std::string* error) {
    HostState& s = *state_;
    // Only one module can be attached per host.
    if (s.entry) return *error = "a module is already loaded", false;
    // The module must answer 1 to C4DPL_INIT_SYS; any other answer rejects the host, and the API
    // version is reported because the module may refuse the host for it.
    if (entry(C4DPL_INIT_SYS, &s.table, const_cast<char*>(folder.c_str()), nullptr) != 1) {
        *error =
            "the module refused this host (API version " + std::to_string(s.table.apiVersion) + ")";
        return false;
    }
    s.entry = entry;
    s.moduleFolder = folder;
    // The answer to message 1 is kept for ResourceMessageResult, and C4DPL_INIT follows only after
    // that message.
    s.resourceResult =
        entry(C4DPL_MESSAGE, reinterpret_cast<void*>(std::intptr_t{1}), nullptr, nullptr) == 1;
    entry(C4DPL_INIT, nullptr, nullptr, nullptr);
    s.moduleStarted = true;
    // Documents that still have no hooks receive the scene hooks the module has just registered.
    for (Document* d : s.documents)
        if (d->hooks.empty()) AddSceneHooks(s, d);
    return true;
}

bool Host::LoadModule(const std::string& library, std::string* error) {
    std::string why;
    void* handle = OpenLibrary(library, &why);
    if (!handle) return *error = "cannot load module: " + why, false;
    auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, "c4d_main"));
    if (!entry) {
        dlclose(handle);
        return *error = library + ": no c4d_main entry", false;
    }
    // Takes the part before the last slash: "/a/b/m.so" gives "/a/b". A path with no slash, or
    // "/m.so", gives "", which becomes "." below.
    std::string folder = library.substr(
        0, library.find_last_of('/') == std::string::npos ? 0 : library.find_last_of('/'));
    // The handle is closed whenever the attach fails, and it is stored only after success, so the
    // destructor never closes a handle twice.
    if (!AttachModule(entry, folder.empty() ? "." : folder, error)) {
        dlclose(handle);
        return false;
    }
    state_->library = handle;
    return true;
}

Int32 Host::SendModuleMessage(Int32 id, void* data) {
    if (!state_->entry) return 0;
    // The id travels in the pointer-sized first argument, the same way AttachModule sends message
    // 1.
    return state_->entry(C4DPL_MESSAGE, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)),
                         data, nullptr);
}

void Host::EndModule() {
    HostState& s = *state_;
    if (!s.entry) return;
    s.entry(C4DPL_END, nullptr, nullptr, nullptr);
    // Instances are deleted and the registry is cleared after C4DPL_END, while the library is
    // still loaded and their code still exists.
    s.registry.DeleteInstances();
    s.registry.Clear();
    s.entry = nullptr;
    s.moduleStarted = false;
    // The library stays open while any document exists, because nodes in those documents may hold
    // plug-in data whose code lives in it.
    if (s.library && s.documents.empty()) {
        dlclose(s.library);
        s.library = nullptr;
    }
}

BaseContainer* Host::WorldPreferences() {
    return state_->table.plugin.worldPreferences();
}

void Host::SetApiVersion(Int32 version) {
    state_->table.apiVersion = version;
}
bool Host::ResourceMessageResult() const {
    return state_->resourceResult;
}
const std::vector<RegisteredPlugin>& Host::Registrations() const {
    return state_->registry.All();
}
void Host::RefuseRegistration(Int32 id) {
    state_->registry.RefuseId(id);
}

// A new document becomes the active one.
BaseDocument* Host::NewDocument() {
    Document* d = MakeDocument(*state_);
    state_->documents.push_back(d);
    state_->active = d;
    return reinterpret_cast<BaseDocument*>(d);
}

BaseDocument* Host::ActiveDocument() const {
    return reinterpret_cast<BaseDocument*>(state_->active);
}
void Host::SetActiveDocument(BaseDocument* doc) {
    state_->active = AsDocument(doc);
}

void Host::CloseDocument(BaseDocument* doc) {
    auto& docs = state_->documents;
    for (auto it = docs.begin(); it != docs.end(); ++it) {
        if (*it != AsDocument(doc)) continue;
        docs.erase(it);
        // When the active document is closed, the most recently added remaining document becomes
        // active, or null if none remain. A document that is not in the list is neither removed
        // nor deleted.
        if (state_->active == AsDocument(doc))
            state_->active = docs.empty() ? nullptr : docs.back();
        delete AsDocument(doc);
        return;
    }
}

BaseObject* Host::CreateObject(BaseDocument* doc, Int32 type, BaseObject* parent) {
    Node* n = CreateObjectNode(type);
    if (!n) return nullptr;
    auto* op = AsHandle<BaseObject>(n);
    // A parent takes precedence over doc. With neither given, the node is returned unlinked.
    if (parent)
        Link(n, &AsNode(parent)->children, AsNode(parent), AsNode(parent)->doc, true);
    else if (doc)
        Link(n, &AsDocument(doc)->objects, nullptr, AsDocument(doc), true);
    return op;
}

BaseObject* Host::CreateObjectFromMenu(BaseDocument* doc, Int32 type) {
    BaseObject* op = CreateObject(doc, type);
    if (op) SendNodeMessage(AsNode(op), MSG_MENUPREPARE, doc);
    return op;
}

// The result is in depth-first pre-order, children included; TopObjects below returns only the
// first level.
std::vector<BaseObject*> Host::Objects(BaseDocument* doc) const {
    std::vector<BaseObject*> out;
    if (doc) CollectObjects(AsDocument(doc)->objects.first, &out);
    return out;
}

std::vector<BaseObject*> Host::TopObjects(BaseDocument* doc) const {
    std::vector<BaseObject*> out;
    for (Node* n = doc ? AsDocument(doc)->objects.first : nullptr; n; n = n->next)
        out.push_back(AsHandle<BaseObject>(n));
    return out;
}

std::vector<BaseVideoPost*> Host::VideoPosts(BaseDocument* doc) const {
    std::vector<BaseVideoPost*> out;
    Node* rd = doc ? AsDocument(doc)->activeRenderData : nullptr;
    for (Node* vp = rd ? rd->children.first : nullptr; vp; vp = vp->next)
        out.push_back(AsHandle<BaseVideoPost>(vp));
    return out;
}

std::vector<UndoGroupInfo> Host::UndoGroups(BaseDocument* doc) const {
    std::vector<UndoGroupInfo> out;
    if (!doc) return out;
    for (const UndoGroup& g : AsDocument(doc)->undo) {
        UndoGroupInfo info;
        info.closed = g.closed;
        // Each step's node is looked up by serial at call time, so a step refers to its node as
        // that node exists now.
        for (const UndoStep& st : g.steps)
            info.steps.push_back(
                {st.type, AsHandle(FindNode(st.serial)), st.nodeType, st.nodeName});
        out.push_back(info);
    }
    return out;
}

void Host::FailStartUndo(bool fail) {
    state_->failStartUndo = fail;
}
void Host::FailAddUndo(bool fail) {
    state_->failAddUndo = fail;
}

void Host::Evaluate(BaseDocument* doc) {
    EvaluateDocument(doc ? AsDocument(doc) : nullptr);
}

// Inside a document the whole document is evaluated, so every generator is asked in tree order; a
// node without a document is evaluated alone.
BaseObject* Host::GeneratedObjects(BaseObject* op) {
    if (!op) return nullptr;
    Document* doc = AsNode(op)->doc;
    if (doc)
        EvaluateDocument(doc);
    else
        EvaluateGenerator(AsNode(op), nullptr);
    return AsHandle<BaseObject>(AsNode(op)->cache.objects);
}

Bool Host::PressButton(GeListNode* node, Int32 id) {
    // The pending change makes the next RunEvents send EVMSG_CHANGE, and the data touch makes
    // IsDirty report the node's cache as out of date.
    state_->changePending = true;
    TouchData(AsNode(node));
    DescriptionCommand dc;
    dc.id = DescID(id);
    return SendNodeMessage(AsNode(node), MSG_DESCRIPTION_COMMAND, &dc);
}

// The value goes through the table's setParameter, the same path the module's own calls take.
Bool Host::ChangeParameter(GeListNode* node, Int32 id, const HostValue& value) {
    DescID did(id);
    return state_->table.node.setParameter(node, &did, &value, 0);
}

std::vector<ParameterInfo> Host::Describe(GeListNode* node) {
    DescriptionImpl desc;
    Int32 flags = 0;
    Node* n = AsNode(node);
    // A node that does not load its description itself gets the registered one.
    if (n->plugin) n->plugin->GetDDescription(node, reinterpret_cast<Description*>(&desc), flags);
    // The registered description is loaded only when the plug-in neither set DESCFLAGS_DESC_LOADED
    // nor filled the description itself.
    if (!(flags & DESCFLAGS_DESC_LOADED) && !desc.loaded)
        state_->table.plugin.loadDescription(reinterpret_cast<Description*>(&desc), n->type,
                                             nullptr);
    std::vector<ParameterInfo> out;
    for (const DescriptionParam& p : desc.params) {
        ParameterInfo info;
        info.id = p.id;
        // A key that is missing or not a string gives an empty string.
        auto text = [&](Int32 key) {
            const ContainerValue* v = p.settings.Find(key);
            return v && v->type == ValueType::String ? v->s : std::string();
        };
        info.ident = text(DESC_IDENT);
        info.type = text(DESC_TYPE);
        info.label = text(DESC_NAME);
        const ContainerValue* hide = p.settings.Find(DESC_HIDE_KEY);
        // Any nonzero value counts as true; a missing key counts as false.
        info.hidden = hide && hide->i != 0;
        const ContainerValue* readOnly = p.settings.Find(DESC_READONLY);
        info.readOnly = readOnly && readOnly->i != 0;
        // min and max are set only when their keys are present.
        if (const ContainerValue* v = p.settings.Find(DESC_MIN)) info.min = v->f;
        if (const ContainerValue* v = p.settings.Find(DESC_MAX)) info.max = v->f;
        info.unit = text(DESC_UNIT);
        // Cycle entries keep the container's order and pair each id with its string.
        if (const ContainerValue* c = p.settings.Find(DESC_CYCLE); c && c->sub)
            for (const Container::Entry& e : c->sub->Entries())
                info.cycle.emplace_back(e.id, e.value.s);
        const ContainerValue* secret = p.settings.Find(DESC_SECRET);
        info.secret = secret && secret->i != 0;
        out.push_back(info);
    }
    return out;
}

std::vector<ParameterValue> Host::Parameters(GeListNode* node) const {
    std::vector<ParameterValue> out;
    for (const Container::Entry& e : AsNode(node)->data.Entries()) {
        ParameterValue p;
        p.id = e.id;
        p.type = e.value.type;
        p.i = e.value.i;
        p.f = e.value.f;
        p.v = e.value.v;
        if (e.value.type == ValueType::String) p.text = e.value.s;
        // Custom data is shown through its own Describe text. A link shows the target's name, or
        // "" when the target no longer exists.
        if (e.value.type == ValueType::CustomData) p.text = e.value.custom->Describe();
        if (e.value.type == ValueType::Link) {
            Node* target = FindNode(e.value.link);
            p.text = target ? target->name : "";
            p.link = AsHandle(target);
        }
        out.push_back(p);
    }
    return out;
}

std::string Host::NodeName(GeListNode* node) const {
    return AsNode(node)->name;
}
Int32 Host::NodeType(GeListNode* node) const {
    return AsNode(node)->type;
}

std::vector<BaseObject*> Host::Children(BaseObject* op) const {
    std::vector<BaseObject*> out;
    for (Node* c = AsNode(op)->children.first; c; c = c->next)
        out.push_back(AsHandle<BaseObject>(c));
    return out;
}

std::vector<BaseTag*> Host::Tags(BaseObject* op) const {
    std::vector<BaseTag*> out;
    for (Node* t = AsNode(op)->tags.first; t; t = t->next) out.push_back(AsHandle<BaseTag>(t));
    return out;
}

std::vector<DrawnHandle> Host::DrawHandles(BaseObject* op) {
    View view;
    Node* n = AsNode(op);
    // Only plug-in objects draw handles; any other object returns an empty list.
    if (n->plugin)
        static_cast<ObjectData*>(n->plugin)->Draw(op, DRAWPASS_HANDLES,
                                                  reinterpret_cast<BaseDraw*>(&view), nullptr);
    return view.handles;
}

bool Host::SaveScene(BaseDocument* doc, const std::string& path, std::string* error) {
    return SaveSceneFile(*state_, AsDocument(doc), path, error);
}

// A loaded document is added to the host's list and becomes the active one, just like a new
// document.
BaseDocument* Host::LoadScene(const std::string& path, std::string* error) {
    Document* d = LoadSceneFile(*state_, path, error);
    if (!d) return nullptr;
    state_->documents.push_back(d);
    state_->active = d;
    return reinterpret_cast<BaseDocument*>(d);
}

const std::vector<std::uint8_t>* Host::NodeDataBytes(GeListNode* node) const {
    if (!node) return nullptr;
    // Node data bytes are keyed by the node's serial.
    auto it = state_->nodeData.find(AsNode(node)->serial);
    return it == state_->nodeData.end() ? nullptr : headless::NodeDataBytes(it->second);
}

// Goes through the document table the same way the module does. The result is null when there is
// no document, no render data, or the allocation fails.
BaseVideoPost* Host::AddVideoPost(BaseDocument* doc, Int32 type) {
    RenderData* rd = doc ? state_->table.document.activeRenderData(doc) : nullptr;
    BaseVideoPost* vp = rd ? state_->table.document.allocVideoPost(type) : nullptr;
    if (vp) state_->table.document.insertVideoPostLast(rd, vp);
    return vp;
}

RenderOptions& Host::CommandRenderOptions() {
    return state_->commandRender;
}
const std::vector<RenderOutcome>& Host::CommandRenders() const {
    return state_->commandRenders;
}

// Called by the module: a command that finds no memory is not run, and nothing thrown
// reaches the caller.
void CallCommand(Int32 id, Int32 sub) {
    HostState& s = Current();
    try {
        // The command is recorded before the handler runs, so a command whose handler throws still
        // appears in Commands.
        s.commands.emplace_back(id, sub);
        if (s.commandHandler) s.commandHandler(id, sub);
        RunRenderCommand(s, id);
    } catch (...) {
    }
}

// Returns a copy, so later commands do not change a list the caller already holds.
std::vector<std::pair<Int32, Int32>> Host::Commands() const {
    return state_->commands;
}

void Host::SetCommandHandler(std::function<void(Int32, Int32)> handler) {
    state_->commandHandler = std::move(handler);
}

void Host::EventAdd() {
    state_->changePending = true;
}
Int64 Host::ClockMs() const {
    return state_->clockMs;
}

namespace {

constexpr Int32 kTimerMessage = 112008;

// Every core message carries an empty container as its data.
void SendCoreMessage(const RegisteredPlugin& p, Int32 id) {
    Container empty;
    static_cast<MessageData*>(p.instance)
        ->CoreMessage(id, *reinterpret_cast<const BaseContainer*>(&empty));
}

void SendToMessagePlugins(HostState& s, Int32 id) {
    for (const RegisteredPlugin& p : s.registry.All())
        if (p.kind == PluginKind::Message && p.instance) SendCoreMessage(p, id);
}

// Schedules or cancels each message plug-in's timer by its current interval.
void PollTimers(HostState& s) {
    for (const RegisteredPlugin& p : s.registry.All()) {
        if (p.kind != PluginKind::Message || !p.instance) continue;
        Int32 interval = static_cast<MessageData*>(p.instance)->GetTimer();
        // An interval of 0 or less cancels the timer. A positive interval schedules the timer only
        // if none is pending, so repeated polls do not push its due time back: at clock 1000 with
        // interval 250, it falls due at 1250.
        if (interval <= 0)
            s.timersDue.erase(p.id);
        else if (!s.timersDue.count(p.id))
            s.timersDue[p.id] = s.clockMs + interval;
    }
}

}  // namespace

void Host::RunEvents(Int64 elapsedMs) {
    HostState& s = *state_;
    // The order is fixed: queued main-thread events first, then EVMSG_CHANGE, then timers.
    for (Int32 id : TakeMainThreadEvents(s)) SendToMessagePlugins(s, id);
    if (s.changePending) {
        s.changePending = false;
        SendToMessagePlugins(s, EVMSG_CHANGE);
    }
    // Polling before the clock advances lets a timer that has just been enabled fire in this same
    // call once elapsedMs reaches its interval.
    PollTimers(s);
    // A negative elapsed time is treated as 0, so the clock never goes backwards.
    s.clockMs += elapsedMs > 0 ? elapsedMs : 0;
    // Only registered plug-ins are walked. With a timer due at 1250 and the clock at 1300, the
    // timer fires once and its entry is erased.
    for (const RegisteredPlugin& p : s.registry.All()) {
        auto due = s.timersDue.find(p.id);
        if (due == s.timersDue.end() || due->second > s.clockMs) continue;
        s.timersDue.erase(due);
        SendCoreMessage(p, kTimerMessage);
    }
    // The second poll reschedules any timer that just fired from the new clock: at 1300 with
    // interval 250, it falls due next at 1550.
    PollTimers(s);
}

}  // namespace headless
