// SPDX-License-Identifier: MIT
#pragma once
// The voxel effect's settings turned into one material slot per frame: the ranges,
// switches and the gradient that the gatherers and the ray calls read instead of the
// video post's container.

#include "api/host_types.h"
#include "sdk/memory.h"

class BaseContainer;
class BaseObject;
class BaseShader;
class GeListNode;
class Gradient;
class InitRenderStruct;
class SplineData;
struct VoxelHook;

// A value range with an optional curve (the material's own copy of the container's).
struct CurveRange {
    Float start = 0.0;
    Float end = 0.0;
    Float span = 0.0;
    const SplineData* curve = nullptr;
};

// start + y x span, with y the curve's value at x, or x itself without a curve.
Float RangeAt(const CurveRange& range, Float x);

// A slot outlives the frame that built it (until render close or the hook's end), so it
// must not point into the video post's container: the post may be freed or its gradient
// replaced meanwhile. The slot owns a copy of the custom data it points into.
struct VoxelMaterial {
    Gradient* gradients[5] = {};  // the first is the copy of VOXEL_GRADIENT, prepared
    Int32 spareInteger = 0;
    Int32 castShadows = 0;
    Int32 receiveShadows = 0;
    Int32 illumination = 0;
    Int32 seenInReflection = 0;
    Int32 seenInTransparency = 0;
    Int32 seenInRefraction = 0;
    Int32 flags1207 = 0;
    Int32 flags1208 = 0;
    Int32 flags1252 = 0;
    Int32 flags1254 = 0;
    Int32 flags1256 = 0;
    Float surfaceFade = 0.0;
    Float reals[4] = {};  // 1253, 1255, 60 x 1255 squared, 1257: read by nothing
    Float unused = 0.0;
    CurveRange sizeRange;
    CurveRange transparencyRange;
    CurveRange falloffRange;
    CurveRange angleRange;
    BaseShader* shaderClone = nullptr;  // owned, prepared for rendering
    BaseObject* source = nullptr;       // the object whose gatherer built the slot
    // Owned: copies of the container's gradient and curves, which the pointers above
    // point into. Freed with the slot, after the gradient's preparation has ended.
    BaseContainer* settings = nullptr;
};

// Stores the effect's defaults in a new video post's container.
Bool InitVoxelParameters(GeListNode* node);

// Appends a slot built from the video post's settings; on success writes its index.
Bool NewMaterialSlot(VoxelHook& hook, GeListNode* videoPost, BaseObject* object, UInt16* index,
                     InitRenderStruct& record);
Bool BuildMaterial(VoxelMaterial& slot, GeListNode* videoPost, BaseObject* object,
                   InitRenderStruct& record);
Bool CloneShader(BaseShader*& field, BaseShader* shader, InitRenderStruct& record);
void FreeShaderClone(BaseShader*& field);
void ReleaseGradients(VoxelMaterial& slot);
// Ends the slot's preparations and frees what it owns: the shader clone, the gradient's
// preparation, then the copied settings.
void ReleaseMaterial(VoxelMaterial& slot);
// Releases the slots from index on and shortens the array to index.
void TruncateMaterials(GeDynamicArray<VoxelMaterial>& slots, Int32 index);
// Releases every slot and empties the array; its block stays.
void ReleaseMaterials(GeDynamicArray<VoxelMaterial>& slots);
