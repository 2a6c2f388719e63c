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

using Clock = std::chrono::steady_clock;

const TendrixDeformFieldData* fieldData(const MObject& node)
{
    MObject value = MPlug(node, TendrixDeformField::deformFieldOut).asMObject();
    return dynamic_cast<const TendrixDeformFieldData*>(MFnPluginData(value).constData());
}

// The core's deformation of the scene's input points (placed in the world as the mesh is)
// by its current field, bound to its bind field, with tables kept as the deformer keeps them.
struct CoreDeform {
    std::vector<C_POINT> world, cached, out;
    std::vector<C_POINT_BINDING> bindings;
    std::vector<double> weights;
    C_INFLUENCE influence;
    C_DEFORM_TABLES tables;
    bool ready = false;

    explicit CoreDeform(const road::Scene& scene)
    {
        init_deform_tables(&tables);
        const MPointArray input = scene.inputPoints();
        const int n = static_cast<int>(input.length());
        MMatrix toWorld;
        road::worldMatrixPlug(scene.meshTransform).getValue(toWorld);
        for (int i = 0; i < n; ++i) {
            const MPoint p = input[i] * toWorld;
            world.push_back(C_POINT{p.x, p.y, p.z, 1.0});
        }
        const TendrixDeformFieldData* bind = fieldData(scene.bindField);
        const TendrixDeformFieldData* current = fieldData(scene.currentField);
        if (!bind || !current || !bind->field || !current->field) return;
        C_AFFINE_TRANSFORMATION identity;
        std::memset(&identity, 0, sizeof identity);
        for (int i = 0; i < 3; ++i) identity.matrix.matrix[4 * i] = 1.0;
        bindings.resize(n);
        bind_points_to_deform_fields(bindings.data(), world.data(), n, bind->field.get(), 1, &identity);
        std::memset(&influence, 0, sizeof influence);
        influence.type = INFLUENCE_DEFORM_FIELD;
        influence.field = current->field.get();
        influence.rebuilt = 1;
        weights.assign(n, 1.0);
        cached.resize(n);
        out.resize(n);
        ready = true;
        run();
    }
    ~CoreDeform() { free_deform_tables(&tables); }

    double run()
    {
        const int n = static_cast<int>(world.size());
        const Clock::time_point start = Clock::now();
        deform_points_with_tables(out.data(), world.data(), bindings.data(), &influence, n, 1, 1, weights.data(),
                                  cached.data(), &tables);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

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
    CoreDeform core(scene);
    if (!core.ready) {
        state.SkipWithError("no field data");
        return;
    }
    MPlug envelope(scene.deformer, MPxGeometryFilter::envelope);
    bool full = false;
    // Each iteration times both, so that both see the machine as it is at that moment.
    double best = 1e300, best_core = 1e300;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        envelope.setValue(full ? 1.0 : 0.999);
        MPointArray points;
        MFnMesh(scene.mesh).getPoints(points);
        benchmark::DoNotOptimize(points.length());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        best_core = std::min(best_core, core.run());
        full = !full;
    }
    state.counters["core_ratio"] = best / best_core;
    // The evaluations above must have deformed: half the envelope moves the points.
    envelope.setValue(0.5);
    const MPointArray half = scene.points();
    double moved = 0.0;
    for (unsigned int i = 0; i < half.length() && i < posed.length(); ++i)
        moved = std::max(moved, half[i].distanceTo(posed[i]));
    if (!(moved > 1e-6)) state.SkipWithError("the graph did not evaluate the deformer");
    state.counters["points"] = posed.length();
    host::setEchoMessages(true);
}
BENCHMARK(BM_DeformerThroughTheGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

}  // namespace
