// SPDX-License-Identifier: MIT
#include "sdk/shader.h"

#include "node_registration.h"

Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                          const String& description, Int32 diskLevel) {
    // diskLevel travels as value1; value2 keeps its default of 0.
    return RegisterNodePlugin(PluginKind::Shader, id, name, info, allocator, description.c_str(),
                              diskLevel);
}
