// SPDX-License-Identifier: MIT
#pragma once
// Special files that tell whether anything opened them, for tests of code that must refuse
// them unopened:
// - WatchedDevice, the far end of a terminal (/dev/pts/N), a device whose opening can act on
//   the process (it may become its terminal): once it was opened and closed again, a read of
//   the near end fails with EIO. An end of input (^D) waits in it, so that code which does
//   read it finds an end at once instead of waiting for a line.
// - WatchedFifo, a named pipe watched on one side. For writers a reading end is held open:
//   poll reports a hang-up once a writer came and went. For readers a thread waits in a
//   blocking open for writing: any reader's open lets it through, even one that left at once.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

class WatchedDevice {
  public:
    WatchedDevice() : near_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        char name[128];
        if (near_ >= 0 && ::grantpt(near_) == 0 && ::unlockpt(near_) == 0 &&
            ::ptsname_r(near_, name, sizeof name) == 0 && ::write(near_, "\x04", 1) == 1)
            path_ = name;
    }
    ~WatchedDevice() {
        if (near_ >= 0) ::close(near_);
    }
    WatchedDevice(const WatchedDevice&) = delete;
    WatchedDevice& operator=(const WatchedDevice&) = delete;

    // The device's path; empty when no terminal could be made.
    const std::string& Path() const { return path_; }
    bool Opened() const {
        char echoed[64];
        ssize_t n = 0;
        while ((n = ::read(near_, echoed, sizeof echoed)) > 0) {
        }
        return n < 0 && errno == EIO;
    }

  private:
    int near_;
    std::string path_;
};

class WatchedFifo {
  public:
    enum class Watch { Readers, Writers };

    WatchedFifo(std::string path, Watch watch) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) return;
        anchor_ = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
        if (watch == Watch::Writers) {
            reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            made_ = reader_ >= 0;
            return;
        }
        waiter_ = std::thread([this] {
            tid_ = ::gettid();
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            through_ = true;
        });
        while (!through_ && !Waiting()) std::this_thread::yield();
        made_ = !through_ && anchor_ >= 0;
    }
    ~WatchedFifo() {
        if (reader_ >= 0) ::close(reader_);
        if (waiter_.joinable()) {
            // Let it through, also when the FIFO's name is gone.
            const std::string fifo =
                anchor_ >= 0 ? "/proc/self/fd/" + std::to_string(anchor_) : path_;
            while (!through_) {
                const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
                std::this_thread::yield();
            }
            waiter_.join();
        }
        if (anchor_ >= 0) ::close(anchor_);
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool Made() const { return made_; }
    // Whether something opened it on the side watched (and, for writers, closed it again).
    bool Opened() const {
        if (reader_ < 0) return Settled();
        pollfd p{reader_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
    }

  private:
    // Whether the thread was let through: once it is, it ends; until then, woken by anything
    // else, it soon waits again.
    bool Settled() const {
        while (!through_ && !Waiting()) std::this_thread::yield();
        return through_;
    }
    // Whether the thread waits in its open: the kernel names the call it is blocked in.
    bool Waiting() const {
        if (tid_ == 0) return false;
        std::ifstream call("/proc/self/task/" + std::to_string(tid_) + "/syscall");
        long number = -1;
        return call >> number && number == SYS_openat;
    }

    std::string path_;
    bool made_ = false;
    int reader_ = -1;
    int anchor_ = -1;  // the FIFO itself, unopened
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> through_{false};
    std::thread waiter_;
};
