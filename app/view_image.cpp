// SPDX-License-Identifier: MIT
#include "view_image.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "headless/png_image.h"
#include "headless/viewport.h"
#include "output_file.h"
#include "point_cloud.h"

namespace app {
namespace {

// The pixel rectangle that the box's eight corners span, held to the image.
void FindScreenBox(const headless::Viewport& view, const Vector& min, const Vector& max,
                   ViewImage* drawn) {
    double x0 = view.Width(), y0 = view.Height(), x1 = 0, y1 = 0;
    for (int corner = 0; corner < 8; ++corner) {
        Vector p(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y,
                 corner & 4 ? max.z : min.z);
        Float x = 0, y = 0;
        if (!view.Project(p, &x, &y)) continue;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    if (x1 < x0 || y1 < y0) return;
    drawn->boxOnScreen = true;
    drawn->x0 = static_cast<int>(std::clamp(x0, 0.0, view.Width() - 1.0));
    drawn->x1 = static_cast<int>(std::clamp(x1, 0.0, view.Width() - 1.0));
    drawn->y0 = static_cast<int>(std::clamp(y0, 0.0, view.Height() - 1.0));
    drawn->y1 = static_cast<int>(std::clamp(y1, 0.0, view.Height() - 1.0));
}

std::vector<std::uint8_t> DropAlpha(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t k = 0; k + 3 < rgba.size(); k += 4)
        rgb.insert(rgb.end(), rgba.begin() + static_cast<long>(k),
                   rgba.begin() + static_cast<long>(k) + 3);
    return rgb;
}

}  // namespace

bool WriteViewImage(headless::Host& host, BaseDocument* doc, const std::string& path, int width,
                    int height, ViewImage* drawn, std::string* error) {
    // The temporary file is there while the view draws: an interrupted run removes it.
    return WriteThrough(path, error, [&](OutputFile& out, std::string* why) {
        headless::ViewSettings settings;
        settings.width = width;
        settings.height = height;
        headless::Viewport view(host, settings);
        if (!view.Ready()) return *why = "no GL view: " + view.Error(), false;
        Vector min, max;
        if (BaseObject* camera = SceneCamera(host, doc)) {
            view.SetSceneCamera(camera);
        } else {
            view.DrawDocument(doc);  // points find their box in their first draw
            if (view.ObjectBounds(doc, &min, &max)) {
                // A box smaller than a unit (points all on one spot) is framed as the view
                // frames a box of no size: closer, the near clip would hide it.
                Vector d = max - min;
                const Float radius = 0.5 * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                view.Frame((min + max) * 0.5, std::max(radius, 1.0));
            }
        }
        view.DrawDocument(doc);
        if (!view.Error().empty()) return *why = "the view did not draw: " + view.Error(), false;
        if (!headless::WritePng(out.TempPath(), DropAlpha(view.Pixels()), width, height, 3, why))
            return false;
        if (view.ObjectBounds(doc, &min, &max)) FindScreenBox(view, min, max, drawn);
        return true;
    });
}

bool ParseImageSize(const std::string& text, int* width, int* height) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const char* end = text.data() + text.size();
    auto w = std::from_chars(text.data(), text.data() + x, *width);
    auto h = std::from_chars(text.data() + x + 1, end, *height);
    return w.ec == std::errc() && w.ptr == text.data() + x && h.ec == std::errc() && h.ptr == end &&
           *width > 0 && *height > 0 && *width <= kLargestImageSide && *height <= kLargestImageSide;
}

}  // namespace app
