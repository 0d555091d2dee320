// SPDX-License-Identifier: MIT
#pragma once
// Object arrays, the host's modelling commands and the caches of generated objects.

#include "host_access.h"
#include "nodes.h"

class AtomArray {
  public:
    AtomArray() = delete;
    static AtomArray* Alloc() { return Host().modeling.arrayAlloc(); }
    static void Free(AtomArray*& a) {
        if (a) Host().modeling.arrayFree(a);
        a = nullptr;
    }
    Bool Append(GeListNode* n) { return Host().modeling.arrayAppend(this, n); }
    Int32 GetCount() const { return Host().modeling.arrayCount(this); }
    GeListNode* GetIndex(Int32 i) const { return Host().modeling.arrayGet(this, i); }
};

// Releasing the record frees its result array (not the objects in it).
class ModelingCommandData : public ModelingCommandRecord {
  public:
    ModelingCommandData() = default;
    ~ModelingCommandData() { AtomArray::Free(result); }
    ModelingCommandData(const ModelingCommandData&) = delete;
    ModelingCommandData& operator=(const ModelingCommandData&) = delete;
};

inline Bool SendModelingCommand(Int32 id, ModelingCommandData& data) {
    return Host().modeling.command(id, &data);
}

inline BaseObject* GetCache(BaseObject* op) {
    return Host().modeling.cache(op);
}
inline BaseObject* GetDeformCache(BaseObject* op) {
    return Host().modeling.deformCache(op);
}
