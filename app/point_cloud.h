// SPDX-License-Identifier: MIT
#pragma once
// What brumovis knows of the point-cloud object from outside the module, as a person at the
// host knows it: its parameters and buttons by their description symbols, and the totals its
// information texts show once it has been drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless/host.h"

namespace app {

// The point-cloud object's name in the host's list of object plug-ins (its object menu).
inline constexpr char kPointObjectName[] = "Brumovis Point Cloud";

// The type the host registered the point-cloud object under; 0 when the module offers none.
Int32 PointObjectType(headless::Host& host);
// Whether the node is a point-cloud object.
bool IsPointObject(headless::Host& host, GeListNode* node);
// A new point-cloud object last in the document; null when the module offers none. From the
// menu, the object also puts a voxel effect linked to it into the render settings.
BaseObject* NewPointObject(headless::Host& host, BaseDocument* doc, bool fromMenu = false);

// The effects the module offers, by their names in the host's list of video posts.
inline constexpr char kVoxelEffectName[] = "Brumovis Voxel Render";
inline constexpr char kRenderRecordName[] = "Kelmaro RenderRecord";
// The type a plug-in of this kind is registered under by this name; 0 when there is none.
Int32 RegisteredType(headless::Host& host, PluginKind kind, const std::string& name);

// The point-cloud objects of a document, depth first.
std::vector<BaseObject*> PointObjects(headless::Host& host, BaseDocument* doc);

struct StoreTotals {
    std::int64_t points = 0;
    std::int64_t blocks = 0;
};

// The totals the object shows after it is drawn (PCLOUD_INFO_TOTAL and PCLOUD_INFO_BLOCKS):
// it is drawn once in a small view without GL. None, with the reason in `why` when given,
// when the object draws nothing in its output mode.
std::optional<StoreTotals> ShownTotals(headless::Host& host, BaseObject* op,
                                       std::string* why = nullptr);

// The id of the parameter or button with this description symbol; 0 when there is none.
Int32 ParameterId(headless::Host& host, GeListNode* op, const std::string& name);
// Presses the button with this description symbol; false when there is none.
bool PressButtonNamed(headless::Host& host, BaseObject* op, const std::string& name);

// The geo-reference texts the lookup fills: (label, description symbol).
inline constexpr std::pair<const char*, const char*> kGeoTexts[] = {
    {"north", "PCLOUD_GEO_NORTH"},   {"south", "PCLOUD_GEO_SOUTH"},
    {"west", "PCLOUD_GEO_WEST"},     {"east", "PCLOUD_GEO_EAST"},
    {"centre", "PCLOUD_GEO_CENTER"}, {"width (m)", "PCLOUD_GEO_WIDTH"}};

// Whether the object's file command reads a file of this suffix (the module's own rule:
// las, laz, xyz and pts in any case, ASC only in upper case).
bool LoadableSuffix(const std::string& suffix);

// A stored text parameter named by its description symbol, or empty.
std::string TextParameterByName(headless::Host& host, BaseObject* op, const std::string& name);

// A stored real parameter named by its description symbol, or fallback.
Float RealParameterByName(headless::Host& host, GeListNode* node, const std::string& name,
                          Float fallback);

// A stored text parameter, or empty.
std::string TextParameter(headless::Host& host, GeListNode* node, Int32 id);

// A voxel render effect of a document's active render settings and the node it links as its
// source (null when none).
struct VoxelEffect {
    BaseVideoPost* post;
    GeListNode* source;
};
std::vector<VoxelEffect> VoxelEffects(headless::Host& host, BaseDocument* doc);

// Whether the document holds a surface that the renderer draws of itself: a floor or a
// polygon object.
bool HasSurface(headless::Host& host, BaseDocument* doc);

// The document's first camera, depth first, through which views and renders look; null when
// it has none.
BaseObject* SceneCamera(headless::Host& host, BaseDocument* doc);

}  // namespace app
