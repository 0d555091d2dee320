// SPDX-License-Identifier: MIT
#include "object/loading/geo_lookup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "http_get.h"
#include "object/loading/geo_service.h"
#include "percent_encode.h"
#include "sdk/memory.h"

namespace {

constexpr char kProjectPath[] = "/ArcGIS/rest/services/Geometry/GeometryServer/project?";
constexpr Int32 kGeographicCode = 4326;  // WGS 84 longitude and latitude
constexpr Float kEarthRadiusKm = 6378.137;

String NumberText(Float v) {
    return String::FloatToString(v, -1, 9);
}

String ProjectRequest(const String& address, Float x1, Float y1, Float x2, Float y2, Int32 code) {
    String geometry = String("{\"geometryType\":\"esriGeometryPoint\",\"geometries\":[") +
                      FormatJsonPoint(y1, x1) + String(",") + FormatJsonPoint(y2, x2) +
                      String("]}");
    return address + String(kProjectPath) + String("f=") + PercentEncode("json") +
           String("&inSR=") + PercentEncode(String::IntToString(code)) + String("&outSR=") +
           PercentEncode(String::IntToString(kGeographicCode)) + String("&geometries=") +
           PercentEncode(geometry);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

Int32 SkipBlanks(const char* text, Int32 length, Int32 at) {
    while (at < length && IsBlank(text[at])) ++at;
    return at;
}

// The value of a member: the text after the colon up to the next separator, as the
// host's real conversion reads it.
bool ReadNumberAt(const String& piece, Int32 at, Float& value) {
    const char* text = piece.c_str();
    Int32 length = piece.GetLength();
    Int32 start = SkipBlanks(text, length, at);
    Int32 end = start;
    while (end < length && text[end] != ',' && text[end] != '}' && text[end] != ']' &&
           !IsBlank(text[end]))
        ++end;
    Bool error = true;
    Float v = piece.SubStr(start, end - start).ToFloat(&error);
    if (error || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Finds the quoted member name followed by a colon; a match that is a string value is
// skipped over.
bool ReadMember(const String& piece, const char* quotedName, Float& value) {
    const String name(quotedName);
    const char* text = piece.c_str();
    Int32 length = piece.GetLength();
    Int32 at = 0;
    while (piece.FindFirst(name, &at, at)) {
        Int32 colon = SkipBlanks(text, length, at + name.GetLength());
        if (colon < length && text[colon] == ':') return ReadNumberAt(piece, colon + 1, value);
        at += name.GetLength();
    }
    return false;
}

// The text between the next "{" at or after from and the first "}" after it; from moves
// past that "}". Empty when either brace is missing.
String NextObject(const String& reply, Int32& from) {
    Int32 open = 0, close = 0;
    if (!reply.FindFirst("{", &open, from) || !reply.FindFirst("}", &close, open + 1)) {
        from = reply.GetLength();
        return String();
    }
    from = close + 1;
    return reply.SubStr(open + 1, close - open - 1);
}

}  // namespace

String FormatJsonPoint(Float y, Float x) {
    return String("{\"x\":") + NumberText(x) + String(",\"y\":") + NumberText(y) + String("}");
}

Bool ParseJsonPoint(const String& piece, Float& x, Float& y) {
    bool readX = ReadMember(piece, "\"x\"", x);
    bool readY = ReadMember(piece, "\"y\"", y);
    return readX && readY;
}

Bool ReadProjectReply(const String& reply, Float& x1, Float& y1, Float& x2, Float& y2) {
    Int32 at = 0;
    if (!reply.FindFirst("\"geometries\"", &at)) return false;
    String first = NextObject(reply, at);
    String second = NextObject(reply, at);
    bool readFirst = ParseJsonPoint(first, x1, y1);
    bool readSecond = ParseJsonPoint(second, x2, y2);
    return readFirst && readSecond;
}

Bool ProjectCorners(Float& x1, Float& y1, Float& x2, Float& y2, Int32 code) {
    if (code == 0) return false;
    String address = GeoServiceAddress();
    if (!address.Content()) return false;
    char* url = ProjectRequest(address, x1, y1, x2, y2, code).GetCStringCopy();
    if (!url) return false;
    char* body = HttpGet(url);
    HostFree(url);
    if (!body) return false;
    String reply(body);
    ModuleGlobalFree(body);
    return ReadProjectReply(reply, x1, y1, x2, y2);
}

Float GreatCircleDistance(Float lat1, Float lon1, Float lat2, Float lon2) {
    // Times pi, then over 180: this order fixes the last bit of every result.
    auto radians = [](Float degrees) { return degrees * std::numbers::pi / 180.0; };
    Float sinLat = std::sin((radians(lat1) - radians(lat2)) / 2.0);
    Float sinLon = std::sin((radians(lon1) - radians(lon2)) / 2.0);
    Float h = sinLat * sinLat + std::cos(radians(lat2)) * std::cos(radians(lat1)) * sinLon * sinLon;
    // Rounding can take h just past 1 for antipodal positions, whose root would be NaN.
    h = std::clamp(h, 0.0, 1.0);
    return 2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h)) * kEarthRadiusKm;
}
