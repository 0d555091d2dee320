// SPDX-License-Identifier: MIT
// The module's two services behind redirects, each on 127.0.0.1 beside a second server on
// another port: the update check's order reference never reaches the second server, whatever
// the service answers, and the geo lookup follows redirects only within its own service.

#include <gtest/gtest.h>

#include <string>

#include "brumovis_prefs.h"
#include "http_get.h"
#include "loopback_server.h"
#include "module_host.h"
#include "object/loading/geo_lookup.h"
#include "prefs_ids.h"
#include "sdk/container.h"
#include "update_check.h"

namespace {

constexpr char kUpdateTarget[] = "/php/send/mail/update.php";
constexpr char kProjectTarget[] = "/ArcGIS/rest/services/Geometry/GeometryServer/project";
constexpr char kReference[] = "ORD-SECRET-17";

class ServiceRedirectTest : public ModuleHostTest {
  protected:
    void SetUp() override {
        ModuleHostTest::SetUp();
        // Whatever reaches the second server is recorded; it would answer every request.
        elsewhere.Routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("1.45", "text/plain");
        });
        ASSERT_TRUE(elsewhere.Start());
    }
    void TearDown() override {
        service.Stop();
        elsewhere.Stop();
        ModuleHostTest::TearDown();
    }

    // Serves routes on the service and stores its address under entry.
    void StartService(Int32 entry) {
        ASSERT_TRUE(service.Start());
        GetPrefsContainer()->SetString(entry, String(service.Address().c_str()));
    }

    bool ElsewhereSawTheReference() const {
        for (const RecordedRequest& r : elsewhere.Requests())
            if (r.target.find(kReference) != std::string::npos) return true;
        return false;
    }

    LoopbackServer service;
    LoopbackServer elsewhere;
};

// The service offers a newer version and, asked for the link, sends the request (query and
// all) on to where its case says; the user answers yes.
TEST_F(ServiceRedirectTest, TheOrderReferenceStaysWithTheUpdateService) {
    struct Case {
        const char* name;
        const char* host;  // of the redirect's address
        bool toElsewhere;  // else to the service's port, its page /moved
        bool linkArrives;  // the service's own page answered the link request
    };
    const Case cases[] = {
        {"another port", "127.0.0.1", true, false},
        {"another name for the service's host", "localhost", false, false},
        {"the service's own page", "127.0.0.1", false, true},
    };
    Case current = cases[0];
    service.Routes().Get(kUpdateTarget, [&](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_param("reference_no")) return res.set_content("1.45", "text/plain");
        const LoopbackServer& to = current.toElsewhere ? elsewhere : service;
        res.set_redirect("http://" + std::string(current.host) + ":" + std::to_string(to.Port()) +
                         (current.toElsewhere ? "" : "/moved") + req.target);
    });
    service.Routes().Get("/moved.*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("sent", "text/plain");
    });
    StartService(PREFS_UPDATE_SERVICE);
    GetPrefsContainer()->SetString(PREFS_ORDER_REFERENCE, kReference);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = c;
        size_t before = service.Requests().size();
        host->Log().Clear();
        host->Log().questionAnswers.push_back(true);
        CheckForUpdate();
        EXPECT_EQ(host->Log().questions.size(), 1u);
        EXPECT_EQ(host->Log().messages.size(), 1u);  // sent, or a problem sending
        EXPECT_EQ(service.Requests().size() - before, c.linkArrives ? 3u : 2u);
        EXPECT_TRUE(elsewhere.Requests().empty());
    }
    EXPECT_FALSE(ElsewhereSawTheReference());
}

// A version query sent elsewhere is not followed either: nothing is asked or shown.
TEST_F(ServiceRedirectTest, AVersionQuerySentElsewhereEndsTheCheck) {
    service.Redirect(kUpdateTarget, elsewhere.Url(kUpdateTarget));
    StartService(PREFS_UPDATE_SERVICE);
    GetPrefsContainer()->SetString(PREFS_ORDER_REFERENCE, kReference);
    host->Log().questionAnswers.push_back(true);
    CheckForUpdate();
    EXPECT_TRUE(host->Log().questions.empty());
    EXPECT_TRUE(host->Log().messages.empty());
    EXPECT_EQ(service.Requests().size(), 1u);
    EXPECT_TRUE(elsewhere.Requests().empty());
}

// The geometry service may move its operation within itself; a move to another port is not
// followed, and the corners keep their values.
TEST_F(ServiceRedirectTest, TheGeoLookupFollowsRedirectsWithinItsService) {
    bool toElsewhere = false;
    service.Routes().Get(kProjectTarget, [&](const httplib::Request& req, httplib::Response& res) {
        const LoopbackServer& to = toElsewhere ? elsewhere : service;
        res.set_redirect(to.Address() + "/v2" + req.target);
    });
    service.Routes().Get(
        std::string("/v2") + kProjectTarget, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "{\"geometries\":[{\"x\":-122.4194,\"y\":37.7749},{\"x\":-122.3,\"y\":37.61}]}",
                "text/plain");
        });
    StartService(PREFS_GEO_SERVICE);
    Float x1 = 11.0, y1 = 22.0, x2 = 33.0, y2 = 44.0;
    EXPECT_TRUE(ProjectCorners(x1, y1, x2, y2, 32633));
    EXPECT_EQ(x1, -122.4194);
    EXPECT_EQ(y2, 37.61);
    EXPECT_EQ(service.Requests().size(), 2u);

    toElsewhere = true;
    x1 = 11.0, y1 = 22.0, x2 = 33.0, y2 = 44.0;
    EXPECT_FALSE(ProjectCorners(x1, y1, x2, y2, 32633));
    EXPECT_EQ(x1, 11.0);
    EXPECT_EQ(y2, 44.0);
    EXPECT_EQ(service.Requests().size(), 3u);
    EXPECT_TRUE(elsewhere.Requests().empty());
}

}  // namespace
