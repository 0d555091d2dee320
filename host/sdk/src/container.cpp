// SPDX-License-Identifier: MIT
#include "sdk/container.h"

#include "sdk/nodes.h"

namespace {
// Any entry the host does not report comes back as type None, so every getter below falls back to
// its default for it.
HostValue Get(const BaseContainer* bc, Int32 id) {
    HostValue v;
    if (!Host().container.get(bc, id, &v)) v.type = ValueType::None;
    return v;
}

// Numbers read through any numeric getter convert as the host converts them.
bool AsNumber(const HostValue& v, Float* out) {
    // Int32 and Bool entries both carry their number in v.i, so GetFloat of a Bool entry that is
    // true reads 1.0.
    switch (v.type) {
        case ValueType::Int32:
        case ValueType::Bool:
            *out = v.i;
            return true;
        case ValueType::Float:
            *out = v.f;
            return true;
        default:
            return false;
    }
}

void Set(BaseContainer* bc, Int32 id, const HostValue& v) {
    Host().container.set(bc, id, &v);
}
}  // namespace

Int32 BaseContainer::GetInt32(Int32 id, Int32 def) const {
    HostValue v = Get(this, id);
    if (v.type == ValueType::Int32 || v.type == ValueType::Bool) return v.i;
    if (v.type == ValueType::Float) {
        // The negated range test also catches NaN, since every comparison with NaN is false; 3e9
        // gives def, while -2.7 truncates to -2.
        if (!(v.f > -2147483648.0 && v.f < 2147483648.0)) return def;
        return static_cast<Int32>(v.f);
    }
    return def;
}

Float BaseContainer::GetFloat(Int32 id, Float def) const {
    Float f;
    return AsNumber(Get(this, id), &f) ? f : def;
}

Bool BaseContainer::GetBool(Int32 id, Bool def) const {
    Float f;
    // Any non-zero number counts as true, so a Float entry of 0.5 reads true; a String or Vector
    // entry gives def.
    return AsNumber(Get(this, id), &f) ? f != 0.0 : def;
}

Vector BaseContainer::GetVector(Int32 id, const Vector& def) const {
    HostValue v = Get(this, id);
    return v.type == ValueType::Vector ? v.v : def;
}

String BaseContainer::GetString(Int32 id, const String& def) const {
    HostValue v = Get(this, id);
    // A String entry whose text pointer is null reads as empty text, not as def, because the
    // String constructor turns null into "".
    return v.type == ValueType::String ? String(v.s) : def;
}

GeListNode* BaseContainer::GetLink(Int32 id, const BaseDocument* doc, Int32 instanceOf) const {
    HostValue v = Get(this, id);
    // Both later filters are optional: a null doc skips the document test and instanceOf 0 skips
    // the type test.
    if (v.type != ValueType::Link || !v.link) return nullptr;
    if (doc && v.link->GetDocument() != doc) return nullptr;
    if (instanceOf != 0 && !v.link->IsInstanceOf(instanceOf)) return nullptr;
    return v.link;
}

ValueType BaseContainer::GetType(Int32 id) const {
    return Get(this, id).type;
}

void BaseContainer::SetInt32(Int32 id, Int32 value) {
    HostValue v;
    v.type = ValueType::Int32;
    v.i = value;
    Set(this, id, v);
}

void BaseContainer::SetFloat(Int32 id, Float value) {
    HostValue v;
    v.type = ValueType::Float;
    v.f = value;
    Set(this, id, v);
}

void BaseContainer::SetBool(Int32 id, Bool value) {
    HostValue v;
    v.type = ValueType::Bool;
    // Stored as 1 or 0 in v.i, so GetInt32 and GetFloat read a Bool entry back as 1 or 0.
    v.i = value ? 1 : 0;
    Set(this, id, v);
}

void BaseContainer::SetVector(Int32 id, const Vector& value) {
    HostValue v;
    v.type = ValueType::Vector;
    v.v = value;
    Set(this, id, v);
}

void BaseContainer::SetString(Int32 id, const String& value) {
    HostValue v;
    v.type = ValueType::String;
    // The pointer refers to value's own text, which stays alive for the duration of the Set call.
    v.s = value.c_str();
    Set(this, id, v);
}

void BaseContainer::SetLink(Int32 id, GeListNode* node) {
    HostValue v;
    v.type = ValueType::Link;
    v.link = node;
    Set(this, id, v);
}

void* BaseContainer::GetCustomDataType(Int32 id, Int32 customType) const {
    HostValue v = Get(this, id);
    // Both the value type and the custom type number must match; otherwise the answer is null.
    return v.type == ValueType::CustomData && v.customType == customType ? v.custom : nullptr;
}

void BaseContainer::SetCustomData(Int32 id, Int32 customType, const void* data) {
    // Null data writes nothing, and any entry already under id stays as it was.
    if (!data) return;
    HostValue v;
    v.type = ValueType::CustomData;
    v.customType = customType;
    v.custom = const_cast<void*>(data);
    Set(this, id, v);
}
