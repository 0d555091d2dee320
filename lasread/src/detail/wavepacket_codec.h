// SPDX-License-Identifier: MIT
#pragma once
// LAZ wave-packet decoding: WAVEPACKET13 version 1 (formats 4 and 5). WavePacketModels holds the
// predictor shared with the WAVEPACKET14 layer of formats 9 and 10.

#include "detail/arith_decoder.h"
#include "detail/int_decoder.h"
#include "detail/last_value_item.h"
#include "detail/models.h"

namespace lasread::detail {

// The 29-byte record; the four floats travel as their 32-bit patterns.
struct WavePacket {
    U8 index = 0;
    U64 offset = 0;  // byte offset to the waveform data
    U32 size = 0;    // packet size in bytes
    I32 returnPoint = 0, xt = 0, yt = 0, zt = 0;

    static constexpr U32 kSize = 29;
    void Load(const U8* p);
    U8* Store(U8* p) const;
};

class WavePacketModels {
  public:
    WavePacketModels();
    void Reset();
    WavePacket Decode(ArithDecoder& dec, const WavePacket& prev);

  private:
    U64 DecodeOffset(ArithDecoder& dec, const WavePacket& prev);

    ModelSet index_, kind_;
    IntDecoder icOffset_, icSize_, icReturn_, icXyz_;
    U32 lastKind_ = 0;
    I32 lastDiff32_ = 0;
};

using WavePacket13V1 = LastValueItem<WavePacket, WavePacketModels>;

}  // namespace lasread::detail
