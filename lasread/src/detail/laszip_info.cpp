// SPDX-License-Identifier: MIT
#include "detail/laszip_info.h"

#include "detail/bytes.h"
#include "detail/point_layout.h"

namespace lasread::detail {

namespace {

// The fixed part holds the compressor at 0, the coder at 2, the chunk size at 12 and the item
// count at 32; each 6-byte entry holds type, size and version.
constexpr U32 kFixedPart = 34;
constexpr U32 kItemEntry = 6;

// The items each point format is made of, in record order (extra bytes come last).
std::vector<ItemType> ItemsOfFormat(U8 format) {
    using T = ItemType;
    // The default case covers format 10, since CheckItems rejects formats above 10 before calling
    // this.
    switch (format) {
        case 0:
            return {T::Point10};
        case 1:
            return {T::Point10, T::GpsTime11};
        case 2:
            return {T::Point10, T::Rgb12};
        case 3:
            return {T::Point10, T::GpsTime11, T::Rgb12};
        case 4:
            return {T::Point10, T::GpsTime11, T::WavePacket13};
        case 5:
            return {T::Point10, T::GpsTime11, T::Rgb12, T::WavePacket13};
        case 6:
            return {T::Point14};
        case 7:
            return {T::Point14, T::Rgb14};
        case 8:
            return {T::Point14, T::RgbNir14};
        case 9:
            return {T::Point14, T::WavePacket14};
        default:
            return {T::Point14, T::RgbNir14, T::WavePacket14};
    }
}

// A result of 0 marks a byte item, whose size comes from the record's extra bytes instead.
U16 FixedSize(ItemType t) {
    switch (t) {
        case ItemType::Point10:
            return 20;
        case ItemType::GpsTime11:
            return 8;
        case ItemType::Rgb12:
            return 6;
        case ItemType::WavePacket13:
            return 29;
        case ItemType::Point14:
            return 30;
        case ItemType::Rgb14:
            return 6;
        case ItemType::RgbNir14:
            return 8;
        case ItemType::WavePacket14:
            return 29;
        default:
            return 0;  // byte items: any size
    }
}

// Point14, Rgb14, RgbNir14 and Byte14 all fall to the default case: versions 2 to 4.
bool VersionSupported(ItemType t, U16 version) {
    switch (t) {
        case ItemType::Point10:
        case ItemType::GpsTime11:
        case ItemType::Rgb12:
        case ItemType::Byte:
            return version == 1 || version == 2;
        case ItemType::WavePacket13:
            return version == 1;
        case ItemType::WavePacket14:
            return version == 3 || version == 4;
        default:
            return version >= 2 && version <= 4;
    }
}

Fault CheckItems(const LaszipInfo& info, U8 format, U16 recordLength) {
    if (format > 10) return Fault::BadPointFormat;
    // The format is checked first because it indexes kStandardRecordLength.
    if (recordLength < kStandardRecordLength[format]) return Fault::BadRecordLength;
    // POINT14 items come only with the layered compressor, POINT10 ones only without it.
    if ((format >= 6) != (info.compressor == Compressor::LayeredChunked))
        return Fault::UnsupportedCompressor;
    std::vector<ItemType> expected = ItemsOfFormat(format);
    // Bytes past the standard record become one byte item of exactly that size: a record 3 bytes
    // longer expects one byte item of size 3.
    U32 extra = recordLength - kStandardRecordLength[format];
    if (extra > 0) expected.push_back(format >= 6 ? ItemType::Byte14 : ItemType::Byte);
    if (info.items.size() != expected.size()) return Fault::UnsupportedItems;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const LaszipItem& item = info.items[i];
        // Byte items are matched against the extra byte count, fixed items against their set size.
        U16 size = FixedSize(item.type) ? FixedSize(item.type) : static_cast<U16>(extra);
        if (item.type != expected[i] || item.size != size ||
            !VersionSupported(item.type, item.version)) {
            return Fault::UnsupportedItems;
        }
    }
    return Fault::None;
}

}  // namespace

Fault ReadLaszipInfo(const LASheader& h, LaszipInfo& info) {
    const LASvlr* vlr = h.get_vlr(kLaszipUserId, kLaszipRecordId);
    // The fixed part must be present before the item count at offset 32 is read.
    if (!vlr || vlr->record_length_after_header < kFixedPart) return Fault::BadLaszipVlr;
    const U8* d = vlr->data;
    U16 compressor = Load<U16>(d);
    U16 coder = Load<U16>(d + 2);
    U16 count = Load<U16>(d + 32);
    // Only coder 0 is accepted, and the record must hold every entry: count 3 needs 34 + 18 = 52
    // bytes.
    if (coder != 0 || vlr->record_length_after_header < kFixedPart + kItemEntry * count) {
        return Fault::BadLaszipVlr;
    }
    // Values outside the Compressor enum are refused before the cast.
    if (compressor < 1 || compressor > 3) return Fault::UnsupportedCompressor;
    info.compressor = static_cast<Compressor>(compressor);
    info.chunkSize = Load<U32>(d + 12);
    // Cleared so that a reused info keeps no items from an earlier file.
    info.items.clear();
    for (U32 i = 0; i < count; ++i) {
        const U8* e = d + kFixedPart + kItemEntry * i;
        info.items.push_back(
            {static_cast<ItemType>(Load<U16>(e)), Load<U16>(e + 2), Load<U16>(e + 4)});
    }
    // CheckItems then compares the parsed list item by item with the format's expected list and
    // the header's record length.
    return CheckItems(info, h.point_data_format, h.point_data_record_length);
}

}  // namespace lasread::detail
