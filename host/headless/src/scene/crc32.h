// SPDX-License-Identifier: MIT
#pragma once
// CRC-32 as zlib and gzip define it, the scene file's checksum.

#include <cstddef>
#include <cstdint>

namespace headless {

// The CRC of a run of any length, continuing crc (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n);
// The CRC of two runs one after the other, from the CRC of each and the second's length.
std::uint32_t Crc32Join(std::uint32_t first, std::uint32_t second, std::uint64_t secondBytes);

}  // namespace headless
