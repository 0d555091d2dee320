// SPDX-License-Identifier: MIT
// Colour modes and falloff sizes. The mode, falloff type, action and power are chosen once
// per call, so each point runs a loop with no branch on the parameters.

#include "object/voxel/color_falloff.h"

#include <cmath>

#include "object/point_object_ids.h"
#include "sdk/nodes.h"

namespace {

enum ColourMode : Int32 { kRed = 1, kGreen = 2, kBlue = 3, kGrey = 4, kHeight = 5 };

struct HeightRange {
    Float minY = 0.0;
    Float maxY = 0.0;
};

// The y range of the first count positions, as a box built point by point gives it.
HeightRange BuildHeightRange(Int32 count, const Vector* positions) {
    HeightRange range{positions[0].y, positions[0].y};
    for (Int32 i = 1; i < count; ++i) {
        Float y = positions[i].y;
        if (y < range.minY) range.minY = y;
        if (y > range.maxY) range.maxY = y;
    }
    return range;
}

HeightRange RangeOf(const BoundingBox* box, Int32 count, const Vector* positions) {
    if (!box) return BuildHeightRange(count, positions);
    if (!box->valid) return {};
    return {box->min.y, box->max.y};
}

inline Float HeightRamp(Float y, const HeightRange& h) {
    if (h.maxY == h.minY) return y < h.minY ? 0.0 : 1.0;
    Float t = (y - h.minY) / (h.maxY - h.minY);
    if (t < 0.0) return 0.0;
    if (t > 1.0) return 1.0;
    return t;
}

template <Int32 Mode>
inline Vector Recolour(const Vector& c, Float y, const HeightRange& h) {
    if constexpr (Mode == kRed) return Vector(c.x);
    if constexpr (Mode == kGreen) return Vector(c.y);
    if constexpr (Mode == kBlue) return Vector(c.z);
    if constexpr (Mode == kGrey) return Vector(((c.y + c.x) + c.z) * 0.3333333);
    if constexpr (Mode == kHeight) return Vector(HeightRamp(y, h));
    return c;
}

template <Int32 Mode, bool Invert>
void RecolourAll(Int32 count, Vector* colours, const Vector* positions, const HeightRange& h) {
    for (Int32 i = 0; i < count; ++i) {
        Vector c = Recolour<Mode>(colours[i], Mode == kHeight ? positions[i].y : 0.0, h);
        if constexpr (Invert) c = Vector(1.0 - c.x, 1.0 - c.y, 1.0 - c.z);
        colours[i] = c;
    }
}

template <bool Invert>
void RecolourByMode(Int32 mode, Int32 count, Vector* colours, const Vector* positions,
                    const HeightRange& h) {
    switch (mode) {
        case kRed:
            return RecolourAll<kRed, Invert>(count, colours, positions, h);
        case kGreen:
            return RecolourAll<kGreen, Invert>(count, colours, positions, h);
        case kBlue:
            return RecolourAll<kBlue, Invert>(count, colours, positions, h);
        case kGrey:
            return RecolourAll<kGrey, Invert>(count, colours, positions, h);
        case kHeight:
            return RecolourAll<kHeight, Invert>(count, colours, positions, h);
        default:
            // Every other mode keeps the colour; only the inversion changes it.
            if constexpr (Invert) RecolourAll<0, true>(count, colours, positions, h);
    }
}

// ---- falloff

enum FalloffType : Int32 { kSphere = 0, kPlane = 1, kCameraPlane = 2 };
enum FalloffAction : Int32 { kCut = 1, kScale = 2 };
enum PowerKind { kPowerZero, kPowerOne, kPowerAny };

struct Falloff {
    Float size;
    Float radius;
    Float power;
    Vector centre;
    Vector normal;
};

// The Y axis of the rotation built from heading, pitch and bank.
Vector PlaneNormal(const Vector& rot) {
    Float h = rot.x, p = rot.y, b = rot.z;
    return Vector(std::sin(b) * std::cos(h) * std::cos(p) + std::sin(h) * std::sin(p),
                  std::cos(b) * std::cos(h),
                  std::sin(b) * std::cos(h) * std::sin(p) - std::sin(h) * std::cos(p));
}

Vector Normalised(const Vector& n) {
    Float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length == 0.0) return Vector();
    return n * (1.0 / length);
}

template <Int32 Type>
inline Float Distance(const Vector& p, const Falloff& f) {
    Float dx = p.x - f.centre.x, dy = p.y - f.centre.y, dz = p.z - f.centre.z;
    if constexpr (Type == kSphere) return std::sqrt(dx * dx + dy * dy + dz * dz);
    return dx * f.normal.x + dy * f.normal.y + dz * f.normal.z;
}

// 1 at the centre or on the plane, falling linearly to 0 at the radius; with radius 0, 1
// on and in front of the plane and 0 behind it.
inline Float Ramp(Float d, Float r) {
    if (r == 0.0) return d < 0.0 ? 0.0 : 1.0;
    Float f = (d - r) / (0.0 - r);
    if (f < 0.0) return 0.0;
    if (f > 1.0) return 1.0;
    return f;
}

template <PowerKind Power>
inline Float Raise(Float f, Float power) {
    if constexpr (Power == kPowerZero) return 1.0;
    if constexpr (Power == kPowerOne) return f;
    return std::pow(f, power);
}

template <Int32 Type, Int32 Action, PowerKind Power>
void SizeAll(Int32 count, const Vector* positions, Float32* sizes, const Falloff& f) {
    for (Int32 i = 0; i < count; ++i) {
        Float g = Raise<Power>(Ramp(Distance<Type>(positions[i], f), f.radius), f.power);
        Float size = Action == kCut ? (g <= 0.0 ? 0.0 : f.size) : f.size * g;
        sizes[i] = static_cast<Float32>(size);
    }
}

template <Int32 Type, Int32 Action>
void SizeByPower(Int32 count, const Vector* positions, Float32* sizes, const Falloff& f) {
    if (f.power == 0.0) return SizeAll<Type, Action, kPowerZero>(count, positions, sizes, f);
    if (f.power == 1.0) return SizeAll<Type, Action, kPowerOne>(count, positions, sizes, f);
    SizeAll<Type, Action, kPowerAny>(count, positions, sizes, f);
}

template <Int32 Type>
void SizeByAction(Int32 action, Int32 count, const Vector* positions, Float32* sizes,
                  const Falloff& f) {
    if (action == kCut) return SizeByPower<Type, kCut>(count, positions, sizes, f);
    SizeByPower<Type, kScale>(count, positions, sizes, f);
}

}  // namespace

void ApplyColorMode(BaseObject* op, Int32 count, Vector* colours, const Vector* positions,
                    const BoundingBox* box) {
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc || count <= 0 || !colours) return;
    Int32 mode = bc->GetInt32(PCLOUD_COLOR_MODE, 0);
    bool invert = bc->GetInt32(PCLOUD_COLOR_INVERT, 0) != 0;
    // Only the height ramp reads the range, so only it pays for building one.
    HeightRange range;
    if (mode == kHeight) {
        if (!positions) return;
        range = RangeOf(box, count, positions);
    }
    if (invert)
        RecolourByMode<true>(mode, count, colours, positions, range);
    else
        RecolourByMode<false>(mode, count, colours, positions, range);
}

void ComputeFalloffSizes(BaseObject* op, Int32 count, const Vector* positions, Float32* sizes,
                         BaseObject* camera) {
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc || count <= 0 || !sizes) return;
    Falloff f;
    f.size = bc->GetFloat(PCLOUD_POINT_SIZE, 1.0);
    Int32 type = bc->GetInt32(PCLOUD_FALLOFF_TYPE, 0);
    Int32 action = bc->GetInt32(PCLOUD_FALLOFF_ACTION, 0);
    f.radius = bc->GetFloat(PCLOUD_FALLOFF_RADIUS, 0.0);
    f.power = bc->GetFloat(PCLOUD_FALLOFF_POWER, 0.0);
    f.centre = bc->GetVector(PCLOUD_FALLOFF_POS, Vector());
    Vector normal = PlaneNormal(bc->GetVector(PCLOUD_FALLOFF_ROT, Vector()));
    if (type == kCameraPlane) {
        if (camera) normal = camera->GetMg().off - op->GetMg().off;
        type = kPlane;
    }
    f.normal = Normalised(normal);

    // No falloff to apply (or a type the object does not offer): the plain size. The
    // caller's array is not cleared, so every point must still get a size.
    if ((action != kCut && action != kScale) || (type != kSphere && type != kPlane) || !positions) {
        Float32 plain = static_cast<Float32>(f.size);
        for (Int32 i = 0; i < count; ++i) sizes[i] = plain;
        return;
    }
    if (type == kSphere)
        SizeByAction<kSphere>(action, count, positions, sizes, f);
    else
        SizeByAction<kPlane>(action, count, positions, sizes, f);
}
