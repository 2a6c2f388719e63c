// The deformer's evaluation on a 50k-vertex cylinder around a five-joint chain with two
// deform-field influences: a posed evaluation with cached bindings (fields rebuilt, and
// fields only carried by their placement), a full rebind, and the rebuild of the dense
// weight table from the weight store; beside linear blend skinning on as many points in the
// same run. Each deformer benchmark reports, as lbs_ratio, how many times the skinning
// loop's time per point it takes.
#include "../tests/core/bound_field_fixtures.h"
#include "deform/deformer/DeformerCache.h"
#include "deform/deformer/WeightStore.h"
#include "skinning_reference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using fixtures::TestField;

const int AROUND = 100;
const int ALONG = 500;
const int POINTS = AROUND * ALONG;
const int JOINTS = 5;
const double BONE_LENGTH = 3.0;
const double CHAIN_LENGTH = BONE_LENGTH * (JOINTS - 1);
const double MESH_RADIUS = 1.0;

std::vector<C_CUBIC_BEZIER> chainBeziers()
{
    std::vector<C_CUBIC_BEZIER> beziers;
    for (int b = 0; b + 1 < JOINTS; ++b)
        beziers.push_back(fixtures::straight_bezier(fixtures::point(BONE_LENGTH * b, 0, 0),
                                                    fixtures::point(BONE_LENGTH * (b + 1), 0, 0)));
    return beziers;
}

// The joints, each twisted by `twistStep` more than the one before.
std::vector<C_FRAME_DATA> chainCvs(double twistStep)
{
    std::vector<C_FRAME_DATA> cvs;
    for (int j = 0; j < JOINTS; ++j)
        cvs.push_back(fixtures::joint(static_cast<double>(j) / (JOINTS - 1), fixtures::vector(1, 0, 0),
                                      fixtures::vector(0, 1, 0), twistStep * j));
    return cvs;
}

C_AFFINE_TRANSFORMATION identity()
{
    C_AFFINE_TRANSFORMATION m;
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 3; ++i) m.matrix.matrix[4 * i] = 1.0;
    return m;
}

// The rig: two field influences around the chain, each a bind and a current (posed) field,
// the cylinder's points, and weights fading from the first influence to the second along it.
struct Rig {
    TestField bind0{chainBeziers(), chainCvs(0.0), 1.6, 48, 8};
    TestField pose0{chainBeziers(), chainCvs(0.3), 1.6, 48, 8};
    TestField bind1{chainBeziers(), chainCvs(0.0), 2.2, 48, 12};
    TestField pose1{chainBeziers(), chainCvs(-0.2), 2.2, 48, 12};

    std::vector<C_POINT> points;
    std::vector<int> vertexIds;
    WeightStore* store = WeightStore::create();
    std::vector<double> weights;
    std::vector<Ostreval_Cylinder> bindFields{bind0.field, bind1.field};
    std::vector<int32_t> fieldInfluences{0, 1};
    std::vector<SplinePtr> splines;
    std::vector<int16_t> rebindFlags{0, 0};
    skinning::Skin skin;
    double skinSecondsPerPoint = 0.0;

    Rig()
    {
        for (int a = 0; a < ALONG; ++a) {
            const double x = CHAIN_LENGTH * (a + 0.5) / ALONG;
            for (int k = 0; k < AROUND; ++k) {
                const double angle = 6.283185307179586 * k / AROUND;
                points.push_back(C_POINT{x, MESH_RADIUS * std::cos(angle), MESH_RADIUS * std::sin(angle), 1.0});
                const int v = static_cast<int>(vertexIds.size());
                vertexIds.push_back(v);
                store->setWeight(v, 0, 1.0 - x / CHAIN_LENGTH);
                store->setWeight(v, 1, x / CHAIN_LENGTH);
            }
        }
        buildDenseWeights(weights, *store, vertexIds, 2);
        // Shares that do not own: the chains belong to the fields above.
        splines.emplace_back(&pose0.chain.spline, [](C_PIECEWISE_SPLINE*) {});
        splines.emplace_back(&pose1.chain.spline, [](C_PIECEWISE_SPLINE*) {});
        skinning::build_skin(&skin, points);
        skinSecondsPerPoint = skinning::skin_seconds_per_point(&skin, true);
    }
    ~Rig() { WeightStore::destroy(store); }

    // Fields freshly rebuilt (every point deformed again) or only carried by their
    // placement (cached positions reused).
    std::vector<C_INFLUENCE> influences(bool carried)
    {
        std::vector<C_INFLUENCE> out;
        for (TestField* pose : {&pose0, &pose1}) {
            C_INFLUENCE inf;
            std::memset(&inf, 0, sizeof inf);
            inf.type = INFLUENCE_DEFORM_FIELD;
            inf.field = &pose->field;
            inf.rebuilt = carried ? 0 : 1;
            inf.use_cached_positions = carried ? 1 : 0;
            inf.field_transformation = identity();
            inf.field_transformation.translation.z = carried ? 0.5 : 0.0;
            out.push_back(inf);
        }
        return out;
    }

    DeformerPass pass(const std::vector<C_INFLUENCE>& records)
    {
        DeformerPass p;
        p.influences = records.data();
        p.influenceCount = static_cast<int>(records.size());
        p.bindFields = bindFields.data();
        p.fieldInfluences = fieldInfluences.data();
        p.fieldCount = static_cast<int>(bindFields.size());
        p.splines = &splines;
        p.weights = weights.data();
        p.weightColumns = p.influenceCount;
        p.rebindFlags = rebindFlags.data();
        p.bindFieldsChanged = 0;
        p.geometryChanged = 0;
        p.envelope = 1.0;
        p.toWorld = identity();
        p.toObject = identity();
        return p;
    }

    // One evaluation as the node runs it: the input positions handed over, the output made.
    int evaluate(DeformerBindCache* cache, const DeformerPass& p, MPointArray& out)
    {
        const unsigned int count = static_cast<unsigned int>(points.size());
        std::unique_ptr<MPointArray> positions(
            new MPointArray(reinterpret_cast<const double(*)[4]>(points.data()), count));
        int bound = 0;
        return deformBoundMesh(cache, &p, positions, out, &bound);
    }
};

Rig& rig()
{
    static Rig r;
    return r;
}

struct Cache {
    DeformerBindCache cache;
    Cache() { init_deformer_cache(&cache); }
    ~Cache() { free_deformer_cache(&cache); }
};

void reportAgainstSkinning(benchmark::State& state, double seconds)
{
    state.SetItemsProcessed(state.iterations() * POINTS);
    const double perPoint = seconds / (static_cast<double>(state.iterations()) * POINTS);
    state.counters["lbs_ratio"] = perPoint / rig().skinSecondsPerPoint;
}

using Clock = std::chrono::steady_clock;

// Argument: 1 = the fields were only carried by their placement (a rigid move of the chain).
void BM_DeformerPosedEvaluation(benchmark::State& state)
{
    Rig& r = rig();
    const bool carried = state.range(0) != 0;
    Cache c;
    MPointArray out;
    const std::vector<C_INFLUENCE> first = r.influences(false), posed = r.influences(carried);
    if (r.evaluate(&c.cache, r.pass(first), out) != 0) state.SkipWithError("binding failed");
    const DeformerPass p = r.pass(posed);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.evaluate(&c.cache, p, out));
        benchmark::ClobberMemory();
    }
    reportAgainstSkinning(state, std::chrono::duration<double>(Clock::now() - start).count());
}

// An evaluation that binds every point again, then deforms.
void BM_DeformerFullRebind(benchmark::State& state)
{
    Rig& r = rig();
    Cache c;
    MPointArray out;
    const std::vector<C_INFLUENCE> posed = r.influences(false);
    const DeformerPass p = r.pass(posed);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        free_deformer_cache(&c.cache);
        benchmark::DoNotOptimize(r.evaluate(&c.cache, p, out));
        benchmark::ClobberMemory();
    }
    reportAgainstSkinning(state, std::chrono::duration<double>(Clock::now() - start).count());
}

// The dense table read from a store holding two weights for every vertex.
void BM_DeformerDenseTableRebuild(benchmark::State& state)
{
    Rig& r = rig();
    std::vector<double> table;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        buildDenseWeights(table, *r.store, r.vertexIds, 2);
        benchmark::DoNotOptimize(table.data());
    }
    reportAgainstSkinning(state, std::chrono::duration<double>(Clock::now() - start).count());
}

void BM_LinearBlendSkinning(benchmark::State& state)
{
    skinning::Skin* s = &rig().skin;
    for (auto _ : state) {
        skinning::run_skin(s, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}

BENCHMARK(BM_DeformerPosedEvaluation)->ArgName("carried")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeformerFullRebind)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeformerDenseTableRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinearBlendSkinning)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
