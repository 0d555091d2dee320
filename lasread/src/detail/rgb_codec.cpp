// SPDX-License-Identifier: MIT
#include "detail/rgb_codec.h"

#include <algorithm>
#include <cstring>

namespace lasread::detail {

// Decodes with a local copy of the decoder, which stays in registers (see arith_decoder.h).
Rgb RgbDeltaModels::Decode(ArithDecoder& dec, const Rgb& last) {
    ArithDecoder local = dec;
    Rgb next = DecodeLocal(local, last);
    dec = local;
    return next;
}

void Rgb12V1::Init(const U8* raw) {
    std::memcpy(bytes_, raw, 6);
    used_.ResetAll();
    ic_.Reset();
}

// Version 1 codes each changed byte on its own, context = byte position.
U8* Rgb12V1::Decode(ArithDecoder& dec, U8* out) {
    U32 sym = dec.DecodeSymbol(used_[0]);
    for (U32 j = 0; j < 6; ++j) {
        if (sym & (1u << j)) bytes_[j] = static_cast<U8>(ic_.Decode(dec, bytes_[j], j));
    }
    std::memcpy(out, bytes_, 6);
    return out + 6;
}

}  // namespace lasread::detail
