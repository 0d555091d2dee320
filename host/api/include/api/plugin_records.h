// SPDX-License-Identifier: MIT
#pragma once
// Records exchanged between the host and plug-ins: registration, and the data of the
// description messages.

#include "host_types.h"

class NodeData;
class BaseData;
class BaseBitmap;
class BaseDocument;

enum class PluginKind : Int32 {
    Object = 1,
    VideoPost = 2,
    Shader = 3,
    SceneHook = 4,
    Message = 5,
    Preferences = 35,
};

using NodeAllocator = NodeData* (*)();

struct PluginRegistration {
    PluginKind kind = PluginKind::Object;
    Int32 id = 0;
    const char* name = "";
    Int32 info = 0;
    NodeAllocator allocator = nullptr;  // node plug-ins
    BaseData* instance = nullptr;       // message plug-ins: the host takes ownership
    const char* description = nullptr;  // description resource name, or null
    BaseBitmap* icon = nullptr;         // borrowed for the call
    Int32 value1 = 0;                   // kind-specific further values
    Int32 value2 = 0;
};

// MSG_DESCRIPTION_COMMAND data.
struct DescriptionCommand {
    DescID id;
};

// MSG_DESCRIPTION_CHECKUPDATE data: the first field points to the changed parameter's id.
struct DescriptionCheckUpdate {
    const DescID* descid = nullptr;
    BaseDocument* doc = nullptr;
    Int32 drawflags = 0;
};
