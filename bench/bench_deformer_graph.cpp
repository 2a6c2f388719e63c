// The deformer through the host graph against the bare core on the same rig: a cylinder of
// about 50k points round a three-joint chain (the example's rig), posed once and bound;
// then an envelope change that makes the graph evaluate the deformer alone, read back as
// the mesh's points. The reference deforms the same points with the same bindings and field
// straight through the core. core_ratio: the graph's time per evaluation over the core's.
#include "core/bind.h"
#include "core/deform.h"
#include "examples/RoadScene.h"

#include <host/Session.h>
#include <maya/MFnPluginData.h>
#include <maya/MMatrix.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

const int AROUND = 200;
const int RINGS = 250;
const int RATIO_RUNS = 5;

using Clock = std::chrono::steady_clock;

const TendrixDeformFieldData* fieldData(const MObject& node)
{
    MObject value = MPlug(node, TendrixDeformField::deformFieldOut).asMObject();
    return dynamic_cast<const TendrixDeformFieldData*>(MFnPluginData(value).constData());
}

// The core's deformation of the scene's input points (placed in the world as the mesh is)
// by its current field, bound to its bind field: best time of a few runs.
double coreSeconds(const road::Scene& scene)
{
    const MPointArray input = scene.inputPoints();
    const int n = static_cast<int>(input.length());
    MMatrix toWorld;
    road::worldMatrixPlug(scene.meshTransform).getValue(toWorld);
    std::vector<C_POINT> world(n);
    for (int i = 0; i < n; ++i) {
        const MPoint p = input[i] * toWorld;
        world[i] = C_POINT{p.x, p.y, p.z, 1.0};
    }
    const TendrixDeformFieldData* bind = fieldData(scene.bindField);
    const TendrixDeformFieldData* current = fieldData(scene.currentField);
    if (!bind || !current || !bind->field || !current->field) return 0.0;
    C_AFFINE_TRANSFORMATION identity;
    std::memset(&identity, 0, sizeof identity);
    for (int i = 0; i < 3; ++i) identity.matrix.matrix[4 * i] = 1.0;
    std::vector<C_POINT_BINDING> bindings(n);
    bind_points_to_deform_fields(bindings.data(), world.data(), n, bind->field.get(), 1, &identity);
    C_INFLUENCE influence;
    std::memset(&influence, 0, sizeof influence);
    influence.type = INFLUENCE_DEFORM_FIELD;
    influence.field = current->field.get();
    influence.rebuilt = 1;
    std::vector<double> weights(n, 1.0);
    std::vector<C_POINT> cached(n), out(n);
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    double best = 1e300;
    for (int r = 0; r < RATIO_RUNS; ++r) {
        fill_points_infinite(cached.data(), n);
        const Clock::time_point start = Clock::now();
        deform_points_with_tables(out.data(), world.data(), bindings.data(), &influence, n, 1, 1, weights.data(),
                                  cached.data(), &tables);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    free_deform_tables(&tables);
    return best;
}

void BM_DeformerThroughTheGraph(benchmark::State& state)
{
    host::setEchoMessages(false);
    host::Session session;
    road::Scene scene;
    if (road::registerTypes("graphbench") != MS::kSuccess || road::buildScene(&scene, AROUND, RINGS) != MS::kSuccess) {
        state.SkipWithError("the rig could not be built");
        return;
    }
    scene.points();
    scene.pose(1, 0.4);
    const MPointArray posed = scene.points();  // binds, then deforms
    const double core = coreSeconds(scene);
    if (core <= 0.0) {
        state.SkipWithError("no field data");
        return;
    }
    MPlug envelope(scene.deformer, MPxGeometryFilter::envelope);
    bool full = false;
    double best = 1e300;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        envelope.setValue(full ? 1.0 : 0.999);
        MPointArray points;
        MFnMesh(scene.mesh).getPoints(points);
        benchmark::DoNotOptimize(points.length());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        full = !full;
    }
    state.counters["points"] = posed.length();
    state.counters["core_ratio"] = best / core;
    host::setEchoMessages(true);
}
BENCHMARK(BM_DeformerThroughTheGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

}  // namespace
