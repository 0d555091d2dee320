// SPDX-License-Identifier: MIT
#pragma once
// LAZ POINT14 decoder (item versions 3 and 4) for LAS 1.4 point formats 6-10. Fields live in nine
// layers; every scanner channel has its own context of models and predictions. Decode() returns
// the context value the other items of the same point select their slot with.

#include <span>
#include <vector>

#include "detail/gps_codec.h"
#include "detail/int_decoder.h"
#include "detail/layer.h"
#include "detail/models.h"
#include "detail/point14_fields.h"
#include "detail/streaming_median.h"

namespace lasread::detail {

struct Point14Context {
    Point14Context();
    void Init(const Point14Fields& seed);

    bool used = false;
    Point14Fields last;
    StreamingMedian5 medX[12], medY[12];
    I32 lastZ[8] = {};
    U16 lastIntensity[8] = {};
    ModelSet changed, channel, numberModel, returnModel, returnSame;  // layer 1
    ModelSet classModel, flagModel, userModel;                        // layers 3, 4, 7
    IntDecoder icDx, icDy, icZ, icIntensity, icScanAngle, icPsid;
    GpsTimeSequences gps;
};

class Point14Codec {
  public:
    static constexpr U32 kLayers = 9;

    explicit Point14Codec(bool version4) : version4_(version4) {}
    // Starts a chunk from its raw first record; returns the context value of that first point.
    U32 Init(const U8* raw, std::span<const LayerBytes, kLayers> layers);
    U32 Decode(U8* out);
    void CollectLayers(std::vector<const Layer*>& out) const {
        for (const Layer& l : layers_) out.push_back(&l);
    }
    // The first layer (returns, X and Y) is needed to decode anything after the raw point.
    bool CanDecode() const { return layers_[0].present; }

  private:
    enum LayerIndex : U32 { kXy, kZ, kClass, kFlags, kIntensity, kScanAngle, kUser, kPsid, kGps };

    U32 SwitchChannel(U32 changed);
    void DecodeReturns(Point14Context& c, U32 changed);
    void DecodeXyz(Point14Context& c, U32 m, U32 level, U32 gps);
    void DecodeAttributes(Point14Context& c, U32 changed, U32 cpr);
    ArithDecoder& Dec(LayerIndex i) { return layers_[i].dec; }
    bool Has(LayerIndex i) const { return layers_[i].present; }

    Layer layers_[kLayers];
    Point14Context contexts_[4];
    U32 current_ = 0;
    bool version4_;
};

}  // namespace lasread::detail
