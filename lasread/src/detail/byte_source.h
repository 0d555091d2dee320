// SPDX-License-Identifier: MIT
#pragma once
// The bytes an arithmetic decoder reads: a window in memory, optionally refilled from a
// FileStream up to a byte limit. Past the end it yields zeros and sets a sticky flag, which the
// point decoders check once per point, so corrupt or truncated data never reads out of bounds.

#include <cstddef>

#include "detail/file_stream.h"
#include "lasread/las_types.h"

namespace lasread::detail {

class ByteSource {
  public:
    ByteSource() = default;
    static ByteSource Memory(const U8* data, std::size_t size) {
        ByteSource s;
        s.cur_ = data;
        s.end_ = data + size;
        return s;
    }
    // Reads at most `limit` bytes of `in` from its current position.
    static ByteSource Stream(FileStream& in, U64 limit) {
        ByteSource s;
        s.in_ = &in;
        s.left_ = limit;
        return s;
    }

    [[gnu::always_inline]] U8 Next() {
        if (cur_ != end_) [[likely]]
            return *cur_++;
        return NextSlow();
    }
    bool Read(U8* dst, std::size_t n);
    // The window, for a reader that takes several bytes at once when enough are buffered.
    std::size_t Buffered() const { return static_cast<std::size_t>(end_ - cur_); }
    U32 PeekBigEndian32() const {
        return U32{cur_[0]} << 24 | U32{cur_[1]} << 16 | U32{cur_[2]} << 8 | U32{cur_[3]};
    }
    void Skip(std::size_t n) { cur_ += n; }
    bool Failed() const { return failed_; }
    // Whether the failure was a read past the limit (not a decoder's Fail()).
    bool RanDry() const { return ranDry_; }
    // Bytes not read yet: the rest of the window plus what the stream may still hand out.
    U64 Unread() const { return static_cast<U64>(end_ - cur_) + left_; }
    // Marks the data corrupt (a decoder met an impossible symbol sequence).
    void Fail() { failed_ = true; }
    // Input offset of the next byte (stream sources only).
    U64 StreamPosition() const { return in_->Tell() - static_cast<U64>(end_ - cur_); }

  private:
    U8 NextSlow();

    const U8* cur_ = nullptr;
    const U8* end_ = nullptr;
    FileStream* in_ = nullptr;
    U64 left_ = 0;
    bool failed_ = false;
    bool ranDry_ = false;
};

// Inlined so that a decoder's byte source never has its address taken (see arith_decoder.h).
[[gnu::always_inline]] inline U8 ByteSource::NextSlow() {
    if (in_ && left_ > 0) {
        auto window =
            in_->TakeSome(left_ < (U64{1} << 30) ? static_cast<std::size_t>(left_) : (1u << 30));
        if (!window.empty()) {
            left_ -= window.size();
            cur_ = window.data();
            end_ = cur_ + window.size();
            return *cur_++;
        }
    }
    failed_ = ranDry_ = true;
    return 0;
}

inline bool ByteSource::Read(U8* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) dst[i] = Next();
    return !failed_;
}

}  // namespace lasread::detail
