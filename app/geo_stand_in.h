// SPDX-License-Identifier: MIT
#pragma once
// The demo's own geometry service on 127.0.0.1: answers the project request with an
// approximate conversion of UTM north-zone coordinates (EPSG 32601 to 32660) to degrees, so
// that the demo's geo lookup never leaves the machine.

#include <httplib.h>

#include <atomic>
#include <string>
#include <thread>

namespace app {

class GeoStandIn {
  public:
    GeoStandIn();
    ~GeoStandIn();
    GeoStandIn(const GeoStandIn&) = delete;
    GeoStandIn& operator=(const GeoStandIn&) = delete;

    bool Start();  // binds a free port on 127.0.0.1
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Requests() const { return requests_; }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
};

// The reply to a project request: the points of geometries (JSON text) from UTM zone of
// the code to longitude and latitude; empty when the request cannot be read.
std::string ProjectReply(const std::string& geometries, int code);

}  // namespace app
