// SPDX-License-Identifier: MIT
#pragma once
// What brumovis knows of the point-cloud object from outside the module: its ids, its
// parameters by symbol, and its point and block totals read from its scene-file form.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "headless/host.h"

namespace app {

inline constexpr Int32 kPointObjectId = 1037074;
inline constexpr Int32 kVoxelEffectId = 1037077;      // the voxel render effect (a video post)
inline constexpr Int32 kVoxelSourceParameter = 1003;  // its link to the object it renders
inline constexpr Int32 kLoadFileButton = 1003;
inline constexpr Int32 kLoadFolderButton = 1600;
inline constexpr Int32 kExportAscButton = 1015;
inline constexpr Int32 kEpsgParameter = 1601;

// The point-cloud objects of a document, depth first.
std::vector<BaseObject*> PointObjects(headless::Host& host, BaseDocument* doc);

struct StoreTotals {
    std::int64_t points = 0;
    std::int64_t blocks = 0;
};

// Reads G, then per group B, then per block n, skipping each block's arrays and values by
// their kinds. False with a reason when the bytes are not a store's form.
bool ReadStoreTotals(const HostTable& table, const std::vector<std::uint8_t>& bytes,
                     StoreTotals* out, std::string* error);

// The object's totals as the last scene file this host saved or opened holds them.
std::optional<StoreTotals> SavedTotals(headless::Host& host, BaseObject* op);

// Sets a parameter named by its description symbol from a text: LONG and REAL as numbers,
// BOOL as true/false/1/0, VECTOR as x,y,z, STRING as it is. False with a reason otherwise.
bool SetParameterByName(headless::Host& host, BaseObject* op, const std::string& name,
                        const std::string& value, std::string* error);

// Whether the object's file command reads a file of this suffix (the module's own rule:
// las, laz, xyz and pts in any case, ASC only in upper case).
bool LoadableSuffix(const std::string& suffix);

// A stored text parameter, or empty.
std::string TextParameter(headless::Host& host, GeListNode* node, Int32 id);

// The world preference that says where the geo lookup asks; empty turns it off.
void SetGeoService(headless::Host& host, const std::string& address);

}  // namespace app
