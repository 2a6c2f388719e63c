// Spline evaluation through its caches against exact evaluation, and the closest-parameter
// query through the volume tree against a scan of the whole cache polyline.
#include "bezier.h"
#include "spline.h"
#include "vecmath.h"
#include "volume_tree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

const int QUERY_COUNT = 1000;
// The scan's best of this many runs: enough that other work on the machine rarely spoils
// all of them, as the tree's best over its many iterations.
const int RATIO_RUNS = 10;

// A wavy spline of n segments with its point and length caches and volume tree, sized as the
// spline node sizes them.
struct WavySpline {
    C_PIECEWISE_SPLINE s;
    explicit WavySpline(int n)
    {
        init_spline(&s);
        std::vector<C_CUBIC_BEZIER> beziers(n);
        for (int i = 0; i < n; ++i) {
            C_POINT p[4];
            for (int k = 0; k < 4; ++k) make_point(&p[k], i + k / 3.0, std::sin(i + k), std::cos(0.5 * (i + k)));
            init_bezier_from_points(&beziers[i], &p[0], &p[1], &p[2], &p[3]);
        }
        set_spline_beziers(&s, beziers.data(), n);
        int leaves = 1;
        while (leaves < n) leaves *= 2;
        s.point_cache_size = 1 + 64 * leaves;
        build_spline_point_cache(&s);
        build_spline_length_cache(&s);
        build_spline_reverse_length_caches(&s);
        build_spline_volume_tree(&s);
    }
    ~WavySpline() { free_spline(&s); }
};

void BM_SplinePoint(benchmark::State& state)
{
    WavySpline w(16);
    w.s.cache_points = static_cast<int>(state.range(0));
    C_POINT out;
    double u = 0.0;
    for (auto _ : state) {
        get_spline_point(&out, &w.s, u);
        benchmark::DoNotOptimize(out);
        u = u > 0.99 ? 0.0 : u + 0.0137;
    }
}
BENCHMARK(BM_SplinePoint)->Arg(0)->Arg(1);

void BM_ParamAtLength(benchmark::State& state)
{
    WavySpline w(16);
    const double total = get_spline_length(&w.s);
    double f = 0.0;
    for (auto _ : state) {
        const double u = state.range(0) ? get_spline_param_at_length_fast(&w.s, f * total)
                                         : get_spline_param_at_length(&w.s, f * total, total * 1e-8);
        benchmark::DoNotOptimize(u);
        f = f > 0.99 ? 0.0 : f + 0.0137;
    }
}
BENCHMARK(BM_ParamAtLength)->Arg(0)->Arg(1);

// Query points for a spline: uniform in its bounds grown by one unit (spread 0), or round the
// curve at the distances mesh points keep from a chain (spread 1).
std::vector<C_POINT> closest_queries(const C_PIECEWISE_SPLINE* s, bool round_the_curve)
{
    std::mt19937 random(5);
    std::vector<C_POINT> queries(QUERY_COUNT);
    if (round_the_curve) {
        std::uniform_real_distribution<double> param(0.0, 1.0), offset(-1.8, 1.8);
        for (C_POINT& p : queries) {
            get_spline_point_exact(&p, const_cast<C_PIECEWISE_SPLINE*>(s), param(random));
            p.x += offset(random);
            p.y += offset(random);
            p.z += offset(random);
        }
        return queries;
    }
    const C_ALIGNED_BOX& box = s->volume_tree.tree[0].box;
    std::uniform_real_distribution<double> x(box.min_point.x - 1.0, box.max_point.x + 1.0),
        y(box.min_point.y - 1.0, box.max_point.y + 1.0), z(box.min_point.z - 1.0, box.max_point.z + 1.0);
    for (C_POINT& p : queries) make_point(&p, x(random), y(random), z(random));
    return queries;
}

double run_queries(const C_PIECEWISE_SPLINE* s, const std::vector<C_POINT>& queries, bool tree)
{
    double sum = 0.0;
    for (const C_POINT& p : queries)
        sum += tree ? get_closest_spline_param(s, &p) : get_closest_spline_param_by_scan(s, &p);
    return sum;
}

// Arguments: segments (4, 16 and 64 give caches of 257, 1025 and 4097 points), query points
// round the curve (1) or in its bounds (0). scan_ratio: the scan's best time over the tree's.
void BM_ClosestParam(benchmark::State& state)
{
    WavySpline w(static_cast<int>(state.range(0)));
    const std::vector<C_POINT> queries = closest_queries(&w.s, state.range(1) != 0);
    using Clock = std::chrono::steady_clock;
    double scan = 1e300;
    for (int r = 0; r < RATIO_RUNS; ++r) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(run_queries(&w.s, queries, false));
        scan = std::min(scan, std::chrono::duration<double>(Clock::now() - start).count());
    }
    double tree = 1e300;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(run_queries(&w.s, queries, true));
        tree = std::min(tree, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * QUERY_COUNT);
    state.counters["cache_points"] = w.s.point_cache_size;
    state.counters["scan_ratio"] = scan / tree;
}
BENCHMARK(BM_ClosestParam)->ArgNames({"segments", "round"})->ArgsProduct({{4, 16, 64}, {0, 1}});

}  // namespace
