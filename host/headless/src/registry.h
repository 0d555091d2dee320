// SPDX-License-Identifier: MIT
#pragma once
// Registered plug-ins and the module's resources: strings by id and descriptions by name.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/host_table.h"
#include "container.h"
#include "headless/plugin_info.h"

namespace headless {

// Keys of a description parameter's settings container.
enum : Int32 {
    DESC_NAME = 1,   // label
    DESC_IDENT = 2,  // symbol
    DESC_TYPE = 3,   // type word
    DESC_MIN = 4,
    DESC_MAX = 5,
    DESC_STEP = 6,
    DESC_CYCLE = 7,  // sub-container: value -> label
    DESC_UNIT = 8,
    DESC_DEFAULT = 9,  // the value a preference page gave as its default
    DESC_SECRET = 10,  // Bool: a secret the host never shows
    DESC_HIDE_KEY = 15,
    DESC_READONLY = 16,  // shown but not editable
};

struct DescriptionParam {
    Int32 id = 0;
    Container settings;
};

struct DescriptionResource {
    std::vector<DescriptionParam> params;
};

// The parameters a node's description call produced.
struct DescriptionImpl {
    bool loaded = false;
    std::vector<DescriptionParam> params;
};

class Registry {
  public:
    bool Register(const PluginRegistration& r);
    const RegisteredPlugin* Find(Int32 id) const;
    const std::vector<RegisteredPlugin>& All() const { return plugins_; }
    void RefuseId(Int32 id) { refused_.insert(id); }
    void DeleteInstances();  // message plug-in instances, at shutdown
    void Clear();

    // Resources of a module folder's res/: strings.txt and description/*.desc.
    bool LoadResources(const std::string& folder, std::string* error);
    void FreeResources();
    const char* String(Int32 id) const;
    const DescriptionResource* Description(const std::string& name) const;

  private:
    std::vector<RegisteredPlugin> plugins_;
    std::set<Int32> refused_;
    std::map<Int32, std::string> strings_;
    std::map<std::string, DescriptionResource> descriptions_;
};

// Parses one description file; false with "file:line: reason" in error.
bool ParseDescription(const std::string& text, const std::string& where, DescriptionResource* out,
                      std::string* error);
// Parses strings.txt: lines `ID "text"`.
bool ParseStrings(const std::string& text, const std::string& where,
                  std::map<Int32, std::string>* out, std::string* error);

// The table's plug-in calls: registration, resources and descriptions, bitmaps, the world
// preferences, commands and change events.
HostPluginApi PluginApi();

}  // namespace headless
