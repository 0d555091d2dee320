// SPDX-License-Identifier: MIT
// The update check against a real update service on 127.0.0.1: what each reply makes the
// user see, what is sent, and that the order reference goes nowhere else.

#include "update_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "brumovis_prefs.h"
#include "http_get.h"
#include "loopback_server.h"
#include "module_host.h"
#include "prefs_ids.h"
#include "sdk/container.h"

namespace {

// The same path serves both the version request and the link request; only the query tells them
// apart.
constexpr char kUpdateTarget[] = "/php/send/mail/update.php";

class UpdateCheckTest : public ModuleHostTest {
  protected:
    // The default HTTP timeouts are restored, so a short timeout set by one test does not reach
    // the next.
    void TearDown() override {
        server.Stop();
        SetHttpTimeouts({});
        ModuleHostTest::TearDown();
    }

    // Serves version on the update page (status 200) and answers link requests.
    void ServeVersion(const std::string& version, int status = 200, int linkStatus = 200) {
        server.Routes().Get(
            kUpdateTarget, [=](const httplib::Request& req, httplib::Response& res) {
                // A request carrying reference_no is the link request and gets linkStatus and the
                // body "sent"; every other request gets the version text with status.
                res.status = req.has_param("reference_no") ? linkStatus : status;
                res.set_content(req.has_param("reference_no") ? "sent" : version, "text/plain");
            });
    }

    void Store(Int32 entry, const std::string& text) {
        GetPrefsContainer()->SetString(entry, String(text.c_str()));
    }

    void Configure(const std::string& reference, const std::string& address) {
        Store(PREFS_ORDER_REFERENCE, reference);
        Store(PREFS_UPDATE_SERVICE, address);
    }

    // Starts the server, stores its address and the reference, answers the question (when
    // one is asked) with answer, and presses the check.
    void Check(bool answer = false, const std::string& reference = "ORD-17") {
        ASSERT_TRUE(server.Start());
        Configure(reference, server.Address());
        // The answer is queued before the check, so a question dialog takes it; if no question is
        // asked, it is never used.
        host->Log().questionAnswers.push_back(answer);
        CheckForUpdate();
    }

    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const RecordedRequest& r : server.Requests()) targets.push_back(r.target);
        return targets;
    }

    LoopbackServer server;
};

// Each expected question is this text followed by the reply as shown.
const std::string kQuestion = kDownloadQuestion;

TEST_F(UpdateCheckTest, EachReplyGivesItsDialog) {
    struct Case {
        std::string reply;
        int status;
        std::vector<std::string> messages;
        std::vector<std::string> questions;
    };
    // The cases put the running version at 144 hundredths: 1.45 is offered, while 1.44 and
    // anything lower, or unreadable, gives the up-to-date message.
    const Case cases[] = {
        // Newer: offered with the reply as it came (the blank too).
        {"1.45", 200, {}, {kQuestion + "1.45"}},
        {" 2.0", 200, {}, {kQuestion + " 2.0"}},
        {"1.45\n", 200, {}, {kQuestion + "1.45\n"}},
        // Hundredths decide: 1.441 and 1.449 are 144 like 1.44.
        {"1.44", 200, {kLatestVersionText}, {}},
        {"1.441", 200, {kLatestVersionText}, {}},
        {"1.449", 200, {kLatestVersionText}, {}},
        {"1.44\n", 200, {kLatestVersionText}, {}},
        {"1.43", 200, {kLatestVersionText}, {}},
        // Not a number reads as 0; a number past 32 bits reads as the lowest.
        {"abc", 200, {kLatestVersionText}, {}},
        {"", 200, {kLatestVersionText}, {}},
        {"1e12", 200, {kLatestVersionText}, {}},
        // No reply with status 200: nothing shown.
        {"1.45", 404, {}, {}},
        {"1.45", 500, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reply \"" << c.reply << "\" status " << c.status);
        // Each case gets its own server, so its request list starts empty.
        LoopbackServer one;
        one.Routes().Get(kUpdateTarget, [&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.reply, "text/plain");
        });
        ASSERT_TRUE(one.Start());
        Configure("ORD-17", one.Address());
        host->Log().Clear();
        CheckForUpdate();  // the question is answered no
        EXPECT_EQ(host->Log().messages, c.messages);
        EXPECT_EQ(host->Log().questions, c.questions);
        ASSERT_EQ(one.Requests().size(), 1u) << "no is never followed by a second request";
        EXPECT_EQ(one.Requests()[0].target, kUpdateTarget);
    }
}

TEST_F(UpdateCheckTest, YesRequestsTheLinkAndSaysItWasSent) {
    ServeVersion("1.45");
    Check(true);
    EXPECT_EQ(host->Log().questions, std::vector<std::string>{kQuestion + "1.45"});
    EXPECT_EQ(host->Log().messages, std::vector<std::string>{kEmailSentText});
    // The link request is the same path with the reference and the product number added as query
    // parameters.
    EXPECT_EQ(Targets(), (std::vector<std::string>{kUpdateTarget,
                                                   std::string(kUpdateTarget) +
                                                       "?reference_no=ORD-17&product_id=4693085"}));
}

TEST_F(UpdateCheckTest, NoSendsNothingMore) {
    ServeVersion("1.45");
    Check(false);
    EXPECT_EQ(host->Log().questions.size(), 1u);
    EXPECT_TRUE(host->Log().messages.empty());
    EXPECT_EQ(Targets(), std::vector<std::string>{kUpdateTarget});
}

TEST_F(UpdateCheckTest, ALinkRequestWithoutAReplySaysSo) {
    ServeVersion("1.45", 200, 404);
    Check(true);
    EXPECT_EQ(host->Log().messages, std::vector<std::string>{kEmailFailedText});
    // The link request is still made; only its 404 turns the message into the failure text.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(UpdateCheckTest, ReferenceIsSentEncodedAndAddsNoParameter) {
    struct Case {
        std::string reference;
        std::string encoded;
    };
    const Case cases[] = {
        {"A&B", "A%26B"},
        {"x=1&product_id=0", "x%3D1%26product_id%3D0"},
        {"ORD 17", "ORD%2017"},
        {"Bestellung-Größe", "Bestellung-Gr%C3%B6%C3%9Fe"},
        {"a?b#c/d+e%f", "a%3Fb%23c%2Fd%2Be%25f"},
        {"safe-._~09AZaz", "safe-._~09AZaz"},
    };
    ServeVersion("1.45");
    ASSERT_TRUE(server.Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // One server serves every case, so each case counts only the requests added after this
        // point.
        size_t before = server.Requests().size();
        Configure(c.reference, server.Address());
        host->Log().questionAnswers.push_back(true);
        CheckForUpdate();
        auto requests = server.Requests();
        // Each check with a yes answer adds exactly two requests: the version request, then the
        // link request.
        ASSERT_EQ(requests.size(), before + 2);
        const RecordedRequest& link = requests.back();
        EXPECT_EQ(link.target, std::string(kUpdateTarget) + "?reference_no=" + c.encoded +
                                   "&product_id=4693085");
        // The service reads back exactly the two parameters, the reference as typed.
        ASSERT_EQ(link.params.size(), 2u);
        EXPECT_EQ(link.params.find("reference_no")->second, c.reference);
        EXPECT_EQ(link.params.find("product_id")->second, "4693085");
    }
}

TEST_F(UpdateCheckTest, ReferenceIsNeverPrintedOrShown) {
    ServeVersion("1.45");
    Check(true, "SECRET-REF-123");
    ASSERT_EQ(server.Requests().size(), 2u);
    // Console lines, messages, questions and status texts are each searched for the reference.
    auto holds = [](const std::vector<std::string>& lines) {
        for (const std::string& l : lines)
            if (l.find("SECRET-REF-123") != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(holds(host->Log().console));
    EXPECT_FALSE(holds(host->Log().messages));
    EXPECT_FALSE(holds(host->Log().questions));
    for (const auto& e : host->Log().status)
        EXPECT_EQ(e.text.find("SECRET-REF-123"), std::string::npos);
}

TEST_F(UpdateCheckTest, WithoutAReferenceNothingIsAskedOrShown) {
    ServeVersion("1.45");
    // With an empty reference, no request reaches the server even though it is running and a yes
    // is queued.
    Check(true, "");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(host->Log().messages.empty());
    EXPECT_TRUE(host->Log().questions.empty());
}

TEST_F(UpdateCheckTest, AnEmptyAddressTurnsTheCheckOffAndSaysSo) {
    // No server is started: an empty address alone gives the message that the check is off.
    Configure("ORD-17", "");
    CheckForUpdate();
    EXPECT_EQ(host->Log().messages, std::vector<std::string>{kUpdateCheckOffText});
    EXPECT_TRUE(host->Log().questions.empty());
}

TEST_F(UpdateCheckTest, NoAnswerShowsNothing) {
    // Connections to this port are refused, and a failed connect shows neither a message nor a
    // question.
    RefusingPort closed;
    ASSERT_NE(closed.Port(), 0);
    Configure("ORD-17", closed.Address());
    CheckForUpdate();
    EXPECT_TRUE(host->Log().messages.empty());
    EXPECT_TRUE(host->Log().questions.empty());
}

TEST_F(UpdateCheckTest, ASlowServicePastTheTimeOutShowsNothing) {
    server.AnswerLate(kUpdateTarget);
    // The late answer comes after these timeouts, so only the version request is made and nothing
    // is shown.
    SetHttpTimeouts({0, 200});
    Check(true);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(host->Log().messages.empty());
    EXPECT_TRUE(host->Log().questions.empty());
}

TEST_F(UpdateCheckTest, TheQuestionShowsTheReplyShortAndPlain) {
    const std::string longReply = "1.50 " + std::string(100, 'x');
    ServeVersion(longReply);
    Check(false);
    // The question shows only the first kShownReplyLength characters of the long reply, followed
    // by "...".
    EXPECT_EQ(host->Log().questions,
              std::vector<std::string>{kQuestion + longReply.substr(0, kShownReplyLength) + "..."});
}

TEST_F(UpdateCheckTest, AddressTakesThePathOnceWithOrWithoutATrailingSlash) {
    ServeVersion("1.44");
    ASSERT_TRUE(server.Start());
    // With or without a trailing slash, both checks must reach the same target and never a doubled
    // slash.
    for (const std::string& address : {server.Address(), server.Address() + "/"}) {
        Configure("ORD-17", address);
        CheckForUpdate();
    }
    EXPECT_EQ(Targets(), (std::vector<std::string>{kUpdateTarget, kUpdateTarget}));
}

// No address is known to be the maker's: until one is stored the check is off, says so and
// sends the reference nowhere.
TEST_F(UpdateCheckTest, WithoutAStoredAddressTheCheckIsOff) {
    EXPECT_STREQ(kDefaultUpdateService, "");
    EXPECT_STREQ(UpdateServiceAddress().c_str(), "");
    Store(PREFS_ORDER_REFERENCE, "ORD-17");
    CheckForUpdate();
    EXPECT_EQ(host->Log().messages, std::vector<std::string>{kUpdateCheckOffText});
    EXPECT_TRUE(host->Log().questions.empty());
    // A stored address is read back exactly as it was stored.
    Store(PREFS_UPDATE_SERVICE, "http://127.0.0.1:1");
    EXPECT_STREQ(UpdateServiceAddress().c_str(), "http://127.0.0.1:1");
}

TEST(UpdateCheckVersion, HundredthsOfTheLeadingNumber) {
    struct Case {
        const char* reply;
        Int32 hundredths;
    };
    // The value is cut, not rounded: 1.449 gives 144. "1e" reads as 1 and gives 100. Values past
    // Int32, such as 1e12 giving 1e14 hundredths, become INT32_MIN. inf, nan and hex read as 0.
    const Case cases[] = {
        {"1.44", 144},
        {"1.45", 145},
        {"1.441", 144},
        {"1.449", 144},
        {" 2.0", 200},
        {"\t\n1.5", 150},
        {"1.44\n", 144},
        {"+1.46", 146},
        {"-1.5", -150},
        {"1.45abc", 145},
        {"1.", 100},
        {".5", 50},
        {"abc", 0},
        {"", 0},
        {".", 0},
        {"-", 0},
        {"1e2", 10000},
        {"1.5e-1", 15},
        {"1e", 100},
        {"2e+", 200},
        {"1e12", INT32_MIN},
        {"-1e12", INT32_MIN},
        {"1e999", INT32_MIN},
        {"1e-999", 0},
        {"inf", 0},
        {"nan", 0},
        {"0x10", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionHundredths(c.reply), c.hundredths) << '"' << c.reply << '"';
    // Newer means above 144 hundredths: 1.45 is newer and 1.44 is not.
    EXPECT_TRUE(IsNewerVersion("1.45"));
    EXPECT_FALSE(IsNewerVersion("1.44"));
}

// Numbers past what a real holds read as strtod reads them: the largest real when they are
// too large, 0 when too small, whatever the sign of the exponent or the count of digits.
TEST(UpdateCheckVersion, NumbersPastARealAreTooLargeOrTooSmallByTheirValue) {
    const std::string zeros(400, '0');
    struct Case {
        std::string reply;
        Int32 hundredths;
    };
    // "1" with 400 zeros times 1e-10 is 1e390, too large, so INT32_MIN. "0." with 400 zeros then
    // "1", times 1e400, is 1e-401 times 1e400, which is 0.1 and gives 10.
    const Case cases[] = {
        {"1e999999", INT32_MIN},
        {std::string(900000, '9'), INT32_MIN},
        {std::string(1 << 20, '9'), INT32_MIN},
        {"1" + zeros + "e-10", INT32_MIN},
        {"-1" + zeros + "e-10", INT32_MIN},
        {"1" + zeros + "e-400", 100},  // read whole: 1
        {"1" + zeros + ".5e-99999999999999999999", 0},
        {"0." + zeros + "1e-10", 0},
        {"0." + zeros + "1e400", 10},
        {"0." + zeros + "0001e99999999999999999999", INT32_MIN},
        {"." + zeros + "1e-3", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionHundredths(c.reply.c_str()), c.hundredths) << c.reply.substr(0, 40);
}

TEST(UpdateCheckText, QueryPairsAreEncoded) {
    // The first pair starts with '?' and any other with '&'; both key and value are
    // percent-encoded.
    EXPECT_STREQ(MakeQueryPair("reference_no", "A 1", true).c_str(), "?reference_no=A%201");
    EXPECT_STREQ(MakeQueryPair("product_id", "4693085", false).c_str(), "&product_id=4693085");
    EXPECT_STREQ(MakeQueryPair("k&=", "", false).c_str(), "&k%26%3D=");
}

TEST(UpdateCheckText, ShownReplyIsCappedPlainText) {
    struct Case {
        std::string reply;
        std::string shown;
    };
    // Tab and newline are kept. ESC, carriage return and each byte of a non-ASCII character become
    // '?'. A reply one character past the cap is cut to the cap and ends with "...".
    const Case cases[] = {
        {"1.45", "1.45"},
        {" 2.0\n", " 2.0\n"},
        {"1.45\tbeta", "1.45\tbeta"},
        {"1.45\x1b[2J\r", "1.45?[2J?"},
        {"1.45 \xc3\xa9", "1.45 ??"},
        {std::string(kShownReplyLength, '9'), std::string(kShownReplyLength, '9')},
        {std::string(kShownReplyLength + 1, '9'), std::string(kShownReplyLength, '9') + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            std::string(
                ShownReply(String(c.reply.c_str(), static_cast<Int64>(c.reply.size()))).c_str()),
            c.shown);
}

}  // namespace
