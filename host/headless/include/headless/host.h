// SPDX-License-Identifier: MIT
#pragma once
// The headless host: loads a module through its single entry, keeps documents, saves and
// opens scene files, and plays the user's part (pressing buttons, changing parameters).
// One Host exists at a time; it is the process's host while it lives.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/host_table.h"
#include "feedback.h"
#include "memory_control.h"
#include "plugin_info.h"
#include "render.h"
#include "sdk/nodes.h"  // the node classes the module sees
#include "sdk/shader.h"
#include "stream.h"

namespace headless {

struct HostState;

struct UndoStepInfo {
    Int32 type = 0;
    GeListNode* node = nullptr;  // null once the node is gone
    Int32 nodeType = 0;
    std::string nodeName;
};

struct UndoGroupInfo {
    std::vector<UndoStepInfo> steps;
    bool closed = false;
};

// One stored parameter of a node, as the brumovis command lists it.
struct ParameterValue {
    Int32 id = 0;
    ValueType type = ValueType::None;
    Int32 i = 0;
    Float f = 0.0;
    Vector v;
    std::string text;            // String values; the linked node's name for links
    GeListNode* link = nullptr;  // the linked node, null when it is gone
};

struct DrawnHandle {
    Vector position;
    Int32 kind = 0;
    Int32 flags = 0;
};

class Host {
  public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const HostTable* Table() const;
    MemoryControl& Memory();
    Feedback& Log();

    // Module: set-up (refused below API 14000), resource message 1, then start.
    bool LoadModule(const std::string& library, std::string* error);
    // The same through an entry linked into this program; folder holds res/.
    bool AttachModule(ModuleEntry entry, const std::string& folder, std::string* error);
    Int32 SendModuleMessage(Int32 id, void* data);  // 1 for true, -1 for false, 0 without module
    void EndModule();  // end action; documents stay, plug-in nodes keep working until closed
    void SetApiVersion(Int32 version);
    bool ResourceMessageResult() const;  // the module's answer to message 1

    const std::vector<RegisteredPlugin>& Registrations() const;
    // The world preferences container (what GetWorldContainerInstance gives the module).
    BaseContainer* WorldPreferences();
    void RefuseRegistration(Int32 id);

    // World preferences kept in a file between runs: read now (no file is an empty start)
    // and saved again whenever the module says it wrote one, unless readOnly keeps this
    // run's changes out of it. False with a reason when the file cannot be read.
    bool UsePreferencesFile(const std::string& path, bool readOnly, std::string* error);
    const std::string& PreferencesError() const;  // of the last save; empty when it went well
    // The preferences window: a registered page, made through its allocator; null when
    // none is registered under id or it refused.
    GeListNode* OpenPrefsPage(Int32 id);
    void ClosePrefsPage(GeListNode* page);
    // A parameter as an editor shows it: a page is asked whether it is enabled, then for
    // its value; other nodes give the stored value. False when there is none.
    bool ReadParameter(GeListNode* node, Int32 id, ParameterValue* out);

    // Documents. A new or loaded document becomes the active one.
    BaseDocument* NewDocument();
    BaseDocument* ActiveDocument() const;
    void SetActiveDocument(BaseDocument* doc);
    void CloseDocument(BaseDocument* doc);
    // Makes an object (plug-in objects through their allocator and Init) and inserts it
    // last under parent, or last at the top of the document; null when refused.
    BaseObject* CreateObject(BaseDocument* doc, Int32 type, BaseObject* parent = nullptr);
    // As the host's menu does: creates the object and sends it MSG_MENUPREPARE.
    BaseObject* CreateObjectFromMenu(BaseDocument* doc, Int32 type);
    std::vector<BaseObject*> Objects(BaseDocument* doc) const;  // depth first, in order
    std::vector<BaseObject*> TopObjects(BaseDocument* doc) const;
    std::vector<BaseVideoPost*> VideoPosts(BaseDocument* doc) const;
    std::vector<UndoGroupInfo> UndoGroups(BaseDocument* doc) const;
    void FailStartUndo(bool fail);
    void FailAddUndo(bool fail);

    // The user's part.
    Bool PressButton(GeListNode* node, Int32 id);  // MSG_DESCRIPTION_COMMAND
    // Sets a parameter as the user does; like every parameter set, the node then gets
    // MSG_DESCRIPTION_CHECKUPDATE with the parameter's id.
    Bool ChangeParameter(GeListNode* node, Int32 id, const HostValue& value);
    std::vector<ParameterInfo> Describe(GeListNode* node);  // runs the node's description hook
    // Sets a parameter as the attribute view lets a person edit it: the value must have the
    // described type, reals must be finite, numbers must lie within the described limits (or,
    // for a cycle without limits, be one of its choices); read-only, button and link
    // parameters are not edited. False, with the reason, when the edit is refused.
    bool EditParameter(GeListNode* node, Int32 id, const HostValue& value, std::string* why);
    std::vector<ParameterValue> Parameters(GeListNode* node) const;  // stored values, in order
    std::string NodeName(GeListNode* node) const;
    Int32 NodeType(GeListNode* node) const;
    std::vector<BaseObject*> Children(BaseObject* op) const;
    std::vector<BaseTag*> Tags(BaseObject* op) const;
    std::vector<DrawnHandle> DrawHandles(BaseObject* op);  // draw pass 2 in a view

    // Materials (kept in memory only) and the shaders in their colour channel.
    BaseList2D* CreateMaterial(BaseDocument* doc);
    BaseShader* AttachShader(BaseList2D* material, Int32 type);  // null when refused
    std::vector<BaseList2D*> Materials(BaseDocument* doc) const;
    // Render preparation of every shader of doc's materials; the first failure number, or 0.
    Int32 PrepareShaders(BaseDocument* doc, const InitRenderRecord& rec);
    void FreeShaders(BaseDocument* doc);
    Vector SampleShader(BaseShader* shader, ChannelData* sample);

    // Asks every generator of the document for its objects, as the host does before it
    // draws or renders; each keeps the answer as its cache.
    void Evaluate(BaseDocument* doc);
    // Evaluates op's document and answers op's cache: the objects it generated, or null.
    BaseObject* GeneratedObjects(BaseObject* op);

    // Scene files; a refused file leaves the host as it was and says why in error.
    bool SaveScene(BaseDocument* doc, const std::string& path, std::string* error);
    BaseDocument* LoadScene(const std::string& path, std::string* error);
    // A plug-in node's own data as the last scene file this host saved or opened holds it
    // (the bytes its write made), read back from that file; null when no scene file carried
    // data of this node, or the file has changed since.
    const std::vector<std::uint8_t>* NodeDataBytes(GeListNode* node) const;

    // Adds a video post of a registered type at the end of doc's active render settings,
    // as the user does in the render settings; null when refused.
    BaseVideoPost* AddVideoPost(BaseDocument* doc, Int32 type);
    // Commands 12163 and 12099 render the active document (kinds 4 and 101) with these
    // options; their outcomes, oldest first.
    RenderOptions& CommandRenderOptions();
    const std::vector<RenderOutcome>& CommandRenders() const;

    // Host commands the module ran, in order (id, sub-id). A handler, when set, runs each.
    std::vector<std::pair<Int32, Int32>> Commands() const;
    void SetCommandHandler(std::function<void(Int32 id, Int32 subId)> handler);

    // Events. Changes (the user's actions here, or the module's EventAdd) bring every message
    // plug-in one change event (604) at the next RunEvents; a plug-in whose timer interval
    // is above 0 gets a timer message (112008) once that many milliseconds have passed.
    void EventAdd();
    // Delivers the core messages queued for the main thread (SpecialEventAdd), then a
    // pending change event, polls the timer intervals, then lets elapsedMs pass
    // on the host's clock and delivers the timers that fell due.
    void RunEvents(Int64 elapsedMs);
    Int64 ClockMs() const;

    HostState& State();

  private:
    std::unique_ptr<HostState> state_;
};

}  // namespace headless
