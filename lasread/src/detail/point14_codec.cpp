// SPDX-License-Identifier: MIT
#include "detail/point14_codec.h"

#include <algorithm>

namespace lasread::detail {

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

void Point14Context::init(const Point14Fields& seed) {
    used = true;
    last = seed;
    last.gpsChanged = false;
    for (U32 i = 0; i < 12; ++i) medX[i] = medY[i] = StreamingMedian5{};
    std::fill(std::begin(lastZ), std::end(lastZ), seed.z);
    std::fill(std::begin(lastIntensity), std::end(lastIntensity), seed.intensity);
    for (ModelSet* s : {&changed, &channel, &numberModel, &returnModel, &returnSame, &classModel,
                        &flagModel, &userModel}) {
        s->resetAll();
    }
    for (IntDecoder* ic : {&icDx, &icDy, &icZ, &icIntensity, &icScanAngle, &icPsid}) ic->reset();
    gps.init(seed.gpsTime);
}

U32 Point14Codec::init(const U8* raw, std::span<const LayerBytes, kLayers> layers) {
    for (U32 i = 0; i < kLayers; ++i) layers_[i].start(layers[i]);
    for (Point14Context& c : contexts_) c.used = false;
    Point14Fields seed;
    seed.load(raw);
    current_ = seed.channel;
    contexts_[current_].init(seed);
    return current_;
}

// Follows the format's field order; see the layer table in design/laz-format.md section 5.5.
U32 Point14Codec::decode(U8* out) {
    Point14Context& prev = contexts_[current_];
    const Point14Fields& p = prev.last;
    U32 lpr = (p.returnNumber == 1 ? 1 : 0) + (p.returnNumber >= p.numberOfReturns ? 2 : 0) +
              (p.gpsChanged ? 4 : 0);
    U32 changed = dec(kXy).decodeSymbol(prev.changed[lpr]);
    U32 context = switchChannel(changed);
    Point14Context& c = contexts_[current_];
    decodeReturns(c, changed);
    U32 n = c.last.numberOfReturns, r = c.last.returnNumber;
    U32 gps = (changed >> 4) & 1u;
    decodeXyz(c, kReturnMap6[n][r], returnLevel(n, r), gps);
    U32 cpr = (r == 1 ? 2 : 0) + (r >= n ? 1 : 0);
    decodeAttributes(c, changed, cpr);
    c.last.store(out);
    c.last.gpsChanged = gps != 0;
    return context;
}

// Returns the context value for the other items. Version 3 hands out the new channel only on the
// point that switches and 0 otherwise (a defect of that version that decoding must reproduce).
U32 Point14Codec::switchChannel(U32 changed) {
    if (changed & 64) {
        Point14Context& from = contexts_[current_];
        U32 next = (current_ + dec(kXy).decodeSymbol(from.channel[0]) + 1) & 3u;
        if (!contexts_[next].used) contexts_[next].init(from.last);
        current_ = next;
        contexts_[next].last.channel = next;
        return next;
    }
    return version4_ ? current_ : 0;
}

void Point14Codec::decodeReturns(Point14Context& c, U32 changed) {
    Point14Fields& l = c.last;
    ArithDecoder& d = dec(kXy);
    if (changed & 4) l.numberOfReturns = d.decodeSymbol(c.numberModel[l.numberOfReturns]);
    switch (changed & 3) {
        case 1:
            l.returnNumber = (l.returnNumber + 1) & 15u;
            break;
        case 2:
            l.returnNumber = (l.returnNumber + 15) & 15u;
            break;
        case 3:
            if (changed & 16) {
                l.returnNumber = d.decodeSymbol(c.returnModel[l.returnNumber]);
            } else {
                l.returnNumber = (l.returnNumber + d.decodeSymbol(c.returnSame[0]) + 2) & 15u;
            }
            break;
        default:
            break;
    }
}

void Point14Codec::decodeXyz(Point14Context& c, U32 m, U32 level, U32 gps) {
    Point14Fields& l = c.last;
    U32 single = l.numberOfReturns == 1 ? 1 : 0;
    U32 i = 2 * m + gps;
    I32 dx = c.icDx.decode(dec(kXy), c.medX[i].get(), single);
    l.x = static_cast<I32>(static_cast<U32>(l.x) + static_cast<U32>(dx));
    c.medX[i].add(dx);
    U32 kx = c.icDx.k();
    I32 dy = c.icDy.decode(dec(kXy), c.medY[i].get(), single + evenCapped(kx, 20));
    l.y = static_cast<I32>(static_cast<U32>(l.y) + static_cast<U32>(dy));
    c.medY[i].add(dy);
    if (has(kZ)) {
        U32 kz = (c.icDx.k() + c.icDy.k()) / 2;
        l.z = c.icZ.decode(dec(kZ), c.lastZ[level], single + evenCapped(kz, 18));
        c.lastZ[level] = l.z;
    }
}

// cpr: 3 single return, 2 first, 1 last, 0 intermediate.
void Point14Codec::decodeAttributes(Point14Context& c, U32 changed, U32 cpr) {
    Point14Fields& l = c.last;
    U32 gps = (changed >> 4) & 1u;
    if (has(kClass)) {
        U32 m = ((l.classification & 31u) << 1) + (cpr == 3 ? 1 : 0);
        l.classification = static_cast<U8>(dec(kClass).decodeSymbol(c.classModel[m]));
    }
    if (has(kFlags)) {
        U32 f = dec(kFlags).decodeSymbol(
            c.flagModel[(l.edge << 5) | (l.scanDirection << 4) | l.classFlags]);
        l.edge = (f >> 5) & 1u;
        l.scanDirection = (f >> 4) & 1u;
        l.classFlags = f & 15u;
    }
    if (has(kIntensity)) {
        U32 j = 2 * cpr + gps;
        l.intensity =
            static_cast<U16>(c.icIntensity.decode(dec(kIntensity), c.lastIntensity[j], cpr));
        c.lastIntensity[j] = l.intensity;
    }
    if (has(kScanAngle) && (changed & 8)) {
        l.scanAngle = static_cast<I16>(c.icScanAngle.decode(dec(kScanAngle), l.scanAngle, gps));
    }
    if (has(kUser))
        l.userData = static_cast<U8>(dec(kUser).decodeSymbol(c.userModel[l.userData / 4]));
    if (has(kPsid) && (changed & 32))
        l.psid = static_cast<U16>(c.icPsid.decode(dec(kPsid), l.psid, 0));
    if (has(kGps) && gps) l.gpsTime = c.gps.decode(dec(kGps));
}

}  // namespace lasread::detail
