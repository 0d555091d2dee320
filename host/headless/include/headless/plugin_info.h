// SPDX-License-Identifier: MIT
#pragma once
// What the host keeps of each registration and of each described parameter, for tests
// and for the brumovis command.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/plugin_records.h"

namespace headless {

struct RegisteredPlugin {
    PluginKind kind = PluginKind::Object;
    Int32 id = 0;
    std::string name;
    Int32 info = 0;
    NodeAllocator allocator = nullptr;
    BaseData* instance = nullptr;  // message plug-ins; the host deletes it at shutdown
    bool hasDescription = false;
    std::string description;
    bool hasIcon = false;
    Int32 value1 = 0;
    Int32 value2 = 0;
};

// One parameter of a description resource.
struct ParameterInfo {
    Int32 id = 0;
    std::string ident;  // the symbol, e.g. PCLOUD_SIZE
    std::string type;   // LONG, REAL, BOOL, VECTOR, STRING, BUTTON, LINK, STATICTEXT
    std::string label;
    bool hidden = false;
    bool readOnly = false;     // shown, never edited (information texts)
    std::optional<Float> min;  // LONG and REAL limits, when the description gives them
    std::optional<Float> max;
    std::string unit;
    std::vector<std::pair<Int32, std::string>> cycle;  // LONG choices: value, label
    bool secret = false;                               // shown only as set or not set
};

}  // namespace headless
