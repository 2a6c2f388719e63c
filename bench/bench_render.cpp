// One 800 x 600 frame of the example scene: the 1440-face limb deformed by the rig, with the
// joints, bones and socket drawn over it by their overrides, as playblast draws it (without
// the file). A pose change runs before each frame so that the deformer and the overrides
// update as they do between the example's pictures.
#include "examples/RoadScene.h"

#include <host/Render.h>
#include <host/Session.h>
#include <host/Viewport.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void BM_RenderExampleFrame(benchmark::State& state)
{
    host::setEchoMessages(false);
    host::Session session(MGlobal::kInteractive);
    road::Scene scene;
    if (!road::registerTypes("benchRender") || !road::registerDrawTypes("benchRenderDrawing") ||
        !road::buildScene(&scene, 24, 60) || !road::addRigShapes(scene) || !host::render::viewFit("persp")) {
        state.SkipWithError("the example scene could not be built");
        return;
    }
    host::render::FrameOptions options;
    options.width = kWidth;
    options.height = kHeight;
    host::render::Image image;
    double elbow = 0.0;
    for (auto _ : state) {
        elbow = elbow > 1.0 ? 0.0 : elbow + 0.1;
        scene.pose(1, elbow);
        if (!host::render::renderFrame(options, image)) {
            state.SkipWithError("the frame could not be drawn");
            break;
        }
        benchmark::DoNotOptimize(image.rgba.data());
    }
    host::viewport::resetViewport();
    releaseSharedDrawResources();
}
BENCHMARK(BM_RenderExampleFrame)->Unit(benchmark::kMillisecond);

}  // namespace
