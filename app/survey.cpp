// SPDX-License-Identifier: MIT
#include "survey.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "lasread/writer/las_writer.h"
#include "regular_file.h"

namespace app {
namespace {

struct Colour {
    std::uint16_t r, g, b;
};

// Heights in metres above the ground's rolling surface, and the class they give.
std::uint8_t ClassAt(double u, double v, double* extra) {
    // Two rectangular footprints, in grid metres from the origin with their edges excluded: u 60
    // to 110 by v 40 to 80, and u 300 to 340 by v 150 to 230.
    bool building =
        (u > 60 && u < 110 && v > 40 && v < 80) || (u > 300 && u < 340 && v > 150 && v < 230);
    // Buildings stand 8 m above the ground, as class 6. The comma expression sets *extra and then
    // returns the class.
    if (building) return *extra = 8.0, 6;
    double tree = std::sin(u * 0.21) * std::cos(v * 0.17);
    // A tree stands where the product of the sine and cosine exceeds 0.8. Its height is at most (1
    // − 0.8) × 40 = 8 m, as class 5. Every other point is ground, class 2, with no extra height.
    if (tree > 0.8) return *extra = (tree - 0.8) * 40.0, 5;
    return *extra = 0.0, 2;
}

Colour ColourOf(std::uint8_t cls, double shade) {
    auto c = [shade](double v) {
        // A 0 to 255 value is scaled by shade and by 257, so 255 at shade 1 gives 65535. For
        // example, 150 × 0.85 × 257 gives 32767. fmin caps the result at 65535.
        return static_cast<std::uint16_t>(std::fmin(65535.0, v * shade * 257.0));
    };
    if (cls == 6) return {c(170), c(90), c(70)};
    if (cls == 5) return {c(40), c(130), c(45)};
    return {c(150), c(140), c(100)};
}

}  // namespace

std::vector<SurveyPoint> MakeSurvey(int rows, int columns, double east, double north) {
    std::vector<SurveyPoint> points;
    // rows × columns is multiplied in size_t, not int.
    points.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            double u = c, v = r, extra = 0.0;
            std::uint8_t cls = ClassAt(u, v, &extra);
            // The ground is 240 m, plus or minus a 6 m wave, rising 0.02 m per row, so 600 rows
            // add 12 m.
            double ground = 240.0 + 6.0 * std::sin(u / 45.0) * std::cos(v / 60.0) + v * 0.02;
            // The shade runs from 0.7 to 1.0.
            Colour col = ColourOf(cls, 0.85 + 0.15 * std::sin(u * 0.5 + v * 0.3));
            points.push_back({east + u, north + v, ground + extra, cls, col.r, col.g, col.b});
        }
    }
    return points;
}

DemoSurvey MakeDemoSurvey() {
    constexpr int kSiteRows = 600, kSiteColumns = 500;        // 300,000 points
    constexpr int kWalkwayRows = 200, kWalkwayColumns = 200;  // 40,000 points
    constexpr double kEast = 452000.0, kNorth = 5552000.0;
    // The walkway starts 20 m east of the site's last column: kEast + 500 + 20.
    return {MakeSurvey(kSiteRows, kSiteColumns, kEast, kNorth),
            MakeSurvey(kWalkwayRows, kWalkwayColumns, kEast + kSiteColumns + 20, kNorth)};
}

bool WriteSurveyLas(const std::string& path, const std::vector<SurveyPoint>& points) {
    // The first point seeds the offset, min and max, so an empty list is refused.
    if (points.empty()) return false;
    laswriter::LasLayout layout;
    layout.versionMinor = 2;
    layout.pointFormat = 3;
    const double first[3] = {points[0].x, points[0].y, points[0].z};
    for (int a = 0; a < 3; ++a) {
        // The offset is the first point's value rounded down (452000.0 gives 452000), so the
        // stored integers stay small.
        layout.offset[a] = std::floor(first[a]);
        layout.min[a] = layout.max[a] = first[a];
    }
    for (const SurveyPoint& p : points) {
        const double v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            layout.min[a] = std::fmin(layout.min[a], v[a]);
            layout.max[a] = std::fmax(layout.max[a], v[a]);
        }
    }
    // Key 1024 (model type) 1 = projected; key 3072 = the projected system's EPSG code.
    layout.vlrs.push_back({"LASF_Projection", 34735,
                           laswriter::GeoKeyDirectory({1024, 0, 1, 1, 3072, 0, 1, kSurveyEpsg})});
    std::vector<laswriter::PointData> records(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        const SurveyPoint& p = points[k];
        laswriter::PointData& r = records[k];
        // Each coordinate is stored as round((value − offset) / scale), using the layout's scale.
        r.x = static_cast<std::int32_t>(std::lround((p.x - layout.offset[0]) / layout.scale[0]));
        r.y = static_cast<std::int32_t>(std::lround((p.y - layout.offset[1]) / layout.scale[1]));
        r.z = static_cast<std::int32_t>(std::lround((p.z - layout.offset[2]) / layout.scale[2]));
        // Intensity is the height times 100, truncated: a z of 245.3 gives 24530.
        r.intensity = static_cast<std::uint16_t>(p.z * 100.0);
        r.classification = p.classification;
        r.rgb[0] = p.red;
        r.rgb[1] = p.green;
        r.rgb[2] = p.blue;
    }
    return laswriter::WriteFileBytes(path, laswriter::LasFileBytes(layout, records));
}

bool WriteSurveyXyz(const std::string& path, const std::vector<SurveyPoint>& points) {
    const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr);
    // fclose closes the descriptor once fdopen has taken it. When fdopen fails, the descriptor is
    // closed here instead.
    std::unique_ptr<FILE, int (*)(FILE*)> f(fd >= 0 ? fdopen(fd, "w") : nullptr, std::fclose);
    if (!f) {
        if (fd >= 0) close(fd);
        return false;
    }
    for (const SurveyPoint& p : points)
        std::fprintf(f.get(), "%.2f %.2f %.2f %d %d %d\n", p.x, p.y, p.z, p.red >> 8, p.green >> 8,
                     p.blue >> 8);
    // Success needs the buffered lines flushed and no error on the stream.
    return std::fflush(f.get()) == 0 && !std::ferror(f.get());
}

}  // namespace app
