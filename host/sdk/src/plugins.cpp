// SPDX-License-Identifier: MIT
#include "sdk/plugins.h"

#include <new>

#include "node_registration.h"
#include "sdk/memory.h"

BaseData::~BaseData() = default;

// Raises std::bad_alloc when the host gives no memory, so a refused plug-in allocation behaves
// like a refused global new.
void* BaseData::operator new(size_t bytes) {
    void* p = ModuleGlobalAlloc(static_cast<Int64>(bytes));
    if (!p) throw std::bad_alloc();
    return p;
}

void BaseData::operator delete(void* p) {
    ModuleGlobalFree(p);
}

// Nothing may allocate before set-up has handed over the table.
void* ModuleGlobalAlloc(Int64 bytes) {
    // Before C4DPL_INIT_SYS stores the table, this answers null, so the operator new above throws,
    // and c4d_main turns that into -1.
    return g_hostTable ? Host().memory.alloc(bytes, true, "global", 0) : nullptr;
}

void ModuleGlobalFree(void* p) {
    // Null pointers are ignored, as is anything freed after no table is set.
    if (p && g_hostTable) Host().memory.release(p);
}

Bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, NodeAllocator allocator,
                          const String& description, BaseBitmap* icon, Int32 diskLevel) {
    // diskLevel travels as value1, value2 stays 0, and the icon is handed on.
    return RegisterNodePlugin(PluginKind::Object, id, name, info, allocator, description.c_str(),
                              diskLevel, 0, icon);
}

Bool RegisterMessagePlugin(Int32 id, const String& name, Int32 info, MessageData* instance) {
    PluginRegistration r;
    r.kind = PluginKind::Message;
    r.id = id;
    r.name = name.c_str();
    r.info = info;
    // Message plug-ins hand over a finished instance instead of an allocator.
    r.instance = instance;
    return Host().plugin.registerPlugin(&r);
}

String GeLoadString(Int32 id) {
    return String(Host().plugin.resourceString(id));
}

Bool InitModuleResource() {
    // The module path joined with res, so "/x/mod" gives "/x/mod/res".
    Filename res = GeGetPluginPath() + Filename("res");
    return Host().plugin.initResource(res.GetString().c_str());
}
