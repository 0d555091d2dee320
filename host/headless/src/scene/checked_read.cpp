// SPDX-License-Identifier: MIT
#include "scene/checked_read.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "scene/crc32.h"

namespace headless {
namespace {

// Small enough that a piece is still in the core's cache when its CRC is taken.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// Below this a file is read on the calling thread alone: starting threads costs more.
constexpr std::size_t kSplitFrom = std::size_t{4} << 20;
// More threads gain little on the memory bus and lose much on a busy machine, where the
// read waits for the slowest of them.
constexpr unsigned kMostThreads = 4;

struct Piece {
    std::size_t got = 0;
    std::uint32_t crc = 0;  // of the bytes read from max(crcFrom, start)
    bool failed = false;
};

unsigned ThreadsFor(std::size_t bytes) {
    if (bytes < kSplitFrom) return 1;
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

// Runs work(k) for each k in [0, pieces) on up to threads threads, the caller's among them,
// each taking the next piece when done with one; fewer when the system refuses a thread.
template <class Work>
void ForEachPiece(std::size_t pieces, unsigned threads, const Work& work) {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < pieces;) work(k);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min<std::size_t>(threads, pieces); ++t) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
    for (std::thread& h : helpers) h.join();
}

// Reads n bytes at offset at, fewer only where the file ends.
std::size_t ReadAt(int fd, std::uint8_t* to, std::size_t n, std::size_t at, bool* failed) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = pread(fd, to + got, n - got, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) *failed = true;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

}  // namespace

// A file cut short while it is read is taken up to the first piece that came back short,
// as one front-to-back read would have taken it.
bool ReadWithCrc(int fd, std::uint8_t* data, std::size_t size, std::size_t crcFrom,
                 CheckedRead* out) {
    const std::size_t pieces = (size + kPiece - 1) / kPiece;
    std::vector<Piece> done(pieces);
    ForEachPiece(pieces, ThreadsFor(size), [&](std::size_t k) {
        const std::size_t at = k * kPiece;
        Piece& p = done[k];
        p.got = ReadAt(fd, data + at, std::min(kPiece, size - at), at, &p.failed);
        const std::size_t from = std::max(at, crcFrom);
        if (at + p.got > from) p.crc = Crc32(0, data + from, at + p.got - from);
    });
    *out = {};
    for (std::size_t k = 0; k < pieces; ++k) {
        const Piece& p = done[k];
        if (p.failed) return false;
        const std::size_t at = k * kPiece, from = std::max(at, crcFrom);
        if (at + p.got > from) out->crc = Crc32Join(out->crc, p.crc, at + p.got - from);
        out->got = at + p.got;
        if (p.got < std::min(kPiece, size - at)) break;
    }
    return true;
}

}  // namespace headless
