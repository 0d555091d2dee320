// SPDX-License-Identifier: MIT
#include "render/render_scene.h"

#include <algorithm>
#include <cmath>

#include "geometry.h"
#include "node.h"
#include "sdk/plugins.h"

namespace headless {
namespace {

// Parameters of a light object.
enum : Int32 {
    // A value that is missing or stored with another type falls back to the default given below;
    // the helpers do not convert between types.
    LIGHT_COLOR = 90000,       // Vector, default white
    LIGHT_BRIGHTNESS = 90001,  // Float, default 1
    LIGHT_TYPE = 90002,        // Int32: 0 point, 3 distant (along the light's z axis)
};
constexpr Int32 kDistantLight = 3;

// Local to world with no normalisation, so the matrix's scale and offset both apply.
Vector Apply(const Matrix& m, const Vector& p) {
    return m.off + m.v1 * p.x + m.v2 * p.y + m.v3 * p.z;
}

Vector VectorParameter(const Node* n, Int32 id, const Vector& fallback) {
    const ContainerValue* v = n->data.Find(id);
    return v && v->type == ValueType::Vector ? v->v : fallback;
}

Float FloatParameter(const Node* n, Int32 id, Float fallback) {
    const ContainerValue* v = n->data.Find(id);
    return v && v->type == ValueType::Float ? v->f : fallback;
}

Int32 IntParameter(const Node* n, Int32 id, Int32 fallback) {
    const ContainerValue* v = n->data.Find(id);
    return v && v->type == ValueType::Int32 ? v->i : fallback;
}

void AddLight(RenderScene& scene, const Node* n) {
    SceneLight light;
    // Colour is scaled by brightness: the default white at brightness 2 gives (2, 2, 2).
    light.colour =
        VectorParameter(n, LIGHT_COLOR, Vector(1.0)) * FloatParameter(n, LIGHT_BRIGHTNESS, 1.0);
    light.position = n->mg.off;
    light.distant = IntParameter(n, LIGHT_TYPE, 0) == kDistantLight;
    // Set for every light from its z axis, whether or not it is distant.
    light.direction = Normalise(n->mg.v3);
    scene.lights.push_back(light);
}

// A plug-in object's box as its dimension operation gives it, in world space.
void AddPluginBox(RenderScene& scene, Node* n) {
    Vector centre, half;
    static_cast<ObjectData*>(n->plugin)->GetDimension(AsHandle<BaseObject>(n), &centre, &half);
    // The low three bits of k choose each axis's sign; for example, k = 5 gives (+x, -y, +z). All
    // eight corners are transformed, so a rotated box is still enclosed.
    for (Int32 k = 0; k < 8; ++k) {
        const Vector corner(k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y,
                            k & 4 ? half.z : -half.z);
        scene.box.Extend(Apply(n->mg, centre + corner));
    }
}

void AddTriangle(RenderScene& scene, const Vector& a, const Vector& b, const Vector& c) {
    const Triangle t{a, b - a, c - a, Normalise(Cross(b - a, c - a))};
    // A triangle whose normal comes out zero length is dropped, and the box is left unchanged.
    if (Dot(t.normal, t.normal) == 0.0) return;  // degenerate
    scene.triangles.push_back(t);
    scene.box.Extend(a);
    scene.box.Extend(b);
    scene.box.Extend(c);
}

// A polygon object's faces in world space: triangles as they are, quads as two triangles.
void AddPolygons(RenderScene& scene, Node* n) {
    Node* pointTag = FindTag(n, Tpoint);
    Node* polygonTag = FindTag(n, kTpolygon);
    if (!pointTag || !polygonTag) return;
    const auto* points = static_cast<const Vector*>(VariableData(pointTag));
    const auto* polygons = static_cast<const Int32*>(VariableData(polygonTag));
    const Int32 count = VariableCount(pointTag);
    if (!points || !polygons) return;
    auto at = [&](Int32 i) { return Apply(n->mg, points[i]); };
    for (Int32 k = 0; k < VariableCount(polygonTag); ++k) {
        // Each polygon holds four point indices.
        const Int32* p = polygons + 4 * k;
        // An index outside the point tag's count skips the whole polygon.
        if (std::min({p[0], p[1], p[2], p[3]}) < 0 || std::max({p[0], p[1], p[2], p[3]}) >= count)
            continue;
        AddTriangle(scene, at(p[0]), at(p[1]), at(p[2]));
        // A repeated third index marks a triangle; a quad a,b,c,d splits along a–c into (a,b,c)
        // and (a,c,d).
        if (p[3] != p[2]) AddTriangle(scene, at(p[0]), at(p[2]), at(p[3]));
    }
}

void CollectNode(RenderScene& scene, Node* n) {
    // Siblings are walked in order, with each node's children handled before its next sibling.
    // This depth-first order decides which camera is kept as the first.
    for (; n; n = n->next) {
        switch (n->type) {
            case Ofloor:
                // The infinite plane passes through the object's origin with its y axis as the
                // normal; only that origin extends the box.
                scene.floors.push_back({n->mg.off, Normalise(n->mg.v2)});
                scene.box.Extend(n->mg.off);
                break;
            case Olight:
                AddLight(scene, n);
                break;
            case Ocamera:
                if (!scene.camera) scene.camera = n->mg;
                break;
            case Opolygon:
                AddPolygons(scene, n);
                break;
            default:
                // Other plug-in objects add only their box, not surfaces.
                if (n->plugin) AddPluginBox(scene, n);
                break;
        }
        CollectNode(scene, n->children.first);
    }
}

bool IntersectPlane(const FloorPlane& f, const HostRay& ray, Float maxDistance, SurfaceHit* hit) {
    const Float along = Dot(f.normal, ray.v);
    // A ray parallel to the plane never hits it.
    if (along == 0.0) return false;
    const Float t = Dot(f.normal, f.origin - ray.p) / along;
    // The lower bound keeps a ray from hitting the surface it starts on. The negated test also
    // rejects NaN.
    if (!(t > 1e-9 && t < maxDistance)) return false;
    hit->distance = t;
    // The normal is flipped, when needed, to face back along the ray.
    hit->normal = along < 0.0 ? f.normal : f.normal * -1.0;
    return true;
}

// Moller and Trumbore's test, both sides.
bool IntersectTriangle(const Triangle& tri, const HostRay& ray, Float maxDistance,
                       SurfaceHit* hit) {
    const Vector p = Cross(ray.v, tri.e2);
    const Float det = Dot(tri.e1, p);
    // A determinant near zero means the ray runs parallel to the triangle's plane.
    if (std::fabs(det) < 1e-300) return false;
    const Float inv = 1.0 / det;
    const Vector s = ray.p - tri.a;
    const Float u = Dot(s, p) * inv;
    // u and v are barycentric coordinates; a hit needs u ≥ 0, v ≥ 0 and u + v ≤ 1.
    if (u < 0.0 || u > 1.0) return false;
    const Vector q = Cross(s, tri.e1);
    const Float v = Dot(ray.v, q) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    const Float t = Dot(tri.e2, q) * inv;
    if (!(t > 1e-9 && t < maxDistance)) return false;
    hit->distance = t;
    hit->normal = Dot(tri.normal, ray.v) < 0.0 ? tri.normal : tri.normal * -1.0;
    return true;
}

}  // namespace

bool RenderScene::Intersect(const HostRay& ray, Float maxDistance, SurfaceHit* hit) const {
    bool found = false;
    for (const FloorPlane& f : floors)
        if (IntersectPlane(f, ray, maxDistance, hit)) {
            // Each hit shrinks maxDistance, so later tests accept only nearer surfaces and hit
            // ends up holding the nearest one.
            maxDistance = hit->distance;
            found = true;
        }
    for (const Triangle& t : triangles)
        if (IntersectTriangle(t, ray, maxDistance, hit)) {
            maxDistance = hit->distance;
            found = true;
        }
    if (found) {
        // Point and colour are filled only once, for the winner.
        hit->point = ray.p + ray.v * hit->distance;
        hit->colour = Vector(kSurfaceAlbedo);
    }
    return found;
}

RenderScene CollectScene(Document* doc) {
    RenderScene scene;
    // A null document gives an empty scene.
    if (doc) CollectNode(scene, doc->objects.first);
    return scene;
}

void AddDefaultLight(RenderScene& scene, const PinholeCamera& camera) {
    if (!scene.lights.empty()) return;
    const Matrix& m = camera.GetMatrix();
    SceneLight light;
    light.distant = true;
    // The light travels right, down and away from the eye in camera space, so it arrives from
    // above and behind the camera's left.
    light.direction = Normalise(m.v1 * 0.5 - m.v2 * 0.8 + m.v3 * 0.6);
    light.colour = Vector(1.0);
    scene.lights.push_back(light);
}

}  // namespace headless
