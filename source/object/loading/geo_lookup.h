// SPDX-License-Identifier: MIT
#pragma once
// Geographic corners of a block: two points projected from a coordinate-system code (an
// EPSG code) into WGS 84 degrees by an ArcGIS REST geometry service, and the great-circle
// distance between two positions. Runs on the calling thread and waits for the service.

#include "sdk/text.h"

// Projects (x1, y1) and (x2, y2) from the system of code into EPSG 4326: on success each
// x holds the longitude and each y the latitude. True only when the reply gave all four
// values. False at once, with nothing sent, for code 0 or when the lookup is turned off.
// A value the reply did not give keeps its input.
Bool ProjectCorners(Float& x1, Float& y1, Float& x2, Float& y2, Int32 code);

// One point of the request, {"x":X,"y":Y}, each number with 9 digits after the point.
// Note the argument order: y first.
String FormatJsonPoint(Float y, Float x);

// Reads the members "x" and "y" of one point object's text (its braces may be left out),
// writing each value that was read. True when both were read. A member whose value is
// not a finite number is not read.
Bool ParseJsonPoint(const String& piece, Float& x, Float& y);

// Reads the two point objects that follow "geometries" in a reply to the project request,
// in request order. True when all four values were read; any text is safe to hand in.
Bool ReadProjectReply(const String& reply, Float& x1, Float& y1, Float& x2, Float& y2);

// Kilometres between two positions given in degrees (the haversine formula on a sphere of
// the WGS 84 equatorial radius).
Float GreatCircleDistance(Float lat1, Float lon1, Float lat2, Float lon2);
