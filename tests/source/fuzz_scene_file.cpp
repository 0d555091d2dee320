// SPDX-License-Identifier: MIT
// Arbitrary bytes as the body of a whole scene file, read through the host's scene reader with
// the module attached, so the point-cloud object's own data is read as well. The target gives
// the body a good header (length and checksum), so mutations reach the containers and nodes
// instead of stopping at the checksum. A scene that opens must save and open again.

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "headless/host.h"
#include "sdk/module_entry.h"

namespace {

constexpr char kMagic[8] = {'B', 'R', 'U', 'M', 'S', 'C', 'N', '1'};
constexpr std::size_t kHeaderSize = 8 + 4 + 8 + 4;
constexpr std::size_t kMaxInput = 1 << 18;

headless::Host& TheHost() {
    static headless::Host* host = [] {
        auto* h = new headless::Host;
        std::string error;
        if (!h->AttachModule(c4d_main, BRUMOVIS_SOURCE_DIR, &error)) std::abort();
        return h;
    }();
    return *host;
}

std::string ScratchPath(const char* name) {
    std::filesystem::path dir = std::filesystem::exists("/dev/shm")
                                    ? std::filesystem::path("/dev/shm")
                                    : std::filesystem::temp_directory_path();
    return (dir / ("brumovis-fuzz-" + std::to_string(getpid()) + "-" + name)).string();
}

template <class T>
void Append(std::vector<std::uint8_t>& out, T v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// A whole scene file (a saved seed) gives its body; anything else is a body as it stands.
std::vector<std::uint8_t> SceneAround(const std::uint8_t* data, std::size_t size) {
    if (size >= kHeaderSize && std::memcmp(data, kMagic, sizeof kMagic) == 0) {
        data += kHeaderSize;
        size -= kHeaderSize;
    }
    std::vector<std::uint8_t> file(kMagic, kMagic + sizeof kMagic);
    Append<std::uint32_t>(file, 1);
    Append<std::uint64_t>(file, size);
    Append<std::uint32_t>(file,
                          static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size))));
    file.insert(file.end(), data, data + size);
    return file;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return -1;  // -1: keep out of the corpus
    headless::Host& host = TheHost();
    static const std::string input = ScratchPath("in.scn"), again = ScratchPath("again.scn");
    if (!WriteFile(input, SceneAround(data, size))) std::abort();
    std::string error;
    BaseDocument* doc = host.LoadScene(input, &error);
    if (!doc) return 0;
    if (!host.SaveScene(doc, again, &error)) std::abort();
    BaseDocument* reopened = host.LoadScene(again, &error);
    if (!reopened) std::abort();
    host.CloseDocument(reopened);
    host.CloseDocument(doc);
    return 0;
}
