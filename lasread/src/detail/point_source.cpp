// SPDX-License-Identifier: MIT
#include "detail/point_source.h"

#include "detail/header_reader.h"
#include "detail/laszip_info.h"

namespace lasread::detail {

std::unique_ptr<PointSource> PointSource::Open(std::unique_ptr<FileStream> in, LASheader& h,
                                               Fault& fault, U32 threads) {
    try {
        std::unique_ptr<PointSource> s(new PointSource);
        s->in_ = std::move(in);
        // Prepare reads the header into `h`, which the caller receives even when the open fails.
        fault = s->Prepare(h, threads);
        // On failure the source is dropped here, and the stream with it.
        if (fault != Fault::None) return nullptr;
        return s;
    } catch (...) {  // only allocation can throw here
        fault = Fault::OutOfMemory;
        return nullptr;
    }
}

Fault PointSource::Prepare(LASheader& h, U32 threads) {
    U8 formatByte = 0;
    if (Fault f = ReadHeader(*in_, h, formatByte); f != Fault::None) return f;
    pointCount_ = h.get_point_count();
    recordLength_ = h.point_data_record_length;
    // Bit 7 marks LAZ; bit 6 too (an early LASzip) when the laszip VLR is there.
    bool hasLaszip = h.get_vlr(kLaszipUserId, kLaszipRecordId) != nullptr;
    // Example: 0x83 is compressed. 0x43 without the laszip VLR is plain, so it then fails the
    // check below as format 67.
    plain_ = !(formatByte & 128) && !((formatByte & 64) && hasLaszip);
    if (!plain_) return PrepareCompressed(h, threads);
    // This check comes before the format indexes kStandardRecordLength, which has 11 entries.
    if (formatByte > 10) return Fault::BadPointFormat;
    // Longer records are accepted, so a record can carry bytes past the standard fields.
    if (recordLength_ < kStandardRecordLength[formatByte]) return Fault::BadRecordLength;
    // A file cut short opens: its whole records are read, and the read then stops at the end
    // of the file (TruncatedPoints), as a LAZ file's does.
    if (h.offset_to_point_data > in_->Size()) return Fault::BadPointDataOffset;
    // Example: a file of 1000 bytes, offset 227 and records of 20 give 773 / 20 = 38 records.
    plainCapacity_ = (in_->Size() - h.offset_to_point_data) / recordLength_;
    layout_ = PointLayout::ForFormat(formatByte);
    return in_->Seek(h.offset_to_point_data) ? Fault::None : Fault::BadPointDataOffset;
}

Fault PointSource::PrepareCompressed(LASheader& h, U32 threads) {
    if (h.point_data_format > 10) return Fault::BadPointFormat;
    LaszipInfo info;
    if (Fault f = ReadLaszipInfo(h, info); f != Fault::None) return f;
    // The compressor and chunk size from the laszip VLR are copied into the header the caller
    // gets.
    h.laszip_compressor = static_cast<U16>(info.compressor);
    h.laszip_chunk_size = info.chunkSize;
    layout_ = PointLayout::ForFormat(h.point_data_format);
    laz_ = std::make_unique<LazPoints>(*in_, info, recordLength_);
    return laz_->Open(h, pointCount_, threads);
}

U64 PointSource::PointCapacity() const {
    if (plain_) return plainCapacity_;
    // Without a LAZ decoder there is nothing to count.
    return laz_ ? laz_->Chunks().PointCapacity(recordLength_) : 0;
}

std::span<const U8> PointSource::NextDecoded(U64 maxCount) {
    // After the first fault no more records are handed out, so every later call returns empty.
    if (fault_ != Fault::None || !laz_) return {};
    return laz_->Next(maxCount, fault_);
}

const U8* PointSource::NextCompressed() {
    // ~U64{0} asks for as many records as the decoder hands out at once; they are kept in decoded_
    // across calls.
    if (decoded_.empty()) decoded_ = NextDecoded(~U64{0});
    if (decoded_.empty()) return nullptr;
    const U8* record = decoded_.data();
    // This drops the returned record from the pending span, so the next call hands out the
    // following one.
    decoded_ = decoded_.subspan(recordLength_);
    return record;
}

}  // namespace lasread::detail
