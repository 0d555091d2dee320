// SPDX-License-Identifier: MIT
// Encoding: each value is a kind byte followed by its little-endian payload. An array is
// the kind byte, then type code (u32), element size (u32), count (u64) and the elements.

#include "scene/stream.h"

#include <atomic>
#include <cstring>
#include <exception>

#include "headless/stream.h"
#include "scene/file_sink.h"

namespace headless {
namespace {

constexpr std::uint8_t kArrayTag = 0x10;
constexpr std::uint8_t kInt64Tag = 0x11;
constexpr std::uint8_t kTextTag = 0x12;
constexpr std::uint8_t kBlobTag = 0x13;

// Shared by every Stream. When set to n > 0, the nth counted call on any stream is refused and 0
// turns refusal off. For example, RefuseNth(3) lets two calls through, fails the third and leaves
// the counter at 0.
std::atomic<std::int64_t> g_refuseNth{0};

// Gives the payload bytes after the kind byte. A kind not listed gives 0, which Write and Read
// treat as failure.
std::size_t PayloadSize(StreamKind kind) {
    switch (kind) {
        case StreamKind::Int32:
            return 4;
        case StreamKind::Word:
            return 2;
        case StreamKind::Real:
        case StreamKind::LReal:
            return 8;
        case StreamKind::Vector:
        case StreamKind::LVector:
            return 24;
        case StreamKind::LMatrix:
            return 96;
    }
    return 0;
}

}  // namespace

void StreamControl::RefuseNth(std::int64_t n) {
    g_refuseNth = n;
}
// Turns counted refusal off for all streams.
void StreamControl::Reset() {
    g_refuseNth = 0;
}

// With no sink, bytes collect in out_ and are read back through Bytes or TakeBytes.
Stream Stream::Writer(BaseDocument* doc) {
    Stream s;
    s.writing_ = true;
    s.doc_ = doc;
    return s;
}

// Builds the in-memory writer and then attaches the sink, so PutRaw sends every byte to the sink
// instead of out_.
Stream Stream::Writer(FileSink* sink, BaseDocument* doc) {
    Stream s = Writer(doc);
    s.sink_ = sink;
    return s;
}

// Only the pointer is kept, so the caller's buffer must outlive the reader; GetBlob hands out
// pointers into it too.
Stream Stream::Reader(const std::uint8_t* data, std::size_t size, BaseDocument* doc) {
    Stream s;
    s.in_ = data;
    s.size_ = size;
    s.doc_ = doc;
    return s;
}

// Counts the shared counter down on each call while it is positive. It reports true, and marks
// this stream failed, only on the call that finds it at 1.
bool Stream::CountedRefusal() {
    std::int64_t n = g_refuseNth.load();
    if (n > 0) {
        g_refuseNth = n - 1;
        if (n == 1) {
            failed_ = true;
            return true;
        }
    }
    return false;
}

// Memory running out is a failed write like any other: the module sees false, never a throw.
bool Stream::PutRaw(const void* p, std::size_t n) {
    // After any failure every later put fails too, and a reader refuses to write; the comma
    // expression sets failed_ and yields false.
    if (failed_ || !writing_) return failed_ = true, false;
    if (sink_) return sink_->Write(p, n) || (failed_ = true, false);
    const auto* b = static_cast<const std::uint8_t*>(p);
    try {
        out_.insert(out_.end(), b, b + n);
    } catch (const std::exception&) {  // bad_alloc, or length_error past the vector's limit
        outOfMemory_ = true;
        return failed_ = true, false;
    }
    return true;
}

bool Stream::TakeRaw(void* p, std::size_t n) {
    // Testing n > size_ - pos_ rather than pos_ + n > size_ means a huge n cannot wrap, since pos_
    // never passes size_.
    if (failed_ || writing_ || n > size_ - pos_) return failed_ = true, false;
    if (n > 0) std::memcpy(p, in_ + pos_, n);  // an empty array may come with no storage
    pos_ += n;
    return true;
}

bool Stream::PutTag(std::uint8_t tag) {
    return PutRaw(&tag, 1);
}

bool Stream::TakeTag(std::uint8_t tag) {
    std::uint8_t got = 0;
    if (!TakeRaw(&got, 1)) return false;
    // The wrong byte is already consumed, and the stream stays failed.
    if (got != tag) return failed_ = true, false;
    return true;
}

bool Stream::Put(StreamKind kind, const void* payload, std::size_t bytes) {
    return PutTag(static_cast<std::uint8_t>(kind)) && PutRaw(payload, bytes);
}

// scratch holds 96 bytes, the largest size PayloadSize gives (LMatrix), so bytes must stay within
// that.
bool Stream::Take(StreamKind kind, void* payload, std::size_t bytes) {
    // Read into a scratch copy first: a failed read leaves the caller's value alone.
    std::uint8_t scratch[96];
    if (!TakeTag(static_cast<std::uint8_t>(kind)) || !TakeRaw(scratch, bytes)) return false;
    std::memcpy(payload, scratch, bytes);
    return true;
}

bool Stream::Write(StreamKind kind, const void* value) {
    std::size_t n = PayloadSize(kind);
    // Write and Read are counted, so the module's nth stream call can be made to fail; the host's
    // own Put and Get calls skip the count.
    if (n == 0 || CountedRefusal()) return failed_ = true, false;
    return Put(kind, value, n);
}

bool Stream::Read(StreamKind kind, void* value) {
    std::size_t n = PayloadSize(kind);
    if (n == 0 || CountedRefusal()) return failed_ = true, false;
    return Take(kind, value, n);
}

bool Stream::WriteArray(const void* data, Int32 typeCode, Int32 elementSize, Int64 count) {
    // The refusal is counted before the arguments are checked, so a call with bad arguments still
    // uses up one count.
    if (CountedRefusal() || elementSize <= 0 || count < 0) return failed_ = true, false;
    if (count > 0 && !data) return failed_ = true, false;
    auto code = static_cast<std::uint32_t>(typeCode);
    auto size = static_cast<std::uint32_t>(elementSize);
    auto n = static_cast<std::uint64_t>(count);
    // Keeps n * size from wrapping size_t: with size 24, any count above SIZE_MAX / 24 is refused
    // before the multiply.
    if (n > SIZE_MAX / size) return failed_ = true, false;
    return PutTag(kArrayTag) && PutRaw(&code, 4) && PutRaw(&size, 4) && PutRaw(&n, 8) &&
           PutRaw(data, static_cast<std::size_t>(n * size));
}

bool Stream::ReadArray(void* data, Int32 typeCode, Int32 elementSize, Int64 count) {
    if (CountedRefusal() || elementSize <= 0 || count < 0) return failed_ = true, false;
    std::uint32_t code = 0, size = 0;
    std::uint64_t n = 0;
    if (!TakeTag(kArrayTag) || !TakeRaw(&code, 4) || !TakeRaw(&size, 4) || !TakeRaw(&n, 8))
        return false;
    // The header must match the caller's type code, element size and count exactly; a different
    // count fails rather than reading part of the array.
    if (code != static_cast<std::uint32_t>(typeCode) ||
        size != static_cast<std::uint32_t>(elementSize) || n != static_cast<std::uint64_t>(count))
        return failed_ = true, false;
    // Divides the bytes left instead of multiplying, so an oversized count fails without wrapping.
    // With 100 bytes left and size 24, at most 4 elements pass; size is never 0 because it equals
    // elementSize.
    if (n > (size_ - pos_) / size) return failed_ = true, false;
    if (n > 0 && !data) return failed_ = true, false;
    return TakeRaw(data, static_cast<std::size_t>(n * size));
}

bool Stream::PutInt64(Int64 v) {
    return PutTag(kInt64Tag) && PutRaw(&v, 8);
}

// Reads into t first, so a failed read leaves *v alone.
bool Stream::GetInt64(Int64* v) {
    Int64 t = 0;
    if (!TakeTag(kInt64Tag) || !TakeRaw(&t, 8)) return false;
    *v = t;
    return true;
}

// A u64 byte count, then the bytes with no terminator.
bool Stream::PutText(const std::string& s) {
    std::uint64_t n = s.size();
    return PutTag(kTextTag) && PutRaw(&n, 8) && PutRaw(s.data(), s.size());
}

bool Stream::GetText(std::string* s, std::size_t maxLength) {
    std::uint64_t n = 0;
    if (!TakeTag(kTextTag) || !TakeRaw(&n, 8)) return false;
    // maxLength caps what a stored length can make the reader allocate, before it is checked
    // against the bytes left.
    if (n > maxLength || n > size_ - pos_) return failed_ = true, false;
    s->assign(reinterpret_cast<const char*>(in_ + pos_), static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return true;
}

// Without a sink a blob cannot be written, and the stream fails.
bool Stream::OpenBlob() {
    if (!sink_) return failed_ = true, false;
    return PutTag(kBlobTag) && (sink_->OpenLength() || (failed_ = true, false));
}

bool Stream::CloseBlob() {
    // Refuses to close once the stream has failed. With no sink it returns false without setting
    // failed_.
    return !failed_ && sink_ && (sink_->CloseLength() || (failed_ = true, false));
}

// Hands out a pointer into the reader's input rather than a copy, and moves pos_ past the blob.
bool Stream::GetBlob(const std::uint8_t** data, std::size_t* size) {
    std::uint64_t n = 0;
    if (!TakeTag(kBlobTag) || !TakeRaw(&n, 8)) return false;
    if (n > size_ - pos_) return failed_ = true, false;
    *data = in_ + pos_;
    *size = static_cast<std::size_t>(n);
    pos_ += static_cast<std::size_t>(n);
    return true;
}

namespace {

// Each entry answers false, 0 or null for a null HyperFile; otherwise the HyperFile pointer is the
// Stream itself.
Bool StreamWrite(HyperFile* hf, StreamKind kind, const void* v) {
    return hf && AsStream(hf)->Write(kind, v);
}
Bool StreamRead(HyperFile* hf, StreamKind kind, void* v) {
    return hf && AsStream(hf)->Read(kind, v);
}
Bool StreamWriteArray(HyperFile* hf, const void* d, Int32 code, Int32 size, Int64 count) {
    return hf && AsStream(hf)->WriteArray(d, code, size, count);
}
Bool StreamReadArray(HyperFile* hf, void* d, Int32 code, Int32 size, Int64 count) {
    return hf && AsStream(hf)->ReadArray(d, code, size, count);
}
// A writer reports INT64_MAX here.
Int64 StreamRemaining(const HyperFile* hf) {
    return hf ? AsStream(hf)->Remaining() : 0;
}
BaseDocument* StreamDocument(const HyperFile* hf) {
    return hf ? AsStream(hf)->Document() : nullptr;
}

}  // namespace

HostStreamApi StreamApi() {
    return {
        .write = StreamWrite,
        .read = StreamRead,
        .writeArray = StreamWriteArray,
        .readArray = StreamReadArray,
        .remaining = StreamRemaining,
        .document = StreamDocument,
    };
}

ScratchStream::ScratchStream() = default;
ScratchStream::ScratchStream(ScratchStream&&) noexcept = default;
ScratchStream& ScratchStream::operator=(ScratchStream&&) noexcept = default;
ScratchStream::~ScratchStream() = default;

// The Stream sits behind a unique_ptr, so the address that hf() hands out stays the same when the
// ScratchStream is moved.
ScratchStream ScratchStream::ForWriting() {
    ScratchStream s;
    s.stream_ = std::make_unique<Stream>(Stream::Writer());
    return s;
}

// The vector's storage moves with it, so the reader's pointer stays valid.
ScratchStream ScratchStream::ForReading(std::vector<std::uint8_t> bytes) {
    ScratchStream s;
    s.owned_ = std::move(bytes);
    s.stream_ = std::make_unique<Stream>(Stream::Reader(s.owned_.data(), s.owned_.size()));
    return s;
}

// Borrows the bytes: the caller keeps them alive as long as this stream reads.
ScratchStream ScratchStream::ForReading(const std::uint8_t* data, std::size_t size) {
    ScratchStream s;
    s.stream_ = std::make_unique<Stream>(Stream::Reader(data, size));
    return s;
}

// Reinterprets the owned Stream as the HyperFile the table calls take.
HyperFile* ScratchStream::hf() {
    return AsHyperFile(stream_.get());
}
const std::vector<std::uint8_t>& ScratchStream::Bytes() const {
    return stream_->Bytes();
}
bool ScratchStream::Failed() const {
    return stream_->Failed();
}

}  // namespace headless
