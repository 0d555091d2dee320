// SPDX-License-Identifier: MIT
// libFuzzer target: arbitrary bytes through open + read_point, read from memory.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lasread/detail/file_stream.h"
#include "lasread/detail/reader_access.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lasread::detail;
    Fault fault = Fault::None;
    std::unique_ptr<LASreader> reader(ReaderAccess::open(FileStream::openMemory(data, size), fault));
    if (!reader) return 0;
    // A few points per input keeps runs fast; highly compressible forged streams can otherwise
    // decode millions of points from a handful of bytes.
    std::int64_t sum = 0;
    for (int i = 0; i < 200000 && reader->read_point(); ++i) sum += reader->point.X ^ reader->point.rgb[0];
    reader->close();
    return sum == 42 ? 0 : 0;
}
