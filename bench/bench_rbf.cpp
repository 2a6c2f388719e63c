// The pose-space weight solve: one factorisation per pose space with every vertex and
// component as right-hand sides, against the same systems solved one at a time through
// LAPACKE (a copy, a factorisation and a solve per vertex and component). direct_ratio: how many
// times faster the solve is than the one-at-a-time reference, in the same run.
#include "delta_set.h"
#include "lapack.h"
#include "rbf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int VERTICES = 2000;
const int RATIO_RUNS = 3;

bool load_lapack()
{
    static const bool loaded = [] {
        const char* build = getenv("TENDRIX_BUILD_DIR");
        const std::string dir = build ? std::string(build) + "/python/Tendrixlib/extensions"
                                      : std::string("/usr/lib/x86_64-linux-gnu");
        return load_lapack_library(dir.c_str()) == TENDRIX_NO_ERROR ||
               load_lapack_library("/usr/lib/x86_64-linux-gnu") == TENDRIX_NO_ERROR;
    }();
    return loaded;
}

// Every vertex moves in every pose; pose values spread in three dimensions.
struct PoseSpace {
    std::vector<C_DELTA_SET> sets;
    std::vector<double> kernel;
    explicit PoseSpace(int poses) : sets(poses), kernel(static_cast<size_t>(poses) * poses)
    {
        std::vector<std::vector<double>> values(poses);
        for (int p = 0; p < poses; ++p) {
            values[p] = {std::sin(1.7 * p), std::cos(0.9 * p), 0.1 * p};
            init_delta_set(&sets[p]);
            alloc_delta_set(&sets[p], VERTICES);
            for (int v = 0; v < VERTICES; ++v) {
                sets[p].deltas[v] = C_VECTOR{std::sin(v + p), std::cos(0.3 * v * p), 0.01 * v - p};
                sets[p].indices[sets[p].count++] = v;
            }
        }
        for (int i = 0; i < poses; ++i)
            for (int j = 0; j < poses; ++j)
                kernel[i * poses + j] = rbf_phi(values[i].data(), values[j].data(), 3, 1.5, RBF_GAUSSIAN);
    }
    ~PoseSpace()
    {
        for (C_DELTA_SET& s : sets) free_delta_set(&s);
    }
};

// The reference: each vertex's x, y and z solved on its own, as the weights were solved
// before (a copy and a factorisation of the kernel per system), into the same weight arrays.
void solve_one_at_a_time(const PoseSpace& space)
{
    const int n = static_cast<int>(space.sets.size());
    for (int v = 0; v < VERTICES; ++v) {
        C_RBF_VERTEX_WEIGHTS w{nullptr, nullptr, nullptr};
        benchmark::DoNotOptimize(solve_vertex_rbf_weights(&w, v, space.kernel.data(), space.sets.data(), n));
        free(w.x_weights);
        free(w.y_weights);
        free(w.z_weights);
    }
}

void BM_RbfSolve(benchmark::State& state)
{
    if (!load_lapack()) {
        state.SkipWithError("LAPACKE could not be loaded");
        return;
    }
    const int poses = static_cast<int>(state.range(0));
    const PoseSpace space(poses);
    using Clock = std::chrono::steady_clock;
    double reference = 1e300;
    for (int r = 0; r < RATIO_RUNS; ++r) {
        const Clock::time_point start = Clock::now();
        solve_one_at_a_time(space);
        reference = std::min(reference, std::chrono::duration<double>(Clock::now() - start).count());
    }
    double best = 1e300;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        C_RBF_WEIGHTS w;
        init_rbf_weights(&w);
        benchmark::DoNotOptimize(solve_rbf_weights(&w, space.sets.data(), poses, VERTICES, space.kernel.data()));
        free_rbf_weights(&w);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["direct_ratio"] = reference / best;
}
BENCHMARK(BM_RbfSolve)->ArgName("poses")->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
