// SPDX-License-Identifier: MIT
#include "sdk/render.h"

#include "node_registration.h"

Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                             const String& description, Int32 priority, Int32 diskLevel) {
    // priority travels as value1 and diskLevel as value2.
    return RegisterNodePlugin(PluginKind::VideoPost, id, name, info, allocator, description.c_str(),
                              priority, diskLevel);
}

Bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                             Int32 priority, Int32 diskLevel) {
    // There is no description, so null is sent; the numbers go in the same order as for video
    // posts.
    return RegisterNodePlugin(PluginKind::SceneHook, id, name, info, allocator, nullptr, priority,
                              diskLevel);
}
