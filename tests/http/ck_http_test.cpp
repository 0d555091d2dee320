// SPDX-License-Identifier: MIT
// CkHttp against a real server on 127.0.0.1: bodies, statuses, redirects and which of them
// are followed, the body cap, time-outs, a refused connection and an untrusted certificate.

#include "http/ck_http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
            res.set_chunked_content_provider(
                "text/plain", [total](size_t offset, httplib::DataSink& sink) {
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    std::string piece(std::min<size_t>(total - offset, 65536), 'c');
                    return sink.write(piece.data(), piece.size());
                });
        });
        // A redirect with a page of its own, as real servers send one.
        routes.Get("/moved-with-page", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/hello");
            res.set_content("<html><body>Moved</body></html>", "text/html");
        });
        // Two redirects, each taking 60 % of the total time-out used below.
        auto hop = [](const char* to) {
            return [to](const httplib::Request&, httplib::Response& res) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kHopMs));
                res.set_redirect(to);
            };
        };
        routes.Get("/hop1", hop("/hop2"));
        routes.Get("/hop2", hop("/hello"));
        routes.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                req.has_header("User-Agent") ? req.get_header_value("User-Agent") : "(none)",
                "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }

    const char* Get(const std::string& target) {
        return http.QuickGetStr(server.Url(target).c_str());
    }

    static constexpr int kTotalMs = 1000;
    static constexpr int kHopMs = kTotalMs * 6 / 10;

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

// Only the final response's body comes back, not a page the redirect carried.
TEST_F(CkHttpTest, FollowsARedirectToTheFinalResponse) {
    for (const std::string target : {"/moved", "/moved-with-page"}) {
        SCOPED_TRACE(target);
        const size_t before = server.Requests().size();
        const char* body = Get(target);
        ASSERT_NE(body, nullptr);
        EXPECT_STREQ(body, "Hello, world");
        EXPECT_EQ(http.get_LastStatus(), 200);
        ASSERT_EQ(server.Requests().size(), before + 2);
        EXPECT_EQ(server.Requests()[before + 1].path, "/hello");
    }
}

TEST_F(CkHttpTest, StopsAfterFiveRedirects) {
    EXPECT_EQ(Get("/loop"), nullptr);
    EXPECT_EQ(server.Requests().size(), 6u);  // the first request and five redirects
}

// A second server on another port, and redirects to it from the first.
class CkHttpRedirectTest : public CkHttpTest {
  protected:
    void SetUp() override {
        other.Answer("/hello", 200, "Hello from elsewhere");
        ASSERT_TRUE(other.Start());
        server.Redirect("/to-other", other.Url("/hello"));
        // The server's own address is known once it runs.
        auto toSelf = [this](const char* target) {
            return [this, target](const httplib::Request&, httplib::Response& res) {
                res.set_redirect(server.Url(target));
            };
        };
        server.Routes().Get("/to-self", toSelf("/hello"));
        server.Routes().Get("/via-self-to-other", toSelf("/to-other"));
        CkHttpTest::SetUp();
    }
    LoopbackServer other;
};

TEST_F(CkHttpRedirectTest, WithinTheServiceOnlyWhenAskedElseAnywhereOverHttp) {
    struct Case {
        CkHttp::Redirects rule;
        const char* target;
        const char* body;  // null: no response
        size_t otherRequests;
    };
    using R = CkHttp::Redirects;
    const Case cases[] = {
        {R::kAnyHttp, "/to-other", "Hello from elsewhere", 1},
        {R::kAnyHttp, "/via-self-to-other", "Hello from elsewhere", 1},
        {R::kSameService, "/moved", "Hello, world", 0},    // a path of its own
        {R::kSameService, "/to-self", "Hello, world", 0},  // its own address in full
        {R::kSameService, "/to-other", nullptr, 0},        // another port: nothing goes there
        {R::kSameService, "/via-self-to-other", nullptr, 0},
        {R::kSameService, "/to-file", nullptr, 0},
    };
    CkHttp client;  // gone before the servers stop, with the connections it keeps open
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << (c.rule == R::kAnyHttp ? " any" : " same"));
        size_t before = other.Requests().size();
        client.put_Redirects(c.rule);
        const char* body = client.QuickGetStr(server.Url(c.target).c_str());
        if (c.body) {
            ASSERT_NE(body, nullptr);
            EXPECT_STREQ(body, c.body);
            EXPECT_EQ(client.get_LastStatus(), 200);
        } else {
            EXPECT_EQ(body, nullptr);
            EXPECT_EQ(client.get_LastStatus(), 302);  // the redirect that was not followed
        }
        EXPECT_EQ(other.Requests().size() - before, c.otherRequests);
    }
}

TEST(CkHttpService, SchemeHostAndPortMakeTheService) {
    struct Case {
        const char* url;
        const char* other;
        bool same;
    };
    const Case cases[] = {
        {"https://a.example/x", "https://a.example/y?z=1", true},
        {"https://a.example/x", "https://A.Example:443/",
         true},  // the host in any case, the default port
        {"http://a.example/x", "http://a.example:80/x", true},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/other", true},
        {"https://a.example/x", "http://a.example/x", false},            // never from https to http
        {"https://a.example:8443/x", "http://a.example:8443/x", false},  // nor on the same port
        {"http://a.example/x", "https://a.example/x", false},
        {"https://a.example/x", "https://a.example:8443/x", false},
        {"https://a.example/x", "https://b.example/x", false},
        {"https://a.example/x", "https://a.example.b.example/x", false},
        {"http://127.0.0.1:8080/", "http://localhost:8080/", false},  // names, not addresses
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080@b.example/", false},
        {"http://[::1]:8080/", "http://[::1]:8080/x", true},
        {"http://a.example/x", "/x", false},  // not an address of its own
        {"http://a.example/x", "file:///x", false},
        {"http://a.example/x", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.url ? c.url : "null") << " / " << (c.other ? c.other : "null"));
        EXPECT_EQ(CkHttp::SameService(c.url, c.other), c.same);
        EXPECT_EQ(CkHttp::SameService(c.other, c.url), c.same);
    }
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

// The total time-out covers the redirects too: the second of two slow ones runs out of it
// before its answer arrives, and the final address is never asked.
TEST_F(CkHttpTest, TheTotalTimeOutHoldsOverAChainOfRedirects) {
    http.put_TotalTimeoutMs(kTotalMs);
    EXPECT_EQ(Get("/hop1"), nullptr);
    EXPECT_EQ(http.get_LastStatus(), 0);
    std::vector<std::string> paths;
    for (const RecordedRequest& r : server.Requests()) paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/hop1", "/hop2"}));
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

// TLS peers are verified: a server whose certificate nobody vouches for is refused before
// any request reaches it.
TEST(CkHttpTls, ASelfSignedServerIsRefused) {
    LoopbackServer tls{LoopbackServer::SelfSigned{}};
    tls.Answer("/hello", 200, "Hello over TLS");
    ASSERT_TRUE(tls.Start());
    ASSERT_EQ(tls.Url("/hello").rfind("https://127.0.0.1:", 0), 0u);
    CkHttp http;
    EXPECT_EQ(http.QuickGetStr(tls.Url("/hello").c_str()), nullptr);
    EXPECT_EQ(http.get_LastStatus(), 0);
    EXPECT_TRUE(tls.Requests().empty());
}

}  // namespace
