// SPDX-License-Identifier: MIT
// Field reading of the text loaders. Fields follow one another separated by white space only;
// whatever follows a layout's last field is ignored.

#include "object/loading/text_loader.h"

#include <cmath>
#include <limits>
#include <new>

#include "object/loading/text_fields.h"

namespace {

constexpr Float kLargestFloat = std::numeric_limits<float>::max();

// Reads a line's fields in order, each from where the previous one ended. A field fails
// when the conversion gives no end, ends past the line, or (from the second field on) reads
// nothing; an unreadable first field gives 0 and leaves the second to fail at the start.
class FieldCursor {
  public:
    FieldCursor(const char* line, Int32 length)
        : pos_(line), limit_(line + length), fastReals_(FastRealsAllowed()) {}

    Bool Real(Float& out) {
        if (!pos_) return false;  // no line at all
        const char* end = nullptr;
        out = ReadReal(pos_, &end, fastReals_);
        return Accept(end);
    }
    Bool Integer(Int32& out) {
        if (!pos_) return false;
        const char* end = nullptr;
        out = ReadInteger(pos_, &end);
        return Accept(end);
    }
    Bool Colour(UInt16& out) {
        if (!pos_) return false;
        const char* end = nullptr;
        out = Low16(ReadInteger(pos_, &end));
        return Accept(end);
    }
    // A coordinate is also refused, after it was written, when a 32-bit float cannot hold
    // it: infinities, NaN and values past the float range are no place for a point.
    Bool Coordinate(Float& out) { return Real(out) && std::fabs(out) <= kLargestFloat; }
    // Kept inline in every layout: the load's hot path.
    __attribute__((always_inline)) Bool Position(LoadedPoint& r) {
        return Coordinate(r.x) && Coordinate(r.y) && Coordinate(r.z);
    }
    Bool Colours(LoadedPoint& r) { return Colour(r.red) && Colour(r.green) && Colour(r.blue); }

  private:
    Bool Accept(const char* end) {
        if (!end || end > limit_ || (!first_ && end == pos_)) return false;
        first_ = false;
        pos_ = end;
        return true;
    }

    const char* pos_;
    const char* limit_;
    Bool fastReals_;
    Bool first_ = true;
};

}  // namespace

void MyMinMax::Reset() {
    minX = minY = minZ = 1e308;
    maxX = maxY = maxZ = -1e308;
    hasPoint = false;
}

void MyMinMax::Update(Float x, Float y, Float z) {
    if (!hasPoint) {
        minX = maxX = x;
        minY = maxY = y;
        minZ = maxZ = z;
        hasPoint = true;
        return;
    }
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
    if (z < minZ) minZ = z;
    if (z > maxZ) maxZ = z;
}

TextLoader::~TextLoader() = default;

void TextLoader::AppendText(const char*) {}

void TextLoader::AppendToStream(const char* text) {
    // The module's allocations may be refused; the stream then stays as it was.
    try {
        if (text) text_ += text;
    } catch (const std::bad_alloc&) {
    }
}

Int64 TextLoader::CountPairs(const char* buffer, Int64 length, const char* pair) const {
    if (!buffer || !pair) return 0;
    Int64 n = 0;
    for (Int64 i = 0; i + 1 < length; ++i)
        if (buffer[i] == pair[0] && buffer[i + 1] == pair[1]) ++n;
    return n;
}

Bool TextLoader::ParsePrimary(const char*, Int32, LoadedPoint&) {
    return false;
}
Bool TextLoader::ParseWithNormals(const char*, Int32, LoadedPoint&) {
    return false;
}
Bool TextLoader::ParsePositionOnly(const char*, Int32, LoadedPoint&) {
    return false;
}

Bool TextLoader_XYZ::ParsePrimary(const char* line, Int32 length, LoadedPoint& record) {
    FieldCursor f(line, length);
    return f.Position(record) && f.Colours(record);
}

Bool TextLoader_XYZ::ParseWithNormals(const char* line, Int32 length, LoadedPoint& record) {
    FieldCursor f(line, length);
    return f.Position(record) && f.Real(record.nx) && f.Real(record.ny) && f.Real(record.nz) &&
           f.Colours(record);
}

Bool TextLoader_XYZ::ParsePositionOnly(const char* line, Int32 length, LoadedPoint& record) {
    FieldCursor f(line, length);
    if (!f.Position(record)) return false;
    record.red = record.green = record.blue = 1;
    return true;
}

Bool TextLoader_PTS::ParsePrimary(const char* line, Int32 length, LoadedPoint& record) {
    FieldCursor f(line, length);
    if (!f.Position(record) || !f.Integer(record.intensity)) return false;
    // Without a readable r the intensity stands for the colour; one or two colour values
    // reject the line.
    if (!f.Colour(record.red)) {
        record.red = record.green = record.blue = Low16(record.intensity);
        return true;
    }
    return f.Colour(record.green) && f.Colour(record.blue);
}

void DestroyTextLoader(TextLoader* loader) {
    if (loader) loader->~TextLoader();
}
