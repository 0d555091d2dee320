// SPDX-License-Identifier: MIT
#pragma once
// LAZ "extra bytes" item (BYTE) for point formats 0-5, versions 1 and 2: every byte is coded
// against the same byte of the previous record.

#include <cstring>
#include <vector>

#include "detail/arith_decoder.h"
#include "detail/int_decoder.h"
#include "detail/models.h"

namespace lasread::detail {

class ByteV1 {
  public:
    explicit ByteV1(U32 count) : last_(count), ic_(8, count) {}
    void Init(const U8* raw) {
        std::memcpy(last_.data(), raw, last_.size());
        ic_.Reset();
    }
    U8* Decode(ArithDecoder& dec, U8* out) {
        for (U32 i = 0; i < last_.size(); ++i)
            last_[i] = static_cast<U8>(ic_.Decode(dec, last_[i], i));
        std::memcpy(out, last_.data(), last_.size());
        return out + last_.size();
    }

  private:
    std::vector<U8> last_;
    IntDecoder ic_;
};

class ByteV2 {
  public:
    explicit ByteV2(U32 count) : last_(count), models_(count, 256) {}
    void Init(const U8* raw) {
        std::memcpy(last_.data(), raw, last_.size());
        models_.ResetAll();
    }
    U8* Decode(ArithDecoder& dec, U8* out) {
        for (U32 i = 0; i < last_.size(); ++i)
            last_[i] = static_cast<U8>(last_[i] + dec.DecodeSymbol(models_[i]));
        std::memcpy(out, last_.data(), last_.size());
        return out + last_.size();
    }

  private:
    std::vector<U8> last_;
    ModelSet models_;
};

}  // namespace lasread::detail
