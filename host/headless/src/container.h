// SPDX-License-Identifier: MIT
#pragma once
// The host's parameter container: typed values under numeric ids, in insertion order.
// Links hold the target node's serial, so a freed node reads back as no link.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/host_table.h"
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
    // Replaces the value under id, or appends it. The reference holds until the next change.
    ContainerValue& Set(Int32 id, ContainerValue value);
    // Appends value under id; false, changing nothing, when id is there already.
    bool Add(Int32 id, ContainerValue value);
    bool Remove(Int32 id);
    const std::vector<Entry>& Entries() const { return entries_; }
    void Clear();

  private:
    // Up to this many entries an id is looked for by walking them; past it through index_,
    // so that filling a container of n entries (a scene or preferences file being read)
    // takes O(n), whatever the order of the ids.
    static constexpr std::size_t kIndexFrom = 16;
    struct IdHash {
        std::size_t operator()(Int32 id) const noexcept;
    };

    std::size_t Place(Int32 id) const;  // entries_.size() when id is absent
    // The value under id, and whether it was appended (empty) because id was absent.
    std::pair<ContainerValue*, bool> Claim(Int32 id);

    std::vector<Entry> entries_;
    // id -> place in entries_; empty up to kIndexFrom entries.
    std::unordered_map<Int32, std::size_t, IdHash> index_;
};

inline Container* AsContainer(BaseContainer* bc) {
    return reinterpret_cast<Container*>(bc);
}
inline const Container* AsContainer(const BaseContainer* bc) {
    return reinterpret_cast<const Container*>(bc);
}
inline BaseContainer* AsBc(Container* c) {
    return reinterpret_cast<BaseContainer*>(c);
}

// A value the module hands over, as a container keeps it; of type None when it cannot be kept.
ContainerValue FromHost(const HostValue& h);

// The table's container calls.
HostContainerApi ContainerApi();

}  // namespace headless
