// SPDX-License-Identifier: MIT
#pragma once
// LAZ POINT10 item decoders, versions 1 and 2. Each owns its models and the last point; init()
// starts a chunk from its raw first item, decode() writes the next 20 bytes and returns `out`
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
    void init(const U8* raw);
    U8* decode(ArithDecoder& dec, U8* out);

  private:
    void decodeChangedFields(ArithDecoder& dec, U32 kz);

    Point10Fields last_;
    I32 lastDx_[3] = {}, lastDy_[3] = {};
    U32 ring_ = 0;
    ModelSet changed_, flagModels_, classModels_, userModels_;
    IntDecoder icDx_, icDy_, icZ_, icIntensity_, icRank_, icPsid_;
};

class Point10V2 {
  public:
    Point10V2();
    void init(const U8* raw);
    U8* decode(ArithDecoder& dec, U8* out);
    // For a caller that keeps the decoder in a local itself (see arith_decoder.h): the composed
    // point loops of the common formats inline it.
    LASREAD_HOT U8* decodeLocal(ArithDecoder& dec, U8* out);

  private:
    LASREAD_HOT U32 decodeAttributes(ArithDecoder& dec, U32 changed);
    LASREAD_HOT void decodeXyz(ArithDecoder& dec, U32 m, U32 n, U32 level);

    Point10Fields last_;
    U16 lastIntensity_[16] = {};
    StreamingMedian5 medX_[16], medY_[16];
    I32 lastZ_[8] = {};
    ModelSet changed_, flagModels_, classModels_, userModels_, rankModels_;
    IntDecoder icIntensity_, icPsid_, icDx_, icDy_, icZ_;
};

inline U8* Point10V2::decodeLocal(ArithDecoder& dec, U8* out) {
    U32 changed = dec.decodeSymbol(changed_[0]);
    U32 m = decodeAttributes(dec, changed);
    decodeXyz(dec, m, last_.numberOfReturns(),
              returnLevel(last_.numberOfReturns(), last_.returnNumber()));
    return last_.store(out);
}

// Everything but X, Y, Z; returns the return-map context m of the (possibly new) flag byte.
inline U32 Point10V2::decodeAttributes(ArithDecoder& dec, U32 changed) {
    if (changed & 32) last_.flags = static_cast<U8>(dec.decodeSymbol(flagModels_[last_.flags]));
    U32 m = kReturnMap8[last_.numberOfReturns()][last_.returnNumber()];
    if (changed & 16) {
        lastIntensity_[m] =
            static_cast<U16>(icIntensity_.decode(dec, lastIntensity_[m], std::min(m, 3u)));
    }
    last_.intensity = lastIntensity_[m];
    if (changed & 8) {
        last_.classification =
            static_cast<U8>(dec.decodeSymbol(classModels_[last_.classification]));
    }
    if (changed & 4) {
        U32 d = dec.decodeSymbol(rankModels_[(last_.flags >> 6) & 1u]);
        last_.scanRank = static_cast<U8>(last_.scanRank + d);
    }
    if (changed & 2)
        last_.userData = static_cast<U8>(dec.decodeSymbol(userModels_[last_.userData]));
    if (changed & 1) last_.psid = static_cast<U16>(icPsid_.decode(dec, last_.psid, 0));
    return m;
}

inline void Point10V2::decodeXyz(ArithDecoder& dec, U32 m, U32 n, U32 level) {
    U32 single = n == 1 ? 1 : 0;
    I32 dx = icDx_.decode(dec, medX_[m].get(), single);
    last_.x = wrapAdd(last_.x, dx);
    medX_[m].add(dx);
    U32 kx = icDx_.k();
    I32 dy = icDy_.decode(dec, medY_[m].get(), single + evenCapped(kx, 20));
    last_.y = wrapAdd(last_.y, dy);
    medY_[m].add(dy);
    U32 kz = (kx + icDy_.k()) / 2;
    last_.z = icZ_.decode(dec, lastZ_[level], single + evenCapped(kz, 18));
    lastZ_[level] = last_.z;
}

}  // namespace lasread::detail
