// SPDX-License-Identifier: MIT
// The ASC export: the store walked block by block through the shared display mapping, each
// colour converted back with the host's mode 1, written through one buffered stream to a
// name beside the chosen one and renamed once the whole file is on disk.

#include "object/asc_export.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "mapped_walk.h"
#include "object/host_block.h"
#include "object/loading/load_status.h"
#include "object/loading/regular_file.h"
#include "object/point_object_ids.h"
#include "sdk/feedback.h"
#include "sdk/memory.h"
#include "sdk/plugins.h"

namespace {

constexpr Int64 kProgressEvery = 10000;
constexpr size_t kStreamBuffer = size_t{1} << 20;

// A converted component may leave [0, 1] (or be NaN); it is held there before x 255.
Int32 ColourByte(Float c) {
    if (!(c > 0.0)) return 0;
    if (c >= 1.0) return 255;
    return static_cast<Int32>(c * 255.0);
}

char* PutReal(char* at, char* end, Float32 v) {
    return std::to_chars(at, end, static_cast<double>(v), std::chars_format::general, 6).ptr;
}

char* PutInt(char* at, char* end, Int32 v) {
    return std::to_chars(at, end, v).ptr;
}

// The open output: written under a temporary name, renamed on success.
class AscFile {
  public:
    explicit AscFile(const char* path) : path_(path), temp_(String(path) + String(".partial")) {
        const int fd = OpenRegularFileToWrite(temp_.c_str());
        file_ = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (!file_ && fd >= 0) close(fd);
        if (file_) std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
    }
    ~AscFile() {
        if (file_) std::fclose(file_);
        // A pipe or a device refused at that name was never ours to remove.
        if (!finished_ && IsRegularFile(temp_.c_str())) std::remove(temp_.c_str());
    }
    AscFile(const AscFile&) = delete;
    AscFile& operator=(const AscFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    void Put(const char* line, Int32 length) {
        const size_t n = static_cast<size_t>(length);
        if (std::fwrite(line, 1, n, file_) != n) Failed();
    }

    // Closes the stream and moves the file under its name; false when any write, the close
    // or the rename failed (the temporary file is then removed).
    bool Finish() {
        if (std::fflush(file_) != 0) Failed();
        if (std::fclose(file_) != 0) Failed();
        file_ = nullptr;
        if (cause_ == 0 && std::rename(temp_.c_str(), path_) != 0) Failed();
        finished_ = cause_ == 0;
        return finished_;
    }
    // Why the file could not be written, once Finish said so.
    const char* Cause() const { return std::strerror(cause_); }

  private:
    // The first failed call's errno is the cause (EIO when it left none).
    void Failed() {
        if (cause_ == 0) cause_ = errno ? errno : EIO;
    }

    const char* path_;
    String temp_;
    std::FILE* file_ = nullptr;
    int cause_ = 0;
    bool finished_ = false;
};

// Writes every step-th point of the store, the index running on across blocks.
void WritePoints(PointStore& store, AscFile& out, Int32 step, Float size) {
    char line[kAscLineCapacity];
    WalkMappedBlocks(store, size, std::numeric_limits<Int32>::max(),
                     [&](const PointBlock& block, const GeoFrame& frame, Int32 first, Int32 n) {
                         if (!block.positions || !block.colours) return;
                         DisplayMapping mapping(frame);
                         for (Int32 j = 0; j < n; ++j) {
                             Int64 i = Int64{first} + j;
                             if (i % step != 0) continue;
                             Float32 p[3];
                             mapping.Map(block.positions + 3 * static_cast<Int64>(j), p);
                             Vector c = TransformColor(
                                 ColourToUnit(block.colours + 3 * static_cast<Int64>(j)), 1);
                             out.Put(line, FormatAscLine(line, p[0], p[2], p[1], ColourByte(c.x),
                                                         ColourByte(c.y), ColourByte(c.z)));
                             if (i % kProgressEvery == 0) {
                                 StatusSetSpin();
                                 ShowLoadProgress(j, block.count);
                             }
                         }
                     });
}

}  // namespace

Int32 AscThinningStep(Int32 thinning) {
    switch (thinning) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        default:
            return thinning;
    }
}

Int32 FormatAscLine(char* out, Float32 x, Float32 y, Float32 height, Int32 red, Int32 green,
                    Int32 blue) {
    char* end = out + kAscLineCapacity;
    char* at = PutReal(out, end, x);
    *at++ = ' ';
    at = PutReal(at, end, y);
    *at++ = ' ';
    at = PutReal(at, end, height);
    *at++ = ' ';
    at = PutInt(at, end, red);
    *at++ = ' ';
    at = PutInt(at, end, green);
    *at++ = ' ';
    at = PutInt(at, end, blue);
    *at++ = '\n';
    return static_cast<Int32>(at - out);
}

void ExportAscCommand(BaseObject* op, PointStore& store) {
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return;
    Filename file;
    if (!file.FileSelect(0, 1, String("Where would you like to save to?"), String("ASC"))) return;
    // Held: the file's texts may throw on a refused allocation.
    const HostBlock<char> path(file.GetString().GetCStringCopy());
    if (!path.Get()) return;
    bool opened = false, written = false;
    String cause;
    {
        AscFile out(path.Get());
        opened = out.IsOpen();
        if (opened) {
            Int32 step = AscThinningStep(bc->GetInt32(PCLOUD_THINNING, 0));
            WritePoints(store, out, step, bc->GetFloat(PCLOUD_SIZE, 0.0));
            written = out.Finish();
            if (!written) cause = String(out.Cause());
        }
    }
    StatusClear();
    if (written)
        StatusSetText(String("Saved to : ") + file.GetString());
    else if (opened)
        StatusSetText(String("Export failed, nothing saved : ") + file.GetString() + String(" (") +
                      cause + String(")"));
}
