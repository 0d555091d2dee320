// SPDX-License-Identifier: MIT
#pragma once
// LAZ POINT10 item decoders, versions 1 and 2. Each owns its models and the last point; init()
// starts a chunk from its raw first item, decode() writes the next 20 bytes and returns `out`
// advanced past them.

#include "lasread/detail/arith_decoder.h"
#include "lasread/detail/int_decoder.h"
#include "lasread/detail/models.h"
#include "lasread/detail/point10_fields.h"
#include "lasread/detail/streaming_median.h"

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

private:
    U32 decodeAttributes(ArithDecoder& dec, U32 changed);
    void decodeXyz(ArithDecoder& dec, U32 m, U32 n, U32 level);

    Point10Fields last_;
    U16 lastIntensity_[16] = {};
    StreamingMedian5 medX_[16], medY_[16];
    I32 lastZ_[8] = {};
    ModelSet changed_, flagModels_, classModels_, userModels_, rankModels_;
    IntDecoder icIntensity_, icPsid_, icDx_, icDy_, icZ_;
};

}  // namespace lasread::detail
