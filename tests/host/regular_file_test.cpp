// SPDX-License-Identifier: MIT
// Every file the host opens, to read or to write, must be a regular file: a named pipe there
// would hold the open until its other end came, and a device would be read or written, or act
// on being opened. Neither is opened at all.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "headless/host.h"
#include "headless/png_image.h"
#include "open_witness.h"
#include "sdk/module_entry.h"
#include "sdk/plugins.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A host with the test module, its resources read from folder/res.
std::unique_ptr<headless::Host> HostWith(const std::string& folder) {
    auto host = std::make_unique<headless::Host>();
    std::string error;
    EXPECT_TRUE(host->AttachModule(c4d_main, folder, &error)) << error;
    return host;
}

const std::string kFixtures = BRUMOVIS_SOURCE_DIR "/tests/host/fixtures";

// One of the host's openers given path: its error when it refused, none when it went ahead.
struct Opener {
    const char* name;
    bool writes;
    const char* at;  // the name it opens in a folder, a link to the special file put there;
                     // null: it is given the special file's own path
    std::optional<std::string> (*run)(const std::string& path);
    std::string (*refusal)(const std::string& path, const std::string& is);
};

const Opener kOpeners[] = {
    {"module resources", false, "res/strings.txt",
     [](const std::string& path) -> std::optional<std::string> {
         auto host = HostWith(fs::path(path).parent_path().parent_path().string());
         if (host->ResourceMessageResult()) return std::nullopt;
         return host->Log().console.empty() ? "" : host->Log().console[0];
     },
     [](const std::string& path, const std::string& is) {
         return path + ": " + is + ", not a resource file";
     }},
    {"scene save", true, "a.scn.partial",
     [](const std::string& path) -> std::optional<std::string> {
         auto host = HostWith(kFixtures);
         std::string error;
         const std::string target = path.substr(0, path.size() - std::strlen(".partial"));
         if (host->SaveScene(host->NewDocument(), target, &error)) return std::nullopt;
         return error;
     },
     [](const std::string& path, const std::string& is) {
         return path.substr(0, path.size() - std::strlen(".partial")) +
                ": cannot be written: " + path + " " + is;
     }},
    {"picture", true, nullptr,
     [](const std::string& path) -> std::optional<std::string> {
         std::string error;
         if (headless::WritePng(path, std::vector<std::uint8_t>(12, 128), 2, 2, 3, &error))
             return std::nullopt;
         return error;
     },
     [](const std::string& path, const std::string& is) {
         return path + ": cannot be written: " + is;
     }},
    {"icon", false, nullptr,
     [](const std::string& path) -> std::optional<std::string> {
         auto host = HostWith(kFixtures);
         BaseBitmap* icon = BaseBitmap::Alloc();
         const bool loaded = icon->Init(Filename(path.c_str()));
         BaseBitmap::Free(icon);
         return loaded ? std::nullopt : std::optional<std::string>("");
     },
     [](const std::string&, const std::string&) { return std::string(); }},
};

TEST(HostFilesTest, APipeOrADeviceIsRefusedUnopened) {
    for (const Opener& opener : kOpeners) {
        SCOPED_TRACE(opener.name);
        TempDir dir;
        WatchedFifo fifo(dir.File("pipe"),
                         opener.writes ? WatchedFifo::Watch::Writers : WatchedFifo::Watch::Readers);
        ASSERT_TRUE(fifo.Made());
        WatchedDevice device;
        ASSERT_FALSE(device.Path().empty());
        const struct {
            std::string path;
            std::string is;
        } specials[] = {{dir.File("pipe"), "is a named pipe (FIFO)"},
                        {device.Path(), "is a device"}};
        for (const auto& special : specials) {
            SCOPED_TRACE(special.path);
            std::string path = special.path;
            if (opener.at) {
                path = (dir.path() / opener.at).string();
                fs::create_directories(fs::path(path).parent_path());
                fs::remove(path);
                fs::create_symlink(special.path, path);
            }
            std::optional<std::string> refused = opener.run(path);
            EXPECT_EQ(refused, opener.refusal(path, special.is));
            if (opener.at) {
                EXPECT_TRUE(fs::is_symlink(path)) << "what was refused was removed";
            }
        }
        EXPECT_FALSE(fifo.Opened()) << "the pipe was opened";
        EXPECT_FALSE(device.Opened()) << "the device was opened";
    }
}

}  // namespace
