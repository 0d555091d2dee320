// SPDX-License-Identifier: MIT
#include "sdk/render.h"

Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                             const String& description, Int32 priority, Int32 diskLevel) {
    PluginRegistration r;
    r.kind = PluginKind::VideoPost;
    r.id = id;
    r.name = name.c_str();
    r.info = info;
    r.allocator = allocator;
    r.description = description.c_str();
    r.value1 = priority;
    r.value2 = diskLevel;
    return Host().plugin.registerPlugin(&r);
}

Bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                             Int32 priority, Int32 diskLevel) {
    PluginRegistration r;
    r.kind = PluginKind::SceneHook;
    r.id = id;
    r.name = name.c_str();
    r.info = info;
    r.allocator = allocator;
    r.value1 = priority;
    r.value2 = diskLevel;
    return Host().plugin.registerPlugin(&r);
}
