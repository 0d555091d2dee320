// SPDX-License-Identifier: MIT
#pragma once
// The one mapping of stored points into the object's display box. The store's export,
// the viewport's vertex fill and the ASC export all go through it, so drawn, queried and
// exported points coincide bit for bit.

#include <cmath>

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

// Maps stored triples (file x, height, file y) through one frame whose display fields
// are derived. Code 0 passes positions unchanged. A horizontal axis whose source extent
// is 0 (or whose frame values are not finite) lands on the display box's centre, 0, and a
// height whose factor is not finite on the box's floor, 0, instead of NaN or infinity.
class DisplayMapping {
  public:
    explicit DisplayMapping(const GeoFrame& frame)
        : frame_(frame),
          identity_(frame.code == 0),
          extentX_(frame.sourceRight - frame.sourceLeft),
          extentZ_(frame.sourceTop - frame.sourceBottom),
          usableX_(Usable(extentX_, frame.sourceLeft, frame.displayWidth, frame.displayMinX)),
          usableZ_(Usable(extentZ_, frame.sourceBottom, frame.displayDepth, frame.displayMinZ)),
          usableY_(std::isfinite(frame.sourceMinZ) && std::isfinite(frame.heightFactor)) {}

    void Map(const Float32* in, Float32* out) const {
        if (identity_) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            return;
        }
        const GeoFrame& f = frame_;
        out[0] = usableX_ ? static_cast<Float32>(
                                (in[0] - f.sourceLeft) / extentX_ * f.displayWidth + f.displayMinX)
                          : 0.0f;
        out[1] = usableY_ ? static_cast<Float32>((in[1] - f.sourceMinZ) * f.heightFactor) : 0.0f;
        out[2] = usableZ_
                     ? static_cast<Float32>((in[2] - f.sourceBottom) / extentZ_ * f.displayDepth +
                                            f.displayMinZ)
                     : 0.0f;
    }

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

    const GeoFrame& frame_;
    bool identity_;
    Float extentX_;
    Float extentZ_;
    bool usableX_;
    bool usableZ_;
    bool usableY_;
};

// A stored colour as reals from 0 to 1.
inline Vector ColourToUnit(const UInt16* c) {
    return Vector(c[0] / 65535.0, c[1] / 65535.0, c[2] / 65535.0);
}
