// SPDX-License-Identifier: MIT
#include "detail/layered_items.h"

#include <cstring>

#include "detail/bytes.h"

namespace lasread::detail {

// The symbol's two bits say which bytes changed; each changed byte adds a decoded byte modulo 256,
// so 0x1234 with symbol 1 and 0x10 decoded gives 0x1244.
U16 NirModels::Decode(ArithDecoder& dec, U16 last) {
    U32 sym = dec.DecodeSymbol(used_[0]);
    U32 lo = last & 0xFFu, hi = last >> 8;
    if (sym & 1) lo = (dec.DecodeSymbol(bytes_[0]) + lo) & 0xFFu;
    if (sym & 2) hi = (dec.DecodeSymbol(bytes_[1]) + hi) & 0xFFu;
    return static_cast<U16>(lo | (hi << 8));
}

// ---- RGB14 / RGBNIR14 ----

void Rgb14Codec::Slot::Start(const RgbNir& from) {
    used = true;
    last = from;
    rgb.Reset();
    nir.Reset();
}

// NIR is read from raw bytes 6..7 only when present; only the context's slot starts, and the
// others stay unused until Select first reaches them.
void Rgb14Codec::Init(const U8* raw, U32 context, std::span<const LayerBytes> layers) {
    RgbNir first;
    first.rgb.Load(raw);
    if (withNir_) first.nir = Load<U16>(raw + 6);
    slots_.Init(context, first);
    rgb_.Start(layers[0]);
    // Without NIR the NIR layer gets no bytes, so it stays absent and decodes nothing.
    nir_.Start(withNir_ ? layers[1] : LayerBytes{});
}

U8* Rgb14Codec::Decode(U32 context, U8* out) {
    // In version 3, ref can still be the previous slot's record while the models come from the new
    // slot.
    auto [slot, ref] = slots_.Select(context, version4_);
    // An absent layer leaves that field at the value in ref for the whole chunk.
    if (rgb_.present) ref->rgb = slot->rgb.Decode(rgb_.dec, ref->rgb);
    if (nir_.present) ref->nir = slot->nir.Decode(nir_.dec, ref->nir);
    out = ref->rgb.Store(out);
    if (!withNir_) return out;
    Store(out, ref->nir);
    return out + 2;
}

// ---- WAVEPACKET14 ----

void WavePacket14Codec::Slot::Start(const WavePacket& from) {
    used = true;
    last = from;
    models.Reset();
}

void WavePacket14Codec::Init(const U8* raw, U32 context, std::span<const LayerBytes> layers) {
    WavePacket first;
    first.Load(raw);
    slots_.Init(context, first);
    layer_.Start(layers[0]);
}

U8* WavePacket14Codec::Decode(U32 context, U8* out) {
    auto [slot, ref] = slots_.Select(context, version4_);
    if (layer_.present) *ref = slot->models.Decode(layer_.dec, *ref);
    return ref->Store(out);
}

// ---- BYTE14 ----

Byte14Codec::Byte14Codec(U32 count, bool version4) : layers_(count), version4_(version4) {
    // Every slot gets one 256-symbol model per byte of the item.
    for (Slot& s : slots_.All()) s.models.Add(count, 256);
}

void Byte14Codec::Slot::Start(const std::vector<U8>& from) {
    used = true;
    last = from;
    models.ResetAll();
}

void Byte14Codec::Init(const U8* raw, U32 context, std::span<const LayerBytes> layers) {
    // The first record copies as many bytes as there are layers, one layer per byte.
    slots_.Init(context, std::vector<U8>(raw, raw + layers_.size()));
    for (std::size_t i = 0; i < layers_.size(); ++i) layers_[i].Start(layers[i]);
}

U8* Byte14Codec::Decode(U32 context, U8* out) {
    auto [slot, ref] = slots_.Select(context, version4_);
    std::vector<U8>& last = *ref;
    for (U32 i = 0; i < layers_.size(); ++i) {
        if (layers_[i].present)
            last[i] = static_cast<U8>(last[i] + layers_[i].dec.DecodeSymbol(slot->models[i]));
    }
    std::memcpy(out, last.data(), last.size());
    return out + last.size();
}

}  // namespace lasread::detail
