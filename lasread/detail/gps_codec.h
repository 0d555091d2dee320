// SPDX-License-Identifier: MIT
#pragma once
// LAZ GPS time decoding. Times are coded as the 64-bit integer with the double's bit pattern.
// GpsTimeSequences is the version-2 predictor (four interleaved time sequences), shared by the
// GPSTIME11 v2 item and the POINT14 time layer, which differs only in its symbol numbering.

#include "lasread/detail/arith_decoder.h"
#include "lasread/detail/int_decoder.h"
#include "lasread/detail/models.h"

namespace lasread::detail {

class GpsTimeSequences {
public:
    // point14: the POINT14 numbering, which has no "unchanged" symbol.
    explicit GpsTimeSequences(bool point14);
    void init(U64 time);
    // Decodes the next time; a corrupt stream marks the decoder failed.
    U64 decode(ArithDecoder& dec);

private:
    bool decodeWithDelta(ArithDecoder& dec, U32 s);
    void readFull(ArithDecoder& dec);
    void extreme(I32 delta);
    void add(I32 delta) { t_[cur_] += static_cast<U64>(static_cast<I64>(delta)); }

    U32 bias_;  // POINT14 symbols are the version-2 ones minus one (no "unchanged" symbol)
    U64 t_[4] = {};
    I32 d_[4] = {};
    U32 e_[4] = {};
    U32 cur_ = 0, nxt_ = 0;
    ModelSet multi_, zeroDelta_;
    IntDecoder ic_;
};

class GpsTime11V1 {
public:
    GpsTime11V1();
    void init(const U8* raw);
    U8* decode(ArithDecoder& dec, U8* out);

private:
    void decodeWithDelta(ArithDecoder& dec);
    void extreme(I32 delta);

    U64 t_ = 0;
    I32 d_ = 0;
    U32 e_ = 0;
    ModelSet multi_, zeroDelta_;
    IntDecoder ic_;
};

class GpsTime11V2 {
public:
    GpsTime11V2() : seq_(false) {}
    void init(const U8* raw);
    U8* decode(ArithDecoder& dec, U8* out);

private:
    GpsTimeSequences seq_;
};

}  // namespace lasread::detail
