// SPDX-License-Identifier: MIT
#pragma once
// LAZ POINT10 item decoders, versions 1 and 2. Each owns its models and the last point; Init()
// starts a chunk from its raw first item, Decode() writes the next 20 bytes and returns `out`
// advanced past them.

#include <algorithm>

#include "detail/arith_decoder.h"
#include "detail/int_decoder.h"
#include "detail/models.h"
#include "detail/point10_fields.h"
#include "detail/streaming_median.h"

namespace lasread::detail {

class Point10V1 {
  public:
    Point10V1();
    void Init(const U8* raw);
    U8* Decode(ArithDecoder& dec, U8* out);

  private:
    void DecodeChangedFields(ArithDecoder& dec, U32 kz);

    Point10Fields last_;
    I32 lastDx_[3] = {}, lastDy_[3] = {};
    U32 ring_ = 0;
    ModelSet changed_, flagModels_, classModels_, userModels_;
    IntDecoder icDx_, icDy_, icZ_, icIntensity_, icRank_, icPsid_;
};

class Point10V2 {
  public:
    Point10V2();
    void Init(const U8* raw);
    U8* Decode(ArithDecoder& dec, U8* out);
    // For a caller that keeps the decoder in a local itself (see arith_decoder.h): the composed
    // point loops of the common formats inline it.
    LASREAD_HOT U8* DecodeLocal(ArithDecoder& dec, U8* out);

  private:
    LASREAD_HOT U32 DecodeAttributes(ArithDecoder& dec, U32 changed);
    LASREAD_HOT void DecodeXyz(ArithDecoder& dec, U32 m, U32 n, U32 level);

    Point10Fields last_;
    U16 lastIntensity_[16] = {};
    StreamingMedian5 medX_[16], medY_[16];
    I32 lastZ_[8] = {};
    ModelSet changed_, flagModels_, classModels_, userModels_, rankModels_;
    IntDecoder icIntensity_, icPsid_, icDx_, icDy_, icZ_;
};

inline U8* Point10V2::DecodeLocal(ArithDecoder& dec, U8* out) {
    U32 changed = dec.DecodeSymbol(changed_[0]);
    U32 m = DecodeAttributes(dec, changed);
    DecodeXyz(dec, m, last_.NumberOfReturns(),
              ReturnLevel(last_.NumberOfReturns(), last_.ReturnNumber()));
    return last_.Store(out);
}

// Everything but X, Y, Z; returns the return-map context m of the (possibly new) flag byte.
inline U32 Point10V2::DecodeAttributes(ArithDecoder& dec, U32 changed) {
    if (changed & 32) last_.flags = static_cast<U8>(dec.DecodeSymbol(flagModels_[last_.flags]));
    U32 m = kReturnMap8[last_.NumberOfReturns()][last_.ReturnNumber()];
    if (changed & 16) {
        lastIntensity_[m] =
            static_cast<U16>(icIntensity_.Decode(dec, lastIntensity_[m], std::min(m, 3u)));
    }
    last_.intensity = lastIntensity_[m];
    if (changed & 8) {
        last_.classification =
            static_cast<U8>(dec.DecodeSymbol(classModels_[last_.classification]));
    }
    if (changed & 4) {
        U32 d = dec.DecodeSymbol(rankModels_[(last_.flags >> 6) & 1u]);
        last_.scanRank = static_cast<U8>(last_.scanRank + d);
    }
    if (changed & 2)
        last_.userData = static_cast<U8>(dec.DecodeSymbol(userModels_[last_.userData]));
    if (changed & 1) last_.psid = static_cast<U16>(icPsid_.Decode(dec, last_.psid, 0));
    return m;
}

inline void Point10V2::DecodeXyz(ArithDecoder& dec, U32 m, U32 n, U32 level) {
    U32 single = n == 1 ? 1 : 0;
    I32 dx = icDx_.Decode(dec, medX_[m].Get(), single);
    last_.x = WrapAdd(last_.x, dx);
    medX_[m].Add(dx);
    U32 kx = icDx_.K();
    I32 dy = icDy_.Decode(dec, medY_[m].Get(), single + EvenCapped(kx, 20));
    last_.y = WrapAdd(last_.y, dy);
    medY_[m].Add(dy);
    U32 kz = (kx + icDy_.K()) / 2;
    last_.z = icZ_.Decode(dec, lastZ_[level], single + EvenCapped(kz, 18));
    lastZ_[level] = last_.z;
}

}  // namespace lasread::detail
