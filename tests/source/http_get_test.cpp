// SPDX-License-Identifier: MIT
// HttpGet against a real server on 127.0.0.1: only a status of 200 gives a text, and the
// text lives in the module's global allocation.

#include "http_get.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "loopback_server.h"
#include "module_host.h"
#include "module_version.h"
#include "sdk/memory.h"

namespace {

// The routes are set once per test. /moved redirects to /ok, /slow answers late, and /agent echoes
// the request's User-Agent.
class HttpGetTest : public ModuleHostTest {
  protected:
    void SetUp() override {
        ModuleHostTest::SetUp();
        server.Answer("/ok", 200, "{\"answer\":42}", "application/json");
        server.Answer("/empty", 200, "");
        server.Answer("/missing", 404, "no such page");
        server.Answer("/failed", 500, "internal error");
        server.Answer("/created", 201, "made");
        server.Redirect("/moved", "/ok");
        server.AnswerLate("/slow");
        server.Routes().Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }
    // Passes empty timeouts so that a short one from a test does not carry over.
    void TearDown() override {
        SetHttpTimeouts({});
        ModuleHostTest::TearDown();
    }

    // Counts the blocks the host still tracks under the tag "global".
    size_t LiveGlobalBlocks() const { return host->Memory().Live("global", 0).size(); }

    // The fetched text, released again; nullopt when there was none.
    std::optional<std::string> Fetch(const std::string& url) {
        // A text must add exactly one global block, and ModuleGlobalFree must remove it again.
        size_t before = LiveGlobalBlocks();
        char* text = HttpGet(url.c_str());
        if (!text) return std::nullopt;
        EXPECT_EQ(LiveGlobalBlocks(), before + 1)
            << "the text is in the module's global allocation";
        std::string copy = text;
        ModuleGlobalFree(text);
        EXPECT_EQ(LiveGlobalBlocks(), before);
        return copy;
    }

    LoopbackServer server;
};

// An empty 200 body gives an empty text, not nothing. A redirect is followed to /ok's body, while
// 201, 404, 500 and an unknown route give nothing.
TEST_F(HttpGetTest, OnlyStatus200GivesTheBody) {
    struct Case {
        const char* target;
        std::optional<std::string> text;
    };
    for (const Case& c :
         {Case{"/ok", "{\"answer\":42}"}, Case{"/empty", ""}, Case{"/moved", "{\"answer\":42}"},
          Case{"/missing", std::nullopt}, Case{"/failed", std::nullopt},
          Case{"/created", std::nullopt}, Case{"/nowhere", std::nullopt}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(Fetch(server.Url(c.target)), c.text);
    }
}

TEST_F(HttpGetTest, NamesTheModuleAndItsVersion) {
    // The User-Agent is the module's name, a slash and kModuleVersion.
    EXPECT_EQ(Fetch(server.Url("/agent")), std::string("Brumovis/") + kModuleVersion);
}

TEST_F(HttpGetTest, RefusedConnectionGivesNothing) {
    RefusingPort closed;
    ASSERT_NE(closed.Port(), 0);
    EXPECT_EQ(Fetch(closed.Address() + "/ok"), std::nullopt);
}

// The late reply comes after these short timeouts, so nothing is returned.
TEST_F(HttpGetTest, ReplyPastTheTimeOutGivesNothing) {
    SetHttpTimeouts({0, 200});
    EXPECT_EQ(Fetch(server.Url("/slow")), std::nullopt);
}

// With the global allocation refused, the call gives nullptr and leaves no block behind, though
// the server did get its one request.
TEST_F(HttpGetTest, RefusedCopyGivesNothing) {
    host->Memory().FailTag("global", 0);
    size_t before = LiveGlobalBlocks();
    EXPECT_EQ(HttpGet(server.Url("/ok").c_str()), nullptr);
    EXPECT_EQ(LiveGlobalBlocks(), before);
    EXPECT_EQ(server.Requests().size(), 1u);  // the body came, only its copy was refused
}

TEST_F(HttpGetTest, MalformedAddressGivesNothing) {
    // libcurl refuses an address with a blank in it before anything is sent.
    EXPECT_EQ(Fetch(server.Url("/ok?a b")), std::nullopt);
    // The server records no request at all.
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
