// SPDX-License-Identifier: MIT
#pragma once
// Paths that are there but are no regular file, for tests of readers that must refuse them
// without hanging: a folder, a named pipe with no writer, a socket, a link to the pipe and
// two devices (one endless).

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

struct SpecialFile {
    std::string path;
    std::string what;  // as the host names it
};

class SpecialFiles {
  public:
    SpecialFiles() {
        std::filesystem::create_directories(dir_.path() / "folder");
        files_.push_back({dir_.File("folder"), "is a folder"});
        if (::mkfifo(dir_.File("pipe").c_str(), 0600) == 0) {
            files_.push_back({dir_.File("pipe"), "is a named pipe (FIFO)"});
            std::filesystem::create_symlink(dir_.File("pipe"), dir_.path() / "link");
            files_.push_back({dir_.File("link"), "is a named pipe (FIFO)"});
        }
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string socketPath = dir_.File("socket");
        if (socket_ >= 0 && socketPath.size() < sizeof addr.sun_path) {
            std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
            if (::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                files_.push_back({socketPath, "is a socket"});
        }
        files_.push_back({"/dev/null", "is a device"});
        files_.push_back({"/dev/zero", "is a device"});
    }
    ~SpecialFiles() {
        if (socket_ >= 0) ::close(socket_);
    }
    SpecialFiles(const SpecialFiles&) = delete;
    SpecialFiles& operator=(const SpecialFiles&) = delete;

    // Every kind above that this system could make (6 on Linux).
    const std::vector<SpecialFile>& All() const { return files_; }

  private:
    TempDir dir_;
    int socket_ = -1;
    std::vector<SpecialFile> files_;
};
