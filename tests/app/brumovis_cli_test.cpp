// SPDX-License-Identifier: MIT
// The brumovis command, run as a user runs it.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "headless/host.h"
#include "las_fixture.h"
#include "temp_dir.h"

namespace {

// The version line must reach stdout exactly once, and stderr must stay empty, so the module's
// console does not repeat the line there.
TEST(BrumovisCli, VersionPrintsTheModulesLineOnce) {
    CliResult r = RunBrumovis({"--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Brumovis Version 1.44 installed...\n");
    EXPECT_EQ(r.err, "");
}

// Every way of asking for help prints usage, options and exit codes on stdout and exits 0.
TEST(BrumovisCli, HelpNamesUsageOptionsAndExitCodes) {
    // Each way of asking for help is paired with the usage line that must open stdout. The general
    // forms share one line, while a command's help shows its own.
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    } cases[] = {
        {{"-h"}, "usage: brumovis [--module PATH] COMMAND [ARGS]"},
        {{"--help"}, "usage: brumovis [--module PATH] COMMAND [ARGS]"},
        {{"help"}, "usage: brumovis [--module PATH] COMMAND [ARGS]"},
        {{"load", "--help"},
         "usage: brumovis [--module PATH] load FILE_OR_FOLDER... -o SCENE [--set NAME=VALUE ...] "
         "[--voxel]"},
        {{"export", "-h"}, "usage: brumovis [--module PATH] export SCENE OUT.ASC"},
        {{"help", "info"}, "usage: brumovis [--module PATH] info SCENE"},
        {{"params", "--help"}, "usage: brumovis [--module PATH] params"},
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.usage;
        // rfind with position 0 is a starts-with test, so the usage line has to be stdout's first
        // line.
        EXPECT_EQ(r.out.rfind(c.usage + "\n", 0), 0u) << r.out;
        EXPECT_TRUE(r.OutHas("exit codes:")) << r.out;
        // The exit-code table must describe code 2, the partial-success outcome.
        EXPECT_TRUE(
            r.OutHas("  2  the output was written, but some input gave no points or was "
                     "read only in part"))
            << r.out;
        EXPECT_EQ(r.err, "") << c.usage;
    }
    // Single lines of the option table are checked in full: the general help points to per-command
    // help, and load's help explains -o.
    EXPECT_TRUE(RunBrumovis({"--help"})
                    .OutHas("  -h, --help        print this help; brumovis "
                            "COMMAND --help for one command"));
    EXPECT_TRUE(RunBrumovis({"load", "--help"})
                    .OutHas("  -o SCENE          the scene file to write; refused when it is one "
                            "of the inputs, and"));
}

// params reads names, types, ranges and defaults from the description the module ships.
TEST(BrumovisCli, ParamsListsTheDescribedParameters) {
    // ASSERT stops here on failure, because the line checks below mean nothing without a listing.
    CliResult r = RunBrumovis({"params"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Finds the first line that starts with the name and a space, so PCLOUD_SIZE cannot match a
    // longer name that begins with it. An absent name gives an empty text, which fails the
    // comparison and shows the expected line.
    auto line = [&](const std::string& name) {
        for (const std::string& l : r.OutLines())
            if (l.rfind(name + " ", 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ(line("PCLOUD_LOAD_NTH"),
              "PCLOUD_LOAD_NTH          LONG    1           1 to 100000  \"Load Every Nth Point\"");
    EXPECT_EQ(line("PCLOUD_SIZE"),
              "PCLOUD_SIZE              REAL    200         at least 0.001 (metre)  \"Display "
              "Size\"");
    EXPECT_EQ(line("PCLOUD_INFO_TOTAL"),
              "PCLOUD_INFO_TOTAL        STRING  -           shown only  \"Points\"");
    // Only part of the colour mode's line is checked: its value list must begin with 0 Point
    // Colour and 1 Red.
    EXPECT_NE(line("PCLOUD_COLOR_MODE").find("0 Point Colour; 1 Red;"), std::string::npos);
    EXPECT_EQ(r.OutLines().size(), 42u);  // the header and the 41 described parameters
}

TEST(BrumovisCli, BadUsageExitsWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "brumovis: unknown option --bogus"},
        {{"frobnicate"}, "brumovis: unknown command frobnicate"},
        {{"info"}, "brumovis: usage: brumovis info SCENE"},
        {{"info", "/nonexistent/x.scn"},
         "brumovis: /nonexistent/x.scn: cannot be opened: no such file or folder"},
        {{"--module", "/nonexistent/m.so", "--version"}, "brumovis: cannot load module"},
        // Words past what a command takes are refused, not passed over.
        {{"help", "load", "extra"}, "brumovis: usage: brumovis help [COMMAND]"},
        {{"--version", "load"}, "brumovis: usage: brumovis [--module PATH] --version"},
    };
    // Every bad invocation exits 1, puts its message at the very start of stderr and writes
    // nothing to stdout.
    for (const Case& c : cases) {
        CliResult r = RunBrumovis(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.ErrStarts(c.message)) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
}

// One parser for every command: each fault is worded once, whichever command it is
// in, and a missing argument shows the command's usage line from the help's table.
TEST(BrumovisCli, EveryCommandWordsEachFaultTheSameWay) {
    // Neither file is ever created, so each fault must be found while parsing, before anything is
    // read or written.
    TempDir dir;
    const std::string s = dir.File("s.scn"), png = dir.File("o.png");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"render", s, "-o"}, "brumovis: -o needs a value"},
        {{"view", s, "-o"}, "brumovis: -o needs a value"},
        {{"record", s, "--button", "1", "-o"}, "brumovis: -o needs a value"},
        {{"load", s, "-o"}, "brumovis: -o needs a value"},
        {{"prefs", "--prefs"}, "brumovis: --prefs needs a value"},
        {{"--module"}, "brumovis: --module needs a value"},
        {{"render", s, "-o", png, "--bogus"}, "brumovis: unknown option --bogus"},
        {{"view", s, "-o", png, "--bogus"}, "brumovis: unknown option --bogus"},
        {{"record", s, "--bogus"}, "brumovis: unknown option --bogus"},
        {{"prefs", "--bogus"}, "brumovis: unknown option --bogus"},
        {{"check-update", "--bogus"}, "brumovis: unknown option --bogus"},
        {{"export", s, png, "--bogus"}, "brumovis: unknown option --bogus"},
        {{"load", s, "-o", png, "--set", "X"}, "brumovis: --set takes NAME=VALUE, not X"},
        {{"view", s, "-o", png, "--set", "X"}, "brumovis: --set takes NAME=VALUE, not X"},
        {{"prefs", "--set", "X"}, "brumovis: --set takes NAME=VALUE, not X"},
        {{"render", s, "-o", png, "--size", "0x1"},
         "brumovis: --size takes WxH (1 to 8192 each), not 0x1"},
        {{"view", s, "-o", png, "--size", "9000x1"},
         "brumovis: --size takes WxH (1 to 8192 each), not 9000x1"},
        {{"render", s, "-o", png, "--threads", "0"},
         "brumovis: --threads takes a count from 1 to 1024, not 0"},
        {{"record", s, "--button", "3", "-o", png}, "brumovis: --button takes 1 or 2, not 3"},
        {{"render", s, "-o", png, "-o", png}, "brumovis: -o may be given only once"},
        // One setting twice is an option given twice, whatever the values.
        {{"load", s, "-o", png, "--set", "PCLOUD_SIZE=1", "--set", "PCLOUD_SIZE=2"},
         "brumovis: --set PCLOUD_SIZE may be given only once"},
        {{"view", s, "-o", png, "--set", "PCLOUD_SIZE=1", "--set", "PCLOUD_FRACTION=1", "--set",
          "PCLOUD_SIZE=1"},
         "brumovis: --set PCLOUD_SIZE may be given only once"},
        {{"prefs", "--set", "PREFS_GEO_SERVICE=", "--set", "PREFS_GEO_SERVICE=x"},
         "brumovis: --set PREFS_GEO_SERVICE may be given only once"},
        {{"check-update", "--yes", "--no"}, "brumovis: --yes and --no exclude each other"},
        {{"render", s},
         "brumovis: usage: brumovis render SCENE -o RENDER.png [--size WxH] [--threads N]"},
        {{"render", s, s, "-o", png},
         "brumovis: usage: brumovis render SCENE -o RENDER.png [--size WxH] [--threads N]"},
        {{"view", "-o", png},
         "brumovis: usage: brumovis view SCENE -o VIEW.png [--size WxH] [--set NAME=VALUE ...]"},
        {{"record", s, "-o", png}, "brumovis: usage: brumovis record SCENE --button 1|2 -o SCENE2"},
        {{"prefs", "extra"},
         "brumovis: usage: brumovis prefs [--prefs FILE] [--set NAME=VALUE ...]"},
    };
    for (const Case& c : cases) {
        CliResult r = RunBrumovis(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        // ErrHas is used rather than ErrStarts because stderr may open with the module's console
        // line, as the damaged-object test expects.
        EXPECT_TRUE(r.ErrHas(c.message)) << c.message << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
    // The folder staying empty shows that no refused command wrote an output first.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Names and texts from a scene file reach the terminal with their control characters
// escaped.
TEST(BrumovisCli, InfoEscapesWhatTheSceneHolds) {
    TempDir dir;
    {
        // The host lives only inside the block, so it is gone before the command reads the saved
        // scene.
        headless::Host host;
        BaseDocument* doc = host.NewDocument();
        BaseObject* null = host.CreateObject(doc, Onull);
        // The name carries a title-setting sequence, a bell, a line break, fake quotes, a C1 byte
        // and a non-UTF-8 byte. The literal breaks before 2J because a hex escape would otherwise
        // take the 2 as one of its digits.
        host.Table()->node.setName(null,
                                   "evil\x1b]0;owned\x07\nobject \"fake\"\x9b"
                                   "2J\xff");
        HostValue v;
        v.type = ValueType::String;
        // A string parameter that would clear the screen if it were printed raw.
        v.s = "\x1b[2J26915";
        DescID id(1601);
        host.Table()->node.setParameter(null, &id, &v, 0);
        std::string error;
        ASSERT_TRUE(host.SaveScene(doc, dir.File("s.scn"), &error)) << error;
    }
    CliResult r = RunBrumovis({"info", dir.File("s.scn")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // None of the raw control bytes may appear anywhere on stdout.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_EQ(r.out.find('\x9b'), std::string::npos);
    // Each bad byte becomes \xHH, while the quotes inside the name stay as they are. Type 5140 is
    // what info prints for the Onull object, here and in the listing test.
    EXPECT_TRUE(
        r.OutHas("object \"evil\\x1b]0;owned\\x07\\x0aobject \"fake\"\\x9b2J\\xff\" type 5140"))
        << r.out;
    // Parameter lines are indented under their object, and string values are shown quoted.
    EXPECT_TRUE(r.OutHas("  1601 = \"\\x1b[2J26915\"")) << r.out;
}

// Every path a command prints reaches the terminal escaped, on either stream: the name of a
// received file cannot drive the terminal.
TEST(BrumovisCli, EveryPrintedPathIsEscaped) {
    TempDir dir;
    // An escape sequence, a C1 control as a single byte and in UTF-8, a byte that is no UTF-8.
    const std::string raw = "r\x1b]0;x\x07\x9b\xc2\x9b\xff";
    // The same name as every output line must print it, with each offending byte escaped.
    const std::string shown = "r\\x1b]0;x\\x07\\x9b\\xc2\\x9b\\xff";
    std::filesystem::create_directory(dir.path() / raw);
    // in is the raw folder with a trailing slash, and as is its expected printed form. Both rely
    // on the temporary folder's own path printing unchanged.
    const std::string in = dir.File(raw) + "/", as = dir.File(shown) + "/";
    const std::string scene = in + "s.scn";
    // A two-point text file is loaded into a scene inside the raw folder, giving the later
    // commands something to read.
    ASSERT_EQ(
        RunBrumovis({"load", dir.Write(raw + "/a.xyz", "1 2 3\n4 5 6\n"), "-o", scene}).exitCode,
        0);
    // A three-point LAS file whose own name repeats the raw text, with the fixture's point data
    // left as made.
    WriteLasFixture(dir, raw + "/" + raw + ".las", 3, 0, [](int, laswriter::PointData&) {});
    // For lasdump reading an existing file, the line names only the file, escaped. For a missing
    // file it names the whole path.
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string starts, ends;  // of a line on the stream it goes to
        // Set only for the case whose line goes to stderr and whose exit code is 1.
        bool onErr = false;
    } cases[] = {
        {"app/brumovis",
         {"load", in + "a.xyz", "-o", in + "l.scn"},
         "saved " + as + "l.scn: 2 points in 1 block",
         ""},
        {"app/brumovis", {"info", scene}, "scene " + as + "s.scn", ""},
        {"app/brumovis", {"export", scene, in + "e.ASC"}, "saved " + as + "e.ASC", ""},
        {"app/brumovis",
         {"view", scene, "-o", in + "v.png", "--size", "32x24"},
         "wrote " + as + "v.png (32 x 24)",
         ""},
        {"app/brumovis",
         {"render", scene, "-o", in + "r.png", "--size", "16x12"},
         "rendered 16x12 in ",
         " s: " + as + "r.png"},
        {"app/brumovis",
         {"record", scene, "--button", "1", "-o", in + "rec.scn"},
         "saved " + as + "rec.scn: ",
         " blocks"},
        {"app/brumovis", {"prefs", "--prefs", in + "p"}, "preferences " + as + "p", ""},
        {"app/brumovis", {"demo", in + "demo"}, "demo folder: " + as + "demo", ""},
        {"lasread/lasdump", {in + raw + ".las"}, "file " + shown + ".las", ""},
        {"lasread/lasdump",
         {in + raw + "-gone.las"},
         "lasdump: " + as + shown + "-gone.las: cannot open: ",
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starts);
        // RunBuilt runs any built program, so the LAS dumper is checked in the same way as the
        // main command.
        CliResult r = RunBuilt(c.program, c.args);
        EXPECT_EQ(r.exitCode, c.onErr ? 1 : 0) << r.err;
        bool found = false;
        // Looks for a line on the chosen stream that starts with starts and ends with ends; an
        // empty ends matches any ending.
        for (const std::string& line : c.onErr ? r.ErrLines() : r.OutLines())
            found =
                found || (line.rfind(c.starts, 0) == 0 && line.size() >= c.ends.size() &&
                          line.compare(line.size() - c.ends.size(), c.ends.size(), c.ends) == 0);
        EXPECT_TRUE(found) << c.starts << "\n" << r.out << r.err;
        // Nothing of the name reaches either stream raw.
        for (const std::string& stream : {r.out, r.err})
            for (const char* control : {"\x1b", "\x07", "\x9b", "\xff"})
                EXPECT_EQ(stream.find(control), std::string::npos) << stream;
    }
}

// A scene file's bytes with its header's body length and checksum made good again.
std::string Resealed(std::string scene) {
    constexpr std::size_t kHeader = 24;  // magic, version, body length, CRC-32 of the body
    // For example, a 1000-byte file gets a body length of 976.
    const std::uint64_t body = scene.size() - kHeader;
    // zlib's crc32 seeded with 0 gives the plain CRC-32 of the body alone.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(scene.data()) + kHeader, static_cast<uInt>(body)));
    // The body length fills bytes 12 to 19 and the CRC fills bytes 20 to 23, both written in the
    // machine's byte order.
    std::memcpy(&scene[12], &body, 8);
    std::memcpy(&scene[20], &crc, 4);
    return scene;
}

// A host's error result that names an object of the scene (here: its points cannot be read
// back, as when memory runs short) shows the name escaped.
TEST(BrumovisCli, AnErrorNamingAnObjectOfTheSceneIsEscaped) {
    TempDir dir;
    const std::string scene = dir.File("s.scn");
    // Three points make one block with a count of 3 and nine position values.
    ASSERT_EQ(
        RunBrumovis({"load", dir.Write("a.xyz", "1 2 3\n4 5 6\n7 8 9\n"), "-o", scene}).exitCode,
        0);
    std::string bytes = Slurp(scene);
    // The one block's count, an Int32 (kind 1) of 3, comes just before the array of its
    // positions (a kind byte, type code 5, 4 bytes each, 9 of them); a count of 0 is refused.
    const std::string count("\x01\x03\0\0\0", 5),
        positions("\x05\0\0\0\x04\0\0\0\x09\0\0\0\0\0\0\0", 16);
    const std::size_t array = bytes.find(positions);
    // The count must sit 6 bytes before the array, which confirms the match is this block's
    // positions and not a chance pattern elsewhere.
    ASSERT_TRUE(array != std::string::npos && array >= 6 &&
                bytes.compare(array - 6, 5, count) == 0);
    // Byte array-5 holds the count's value 3, just after its kind byte. Zeroing it makes the count
    // 0, which the reader refuses, so the object's points cannot be read back.
    bytes[array - 5] = 0;
    // The object's name, a text after its 8-byte length.
    const std::string name = "Brumovis Point Cloud";
    const std::string evil =
        "cloud\x1b]0;owned\x07\x9b"
        "2J\nbrumovis: fake\xff";
    const std::size_t at = bytes.find(name);
    // The name must be preceded by its 8-byte length, so the match has to start at least 8 bytes
    // in.
    ASSERT_TRUE(at != std::string::npos && at >= 8);
    // The injected name is 34 bytes against the 20 it replaces, so the length field is rewritten
    // to match.
    const std::uint64_t length = evil.size();
    bytes.replace(at, name.size(), evil);
    std::memcpy(&bytes[at - 8], &length, 8);
    // Resealing makes the header's length and checksum agree again, so the damage reaches the
    // object reader instead of failing the file check.
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << Resealed(bytes);

    CliResult r = RunBrumovis({"info", scene});
    EXPECT_EQ(r.exitCode, 1);
    // Stderr is exactly the console line and one error line: the escaped line break keeps the fake
    // prefix on the same line as the real one.
    EXPECT_EQ(r.err,
              "Brumovis Version 1.44 installed...\n"
              "brumovis: " +
                  scene +
                  ": object \"cloud\\x1b]0;owned\\x07\\x9b2J\\x0abrumovis: fake\\xff\" could "
                  "not be read\n");
}

TEST(BrumovisCli, InfoListsObjectsAndParameters) {
    TempDir dir;
    {
        headless::Host host;
        BaseDocument* doc = host.NewDocument();
        BaseObject* null = host.CreateObject(doc, Onull);
        // The camera is made as the null's child, so info lists it indented beneath the null's
        // parameters.
        host.CreateObject(doc, Ocamera, null);
        HostValue v;
        v.type = ValueType::Float;
        v.f = 2.5;
        DescID id(1009);
        host.Table()->node.setParameter(null, &id, &v, 0);
        std::string error;
        ASSERT_TRUE(host.SaveScene(doc, dir.File("s.scn"), &error)) << error;
    }
    CliResult r = RunBrumovis({"info", dir.File("s.scn")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto lines = r.OutLines();
    ASSERT_GE(lines.size(), 4u) << r.out;
    // lines[0] is the scene header; the null, its parameter and then its child follow in that
    // order.
    EXPECT_EQ(lines[1], "object \"Null\" type 5140");
    EXPECT_EQ(lines[2], "  1009 = 2.5");
    EXPECT_EQ(lines[3], "  object \"Camera\" type 5103");
}

// Standard output carries the report alone; the module's console goes to standard error.
TEST(BrumovisCli, InfoOutputHoldsTheReportAlone) {
    TempDir dir;
    {
        headless::Host host;
        std::string error;
        ASSERT_TRUE(host.SaveScene(host.NewDocument(), dir.File("s.scn"), &error)) << error;
    }
    CliResult r = RunBrumovis({"info", dir.File("s.scn")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // An empty document gives exactly two report lines, and the console's version line goes only
    // to stderr.
    EXPECT_EQ(r.out, "scene " + dir.File("s.scn") + "\nvoxel effects: 0\n");
    EXPECT_EQ(r.err, "Brumovis Version 1.44 installed...\n");
}

TEST(BrumovisCli, DamagedSceneIsRefused) {
    TempDir dir;
    // The 15-byte content is shorter than the 24-byte header, so the file is refused. Only the
    // message's prefix is checked.
    CliResult r = RunBrumovis({"info", dir.Write("bad.scn", "BRUMSCN1garbage")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("brumovis: "), std::string::npos);
}

}  // namespace
