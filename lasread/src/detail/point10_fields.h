// SPDX-License-Identifier: MIT
#pragma once
// The 20-byte POINT10 record (the core of point formats 0-5), unpacked for the LAZ codecs.

#include "detail/bytes.h"
#include "lasread/las_types.h"

namespace lasread::detail {

struct Point10Fields : PointPrefix {
    U8 flags = 0;           // return number (bits 0-2), number of returns (3-5), scan dir, edge
    U8 classification = 0;  // the whole byte
    U8 scanRank = 0;        // signed in the record, coded as a byte
    U8 userData = 0;
    U16 psid = 0;

    static constexpr U32 kSize = 20;

    void Load(const U8* p) {
        LoadPrefix(p);
        flags = p[14];
        classification = p[15];
        scanRank = p[16];
        userData = p[17];
        psid = detail::Load<U16>(p + 18);
    }
    U8* Store(U8* p) const {
        StorePrefix(p);
        p[14] = flags;
        p[15] = classification;
        p[16] = scanRank;
        p[17] = userData;
        detail::Store(p + 18, psid);
        return p + kSize;
    }
    U32 ReturnNumber() const { return flags & 7u; }
    U32 NumberOfReturns() const { return (flags >> 3) & 7u; }
};

// Adds in 32-bit wrap-around, as the format requires (signed overflow is not allowed in C++).
inline I32 WrapAdd(I32 a, I32 b) {
    return static_cast<I32>(static_cast<U32>(a) + static_cast<U32>(b));
}

}  // namespace lasread::detail
