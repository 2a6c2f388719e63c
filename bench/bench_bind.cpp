// Binding a mesh to deform fields through the parallel loop against the same bind point by
// point on the calling thread (serial_ratio: how many times faster), binding and deforming
// from 10k to 200k points (time per point should stay flat), and the parallel deformation
// on 1, 2, 4 and 8 pool threads (TENDRIX_THREADS, read when the pool starts).
#include "../tests/core/bound_field_fixtures.h"
#include "bind.h"
#include "deform.h"
#include "parallel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Three fields are built on the same bent chain. `bind` and `wide` differ only in their three
// trailing arguments, and `current` takes the twisted joints; only `current` is read by the deform
// benchmarks.
struct Fields {
    fixtures::TestField bind{fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 24, 8};
    fixtures::TestField wide{fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 2.0, 32, 12};
    fixtures::TestField current{fixtures::bent_chain_beziers(), twisted_cvs(), 1.5, 24, 8};

    // Copies the chain's joints and changes twist on joints 1 and 2 and bulge on joint 1. The
    // indexing needs `bent_chain_cvs` to return at least three joints.
    static std::vector<C_FRAME_DATA> twisted_cvs()
    {
        std::vector<C_FRAME_DATA> cvs = fixtures::bent_chain_cvs();
        cvs[1].twist = 0.4;
        cvs[1].bulge = 1.2;
        cvs[2].twist = 0.9;
        return cvs;
    }
};

// A function-local static, so the fields are built on the first call and then shared by every
// benchmark in this file.
Fields& fields()
{
    static Fields f;
    return f;
}

C_AFFINE_TRANSFORMATION identity()
{
    C_AFFINE_TRANSFORMATION m;
    std::memset(&m, 0, sizeof m);
    // Indices 0, 4 and 8 are the diagonal of a 3x3 block stored row after row (3i + i). The memset
    // leaves every other entry, translation included, at zero.
    for (int i = 0; i < 3; ++i) m.matrix.matrix[4 * i] = 1.0;
    return m;
}

// Points round the chain at mesh-like distances.
const std::vector<C_POINT>& points(int count)
{
    // One point set per count, made on its first request and reused, so every benchmark with that
    // count sees the same points.
    static std::map<int, std::unique_ptr<std::vector<C_POINT>>> made;
    std::unique_ptr<std::vector<C_POINT>>& p = made[count];
    if (p) return *p;
    p.reset(new std::vector<C_POINT>(count));
    C_PIECEWISE_SPLINE* spline = &fields().bind.chain.spline;
    // The fixed seed makes each point set repeat exactly from run to run.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> param(0.0, 1.0), angle(0.0, 6.283185307179586), distance(0.3, 1.8);
    // Each point sits on the spline at a random parameter, then moves `d` units in the plane of
    // the frame's normal and binormal, at angle `a`. For example, a = 0 and d = 1 moves it one
    // unit along the normal.
    for (C_POINT& q : *p) {
        C_FRAME f;
        const double s = param(random), a = angle(random), d = distance(random);
        get_spline_point(&q, spline, s);
        get_spline_frame(&f, spline, s);
        q.x += d * (std::cos(a) * f.normal.x + std::sin(a) * f.binormal.x);
        q.y += d * (std::cos(a) * f.normal.y + std::sin(a) * f.binormal.y);
        q.z += d * (std::cos(a) * f.normal.z + std::sin(a) * f.binormal.z);
        q.w = 1.0;
    }
    return *p;
}

// Returns the wall seconds of one bind of `count` points against two fields. On the first call for
// a count, `points` also generates the set inside the timed span.
double bind_seconds(int count, bool parallel, std::vector<C_POINT_BINDING>* table)
{
    const Ostreval_Cylinder bind_fields[2] = {fields().bind.field, fields().wide.field};
    const C_AFFINE_TRANSFORMATION m = identity();
    // Two bindings per point, one per field, so 10000 points need 20000 entries.
    table->resize(static_cast<size_t>(count) * 2);
    const Clock::time_point start = Clock::now();
    // Both paths take identical arguments, so the ratio isolates the threading.
    if (parallel)
        bind_points_to_deform_fields(table->data(), points(count).data(), count, bind_fields, 2, &m);
    else
        bind_points_to_deform_fields_serial(table->data(), points(count).data(), count, bind_fields, 2, &m);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Argument: points, bound to two fields. serial_ratio: the serial bind's time over this one's.
void BM_BindPoints(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<C_POINT_BINDING> table;
    double best = 1e300;
    // Taking the minimum drops the first pass, which also pays for generating the points.
    for (auto _ : state) best = std::min(best, bind_seconds(count, true, &table));
    // The serial bind is timed once, after the loop, not as a best of several.
    const double serial = bind_seconds(count, false, &table);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_point"] = 1e9 * best / count;
    // For example, a serial bind of 40 ms against a best of 10 ms gives 4.
    state.counters["serial_ratio"] = serial / best;
}
BENCHMARK(BM_BindPoints)->ArgName("points")->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);

struct Bound {
    std::vector<C_POINT_BINDING> bindings;
    std::vector<double> weights;
    std::vector<C_POINT> cached, out;
};

// Cached per count like `points`. The points are bound to the bind field alone, with every weight
// 1.
const Bound& bound(int count)
{
    static std::map<int, std::unique_ptr<Bound>> made;
    std::unique_ptr<Bound>& b = made[count];
    if (b) return *b;
    b.reset(new Bound);
    const C_AFFINE_TRANSFORMATION m = identity();
    b->bindings.resize(count);
    bind_points_to_deform_fields(b->bindings.data(), points(count).data(), count, &fields().bind.field, 1, &m);
    b->weights.assign(count, 1.0);
    b->cached.resize(count);
    b->out.resize(count);
    return *b;
}

double deform_seconds(int count, C_DEFORM_TABLES* tables)
{
    // The const_cast lets the deform write `out` and `cached`. The object is a non-const heap
    // allocation, so the writes are defined.
    Bound& b = const_cast<Bound&>(bound(count));
    C_INFLUENCE influence;
    std::memset(&influence, 0, sizeof influence);
    influence.type = INFLUENCE_DEFORM_FIELD;
    influence.field = &fields().current.field;
    // Marked rebuilt, so each pass deforms every point instead of reusing cached positions.
    influence.rebuilt = 1;
    const Clock::time_point start = Clock::now();
    deform_points_with_tables(b.out.data(), points(count).data(), b.bindings.data(), &influence, count, 1, 1,
                              b.weights.data(), b.cached.data(), tables);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Argument: points, one field, in parallel with kept tables.
void BM_DeformPoints(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    // An untimed warm-up pass, so the kept tables are built before any timed pass.
    deform_seconds(count, &tables);
    double best = 1e300;
    for (auto _ : state) best = std::min(best, deform_seconds(count, &tables));
    free_deform_tables(&tables);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_point"] = 1e9 * best / count;
}
BENCHMARK(BM_DeformPoints)->ArgName("points")->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Argument: pool threads. speedup: the one-thread time over this one, in the same run.
void BM_DeformThreads(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int count = 100000;
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    // Restarts the pool with `n` threads, because the environment variable is read only at pool
    // start. It runs one warm-up pass, then returns the best of `runs` passes; with `runs` of 0 it
    // returns 1e300 and serves only to switch the pool.
    auto best_with = [&](int n, int runs) {
        releaseThreadPool();
        setenv("TENDRIX_THREADS", std::to_string(n).c_str(), 1);
        initializeThreadPool();
        deform_seconds(count, &tables);
        double best = 1e300;
        for (int r = 0; r < runs; ++r) best = std::min(best, deform_seconds(count, &tables));
        return best;
    };
    const double one = best_with(1, 3);
    // Switches to the tested thread count without timing. The benchmark loop below does the
    // measuring.
    best_with(threads, 0);
    double best = 1e300;
    for (auto _ : state) best = std::min(best, deform_seconds(count, &tables));
    // Restores the default pool for the benchmarks that run after this one.
    releaseThreadPool();
    unsetenv("TENDRIX_THREADS");
    initializeThreadPool();
    free_deform_tables(&tables);
    state.SetItemsProcessed(state.iterations() * count);
    // For example, 30 ms on one thread against 9 ms on four gives about 3.3.
    state.counters["speedup"] = one / best;
}
BENCHMARK(BM_DeformThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
