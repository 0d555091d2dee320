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
    return Host().generator.cache(op, nullptr);
}
inline BaseObject* GetDeformCache(BaseObject* op) {
    return Host().modeling.deformCache(op);
}

// Measures one segment of a spline along its length.
class SplineLengthData {
  public:
    SplineLengthData() = delete;
    static SplineLengthData* Alloc() { return Host().modeling.lengthAlloc(); }
    static void Free(SplineLengthData*& sld) {
        if (sld) Host().modeling.lengthFree(sld);
        sld = nullptr;
    }
    Bool Init(BaseObject* spline, Int32 segment) {
        return Host().modeling.lengthInit(this, spline, segment);
    }
    Float GetLength() { return Host().modeling.length(this); }
    // The spline parameter at a fraction (0 to 1) of the segment's length.
    Float UniformToNatural(Float fraction) {
        return Host().modeling.uniformToNatural(this, fraction);
    }
};

// The spline's point, in its object space, at parameter t of a segment.
inline Vector GetSplinePoint(BaseObject* spline, Float t, Int32 segment) {
    return Host().modeling.splinePoint(spline, t, segment);
}
