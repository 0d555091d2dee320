// SPDX-License-Identifier: MIT
#include "detail/point14_codec.h"

#include <algorithm>

namespace lasread::detail {

// Each ModelSet gets as many models as its index can reach. For example, `changed` has 8 models
// for lpr 0-7 and 128 symbols for flag bits 0-6, and `classModel` has 64 models for index m 0-63.
// Each IntDecoder's second argument matches the context values its Decode calls pass: cpr 0-3 for
// intensity, gps 0-1 for the scan angle, and 0 for the point source ID.
Point14Context::Point14Context()
    : changed(8, 128),
      channel(1, 3),
      numberModel(16, 16),
      returnModel(16, 16),
      returnSame(1, 13),
      classModel(64, 256),
      flagModel(64, 64),
      userModel(64, 256),
      icDx(32, 2),
      icDy(32, 22),
      icZ(32, 20),
      icIntensity(16, 4),
      icScanAngle(16, 2),
      icPsid(16, 1),
      gps(true) {}

void Point14Context::Init(const Point14Fields& seed) {
    // Marks the context as seeded, so that SwitchChannel does not seed it again from another
    // channel's point.
    used = true;
    last = seed;
    // The seed's time counts as unchanged, so the first coded point's lpr starts without the time
    // bit.
    last.gpsChanged = false;
    // The medians are indexed by 2 * m + gps in DecodeXyz; they restart empty, so the first X and
    // Y deltas are predicted from fresh medians.
    for (U32 i = 0; i < 12; ++i) medX[i] = medY[i] = StreamingMedian5{};
    // Every level's Z and every slot's intensity start out predicting the seed's value.
    std::fill(std::begin(lastZ), std::end(lastZ), seed.z);
    std::fill(std::begin(lastIntensity), std::end(lastIntensity), seed.intensity);
    // All models and integer decoders restart, so a chunk, or a channel first seen inside one,
    // decodes without state from earlier points.
    for (ModelSet* s : {&changed, &channel, &numberModel, &returnModel, &returnSame, &classModel,
                        &flagModel, &userModel}) {
        s->ResetAll();
    }
    for (IntDecoder* ic : {&icDx, &icDy, &icZ, &icIntensity, &icScanAngle, &icPsid}) ic->Reset();
    gps.Init(seed.gpsTime);
}

U32 Point14Codec::Init(const U8* raw, std::span<const LayerBytes, kLayers> layers) {
    // Every channel is marked unused, so a context left from an earlier chunk is seeded again
    // before use; only the raw record's channel is seeded here.
    for (U32 i = 0; i < kLayers; ++i) layers_[i].Start(layers[i]);
    for (Point14Context& c : contexts_) c.used = false;
    Point14Fields seed;
    seed.Load(raw);
    current_ = seed.channel;
    contexts_[current_].Init(seed);
    return current_;
}

// Follows the format's field order; see the layer table in design/laz-format.md section 5.5.
U32 Point14Codec::Decode(U8* out) {
    // The `changed` symbol is decoded with the previous point's channel context, because the new
    // channel is only known after it.
    Point14Context& prev = contexts_[current_];
    const Point14Fields& p = prev.last;
    // Example: a last point with return 1 of 1 whose time changed gives lpr 1 + 2 + 4 = 7.
    U32 lpr = (p.returnNumber == 1 ? 1 : 0) + (p.returnNumber >= p.numberOfReturns ? 2 : 0) +
              (p.gpsChanged ? 4 : 0);
    // The bits of `changed` are used as follows: 0-1 return number step, 2 number of returns, 3
    // scan angle, 4 GPS time, 5 point source ID, 6 channel switch.
    U32 changed = Dec(kXy).DecodeSymbol(prev.changed[lpr]);
    U32 context = SwitchChannel(changed);
    // This is fetched again because SwitchChannel may have moved current_ to another channel.
    Point14Context& c = contexts_[current_];
    DecodeReturns(c, changed);
    U32 n = c.last.numberOfReturns, r = c.last.returnNumber;
    U32 gps = (changed >> 4) & 1u;
    DecodeXyz(c, kReturnMap6[n][r], ReturnLevel(n, r), gps);
    // Example: r 1 of n 1 gives 3, r 1 of 3 gives 2, r 3 of 3 gives 1, and r 2 of 3 gives 0.
    U32 cpr = (r == 1 ? 2 : 0) + (r >= n ? 1 : 0);
    DecodeAttributes(c, changed, cpr);
    c.last.Store(out);
    // This is set after Store, so it feeds the next point's lpr without being written to the
    // record.
    c.last.gpsChanged = gps != 0;
    return context;
}

// Returns the context value for the other items. Version 3 hands out the new channel only on the
// point that switches and 0 otherwise (a defect of that version that decoding must reproduce).
U32 Point14Codec::SwitchChannel(U32 changed) {
    if (changed & 64) {
        Point14Context& from = contexts_[current_];
        // channel[0] has 3 symbols, so the offset is 1-3 and the channel always changes; for
        // example, current 2 and symbol 2 give (2 + 2 + 1) & 3 = 1.
        U32 next = (current_ + Dec(kXy).DecodeSymbol(from.channel[0]) + 1) & 3u;
        // A channel seen for the first time starts from the point of the channel it switched from.
        if (!contexts_[next].used) contexts_[next].Init(from.last);
        current_ = next;
        // Init copied the other channel's number, so the new channel's own number is written over
        // it.
        contexts_[next].last.channel = next;
        return next;
    }
    return version4_ ? current_ : 0;
}

void Point14Codec::DecodeReturns(Point14Context& c, U32 changed) {
    Point14Fields& l = c.last;
    ArithDecoder& d = Dec(kXy);
    if (changed & 4) l.numberOfReturns = d.DecodeSymbol(c.numberModel[l.numberOfReturns]);
    switch (changed & 3) {
        case 1:
            // This steps up by one modulo 16, so 15 becomes 0.
            l.returnNumber = (l.returnNumber + 1) & 15u;
            break;
        case 2:
            // Adding 15 modulo 16 steps down by one, so 0 becomes 15.
            l.returnNumber = (l.returnNumber + 15) & 15u;
            break;
        case 3:
            if (changed & 16) {
                l.returnNumber = d.DecodeSymbol(c.returnModel[l.returnNumber]);
            } else {
                // The offset is symbol + 2, which is 2-14, so it never repeats the cases already
                // covered by steps of 0 or ±1; for example, r 3 with symbol 0 gives 5.
                l.returnNumber = (l.returnNumber + d.DecodeSymbol(c.returnSame[0]) + 2) & 15u;
            }
            break;
        default:
            break;
    }
}

void Point14Codec::DecodeXyz(Point14Context& c, U32 m, U32 level, U32 gps) {
    Point14Fields& l = c.last;
    U32 single = l.numberOfReturns == 1 ? 1 : 0;
    U32 i = 2 * m + gps;
    I32 dx = c.icDx.Decode(Dec(kXy), c.medX[i].Get(), single);
    // The sum is taken as unsigned, so it wraps modulo 2^32 instead of overflowing a signed value.
    l.x = static_cast<I32>(static_cast<U32>(l.x) + static_cast<U32>(dx));
    c.medX[i].Add(dx);
    U32 kx = c.icDx.K();
    // Y's context depends on the dx decoder's K() after this point, so dy must be decoded after
    // dx.
    I32 dy = c.icDy.Decode(Dec(kXy), c.medY[i].Get(), single + EvenCapped(kx, 20));
    l.y = static_cast<I32>(static_cast<U32>(l.y) + static_cast<U32>(dy));
    c.medY[i].Add(dy);
    if (Has(kZ)) {
        U32 kz = (c.icDx.K() + c.icDy.K()) / 2;
        // Z is predicted from the last Z at the same level rather than from a median of deltas.
        l.z = c.icZ.Decode(Dec(kZ), c.lastZ[level], single + EvenCapped(kz, 18));
        c.lastZ[level] = l.z;
    }
}

// cpr: 3 single return, 2 first, 1 last, 0 intermediate.
void Point14Codec::DecodeAttributes(Point14Context& c, U32 changed, U32 cpr) {
    Point14Fields& l = c.last;
    U32 gps = (changed >> 4) & 1u;
    if (Has(kClass)) {
        // Example: a last classification of 2 on a single return gives m = 4 + 1 = 5.
        U32 m = ((l.classification & 31u) << 1) + (cpr == 3 ? 1 : 0);
        l.classification = static_cast<U8>(Dec(kClass).DecodeSymbol(c.classModel[m]));
    }
    if (Has(kFlags)) {
        U32 f = Dec(kFlags).DecodeSymbol(
            c.flagModel[(l.edge << 5) | (l.scanDirection << 4) | l.classFlags]);
        l.edge = (f >> 5) & 1u;
        l.scanDirection = (f >> 4) & 1u;
        l.classFlags = f & 15u;
    }
    if (Has(kIntensity)) {
        // j = 2 * cpr + gps is 0-7, one prediction slot per return kind and time change.
        U32 j = 2 * cpr + gps;
        l.intensity =
            static_cast<U16>(c.icIntensity.Decode(Dec(kIntensity), c.lastIntensity[j], cpr));
        c.lastIntensity[j] = l.intensity;
    }
    // Without bit 3, the last point's scan angle carries over.
    if (Has(kScanAngle) && (changed & 8)) {
        l.scanAngle = static_cast<I16>(c.icScanAngle.Decode(Dec(kScanAngle), l.scanAngle, gps));
    }
    if (Has(kUser))
        l.userData = static_cast<U8>(Dec(kUser).DecodeSymbol(c.userModel[l.userData / 4]));
    if (Has(kPsid) && (changed & 32))
        l.psid = static_cast<U16>(c.icPsid.Decode(Dec(kPsid), l.psid, 0));
    // The time is decoded only when bit 4 says it changed; otherwise the last time stays.
    if (Has(kGps) && gps) l.gpsTime = c.gps.Decode(Dec(kGps));
}

}  // namespace lasread::detail
