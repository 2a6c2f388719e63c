/*
 * Builds a linear-blend-skinning workload and times it as the yardstick the deformation benchmarks
 * compare against. build_skin fills a Skin with the points, sixteen composed bone transforms, and
 * four seeded bone picks and normalised weights per point. skin_point blends one point's four
 * transformed positions into out, and run_skin drives it serially or through parallelFor.
 * skin_seconds_per_point reports the best of several runs divided by the point count, so
 * build_skin must run before any of the timing calls.
 */
#pragma once
// The reference the deformation benchmarks measure themselves against: linear blend
// skinning, four transforms per point out of sixteen bones, the bind inverse and the pose
// composed once per bone as skinning loops do.
#include "parallel.h"
#include "records.h"
#include "vecmath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace skinning {

const int SKIN_INFLUENCES = 4;
const int SKIN_BONES = 16;
const int RATIO_RUNS = 5;

// Fills a row-major 3x3 rotation, whose rows skin_point reads as a[0..2], a[3..5] and a[6..8],
// after zeroing every other field; z passes through unrotated.
inline C_AFFINE_TRANSFORMATION rotation_about_z(double angle, double tx, double ty, double tz)
{
    C_AFFINE_TRANSFORMATION m;
    std::memset(&m, 0, sizeof m);
    const double c = std::cos(angle), s = std::sin(angle);
    m.matrix.matrix[0] = c;
    m.matrix.matrix[1] = -s;
    m.matrix.matrix[3] = s;
    m.matrix.matrix[4] = c;
    m.matrix.matrix[8] = 1.0;
    m.translation = C_VECTOR{tx, ty, tz};
    return m;
}

// indices and weights are flat, with point i's four entries at i*SKIN_INFLUENCES through
// i*SKIN_INFLUENCES+3; matrices holds one composed transform per bone, picked by the entries of
// indices; out is sized to match points.
struct Skin {
    std::vector<C_POINT> points;
    std::vector<int32_t> indices;  // SKIN_INFLUENCES per point
    std::vector<double> weights;   // SKIN_INFLUENCES per point
    std::vector<C_AFFINE_TRANSFORMATION> matrices;
    std::vector<C_POINT> out;
};

// Random bones and normalised weights for the given points.
inline void build_skin(Skin* s, std::vector<C_POINT> points)
{
    s->points = std::move(points);
    const int count = static_cast<int>(s->points.size());
    s->out.resize(count);
    // The fixed seed gives every run the same bones and weights, so timings compare like with
    // like.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> bone(0, SKIN_BONES - 1);
    std::uniform_real_distribution<double> share(0.05, 1.0);
    for (int b = 0; b < SKIN_BONES; ++b) {
        C_AFFINE_TRANSFORMATION bind = rotation_about_z(0.1 * b, -b, 0, 0), pose = rotation_about_z(0.3 * b, b, 1, 0);
        C_AFFINE_TRANSFORMATION both;
        compose_affine_transformations(&both, &bind, &pose);
        s->matrices.push_back(both);
    }
    for (int i = 0; i < count; ++i) {
        double w[SKIN_INFLUENCES], sum = 0.0;
        for (double& x : w) sum += (x = share(random));
        // Shares lie in [0.05, 1), so sum is never zero, and dividing by it makes each point's
        // four weights add to one; e.g. shares 0.2, 0.3, 0.1 and 0.4 sum to 1 and stay as they
        // are. Bones are drawn independently, so one point may name the same bone twice.
        for (int k = 0; k < SKIN_INFLUENCES; ++k) {
            s->indices.push_back(bone(random));
            s->weights.push_back(w[k] / sum);
        }
    }
}

inline void skin_point(Skin* s, int i)
{
    const C_POINT& p = s->points[i];
    double x = 0.0, y = 0.0, z = 0.0;
    for (int k = 0; k < SKIN_INFLUENCES; ++k) {
        const int slot = i * SKIN_INFLUENCES + k;
        const C_AFFINE_TRANSFORMATION& m = s->matrices[s->indices[slot]];
        const double* a = m.matrix.matrix;
        const double w = s->weights[slot];
        x += w * (a[0] * p.x + a[1] * p.y + a[2] * p.z + m.translation.x);
        y += w * (a[3] * p.x + a[4] * p.y + a[5] * p.z + m.translation.y);
        z += w * (a[6] * p.x + a[7] * p.y + a[8] * p.z + m.translation.z);
    }
    s->out[i] = C_POINT{x, y, z, 1.0};
}

// Adapts skin_point to parallelFor's callback form; the extra pointer and both lock functions go
// unused.
inline void skin_task(int index, void* data, void*, ParallelForLockFn, ParallelForLockFn)
{
    skin_point(static_cast<Skin*>(data), index);
}

inline void run_skin(Skin* s, bool parallel)
{
    const int count = static_cast<int>(s->points.size());
    if (parallel) {
        parallelFor(0, count, s, skin_task);
    } else {
        for (int i = 0; i < count; ++i) skin_point(s, i);
    }
    // Keeps the compiler from dropping the skinning as work whose result is never read.
    benchmark::DoNotOptimize(s->out.data());
}

// The skinning loop's best time per point over a few runs.
inline double skin_seconds_per_point(Skin* s, bool parallel)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int r = 0; r < RATIO_RUNS; ++r) {
        const Clock::time_point start = Clock::now();
        run_skin(s, parallel);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best / static_cast<double>(s->points.size());
}

}  // namespace skinning
