// SPDX-License-Identifier: MIT
#include "detail/int_decoder.h"

#include <algorithm>

namespace lasread::detail {

// At 32 bits the mask is set directly, because shifting by 32 would be undefined; each context
// gets a k model of bits + 1 symbols.
IntDecoder::IntDecoder(U32 bits, U32 contexts)
    : mask_(bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1), kModels_(contexts, bits + 1) {
    // Corrector model k has 2^min(k, 8) symbols: k = 3 has 8, k = 12 has 256.
    for (U32 k = 1; k <= bits; ++k) corrModels_.Add(1, 1u << std::min(k, 8u));
}

void IntDecoder::Reset() {
    kModels_.ResetAll();
    corrModels_.ResetAll();
    bitModel_.Reset();
    k_ = 0;
}

}  // namespace lasread::detail
