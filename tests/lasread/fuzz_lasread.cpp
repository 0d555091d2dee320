// SPDX-License-Identifier: MIT
// libFuzzer target: arbitrary bytes through open + read_point, read from memory, the LAZ
// chunks decoded in the reading thread or ahead on worker threads as one input byte chooses.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "detail/file_stream.h"
#include "detail/reader_access.h"

namespace {
// The seed folder holds multi-megabyte files (the benchmark file too); inputs that large only
// slow the run down, the small seeds already reach every format and compressor.
constexpr std::size_t kMaxInput = 1 << 16;
// Every new decoder state lies within a chunk's first points; more only repeat what they did.
constexpr int kMaxPoints = 64;

// The first byte of the header's system identifier, which no reader looks at: an even byte
// (a zero too, as most files have) gives 2 to 5 workers, an odd one the reading thread alone.
// Workers decode whole chunks ahead and are stopped in the middle when the reader goes, so
// both their races and their lifetime are fuzzed with the chunk tables and chunks.
constexpr std::size_t kThreadsByte = 26;

lasread::U32 DecodeThreads(const std::uint8_t* data, std::size_t size) {
    if (size <= kThreadsByte) return 1;
    const std::uint8_t b = data[kThreadsByte];
    return b & 1 ? 1 : 2 + ((b >> 1) & 3);
}
}  // namespace

// Each input builds its decoders' models afresh, some hundred kilobytes in a few thousand
// allocations, which cost more than the decoding itself:
// - a small quarantine reuses that memory between inputs instead of faulting in new pages for
//   every one, and still holds far more than one input frees, so a use after free within an
//   input is caught;
// - no filling of new blocks (kilobytes each; AddressSanitizer does not report reads of
//   unwritten memory anyway);
// - allocation stacks cut to the frames that name the decoder (ASAN_OPTIONS overrides all
//   three when a finding needs more).
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=8";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lasread::detail;
    if (size > kMaxInput) return -1;  // -1: keep out of the corpus
    Fault fault = Fault::None;
    std::unique_ptr<LASreader> reader(
        ReaderAccess::Open(FileStream::OpenMemory(data, size), fault, DecodeThreads(data, size)));
    if (!reader) return 0;
    volatile std::int64_t sink = 0;
    for (int i = 0; i < kMaxPoints && reader->read_point(); ++i)
        sink = sink + reader->point.X + reader->point.rgb[0];
    reader->close();
    return 0;
}
