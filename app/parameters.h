// SPDX-License-Identifier: MIT
#pragma once
// The point-cloud object's parameters as a person meets them in the attribute view: named by
// the symbols of the description the module ships, typed in as text, checked by the host.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "headless/host.h"

namespace app {

// Sets a parameter from text through the host's parameter editing: LONG and REAL as numbers,
// BOOL as true/false/1/0, VECTOR as x,y,z, STRING as it is. False with a reason otherwise; an
// unknown name gets the nearest valid names. what names the node in that reason.
bool SetParameterByName(headless::Host& host, GeListNode* node, const std::string& name,
                        const std::string& value, std::string* error,
                        const std::string& what = "the point-cloud object");

// Whether a --set argument has the form NAME=VALUE (a name, then anything).
bool IsSetting(const std::string& argument);
// The NAME of a NAME=VALUE argument.
std::string SettingName(const std::string& argument);
// Each NAME=VALUE argument split into its name and value.
using Settings = std::vector<std::pair<std::string, std::string>>;
Settings SplitSettings(const std::vector<std::string>& arguments);

// The described parameter called name that a value may be given to; null with the reason
// when there is none (the nearest valid names follow) or it is shown only.
const headless::ParameterInfo* FindSettable(const std::vector<headless::ParameterInfo>& described,
                                            const std::string& name, std::string* error,
                                            const std::string& what = "the point-cloud object");

// Up to `most` names that a person may set, nearest to `name` first.
std::vector<std::string> NearestNames(const std::vector<headless::ParameterInfo>& described,
                                      const std::string& name, std::size_t most);

// The stored value of the parameter named `name` as an integer, or fallback.
std::int64_t IntParameter(headless::Host& host, BaseObject* op, const std::string& name,
                          std::int64_t fallback);
// The stored value of the parameter named `name` as FormatValue prints it; "-" when absent.
std::string StoredValueText(headless::Host& host, BaseObject* op, const std::string& name);

// A stored value as brumovis prints it (2.5, true, (1, 2, 3), "text"); texts, which come
// from a scene or preferences file, show control characters escaped.
std::string FormatValue(const headless::ParameterValue& p);

// Every described parameter of op: name, type, what it takes, its value now (on a new object:
// its default) and its label.
void PrintParameterTable(headless::Host& host, BaseObject* op, std::ostream& out);

}  // namespace app
