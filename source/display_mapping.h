// SPDX-License-Identifier: MIT
#pragma once
// The one mapping of stored points into the object's display box. The store's export,
// the viewport's vertex fill and the ASC export all go through it, so drawn, queried and
// exported points coincide bit for bit.

#include <cmath>
#include <cstring>

#include "point_records.h"

// Picks the frame a block maps through: the first block with a non-zero code becomes
// the reference, and every block whose code equals the reference's uses the reference
// frame, so tiles of one survey keep their relative places. Call it once per block, in
// store order, after DeriveDisplayFields; the chooser keeps its own copy of the reference.
class FrameChooser {
  public:
    const GeoFrame& Choose(const GeoFrame& own) {
        if (!hasReference_ && own.code != 0) {
            reference_ = own;
            hasReference_ = true;
        }
        return hasReference_ && own.code == reference_.code ? reference_ : own;
    }

  private:
    GeoFrame reference_;
    bool hasReference_ = false;
};

// A Plain DisplayMapping (below) eight points at a time: their 24 stored values in three
// chunks of eight lanes, lane k of chunk j holding axis (8j + k) % 3. Every value goes through
// MapPlain's operations in the same order in 64-bit lanes; a lane of the height axis divides
// by 1 and adds -0, both exact, so one lane formula serves all three axes and the results
// are MapPlain's, bit for bit. Built without fused multiply-add (see the module's flags).
class DisplayLanes {
  public:
    // Four floats: the results come as six of them, lane k of the i-th holding axis
    // (4i + k) % 3.
    using Floats = Float32 __attribute__((vector_size(16)));

    DisplayLanes(const GeoFrame& f, Float extentX, Float extentZ) {
        const Float sub[3] = {f.sourceLeft, f.sourceMinZ, f.sourceBottom};
        const Float div[3] = {extentX, 1.0, extentZ};
        const Float mul[3] = {f.displayWidth, f.heightFactor, f.displayDepth};
        const Float add[3] = {f.displayMinX, -0.0, f.displayMinZ};
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 8; ++k) {
                int axis = (8 * j + k) % 3;
                sub_[j][k] = sub[axis];
                div_[j][k] = div[axis];
                mul_[j][k] = mul[axis];
                add_[j][k] = add[axis];
            }
    }

    // Always inlined, so that a caller built for wider vectors gets its lanes in them.
    __attribute__((always_inline)) void Map(const Float32* in, Floats out[6]) const {
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j) {
            Floats8 p;
            std::memcpy(&p, in + 8 * j, sizeof p);
            Reals v = __builtin_convertvector(p, Reals);
            Floats8 r =
                __builtin_convertvector((v - sub_[j]) / div_[j] * mul_[j] + add_[j], Floats8);
            out[2 * j] = __builtin_shufflevector(r, r, 0, 1, 2, 3);
            out[2 * j + 1] = __builtin_shufflevector(r, r, 4, 5, 6, 7);
        }
    }

  private:
    using Floats8 = Float32 __attribute__((vector_size(32)));
    using Reals = Float __attribute__((vector_size(64)));
    Reals sub_[3], div_[3], mul_[3], add_[3];
};

// Maps stored triples (file x, height, file y) through one frame whose display fields
// are derived. Code 0 passes positions unchanged. The frame's width gives the unit of all
// three axes (display width / source width); a frame without width (a profile survey whose
// x values are all equal) takes it from its largest extent instead, so that its points, and
// those of the blocks mapped through it, stay apart. That unit already follows the display
// size, so its heights take it unchanged and the block keeps its proportions at every size.
// Otherwise a horizontal axis whose source extent is 0 (or whose frame values are not
// finite) lands on the display box's centre, 0, and a height whose factor is not finite on
// the box's floor, 0, instead of NaN or infinity.
class DisplayMapping {
  public:
    explicit DisplayMapping(const GeoFrame& frame)
        : frame_(frame),
          identity_(frame.code == 0),
          extentX_(frame.sourceRight - frame.sourceLeft),
          extentZ_(frame.sourceTop - frame.sourceBottom),
          usableX_(Usable(extentX_, frame.sourceLeft, frame.displayWidth, frame.displayMinX)),
          usableZ_(Usable(extentZ_, frame.sourceBottom, frame.displayDepth, frame.displayMinZ)),
          usableY_(std::isfinite(frame.sourceMinZ) && std::isfinite(frame.heightFactor)),
          unitWithoutWidth_(UnitWithoutWidth(frame, extentX_, extentZ_)) {}

    void Map(const Float32* in, Float32* out) const {
        if (identity_) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            return;
        }
        const GeoFrame& f = frame_;
        if (unitWithoutWidth_ != 0.0) {
            // The width's centre is the box's centre, 0; so is the depth's.
            const Float u = unitWithoutWidth_;
            out[0] = static_cast<Float32>((in[0] - f.sourceLeft) * u);
            out[1] = static_cast<Float32>((in[1] - f.sourceMinZ) * u);
            out[2] = static_cast<Float32>((in[2] - f.sourceBottom - extentZ_ * 0.5) * u);
            return;
        }
        out[0] = usableX_ ? static_cast<Float32>(
                                (in[0] - f.sourceLeft) / extentX_ * f.displayWidth + f.displayMinX)
                          : 0.0f;
        out[1] = usableY_ ? static_cast<Float32>((in[1] - f.sourceMinZ) * f.heightFactor) : 0.0f;
        out[2] = usableZ_
                     ? static_cast<Float32>((in[2] - f.sourceBottom) / extentZ_ * f.displayDepth +
                                            f.displayMinZ)
                     : 0.0f;
    }

    // The lanes of a Plain mapping.
    DisplayLanes Lanes() const { return DisplayLanes(frame_, extentX_, extentZ_); }
    // True for code 0: Map copies the stored positions.
    bool Identity() const { return identity_; }
    // True when MapPlain may stand in for Map: a mapped frame with every axis usable.
    bool Plain() const { return !identity_ && usableX_ && usableY_ && usableZ_; }
    // Map for a Plain mapping, without its per-point tests.
    void MapPlain(const Float32* in, Float32* out) const {
        const GeoFrame& f = frame_;
        out[0] = static_cast<Float32>((in[0] - f.sourceLeft) / extentX_ * f.displayWidth +
                                      f.displayMinX);
        out[1] = static_cast<Float32>((in[1] - f.sourceMinZ) * f.heightFactor);
        out[2] = static_cast<Float32>((in[2] - f.sourceBottom) / extentZ_ * f.displayDepth +
                                      f.displayMinZ);
    }

    Vector MapToVector(const Float32* in) const {
        Float32 p[3];
        Map(in, p);
        return Vector(p[0], p[1], p[2]);
    }

  private:
    static bool Usable(Float extent, Float origin, Float span, Float start) {
        return extent != 0.0 && std::isfinite(extent) && std::isfinite(origin) &&
               std::isfinite(span) && std::isfinite(start);
    }

    // Display width / the largest extent, for a frame whose width is 0; 0 for any other
    // frame, and for one without any extent, which keeps every point at the centre.
    static Float UnitWithoutWidth(const GeoFrame& f, Float extentX, Float extentZ) {
        const Float extentY = f.sourceMaxZ - f.sourceMinZ;
        if (extentX != 0.0 || !std::isfinite(f.sourceLeft) || !std::isfinite(f.sourceBottom) ||
            !std::isfinite(f.sourceMinZ) || !std::isfinite(extentZ) || !std::isfinite(extentY))
            return 0.0;
        const Float largest = std::fmax(std::fabs(extentZ), std::fabs(extentY));
        const Float unit = largest > 0.0 ? f.displayWidth / largest : 0.0;
        return std::isfinite(unit) ? unit : 0.0;
    }

    const GeoFrame& frame_;
    bool identity_;
    Float extentX_;
    Float extentZ_;
    bool usableX_;
    bool usableZ_;
    bool usableY_;
    Float unitWithoutWidth_;
};

// A stored colour as reals from 0 to 1.
inline Vector ColourToUnit(const UInt16* c) {
    return Vector(c[0] / 65535.0, c[1] / 65535.0, c[2] / 65535.0);
}
