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

BOOL LASreader::ReadPointSlow() {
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

I64 LASreader::get_max_point_count() const {
    if (!source_) return 0;
    U64 capacity = source_->PointCapacity();
    return capacity < static_cast<U64>(npoints) ? static_cast<I64>(capacity) : npoints;
}

void LASreader::close() {
    next_ = end_ = nullptr;
    source_.reset();
}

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

// 0 picks the count: the environment variable, else the cores (one core: no workers).
U32 DecodeThreads(U32 asked) {
    if (asked != 0) return std::min(asked, kMaxThreads);
    if (const char* env = std::getenv("BRUMOVIS_LAZ_THREADS")) {
        char* end = nullptr;
        unsigned long n = std::strtoul(env, &end, 10);
        if (end != env && *end == '\0' && n >= 1)
            return static_cast<U32>(std::min<unsigned long>(n, kMaxThreads));
    }
    return std::clamp<U32>(std::thread::hardware_concurrency(), 1, kMaxDefaultThreads);
}

}  // namespace

LASreader* LASreadOpener::open() {
    // The reason for a null reader is the caller's to tell (lasread::WhyNotOpened): nothing
    // is printed here, so a program that opens a file twice does not say it twice.
    if (fileName_.empty()) return nullptr;
    Fault fault = Fault::None;
    try {
        std::unique_ptr<FileStream> in = FileStream::OpenFile(fileName_.c_str(), bufferSize_);
        if (!in) return nullptr;
        return detail::ReaderAccess::Open(std::move(in), fault, DecodeThreads(threads_));
    } catch (...) {  // allocation failure: no exception leaves the reader
        return nullptr;
    }
}

namespace lasread::detail {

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
    reader->npoints = count > static_cast<U64>(INT64_MAX) ? INT64_MAX : static_cast<I64>(count);
    const detail::PointLayout& layout = reader->source_->Layout();
    reader->point.have_rgb = layout.rgbOffset != 0 ? TRUE : FALSE;
    reader->point.extended_point_type = layout.extended ? TRUE : FALSE;
    reader->recordLength_ = reader->header.point_data_record_length;
    reader->rgbOffset_ = layout.rgbOffset;
    reader->point.quantizer = &reader->header;
    return reader.release();
}

bool ReaderAccess::DecodesInParallel(const LASreader& reader) {
    return reader.source_ && reader.source_->DecodesInParallel();
}

Fault ReaderAccess::ReadFault(const LASreader& reader) {
    return reader.source_ ? reader.source_->ReadFault() : Fault::None;
}

}  // namespace lasread::detail
