// SPDX-License-Identifier: MIT
#pragma once
// The update service as brumovis asks it itself, to say in its own words why the module's
// update check showed what it showed (the module's dialogs say nothing of a service that
// was not reached, and take any answer that is no number for an older version).

#include <string>

namespace app {

struct ServiceAnswer {
    bool reached = false;  // a response arrived
    std::string failure;   // libcurl's reason when none did
    int status = 0;        // its HTTP status
    std::string body;
};

// Asks the service at address (scheme and host, as the preferences hold it) for its newest
// version, on the page the module asks, through the networking kit's client.
ServiceAnswer AskUpdateService(const std::string& address);

// Whether a reply reads as a version number: after leading white space, a number (an optional
// sign, then digits with an optional decimal point).
bool IsVersionNumber(const std::string& reply);

}  // namespace app
