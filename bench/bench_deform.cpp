// Deforming a bound mesh by deform-field influences, single-threaded and through the parallel
// loop, beside a plain linear-blend-skinning loop (four transforms per point) over the same
// points. Every deformation benchmark reports points per second and, as lbs_ratio, how many
// times the skinning loop's time per point (same threading) it takes; best_ns_per_point is
// the deformation's own best pass per point, steadier than the ratio for comparing builds.
#include "../tests/core/bound_field_fixtures.h"
#include "deform.h"
#include "parallel.h"
#include "skinning_reference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using skinning::rotation_about_z;
using skinning::run_skin;
using skinning::Skin;

// The bent chain twisted along its length, bound in its untwisted pose.
struct Fields {
    fixtures::TestField bind{fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 24, 8};
    fixtures::TestField current{fixtures::bent_chain_beziers(), twisted_cvs(), 1.5, 24, 8};

    static std::vector<C_FRAME_DATA> twisted_cvs()
    {
        std::vector<C_FRAME_DATA> cvs = fixtures::bent_chain_cvs();
        cvs[1].twist = 0.4;
        cvs[2].twist = 0.9;
        return cvs;
    }
};

Fields& fields()
{
    static Fields f;
    return f;
}

// Points around the chain at distances inside and outside the lattice, plus their bindings
// to field_count copies of the bind field.
struct Mesh {
    std::vector<C_POINT> points;
    std::vector<C_POINT_BINDING> bindings;
    int field_count = 0;
};

std::vector<C_POINT> mesh_points(int count)
{
    C_PIECEWISE_SPLINE* spline = &fields().bind.chain.spline;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> param(0.0, 1.0), angle(0.0, 6.283185307179586), distance(0.3, 1.8);
    std::vector<C_POINT> points(count);
    for (C_POINT& p : points) {
        C_FRAME f;
        const double s = param(random), a = angle(random), d = distance(random);
        get_spline_point(&p, spline, s);
        get_spline_frame(&f, spline, s);
        p.x += d * (std::cos(a) * f.normal.x + std::sin(a) * f.binormal.x);
        p.y += d * (std::cos(a) * f.normal.y + std::sin(a) * f.binormal.y);
        p.z += d * (std::cos(a) * f.normal.z + std::sin(a) * f.binormal.z);
        p.w = 1.0;
    }
    return points;
}

const Mesh& bound_mesh(int count, int field_count)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Mesh>> meshes;
    std::unique_ptr<Mesh>& mesh = meshes[{count, field_count}];
    if (mesh) return *mesh;
    mesh.reset(new Mesh);
    mesh->points = mesh_points(count);
    mesh->field_count = field_count;
    mesh->bindings.resize(static_cast<size_t>(count) * field_count);
    // Every point counts as moved, so the incremental rebind binds them all, in parallel.
    std::vector<Ostreval_Cylinder> bind_fields(field_count, fields().bind.field);
    std::vector<C_POINT> old_points(mesh->points);
    for (C_POINT& p : old_points) p.x += 1.0;
    std::vector<C_POINT> cached(static_cast<size_t>(count) * field_count);
    std::vector<int16_t> flags(field_count, 0);
    std::vector<int32_t> influence(field_count);
    for (int j = 0; j < field_count; ++j) influence[j] = j;
    const C_AFFINE_TRANSFORMATION identity = rotation_about_z(0.0, 0, 0, 0);
    rebind_points_to_deform_fields(mesh->bindings.data(), mesh->bindings.data(), mesh->points.data(), count,
                                   bind_fields.data(), field_count, &identity, flags.data(), old_points.data(),
                                   cached.data(), influence.data());
    return *mesh;
}

/* The reference: linear blend skinning over the same kind of points */

Skin& skin(int count)
{
    static std::map<int, std::unique_ptr<Skin>> skins;
    std::unique_ptr<Skin>& s = skins[count];
    if (s) return *s;
    s.reset(new Skin);
    skinning::build_skin(s.get(), mesh_points(count));
    return *s;
}

// The skinning loop's best time per point, measured once per setting.
double skin_seconds_per_point(int count, bool parallel)
{
    static std::map<std::pair<int, bool>, double> measured;
    auto found = measured.find({count, parallel});
    if (found != measured.end()) return found->second;
    return measured[{count, parallel}] = skinning::skin_seconds_per_point(&skin(count), parallel);
}

/* Benchmarks */

// Arguments: point count, field influences, parallel (0 or 1).
void BM_DeformPointsWithInfluences(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int field_count = static_cast<int>(state.range(1));
    const bool parallel = state.range(2) != 0;
    const Mesh& mesh = bound_mesh(count, field_count);

    std::vector<C_INFLUENCE> influences(field_count);
    for (C_INFLUENCE& inf : influences) {
        std::memset(&inf, 0, sizeof inf);
        inf.type = INFLUENCE_DEFORM_FIELD;
        inf.field = &fields().current.field;
        inf.rebuilt = 1;  // deform every time: no cached positions
    }
    std::vector<double> weights(static_cast<size_t>(count) * field_count, 1.0 / field_count);
    std::vector<C_POINT> cached(static_cast<size_t>(count) * field_count);
    fill_points_infinite(cached.data(), static_cast<int>(cached.size()));
    std::vector<C_POINT> out(count);
    // The tables are kept across evaluations, as a deformer keeps them: built once here.
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    deform_points_with_tables(out.data(), mesh.points.data(), mesh.bindings.data(), influences.data(), count,
                              field_count, field_count, weights.data(), cached.data(), &tables);
    C_DEFORM_POINTS_TASK task = {out.data(),    mesh.points.data(), mesh.bindings.data(), influences.data(),
                                 count,         field_count,        field_count,          weights.data(),
                                 cached.data(), 0,                  &tables};

    // The best pass, as the skinning reference takes its best run: the same statistic on both
    // sides, so other work on the machine does not tilt the ratio.
    double best = 1e300;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (parallel) {
            benchmark::DoNotOptimize(deform_points_with_tables(out.data(), mesh.points.data(), mesh.bindings.data(),
                                                               influences.data(), count, field_count, field_count,
                                                               weights.data(), cached.data(), &tables));
        } else {
            // Pairs of points, as the parallel loop's tasks take them.
            int codes[2];
            for (int i = 0; i + 1 < count; i += 2) {
                deform_point_pair_with_influences(&task, i, codes);
                benchmark::DoNotOptimize(codes);
            }
            if (count % 2 == 1) benchmark::DoNotOptimize(deform_point_with_influences(&task, count - 1));
        }
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["lbs_ratio"] = best / count / skin_seconds_per_point(count, parallel);
    state.counters["best_ns_per_point"] = best / count * 1e9;
    free_deform_tables(&tables);
}

// The exact per-point path (no tables) on one thread, for comparison.
void BM_DeformExactPath(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Mesh& mesh = bound_mesh(count, 1);
    C_POINT out;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(deform_bound_point(&out, &mesh.bindings[i], &fields().current.field));
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Building one field's tables, as a posed evaluation does when the field's curves change.
void BM_DeformTableBuild(benchmark::State& state)
{
    const Ostreval_Cylinder* field = &fields().current.field;
    for (auto _ : state) {
        C_DEFORM_TABLES tables;
        init_deform_tables(&tables);
        benchmark::DoNotOptimize(update_deform_tables(&tables, &field, 1));
        free_deform_tables(&tables);
    }
}

void BM_LinearBlendSkinning(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool parallel = state.range(1) != 0;
    Skin* s = &skin(count);
    for (auto _ : state) {
        run_skin(s, parallel);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_DeformPointsWithInfluences)
    ->ArgNames({"points", "fields", "parallel"})
    ->ArgsProduct({{10000, 100000}, {1, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_DeformExactPath)->ArgName("points")->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeformTableBuild)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_LinearBlendSkinning)
    ->ArgNames({"points", "parallel"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
