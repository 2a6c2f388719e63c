// Spline evaluation through its caches against exact evaluation, and the closest-parameter
// query through the volume tree against a scan of the whole cache polyline.
#include "bezier.h"
#include "spline.h"
#include "vecmath.h"
#include "volume_tree.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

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

double scan_closest_param(const C_PIECEWISE_SPLINE* s, const C_POINT* p)
{
    int best = 0;
    double best_distance = DBL_MAX;
    for (int k = 0; k + 1 < s->point_cache_size; ++k) {
        C_POINT q;
        closest_point_on_segment(&q, &s->point_cache[k], &s->point_cache[k + 1], p);
        const double d = point_distance_squared(&q, p);
        if (d < best_distance) {
            best_distance = d;
            best = k;
        }
    }
    return static_cast<double>(best) / (s->point_cache_size - 1);
}

void BM_ClosestParam(benchmark::State& state)
{
    WavySpline w(static_cast<int>(state.range(1)));
    C_POINT p;
    make_point(&p, 0.0, 0.3, 0.2);
    for (auto _ : state) {
        const double u = state.range(0) ? get_closest_spline_param(&w.s, &p) : scan_closest_param(&w.s, &p);
        benchmark::DoNotOptimize(u);
        p.x = p.x > w.s.num_beziers ? 0.0 : p.x + 0.37;
    }
}
BENCHMARK(BM_ClosestParam)->ArgsProduct({{0, 1}, {4, 64}});

}  // namespace
