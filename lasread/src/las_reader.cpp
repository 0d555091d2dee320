// SPDX-License-Identifier: MIT
#include "lasread/las_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "detail/point_source.h"
#include "detail/reader_access.h"

using namespace lasread;
using lasread::detail::Fault;
using lasread::detail::FileStream;
using lasread::detail::PointSource;

LASreader::LASreader() = default;

LASreader::~LASreader() = default;

// A batching source hands over at most npoints - p_count records as a span in next_ and end_; in
// that case neither point nor p_count changes here. Otherwise one record is unpacked into point
// and counted.
BOOL LASreader::ReadPointSlow() {
    // Reading stops at npoints even when the source holds more, and after close() has dropped the
    // source.
    if (p_count >= npoints || !source_) return FALSE;
    if (source_->Batches()) {
        std::span<const U8> records = source_->NextRecords(static_cast<U64>(npoints - p_count));
        if (records.empty()) return FALSE;
        next_ = records.data();
        end_ = next_ + records.size();
        return TRUE;
    }
    const U8* record = source_->Next();
    if (!record) return FALSE;
    source_->Layout().Unpack(record, point);
    ++p_count;
    return TRUE;
}

// Returns the smaller of the two: a capacity of 1000 with npoints 1200 gives 1000.
I64 LASreader::get_max_point_count() const {
    if (!source_) return 0;
    U64 capacity = source_->PointCapacity();
    return capacity < static_cast<U64>(npoints) ? static_cast<I64>(capacity) : npoints;
}

// next_ and end_ point into records the source owns, so they are cleared with it.
void LASreader::close() {
    next_ = end_ = nullptr;
    source_.reset();
}

// The string copy can throw bad_alloc; the name is then left empty, and open() returns null. The
// unique flag is ignored.
void LASreadOpener::set_file_name(const char* file_name, BOOL /*unique*/) {
    try {
        fileName_ = file_name ? file_name : "";
    } catch (...) {  // no memory for the name: open() then finds none
        fileName_.clear();
    }
}

namespace {

constexpr U32 kMaxDefaultThreads = 8;
constexpr U32 kMaxThreads = 64;
constexpr char kThreadsVariable[] = "BRUMOVIS_LAZ_THREADS";

// The setting as given, with bytes that are not printable ASCII shown as \xNN.
std::string Shown(const char* value) {
    // Bytes from 0x20 to 0x7e are kept; any other byte becomes its two hex digits, so a tab (9)
    // shows as \x09.
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (const char* p = value; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

}  // namespace

namespace lasread {

LazThreadSetting LazThreadsFromEnvironment() {
    // hardware_concurrency may report 0, so the result is clamped to 1..8.
    const U32 cores = std::clamp<U32>(std::thread::hardware_concurrency(), 1, kMaxDefaultThreads);
    const char* value = std::getenv(kThreadsVariable);
    // When the variable is unset or empty, the core count is used with no message.
    if (!value || !*value) return {cores, {}};
    U64 n = 0;  // saturates, so that any long run of digits reads as too many
    bool digits = true;
    for (const char* p = value; *p && digits; ++p) {
        digits = *p >= '0' && *p <= '9';
        // n saturates at 2^32 so that n * 10 never overflows. The loop ends at the first non-digit
        // with digits false.
        if (digits) n = std::min<U64>(n * 10 + static_cast<U64>(*p - '0'), U64{1} << 32);
    }
    const std::string given = std::string(kThreadsVariable) + "=" + Shown(value);
    // A count above 64 is lowered to 64, with a message saying so.
    if (digits && n > kMaxThreads)
        return {kMaxThreads, given + " is more than " + std::to_string(kMaxThreads) +
                                 "; LAZ files decode on " + std::to_string(kMaxThreads) +
                                 " threads"};
    // 1 to 64 is accepted silently. Zero, a sign, spaces or any other non-digit fall through to
    // the core count and a message.
    if (digits && n >= 1) return {static_cast<U32>(n), {}};
    return {cores, given + " is not a whole number from 1 to " + std::to_string(kMaxThreads) +
                       "; LAZ files decode on " + std::to_string(cores) +
                       (cores == 1 ? " thread" : " threads") + " (the machine's cores, at most " +
                       std::to_string(kMaxDefaultThreads) + ")"};
}

}  // namespace lasread

namespace {

// 0 picks the count from the environment or the cores (one core: no workers).
U32 DecodeThreads(U32 asked) {
    // A nonzero request is capped at 64; 0 reads the environment on every call.
    return asked != 0 ? std::min(asked, kMaxThreads) : lasread::LazThreadsFromEnvironment().threads;
}

}  // namespace

// An empty name, which includes a name lost to memory failure in set_file_name, gives null without
// touching the file system.
LASreader* LASreadOpener::open() {
    // The reason for a null reader is the caller's to tell (lasread::WhyNotOpened): nothing
    // is printed here, so a program that opens a file twice does not say it twice.
    if (fileName_.empty()) return nullptr;
    Fault fault = Fault::None;
    try {
        std::unique_ptr<FileStream> in = FileStream::OpenFile(fileName_.c_str(), bufferSize_);
        if (!in) return nullptr;
        // ReaderAccess::Open does not throw on its own allocation, but the try still catches
        // whatever PointSource::Open or the stream may throw.
        return detail::ReaderAccess::Open(std::move(in), fault, DecodeThreads(threads_));
    } catch (...) {  // allocation failure: no exception leaves the reader
        return nullptr;
    }
}

namespace lasread::detail {

// The reader is allocated first so that a failure can be reported as OutOfMemory. After that,
// unique_ptr deletes it on every null return. fault is set by PointSource::Open.
LASreader* ReaderAccess::Open(std::unique_ptr<FileStream> in, Fault& fault, U32 threads) {
    std::unique_ptr<LASreader> reader;
    try {
        reader.reset(new LASreader);
    } catch (...) {
        fault = Fault::OutOfMemory;
        return nullptr;
    }
    reader->source_ = PointSource::Open(std::move(in), reader->header, fault, threads);
    if (!reader->source_) return nullptr;
    U64 count = reader->source_->PointCount();
    // npoints is signed, so a larger count is clamped to INT64_MAX.
    reader->npoints = count > static_cast<U64>(INT64_MAX) ? INT64_MAX : static_cast<I64>(count);
    const detail::PointLayout& layout = reader->source_->Layout();
    // An rgbOffset of 0 means the layout carries no RGB.
    reader->point.have_rgb = layout.rgbOffset != 0 ? TRUE : FALSE;
    reader->point.extended_point_type = layout.extended ? TRUE : FALSE;
    reader->recordLength_ = reader->header.point_data_record_length;
    reader->rgbOffset_ = layout.rgbOffset;
    // point's quantizer is the reader's own header, so it is valid only while the reader lives.
    reader->point.quantizer = &reader->header;
    return reader.release();
}

bool ReaderAccess::DecodesInParallel(const LASreader& reader) {
    return reader.source_ && reader.source_->DecodesInParallel();
}

Fault ReaderAccess::ReadFault(const LASreader& reader) {
    return reader.source_ ? reader.source_->ReadFault() : Fault::None;
}

// Gives 0 chunks and an empty ChunkSpan when there is no source.
ChunkSpan ReaderAccess::FaultChunk(const LASreader& reader, U64& chunks) {
    chunks = reader.source_ ? reader.source_->ChunkCount() : 0;
    return reader.source_ ? reader.source_->FaultChunk() : ChunkSpan{};
}

}  // namespace lasread::detail
