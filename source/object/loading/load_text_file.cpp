// SPDX-License-Identifier: MIT
// LoadTextFile: the line loop over a LineReader, the line-form state machine, progress and
// the frame fill.

#include "object/loading/load_text_file.h"

#include <algorithm>
#include <limits>

#include "object/autobuffer.h"
#include "object/host_block.h"
#include "object/loading/line_reader.h"
#include "object/loading/source_frame.h"
#include "sdk/feedback.h"
#include "sdk/memory.h"

namespace {

constexpr Float kDroppedHeight = -9999.0;
constexpr Int64 kLeastFirstGrowth = 1024;

// The record buffer's first growth: an estimate of the records the file holds.
Int64 FirstGrowth(const TextLoader& loader, Float fileSize, Int32 maximum, Int32 step) {
    Int64 bytes = fileSize > 0.0 && fileSize < 9e18 ? static_cast<Int64>(fileSize) : 0;
    Int64 estimate = loader.EstimatePointCount(bytes) / std::max(step, 1);
    estimate = std::min(estimate, Int64{maximum} + 1);
    return std::max(estimate, kLeastFirstGrowth);
}

// The integer part, held to the Int32 range (a file that changed while read, or is empty).
Int32 TruncateToInt32(Float v) {
    if (!(v < 2147483647.0)) return std::numeric_limits<Int32>::max();
    if (!(v > -2147483648.0)) return std::numeric_limits<Int32>::min();
    return static_cast<Int32>(v);
}

String PointsText(const char* prefix, Int64 n) {
    return String(prefix) + String::IntToString(n) + String(" Points");
}

// Tries the layouts the loader's line form allows; the first line that needs the layout
// with normals or the position-only one settles the form for the rest of the file.
Bool ParseByLineForm(TextLoader& loader, const char* line, Int32 length, LoadedPoint& record) {
    switch (loader.GetLineForm()) {
        case kLineFormNormals:
            return loader.ParseWithNormals(line, length, record);
        case kLineFormPositionOnly:
            return loader.ParsePositionOnly(line, length, record);
        default:
            if (loader.ParsePrimary(line, length, record)) return true;
            if (loader.ParseWithNormals(line, length, record)) {
                loader.SetLineForm(kLineFormNormals);
                return true;
            }
            if (loader.ParsePositionOnly(line, length, record)) {
                loader.SetLineForm(kLineFormPositionOnly);
                return true;
            }
            return false;
    }
}

// One pass over an open file.
class TextFileLoad {
  public:
    TextFileLoad(TextLoader& loader, LineReader& reader, Int32 maximum, Int32 step)
        : loader_(loader),
          reader_(reader),
          fileSize_(reader.FileSize()),
          records_(FirstGrowth(loader, fileSize_, maximum, step)),
          maximum_(maximum),
          step_(step) {}

    // The kept records, taken out of the buffer (null when none), and their number.
    LoadedPoint* Run(Int64& kept, Bool& refused) {
        Int32 length = 0;
        const char* line = reader_.NextLine(length);
        bytesRead_ = length;
        while (line && !TakeLine(line, length)) {
            line = reader_.NextLine(length);
            bytesRead_ += length;
        }
        kept = records_.Count();
        // A line the reader could not hold ends the load short, as a refused record does.
        refused = refused_ || reader_.OutOfMemory();
        return records_.TakeArray();
    }

  private:
    // True when the load must stop after this line.
    Bool TakeLine(const char* line, Int32 length) {
        if (stepCounter_ >= step_) stepCounter_ = 0;
        const Bool processed = stepCounter_ == 0;
        ++stepCounter_;
        if (!processed) return false;
        if (ParseByLineForm(loader_, line, length, record_)) {
            if (record_.z <= kDroppedHeight) return false;
            loader_.Update(record_.x, record_.y, record_.z);
            // A refused enlargement drops this record only.
            if (!records_.Append(record_)) refused_ = true;
            ShowProgress();
        }
        // The count is returned as an Int32.
        return records_.Count() > maximum_ || records_.Count() >= std::numeric_limits<Int32>::max();
    }

    void ShowProgress() {
        const Int32 perMille = TruncateToInt32(bytesRead_ / fileSize_ * 1000.0);
        if (perMille == perMilleShown_) return;
        StatusSetBar(perMille / 10);
        StatusSetText(PointsText("Loading : ", records_.Count()));
        perMilleShown_ = perMille;
    }

    TextLoader& loader_;
    LineReader& reader_;
    const Float fileSize_;
    AutoBuffer<LoadedPoint> records_;
    const Int32 maximum_;
    const Int32 step_;
    // Not reset between lines: a line fills only the fields its layout reaches.
    LoadedPoint record_{0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, 0};
    Float bytesRead_ = 0.0;
    Int32 perMilleShown_ = -1;
    Int32 stepCounter_ = 0;
    Bool refused_ = false;
};

// The records of the file at path (null when it cannot be opened or gave none).
LoadedPoint* ReadRecords(TextLoader& loader, const char* path, Int32 maximum, Int32 step,
                         Int64& kept, Bool& refused) {
    LineReader reader;
    if (!reader.Open(path)) return nullptr;
    return TextFileLoad(loader, reader, maximum, step).Run(kept, refused);
}

}  // namespace

LoadedPoint* LoadTextFile(TextLoader& loader, const Filename& file, Int32& count, Float displaySize,
                          GeoFrame& frame, Int32 maximum, Int32 step, Bool* refused) {
    count = 0;
    StatusClear();
    loader.Reset();
    loader.SetLineForm(kLineFormOpen);

    // Held: the status texts may throw on a refused allocation. A refused copy of the name
    // is null, which fails the open.
    const HostBlock<char> path(file.GetString().GetCStringCopy());
    Int64 kept = 0;
    Bool dropped = false;
    HostBlock<LoadedPoint> records(ReadRecords(loader, path.Get(), maximum, step, kept, dropped));
    if (refused) *refused = dropped;
    FillSourceFrame({loader.minX, loader.maxX, loader.minY, loader.maxY, loader.minZ, loader.maxZ},
                    displaySize, 1, frame);
    count = static_cast<Int32>(kept);
    StatusClear();
    StatusSetText(PointsText("Loaded : ", count));
    return records.Release();
}
