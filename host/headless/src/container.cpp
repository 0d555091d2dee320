// SPDX-License-Identifier: MIT
#include "container.h"

#include <chrono>
#include <random>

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

std::size_t Container::IdHash::operator()(Int32 id) const noexcept {
    // A key drawn once per process, mixed in by the finalizer of MurmurHash3: without it a
    // file could hold ids chosen to share one bucket.
    static const std::uint64_t key = [] {
        std::uint64_t k =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            k ^= std::uint64_t{std::random_device()()} << 32;
        } catch (...) {  // no source of randomness: the clock alone
        }
        return k;
    }();
    std::uint64_t h = static_cast<std::uint32_t>(id) ^ key;
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdULL;
    h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ULL;
    return static_cast<std::size_t>(h ^ (h >> 33));
}

std::size_t Container::Place(Int32 id) const {
    if (index_.empty()) {
        for (std::size_t k = 0; k < entries_.size(); ++k)
            if (entries_[k].id == id) return k;
        return entries_.size();
    }
    auto it = index_.find(id);
    return it == index_.end() ? entries_.size() : it->second;
}

const ContainerValue* Container::Find(Int32 id) const {
    std::size_t k = Place(id);
    return k < entries_.size() ? &entries_[k].value : nullptr;
}

ContainerValue* Container::Find(Int32 id) {
    std::size_t k = Place(id);
    return k < entries_.size() ? &entries_[k].value : nullptr;
}

std::pair<ContainerValue*, bool> Container::Claim(Int32 id) {
    const bool indexed = !index_.empty();
    std::size_t k = entries_.size();
    if (!indexed) {
        k = Place(id);
    } else if (auto [at, added] = index_.try_emplace(id, k); !added) {
        k = at->second;  // one search serves the lookup and the insert
    }
    if (k < entries_.size()) return {&entries_[k].value, false};
    try {
        entries_.push_back(Entry{id, ContainerValue()});
        if (!indexed && entries_.size() > kIndexFrom)
            for (std::size_t e = 0; e < entries_.size(); ++e) index_.emplace(entries_[e].id, e);
    } catch (...) {
        // As it was: the entry out, and the index whole or (below its size) empty.
        if (entries_.size() > k) entries_.pop_back();
        if (indexed)
            index_.erase(id);
        else
            index_.clear();
        throw;
    }
    return {&entries_.back().value, true};
}

ContainerValue& Container::Set(Int32 id, ContainerValue value) {
    ContainerValue* place = Claim(id).first;
    *place = std::move(value);
    return *place;
}

bool Container::Add(Int32 id, ContainerValue value) {
    auto [place, added] = Claim(id);
    if (added) *place = std::move(value);
    return added;
}

bool Container::Remove(Int32 id) {
    std::size_t k = Place(id);
    if (k == entries_.size()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(k));
    if (entries_.size() <= kIndexFrom) {
        index_.clear();
    } else {
        index_.erase(id);
        for (auto& [key, place] : index_)
            if (place > k) --place;
    }
    return true;
}

void Container::Clear() {
    entries_.clear();
    index_.clear();
}

}  // namespace headless
