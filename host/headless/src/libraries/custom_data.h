// SPDX-License-Identifier: MIT
#pragma once
// Custom data values held in containers (gradients, spline curves): copied with their
// container, saved in the scene file and described for the brumovis command.

#include <memory>
#include <string>

#include "api/host_table.h"
#include "api/libraries.h"

namespace headless {

class Stream;

class CustomData {
  public:
    virtual ~CustomData() = default;
    virtual Int32 Type() const = 0;
    virtual std::unique_ptr<CustomData> Clone() const = 0;
    virtual bool Write(Stream& out) const = 0;
    virtual bool Read(Stream& in) = 0;  // outside input: false on anything unusable
    virtual std::string Describe() const = 0;
};

// A new empty value of a custom data type, or null for an unknown type.
std::unique_ptr<CustomData> MakeCustomData(Int32 type);

inline CustomData* AsCustom(void* handle) {
    return static_cast<CustomData*>(handle);
}
inline const CustomData* AsCustom(const void* handle) {
    return static_cast<const CustomData*>(handle);
}

// The makers of the libraries' values.
std::unique_ptr<CustomData> MakeGradientData();
std::unique_ptr<CustomData> MakeSplineCurveData();

// The table entries of custom data values, and the table's part that holds them.
void* CustomAlloc(Int32 type);
void CustomFree(Int32 type, void* data);
HostCustomDataApi CustomDataApi();

}  // namespace headless
