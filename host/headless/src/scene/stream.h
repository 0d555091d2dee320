// SPDX-License-Identifier: MIT
#pragma once
// The host's scene-file stream. Every value carries a one-byte kind, so a reader that asks
// for another kind fails; reading past the end fails; the first failure sticks.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "api/host_table.h"

namespace headless {

class FileSink;

class Stream {
  public:
    static Stream Writer(BaseDocument* doc = nullptr);
    // Writes through to a scene file as it goes; Bytes() stays empty.
    static Stream Writer(FileSink* sink, BaseDocument* doc = nullptr);
    static Stream Reader(const std::uint8_t* data, std::size_t size, BaseDocument* doc = nullptr);

    // What the module reaches through the table (counted by StreamControl).
    bool Write(StreamKind kind, const void* value);
    bool Read(StreamKind kind, void* value);
    bool WriteArray(const void* data, Int32 typeCode, Int32 elementSize, Int64 count);
    bool ReadArray(void* data, Int32 typeCode, Int32 elementSize, Int64 count);

    // The host's own values (not counted).
    bool PutInt32(Int32 v) { return Put(StreamKind::Int32, &v, 4); }
    bool GetInt32(Int32* v) { return Take(StreamKind::Int32, v, 4); }
    bool PutInt64(Int64 v);
    bool GetInt64(Int64* v);
    bool PutReal(Float v) { return Put(StreamKind::Real, &v, 8); }
    bool GetReal(Float* v) { return Take(StreamKind::Real, v, 8); }
    bool PutVector(const Vector& v) { return Put(StreamKind::Vector, &v, 24); }
    bool GetVector(Vector* v) { return Take(StreamKind::Vector, v, 24); }
    bool PutMatrix(const Matrix& m) { return Put(StreamKind::LMatrix, &m, 96); }
    bool GetMatrix(Matrix* m) { return Take(StreamKind::LMatrix, m, 96); }
    bool PutText(const std::string& s);
    bool GetText(std::string* s, std::size_t maxLength);
    // A length-prefixed run of raw bytes (a node's own data). Written through a sink: opened,
    // then what other writers on the same sink write, then closed with its length.
    bool OpenBlob();
    bool CloseBlob();
    bool GetBlob(const std::uint8_t** data, std::size_t* size);

    Int64 Remaining() const { return writing_ ? INT64_MAX : static_cast<Int64>(size_ - pos_); }
    bool Failed() const { return failed_; }
    bool OutOfMemory() const { return outOfMemory_; }  // a write failed for want of memory
    bool AtEnd() const { return !writing_ && pos_ == size_; }
    void Fail() { failed_ = true; }
    const std::vector<std::uint8_t>& Bytes() const { return out_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(out_); }
    BaseDocument* Document() const { return doc_; }

  private:
    Stream() = default;
    bool Put(StreamKind kind, const void* payload, std::size_t bytes);
    bool Take(StreamKind kind, void* payload, std::size_t bytes);
    bool PutTag(std::uint8_t tag);
    bool TakeTag(std::uint8_t tag);
    bool PutRaw(const void* p, std::size_t n);
    bool TakeRaw(void* p, std::size_t n);
    bool CountedRefusal();

    bool writing_ = false;
    bool failed_ = false;
    bool outOfMemory_ = false;
    std::vector<std::uint8_t> out_;
    const std::uint8_t* in_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    BaseDocument* doc_ = nullptr;
    FileSink* sink_ = nullptr;
};

inline Stream* AsStream(HyperFile* hf) {
    return reinterpret_cast<Stream*>(hf);
}
inline const Stream* AsStream(const HyperFile* hf) {
    return reinterpret_cast<const Stream*>(hf);
}
inline HyperFile* AsHyperFile(Stream* s) {
    return reinterpret_cast<HyperFile*>(s);
}

// The table's scene-file stream calls.
HostStreamApi StreamApi();

}  // namespace headless
