// SPDX-License-Identifier: MIT
// The geo-reference lookup: the request's text, reading replies of any shape, the
// haversine, and ProjectCorners against a real geometry service stand-in on 127.0.0.1.

#include "object/loading/geo_lookup.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "http_get.h"
#include "loopback_server.h"
#include "module_host.h"
#include "prefs_ids.h"
#include "sdk/container.h"

namespace {

// Four values a lookup may overwrite, starting from values no reply below holds.
struct Corners {
    Float x1 = 11.0, y1 = 22.0, x2 = 33.0, y2 = 44.0;
    // The defaulted comparison checks all four values, so an EXPECT_EQ against a default Corners
    // shows that a failing lookup wrote none of them.
    bool operator==(const Corners&) const = default;
};
// Lets gtest print both corners when an EXPECT_EQ on Corners fails.
std::ostream& operator<<(std::ostream& os, const Corners& c) {
    return os << "(" << c.x1 << ", " << c.y1 << ") (" << c.x2 << ", " << c.y2 << ")";
}

// Replies in the shapes the ArcGIS geometry service gives (f=json, and pretty-printed).
const char kCompactReply[] =
    "{\"geometryType\":\"esriGeometryPoint\",\"geometries\":[{\"x\":-122.4194,\"y\":37.7749},"
    "{\"x\":-122.3,\"y\":37.61}]}";
// The same two points as kCompactReply, with blanks around the colons and line breaks between
// members, so both replies must give kProjected.
const char kSpacedReply[] =
    "{\n  \"geometryType\" : \"esriGeometryPoint\",\n  \"geometries\" : [\n    {\n      \"x\" : "
    "-122.4194,\n      \"y\" : 37.7749\n    },\n    {\n      \"x\" : -122.3,\n      \"y\" : "
    "37.61\n    "
    "}\n  ]\n}\n";
// Has no geometries member, so reading it must answer false and leave every value as it was.
const char kErrorReply[] =
    "{\"error\":{\"code\":400,\"message\":\"Unable to complete operation.\",\"details\":"
    "[\"Invalid or missing input parameters.\"]}}";
// The reply's first point goes to x1 and y1 and the second to x2 and y2, in the order the reply
// lists them.
const Corners kProjected{-122.4194, 37.7749, -122.3, 37.61};

using GeoLookupTest = ModuleHostTest;

// FormatJsonPoint takes y before x but writes x first, each with nine fixed decimals: 1e20 is
// written out in full, and 37.77490000049 rounds to 37.774900000.
TEST_F(GeoLookupTest, FormatJsonPointTakesYFirstAndWritesNineDigits) {
    EXPECT_STREQ(FormatJsonPoint(2.0, 1.0).c_str(), "{\"x\":1.000000000,\"y\":2.000000000}");
    EXPECT_STREQ(FormatJsonPoint(-0.5, 1e20).c_str(),
                 "{\"x\":100000000000000000000.000000000,\"y\":-0.500000000}");
    EXPECT_STREQ(FormatJsonPoint(37.77490000049, -122.4194).c_str(),
                 "{\"x\":-122.419400000,\"y\":37.774900000}");
}

// The members are found by their quoted names in either order, with blanks allowed around the
// colon. A key that only contains x ("xx"), a string value "x", or an unquoted key is not taken. A
// value that does read is written even when the other fails, as "x":1 alone shows. A null value, a
// quoted value, nan, inf, an empty value or a number followed by letters is not read.
TEST_F(GeoLookupTest, ParseJsonPointReadsMembersByName) {
    struct Case {
        const char* piece;
        bool read;
        Float x, y;  // after the call, from x = 11 and y = 22
    };
    for (const Case& c : {
             Case{"\"x\":-122.4194,\"y\":37.7749", true, -122.4194, 37.7749},
             Case{"{\"x\":-122.4194,\"y\":37.7749}", true, -122.4194, 37.7749},
             Case{"\n  \"x\" : 1.5 ,\n  \"y\" : -2\n", true, 1.5, -2.0},
             Case{"\"y\":2,\"x\":1", true, 1.0, 2.0},
             Case{"\"x\":1e3,\"y\":-1.25E-2", true, 1000.0, -0.0125},
             Case{"\"name\":\"x\",\"xx\":9,\"x\":4,\"y\":5", true, 4.0, 5.0},
             Case{"\"x\":1", false, 1.0, 22.0},
             Case{"\"y\":2", false, 11.0, 2.0},
             Case{"\"x\":null,\"y\":3", false, 11.0, 3.0},
             Case{"\"x\":\"NaN\",\"y\":\"NaN\"", false, 11.0, 22.0},
             Case{"\"x\":nan,\"y\":inf", false, 11.0, 22.0},
             Case{"\"x\":,\"y\":12abc", false, 11.0, 22.0},
             Case{"\"x\":", false, 11.0, 22.0},
             Case{"x:1,y:2", false, 11.0, 22.0},
             Case{"", false, 11.0, 22.0},
         }) {
        SCOPED_TRACE(c.piece);
        // Each case starts from 11 and 22, so the expected pair shows which member the call wrote.
        Float x = 11.0, y = 22.0;
        EXPECT_EQ(ParseJsonPoint(c.piece, x, y), c.read);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// Answers true only when both points under geometries read. The first point is still written when
// the second is missing or cut off. In "not projected" the first point's NaN strings leave x1 and
// y1 alone, while the second point is still read.
TEST_F(GeoLookupTest, ReadProjectReplyTakesBothPointsOrAnswersFalse) {
    struct Case {
        const char* name;
        std::string reply;
        bool read;
        Corners after;
    };
    const Corners untouched;
    // Eighteen bytes with zero bytes and a 0xff among them; the explicit length keeps the bytes
    // after the first zero.
    const std::string binary("\x00\xff{\"geometries\"\x00[{", 18);
    for (const Case& c : {
             // The last digits before each closing brace belong to the number.
             Case{"compact", kCompactReply, true, kProjected},
             Case{"spaced", kSpacedReply, true, kProjected},
             Case{"error object", kErrorReply, false, untouched},
             Case{"message naming geometries", "{\"error\":{\"message\":\"bad geometries {x}\"}}",
                  false, untouched},
             Case{"one point",
                  "{\"geometries\":[{\"x\":1,\"y\":2}]}",
                  false,
                  {1.0, 2.0, 33.0, 44.0}},
             Case{"unterminated",
                  "{\"geometries\":[{\"x\":1,\"y\":2},{\"x\":3,\"y\":4",
                  false,
                  {1.0, 2.0, 33.0, 44.0}},
             Case{"not projected",
                  "{\"geometries\":[{\"x\":\"NaN\",\"y\":\"NaN\"},{\"x\":3,\"y\":4}]}",
                  false,
                  {11.0, 22.0, 3.0, 4.0}},
             Case{"no braces", "{\"geometries\"", false, untouched},
             Case{"only a closing brace", "\"geometries\"}}}", false, untouched},
             Case{"binary", binary, false, untouched},
             Case{"empty", "", false, untouched},
         }) {
        SCOPED_TRACE(c.name);
        Corners got;
        // Built from data and size, so bytes after an embedded zero reach the reader too.
        String reply(c.reply.data(), static_cast<Int64>(c.reply.size()));
        EXPECT_EQ(ReadProjectReply(reply, got.x1, got.y1, got.x2, got.y2), c.read);
        EXPECT_EQ(got, c.after);
    }
}

// Arguments are latitude and longitude of each point, in degrees, and the result is in kilometres
// on a radius of 6378.137. One degree on the equator is 6378.137 × π / 180 ≈ 111.3195.
TEST_F(GeoLookupTest, GreatCircleDistanceIsTheHaversineOnTheEquatorialRadius) {
    EXPECT_NEAR(GreatCircleDistance(0.0, 0.0, 0.0, 1.0), 111.3195, 1e-4);
    // From the equator to the pole is a quarter circle.
    EXPECT_DOUBLE_EQ(GreatCircleDistance(0.0, 0.0, 90.0, 0.0), std::numbers::pi / 2.0 * 6378.137);
    EXPECT_DOUBLE_EQ(GreatCircleDistance(0.0, -90.0, 0.0, 90.0), std::numbers::pi * 6378.137);
    // Swapping the two points gives the same distance.
    EXPECT_DOUBLE_EQ(GreatCircleDistance(52.5, 13.4, 48.1, 11.6),
                     GreatCircleDistance(48.1, 11.6, 52.5, 13.4));
    // Antipodal: rounding alone would make this NaN.
    EXPECT_DOUBLE_EQ(GreatCircleDistance(11.620689719854511, -5.1993062212691257,
                                         -11.620689719854511, 174.80069377873087),
                     std::numbers::pi * 6378.137);
    // A point's distance to itself is exactly zero at every latitude checked, up to 89.999.
    for (Float lat : {-90.0, -33.9, 0.0, 37.7749, 89.999})
        EXPECT_EQ(GreatCircleDistance(lat, -122.4194, lat, -122.4194), 0.0) << lat;
}

// A geometry service stand-in on 127.0.0.1 whose address is the module's setting.
class ProjectCornersTest : public ModuleHostTest {
  protected:
    // The module adds this path to the stored address, so requests arrive here with only the
    // address set.
    static constexpr const char* kPath = "/ArcGIS/rest/services/Geometry/GeometryServer/project";

    // The handler reads status, reply and slow when each request comes in, so a test changes the
    // answer by assigning these members between calls. Storing the server's address points the
    // module at it.
    void SetUp() override {
        ModuleHostTest::SetUp();
        server.Routes().Get(kPath, [this](const httplib::Request&, httplib::Response& res) {
            // Holds the reply back so that a short timeout runs out first.
            if (slow) server.HoldReply();
            res.status = status;
            res.set_content(reply, "text/plain;charset=utf-8");
        });
        ASSERT_TRUE(server.Start());
        SetServiceAddress(server.Address());
    }
    // The server stops before the base teardown. Empty timeouts are passed so that a short one set
    // by a test does not carry into the next.
    void TearDown() override {
        server.Stop();
        SetHttpTimeouts({});
        ModuleHostTest::TearDown();
    }

    // Replaces the whole preferences page with one that holds only the address; an empty address
    // turns the lookup off.
    void SetServiceAddress(const std::string& address) {
        AutoContainer prefs;
        prefs->SetString(PREFS_GEO_SERVICE, address.c_str());
        host->WorldPreferences()->SetContainer(ID_PREFS_PAGE, *prefs);
    }

    // Sends the four corners and the code, and writes any projected values back into c.
    bool Project(Corners& c, Int32 code) { return ProjectCorners(c.x1, c.y1, c.x2, c.y2, code); }

    // What the service answers; read by the server's threads, so it outlives the server.
    int status = 200;
    std::string reply = kCompactReply;
    bool slow = false;
    LoopbackServer server;
};

// One GET carries f=json, inSR set to the code, outSR=4326 and the geometries percent-encoded.
// Each corner pair becomes a point with nine decimals, x1 and y1 first.
TEST_F(ProjectCornersTest, SendsOneEncodedProjectRequest) {
    Corners c{500000.0, 5000000.5, 500123.25, -4999000.0};
    ASSERT_TRUE(Project(c, 32633));
    EXPECT_EQ(c, kProjected);
    ASSERT_EQ(server.Requests().size(), 1u);
    const RecordedRequest r = server.Requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, kPath);
    EXPECT_EQ(
        r.target,
        std::string(kPath) +
            "?f=json&inSR=32633&outSR=4326&geometries=%7B%22geometryType%22%3A%22esriGeometryPoint"
            "%22%2C%22geometries%22%3A%5B%7B%22x%22%3A500000.000000000%2C%22y%22%3A5000000."
            "500000000%7D%2C%7B%22x%22%3A500123.250000000%2C%22y%22%3A-4999000.000000000%7D%5D%7D");
    // Exactly four query parameters; the decoded geometries value must be the JSON text itself.
    EXPECT_EQ(r.params.size(), 4u);
    EXPECT_EQ(r.params.find("geometries")->second,
              "{\"geometryType\":\"esriGeometryPoint\",\"geometries\":[{\"x\":500000.000000000,"
              "\"y\":5000000.500000000},{\"x\":500123.250000000,\"y\":-4999000.000000000}]}");
}

// A status other than 200 leaves the values even when the body would read. "half" writes the first
// point and still answers false.
TEST_F(ProjectCornersTest, AnswersTrueOnlyWhenBothPointsCameBack) {
    struct Case {
        const char* name;
        int status;
        std::string reply;
        bool projected;
        Corners after;
    };
    const Corners untouched;
    for (const Case& c : {
             Case{"compact", 200, kCompactReply, true, kProjected},
             Case{"spaced", 200, kSpacedReply, true, kProjected},
             Case{"error object", 200, kErrorReply, false, untouched},
             Case{"not found", 404, kCompactReply, false, untouched},
             Case{"empty", 200, "", false, untouched},
             Case{"half",
                  200,
                  "{\"geometries\":[{\"x\":1,\"y\":2}]}",
                  false,
                  {1.0, 2.0, 33.0, 44.0}},
         }) {
        SCOPED_TRACE(c.name);
        status = c.status;
        reply = c.reply;
        Corners got;
        EXPECT_EQ(Project(got, 2056), c.projected);
        EXPECT_EQ(got, c.after);
    }
    // No c4d_string block is left after any case, failures included.
    EXPECT_TRUE(host->Memory().Live("c4d_string", 1).empty()) << "the request text is released";
}

// The held reply comes after the short timeout, and a refused port gives no reply at all. Both
// answer false and leave the corners at their defaults.
TEST_F(ProjectCornersTest, UnreachableServiceLeavesTheValues) {
    Corners got;
    slow = true;
    SetHttpTimeouts({0, 200});
    EXPECT_FALSE(Project(got, 2056));
    EXPECT_EQ(got, Corners{});
    RefusingPort closed;
    ASSERT_NE(closed.Port(), 0);
    SetServiceAddress(closed.Address());
    EXPECT_FALSE(Project(got, 2056));
    EXPECT_EQ(got, Corners{});
}

// Code zero, an empty address, and a request text whose allocation the host refuses each answer
// false. None of the three sends a request, and the values stay untouched.
TEST_F(ProjectCornersTest, SendsNothingForCodeZeroOrWhenTurnedOff) {
    Corners got;
    EXPECT_FALSE(Project(got, 0));
    SetServiceAddress("");
    EXPECT_FALSE(Project(got, 2056));
    host->Memory().FailTag("c4d_string", 1);
    SetServiceAddress(server.Address());
    EXPECT_FALSE(Project(got, 2056));  // the request text could not be made
    EXPECT_EQ(got, Corners{});
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
