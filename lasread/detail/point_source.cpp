// SPDX-License-Identifier: MIT
#include "lasread/detail/point_source.h"

#include "lasread/detail/header_reader.h"
#include "lasread/detail/laszip_info.h"

namespace lasread::detail {

namespace {

// offset + count * length <= size, without wrapping for forged counts.
bool fitsInFile(U64 offset, U64 count, U64 length, U64 size) {
    if (offset > size) return false;
    // Dividing the room left by the record length, instead of multiplying, avoids overflow. With
    // offset 100, size 1100 and length 20, at most 50 records fit, and a forged count near 2^64
    // simply fails. A zero length fits any count.
    return length == 0 || count <= (size - offset) / length;
}

}  // namespace

// The new source takes the stream. When prepare reports a fault, the source and the stream are
// both dropped, and only `fault` tells why.
std::unique_ptr<PointSource> PointSource::open(std::unique_ptr<FileStream> in, LASheader& h,
                                               Fault& fault) {
    try {
        std::unique_ptr<PointSource> s(new PointSource);
        s->in_ = std::move(in);
        fault = s->prepare(h);
        if (fault != Fault::None) return nullptr;
        return s;
    } catch (...) {  // only allocation can throw here
        fault = Fault::OutOfMemory;
        return nullptr;
    }
}

Fault PointSource::prepare(LASheader& h) {
    U8 formatByte = 0;
    if (Fault f = readHeader(*in_, h, formatByte); f != Fault::None) return f;
    pointCount_ = h.get_point_count();
    recordLength_ = h.point_data_record_length;
    // Bit 7 marks LAZ; bit 6 too (an early LASzip) when the laszip VLR is there.
    bool hasLaszip = h.get_vlr(kLaszipUserId, kLaszipRecordId) != nullptr;
    // Bit 7 alone marks LAZ, but bit 6 does so only when the laszip VLR is present. A format byte
    // of 0x43 without that VLR counts as plain and is then refused below, since 67 is above 10.
    plain_ = !(formatByte & 128) && !((formatByte & 64) && hasLaszip);
    if (!plain_) return prepareCompressed(h);
    if (formatByte > 10) return Fault::BadPointFormat;
    // Records may be longer than the standard length (extra bytes), but shorter ones cannot hold
    // the format's fields.
    if (recordLength_ < kStandardRecordLength[formatByte]) return Fault::BadRecordLength;
    if (!fitsInFile(h.offset_to_point_data, pointCount_, recordLength_, in_->size()))
        return Fault::PointsPastEnd;
    // This is what the file can actually hold past the data offset, which may exceed the header's
    // count: size 1100, offset 100 and length 20 give 50.
    plainCapacity_ = (in_->size() - h.offset_to_point_data) / recordLength_;
    layout_ = PointLayout::forFormat(formatByte);
    return in_->seek(h.offset_to_point_data) ? Fault::None : Fault::BadPointDataOffset;
}

Fault PointSource::prepareCompressed(LASheader& h) {
    // The header's format has its compression bits cleared, unlike formatByte.
    if (h.point_data_format > 10) return Fault::BadPointFormat;
    LaszipInfo info;
    if (Fault f = readLaszipInfo(h, info); f != Fault::None) return f;
    h.laszip_compressor = static_cast<U16>(info.compressor);
    h.laszip_chunk_size = info.chunkSize;
    layout_ = PointLayout::forFormat(h.point_data_format);
    if (info.compressor == Compressor::LayeredChunked) {
        auto& laz = laz_.emplace<LayeredLaz>(*in_, info, recordLength_);
        // With no points, the chunk table is never read.
        return pointCount_ == 0 ? Fault::None : laz.open(h, pointCount_);
    }
    auto& laz = laz_.emplace<PointwiseLaz>(*in_, info, recordLength_);
    return pointCount_ == 0 ? Fault::None : laz.open(h, pointCount_);
}

U64 PointSource::pointCapacity() const {
    if (plain_) return plainCapacity_;
    if (auto* laz = std::get_if<PointwiseLaz>(&laz_))
        return laz->chunks().pointCapacity(recordLength_);
    if (auto* layered = std::get_if<LayeredLaz>(&laz_))
        return layered->chunks().pointCapacity(recordLength_);
    return 0;
}

const U8* PointSource::nextCompressed() {
    // A fault is kept, so every later call returns null without decoding anything more.
    if (fault_ != Fault::None) return nullptr;
    try {
        const U8* record = nullptr;
        if (auto* laz = std::get_if<PointwiseLaz>(&laz_))
            record = laz->next(fault_);
        else if (auto* layered = std::get_if<LayeredLaz>(&laz_))
            record = layered->next(fault_);
        return record;
    } catch (...) {  // only allocation can throw here
        fault_ = Fault::OutOfMemory;
        return nullptr;
    }
}

}  // namespace lasread::detail
