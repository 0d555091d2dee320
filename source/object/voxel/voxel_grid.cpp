// SPDX-License-Identifier: MIT
// The voxel grid: sizing, the cell table and the cell lists, and its release.

#include "object/voxel/voxel_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "object/voxel/voxel_sphere.h"

namespace {

// Starting capacity given to each new cell list; AppendToCell passes it when a cell gets its first
// sphere.
constexpr Int32 kCellListGrowth = 8;

Float HalfExtent(const BoundingBox& box, Float Vector::*axis) {
    return box.valid ? (box.max.*axis - box.min.*axis) * 0.5 : 0.0;
}

// Cells on one axis from a half extent: 2 below 2.0 (NaN included), cap from cap on, else the
// truncated half extent. With cap 64, halves of 1.5, 30.7 and 100 give 2, 30 and 64.
Int32 AxisCount(Float half, Int32 cap) {
    if (!(half >= 2.0)) return 2;  // NaN too
    if (half >= static_cast<Float>(cap)) return cap;
    return static_cast<Int32>(half);
}

// One cell on an axis whose cell size would make the inverse not finite.
Int32 FlatAxisCount(Float size, Int32 n) {
    // A zero or negative size, or a ratio that is not finite, gives 1 cell; a positive size with a
    // finite n / size keeps n.
    return size > 0.0 && std::isfinite(n / size) ? n : 1;
}

bool IsFinite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector BoxMin(const VoxelSphere& s) {
    return Vector(s.min[0], s.min[1], s.min[2]);
}
Vector BoxMax(const VoxelSphere& s) {
    return Vector(s.max[0], s.max[1], s.max[2]);
}

bool HasFiniteBounds(const VoxelSphere& s) {
    return IsFinite(BoxMin(s)) && IsFinite(BoxMax(s)) && std::isfinite(s.radius);
}

// The root's box: the scene box, or when a sphere with non-finite bounds widened it, the
// box of the finite spheres.
BoundingBox RootBox(const BoundingBox& sceneBox, const VoxelSphere* spheres, Int32 n) {
    // An invalid box, or one whose corners are all finite, is returned as it is; only an infinite
    // or NaN corner leads to the rebuild from the spheres below.
    if (!sceneBox.valid || (IsFinite(sceneBox.min) && IsFinite(sceneBox.max))) return sceneBox;
    BoundingBox box;
    for (Int32 i = 0; i < n; ++i) {
        if (!HasFiniteBounds(spheres[i])) continue;
        box.Extend(BoxMin(spheres[i]));
        box.Extend(BoxMax(spheres[i]));
    }
    return box;
}

GridContent* NewContent() {
    // Placement new on host memory, so FreeGridContent must run the destructor and HostFree rather
    // than delete.
    void* p = HostAllocClear(sizeof(GridContent), "laz_renderer", 322);
    return p ? new (p) GridContent() : nullptr;
}

// On an axis of zero extent every coordinate maps to cell 0.
void AxisSetup(Float size, Int32 n, Float& cell, Float& inverse) {
    // With size 10 and n 5 the cell is 2 and the inverse 0.5, so an offset of 7 scales to 3.5
    // cells, which is index 3.
    cell = size / n;
    inverse = n / size;
    if (!std::isfinite(inverse)) inverse = 0.0;
}

Bool CellStep(const GridNode& root, Int32 x, Int32 y, Int32 z, Int32 i, GridNodeArray& nodes,
              Int32& counter) {
    // Looks the cell up in the root's table and makes its node on first use. The node takes the
    // next array position after counter, so nodes fill in the order cells are first touched.
    GridHeader& h = *root.content->header;
    Int32& entry = h.index[CellEntry(h, x, y, z)];
    if (entry == -1) {
        const Int32 m = counter + 1;
        Vector lo, hi;
        CellBounds(root, x, y, z, &lo, &hi);
        // The array is never grown here: a position past its count refuses the insert. counter and
        // the table entry change only once the node exists.
        if (m >= nodes.GetCount() || !InitCellNode(nodes[m], lo, hi)) return false;
        counter = m;
        entry = m;
    }
    return AppendToCell(*nodes[entry].content, i);
}

}  // namespace

GridNode::~GridNode() {
    FreeGridContent(content);
}

GridCounts GridCountsFor(const BoundingBox& sceneBox, const BoundingBox& radiusBox) {
    // AddSphere widens the radius box by (r, r, r), so its centre has three equal components, the
    // midpoint of the smallest and largest radius. Radii 2 and 6 give e = 4 and cap 64; e = 48
    // gives cap 5; e at or below 1, or NaN, gives 256.
    Vector r0 = radiusBox.valid ? radiusBox.min : Vector();
    Vector r1 = radiusBox.valid ? radiusBox.max : Vector();
    Vector centre = r0 + (r1 - r0) * 0.5;
    Float e = std::fmax(std::fmax(centre.x, centre.y), centre.z);
    if (!(e >= 1.0)) e = 1.0;
    if (e > 48.0) e = 48.0;
    const Int32 cap = static_cast<Int32>(256.0 / e);
    GridCounts c;
    c.nx = AxisCount(HalfExtent(sceneBox, &Vector::x), cap);
    c.ny = AxisCount(HalfExtent(sceneBox, &Vector::y), cap);
    c.nz = AxisCount(HalfExtent(sceneBox, &Vector::z), cap);
    // The flat-axis check needs a valid box; an invalid one keeps the 2 cells that AxisCount gave
    // its zero half extent.
    if (sceneBox.valid) {
        const Vector size = sceneBox.max - sceneBox.min;
        c.nx = FlatAxisCount(size.x, c.nx);
        c.ny = FlatAxisCount(size.y, c.ny);
        c.nz = FlatAxisCount(size.z, c.nz);
    }
    return c;
}

Bool InitCellNode(GridNode& node, const Vector& a, const Vector& b) {
    node.content = NewContent();
    if (!node.content) return false;
    SetBoxCorners(node.bounds, a.x, a.y, a.z, b.x, b.y, b.z);
    return true;
}

Bool InitRootNode(GridNode& node, const Vector& a, const Vector& b, GridCounts counts) {
    if (!InitCellNode(node, a, b)) return false;
    // A failure after InitCellNode leaves the content attached to the node, so the node's
    // destructor frees what was made.
    void* p = HostAllocClear(sizeof(GridHeader), "laz_renderer", 282);
    if (!p) return false;
    GridHeader* h = new (p) GridHeader();
    node.content->header = h;
    h->size = b - a;
    h->nx = counts.nx;
    h->ny = counts.ny;
    h->nz = counts.nz;
    AxisSetup(h->size.x, h->nx, h->cell.x, h->inverse.x);
    AxisSetup(h->size.y, h->ny, h->cell.y, h->inverse.y);
    AxisSetup(h->size.z, h->nz, h->cell.z, h->inverse.z);
    return AllocCellIndex(*h);
}

Bool AllocCellIndex(GridHeader& header) {
    // Each axis has one entry more than its cell count, since CellCoordinate may return n. Counts
    // of 2 give 27 entries, 108 bytes.
    const Int32 entries = (header.nx + 1) * (header.ny + 1) * (header.nz + 1);
    const Int64 bytes = static_cast<Int64>(entries) * 4;
    header.index = static_cast<Int32*>(HostAlloc(bytes, "laz_renderer", 250));
    if (!header.index) return false;
    // Every byte set to 0xFF makes every Int32 entry -1, the mark of a cell without a node.
    std::memset(header.index, 0xFF, static_cast<size_t>(bytes));
    return true;
}

void CellBounds(const GridNode& root, Int32 x, Int32 y, Int32 z, Vector* min, Vector* max) {
    const GridHeader& h = *root.content->header;
    const Vector& o = root.bounds.min;
    *min = Vector(x * h.cell.x + o.x, y * h.cell.y + o.y, z * h.cell.z + o.z);
    *max = *min + h.cell;
}

Bool InsertSphere(const GridNode& root, const VoxelSphere& sphere, Int32 i, GridNodeArray& nodes,
                  Int32& counter) {
    const GridHeader& h = *root.content->header;
    const Vector& o = root.bounds.min;
    // The sphere's box, shifted to the root's corner and scaled by the inverse, gives the first
    // and last cell on each axis. With inverse 0.5, a box from 3.1 to 5.2 on x covers cells 1 and
    // 2.
    const Vector lo = BoxMin(sphere) - o;
    const Vector hi = BoxMax(sphere) - o;
    // Clamped: rounding may put a face coordinate a hair past the table.
    const Int32 x0 = CellCoordinate(lo.x * h.inverse.x, h.nx);
    const Int32 y0 = CellCoordinate(lo.y * h.inverse.y, h.ny);
    const Int32 z0 = CellCoordinate(lo.z * h.inverse.z, h.nz);
    const Int32 x1 = CellCoordinate(hi.x * h.inverse.x, h.nx);
    const Int32 y1 = CellCoordinate(hi.y * h.inverse.y, h.ny);
    const Int32 z1 = CellCoordinate(hi.z * h.inverse.z, h.nz);
    // A box inside one cell skips the triple loop. Otherwise every cell of the inclusive range
    // lists the sphere, and the first refusal ends the insert.
    if (x1 - x0 < 1 && y1 - y0 < 1 && z1 - z0 < 1)
        return CellStep(root, x0, y0, z0, i, nodes, counter);
    for (Int32 z = z0; z <= z1; ++z)
        for (Int32 y = y0; y <= y1; ++y)
            for (Int32 x = x0; x <= x1; ++x)
                if (!CellStep(root, x, y, z, i, nodes, counter)) return false;
    return true;
}

Bool AppendToCell(GridContent& content, Int32 i) {
    if (!content.cells) {
        void* p = HostAllocClear(sizeof(CellList), "laz_renderer", 291);
        if (!p) return false;
        content.cells = new (p) CellList(kCellListGrowth);
    }
    return content.cells->Append(i);
}

void FreeGridContent(GridContent*& content) {
    if (!content) return;
    if (GridHeader* h = content->header) {
        FreeGridWalk(h->walk);
        HostFree(h->index);
        h->~GridHeader();
        HostFree(content->header);
    }
    if (CellList* cells = content->cells) {
        cells->~CellList();
        HostFree(content->cells);
    }
    content->~GridContent();
    HostFree(content);
}

void ClearGridNodes(GridNodeArray& nodes) {
    nodes.FreeArray();
}

Int32 BuildGrid(GridNodeArray& nodes, const VoxelSphere* spheres, Int32 n,
                const BoundingBox& sceneBox, const BoundingBox& radiusBox) {
    // The counts come from the same box that becomes the root's bounds, so the table matches the
    // root.
    const BoundingBox box = RootBox(sceneBox, spheres, n);
    const GridCounts c = GridCountsFor(box, radiusBox);
    const Int32 b = (c.nx + 1) * (c.ny + 1) * (c.nz + 1);
    ClearGridNodes(nodes);
    // The array is sized once to the table's entry count: node 0 is the root, and the remaining
    // positions are what CellStep can hand out.
    nodes.SetBlock(b);
    if (!nodes.SetCount(b)) return 1;
    // An invalid box gives a root of zero size at the origin. Its inverses are then 0, so every
    // sphere lands in cell (0, 0, 0).
    const Vector a = box.valid ? box.min : Vector();
    const Vector z = box.valid ? box.max : Vector();
    if (!InitRootNode(nodes[0], a, z, c)) return 1;
    Int32 counter = 0;
    for (Int32 i = 0; i < n; ++i) {
        if (!HasFiniteBounds(spheres[i])) continue;
        if (!InsertSphere(nodes[0], spheres[i], i, nodes, counter)) return 1;
    }
    // counter is the last node position handed out, so counter + 1 nodes, the root included, are
    // in use.
    return BuildGridWalk(nodes[0], nodes, counter + 1, spheres, n) ? 0 : 1;
}

Bool BuildGridWalk(GridNode& root, const GridNodeArray& nodes, Int32 used,
                   const VoxelSphere* spheres, Int32 n) {
    GridHeader& h = *root.content->header;
    FreeGridWalk(h.walk);
    GridWalk& w = h.walk;
    if (used < 1 || used > nodes.GetCount()) return false;
    const GridNode* array = nodes.GetArray();
    // The root (m = 0), the empty mark -1 and positions from used on have no list.
    auto listOf = [&](Int32 m) -> const CellList* {
        return m > 0 && m < used && array[m].content ? array[m].content->cells : nullptr;
    };
    // Node m's spheres are members[runs[m]] up to members[runs[m + 1]]. Lists of 3 and 2 in nodes
    // 1 and 2 give runs 0, 0, 3, 5.
    w.runs = static_cast<Int32*>(HostAlloc((Int64{used} + 1) * 4, "laz_renderer", 1400));
    if (!w.runs) return false;
    w.nodes = used;
    Int64 total = 0;
    for (Int32 m = 0; m < used; ++m) {
        w.runs[m] = static_cast<Int32>(total);
        if (const CellList* list = listOf(m)) total += list->Count();
        // Running totals are kept within the Int32 limit because runs stores Int32 offsets.
        if (total > 0x7fffffff) return false;
    }
    w.runs[used] = static_cast<Int32>(total);
    w.members = static_cast<Int32*>(HostAlloc(std::max<Int64>(total, 1) * 4, "laz_renderer", 1401));
    // A sphere's ball position while the copy is made; -1 until a cell lists it.
    auto* place = static_cast<Int32*>(HostAlloc(std::max<Int64>(n, 1) * 4, "laz_renderer", 1402));
    if (!w.members || !place) {
        HostFree(place);
        return false;
    }
    std::fill(place, place + n, -1);
    // Balls are placed in the table's order of cells, so that a cell's spheres and those of
    // its neighbours along x lie close together.
    Int32 balls = 0;
    const Int64 entries = static_cast<Int64>(h.nx + 1) * (h.ny + 1) * (h.nz + 1);
    // Walking the table in entry order, a sphere gets its ball position the first time any cell
    // lists it, and later cells reuse it. A sphere listed at entries 0 and 1 has one ball, named
    // twice in members.
    for (Int64 k = 0; k < entries; ++k) {
        const Int32 m = h.index[k];
        const CellList* list = listOf(m);
        for (Int64 e = 0; list && e < list->Count(); ++e) {
            Int32& p = place[list->Data()[e]];
            if (p < 0) p = balls++;
            w.members[w.runs[m] + e] = p;
        }
    }
    w.balls = static_cast<GridBall*>(
        HostAlloc(std::max(balls, 1) * Int64{sizeof(GridBall)}, "laz_renderer", 1403));
    w.sphere = static_cast<Int32*>(HostAlloc(std::max(balls, 1) * Int64{4}, "laz_renderer", 1404));
    if (w.balls && w.sphere)
        for (Int32 i = 0; i < n; ++i) {
            const Int32 p = place[i];
            // Spheres that no cell lists, such as those skipped for non-finite bounds, keep place
            // -1 and get no ball.
            if (p < 0) continue;
            const VoxelSphere& s = spheres[i];
            w.balls[p] = {{s.min[0] + s.radius, s.min[1] + s.radius, s.min[2] + s.radius},
                          s.radius};
            w.sphere[p] = i;
        }
    HostFree(place);
    return w.balls && w.sphere;
}

void FreeGridWalk(GridWalk& walk) {
    HostFree(walk.runs);
    HostFree(walk.members);
    HostFree(walk.balls);
    HostFree(walk.sphere);
    // Resetting to an empty walk leaves null pointers and zero nodes before a later build.
    walk = GridWalk();
}
