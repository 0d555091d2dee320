// SPDX-License-Identifier: MIT
#pragma once
// A LAZ item that predicts each record from the previous one through one set of models
// (RGB12 v2, WAVEPACKET13 v1). Record: load/store of its bytes; Models: reset() and
// decode(dec, previous) -> next.

#include "detail/arith_decoder.h"

namespace lasread::detail {

template <typename Record, typename Models>
class LastValueItem {
  public:
    void init(const U8* raw) {
        last_.load(raw);
        models_.reset();
    }
    U8* decode(ArithDecoder& dec, U8* out) {
        last_ = models_.decode(dec, last_);
        return last_.store(out);
    }
    // For Models that offer decodeLocal (see arith_decoder.h).
    LASREAD_HOT U8* decodeLocal(ArithDecoder& dec, U8* out) {
        last_ = models_.decodeLocal(dec, last_);
        return last_.store(out);
    }

  private:
    Record last_;
    Models models_;
};

}  // namespace lasread::detail
