// SPDX-License-Identifier: MIT
#pragma once
// The host's preferences facility: the file the world preferences live in between runs,
// the table's preference calls, and parameter reads and writes of preference pages.

#include <string>
#include <vector>

#include "api/host_table.h"

namespace headless {

class Node;

struct PrefsState {
    std::string path;          // empty: kept in memory only
    bool readOnly = false;     // this run's changes stay out of the file
    std::string lastError;     // of the last save, empty when it went well
    std::vector<Node*> pages;  // open preference pages
};

// Closes every page still open, as the preferences window does when the host quits.
void ClosePrefsPages(PrefsState& prefs);

void PrefsInitValue(BaseContainer* bc, Int32 entry, const HostValue* value, Description* desc,
                    Int32 paramId);
void PrefsWritten();
// The table's preference calls: the two above.
HostPrefsApi PrefsApi();

// A preference page's own write of a parameter; false when n is no page or the page left
// the value to the host.
bool WritePageParameter(Node* n, const DescID* id, const HostValue* value);

}  // namespace headless
