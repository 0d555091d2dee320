// SPDX-License-Identifier: MIT
#include "scene/crc32.h"

#include <libdeflate.h>
#include <zlib.h>

namespace headless {

// libdeflate's CRC uses the processor's carry-less multiply where there is one, several
// times zlib's speed; zlib joins two CRCs, which libdeflate cannot.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n) {
    return n == 0 ? crc : libdeflate_crc32(crc, data, n);
}

std::uint32_t Crc32Join(std::uint32_t first, std::uint32_t second, std::uint64_t secondBytes) {
    return static_cast<std::uint32_t>(
        crc32_combine(first, second, static_cast<z_off_t>(secondBytes)));
}

}  // namespace headless
