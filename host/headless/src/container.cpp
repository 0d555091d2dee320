// SPDX-License-Identifier: MIT
#include "container.h"

namespace headless {

ContainerValue::ContainerValue(const ContainerValue& o)
    : type(o.type),
      i(o.i),
      f(o.f),
      v(o.v),
      s(o.s),
      link(o.link),
      sub(o.sub ? std::make_unique<Container>(*o.sub) : nullptr),
      custom(o.custom ? o.custom->Clone() : nullptr) {}

ContainerValue& ContainerValue::operator=(const ContainerValue& o) {
    if (this != &o) *this = ContainerValue(o);
    return *this;
}

const ContainerValue* Container::Find(Int32 id) const {
    for (const Entry& e : entries_)
        if (e.id == id) return &e.value;
    return nullptr;
}

ContainerValue* Container::Find(Int32 id) {
    for (Entry& e : entries_)
        if (e.id == id) return &e.value;
    return nullptr;
}

ContainerValue& Container::Set(Int32 id, ContainerValue value) {
    if (ContainerValue* existing = Find(id)) {
        *existing = std::move(value);
        return *existing;
    }
    entries_.push_back(Entry{id, std::move(value)});
    return entries_.back().value;
}

bool Container::Remove(Int32 id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->id == id) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace headless
