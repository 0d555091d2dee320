// SPDX-License-Identifier: MIT
// Only a regular file is opened: anything else at the path (a folder, a named pipe, a device,
// a socket, or a link to one) is refused by its type without being opened, and one put in the
// file's place between the question and the open is refused without waiting for its other end.

#include "regular_file/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "guarded_fifo.h"
#include "open_witness.h"
#include "temp_dir.h"

namespace {

// Set by a test: runs once, right after the next question the opener asks (the program is
// linked with stat wrapped), to put something else in the file's place before the open.
std::function<void()> g_afterStat;

}  // namespace

extern "C" int __real_stat(const char* path, struct stat* st);
extern "C" int __wrap_stat(const char* path, struct stat* st) {
    const int status = __real_stat(path, st);
    if (g_afterStat) std::exchange(g_afterStat, nullptr)();
    return status;
}

namespace {

namespace fs = std::filesystem;

constexpr int kRead = O_RDONLY;
constexpr int kWrite = O_WRONLY | O_CREAT | O_TRUNC;

struct Opened {
    int fd = -1;
    mode_t refused = 0;
    int error = 0;
};

Opened Open(const std::string& path, int flags) {
    Opened r;
    r.refused = S_IFMT;  // to be overwritten
    errno = 0;
    r.fd = regular_file::Open(path.c_str(), flags, &r.refused);
    r.error = errno;
    return r;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class Kind { Folder, Fifo, Device, Socket };

// One kind of file that is no regular file, made at dir/name, watched where it can be:
// a FIFO on the side the open takes, a device (a terminal) for any open.
class Special {
  public:
    Special(Kind kind, const TempDir& dir, bool forWriting) : path_(dir.File("special")) {
        switch (kind) {
            case Kind::Folder:
                made_ = fs::create_directory(path_);
                break;
            case Kind::Fifo:
                made_ = fifo_
                            .emplace(path_, forWriting ? WatchedFifo::Watch::Writers
                                                       : WatchedFifo::Watch::Readers)
                            .Made();
                break;
            case Kind::Device:
                made_ = !device_.emplace().Path().empty();
                path_ = device_->Path();
                break;
            case Kind::Socket:
                made_ = Bind();
                break;
        }
    }
    ~Special() {
        if (socket_ >= 0) ::close(socket_);
    }
    Special(const Special&) = delete;
    Special& operator=(const Special&) = delete;

    bool Made() const { return made_; }
    const std::string& Path() const { return path_; }
    bool Opened() const { return (fifo_ && fifo_->Opened()) || (device_ && device_->Opened()); }

  private:
    bool Bind() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0 || path_.size() >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
        return ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    std::string path_;
    bool made_ = false;
    std::optional<WatchedFifo> fifo_;
    std::optional<WatchedDevice> device_;
    int socket_ = -1;
};

TEST(RegularFileOpen, WhatIsNoRegularFileIsRefusedByItsTypeUnopened) {
    const struct {
        Kind kind;
        mode_t type;
        const char* what;
        int error;
    } kinds[] = {{Kind::Folder, S_IFDIR, "is a folder", EISDIR},
                 {Kind::Fifo, S_IFIFO, "is a named pipe (FIFO)", ENXIO},
                 {Kind::Device, S_IFCHR, "is a device", ENXIO},
                 {Kind::Socket, S_IFSOCK, "is a socket", ENXIO}};
    for (const auto& kind : kinds)
        for (const int flags : {kRead, kWrite})
            for (const bool throughLink : {false, true}) {
                SCOPED_TRACE(std::string(kind.what) + (flags == kRead ? ", read" : ", written") +
                             (throughLink ? ", through a link" : ""));
                TempDir dir;
                Special special(kind.kind, dir, flags != kRead);
                ASSERT_TRUE(special.Made());
                std::string path = special.Path();
                if (throughLink) {
                    path = dir.File("link");
                    fs::create_symlink(special.Path(), path);
                }
                EXPECT_EQ(regular_file::TypeAt(path.c_str()), kind.type);
                const Opened r = Open(path, flags);
                EXPECT_EQ(r.fd, -1);
                EXPECT_EQ(r.refused, kind.type);
                EXPECT_EQ(r.error, kind.error);
                EXPECT_STREQ(regular_file::WhatItIs(r.refused), kind.what);
                EXPECT_FALSE(special.Opened());
                EXPECT_EQ(regular_file::TypeAt(path.c_str()), kind.type) << "it was replaced";
                EXPECT_EQ(fs::is_symlink(path), throughLink);
                if (r.fd >= 0) ::close(r.fd);
            }
}

// Once open, the descriptor blocks as any other and is not handed to programs run later.
TEST(RegularFileOpen, ARegularFileIsOpenedAsUsual) {
    TempDir dir;
    const std::string file = dir.Write("a", "text");
    fs::create_symlink(file, dir.path() / "link");
    for (const std::string& path : {file, dir.File("link")}) {
        SCOPED_TRACE(path);
        const Opened r = Open(path, kRead);
        ASSERT_GE(r.fd, 0) << std::strerror(r.error);
        EXPECT_EQ(r.refused, 0u);
        EXPECT_EQ(::fcntl(r.fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(r.fd, F_GETFD) & FD_CLOEXEC, 0);
        char text[8] = {};
        EXPECT_EQ(::read(r.fd, text, sizeof text), 4);
        EXPECT_STREQ(text, "text");
        ::close(r.fd);
    }
    const Opened emptied = Open(dir.File("link"), kWrite);
    ASSERT_GE(emptied.fd, 0) << std::strerror(emptied.error);
    ::close(emptied.fd);
    EXPECT_EQ(Slurp(file), "");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
    EXPECT_EQ(regular_file::TypeAt(file.c_str()), S_IFREG);
    EXPECT_STREQ(regular_file::WhatItIs(S_IFREG), "");
}

TEST(RegularFileOpen, AMissingFileIsMadeOnlyByAnOpenThatMakesIt) {
    TempDir dir;
    for (const int flags : {kRead, O_WRONLY}) {
        const Opened r = Open(dir.File("missing"), flags);
        EXPECT_EQ(r.fd, -1);
        EXPECT_EQ(r.refused, 0u);
        EXPECT_EQ(r.error, ENOENT);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    errno = 0;
    EXPECT_EQ(regular_file::TypeAt(dir.File("missing").c_str()), 0u);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_STREQ(regular_file::WhatItIs(0), "");

    // A link to a missing file makes the file it names.
    fs::create_symlink(dir.File("named"), dir.path() / "dangling");
    for (const std::string& path : {dir.File("made"), dir.File("dangling")}) {
        const Opened r = Open(path, kWrite);
        ASSERT_GE(r.fd, 0) << path << ": " << std::strerror(r.error);
        ::close(r.fd);
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "made")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "named")));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling"));
}

TEST(RegularFileOpen, ALinkIsRefusedUnopenedWhenItIsNotToBeFollowed) {
    TempDir dir;
    WatchedDevice device;
    ASSERT_FALSE(device.Path().empty());
    fs::create_symlink(dir.Write("a", "text"), dir.path() / "to-file");
    fs::create_symlink(device.Path(), dir.path() / "to-device");
    for (const char* link : {"to-file", "to-device"})
        for (const int flags : {kRead, kWrite}) {
            SCOPED_TRACE(link);
            const Opened r = Open(dir.File(link), flags | O_NOFOLLOW);
            EXPECT_EQ(r.fd, -1);
            EXPECT_EQ(r.refused, 0u);
            EXPECT_EQ(r.error, ELOOP);
        }
    EXPECT_FALSE(device.Opened());
    EXPECT_EQ(Slurp(dir.File("a")), "text");
}

// A pipe or a device put where the regular file was, between the question and the open.
TEST(RegularFileOpen, WhatTookTheFilesPlaceIsRefusedWithoutWaiting) {
    for (const Kind kind : {Kind::Fifo, Kind::Device})
        for (const int flags : {kRead, kWrite}) {
            SCOPED_TRACE(std::string(kind == Kind::Fifo ? "FIFO" : "device") +
                         (flags == kRead ? ", read" : ", written"));
            TempDir dir;
            const std::string path = dir.Write("a", "text");
            std::optional<GuardedFifo> fifo;
            WatchedDevice device;
            ASSERT_FALSE(device.Path().empty());
            g_afterStat = [&] {
                fs::remove(path);
                if (kind == Kind::Fifo)
                    fifo.emplace(path);
                else
                    fs::create_symlink(device.Path(), path);
            };
            const Opened r = Open(path, flags);
            ASSERT_FALSE(g_afterStat) << "the open asked nothing first";
            EXPECT_EQ(r.fd, -1);
            EXPECT_EQ(r.refused, kind == Kind::Fifo ? S_IFIFO : S_IFCHR);
            if (r.fd >= 0) ::close(r.fd);
            if (fifo) {
                EXPECT_FALSE(fifo->Fired()) << "the open waited for the other end";
            }
        }
}

}  // namespace
