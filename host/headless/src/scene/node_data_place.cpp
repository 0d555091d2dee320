// SPDX-License-Identifier: MIT
#include "scene/node_data_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "regular_file.h"

namespace headless {

// If fstat fails, the stamp is all zero.
FileStamp FileStamp::Of(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return {};
    return {st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec};
}

const std::vector<std::uint8_t>* NodeDataBytes(const NodeDataPlace& place) {
    if (place.bytes) return place.bytes.get();
    std::string what;
    int fd = OpenRegularFile(place.path, &what);  // a pipe put in the file's place cannot hang
    if (fd < 0) return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    // A changed file (another inode, size or modification time), or a range running past its end,
    // yields null rather than foreign bytes.
    bool ok = FileStamp::Of(fd) == place.stamp && place.offset + place.size <= place.stamp.size;
    if (ok) bytes->resize(static_cast<std::size_t>(place.size));
    // A zero-byte read means the file ended early, which fails.
    for (std::size_t got = 0; ok && got < bytes->size();) {
        ssize_t n = pread(fd, bytes->data() + got, bytes->size() - got,
                          static_cast<off_t>(place.offset + got));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        got += ok ? static_cast<std::size_t>(n) : 0;
    }
    close(fd);
    if (!ok) return nullptr;
    // Only a successful read is cached, so a failed call reads the file again next time.
    place.bytes = std::move(bytes);
    return place.bytes.get();
}

}  // namespace headless
