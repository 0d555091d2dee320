// SPDX-License-Identifier: MIT
#include "laz_fixture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "detail/chunks.h"
#include "detail/header_reader.h"
#include "detail/laszip_info.h"
#include "detail/models.h"

namespace lastest {

namespace {

using lasread::U32;
using lasread::detail::BitModel;
using lasread::detail::ModelSet;
using lasread::detail::SymbolModel;

constexpr U32 kMinLength = 1u << 24;

template <typename T>
void Put(Bytes& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

template <typename T>
T Get(const Bytes& b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// The range encoder whose output the reader's decoder reads back: the same interval arithmetic,
// bytes out where the decoder takes them in, and a final flush that leaves the decoder on the
// stream's last byte.
class ArithEncoder {
  public:
    void EncodeBit(BitModel& m, U32 bit) {
        const U32 x = m.p0 * (length_ >> 13);
        if (bit == 0) {
            Advance(0, x);
            ++m.zeroCount;
        } else {
            Advance(x, length_ - x);
        }
        if (--m.countdown == 0) m.Update();
    }
    void EncodeSymbol(SymbolModel& m, U32 s) {
        const U32 unit = length_ >> 15;
        const U32 x = m.dist[s] * unit;
        Advance(x, (s == m.lastSymbol ? length_ : m.dist[s + 1] * unit) - x);
        ++m.count[s];
        if (--m.countdown == 0) m.Update();
    }
    // 1 <= bits <= 32, low 16 bits first for more than 19, as the decoder reads them.
    void WriteBits(U32 bits, U32 value) {
        if (bits > 19) {
            WriteShortBits(16, value & 0xFFFFu);
            value >>= 16;
            bits -= 16;
        }
        WriteShortBits(bits, value);
    }
    Bytes Done() {
        const bool wide = length_ > 2 * kMinLength;
        Advance(wide ? kMinLength : kMinLength >> 1, wide ? kMinLength >> 1 : kMinLength >> 9);
        out_.resize(out_.size() + (wide ? 3 : 2));  // the rest of the decoder's 4-byte window
        return out_;
    }

  private:
    void WriteShortBits(U32 bits, U32 value) {
        length_ >>= bits;
        Advance(value * length_, length_);
    }
    // Moves the interval to [base + offset, base + offset + length) and renormalises it.
    void Advance(U32 offset, U32 length) {
        const U32 before = base_;
        base_ += offset;
        length_ = length;
        if (base_ < before) {  // the carry runs into the bytes already out
            std::size_t i = out_.size();
            while (out_[--i] == 0xFF) out_[i] = 0;
            ++out_[i];
        }
        for (; length_ < kMinLength; length_ <<= 8, base_ <<= 8)
            out_.push_back(static_cast<std::uint8_t>(base_ >> 24));
    }

    Bytes out_;
    U32 base_ = 0;
    U32 length_ = 0xFFFFFFFFu;
};

// The integer compressor of 32 bits the chunk table is coded with: the corrector's bit length k
// per context, then its bits.
class IntEncoder {
  public:
    explicit IntEncoder(U32 contexts) : kModels_(contexts, 33) {
        for (U32 k = 1; k <= 32; ++k) corrModels_.Add(1, 1u << std::min(k, 8u));
    }
    void Encode(ArithEncoder& enc, std::int32_t prediction, std::int32_t value, U32 context) {
        const std::int32_t c =
            static_cast<std::int32_t>(static_cast<U32>(value) - static_cast<U32>(prediction));
        if (c == 0 || c == 1) {
            enc.EncodeSymbol(kModels_[context], 0);
            enc.EncodeBit(bit_, static_cast<U32>(c));
            return;
        }
        // Correctors of k bits: 2^(k-1)+1 .. 2^k, coded as c - 1; -(2^k-1) .. -2^(k-1), as c + 2^k
        // - 1.
        const U32 k = static_cast<U32>(
            std::bit_width(c > 0 ? static_cast<U32>(c - 1) : 0u - static_cast<U32>(c)));
        const U32 u = c > 0 ? static_cast<U32>(c - 1) : static_cast<U32>(c) + (1u << k) - 1;
        enc.EncodeSymbol(kModels_[context], k);
        if (k <= 8) {
            enc.EncodeSymbol(corrModels_[k - 1], u);
        } else {
            enc.EncodeSymbol(corrModels_[k - 1], u >> (k - 8));
            enc.WriteBits(k - 8, u & ((1u << (k - 8)) - 1));
        }
    }

  private:
    ModelSet kModels_;
    ModelSet corrModels_;
    BitModel bit_;
};

// Version 0, the chunk count, and each chunk's byte count coded from the one before.
Bytes ChunkTable(const std::vector<Bytes>& chunks) {
    Bytes table(8);
    Put<U32>(table, 4, static_cast<U32>(chunks.size()));
    ArithEncoder enc;
    IntEncoder ic(2);
    std::int32_t last = 0;
    for (const Bytes& chunk : chunks) {
        const auto size = static_cast<std::int32_t>(chunk.size());
        ic.Encode(enc, last, size, 1);
        last = size;
    }
    const Bytes coded = enc.Done();
    table.insert(table.end(), coded.begin(), coded.end());
    return table;
}

// Where the laszip VLR's payload lies, walking the VLRs after the header.
std::size_t LaszipPayload(const Bytes& laz) {
    std::size_t at = Get<std::uint16_t>(laz, 94);
    for (U32 i = 0, n = Get<U32>(laz, 100); i < n && at + 54 <= laz.size(); ++i) {
        if (std::memcmp(laz.data() + at + 2, "laszip encoded", 14) == 0) return at + 54;
        at += 54 + Get<std::uint16_t>(laz, at + 20);
    }
    return 0;
}

}  // namespace

std::vector<Bytes> ChunksOf(const Bytes& laz) {
    auto in = lasread::detail::FileStream::OpenMemory(laz.data(), laz.size());
    LASheader h;
    lasread::U8 formatByte = 0;
    lasread::detail::LaszipInfo info;
    lasread::detail::ChunkWalker walker;
    if (lasread::detail::ReadHeader(*in, h, formatByte) != lasread::detail::Fault::None ||
        lasread::detail::ReadLaszipInfo(h, info) != lasread::detail::Fault::None ||
        walker.Open(*in, h, info, h.get_point_count()) != lasread::detail::Fault::None)
        return {};
    const std::vector<std::uint64_t>& starts = walker.Table().starts;
    std::vector<Bytes> chunks;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        chunks.emplace_back(laz.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                            laz.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]));
    return chunks;
}

Bytes EmptyCodedStream() {
    return ArithEncoder().Done();
}

Bytes OnePointLayeredChunk(const Bytes& record, std::uint32_t layers) {
    Bytes chunk = record;
    chunk.resize(record.size() + 4 + 4 * std::size_t{layers});
    Put<U32>(chunk, record.size(), 1);
    return chunk;
}

Bytes AssembleLaz(const Bytes& source, const std::vector<Bytes>& chunks, const LazLayout& layout) {
    const U32 pointData = Get<U32>(source, 96);
    Bytes laz(source.begin(), source.begin() + pointData + 8);
    Put<U32>(laz, LaszipPayload(laz) + 12, layout.chunkSize);
    if (laz[25] >= 4) {  // LAS 1.4: the 64-bit count, and no EVLRs
        Put<std::uint64_t>(laz, 247, layout.points);
        Put<std::uint64_t>(laz, 235, 0);
        Put<U32>(laz, 243, 0);
    } else {
        Put<U32>(laz, 107, static_cast<U32>(layout.points));
    }
    for (const Bytes& chunk : chunks) laz.insert(laz.end(), chunk.begin(), chunk.end());
    Put<std::uint64_t>(laz, pointData, layout.table ? laz.size() : pointData);
    if (layout.table) {
        const Bytes table = ChunkTable(chunks);
        laz.insert(laz.end(), table.begin(), table.end());
    }
    return laz;
}

}  // namespace lastest
