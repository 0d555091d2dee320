// SPDX-License-Identifier: MIT
// CkHttp against a real server on 127.0.0.1: bodies, statuses, redirects, the body cap,
// time-outs and a refused connection.

#include "http/ck_http.h"

#include <gtest/gtest.h>

#include <string>

#include "loopback_server.h"

namespace {

class CkHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Answer("/hello", 200, "Hello, world");
        server.Answer("/empty", 200, "");
        server.Answer("/missing", 404, "no such page");
        server.AnswerLate("/slow");
        server.Redirect("/moved", "/hello");
        server.Redirect("/loop", "/loop");
        server.Redirect("/to-file", "file:///etc/hostname");
        httplib::Server& routes = server.Routes();
        routes.Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "text/plain");
        });
        routes.Get("/chunked/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            // No declared length: the cap has to hold while the body streams in.
            size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider("text/plain", [total](size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                std::string piece(std::min<size_t>(total - offset, 65536), 'c');
                return sink.write(piece.data(), piece.size());
            });
        });
        routes.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.has_header("User-Agent") ? req.get_header_value("User-Agent") : "(none)",
                            "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }

    const char* Get(const std::string& target) { return http.QuickGetStr(server.Url(target).c_str()); }

    LoopbackServer server;
    CkHttp http;
};

TEST_F(CkHttpTest, BodyOfAnyCompleteResponseComesWithItsStatus) {
    struct Case {
        const char* target;
        int status;
        const char* body;
    };
    for (const Case& c : {Case{"/hello", 200, "Hello, world"}, Case{"/empty", 200, ""},
                          Case{"/missing", 404, "no such page"}, Case{"/unknown", 404, ""}}) {
        SCOPED_TRACE(c.target);
        const char* body = Get(c.target);
        ASSERT_NE(body, nullptr);
        EXPECT_STREQ(body, c.body);
        EXPECT_EQ(http.get_LastStatus(), c.status);
    }
}

TEST_F(CkHttpTest, FollowsARedirectToTheFinalResponse) {
    const char* body = Get("/moved");
    ASSERT_NE(body, nullptr);
    EXPECT_STREQ(body, "Hello, world");
    EXPECT_EQ(http.get_LastStatus(), 200);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].path, "/hello");
}

TEST_F(CkHttpTest, StopsAfterFiveRedirects) {
    EXPECT_EQ(Get("/loop"), nullptr);
    EXPECT_EQ(server.Requests().size(), 6u);  // the first request and five redirects
}

TEST_F(CkHttpTest, FetchesOnlyOverHttp) {
    EXPECT_EQ(http.QuickGetStr("file:///etc/hostname"), nullptr);
    EXPECT_EQ(Get("/to-file"), nullptr);
    EXPECT_EQ(http.QuickGetStr(nullptr), nullptr);
}

TEST_F(CkHttpTest, BodyUpToTheCapArrivesWholeAndOnePastGivesNothing) {
    const std::string atCap = std::to_string(CkHttp::kMaxBodyBytes);
    const std::string pastCap = std::to_string(CkHttp::kMaxBodyBytes + 1);
    for (const std::string kind : {"/sized/", "/chunked/"}) {
        SCOPED_TRACE(kind);
        const char* body = Get(kind + atCap);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(std::string(body).size(), CkHttp::kMaxBodyBytes);
        EXPECT_EQ(Get(kind + pastCap), nullptr);
        EXPECT_EQ(Get(kind + "5000000"), nullptr);
    }
}

TEST_F(CkHttpTest, ASlowReplyPastTheTimeOutGivesNothing) {
    http.put_TotalTimeoutMs(200);
    EXPECT_EQ(Get("/slow"), nullptr);
    EXPECT_EQ(http.get_LastStatus(), 0);
    // The same client works again once the slow reply is out of the way.
    EXPECT_STREQ(Get("/hello"), "Hello, world");
}

TEST_F(CkHttpTest, ARefusedConnectionGivesNothing) {
    RefusingPort closed;
    ASSERT_NE(closed.Port(), 0);
    ASSERT_NE(Get("/hello"), nullptr);
    EXPECT_EQ(http.QuickGetStr((closed.Address() + "/hello").c_str()), nullptr);
    EXPECT_EQ(http.get_LastStatus(), 0);  // not the status of the earlier response
}

TEST_F(CkHttpTest, SendsTheUserAgentOnlyWhenSet) {
    EXPECT_STREQ(Get("/agent"), "(none)");
    http.put_UserAgent("Brumovis/1.44");
    EXPECT_STREQ(Get("/agent"), "Brumovis/1.44");
    http.put_UserAgent("");
    EXPECT_STREQ(Get("/agent"), "(none)");
}

}  // namespace
