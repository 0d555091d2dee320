// SPDX-License-Identifier: MIT
#pragma once
// Parameter containers: typed values under numeric ids. Reads name their default.
// BaseContainer is a host object: make one with Alloc (or AutoContainer), never on the stack.

#include "host_access.h"
#include "text.h"

class BaseDocument;

class BaseContainer {
  public:
    BaseContainer() = delete;
    static BaseContainer* Alloc() { return Host().container.create(); }
    static void Free(BaseContainer*& bc) {
        if (bc) Host().container.destroy(bc);
        bc = nullptr;
    }

    Int32 GetInt32(Int32 id, Int32 def = 0) const;
    Float GetFloat(Int32 id, Float def = 0.0) const;
    Bool GetBool(Int32 id, Bool def = false) const;
    Vector GetVector(Int32 id, const Vector& def = Vector()) const;
    String GetString(Int32 id, const String& def = String()) const;
    // The linked node when it lives in doc (any document when doc is null) and, when
    // instanceOf is not 0, is an instance of that type.
    GeListNode* GetLink(Int32 id, const BaseDocument* doc, Int32 instanceOf = 0) const;
    BaseContainer* GetContainerInstance(Int32 id) {
        return Host().container.subContainer(this, id);
    }
    ValueType GetType(Int32 id) const;
    // The container's own custom data value of that type (borrowed), or null.
    void* GetCustomDataType(Int32 id, Int32 customType) const;

    void SetInt32(Int32 id, Int32 v);
    void SetFloat(Int32 id, Float v);
    void SetBool(Int32 id, Bool v);
    void SetVector(Int32 id, const Vector& v);
    void SetString(Int32 id, const String& v);
    void SetLink(Int32 id, GeListNode* node);
    void SetCustomData(Int32 id, Int32 customType, const void* data);  // stores a copy
    void SetContainer(Int32 id, const BaseContainer& sub) {
        Host().container.setSubContainer(this, id, &sub);
    }
    Bool RemoveData(Int32 id) { return Host().container.remove(this, id); }
    void CopyTo(BaseContainer* dst) const { Host().container.copyFrom(dst, this); }
};

// A container owned by its scope.
class AutoContainer {
  public:
    AutoContainer() : bc_(BaseContainer::Alloc()) {}
    ~AutoContainer() { BaseContainer::Free(bc_); }
    AutoContainer(const AutoContainer&) = delete;
    AutoContainer& operator=(const AutoContainer&) = delete;
    BaseContainer* operator->() { return bc_; }
    BaseContainer& operator*() { return *bc_; }
    BaseContainer* get() { return bc_; }

  private:
    BaseContainer* bc_;
};

// A parameter value, as set through a node's SetParameter.
class GeData {
  public:
    GeData() = default;
    GeData(Int32 v) { value_.type = ValueType::Int32, value_.i = v; }           // NOLINT
    GeData(Float v) { value_.type = ValueType::Float, value_.f = v; }           // NOLINT
    GeData(const Vector& v) { value_.type = ValueType::Vector, value_.v = v; }  // NOLINT
    GeData(const String& s) : text_(s) { value_.type = ValueType::String; }     // NOLINT
    // A copy of a value the host hands over; a text is copied.
    explicit GeData(const HostValue& v)
        : value_(v), text_(v.type == ValueType::String ? v.s : nullptr) {
        value_.s = nullptr;
    }
    const String& GetString() const { return text_; }  // empty unless a text
    ValueType GetType() const { return value_.type; }
    Int32 GetInt32() const { return value_.i; }
    Float GetFloat() const { return value_.f; }
    Vector GetVector() const { return value_.v; }
    static GeData FromHost(const HostValue& v) { return GeData(v); }
    HostValue Value() const {
        HostValue v = value_;
        if (v.type == ValueType::String) v.s = text_.c_str();
        return v;
    }

  private:
    HostValue value_;
    String text_;
};
