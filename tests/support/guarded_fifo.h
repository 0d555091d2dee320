// SPDX-License-Identifier: MIT
#pragma once
// A FIFO for a test of code that must never open, read or write one. No other end ever comes,
// so such code would wait for good; a guard thread lets it go after a while by opening and
// closing a writing end (a reader then sees the end of the data) and by holding a reading
// end that takes all that is written, and Fired() says that it had to.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class GuardedFifo {
  public:
    explicit GuardedFifo(std::string path) : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        guard_ = std::thread([this] { Guard(); });
    }
    ~GuardedFifo() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        guard_.join();
    }
    GuardedFifo(const GuardedFifo&) = delete;
    GuardedFifo& operator=(const GuardedFifo&) = delete;

    bool Made() const { return made_; }
    bool Fired() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return fired_;
    }

  private:
    void Guard() {
        std::unique_lock<std::mutex> hold(mutex_);
        if (wake_.wait_for(hold, std::chrono::seconds(5), [this] { return stop_; })) return;
        fired_ = true;
        // From now on every reader that waits for a writer gets one that leaves at once, and
        // every writer that waits for a reader gets one that drains the pipe till the end.
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        char drained[4096];
        while (!wake_.wait_for(hold, std::chrono::milliseconds(20), [this] { return stop_; })) {
            int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            while (reader >= 0 && ::read(reader, drained, sizeof drained) > 0) {
            }
        }
        if (reader >= 0) ::close(reader);
    }

    std::string path_;
    bool made_ = false;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool fired_ = false;
    std::thread guard_;
};
