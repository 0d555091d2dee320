// SPDX-License-Identifier: MIT
#include "detail/chunk_pool.h"

#include <algorithm>

namespace lasread::detail {

namespace {

// Bounds a chunk's bytes: with a larger one (a forged table) the file is not decoded ahead.
constexpr U64 kMaxChunkBytes = U64{64} << 20;
constexpr U32 kJobsPerWorker = 2;

}  // namespace

bool ChunkPool::Suits(const ChunkWalker& walker) {
    const std::vector<U64>& starts = walker.Table().starts;
    if (starts.size() < 3) return false;  // a single chunk gains nothing
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (starts[i + 1] - starts[i] > kMaxChunkBytes) return false;
    }
    return true;
}

ChunkPool::ChunkPool(FileStream& in, ChunkWalker& walker, const LaszipInfo& info, U16 recordLength,
                     U32 threads, U64 maxRunBytes)
    : in_(in),
      walker_(walker),
      info_(info),
      recordLength_(recordLength),
      maxRunPoints_(std::max<U64>(1, maxRunBytes / std::max<U16>(recordLength, 1))),
      jobs_(std::size_t{threads} * kJobsPerWorker) {
    try {
        workers_.reserve(threads);
        for (U32 i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
        for (Job& job : jobs_) {
            if (ended_) break;
            Dispatch(job);
        }
    } catch (...) {  // no threads or no memory: the workers started so far are joined
        Stop();
        throw;
    }
}

ChunkPool::~ChunkPool() {
    Stop();
}

void ChunkPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : workers_) {
        if (t.joinable()) t.join();
    }
}

// Reads the next chunk's bytes into `job` and queues it, or ends the walk with the fault the
// serial walk would meet there.
void ChunkPool::Dispatch(Job& job) {
    job.records = job.taken = 0;
    job.fault = Fault::None;
    job.here = false;
    ChunkSpan span;
    Fault fault = walker_.Next(0, span);
    job.span = span;
    if (fault == Fault::None) {
        try {
            job.input.resize(span.limit);
            if (!in_.Seek(span.start) || !in_.Read(job.input.data(), job.input.size()))
                fault = Fault::TruncatedPoints;
        } catch (...) {  // no room for the bytes: the caller decodes the chunk from the file
            std::vector<U8>().swap(job.input);
            job.here = true;
        }
    }
    std::lock_guard lock(mutex_);
    if (fault != Fault::None) {
        job.fault = fault;
        job.state = Job::State::Done;
        ended_ = true;
        return;
    }
    job.fileStart = span.start;
    job.span.start = 0;
    if (job.here) {
        job.state = Job::State::Done;
        return;
    }
    queue_.push_back(&job);
    job.state = Job::State::Queued;
    queued_.notify_one();
}

// Only the lock and the waits can throw here, and only when the system fails them: the worker
// then ends without taking the exception out of its thread.
void ChunkPool::Work() try {
    std::unique_ptr<ChunkDecoder> decoder;  // this thread's own, made on its first chunk
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = queue_.front();
            queue_.pop_front();
        }
        Decode(decoder, *job);
        {
            std::lock_guard lock(mutex_);
            job->state = Job::State::Done;
        }
        decoded_.notify_one();  // only the caller's thread waits for decoded chunks
    }
} catch (...) {
}

void ChunkPool::Decode(std::unique_ptr<ChunkDecoder>& decoder, Job& job) const noexcept {
    try {
        if (!decoder) decoder = std::make_unique<ChunkDecoder>(info_, recordLength_);
        std::unique_ptr<FileStream> input =
            FileStream::OpenMemory(job.input.data(), job.input.size());
        job.fault = decoder->Begin(*input, job.span);
        if (job.fault != Fault::None) return;
        U64 points = job.span.points = decoder->Left();
        if (points > maxRunPoints_) {
            job.here = true;
            return;
        }
        job.output.resize(points * recordLength_);
        const U64 decoded = decoder->Decode(job.output.data(), points, job.fault);
        job.records = TrustedRecords(decoded, job.fault);
    } catch (...) {
        // Memory ran short on this thread: the caller decodes the chunk again in its own runs,
        // as the serial reader would, rather than end the file early.
        job.records = 0;
        job.fault = Fault::None;
        job.here = true;
        std::vector<U8>().swap(job.output);
        std::vector<U8>().swap(job.input);
    }
}

std::span<const U8> ChunkPool::Next(U64 maxCount, RecordRuns& here, Fault& fault) {
    for (;;) {
        Job& job = jobs_[head_];
        {
            std::unique_lock lock(mutex_);
            decoded_.wait(lock, [&job] { return job.state != Job::State::Queued; });
        }
        if (job.state == Job::State::Idle) {  // the walk ended before this chunk without a fault
            fault = Fault::TruncatedPoints;
            return {};
        }
        if (job.here) {
            // Read from the file as the serial reader reads it: nothing else moves the file
            // until this chunk is used up.
            if (!hereBegun_) {
                hereBegun_ = true;
                ChunkSpan span = job.span;
                span.start = job.fileStart;
                fault = here.Begin(in_, span);
                if (fault != Fault::None) return {};
            }
            if (!here.Done()) return here.Next(maxCount, fault);
            hereBegun_ = false;
        } else if (job.taken < job.records) {
            U64 n = std::min(maxCount, job.records - job.taken);
            std::span<const U8> records(job.output.data() + job.taken * recordLength_,
                                        n * recordLength_);
            job.taken += n;
            return records;
        } else if (job.fault != Fault::None) {
            fault = job.fault;
            return {};
        }
        // The chunk is used up (and its records with it): its job takes the next chunk.
        job.state = Job::State::Idle;
        if (!ended_) Dispatch(job);
        head_ = (head_ + 1) % jobs_.size();
    }
}

ChunkSpan ChunkPool::Chunk(const RecordRuns& here) const {
    const Job& job = jobs_[head_];
    if (job.here) return here.Chunk();
    ChunkSpan span = job.span;
    span.start = job.fileStart;
    return span;
}

}  // namespace lasread::detail
