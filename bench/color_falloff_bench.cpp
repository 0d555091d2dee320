// SPDX-License-Identifier: MIT
// ApplyColorMode and ComputeFalloffSizes over 10 million points, each beside a plain loop
// that reads the same arrays, computes the same values for the same settings and writes
// the same outputs. Both report points per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_host.h"
#include "bench_memory.h"
#include "headless/host.h"
#include "object/point_object_ids.h"
#include "object/voxel/color_falloff.h"

namespace {

// Every benchmark works on one point-cloud object, and the object's parameters are set before each
// timed loop. All benchmarks share the arrays, which are filled once. Results are written in
// place: after either grey run, g_colours holds grey values for the runs that follow. No benchmark
// checks its outputs, so nothing here fails on a wrong value. Each baseline hard-codes the
// settings that the paired library call reads from the object.
constexpr Int32 kPoints = 10000000;

BaseObject* g_object = nullptr;
std::vector<Vector> g_colours;
std::vector<Vector> g_positions;
std::vector<Float32> g_sizes;

// Seed 11 makes the data repeatable; positions lie in ±100 on each axis, and sizes start at zero.
void FillArrays() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<Float> unit(0.0, 1.0), place(-100.0, 100.0);
    g_colours.resize(kPoints);
    g_positions.resize(kPoints);
    g_sizes.assign(kPoints, 0.0f);
    for (Int32 i = 0; i < kPoints; ++i) {
        g_colours[i] = Vector(unit(rng), unit(rng), unit(rng));
        g_positions[i] = Vector(place(rng), place(rng), place(rng));
    }
}

void SetColourMode(Int32 mode, bool invert) {
    BaseContainer* bc = g_object->GetDataInstance();
    bc->SetInt32(PCLOUD_COLOR_MODE, mode);
    bc->SetBool(PCLOUD_COLOR_INVERT, invert);
}

// The sphere and plane baselines repeat these numbers: size 2, radius 80 and centre (5, 0, -5).
void SetFalloff(Int32 type, Int32 action, Float power) {
    BaseContainer* bc = g_object->GetDataInstance();
    bc->SetFloat(PCLOUD_POINT_SIZE, 2.0);
    bc->SetInt32(PCLOUD_FALLOFF_TYPE, type);
    bc->SetInt32(PCLOUD_FALLOFF_ACTION, action);
    bc->SetFloat(PCLOUD_FALLOFF_RADIUS, 80.0);
    bc->SetFloat(PCLOUD_FALLOFF_POWER, power);
    bc->SetVector(PCLOUD_FALLOFF_POS, Vector(5, 0, -5));
    bc->SetVector(PCLOUD_FALLOFF_ROT, Vector());
}

// The rate counts every point of every iteration.
void Finish(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// Grey mean, inverted.
void BM_ApplyColorMode_Grey(benchmark::State& state) {
    SetColourMode(4, true);
    for (auto _ : state) {
        ApplyColorMode(g_object, kPoints, g_colours.data(), g_positions.data(), nullptr);
        // Without this, the compiler could drop writes that nothing reads.
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_Baseline_Grey(benchmark::State& state) {
    for (auto _ : state) {
        Vector* c = g_colours.data();
        for (Int32 i = 0; i < kPoints; ++i) {
            // Inverted mean, for example (0.3, 0.6, 0.9): the sum 1.8 times a third gives 0.6, and
            // 1 - 0.6 = 0.4 on all three channels.
            Float v = 1.0 - ((c[i].y + c[i].x) + c[i].z) * 0.3333333;
            c[i] = Vector(v, v, v);
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// Height ramp without a box: one pass for the height range, one for the colours.
void BM_ApplyColorMode_Height(benchmark::State& state) {
    SetColourMode(5, false);
    for (auto _ : state) {
        ApplyColorMode(g_object, kPoints, g_colours.data(), g_positions.data(), nullptr);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_Baseline_Height(benchmark::State& state) {
    for (auto _ : state) {
        const Vector* p = g_positions.data();
        // The range starts at the first point's height, so the loop runs from index 1.
        Float lo = p[0].y, hi = p[0].y;
        for (Int32 i = 1; i < kPoints; ++i) {
            lo = p[i].y < lo ? p[i].y : lo;
            hi = p[i].y > hi ? p[i].y : hi;
        }
        Vector* c = g_colours.data();
        for (Int32 i = 0; i < kPoints; ++i) {
            // Height is scaled into the range: with lo -100 and hi 100, y = 0 gives 0.5.
            Float t = (p[i].y - lo) / (hi - lo);
            t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
            c[i] = Vector(t, t, t);
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// Sphere falloff scaling the size linearly (power 1).
void BM_ComputeFalloffSizes_Sphere(benchmark::State& state) {
    SetFalloff(0, 2, 1.0);
    for (auto _ : state) {
        ComputeFalloffSizes(g_object, kPoints, g_positions.data(), g_sizes.data(), nullptr);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_Baseline_Sphere(benchmark::State& state) {
    const Vector q(5, 0, -5);
    for (auto _ : state) {
        const Vector* p = g_positions.data();
        Float32* s = g_sizes.data();
        for (Int32 i = 0; i < kPoints; ++i) {
            Vector d = p[i] - q;
            // This is 1 - distance/80. At the centre the size is 2, at distance 40 it is 1, and
            // from distance 80 outward it is clamped to 0.
            Float f = (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - 80.0) / -80.0;
            f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
            s[i] = static_cast<Float32>(2.0 * f);
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// Plane falloff cutting with power 2, through the power function.
void BM_ComputeFalloffSizes_PlaneCut(benchmark::State& state) {
    SetFalloff(1, 1, 2.0);
    for (auto _ : state) {
        ComputeFalloffSizes(g_object, kPoints, g_positions.data(), g_sizes.data(), nullptr);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BM_Baseline_PlaneCut(benchmark::State& state) {
    // Settings read at run time, as the object's parameters are.
    Float power = 2.0;
    // The normal points along +y, so the dot product below is the point's height above the plane
    // through q.
    Vector q(5, 0, -5), n(0, 1, 0);
    // Hiding these values stops the compiler from folding the power and the normal into constants
    // the library could not use.
    benchmark::DoNotOptimize(power);
    benchmark::DoNotOptimize(n);
    for (auto _ : state) {
        const Vector* p = g_positions.data();
        Float32* s = g_sizes.data();
        for (Int32 i = 0; i < kPoints; ++i) {
            Vector d = p[i] - q;
            Float f = (d.x * n.x + d.y * n.y + d.z * n.z - 80.0) / -80.0;
            f = f < 0.0 ? 0.0 : f > 1.0 ? 1.0 : f;
            // A cut keeps full size where f > 0, that is below 80 above the plane: a height of 100
            // gives f = -0.25, so 0, so size 0.
            s[i] = std::pow(f, power) <= 0.0 ? 0.0f : 2.0f;
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// Each baseline is registered just before its library call, so the pairs sit together in the
// report.
BENCHMARK(BM_Baseline_Grey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyColorMode_Grey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Height)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyColorMode_Height)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Sphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeFalloffSizes_Sphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_PlaneCut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeFalloffSizes_PlaneCut)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!StartBenchmarks(&argc, argv)) return 1;
    headless::Host host;
    if (!AttachBenchModule(host)) return 1;
    g_object = host.CreateObject(host.NewDocument(), ID_POINT_OBJECT);
    // Without an object, main exits with 1 before any arrays are filled.
    if (!g_object) {
        std::fprintf(stderr, "cannot make the point-cloud object\n");
        return 1;
    }
    FillArrays();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
