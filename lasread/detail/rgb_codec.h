// SPDX-License-Identifier: MIT
#pragma once
// LAZ colour decoding: RGB12 versions 1 and 2 for point formats 2, 3 and 5. RgbDeltaModels is
// the version-2 predictor, shared with the RGB14 and RGBNIR14 layers of LAS 1.4 formats.

#include "lasread/detail/arith_decoder.h"
#include "lasread/detail/bytes.h"
#include "lasread/detail/int_decoder.h"
#include "lasread/detail/last_value_item.h"
#include "lasread/detail/models.h"

namespace lasread::detail {

struct Rgb {
    U16 c[3] = {};  // red, green, blue

    void load(const U8* p) {
        for (int i = 0; i < 3; ++i) c[i] = detail::load<U16>(p + 2 * i);
    }
    U8* store(U8* p) const {
        for (int i = 0; i < 3; ++i) detail::store(p + 2 * i, c[i]);
        return p + 6;
    }
};

class RgbDeltaModels {
public:
    RgbDeltaModels() : used_(1, 128), bytes_(6, 256) {}
    void reset() {
        used_.resetAll();
        bytes_.resetAll();
    }
    Rgb decode(ArithDecoder& dec, const Rgb& last);

private:
    U32 byteWithDelta(ArithDecoder& dec, U32 model, I32 delta, U32 last);

    ModelSet used_;   // which bytes changed (bits 0-5), colour not grey (bit 6)
    ModelSet bytes_;  // one model per colour byte: R lo, R hi, G lo, G hi, B lo, B hi
};

class Rgb12V1 {
public:
    Rgb12V1() : used_(1, 64), ic_(8, 6) {}
    void init(const U8* raw);
    U8* decode(ArithDecoder& dec, U8* out);

private:
    U8 bytes_[6] = {};
    ModelSet used_;
    IntDecoder ic_;
};

using Rgb12V2 = LastValueItem<Rgb, RgbDeltaModels>;

}  // namespace lasread::detail
