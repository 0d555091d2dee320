// SPDX-License-Identifier: MIT
#include "container.h"

#include <chrono>
#include <random>

#include "node.h"

namespace headless {

// A deep copy: the sub-container is copied and the custom data goes through its Clone, so the two
// values share nothing they own.
ContainerValue::ContainerValue(const ContainerValue& o)
    : type(o.type),
      i(o.i),
      f(o.f),
      v(o.v),
      s(o.s),
      link(o.link),
      sub(o.sub ? std::make_unique<Container>(*o.sub) : nullptr),
      custom(o.custom ? o.custom->Clone() : nullptr) {}

// The whole copy is built first and then moved in, so if copying throws, *this stays as it was.
ContainerValue& ContainerValue::operator=(const ContainerValue& o) {
    if (this != &o) *this = ContainerValue(o);
    return *this;
}

std::size_t Container::IdHash::operator()(Int32 id) const noexcept {
    // A key drawn once per process, mixed in by the finalizer of MurmurHash3: without it a
    // file could hold ids chosen to share one bucket.
    static const std::uint64_t key = [] {
        // The clock count seeds the key, and random_device adds its bits to the upper half when it
        // can.
        std::uint64_t k =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            k ^= std::uint64_t{std::random_device()()} << 32;
        } catch (...) {  // no source of randomness: the clock alone
        }
        return k;
    }();
    // The cast to uint32 keeps negative ids from sign-extending, so -1 becomes 0xFFFFFFFF before
    // the xor.
    std::uint64_t h = static_cast<std::uint32_t>(id) ^ key;
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdULL;
    h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ULL;
    return static_cast<std::size_t>(h ^ (h >> 33));
}

// While index_ is empty it walks the entries, and otherwise it asks the hash. Both ways give
// entries_.size() for an absent id, so callers test k < entries_.size().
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

// While indexed, try_emplace maps id to entries_.size() ahead of time, which is the place the new
// entry will take once it is pushed.
std::pair<ContainerValue*, bool> Container::Claim(Int32 id) {
    const bool indexed = !index_.empty();
    std::size_t k = entries_.size();
    if (!indexed) {
        k = Place(id);
    } else if (auto [at, added] = index_.try_emplace(id, k); !added) {
        k = at->second;  // one search serves the lookup and the insert
    }
    // An existing value is returned as it is, not cleared, and the flag is false.
    if (k < entries_.size()) return {&entries_[k].value, false};
    try {
        entries_.push_back(Entry{id, ContainerValue()});
        // The index is built once, when the count passes kIndexFrom. The 17th entry maps all 17
        // ids, and from then on try_emplace keeps it current.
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
    // Set overwrites whatever was under id, while Add below leaves an existing value untouched and
    // discards value.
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
    // Erasing shifts every later entry down by one.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(k));
    // At 16 entries or fewer the index is dropped and lookups go back to walking; for example,
    // removing one of 17 clears it. Above that, each stored place past k must drop by one to
    // follow the shift.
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

// Bool is normalised to 0 or 1, a null string to "", and a null link to serial 0. Custom data is
// kept, as a clone the container owns, only when its Type() matches customType. Any other type
// becomes None, which ContainerSet then ignores.
ContainerValue FromHost(const HostValue& h) {
    ContainerValue v;
    v.type = h.type;
    switch (h.type) {
        case ValueType::Int32:
            v.i = h.i;
            break;
        case ValueType::Bool:
            v.i = h.i ? 1 : 0;
            break;
        case ValueType::Float:
            v.f = h.f;
            break;
        case ValueType::Vector:
            v.v = h.v;
            break;
        case ValueType::String:
            v.s = h.s ? h.s : "";
            break;
        case ValueType::Link:
            v.link = h.link ? AsNode(h.link)->serial : 0;
            break;
        case ValueType::CustomData:
            if (h.custom && AsCustom(h.custom)->Type() == h.customType)
                v.custom = AsCustom(h.custom)->Clone();
            else
                v.type = ValueType::None;
            break;
        default:
            v.type = ValueType::None;
            break;
    }
    return v;
}

namespace {

BaseContainer* ContainerCreate() {
    return AsBc(new Container);
}
void ContainerDestroy(BaseContainer* bc) {
    delete AsContainer(bc);
}
void ContainerCopy(BaseContainer* dst, const BaseContainer* src) {
    // Assignment replaces dst's entries and index whole, through ContainerValue's deep copy.
    if (dst && src && dst != src) *AsContainer(dst) = *AsContainer(src);
}

// out->s and out->custom point into the stored value, so they are valid only until that value
// changes. The link is looked up from its serial on each read.
Bool ContainerGet(const BaseContainer* bc, Int32 id, HostValue* out) {
    const ContainerValue* v = bc ? AsContainer(bc)->Find(id) : nullptr;
    if (!v) return false;
    *out = HostValue{};
    out->type = v->type;
    out->i = v->i;
    out->f = v->f;
    out->v = v->v;
    out->s = v->s.c_str();
    out->link = v->type == ValueType::Link ? AsHandle(FindNode(v->link)) : nullptr;
    out->customType = v->custom ? v->custom->Type() : 0;
    out->custom = v->custom.get();
    return true;
}

void ContainerSet(BaseContainer* bc, Int32 id, const HostValue* value) {
    if (!bc || !value) return;
    ContainerValue v = FromHost(*value);
    // A value FromHost cannot keep is ignored, and any older value under id stays.
    if (v.type != ValueType::None) AsContainer(bc)->Set(id, std::move(v));
}

BaseContainer* ContainerSub(BaseContainer* bc, Int32 id) {
    ContainerValue* v = bc ? AsContainer(bc)->Find(id) : nullptr;
    // The pointer is owned by the stored value, so a later Set or Remove of id leaves it dangling.
    return v && v->type == ValueType::Container ? AsBc(v->sub.get()) : nullptr;
}

void ContainerSetSub(BaseContainer* bc, Int32 id, const BaseContainer* src) {
    if (!bc || !src) return;
    ContainerValue v;
    v.type = ValueType::Container;
    // src is copied whole, so later changes to src do not reach the stored sub-container.
    v.sub = std::make_unique<Container>(*AsContainer(src));
    AsContainer(bc)->Set(id, std::move(v));
}

Bool ContainerRemove(BaseContainer* bc, Int32 id) {
    return bc && AsContainer(bc)->Remove(id);
}

}  // namespace

HostContainerApi ContainerApi() {
    return {
        .create = ContainerCreate,
        .destroy = ContainerDestroy,
        .copyFrom = ContainerCopy,
        .get = ContainerGet,
        .set = ContainerSet,
        .subContainer = ContainerSub,
        .setSubContainer = ContainerSetSub,
        .remove = ContainerRemove,
    };
}

}  // namespace headless
