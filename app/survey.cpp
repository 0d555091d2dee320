// SPDX-License-Identifier: MIT
#include "survey.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace app {
namespace {

struct Colour {
    std::uint16_t r, g, b;
};

// Heights in metres above the ground's rolling surface, and the class they give.
std::uint8_t ClassAt(double u, double v, double* extra) {
    bool building = (u > 60 && u < 110 && v > 40 && v < 80) || (u > 300 && u < 340 && v > 150 && v < 230);
    if (building) return *extra = 8.0, 6;
    double tree = std::sin(u * 0.21) * std::cos(v * 0.17);
    if (tree > 0.8) return *extra = (tree - 0.8) * 40.0, 5;
    return *extra = 0.0, 2;
}

Colour ColourOf(std::uint8_t cls, double shade) {
    auto c = [shade](double v) { return static_cast<std::uint16_t>(std::fmin(65535.0, v * shade * 257.0)); };
    if (cls == 6) return {c(170), c(90), c(70)};
    if (cls == 5) return {c(40), c(130), c(45)};
    return {c(150), c(140), c(100)};
}

}  // namespace

std::vector<SurveyPoint> MakeSurvey(int rows, int columns, double east, double north) {
    std::vector<SurveyPoint> points;
    points.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            double u = c, v = r, extra = 0.0;
            std::uint8_t cls = ClassAt(u, v, &extra);
            double ground = 240.0 + 6.0 * std::sin(u / 45.0) * std::cos(v / 60.0) + v * 0.02;
            Colour col = ColourOf(cls, 0.85 + 0.15 * std::sin(u * 0.5 + v * 0.3));
            points.push_back({east + u, north + v, ground + extra, cls, col.r, col.g, col.b});
        }
    }
    return points;
}

bool WriteSurveyXyz(const std::string& path, const std::vector<SurveyPoint>& points) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "w"), std::fclose);
    if (!f) return false;
    for (const SurveyPoint& p : points)
        std::fprintf(f.get(), "%.2f %.2f %.2f %d %d %d\n", p.x, p.y, p.z, p.red >> 8, p.green >> 8, p.blue >> 8);
    return std::fflush(f.get()) == 0 && !std::ferror(f.get());
}

}  // namespace app
