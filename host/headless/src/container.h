// SPDX-License-Identifier: MIT
#pragma once
// The host's parameter container: typed values under numeric ids, in insertion order.
// Links hold the target node's serial, so a freed node reads back as no link.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/host_types.h"
#include "libraries/custom_data.h"

namespace headless {

class Container;

struct ContainerValue {
    ValueType type = ValueType::None;
    Int32 i = 0;  // Int32 and Bool
    Float f = 0.0;
    Vector v;
    std::string s;
    std::uint64_t link = 0;  // node serial, 0 for none
    std::unique_ptr<Container> sub;
    std::unique_ptr<CustomData> custom;  // CustomData values

    ContainerValue() = default;
    ContainerValue(const ContainerValue& o);
    ContainerValue& operator=(const ContainerValue& o);
    ContainerValue(ContainerValue&&) = default;
    ContainerValue& operator=(ContainerValue&&) = default;
};

class Container {
  public:
    struct Entry {
        Int32 id;
        ContainerValue value;
    };

    const ContainerValue* Find(Int32 id) const;
    ContainerValue* Find(Int32 id);
    // Replaces the value under id, or appends it.
    ContainerValue& Set(Int32 id, ContainerValue value);
    bool Remove(Int32 id);
    const std::vector<Entry>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

  private:
    std::vector<Entry> entries_;
};

}  // namespace headless
