// SPDX-License-Identifier: MIT
#pragma once
// A file read whole into memory with the CRC-32 of its tail taken on the way: several
// threads each read one piece at a time and take its CRC while the bytes are still in
// cache, and the pieces' CRCs are joined in file order.

#include <cstddef>
#include <cstdint>

namespace headless {

struct CheckedRead {
    std::size_t got = 0;    // bytes read before the file ended
    std::uint32_t crc = 0;  // of the bytes from crcFrom to got
};

// Reads up to size bytes from the start of the open file fd into data; false when a read
// fails.
bool ReadWithCrc(int fd, std::uint8_t* data, std::size_t size, std::size_t crcFrom,
                 CheckedRead* out);

}  // namespace headless
