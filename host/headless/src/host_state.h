// SPDX-License-Identifier: MIT
#pragma once
// The host's state behind the table's calls.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/draw_state.h"
#include "headless/feedback.h"
#include "headless/host.h"
#include "headless/memory_control.h"
#include "headless/render.h"
#include "libraries/libraries.h"
#include "node.h"
#include "prefs/prefs_host.h"
#include "registry.h"
#include "scene/node_data_place.h"

namespace headless {

struct HostState {
    HostTable table{};
    MemoryControl memory;
    Feedback feedback;
    Registry registry;
    Container worldPreferences;
    PrefsState prefs;

    void* library = nullptr;  // dlopen handle, or null for an attached entry
    ModuleEntry entry = nullptr;
    bool moduleStarted = false;
    bool resourceResult = false;
    std::string moduleFolder;

    std::vector<Document*> documents;
    Document* active = nullptr;
    bool failStartUndo = false;
    bool failAddUndo = false;

    std::vector<std::pair<Int32, Int32>> commands;
    std::function<void(Int32, Int32)> commandHandler;
    bool changePending = false;
    Int64 clockMs = 0;
    std::map<Int32, Int64> timersDue;  // message plug-in id -> clock time of its timer
    // Renders that host commands 12163 and 12099 ran, and the options they run with.
    Host* self = nullptr;
    RenderOptions commandRender;
    std::vector<RenderOutcome> commandRenders;
    // Core messages queued from any thread for the main thread's next round of events.
    std::mutex mainEventsMutex;
    std::vector<Int32> mainEvents;
    std::vector<DescriptionImpl*> descriptions;  // alive during a description call
    // Where each plug-in node's own data lies in the scene file it was last written to or
    // read from, by serial.
    std::unordered_map<std::uint64_t, NodeDataPlace> nodeData;
    // Views, their GL context and caches: made by the first view.
    std::unique_ptr<DrawState> drawing;
    LibraryState libraries;
};

// The host whose table the module is calling.
HostState& Current();

// Makes a node of a registered plug-in kind: allocator, then Init; null on failure.
Node* CreatePluginNode(NodeKind kind, Int32 type);
// Makes an object node: plug-in objects as above, built-in types plain; null for others.
Node* CreateObjectNode(Int32 type);
// Gives a document one instance of every registered scene hook.
void AddSceneHooks(HostState& s, Document* doc);
// Fills the table with the host's functions.
void FillTable(HostTable* table);
// Sends a message to a node's plug-in data; true for plain nodes.
Bool SendNodeMessage(Node* n, Int32 id, void* data);
// The table's command call: keeps the command for Host::Commands, runs the command handler,
// then the render the command stands for, if any.
void CallCommand(Int32 id, Int32 subId);

bool SaveSceneFile(HostState& s, Document* doc, const std::string& path, std::string* error);
Document* LoadSceneFile(HostState& s, const std::string& path, std::string* error);

}  // namespace headless
