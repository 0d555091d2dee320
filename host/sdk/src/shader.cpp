// SPDX-License-Identifier: MIT
#include "sdk/shader.h"

Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                          const String& description, Int32 diskLevel) {
    PluginRegistration r;
    r.kind = PluginKind::Shader;
    r.id = id;
    r.name = name.c_str();
    r.info = info;
    r.allocator = allocator;
    r.description = description.c_str();
    r.value1 = diskLevel;
    return Host().plugin.registerPlugin(&r);
}
