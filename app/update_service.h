// SPDX-License-Identifier: MIT
#pragma once
// The update service as brumovis asks it itself, to say in its own words why the module's
// update check showed what it showed (the module's dialogs say nothing of a service that
// was not reached, and take any answer that is no number for an older version).

#include <chrono>
#include <string>

namespace app {

struct ServiceAnswer {
    bool reached = false;  // a response arrived
    std::string failure;   // libcurl's reason when none did
    int status = 0;        // its HTTP status
    std::string body;
};

// The time one update check may take, the module's request and brumovis's own together: the
// client's total time-out, which the module's request also has.
extern const std::chrono::milliseconds kUpdateCheckTime;

// Asks the service at address (scheme and host, as the preferences hold it) for its newest
// version, on the page the module asks, through the networking kit's client, within what is
// left of kUpdateCheckTime after the module's request took `spent`. When nothing is left,
// nothing is asked: the module's request met a service that did not answer in time.
ServiceAnswer AskUpdateServiceAgain(const std::string& address, std::chrono::milliseconds spent);

// Whether a reply reads as a version number the check can compare: after leading white
// space, a number (an optional sign, digits with an optional decimal point, an optional
// exponent) that a 64-bit real holds and whose hundredths fit a 32-bit integer.
bool IsVersionNumber(const std::string& reply);

}  // namespace app
