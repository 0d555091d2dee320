// SPDX-License-Identifier: MIT
#pragma once
// What the ray caster sees of a document: its surfaces (floor planes and polygon
// triangles), its lights, the box of its objects and its camera, gathered once per render
// on the stage thread and only read by the render threads.

#include <optional>
#include <vector>

#include "render/render_camera.h"

namespace headless {

class Document;

struct SurfaceHit {
    Float distance = 0.0;
    Vector point;
    Vector normal;  // unit length, facing the ray
    Vector colour;  // albedo
};

struct FloorPlane {
    Vector origin;
    Vector normal;
};

struct Triangle {
    Vector a, e1, e2;  // a corner and the two edges from it
    Vector normal;
};

struct SceneLight {
    Vector position;   // point lights
    Vector direction;  // distant lights: the way the light travels
    bool distant = false;
    Vector colour;  // times brightness
};

struct RenderScene {
    std::vector<FloorPlane> floors;
    std::vector<Triangle> triangles;
    std::vector<SceneLight> lights;
    SceneBox box;
    std::optional<Matrix> camera;  // the first camera object's matrix

    // The nearest surface along ray before maxDistance.
    bool Intersect(const HostRay& ray, Float maxDistance, SurfaceHit* hit) const;
};

constexpr Float kSurfaceAlbedo = 0.8;

// Floors, polygon objects, lights and the first camera of doc; a scene without lights gets
// one distant light from above the camera's left shoulder.
RenderScene CollectScene(Document* doc);
// Adds the default light for a scene seen through camera (when it has no light of its own).
void AddDefaultLight(RenderScene& scene, const PinholeCamera& camera);

}  // namespace headless
