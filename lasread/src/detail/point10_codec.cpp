// SPDX-License-Identifier: MIT
#include "detail/point10_codec.h"

#include <algorithm>

namespace lasread::detail {

namespace {

// This gives the median of three without sorting. For {5, -2, 9}: max(min(5,-2), min(max(5,-2),9))
// = max(-2, 5) = 5.
I32 MedianOf3(const I32 v[3]) {
    return std::max(std::min(v[0], v[1]), std::min(std::max(v[0], v[1]), v[2]));
}

// Bumping each set's epoch is enough, because its models reset lazily on first access.
void ResetAll(std::initializer_list<ModelSet*> sets) {
    for (ModelSet* s : sets) s->ResetAll();
}

void ResetAll(std::initializer_list<IntDecoder*> ics) {
    for (IntDecoder* ic : ics) ic->Reset();
}

}  // namespace

// ---- version 1 ----

Point10V1::Point10V1()
    : changed_(1, 64),
      flagModels_(256, 256),
      classModels_(256, 256),
      userModels_(256, 256),
      icDx_(32, 1),
      icDy_(32, 20),
      icZ_(32, 20),
      icIntensity_(16, 1),
      icRank_(8, 2),
      icPsid_(16, 1) {}

// The raw first point becomes the reference for the next one. The delta histories start at zero,
// so the first median predicts 0.
void Point10V1::Init(const U8* raw) {
    last_.Load(raw);
    std::fill(std::begin(lastDx_), std::end(lastDx_), 0);
    std::fill(std::begin(lastDy_), std::end(lastDy_), 0);
    ring_ = 0;
    ResetAll({&changed_, &flagModels_, &classModels_, &userModels_});
    ResetAll({&icDx_, &icDy_, &icZ_, &icIntensity_, &icRank_, &icPsid_});
}

U8* Point10V1::Decode(ArithDecoder& dec, U8* out) {
    I32 dx = icDx_.Decode(dec, MedianOf3(lastDx_), 0);
    last_.x = WrapAdd(last_.x, dx);
    U32 kx = icDx_.K();
    // The context for dy is icDx_.K() from this same point, capped at 19.
    I32 dy = icDy_.Decode(dec, MedianOf3(lastDy_), std::min(kx, 19u));
    last_.y = WrapAdd(last_.y, dy);
    // Averaged context; for example, kx 7 and ky 10 give kz 8.
    U32 kz = (kx + icDy_.K()) / 2;
    // Z is predicted from the last Z itself, not from a median of earlier deltas.
    last_.z = icZ_.Decode(dec, last_.z, std::min(kz, 19u));
    DecodeChangedFields(dec, kz);
    // The histories form a three-slot ring: ring_ cycles 0, 1, 2, 0, so MedianOf3 always sees the
    // last three deltas.
    lastDx_[ring_] = dx;
    lastDy_[ring_] = dy;
    ring_ = ring_ == 2 ? 0 : ring_ + 1;
    return last_.Store(out);
}

// Version 1 orders the changed-value bits differently from version 2 (intensity is 32 here).
void Point10V1::DecodeChangedFields(ArithDecoder& dec, U32 kz) {
    U32 changed = dec.DecodeSymbol(changed_[0]);
    // Symbol 0 means no field other than X, Y and Z changed, so last_ keeps them all.
    if (changed == 0) return;
    if (changed & 32)
        last_.intensity = static_cast<U16>(icIntensity_.Decode(dec, last_.intensity, 0));
    if (changed & 16) last_.flags = static_cast<U8>(dec.DecodeSymbol(flagModels_[last_.flags]));
    if (changed & 8) {
        last_.classification =
            static_cast<U8>(dec.DecodeSymbol(classModels_[last_.classification]));
    }
    // Scan rank is coded with context 1 when kz is below 3, and 0 otherwise.
    if (changed & 4)
        last_.scanRank = static_cast<U8>(icRank_.Decode(dec, last_.scanRank, kz < 3 ? 1 : 0));
    if (changed & 2)
        last_.userData = static_cast<U8>(dec.DecodeSymbol(userModels_[last_.userData]));
    if (changed & 1) last_.psid = static_cast<U16>(icPsid_.Decode(dec, last_.psid, 0));
}

// ---- version 2 ----

Point10V2::Point10V2()
    : changed_(1, 64),
      flagModels_(256, 256),
      classModels_(256, 256),
      userModels_(256, 256),
      rankModels_(2, 256),
      icIntensity_(16, 4),
      icPsid_(16, 1),
      icDx_(32, 2),
      icDy_(32, 22),
      icZ_(32, 20) {}

void Point10V2::Init(const U8* raw) {
    last_.Load(raw);
    std::fill(std::begin(lastIntensity_), std::end(lastIntensity_), 0);
    std::fill(std::begin(lastZ_), std::end(lastZ_), 0);
    // Each of the 16 return-map contexts gets a fresh five-value median for dx and for dy.
    for (U32 i = 0; i < 16; ++i) medX_[i] = medY_[i] = StreamingMedian5{};
    ResetAll({&changed_, &flagModels_, &classModels_, &userModels_, &rankModels_});
    ResetAll({&icIntensity_, &icPsid_, &icDx_, &icDy_, &icZ_});
}

// Decodes with a local copy of the decoder, which stays in registers (see arith_decoder.h).
U8* Point10V2::Decode(ArithDecoder& dec, U8* out) {
    // The copy lets the decoder state stay in registers during DecodeLocal. It must be written
    // back, or the next item would decode from stale state.
    ArithDecoder local = dec;
    out = DecodeLocal(local, out);
    dec = local;
    return out;
}

}  // namespace lasread::detail
