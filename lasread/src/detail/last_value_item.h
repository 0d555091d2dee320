// SPDX-License-Identifier: MIT
#pragma once
// A LAZ item that predicts each record from the previous one through one set of models
// (RGB12 v2, WAVEPACKET13 v1). Record: Load/Store of its bytes; Models: Reset() and
// Decode(dec, previous) -> next.

#include "detail/arith_decoder.h"

namespace lasread::detail {

template <typename Record, typename Models>
class LastValueItem {
  public:
    void Init(const U8* raw) {
        last_.Load(raw);
        models_.Reset();
    }
    U8* Decode(ArithDecoder& dec, U8* out) {
        last_ = models_.Decode(dec, last_);
        return last_.Store(out);
    }
    // For Models that offer DecodeLocal (see arith_decoder.h).
    LASREAD_HOT U8* DecodeLocal(ArithDecoder& dec, U8* out) {
        last_ = models_.DecodeLocal(dec, last_);
        return last_.Store(out);
    }

  private:
    Record last_;
    Models models_;
};

}  // namespace lasread::detail
