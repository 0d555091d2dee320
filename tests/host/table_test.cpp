// SPDX-License-Identifier: MIT
// The function table a module receives.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "headless/host.h"

namespace {

using Entry = void (*)();

// Each facility fills its own part of the table; an entry one of them leaves out (or sets to
// null) would reach the module as a null call. Past its version number the table holds
// nothing but function pointers, so every entry is checked without naming it.
TEST(HostTableTest, EveryEntryIsSet) {
    headless::Host host;
    constexpr std::size_t first = offsetof(HostTable, memory);
    static_assert((sizeof(HostTable) - first) % sizeof(Entry) == 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(host.Table());
    for (std::size_t at = first; at < sizeof(HostTable); at += sizeof(Entry)) {
        Entry entry = nullptr;
        std::memcpy(&entry, bytes + at, sizeof entry);
        EXPECT_NE(entry, nullptr) << "the entry at byte " << at << " of the table";
    }
}

}  // namespace
