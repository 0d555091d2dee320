// SPDX-License-Identifier: MIT
// The loading buttons: a dialog, one loader per file chosen by its suffix, the records
// turned into a batch and appended to the store.

#include "object/loading_commands.h"

#include <algorithm>
#include <new>

#include "object/host_block.h"
#include "object/loading/las_import.h"
#include "object/loading/load_status.h"
#include "object/loading/load_text_file.h"
#include "object/point_object_ids.h"
#include "sdk/feedback.h"
#include "sdk/memory.h"

namespace {

constexpr Int32 kColourModePoint = 0;
constexpr Int32 kColourModeHeight = 5;
constexpr UInt16 kTextColourScale = 256;  // text colours are 0 to 255

struct LoadSettings {
    Float size;
    Int32 maximum;
    Int32 step;
};

// The maximum is formed in 64 bits and held to the Int32 range: a product of more than
// 2147 million would wrap to a negative maximum that stops every load.
LoadSettings ReadLoadSettings(const BaseContainer& bc) {
    Int64 maximum = static_cast<Int64>(bc.GetInt32(PCLOUD_MAX_MILLIONS, 100)) * 1000000;
    maximum = std::clamp<Int64>(maximum, INT32_MIN, INT32_MAX);
    return {bc.GetFloat(PCLOUD_SIZE, 0.0), static_cast<Int32>(maximum),
            bc.GetInt32(PCLOUD_LOAD_NTH, 1)};
}

// Source lines of the batch arrays' allocations; flags 0 means the batch keeps none.
struct BatchLines {
    Int32 colours, positions, normals, flags;
};
constexpr BatchLines kFileBatch{1902, 1903, 1904, 1905};
constexpr BatchLines kTextBatch{2000, 2001, 2002, 0};

// Records in host memory, released when the holder goes.
struct Records {
    LoadedPoint* data = nullptr;
    Int32 count = 0;
    ~Records() { HostFree(data); }
    bool Empty() const { return !data || count <= 0; }
};

// The batch's arrays are released when the holder goes.
struct BatchHolder {
    PointBatch batch;
    ~BatchHolder() { batch.ReleaseArrays(); }
};

// The document's undo group of one command: a single change step for the object, added
// just before its first block.
class CommandUndo {
  public:
    explicit CommandUndo(BaseDocument* doc)
        : doc_(doc), open_(doc && doc->StartUndo()), pending_(open_) {}
    ~CommandUndo() {
        if (open_) doc_->EndUndo();
    }
    CommandUndo(const CommandUndo&) = delete;
    CommandUndo& operator=(const CommandUndo&) = delete;

    void BeforeFirstBlock(GeListNode* node) {
        if (!pending_) return;
        pending_ = false;
        if (!doc_->AddUndo(UNDOTYPE_CHANGE, node)) {
            doc_->EndUndo();
            open_ = false;
        }
    }

  private:
    BaseDocument* doc_;
    bool open_;
    bool pending_;
};

// The text loaders are built in the caller's storage and ended with DestroyTextLoader.
class TextLoaderSlot {
  public:
    explicit TextLoaderSlot(PointFileKind kind) {
        loader_ = kind == PointFileKind::Pts
                      ? static_cast<TextLoader*>(new (storage_) TextLoader_PTS)
                      : static_cast<TextLoader*>(new (storage_) TextLoader_XYZ);
    }
    ~TextLoaderSlot() { DestroyTextLoader(loader_); }
    TextLoaderSlot(const TextLoaderSlot&) = delete;
    TextLoaderSlot& operator=(const TextLoaderSlot&) = delete;
    TextLoader& operator*() { return *loader_; }

  private:
    alignas(TextLoader_XYZ) alignas(TextLoader_PTS) unsigned char storage_[std::max(
        sizeof(TextLoader_XYZ), sizeof(TextLoader_PTS))];
    TextLoader* loader_;
};

Int32 StoredBlockCount(const PointStore& store) {
    Int32 blocks = 0;
    for (Int32 g = 0; g < store.groups.GetCount(); ++g) blocks += store.groups[g].blocks.GetCount();
    return blocks;
}

template <class T>
T* AllocArray(Int32 count, Int32 perPoint, Int32 line) {
    if (line == 0) return nullptr;
    return static_cast<T*>(
        HostAllocClear(static_cast<Int64>(count) * perPoint * static_cast<Int64>(sizeof(T)),
                       "rerenderobject", line));
}

// Allocates the batch's arrays for the records and fills them. False when positions,
// normals or colours are missing; a missing flags array alone leaves the batch without.
bool FillBatch(PointBatch& batch, const Records& records, UInt16 scale, bool fileNormals,
               const BatchLines& lines) {
    Int32 n = records.count;
    batch.count = n;
    batch.colours = AllocArray<UInt16>(n, 3, lines.colours);
    batch.positions = AllocArray<Float32>(n, 3, lines.positions);
    batch.normals = AllocArray<Float32>(n, 3, lines.normals);
    batch.flags = AllocArray<UInt16>(n, 1, lines.flags);
    if (!batch.HasArrays()) return false;
    for (Int32 i = 0; i < n; ++i) {
        const LoadedPoint& r = records.data[i];
        UInt16* c = batch.colours + 3 * static_cast<Int64>(i);
        Float32* p = batch.positions + 3 * static_cast<Int64>(i);
        Float32* nrm = batch.normals + 3 * static_cast<Int64>(i);
        // Multiplied in 16 bits: a text colour above 255 wraps.
        c[0] = static_cast<UInt16>(r.red * scale);
        c[1] = static_cast<UInt16>(r.green * scale);
        c[2] = static_cast<UInt16>(r.blue * scale);
        // Stored as (file x, height, file y).
        p[0] = static_cast<Float32>(r.x);
        p[1] = static_cast<Float32>(r.z);
        p[2] = static_cast<Float32>(r.y);
        batch.box.Extend(Vector(p[0], p[1], p[2]));
        nrm[0] = fileNormals ? static_cast<Float32>(r.nx) : 0.0f;
        nrm[1] = fileNormals ? static_cast<Float32>(r.ny) : 1.0f;
        nrm[2] = fileNormals ? static_cast<Float32>(r.nz) : 0.0f;
        if (batch.flags) batch.flags[i] = r.flags;
    }
    return true;
}

// What one file gave: its records, the colour mode to write and the colour scale.
struct FileLoad {
    Records records;
    Int32 colourMode = kColourModePoint;
    UInt16 scale = 1;
    Bool outOfMemory = false;  // the loader could not reserve or keep all its records
};

void LoadText(PointFileKind kind, const Filename& file, const LoadSettings& s, GeoFrame& frame,
              FileLoad& out) {
    TextLoaderSlot loader(kind);
    out.records.data = LoadTextFile(*loader, file, out.records.count, s.size, frame, s.maximum,
                                    s.step, &out.outOfMemory);
    if (kind == PointFileKind::Xyz && (*loader).GetLineForm() > 0)
        out.colourMode = kColourModeHeight;
    out.scale = kTextColourScale;
}

// A LAS or LAZ file whose records could not be reserved comes back as no array with the
// header's count still set; other failures leave the count 0.
void LoadByKind(PointFileKind kind, const Filename& file, const char* path, const LoadSettings& s,
                GeoFrame& frame, FileLoad& out) {
    if (kind == PointFileKind::Las) {
        out.records.data = LoadLasFile(path, out.records.count, s.size, frame, s.maximum, s.step);
        out.outOfMemory = !out.records.data && out.records.count > 0;
    } else if (kind != PointFileKind::None) {
        LoadText(kind, file, s, frame, out);
    }
}

enum class FileResult { Skipped, Loaded, Stop };

// Memory ran out for this file: said in the status bar, and the walk stops, since the files
// after it would most likely meet the same.
FileResult OutOfMemory(const Filename& file) {
    ShowLoadOutOfMemory(file.GetString());
    return FileResult::Stop;
}

// The file and folder commands' work for one file. Stop when memory ran out for the records or
// the batch's arrays. The arrays are made before the undo step and the colour mode are written,
// so a file that cannot be stored changes nothing. A loaded file's points are added to total,
// and maximum is the one it was read with.
FileResult LoadOneFile(BaseObject* op, const Filename& file, PointStore& store, CommandUndo& undo,
                       Int64& total, Int32& maximum) {
    const HostBlock<char> path(file.GetString().GetCStringCopy());
    if (!path.Get()) return FileResult::Skipped;
    LoadSettings settings = ReadLoadSettings(*op->GetDataInstance());
    maximum = settings.maximum;
    BatchHolder holder;
    PointBatch& batch = holder.batch;
    FileLoad load;
    LoadByKind(KindOfSuffix(file.GetSuffix()), file, path.Get(), settings, batch.frame, load);
    if (load.outOfMemory) return OutOfMemory(file);
    if (load.records.Empty()) return FileResult::Skipped;
    if (!FillBatch(batch, load.records, load.scale, true, kFileBatch)) return OutOfMemory(file);
    undo.BeforeFirstBlock(op);
    op->SetParameter(DescID(PCLOUD_COLOR_MODE), GeData(load.colourMode), 0);
    batch.ConvertColours(2);
    if (batch.frame.code > 1) batch.ConvertColours(2);
    // A block with points fails to append only when its copy cannot be allocated.
    if (!store.AppendBlock(batch)) return OutOfMemory(file);
    if (batch.frame.code > 1 && StoredBlockCount(store) == 1)
        op->SetParameter(DescID(PCLOUD_EPSG), GeData(String::IntToString(batch.frame.code)), 0);
    total += batch.count;
    return FileResult::Loaded;
}

// Loads one file and says whether the walk goes on: it stops once the running total
// exceeds the maximum.
bool WalkStep(BaseObject* op, const Filename& file, PointStore& store, CommandUndo& undo,
              Int64& total) {
    Int32 maximum = 0;
    switch (LoadOneFile(op, file, store, undo, total, maximum)) {
        case FileResult::Skipped:
            return true;
        case FileResult::Loaded:
            return total <= maximum;
        default:
            return false;
    }
}

void LoadFolder(BaseObject* op, const Filename& folder, PointStore& store, CommandUndo& undo) {
    BrowseFiles* listing = BrowseFiles::Alloc();
    if (!listing) return;
    listing->Init(folder, 2);
    Int64 total = 0;
    while (listing->GetNext()) {
        if (listing->IsDir()) continue;
        if (!WalkStep(op, folder + listing->GetFilename(), store, undo, total)) break;
    }
    BrowseFiles::Free(listing);
}

}  // namespace

PointFileKind KindOfSuffix(const String& suffix) {
    String lower = suffix.ToLower();
    if (lower == String("las") || lower == String("laz")) return PointFileKind::Las;
    if (lower == String("xyz") || suffix == String("ASC")) return PointFileKind::Xyz;
    if (lower == String("pts")) return PointFileKind::Pts;
    return PointFileKind::None;
}

void LoadFilesCommand(BaseObject* op, BaseDocument* doc, PointStore& store, Bool folder) {
    if (!op || !op->GetDataInstance()) return;
    Filename chosen;
    if (!chosen.FileSelect(0, folder ? 2 : 0, String("Point Cloud"))) return;
    CommandUndo undo(doc);
    if (folder) {
        LoadFolder(op, chosen, store, undo);
    } else {
        Int64 total = 0;
        WalkStep(op, chosen, store, undo, total);
    }
}

void LoadTextCloudCommand(BaseObject* op, PointStore& store) {
    BaseContainer* bc = op ? op->GetDataInstance() : nullptr;
    if (!bc) return;
    Filename file;
    if (!file.FileSelect(0, 0, String(" Point Cloud"))) return;
    const HostBlock<char> path(file.GetString().GetCStringCopy());
    if (!path.Get()) return;
    LoadSettings settings = ReadLoadSettings(*bc);
    TextLoaderSlot loader(PointFileKind::Xyz);
    BatchHolder holder;
    PointBatch& batch = holder.batch;
    Records records;
    Bool refused = false;
    records.data = LoadTextFile(*loader, file, records.count, settings.size, batch.frame,
                                settings.maximum, settings.step, &refused);
    if (refused) return (void)OutOfMemory(file);
    if (records.Empty()) return;
    if (!FillBatch(batch, records, kTextColourScale, false, kTextBatch))
        return (void)OutOfMemory(file);
    batch.ConvertColours(2);
    if (!store.AppendBlock(batch)) OutOfMemory(file);
}
