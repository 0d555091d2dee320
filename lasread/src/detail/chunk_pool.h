// SPDX-License-Identifier: MIT
#pragma once
// Decoding LAZ chunks ahead on worker threads. The caller's thread walks the chunk table, reads
// each chunk's bytes and queues them; a worker decodes a whole chunk into its records with its
// own decoder; the caller takes the records in file order. A few chunks per worker are in
// flight at once, which bounds the memory. Workers never touch the file, and no exception
// leaves a worker: a chunk that cannot be decoded carries its fault to the caller.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "detail/laz_points.h"

namespace lasread::detail {

class ChunkPool {
  public:
    // Whether decoding ahead fits the file: a chunk table of several chunks, each small enough
    // to hold in memory whole.
    static bool Suits(const ChunkWalker& walker);

    // Starts `threads` workers and queues the first chunks of `walker`, whose table the caller
    // walks no further itself. A chunk of more than `maxRunBytes` of records is decoded by the
    // caller. Throws when threads cannot be started (none are left running).
    ChunkPool(FileStream& in, ChunkWalker& walker, const LaszipInfo& info, U16 recordLength,
              U32 threads, U64 maxRunBytes);
    // Stops the workers and waits for them, also in the middle of the file.
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // The next records in file order (see LazPoints::Next). A chunk too large for a worker's
    // run, or one a worker or this thread had no memory for, is decoded here from the file,
    // through `here`.
    std::span<const U8> Next(U64 maxCount, RecordRuns& here, Fault& fault);
    // The chunk Next() takes its records from (where it stopped, after a fault); `here` is
    // the one Next() was given.
    ChunkSpan Chunk(const RecordRuns& here) const;

  private:
    struct Job {
        enum class State { Idle, Queued, Done };
        State state = State::Idle;  // guarded by mutex_
        ChunkSpan span;             // within `input`
        U64 fileStart = 0;          // where the chunk's bytes lie in the file
        std::vector<U8> input;      // the chunk's bytes
        std::vector<U8> output;     // its decoded records
        U64 records = 0;            // decoded into output and trusted
        U64 taken = 0;              // handed out
        Fault fault = Fault::None;  // after the records: why the chunk stopped
        bool here = false;          // too large for a run, or no memory left: decoded by the caller
    };

    void Dispatch(Job& job);
    void Work();
    // Decodes `job` on a worker; every failure becomes the job's fault.
    void Decode(std::unique_ptr<ChunkDecoder>& decoder, Job& job) const noexcept;
    void Stop();

    FileStream& in_;
    ChunkWalker& walker_;
    const LaszipInfo& info_;
    const U16 recordLength_;
    const U64 maxRunPoints_;
    std::vector<Job> jobs_;  // a ring, consumed from head_
    std::size_t head_ = 0;
    bool ended_ = false;      // the walk has ended: nothing more to queue
    bool hereBegun_ = false;  // the head chunk is being decoded here

    std::mutex mutex_;
    std::condition_variable queued_, decoded_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace lasread::detail
