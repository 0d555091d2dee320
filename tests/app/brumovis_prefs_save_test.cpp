// SPDX-License-Identifier: MIT
// brumovis prefs --set as it saves the preferences file: a signal never ends a run whose change
// was saved, a link keeps its place and the file it names is saved, and a refused run makes
// nothing, not even the configuration folder.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Two settings: a run that saved only one of them shows as neither file.
const std::vector<std::string> kSettings = {"--set", "PREFS_UPDATE_SERVICE=http://127.0.0.1:9",
                                            "--set", "PREFS_GEO_SERVICE="};

std::vector<std::string> SetArgs(const std::string& file) {
    std::vector<std::string> args = {"prefs", "--prefs", file};
    args.insert(args.end(), kSettings.begin(), kSettings.end());
    return args;
}

// XDG_CONFIG_HOME set for the life of the object, as it was afterwards.
class ConfigHome {
  public:
    explicit ConfigHome(const std::string& path) {
        if (const char* was = std::getenv("XDG_CONFIG_HOME")) saved_ = was;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~ConfigHome() {
        if (saved_)
            setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

  private:
    std::optional<std::string> saved_;
};

// When, in a run, the signal is sent.
enum class Moment {
    AtStart,       // as soon as it is started
    ScratchMade,   // the save has made its scratch file
    FileReplaced,  // the first save has put the file in place
};

// Waits for the moment in the folder watched by `watch` (inotify); false when the run ended
// first.
bool AwaitMoment(int watch, Moment moment, RunningBrumovis& run) {
    if (moment == Moment::AtStart) return true;
    alignas(inotify_event) char events[4096];
    while (!run.Ended()) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (moment == Moment::ScratchMade && (e->mask & IN_CREATE)) return true;
            if (moment == Moment::FileReplaced && (e->mask & IN_MOVED_TO) &&
                std::string(e->name) == "preferences")
                return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return false;
}

class BrumovisPrefsSave : public ::testing::Test {
  protected:
    TempDir dir;
    std::string file = dir.File("preferences");
};

// SIGINT, SIGTERM or SIGHUP at any moment of a run: either it ends by the signal and the file
// is as it was, or the whole change is saved and reported with exit 0; never a change saved
// with a signal's exit, never a scratch file left.
TEST_F(BrumovisPrefsSave, ASignalNeverEndsARunWhoseChangeWasSaved) {
    ASSERT_EQ(RunBrumovis({"prefs", "--prefs", file, "--set", "PREFS_ORDER_REFERENCE=o"}).exitCode,
              0);
    const std::string before = Slurp(file);
    ASSERT_EQ(RunBrumovis(SetArgs(file)).exitCode, 0);
    const std::string after = Slurp(file);
    ASSERT_NE(before, after);
    const std::string reported = "  PREFS_UPDATE_SERVICE = \"http://127.0.0.1:9\"";

    int interrupted = 0, completed = 0;
    for (const Moment moment : {Moment::AtStart, Moment::ScratchMade, Moment::FileReplaced})
        for (const int sig : {SIGINT, SIGTERM, SIGHUP})
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(::testing::Message()
                             << "moment " << static_cast<int>(moment) << ", signal " << sig);
                dir.Write("preferences", before);
                const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
                ASSERT_GE(watch, 0);
                ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
                RunningBrumovis prefs(SetArgs(file));
                ASSERT_TRUE(prefs.Started());
                if (AwaitMoment(watch, moment, prefs)) prefs.Signal(sig);
                close(watch);
                const int status = prefs.Wait();
                if (WIFSIGNALED(status)) {
                    ++interrupted;
                    EXPECT_EQ(WTERMSIG(status), sig);
                    EXPECT_EQ(Slurp(file), before) << "a change saved, then the signal's exit";
                } else {
                    ++completed;
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                        << status << prefs.Err();
                    EXPECT_EQ(Slurp(file), after);
                    EXPECT_NE(prefs.Out().find("\n" + reported + "\n"), std::string::npos)
                        << prefs.Out();
                }
                EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"preferences"});
            }
    RecordProperty("interrupted", interrupted);
    RecordProperty("completed", completed);
}

// The preferences file given as a link, or a link in the configuration folder: the link stays
// and the file it names (made when missing) holds the change, saved through a scratch file
// beside that file.
TEST_F(BrumovisPrefsSave, ALinkKeepsItsPlaceAndTheFileItNamesIsSaved) {
    struct Case {
        const char* name;
        std::string link;
        std::string pointsTo;  // as the link holds it
        std::string named;     // the file it names
        bool viaConfigFolder;
    };
    fs::create_directories(dir.path() / "real");
    fs::create_directories(dir.path() / "links");
    fs::create_directories(dir.path() / "config/brumovis");
    const Case cases[] = {
        {"absolute", dir.File("links/a"), dir.File("real/a"), dir.File("real/a"), false},
        {"relative", dir.File("links/r"), "../real/r", dir.File("real/r"), false},
        {"dangling", dir.File("links/d"), dir.File("real/d"), dir.File("real/d"), false},
        {"in the configuration folder", dir.File("config/brumovis/preferences"), dir.File("real/c"),
         dir.File("real/c"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) != "dangling")
            dir.Write(fs::relative(c.named, dir.path()).string(), "BRUMOVIS-PREFS 1\n");
        fs::create_symlink(c.pointsTo, c.link);
        CliResult r;
        if (c.viaConfigFolder) {
            ConfigHome home(dir.File("config"));
            std::vector<std::string> args = SetArgs(c.link);
            args.erase(args.begin() + 1, args.begin() + 3);  // no --prefs
            r = RunBrumovis(args);
        } else {
            r = RunBrumovis(SetArgs(c.link));
        }
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link).string(), c.pointsTo);
        EXPECT_NE(Slurp(c.named).find("\"http://127.0.0.1:9\""), std::string::npos)
            << Slurp(c.named);
    }
    EXPECT_EQ(Listing(dir.path() / "real"), (std::vector<std::string>{"a", "c", "d", "r"}));
    EXPECT_EQ(Listing(dir.path() / "links"), (std::vector<std::string>{"a", "d", "r"}));
    EXPECT_EQ(Listing(dir.path() / "config/brumovis"), std::vector<std::string>{"preferences"});
}

// A set that is refused changes nothing on disk, not even the configuration folder; one that
// is taken makes the folder, private.
TEST_F(BrumovisPrefsSave, ARefusedSetMakesNoConfigurationFolder) {
    ConfigHome home(dir.File("config"));
    const fs::path folder = dir.path() / "config" / "brumovis";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--set", "NO_SUCH=1"}, "brumovis: the preferences page has no parameter NO_SUCH"},
        {{"--set", "PREFS_GEO_SERVICE=", "--set", "NO_SUCH=1"},
         "brumovis: the preferences page has no parameter NO_SUCH"},
        {{"--set", "PREFS_VERSION=9.9"}, "brumovis: PREFS_VERSION is shown only and cannot be set"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"prefs"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = RunBrumovis(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.ErrStarts(c.message)) << r.err;
        EXPECT_FALSE(fs::exists(dir.path() / "config")) << c.message;
    }
    CliResult taken = RunBrumovis({"prefs", "--set", "PREFS_GEO_SERVICE="});
    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_TRUE(fs::is_regular_file(folder / "preferences"));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(taken.err.find("not saved"), std::string::npos) << taken.err;
}

}  // namespace
