// SPDX-License-Identifier: MIT
#pragma once
// The LAZ integer decompressor: a value is a prediction plus a corrector, the corrector coded as
// its bit length k (one model per context) and then its bits (models shared by all contexts).

#include "detail/arith_decoder.h"
#include "detail/models.h"
#include "lasread/las_types.h"

namespace lasread::detail {

class IntDecoder {
  public:
    // bits: 1..32 (the value wraps modulo 2^bits); contexts: number of k models.
    IntDecoder(U32 bits, U32 contexts);
    void Reset();

    // Wraps modulo 2^bits: below 32 bits the result is in [0, 2^bits), callers narrow it.
    LASREAD_HOT I32 Decode(ArithDecoder& dec, I32 prediction, U32 context) {
        U32 v = static_cast<U32>(prediction) + static_cast<U32>(Corrector(dec, context));
        return static_cast<I32>(v & mask_);
    }
    // The bit length of the last corrector; later fields use it to pick their context.
    U32 K() const { return k_; }

  private:
    LASREAD_HOT I32 Corrector(ArithDecoder& dec, U32 context) {
        k_ = dec.DecodeSymbol(kModels_[context]);
        if (k_ == 0) return static_cast<I32>(dec.DecodeBit(bitModel_));
        if (k_ >= 32) return static_cast<I32>(0x80000000u);  // only a 32-bit corrector has k = 32
        // Up to 8 bits are modelled; the bits below those of a longer corrector come raw.
        U32 u = dec.DecodeSymbol(corrModels_[k_ - 1]);
        if (k_ > 8) u = (u << (k_ - 8)) | dec.ReadBits(k_ - 8);
        // Corrector ranges: [2^(k-1)+1, 2^k] for the upper half, [-(2^k-1), -2^(k-1)] below,
        // i.e. u + 1, less 2^k in the lower half (computed without a branch).
        U32 lowerHalf = u < (1u << (k_ - 1)) ? 1u : 0u;
        return static_cast<I32>(u + 1 - (lowerHalf << k_));
    }

    U32 mask_;
    U32 k_ = 0;
    ModelSet kModels_;
    ModelSet corrModels_;  // index k-1 for k = 1..bits
    BitModel bitModel_;
};

}  // namespace lasread::detail
