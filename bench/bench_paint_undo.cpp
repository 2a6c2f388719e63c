// Memory of one paint stroke: 1,000 dabs of the paint tool, each sending the whole proxy of a
// 20,000-vertex deformer with the same 200 vertices painted anew. What the stroke keeps grows
// with what it painted, not with its dabs; flushUndo gives it back. A first dab, flushed,
// makes the painted vertices' weight entries, so that the figures count what undo keeps.
//   stroke_MB   heap in use after the stroke over before it
//   flushed_MB  heap in use after flushUndo over before the stroke
#include "examples/RoadScene.h"

#include "deform/deformer/TendrixInternalPaintUndo.h"
#include "deform/deformer/WeightStore.h"

#include <host/Session.h>
#include <maya/MFnDoubleArrayData.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

namespace {

const int kVertices = 20000;
const int kPaintedEvery = 100;  // 200 of the 20,000 vertices
const int kDabs = 1000;
const double kMegabyte = 1024.0 * 1024.0;

double heapInUse() { return static_cast<double>(mallinfo2().uordblks); }

TendrixDeformer* user(const MObject& node)
{
    return dynamic_cast<TendrixDeformer*>(MFnDependencyNode(node).userNode());
}

void writeProxy(const MObject& node, const MDoubleArray& values)
{
    MFnDoubleArrayData fn;
    MPlug(node, TendrixDeformer::weightProxy).setValue(fn.create(values));
}

void BM_PaintStrokeMemory(benchmark::State& state)
{
    host::setEchoMessages(false);
    auto session = std::make_unique<host::Session>();
    if (!road::registerTypes("paintbench")) return state.SkipWithError("types not registered");
    MFnPlugin plugin(host::pluginObject("paintbench"));
    plugin.registerCommand(TendrixInternalPaintUndo::kCommandName, TendrixInternalPaintUndo::creator);
    const MObject node = MFnDependencyNode().create(TendrixDeformer::typeName, "paintDeformer");
    for (int i = 0; i < 2; ++i) road::influencePlug(node, i, TendrixDeformer::influenceType).setValue(1);
    MPlug(node, TendrixDeformer::weightProxyChainIndex).setValue(1);
    MDoubleArray proxy(kVertices, 0.0);
    writeProxy(node, proxy);  // the load

    const auto paintStroke = [&node, &proxy](int dabs) {
        host::runCommand("TendrixInternalPaintUndo");
        for (int dab = 0; dab < dabs; ++dab) {
            for (int v = 0; v < kVertices; ++v) proxy[v] = user(node)->weightStore()->weight(v, 1);
            for (int v = 0; v < kVertices; v += kPaintedEvery) proxy[v] = 0.1 + 0.8 * ((dab + v) % 7) / 7.0;
            writeProxy(node, proxy);
        }
    };
    paintStroke(1);
    host::runCommand("flushUndo");

    double stroke = 0.0, flushed = 0.0;
    for (auto _ : state) {
        const double start = heapInUse();
        paintStroke(kDabs);
        stroke = (heapInUse() - start) / kMegabyte;
        host::runCommand("flushUndo");
        flushed = (heapInUse() - start) / kMegabyte;
    }
    state.counters["stroke_MB"] = stroke;
    state.counters["flushed_MB"] = flushed;
    session.reset();
    host::setEchoMessages(true);
}

}  // namespace

BENCHMARK(BM_PaintStrokeMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
