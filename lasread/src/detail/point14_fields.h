// SPDX-License-Identifier: MIT
#pragma once
// The 30-byte POINT14 record (the core of LAS 1.4 point formats 6-10), unpacked for the codec.

#include "detail/bytes.h"
#include "lasread/las_types.h"

namespace lasread::detail {

struct Point14Fields : PointPrefix {
    U32 returnNumber = 0, numberOfReturns = 0;  // 4 bits each
    U32 classFlags = 0;                         // synthetic, key-point, withheld, overlap
    U32 channel = 0;                            // scanner channel, 2 bits
    U32 scanDirection = 0, edge = 0;            // 1 bit each
    U8 classification = 0;
    U8 userData = 0;
    I16 scanAngle = 0;
    U16 psid = 0;
    U64 gpsTime = 0;          // the double's bit pattern
    bool gpsChanged = false;  // codec state: did the last point change its time

    static constexpr U32 kSize = 30;

    void Load(const U8* p) {
        LoadPrefix(p);
        returnNumber = p[14] & 15u;
        numberOfReturns = p[14] >> 4;
        classFlags = p[15] & 15u;
        channel = (p[15] >> 4) & 3u;
        scanDirection = (p[15] >> 6) & 1u;
        edge = p[15] >> 7;
        classification = p[16];
        userData = p[17];
        scanAngle = detail::Load<I16>(p + 18);
        psid = detail::Load<U16>(p + 20);
        gpsTime = detail::Load<U64>(p + 22);
        gpsChanged = false;
    }
    U8* Store(U8* p) const {
        StorePrefix(p);
        p[14] = static_cast<U8>(returnNumber | (numberOfReturns << 4));
        p[15] = static_cast<U8>(classFlags | (channel << 4) | (scanDirection << 6) | (edge << 7));
        p[16] = classification;
        p[17] = userData;
        detail::Store(p + 18, scanAngle);
        detail::Store(p + 20, psid);
        detail::Store(p + 22, gpsTime);
        return p + kSize;
    }
};

}  // namespace lasread::detail
