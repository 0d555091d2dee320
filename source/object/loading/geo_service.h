// SPDX-License-Identifier: MIT
#pragma once
// Where the geo-reference lookup sends its request: a setting of the module in the host's
// world preferences, with a public default.

#include "sdk/text.h"

// Esri's hosted geometry service, which answers the project operation under
// /ArcGIS/rest/services/Geometry/GeometryServer.
inline constexpr char kDefaultGeoService[] = "https://utility.arcgisonline.com";

// The stored address (scheme and host, as "https://host"), or the default when none is
// stored. An empty text means the lookup is off.
String GeoServiceAddress();
