// The deform-field node's lattice pipeline on a bent two-bone chain: build, relax, correct
// the curvature and subdivide.
#include "deform_field.h"
#include "deform_field_curvature.h"
#include "deform_field_relax.h"
#include "tests/core/spline_fixtures.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DeformFieldPipeline(benchmark::State& state)
{
    const int cross_sections = static_cast<int>(state.range(0));
    const int radial_sections = static_cast<int>(state.range(1));
    // The chain is built once per benchmark run, outside the timed loop. A nonzero code skips the
    // run.
    fixtures::TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    if (chain.code != 0) {
        state.SkipWithError("the chain could not be built");
        return;
    }
    for (auto _ : state) {
        // Each iteration initializes fresh fields and runs build, relax into `relaxed`, in-place
        // curvature correction and subdivision into `dense`. Each step runs only while the
        // previous ones returned 0.
        Ostreval_Cylinder lattice, relaxed, dense;
        init_deform_field(&lattice);
        init_deform_field(&relaxed);
        init_deform_field(&dense);
        int code = build_deform_field_lattice(&lattice, &chain.spline, 1.5, cross_sections, radial_sections, 1, nullptr);
        if (code == 0) code = relax_deform_field(&relaxed, &lattice, 5, 1, 0.261799388, 1.0);
        if (code == 0) code = correct_deform_field_curvature(&relaxed, 3, 2, 2, 0.0, 10.0);
        if (code == 0) code = subdivide_deform_field(&dense, &relaxed, 4, 1, nullptr);
        benchmark::DoNotOptimize(dense.bindings);
        free_deform_field(&dense);
        free_deform_field_bindings(&relaxed);
        free_deform_field(&lattice);
        // The frees come before the error check, so a failing iteration still releases its fields.
        if (code != 0) {
            state.SkipWithError("the pipeline failed");
            return;
        }
    }
    // Items are lattice cells per iteration, so the 16 by 8 case counts 128.
    state.SetItemsProcessed(state.iterations() * cross_sections * radial_sections);
}
BENCHMARK(BM_DeformFieldPipeline)->Args({16, 8})->Args({32, 16})->Args({64, 32})->Unit(benchmark::kMicrosecond);

}  // namespace
