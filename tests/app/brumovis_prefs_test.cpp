// SPDX-License-Identifier: MIT
// brumovis prefs and check-update, run as a user runs them, against an update service on
// 127.0.0.1.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_runner.h"
#include "loopback_server.h"
#include "temp_dir.h"

namespace {

constexpr char kUpdateTarget[] = "/php/send/mail/update.php";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BrumovisPrefs : public ::testing::Test {
  protected:
    CliResult Prefs(std::vector<std::string> args) {
        args.insert(args.begin(), {"prefs", "--prefs", file});
        return RunBrumovis(args);
    }
    CliResult CheckUpdate(std::vector<std::string> args) {
        args.insert(args.begin(), {"check-update", "--prefs", file});
        return RunBrumovis(args);
    }

    TempDir dir;
    std::string file = dir.File("preferences");
};

TEST_F(BrumovisPrefs, ShowsThePageAndKeepsWhatIsSet) {
    CliResult first = Prefs({});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "preferences " + file +
                             "\n"
                             "  PREFS_VERSION = \"1.44\"\n"
                             "  PREFS_ORDER_REFERENCE: not set\n"
                             "  PREFS_UPDATE_SERVICE = \"https://www.brumovis.com\"\n"
                             "  PREFS_GEO_SERVICE = \"https://utility.arcgisonline.com\"\n");
    CliResult set =
        Prefs({"--set", "PREFS_ORDER_REFERENCE=ORD 17&secret", "--set",
               "PREFS_UPDATE_SERVICE=http://127.0.0.1:9", "--set", "PREFS_GEO_SERVICE="});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // A later run reads them back; the reference shows only as set.
    CliResult again = Prefs({});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    auto lines = again.OutLines();
    ASSERT_EQ(lines.size(), 5u) << again.out;
    EXPECT_EQ(lines[2], "  PREFS_ORDER_REFERENCE: set");
    EXPECT_EQ(lines[3], "  PREFS_UPDATE_SERVICE = \"http://127.0.0.1:9\"");
    EXPECT_EQ(lines[4], "  PREFS_GEO_SERVICE = \"\"");
    for (const CliResult* r : {&first, &set, &again}) {
        EXPECT_EQ(r->out.find("secret"), std::string::npos);
        EXPECT_EQ(r->err.find("secret"), std::string::npos);
    }
}

TEST_F(BrumovisPrefs, BadInputIsRefusedAndTheFileKept) {
    ASSERT_EQ(Prefs({"--set", "PREFS_ORDER_REFERENCE=kept"}).exitCode, 0);
    const std::string before = Slurp(file);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--set", "PREFS_ORDER_REFERENCE=lost", "--set", "NO_SUCH=1"},
         "brumovis: the preferences page has no parameter NO_SUCH"},
        {{"--set", "=1"}, "brumovis: --set takes NAME=VALUE"},
        {{"--set"}, "brumovis: --set needs a value"},
        {{"--yes"}, "brumovis: unknown argument --yes"},
    };
    for (const Case& c : cases) {
        CliResult r = Prefs(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.ErrStarts(c.message)) << r.err;
    }
    EXPECT_EQ(Slurp(file), before);
}

TEST_F(BrumovisPrefs, DamagedFileIsNamedAndLeftAlone) {
    dir.Write("preferences", "BRUMOVIS-PREFS 1\n1 LONG x\n");
    for (const CliResult& r : {Prefs({}), CheckUpdate({"--yes"})}) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "brumovis: " + file + ":2: bad LONG value\n");
    }
    EXPECT_EQ(Slurp(file), "BRUMOVIS-PREFS 1\n1 LONG x\n");
}

TEST_F(BrumovisPrefs, WithoutAFileThePreferencesLiveInTheConfigFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string old = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    CliResult r = RunBrumovis({"prefs", "--set", "PREFS_GEO_SERVICE="});
    if (saved)
        setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected = (dir.path() / "brumovis" / "preferences").string();
    EXPECT_NE(r.out.find("preferences " + expected + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(expected));
}

class BrumovisCheckUpdate : public BrumovisPrefs {
  protected:
    void SetUp() override {
        server.Routes().Get(
            kUpdateTarget, [this](const httplib::Request& req, httplib::Response& res) {
                res.set_content(req.has_param("reference_no") ? "sent" : version, "text/plain");
            });
        ASSERT_TRUE(server.Start());
    }
    std::vector<std::string> Targets() const {
        std::vector<std::string> out;
        for (const RecordedRequest& r : server.Requests()) out.push_back(r.target);
        return out;
    }

    std::string version = "1.45";
    LoopbackServer server;
};

TEST_F(BrumovisCheckUpdate, DialogsAreShownAndAnswered) {
    const std::string question = "question: Do you want to download Brumovis 1.45";
    const std::string sent =
        "message: An email, with a download link, has been sent. (to the email address used for "
        "your order)";
    const std::string link =
        std::string(kUpdateTarget) + "?reference_no=A%26B%3DC%20%C3%BC&product_id=4693085";
    struct Case {
        std::string version;
        std::vector<std::string> answer;
        std::vector<std::string> dialogs;
        std::vector<std::string> targets;
    } cases[] = {
        {"1.45", {"--yes"}, {question, "answer: yes", sent}, {kUpdateTarget, link}},
        {"1.45", {"--no"}, {question, "answer: no"}, {kUpdateTarget}},
        {"1.45", {}, {question, "answer: no"}, {kUpdateTarget}},
        {"1.44",
         {"--yes"},
         {"message: You already have the latest version of Brumovis"},
         {kUpdateTarget}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version + (c.answer.empty() ? "" : " " + c.answer[0]));
        version = c.version;
        size_t before = server.Requests().size();
        std::vector<std::string> args = {"--address", server.Address(), "--reference", "A&B=C ü"};
        args.insert(args.end(), c.answer.begin(), c.answer.end());
        CliResult r = CheckUpdate(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.OutLines(), c.dialogs);  // the module's console line is on stderr
        auto targets = Targets();
        EXPECT_EQ(
            std::vector<std::string>(targets.begin() + static_cast<long>(before), targets.end()),
            c.targets);
        EXPECT_EQ(r.out.find("A&B"), std::string::npos);
    }
    // The address and reference held for those runs only.
    EXPECT_EQ(Slurp(file).find("A&B"), std::string::npos);
    EXPECT_EQ(Slurp(file).find("127.0.0.1"), std::string::npos);
}

TEST_F(BrumovisCheckUpdate, StoredSettingsAreUsed) {
    ASSERT_EQ(Prefs({"--set", "PREFS_ORDER_REFERENCE=ORD-17", "--set",
                     "PREFS_UPDATE_SERVICE=" + server.Address()})
                  .exitCode,
              0);
    version = "1.44";
    CliResult r = CheckUpdate({});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Targets(), std::vector<std::string>{kUpdateTarget});
}

TEST_F(BrumovisCheckUpdate, OffOrUnansweredSaysSo) {
    CliResult off = CheckUpdate({"--address", "", "--reference", "ORD-17"});
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_NE(off.out.find("message: The update check is off: no update service address is set.\n"),
              std::string::npos)
        << off.out;
    RefusingPort closed;
    CliResult silent = CheckUpdate({"--address", closed.Address(), "--reference", "ORD-17"});
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_NE(silent.out.find("nothing to show"), std::string::npos) << silent.out;
    CliResult noReference = CheckUpdate({"--address", server.Address()});
    EXPECT_EQ(noReference.exitCode, 1);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
