// SPDX-License-Identifier: MIT
#include "detail/layered_items.h"

#include <cstring>

#include "detail/bytes.h"

namespace lasread::detail {

U16 NirModels::decode(ArithDecoder& dec, U16 last) {
    U32 sym = dec.decodeSymbol(used_[0]);
    U32 lo = last & 0xFFu, hi = last >> 8;
    if (sym & 1) lo = (dec.decodeSymbol(bytes_[0]) + lo) & 0xFFu;
    if (sym & 2) hi = (dec.decodeSymbol(bytes_[1]) + hi) & 0xFFu;
    return static_cast<U16>(lo | (hi << 8));
}

// ---- RGB14 / RGBNIR14 ----

void Rgb14Codec::Slot::start(const RgbNir& from) {
    used = true;
    last = from;
    rgb.reset();
    nir.reset();
}

void Rgb14Codec::init(const U8* raw, U32 context, std::span<const LayerBytes> layers) {
    RgbNir first;
    first.rgb.load(raw);
    if (withNir_) first.nir = load<U16>(raw + 6);
    slots_.init(context, first);
    rgb_.start(layers[0]);
    nir_.start(withNir_ ? layers[1] : LayerBytes{});
}

U8* Rgb14Codec::decode(U32 context, U8* out) {
    auto [slot, ref] = slots_.select(context, version4_);
    if (rgb_.present) ref->rgb = slot->rgb.decode(rgb_.dec, ref->rgb);
    if (nir_.present) ref->nir = slot->nir.decode(nir_.dec, ref->nir);
    out = ref->rgb.store(out);
    if (!withNir_) return out;
    store(out, ref->nir);
    return out + 2;
}

// ---- WAVEPACKET14 ----

void WavePacket14Codec::Slot::start(const WavePacket& from) {
    used = true;
    last = from;
    models.reset();
}

void WavePacket14Codec::init(const U8* raw, U32 context, std::span<const LayerBytes> layers) {
    WavePacket first;
    first.load(raw);
    slots_.init(context, first);
    layer_.start(layers[0]);
}

U8* WavePacket14Codec::decode(U32 context, U8* out) {
    auto [slot, ref] = slots_.select(context, version4_);
    if (layer_.present) *ref = slot->models.decode(layer_.dec, *ref);
    return ref->store(out);
}

// ---- BYTE14 ----

Byte14Codec::Byte14Codec(U32 count, bool version4) : layers_(count), version4_(version4) {
    for (Slot& s : slots_.all()) s.models.add(count, 256);
}

void Byte14Codec::Slot::start(const std::vector<U8>& from) {
    used = true;
    last = from;
    models.resetAll();
}

void Byte14Codec::init(const U8* raw, U32 context, std::span<const LayerBytes> layers) {
    slots_.init(context, std::vector<U8>(raw, raw + layers_.size()));
    for (std::size_t i = 0; i < layers_.size(); ++i) layers_[i].start(layers[i]);
}

U8* Byte14Codec::decode(U32 context, U8* out) {
    auto [slot, ref] = slots_.select(context, version4_);
    std::vector<U8>& last = *ref;
    for (U32 i = 0; i < layers_.size(); ++i) {
        if (layers_[i].present)
            last[i] = static_cast<U8>(last[i] + layers_[i].dec.decodeSymbol(slot->models[i]));
    }
    std::memcpy(out, last.data(), last.size());
    return out + last.size();
}

}  // namespace lasread::detail
