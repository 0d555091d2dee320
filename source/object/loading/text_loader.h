// SPDX-License-Identifier: MIT
#pragma once
// The text loaders: each turns one line of an XYZ, ASC or PTS file into a LoadedPoint and
// keeps the running bounds. The caller constructs one in its own storage (placement new),
// hands it to LoadTextFile, reads its line form afterwards and ends it with DestroyTextLoader.

#include <string>

#include "api/host_types.h"
#include "point_records.h"

// Running bounds of the points read so far.
struct MyMinMax {
    Float minX, maxX;
    Float minY, maxY;
    Float minZ, maxZ;
    Bool hasPoint;

    MyMinMax() { Reset(); }
    void Reset();  // ±1e308 and no point
    // The first point sets both bounds; later ones widen them (strictly beyond only).
    void Update(Float x, Float y, Float z);
};

// The line layout a file settles on while it is read (the loader's line form).
constexpr Int32 kLineFormOpen = 0;          // each line tries the primary layout first
constexpr Int32 kLineFormNormals = 1;       // only the layout with normals
constexpr Int32 kLineFormPositionOnly = 2;  // only the position-only layout

// The parse operations fill the record in place: fields they do not reach keep their
// values, and each field is written before it is checked. An x, y or z that a 32-bit float
// cannot hold (infinite, NaN, past the float range) fails its field. line ends with a zero
// byte at length and holds no line end; a null line matches no layout.
class TextLoader : public MyMinMax {
  public:
    TextLoader() = default;
    TextLoader(const TextLoader&) = delete;
    TextLoader& operator=(const TextLoader&) = delete;

    // The virtual operations keep this slot order. The first five are never called.
    virtual void Auxiliary1() {}
    virtual void Auxiliary2() {}
    virtual void Auxiliary3() {}
    virtual void Auxiliary4() {}
    virtual void Auxiliary5() {}
    virtual void AppendText(const char* text);  // to the text stream; nothing here
    virtual Int32 BytesPerLine() const { return 2; }
    virtual Int32 HeaderLines() const { return 0; }
    // Occurrences of pair[0] followed by pair[1] in buffer.
    virtual Int64 CountPairs(const char* buffer, Int64 length, const char* pair) const;
    virtual Int64 EstimatePointCount(Int64 bytes) const { return bytes / BytesPerLine(); }
    virtual Bool ParsePrimary(const char* line, Int32 length, LoadedPoint& record);
    virtual Bool ParseWithNormals(const char* line, Int32 length, LoadedPoint& record);
    virtual Bool ParsePositionOnly(const char* line, Int32 length, LoadedPoint& record);
    virtual ~TextLoader();  // after the operations, so their slots stay in place

    Int32 GetLineForm() const { return lineForm_; }
    void SetLineForm(Int32 form) { lineForm_ = form; }

  protected:
    void AppendToStream(const char* text);

  private:
    Int32 lineForm_ = kLineFormOpen;
    std::string text_;
};

// XYZ and ASC: "x y z r g b", "x y z nx ny nz r g b" or "x y z" (colour 1, 1, 1).
class TextLoader_XYZ final : public TextLoader {
  public:
    void AppendText(const char* text) override { AppendToStream(text); }
    Int32 BytesPerLine() const override { return 38; }
    Bool ParsePrimary(const char* line, Int32 length, LoadedPoint& record) override;
    Bool ParseWithNormals(const char* line, Int32 length, LoadedPoint& record) override;
    Bool ParsePositionOnly(const char* line, Int32 length, LoadedPoint& record) override;
};

// PTS: "x y z i r g b", or "x y z i" with the colour taken from i; one header line.
class TextLoader_PTS final : public TextLoader {
  public:
    void AppendText(const char* text) override { AppendToStream(text); }
    Int32 BytesPerLine() const override { return 42; }
    Int32 HeaderLines() const override { return 1; }
    Bool ParsePrimary(const char* line, Int32 length, LoadedPoint& record) override;
};

// Ends a loader constructed in the caller's storage (placement new) and releases its text
// stream; the storage stays the caller's. Null is fine.
void DestroyTextLoader(TextLoader* loader);
