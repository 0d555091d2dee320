// SPDX-License-Identifier: MIT
#pragma once
// The point-cloud object's parameters as a person meets them in the attribute view: named by
// the symbols of the description the module ships, typed in as text, checked by the host.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "headless/host.h"

namespace app {

// Sets a parameter of node from text through the host's parameter editing: LONG and REAL as
// numbers, BOOL as true/false/1/0, VECTOR as x,y,z, STRING as it is. False with a reason
// otherwise; an unknown name gets the nearest valid names. what names the node in reasons.
bool SetParameterByName(headless::Host& host, GeListNode* node, const std::string& name,
                        const std::string& value, std::string* error,
                        const std::string& what = "the point-cloud object");

// Up to `most` names that a person may set, nearest to `name` first.
std::vector<std::string> NearestNames(const std::vector<headless::ParameterInfo>& described,
                                      const std::string& name, std::size_t most);

// The stored value of the parameter named `name` as an integer, or fallback.
std::int64_t IntParameter(headless::Host& host, BaseObject* op, const std::string& name,
                          std::int64_t fallback);
// The stored value of the parameter named `name` as FormatValue prints it; "-" when absent.
std::string StoredValueText(headless::Host& host, BaseObject* op, const std::string& name);

// A stored value as brumovis prints it (2.5, true, (1, 2, 3), "text").
std::string FormatValue(const headless::ParameterValue& p);

// Every described parameter of op: name, type, what it takes, its value now (on a new object:
// its default) and its label.
void PrintParameterTable(headless::Host& host, BaseObject* op, std::ostream& out);

}  // namespace app
