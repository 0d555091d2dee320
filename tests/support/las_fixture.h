// SPDX-License-Identifier: MIT
#pragma once
// Small LAS files made in code for tests: n points on a diagonal, class 2, each point shaped
// further by the caller. Needs the las_writer library.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lasread/writer/las_writer.h"
#include "temp_dir.h"

// A LAS 1.2 format 3 file of n points at (100 i, 100 i, 100 i) of class 2, each then passed to
// shape(i, point); with a GeoKey directory of these (key, location, count, value) rows when
// there are any.
template <class Shape>
std::string WriteLasFixtureWithKeys(const TempDir& dir, const std::string& name, int n,
                                    const std::vector<std::uint16_t>& geoKeys, Shape shape) {
    laswriter::LasLayout layout;
    layout.max[0] = layout.max[1] = layout.max[2] = n;
    if (!geoKeys.empty())
        layout.vlrs.push_back({"LASF_Projection", 34735, laswriter::GeoKeyDirectory(geoKeys)});
    std::vector<laswriter::PointData> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        laswriter::PointData& p = points[static_cast<size_t>(i)];
        p.x = p.y = p.z = i * 100;
        p.classification = 2;
        shape(i, p);
    }
    std::string path = dir.File(name);
    EXPECT_TRUE(laswriter::WriteFileBytes(path, laswriter::LasFileBytes(layout, points)));
    return path;
}

// The same, coded with epsg (a projected-system GeoKey) when it is not 0.
template <class Shape>
std::string WriteLasFixture(const TempDir& dir, const std::string& name, int n, std::uint16_t epsg,
                            Shape shape) {
    return WriteLasFixtureWithKeys(
        dir, name, n,
        epsg ? std::vector<std::uint16_t>{3072, 0, 1, epsg} : std::vector<std::uint16_t>{}, shape);
}
