// SPDX-License-Identifier: MIT
#include "geo_stand_in.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace app {
namespace {

constexpr char kProjectPath[] = "/ArcGIS/rest/services/Geometry/GeometryServer/project";
constexpr double kMetresPerDegree = 111320.0;
constexpr double kPi = 3.14159265358979323846;

// The numbers that follow each "key": in text, in order.
std::vector<double> NumbersAfter(const std::string& text, const std::string& key) {
    std::vector<double> values;
    // Searching again from at + 1 moves past each match, so every occurrence is visited once; a
    // key not followed by a number (strtod leaves end at start) adds nothing.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const char* start = text.c_str() + at + key.size();
        char* end = nullptr;
        double v = std::strtod(start, &end);
        if (end != start) values.push_back(v);
    }
    return values;
}

}  // namespace

std::string ProjectReply(const std::string& geometries, int code) {
    // Only UTM north zones 1 to 60 are converted; any other code, including the 0 that atoi gives
    // for a missing or unreadable inSR, yields the empty reply.
    if (code < 32601 || code > 32660) return {};
    std::vector<double> xs = NumbersAfter(geometries, "\"x\":"),
                        ys = NumbersAfter(geometries, "\"y\":");
    // Exactly two points are expected; any other count gives the empty reply.
    if (xs.size() != 2 || ys.size() != 2) return {};
    // Zone n's central meridian is 6n - 183 degrees: code 32633 is zone 33, and 33 * 6 - 183 = 15
    // degrees east.
    double centralMeridian = (code - 32600) * 6.0 - 183.0;
    std::string reply = "{\"geometryType\":\"esriGeometryPoint\",\"geometries\":[";
    for (size_t k = 0; k < 2; ++k) {
        double lat = ys[k] / kMetresPerDegree;  // near enough for a demo
        // Easting is taken from the 500000 m false easting and divided by the length of a degree
        // at that latitude: y 5566000 gives latitude 50, where a degree is about 71556 m, so x
        // 571000 lands about 0.99 degrees east of the meridian.
        double lon =
            centralMeridian + (xs[k] - 500000.0) / (kMetresPerDegree * std::cos(lat * kPi / 180.0));
        char point[96];
        std::snprintf(point, sizeof point, "%s{\"x\":%.9f,\"y\":%.9f}", k ? "," : "", lon, lat);
        reply += point;
    }
    return reply + "]}";
}

GeoStandIn::GeoStandIn() {
    server_.Get(kProjectPath, [this](const httplib::Request& req, httplib::Response& res) {
        // Counts every request, answered or refused; the handler runs on the server's thread while
        // Requests() is read from the caller's.
        ++requests_;
        int code = std::atoi(req.get_param_value("inSR").c_str());
        std::string reply = ProjectReply(req.get_param_value("geometries"), code);
        res.status = reply.empty() ? 400 : 200;
        res.set_content(reply.empty() ? "{\"error\":{\"code\":400}}" : reply, "application/json");
    });
}

GeoStandIn::~GeoStandIn() {
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

bool GeoStandIn::Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
    return true;
}

}  // namespace app
