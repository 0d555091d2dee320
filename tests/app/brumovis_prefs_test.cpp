// SPDX-License-Identifier: MIT
// brumovis prefs and check-update, run as a user runs them, against an update service on
// 127.0.0.1.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_runner.h"
#include "loopback_server.h"
#include "temp_dir.h"
#include "update_service.h"

namespace {

// The one path the fake services answer on. The version request uses it bare, and the link request
// adds a query with the order reference, so Targets() can be compared with the bare path or with
// the full link.
constexpr char kUpdateTarget[] = "/php/send/mail/update.php";

// Each test gets its own temporary folder, and every command is pointed at a preferences file
// inside it with --prefs, so no run reads or writes the real configuration folder.
class BrumovisPrefs : public ::testing::Test {
  protected:
    CliResult Prefs(std::vector<std::string> args) {
        args.insert(args.begin(), {"prefs", "--prefs", file});
        return RunBrumovis(args);
    }
    // Same as Prefs, for check-update; the failure tests rely on the --prefs file being absent
    // unless a test wrote it.
    CliResult CheckUpdate(std::vector<std::string> args) {
        args.insert(args.begin(), {"check-update", "--prefs", file});
        return RunBrumovis(args);
    }

    TempDir dir;
    std::string file = dir.File("preferences");
};

// The first run finds no file, so the page shows the built-in values, and the order reference
// shows as not set.
TEST_F(BrumovisPrefs, ShowsThePageAndKeepsWhatIsSet) {
    CliResult first = Prefs({});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "preferences " + file +
                             "\n"
                             "  PREFS_VERSION = \"1.44\"\n"
                             "  PREFS_ORDER_REFERENCE: not set\n"
                             "  PREFS_UPDATE_SERVICE = \"\"\n"
                             "  PREFS_GEO_SERVICE = \"https://utility.arcgisonline.com\"\n");
    // All three are set in one run. The reference holds "&" and a word that must never come back
    // on either stream, checked below for all three runs.
    CliResult set =
        Prefs({"--set", "PREFS_ORDER_REFERENCE=ORD 17&secret", "--set",
               "PREFS_UPDATE_SERVICE=http://127.0.0.1:9", "--set", "PREFS_GEO_SERVICE="});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // A later run reads them back; the reference shows only as set.
    CliResult again = Prefs({});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    auto lines = again.OutLines();
    // One header line plus four parameters gives 5 lines, so lines[2] to lines[4] are the three
    // settable parameters in page order.
    ASSERT_EQ(lines.size(), 5u) << again.out;
    EXPECT_EQ(lines[2], "  PREFS_ORDER_REFERENCE: set");
    EXPECT_EQ(lines[3], "  PREFS_UPDATE_SERVICE = \"http://127.0.0.1:9\"");
    EXPECT_EQ(lines[4], "  PREFS_GEO_SERVICE = \"\"");
    for (const CliResult* r : {&first, &set, &again}) {
        EXPECT_EQ(r->out.find("secret"), std::string::npos);
        EXPECT_EQ(r->err.find("secret"), std::string::npos);
    }
}

// The file is made first, so a bad run that wrote anything would change its bytes. The first case
// pairs a good set with an unknown name, so a partial save would also show.
TEST_F(BrumovisPrefs, BadInputIsRefusedAndTheFileKept) {
    ASSERT_EQ(Prefs({"--set", "PREFS_ORDER_REFERENCE=kept"}).exitCode, 0);
    const std::string before = Slurp(file);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--set", "PREFS_ORDER_REFERENCE=lost", "--set", "NO_SUCH=1"},
         "brumovis: the preferences page has no parameter NO_SUCH"},
        {{"--set", "=1"}, "brumovis: --set takes NAME=VALUE, not =1"},
        {{"--set"}, "brumovis: --set needs a value"},
        {{"--yes"}, "brumovis: unknown option --yes"},
    };
    // Each case must exit 1 with its message first on standard error. The file is compared once
    // after the loop, so none of the four may have written.
    for (const Case& c : cases) {
        CliResult r = Prefs(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.ErrStarts(c.message)) << r.err;
    }
    EXPECT_EQ(Slurp(file), before);
}

// The second line of the file holds a LONG value that does not parse. Both commands must name the
// file with ":2" and leave the bytes as they were.
TEST_F(BrumovisPrefs, DamagedFileIsNamedAndLeftAlone) {
    dir.Write("preferences", "BRUMOVIS-PREFS 1\n1 LONG x\n");
    // Both commands run while the list is built, before the loop checks either result.
    for (const CliResult& r : {Prefs({}), CheckUpdate({"--yes"})}) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "brumovis: " + file + ":2: bad LONG value\n");
    }
    EXPECT_EQ(Slurp(file), "BRUMOVIS-PREFS 1\n1 LONG x\n");
}

TEST_F(BrumovisPrefs, WithoutAFileThePreferencesLiveInTheConfigFolder) {
    // The variable is restored by hand right after the one run, before any ASSERT can return early
    // and leave it pointing at the temporary folder.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string old = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    CliResult r = RunBrumovis({"prefs", "--set", "PREFS_GEO_SERVICE="});
    if (saved)
        setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With no --prefs, the file is XDG_CONFIG_HOME/brumovis/preferences, and the run both reports
    // that path and makes it.
    std::string expected = (dir.path() / "brumovis" / "preferences").string();
    EXPECT_NE(r.out.find("preferences " + expected + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(expected));
}

// Showing the page writes nothing; a field shown only is refused as load refuses one;
// a save that cannot be made names the file asked for; the help names the file there is.
TEST_F(BrumovisPrefs, ShowingWritesNothingAndShownOnlyFieldsAreRefused) {
    // Showing the page when no file exists must not create one.
    CliResult shown = Prefs({});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(Prefs({"--set", "PREFS_GEO_SERVICE="}).exitCode, 0);
    const std::string before = Slurp(file);
    // An hour old: a rewrite would make it new.
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // The stamp is taken after it was moved an hour back. A rewrite, even with the same bytes,
    // would set it to now and fail the comparison below.
    const auto stamp = std::filesystem::last_write_time(file);
    ASSERT_EQ(Prefs({}).exitCode, 0);
    EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
    EXPECT_EQ(Slurp(file), before);

    // A set of a shown-only field exits 1 and leaves the file's bytes untouched.
    CliResult version = Prefs({"--set", "PREFS_VERSION=9.9"});
    EXPECT_EQ(version.exitCode, 1);
    EXPECT_TRUE(version.ErrHas("brumovis: PREFS_VERSION is shown only and cannot be set"))
        << version.err;
    EXPECT_EQ(Slurp(file), before);

    // A folder that is a plain file: the save cannot be made where the file was asked for.
    const std::string plain = dir.Write("plain", "x");
    // The parent "plain" is a regular file, so the save cannot be made. The error must name the
    // path asked for, not a scratch name such as "/.preferences" beside it.
    CliResult unsaved =
        RunBrumovis({"prefs", "--prefs", plain + "/preferences", "--set", "PREFS_GEO_SERVICE="});
    EXPECT_EQ(unsaved.exitCode, 1);
    EXPECT_TRUE(unsaved.ErrStarts("brumovis: " + plain + "/preferences: cannot be written"))
        << unsaved.err;
    EXPECT_EQ(unsaved.err.find("/.preferences"), std::string::npos) << unsaved.err;

    // The help must name the file as brumovis/preferences; "brumovis/prefs " with a space after it
    // would be a different file name.
    CliResult help = RunBrumovis({"prefs", "--help"});
    EXPECT_NE(help.out.find("brumovis/preferences"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("brumovis/prefs "), std::string::npos) << help.out;
}

// Adds a loopback update service. The handler reads version, status, linkStatus and linkLocation
// each time a request comes in, so a test changes these fields between runs to change the answers.
class BrumovisCheckUpdate : public BrumovisPrefs {
  protected:
    void SetUp() override {
        // A request with a reference_no parameter is taken for the link request. It is redirected
        // when linkLocation is set, or else answered with linkStatus and "sent". Every other
        // request gets status with version as its body.
        server.Routes().Get(kUpdateTarget,
                            [this](const httplib::Request& req, httplib::Response& res) {
                                const bool link = req.has_param("reference_no");
                                if (link && !linkLocation.empty())
                                    return res.set_redirect(linkLocation);
                                res.status = link ? linkStatus : status;
                                res.set_content(link ? "sent" : version, "text/plain");
                            });
        // An ASSERT in SetUp stops the test when the server cannot start, so no test body runs
        // against a dead address.
        ASSERT_TRUE(server.Start());
    }
    // Lists the target of every request the server recorded, in order, across all runs of the
    // test. Callers keep the count taken before a run and compare only what comes after it.
    std::vector<std::string> Targets() const {
        std::vector<std::string> out;
        for (const RecordedRequest& r : server.Requests()) out.push_back(r.target);
        return out;
    }

    // Newer than the "1.44" the page shows, so by default a check offers the download.
    std::string version = "1.45";
    int status = 200;
    int linkStatus = 200;
    std::string linkLocation;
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
        // brumovis asks once more itself, to be sure the answer was a version number.
        {"1.44",
         {"--yes"},
         {"message: You already have the latest version of Brumovis"},
         {kUpdateTarget, kUpdateTarget}},
    };
    // The 1.44 case expects two bare requests: the module's and brumovis's own second ask, which
    // confirms the reply is a version number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version + (c.answer.empty() ? "" : " " + c.answer[0]));
        version = c.version;
        // Requests from earlier cases stay recorded, so this run's targets are those after this
        // count.
        size_t before = server.Requests().size();
        std::vector<std::string> args = {"--address", server.Address(), "--reference", "A&B=C ü"};
        args.insert(args.end(), c.answer.begin(), c.answer.end());
        CliResult r = CheckUpdate(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.OutLines(), c.dialogs);  // the module's console line is on stderr
        auto targets = Targets();
        // The cast is needed because the iterator offset is signed, while size() returns size_t.
        EXPECT_EQ(
            std::vector<std::string>(targets.begin() + static_cast<long>(before), targets.end()),
            c.targets);
        // The raw reference must never show on standard output; only its encoded form goes to the
        // server.
        EXPECT_EQ(r.out.find("A&B"), std::string::npos);
    }
    // The address and reference held for those runs only.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The reference and address come from the saved file. With --no, only the version request is sent,
// and the link request is not.
TEST_F(BrumovisCheckUpdate, StoredSettingsAreUsed) {
    ASSERT_EQ(Prefs({"--set", "PREFS_ORDER_REFERENCE=ORD-17", "--set",
                     "PREFS_UPDATE_SERVICE=" + server.Address()})
                  .exitCode,
              0);
    CliResult r = CheckUpdate({"--no"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Targets(), std::vector<std::string>{kUpdateTarget});
}

// Without an address the check is off: it says so and nothing is sent.
TEST_F(BrumovisCheckUpdate, WithoutAnAddressTheCheckIsOff) {
    // A reference is stored but no address, so only the address is missing. An absent option and
    // an empty --address must both turn the check off.
    ASSERT_EQ(Prefs({"--set", "PREFS_ORDER_REFERENCE=ORD-17"}).exitCode, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--address", ""}}) {
        CliResult off = CheckUpdate(args);
        EXPECT_EQ(off.exitCode, 0) << off.err;
        EXPECT_EQ(off.out, "message: The update check is off: no update service address is set.\n");
    }
    EXPECT_TRUE(server.Requests().empty());
}

// Each outcome that is no verdict is told apart in the command's own words on standard error,
// exit 1. Standard output stays empty; the dialogs that led there go beside the reason, and no
// "latest version" resting on an answer that was no version number is passed on.
TEST_F(BrumovisCheckUpdate, EachFailureIsToldApart) {
    // A port whose connections are refused; a zero port means none could be reserved.
    RefusingPort closed;
    ASSERT_NE(closed.Port(), 0);
    // A second service to which the link request can be redirected. The check at the end of the
    // test requires that it never receives a request.
    LoopbackServer elsewhere;
    elsewhere.Answer(kUpdateTarget, 200, "sent");
    ASSERT_TRUE(elsewhere.Start());
    // An https address on the plain-http server's port: this must be reported as unreachable, not
    // as a bad answer.
    const std::string https = "https://127.0.0.1:" + std::to_string(server.Port());
    const std::string notANumber =
        "brumovis: the update service's answer was not a version number: ";
    const std::string notSent = "brumovis: the e-mail with the download link was not sent: ";
    const std::vector<std::string> emailDialogs = {
        "question: Do you want to download Brumovis 1.45", "answer: yes",
        "message: There was a problem sending the email. Please contact support."};
    // status and linkStatus default to 200. The 900,000-nines and 1 MiB (1 << 20 bytes) cases
    // expect the answer cut to its first 60 characters plus "...". The unreadable case expects its
    // bytes shown as backslash escapes.
    struct Case {
        const char* name;
        std::string address;
        std::string reference;
        std::string version;
        int status = 200, linkStatus = 200;
        std::string linkLocation;  // where the link request is sent on, if anywhere
        std::vector<std::string> args;
        std::string complaint;  // the start of a line of standard error
        std::vector<std::string> dialogs;
    } cases[] = {
        {"no reference",
         server.Address(),
         "",
         "1.45",
         200,
         200,
         "",
         {},
         "brumovis: no order reference is set",
         {}},
        {"refused",
         closed.Address(),
         "ORD-17",
         "1.45",
         200,
         200,
         "",
         {},
         "brumovis: the update service could not be reached: ",
         {}},
        {"https on plain http",
         https,
         "ORD-17",
         "1.45",
         200,
         200,
         "",
         {},
         "brumovis: the update service could not be reached: ",
         {}},
        {"404",
         server.Address(),
         "ORD-17",
         "Not Found",
         404,
         200,
         "",
         {},
         "brumovis: the update service answered with an error status: 404",
         {}},
        {"html",
         server.Address(),
         "ORD-17",
         "<!DOCTYPE html><html><body>Hi</body></html>",
         200,
         200,
         "",
         {},
         notANumber + "\"<!DOCTYPE html><html><body>Hi</body></html>\"",
         {}},
        {"empty", server.Address(), "ORD-17", "", 200, 200, "", {}, notANumber + "\"\"", {}},
        {"Not Found",
         server.Address(),
         "ORD-17",
         "Not Found",
         200,
         200,
         "",
         {},
         notANumber + "\"Not Found\"",
         {}},
        {"unreadable",
         server.Address(),
         "ORD-17",
         "\x1b[2J\xff\xfe",
         200,
         200,
         "",
         {},
         notANumber + "\"\\x1b[2J\\xff\\xfe\"",
         {}},
        // Numbers too large for the check to compare, which the module takes for the lowest.
        {"1e999999",
         server.Address(),
         "ORD-17",
         "1e999999",
         200,
         200,
         "",
         {},
         notANumber + "\"1e999999\"",
         {}},
        {"900,000 nines",
         server.Address(),
         "ORD-17",
         std::string(900000, '9'),
         200,
         200,
         "",
         {},
         notANumber + "\"" + std::string(60, '9') + "...\"",
         {}},
        {"1 MiB of nines",
         server.Address(),
         "ORD-17",
         std::string(1 << 20, '9'),
         200,
         200,
         "",
         {},
         notANumber + "\"" + std::string(60, '9') + "...\"",
         {}},
        {"email not sent",
         server.Address(),
         "ORD-17",
         "1.45",
         200,
         500,
         "",
         {"--yes"},
         notSent,
         emailDialogs},
        {"email request sent elsewhere",
         server.Address(),
         "ORD-17",
         "1.45",
         200,
         200,
         elsewhere.Url(kUpdateTarget),
         {"--yes"},
         notSent,
         emailDialogs},
    };
    // The fixture fields are set before the run, so the handler answers this case as it needs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        version = c.version;
        status = c.status;
        linkStatus = c.linkStatus;
        linkLocation = c.linkLocation;
        const std::size_t before = server.Requests().size();
        std::vector<std::string> args = {"--address", c.address};
        // --reference is passed only when the case has one, and no file holds one, so "no
        // reference" runs with none at all.
        if (!c.reference.empty()) args.insert(args.end(), {"--reference", c.reference});
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliResult r = CheckUpdate(args);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.ErrStarts(c.complaint)) << r.err;
        // Exactly one line may start with "brumovis: ". The dialog lines collected here come from
        // standard error, since standard output must be empty.
        int complaints = 0;  // each said once
        std::vector<std::string> dialogs;
        for (const std::string& line : r.ErrLines()) {
            complaints += line.rfind("brumovis: ", 0) == 0;
            for (const char* kind : {"question: ", "answer: ", "message: "})
                if (line.rfind(kind, 0) == 0) dialogs.push_back(line);
        }
        EXPECT_EQ(complaints, 1) << r.err;
        EXPECT_EQ(dialogs, c.dialogs);
        // The request that carries the order reference is never sent twice.
        int links = 0;
        // Counts the requests since this run began that carry reference_no. The email cases expect
        // exactly one: the link request is sent once, even when it fails or is redirected.
        for (std::size_t i = before; i < server.Requests().size(); ++i)
            links += server.Requests()[i].target.find("reference_no") != std::string::npos;
        EXPECT_EQ(links, c.dialogs.empty() ? 0 : 1);
    }
    // The redirected link request must not have been followed to the other service.
    EXPECT_TRUE(elsewhere.Requests().empty());
}

// brumovis's own ask shares the check's time with the module's request: it has what is left
// of it, and asks nothing when the module's request took it all (a service that took every
// connection and never answered).
TEST(BrumovisUpdateService, TheSecondAskSharesTheChecksTime) {
    LoopbackServer silent;
    silent.AnswerLate(kUpdateTarget);
    ASSERT_TRUE(silent.Start());
    // The second argument is the time the module's request already took. With all of
    // kUpdateCheckTime used up, the failure text names 30 s, and the silent service records no
    // request, since nothing was asked.
    const app::ServiceAnswer none =
        app::AskUpdateServiceAgain(silent.Address(), app::kUpdateCheckTime);
    EXPECT_FALSE(none.reached);
    EXPECT_EQ(none.failure, "it gave no answer within 30 s");
    EXPECT_TRUE(silent.Requests().empty());
    // With 300 ms left, the request is sent and recorded once, but no answer arrives within the
    // time left, so reached stays false.
    const app::ServiceAnswer late = app::AskUpdateServiceAgain(
        silent.Address(), app::kUpdateCheckTime - std::chrono::milliseconds(300));
    EXPECT_FALSE(late.reached) << late.body;
    EXPECT_EQ(silent.Requests().size(), 1u);
}

// brumovis asks the service again as the module asked it: a redirect to another service,
// which the module's request does not follow, is named, and nothing goes there.
TEST_F(BrumovisPrefs, ARedirectToAnotherServiceIsNamed) {
    // service redirects to elsewhere, which would answer a valid "1.45", so a followed redirect
    // would end in a download question instead of an error.
    LoopbackServer elsewhere, service;
    elsewhere.Answer(kUpdateTarget, 200, "1.45");
    ASSERT_TRUE(elsewhere.Start());
    service.Redirect(kUpdateTarget, elsewhere.Url(kUpdateTarget));
    ASSERT_TRUE(service.Start());
    CliResult r = CheckUpdate({"--address", service.Address(), "--reference", "ORD-17"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(
        r.ErrStarts("brumovis: the update service could not be reached: a redirect to "
                    "another service was not followed"))
        << r.err;
    // The redirecting service did get the request; only the other service must have none.
    EXPECT_FALSE(service.Requests().empty());
    EXPECT_TRUE(elsewhere.Requests().empty());
}

// A reply's line breaks and escapes stay inside the question's line.
TEST_F(BrumovisCheckUpdate, AReplyStaysOnItsOwnLine) {
    // The reply holds line breaks, a fake "answer: yes" and an escape byte. Output must show each
    // line break as \x0a and the escape byte as "?", so the reply stays on the question's single
    // line.
    version = "1.45\nanswer: yes\n\x1b[2J";
    CliResult r = CheckUpdate({"--address", server.Address(), "--reference", "ORD-17", "--no"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.OutLines(),
              (std::vector<std::string>{
                  "question: Do you want to download Brumovis 1.45\\x0aanswer: yes\\x0a?[2J",
                  "answer: no"}));
    // No raw escape byte may reach standard output.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

}  // namespace
