// SPDX-License-Identifier: MIT
#include "sdk/prefs.h"

#include <exception>

#include "node_registration.h"

Bool PrefsDialogObject::HostReadParameter(GeListNode* node, const DescID* id, HostValue* out) {
    try {
        GeData value;
        Int32 flags = 0;
        // A false answer from GetDParameter, which is also the default, leaves the value to the
        // host.
        if (!id || !out || !GetDParameter(node, *id, value, flags)) return false;
        *out = value.Value();
        if (out->type == ValueType::String) {
            // Text is re-pointed to a host-memory copy because value's own text dies when this
            // method returns; a null copy means the host refused the memory.
            out->s = value.GetString().GetCStringCopy();
            if (!out->s) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

Bool PrefsDialogObject::HostWriteParameter(GeListNode* node, const DescID* id,
                                           const HostValue* value) {
    try {
        Int32 flags = 0;
        // A null id or value answers false without calling SetDParameter.
        return id && value && SetDParameter(node, *id, GeData(*value), flags);
    } catch (const std::exception&) {
        return false;
    }
}

Bool RegisterPrefPlugin(Int32 id, NodeAllocator allocator, const String& name,
                        const String& description, Int32 parent, Int32 sortId) {
    return RegisterNodePlugin(PluginKind::Preferences, id, name, 0, allocator, description.c_str(),
                              sortId, parent);
}
