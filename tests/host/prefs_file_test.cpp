// SPDX-License-Identifier: MIT
// The world preferences file: every kind of value comes back after a restart, a damaged
// file is refused with its line and leaves the preferences as they were, and the file is
// replaced in one step, readable by its owner only.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "headless/host.h"
#include "headless/prefs_control.h"
#include "sdk/container.h"
#include "sdk/module_entry.h"
#include "sdk/plugins.h"
#include "special_files.h"
#include "temp_dir.h"
#include "test_module.h"

namespace {

class PrefsFileTest : public ::testing::Test {
  protected:
    // Resetting here keeps a save stopped by StopSavingAfter from reaching the next test.
    void TearDown() override { headless::PrefsFileControl::Reset(); }

    // A host with the test module, reading file before the module starts.
    std::unique_ptr<headless::Host> Start(bool readOnly = false) {
        auto host = std::make_unique<headless::Host>();
        std::string error;
        EXPECT_TRUE(host->UsePreferencesFile(file, readOnly, &error)) << error;
        Attach(*host);
        return host;
    }
    static void Attach(headless::Host& host) {
        // Each attach starts the module from default TestModuleSwitches.
        Switches() = TestModuleSwitches{};
        std::string error;
        EXPECT_TRUE(host.AttachModule(c4d_main, BRUMOVIS_SOURCE_DIR "/tests/host/fixtures", &error))
            << error;
    }
    // Saving goes through the table's prefs.written entry rather than a Host method.
    static void Save(headless::Host& host) { host.Table()->prefs.written(); }

    // dir is declared before file, because file is initialised from dir and members are set up in
    // declaration order.
    TempDir dir;
    std::string file = dir.File("preferences");
};

TEST_F(PrefsFileTest, EveryKindOfValueSurvivesARestart) {
    // The explicit length makes the String hold exactly these bytes: a quote, a backslash, control
    // characters and DEL, all of which the file must escape and read back.
    const std::string awkward =
        std::string("quote\" back\\ line\n tab\t cr\r esc\x1b del\x7f ü", 38);
    {
        auto host = Start();
        BaseContainer* world = host->WorldPreferences();
        AutoContainer sub;
        sub->SetString(1000, String(awkward.c_str(), static_cast<Int64>(awkward.size())));
        sub->SetInt32(1, -7);
        sub->SetBool(2, true);
        sub->SetFloat(3, 0.1);
        sub->SetVector(4, Vector(1e-300, -2.5, 1e300));
        AutoContainer inner;
        inner->SetString(5, "");
        // A container nested in another, holding an empty string, checks that nesting and empty
        // values survive.
        sub->SetContainer(6, *inner);
        world->SetContainer(1037080, *sub);
        world->SetInt32(42, 42);
        Save(*host);
        EXPECT_EQ(host->PreferencesError(), "");
    }
    // A new host reading the same file stands in for a restart.
    auto host = Start();
    BaseContainer* sub = host->WorldPreferences()->GetContainerInstance(1037080);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::string(sub->GetString(1000).c_str(),
                          static_cast<size_t>(sub->GetString(1000).GetLength())),
              awkward);
    EXPECT_EQ(sub->GetInt32(1), -7);
    // The value stays a Bool rather than becoming an integer.
    EXPECT_EQ(sub->GetType(2), ValueType::Bool);
    EXPECT_TRUE(sub->GetBool(2));
    // 0.1 must compare exactly equal, so REAL values are written without loss; 1e-300 and 1e300
    // test the same at the extremes.
    EXPECT_EQ(sub->GetFloat(3), 0.1);
    EXPECT_EQ(sub->GetVector(4), Vector(1e-300, -2.5, 1e300));
    ASSERT_NE(sub->GetContainerInstance(6), nullptr);
    EXPECT_EQ(sub->GetContainerInstance(6)->GetType(5), ValueType::String);
    EXPECT_EQ(host->WorldPreferences()->GetInt32(42), 42);
}

TEST_F(PrefsFileTest, NoFileIsAnEmptyStartAndNothingIsWrittenUntilAsked) {
    auto host = Start();
    EXPECT_EQ(host->WorldPreferences()->GetType(1037080), ValueType::None);
    // Without a file, the preferences start empty and the file is not created until a save.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PrefsFileTest, DamagedFileIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", ":1: not a preferences file"},
        {"BRUMOVIS-PREFS 2\n", ":1: not a preferences file"},
        {"BRUMOVIS-PREFS 1\n1 LONG x\n", ":2: bad LONG value"},
        {"BRUMOVIS-PREFS 1\n1 LONG 99999999999\n", ":2: bad LONG value"},
        {"BRUMOVIS-PREFS 1\n1 BOOL 2\n", ":2: bad BOOL value"},
        {"BRUMOVIS-PREFS 1\n1 REAL 1.5x\n", ":2: bad REAL value"},
        {"BRUMOVIS-PREFS 1\n1 VECTOR 1 2\n", ":2: bad VECTOR value"},
        {"BRUMOVIS-PREFS 1\n1 STRING \"open\n", ":2: bad STRING value"},
        {"BRUMOVIS-PREFS 1\n1 STRING \"a\\q\"\n", ":2: bad STRING value"},
        {"BRUMOVIS-PREFS 1\n1 STRING \"\\x4\"\n", ":2: bad STRING value"},
        {"BRUMOVIS-PREFS 1\n1 LINK 3\n", ":2: unknown kind LINK"},
        {"BRUMOVIS-PREFS 1\nx STRING \"a\"\n", ":2: expected: ID KIND VALUE"},
        {"BRUMOVIS-PREFS 1\n1 STRING\n", ":2: no value"},
        {"BRUMOVIS-PREFS 1\n1 CONTAINER\n2 LONG 1\n", ":2: CONTAINER without END"},
        {"BRUMOVIS-PREFS 1\nEND\n", ":2: END without CONTAINER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir.Write("preferences", c.text);
        headless::Host host;
        Attach(host);
        // The value is set after the attach, so the refused load must leave it in place.
        host.WorldPreferences()->SetInt32(7, 7);
        std::string error;
        EXPECT_FALSE(host.UsePreferencesFile(file, false, &error));
        EXPECT_EQ(error, file + c.reason);
        EXPECT_EQ(host.WorldPreferences()->GetInt32(7), 7) << "what the host held stays";
    }
}

// Refused before anything is read and at once, as the scene reader refuses them: a pipe
// without a writer would hang the host, an endless device fill its memory.
TEST_F(PrefsFileTest, AnythingButARegularFileIsRefusedByWhatItIs) {
    SpecialFiles special;
    // SpecialFiles provides six kinds of non-regular file; each is refused with its own kind in
    // the error.
    ASSERT_EQ(special.All().size(), 6u);
    for (const SpecialFile& f : special.All()) {
        headless::Host host;
        Attach(host);
        host.WorldPreferences()->SetInt32(7, 7);
        std::string error;
        EXPECT_FALSE(host.UsePreferencesFile(f.path, false, &error));
        EXPECT_EQ(error, f.path + ": " + f.what + ", not a preferences file");
        EXPECT_EQ(host.WorldPreferences()->GetInt32(7), 7) << "what the host held stays";
    }
}

TEST_F(PrefsFileTest, AFileOfMoreThanOneMiBIsRefused) {
    // The limit is 1 MiB, 1048576 bytes: a file of exactly that size is read, and one byte more is
    // refused.
    constexpr std::size_t kLimit = std::size_t{1} << 20;
    struct Case {
        std::size_t size;
        bool read;
    };
    for (const Case& c : {Case{kLimit, true}, Case{kLimit + 1, false}, Case{8 * kLimit, false}}) {
        SCOPED_TRACE(c.size);
        // The header, then comment lines up to the size.
        std::string text = "BRUMOVIS-PREFS 1\n";
        while (text.size() < c.size) text.append(79, '#').push_back('\n');
        text.resize(c.size);
        dir.Write("preferences", text);
        headless::Host host;
        std::string error;
        EXPECT_EQ(host.UsePreferencesFile(file, false, &error), c.read);
        EXPECT_EQ(error,
                  c.read ? "" : file + ": larger than 1 MiB, too large for a preferences file");
    }
}

TEST_F(PrefsFileTest, SavedFileIsTheOwnersOnlyAndLeavesNoScratchBehind) {
    auto host = Start();
    host->WorldPreferences()->SetInt32(1, 1);
    Save(*host);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the owner may read and write the file, and the folder holds just that one entry, so no
    // scratch file is left.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PrefsFileTest, ACrashWhileSavingLeavesThePreviousFileWhole) {
    auto host = Start();
    host->WorldPreferences()->SetInt32(1, 1);
    Save(*host);
    host->WorldPreferences()->SetInt32(1, 2);
    host->WorldPreferences()->SetString(2, "a longer file than before");
    // The second save is stopped partway. An error is reported, and a console line starting
    // "preferences not saved: " is printed.
    headless::PrefsFileControl::StopSavingAfter(25);
    Save(*host);
    EXPECT_NE(host->PreferencesError(), "");
    EXPECT_EQ(host->Log().console.back().rfind("preferences not saved: ", 0), 0u);
    headless::PrefsFileControl::Reset();
    host.reset();  // one host at a time
    host = Start();
    // The next host finds the first save whole: key 1 is still 1 and key 2 is absent.
    EXPECT_EQ(host->WorldPreferences()->GetInt32(1), 1);
    EXPECT_EQ(host->WorldPreferences()->GetType(2), ValueType::None);
}

TEST_F(PrefsFileTest, ReadOnlyRunWritesNothing) {
    // In a read-only run, a save creates no file.
    auto host = Start(true);
    host->WorldPreferences()->SetInt32(1, 1);
    Save(*host);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PrefsFileTest, UnwritableFolderIsReported) {
    file = dir.File("no/such/folder/preferences");
    auto host = Start();
    host->WorldPreferences()->SetInt32(1, 1);
    Save(*host);
    // The error must start with the path asked for and say it "cannot be created".
    EXPECT_NE(host->PreferencesError().find("cannot be created"), std::string::npos)
        << host->PreferencesError();
    // The file asked for, not the scratch file the save would have made beside it.
    EXPECT_EQ(host->PreferencesError().rfind(file + ": ", 0), 0u) << host->PreferencesError();
}

// A link keeps its place: the file it names is replaced, from a scratch file beside that file
// (so also across folders); and a name the file system takes is saved whatever its length.
TEST_F(PrefsFileTest, ALinkKeepsItsPlaceAndANameOfAnyLengthIsSaved) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "real");
    fs::create_directories(dir.path() / "links");
    struct Case {
        std::string path;
        std::string named;
    };
    // A name of 255 bytes, the longest that many file systems take.
    const std::string longName(255, 'p');
    // The relative target resolves from links/ to real/p.
    fs::create_symlink("../real/p", dir.File("links/p"));
    const Case cases[] = {{dir.File("links/p"), dir.File("real/p")},
                          {dir.File(longName), dir.File(longName)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        file = c.path;
        auto host = Start();
        host->WorldPreferences()->SetInt32(1, 1);
        Save(*host);
        EXPECT_EQ(host->PreferencesError(), "");
        host.reset();
        host = Start();
        EXPECT_EQ(host->WorldPreferences()->GetInt32(1), 1);
        // symlink_status does not follow links, so this checks that the named file itself is now a
        // regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.named)));
    }
    // The link stays a link, and each folder holds one entry, so no scratch file is left in
    // either.
    EXPECT_TRUE(fs::is_symlink(dir.File("links/p")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "links"), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), {}), 1);
}

}  // namespace
