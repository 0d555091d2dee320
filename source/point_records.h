// SPDX-License-Identifier: MIT
#pragma once
// The plain records that carry points from a loader or a recorded render into the point
// store: LoadedPoint, GeoFrame, BoundingBox, CameraSnapshot and PointBatch. They are
// copied bit for bit; their owners release the arrays they point to.
//
// Positions are float triples in the order (file x, height, file y).

#include "api/host_types.h"

class BaseObject;
class HyperFile;

// One point as a file loader delivers it: the file's own coordinates, 64 bytes.
struct LoadedPoint {
    Float x, y, z;     // z is the height
    Float nx, ny, nz;  // 0, 1, 0 unless the file gives a normal
    Int32 intensity;
    UInt16 red, green, blue;  // in the loader's own scale
    UInt16 flags;             // bit 0: the LAS scan-direction flag
};
static_assert(sizeof(LoadedPoint) == 64);

// How a block's source coordinates map into the object's display box. The source
// extents, scale, aspect and code are stored with the block; the display fields are
// derived from the current display size before every mapping.
struct GeoFrame {
    Float displayMinX = 0.0;   // derived: -size / 2
    Float displayMinZ = 0.0;   // derived: -(size x aspect) / 2
    Float displayWidth = 0.0;  // derived: size
    Float displayDepth = 0.0;  // derived: size x aspect
    Float sourceTop = 0.0;     // largest source y
    Float sourceLeft = 0.0;    // smallest source x
    Float sourceBottom = 0.0;  // smallest source y
    Float sourceRight = 0.0;   // largest source x
    Float sourceMinZ = 0.0;
    Float sourceMaxZ = 0.0;
    Float scale = 1.0;         // display size at load time / (sourceRight - sourceLeft)
    Float aspect = 1.0;        // (sourceTop - sourceBottom) / (sourceRight - sourceLeft)
    Float heightFactor = 0.0;  // derived: size / 200 x scale
    UInt16 code = 0;  // 0: positions already in object space; otherwise mapped (1, or an EPSG code)

    void DeriveDisplayFields(Float size);
};

struct BoundingBox {
    Vector min{1e308, 1e308, 1e308};
    Vector max{-1e308, -1e308, -1e308};
    Int32 valid = 0;

    void Reset() { *this = BoundingBox(); }
    // The first point sets both corners; later ones widen them (NaN changes nothing).
    // Inline: the export and the viewport fill call it once per point.
    void Extend(const Vector& p) {
        if (valid == 0) {
            min = max = p;
            valid = 1;
            return;
        }
        if (p.x < min.x) min.x = p.x;
        if (p.x > max.x) max.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.y > max.y) max.y = p.y;
        if (p.z < min.z) min.z = p.z;
        if (p.z > max.z) max.z = p.z;
    }
};

// Sets min and max so that they span the points a and b; valid is left alone.
void SetBoxCorners(BoundingBox& box, Float ax, Float ay, Float az, Float bx, Float by, Float bz);

struct CornerRay {
    Vector origin;
    Vector direction;
};

// The render camera of a recorded frame; fresh (identity, zero rays) for loaded files.
struct CameraSnapshot {
    BaseObject* cameraObject = nullptr;  // not owned; may dangle after the render
    Matrix matrix;
    CornerRay rays[4];  // through (x1,y1), (x2,y1), (x1,y2), (x2,y2)
};

// One batch of points on its way into a point store. The producer owns the arrays.
struct PointBatch {
    Float32* positions = nullptr;  // 3 per point
    Float32* normals = nullptr;    // 3 per point
    UInt16* colours = nullptr;     // 3 per point, 0 to 65535
    UInt16* flags = nullptr;       // 1 per point, or null
    Int32 kind = -1;               // -1 from a file; 1 or 2: the record mode of a render
    Int32 count = 0;
    GeoFrame frame;
    BoundingBox box;
    CameraSnapshot camera;

    // Releases positions, colours, normals and flags (in that order); count 0, kind -1.
    void ReleaseArrays();
    // Passes every colour through the host's colour conversion (one call per point); a
    // converted component is clamped to 0..1 before it becomes a word again.
    void ConvertColours(Int32 mode);
    Int32 HasArrays() const { return positions && colours && normals ? 1 : 0; }
};
