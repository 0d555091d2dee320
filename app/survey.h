// SPDX-License-Identifier: MIT
#pragma once
// The demo's synthetic survey: a patch of rolling ground with trees and two buildings in
// UTM zone 33 north (EPSG 32633), as points with classes and colours.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

inline constexpr int kSurveyEpsg = 32633;

struct SurveyPoint {
    double x, y, z;
    std::uint8_t classification;     // 2 ground, 5 tree, 6 building
    std::uint16_t red, green, blue;  // 0 to 65535
};

// rows x columns points on a 1 m grid from (east, north), in row order.
std::vector<SurveyPoint> MakeSurvey(int rows, int columns, double east, double north);

// The demo's survey, as its two files hold it: a coded LAS patch of 600 x 500 points near
// 50.1 N, 14.3 E, and an XYZ walkway of 200 x 200 points beside it.
struct DemoSurvey {
    std::vector<SurveyPoint> site;     // kDemoSiteFile
    std::vector<SurveyPoint> walkway;  // kDemoWalkwayFile
};
inline constexpr char kDemoSiteFile[] = "site.las";
inline constexpr char kDemoWalkwayFile[] = "walkway.xyz";
DemoSurvey MakeDemoSurvey();

// LAS 1.2, point format 3 (classes and RGB), 1 cm units, with a GeoKey directory naming
// kSurveyEpsg as the projected system (key 3072); false when the file cannot be written.
bool WriteSurveyLas(const std::string& path, const std::vector<SurveyPoint>& points);

// "x y z r g b" lines, colours 0 to 255; false when the file cannot be written.
bool WriteSurveyXyz(const std::string& path, const std::vector<SurveyPoint>& points);

}  // namespace app
