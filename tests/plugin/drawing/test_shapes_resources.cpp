// The resources the shape overrides share: constant geometry, the solid-colour shader cache,
// the shape-to-override registry, the draw colour and the change test.
#include "test_shapes_fixture.h"

#include <maya/MFrameContext.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTransformationMatrix.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

using namespace MHWRender;

namespace {

// Copies the named stream's floats; a missing array or buffer gives an empty vector, so
// comparisons fail instead of dereferencing null.
std::vector<float> stream(MVertexBufferArray* buffers, const char* name)
{
    MVertexBuffer* b = buffers ? buffers->getBuffer(name) : nullptr;
    return b ? b->data() : std::vector<float>();
}

// True only for an error message with exactly this text.
bool hasMessage(const std::string& text)
{
    for (const host::Message& m : host::messageLog())
        if (m.kind == host::MessageKind::Error && m.text == text) return true;
    return false;
}

// Counts only error messages; the bool adds as 0 or 1.
std::size_t errorCount()
{
    std::size_t n = 0;
    for (const host::Message& m : host::messageLog()) n += m.kind == host::MessageKind::Error;
    return n;
}

}  // namespace

// Checks each constant geometry's stream count, position layout and index count, then the actual
// vertices and indices.
TEST_F(ShapesTest, ConstantGeometryHasItsVerticesIndicesAndStreams)
{
    // Expected vertex count, index count and number of streams for one geometry.
    struct Set {
        const char* name;
        MVertexBufferArray* buffers;
        MIndexBuffer* indices;
        unsigned vertices;
        unsigned indexCount;
        unsigned streams;
    };
    // Wire sphere: 36 vertices, 36 segments as 72 indices; axes: 6 vertices with positions and
    // colours; socket box: 8 corners, 10 edges; radius ring: 16 vertices and 17 indices; snap
    // point: one of each.
    const Set sets[] = {{"wire sphere", wireSphereBuffers(), wireSphereIndices(), 36, 72, 1},
                        {"axes", axesBuffers(), axesIndices(), 6, 6, 2},
                        {"socket box", socketBoxBuffers(), socketBoxIndices(), 8, 20, 1},
                        {"radius ring", radiusRingBuffers(), radiusRingIndices(), 16, 17, 1},
                        {"snap point", snapPointBuffers(), snapPointIndices(), 1, 1, 1}};
    for (const Set& s : sets) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(s.buffers, nullptr);
        ASSERT_NE(s.indices, nullptr);
        EXPECT_EQ(s.buffers->count(), s.streams);
        MVertexBuffer* positions = s.buffers->getBuffer("positions");
        ASSERT_NE(positions, nullptr);
        EXPECT_EQ(positions->vertexCount(), s.vertices);
        EXPECT_EQ(positions->descriptor().semantic(), MGeometry::kPosition);
        EXPECT_EQ(positions->descriptor().dataType(), MGeometry::kFloat);
        EXPECT_EQ(positions->descriptor().dimension(), 3);
        // Position streams carry an empty name.
        EXPECT_EQ(positions->descriptor().name(), MString(""));
        EXPECT_EQ(s.indices->size(), s.indexCount);
        EXPECT_EQ(s.indices->dataType(), MGeometry::kUnsignedInt32);
    }

    // Three unit circles in the XY, YZ and XZ planes, each closed by its own segments.
    const std::vector<float> sphere = stream(wireSphereBuffers(), "positions");
    const std::vector<unsigned> pairs = wireSphereIndices()->data();
    // Vertices 0 to 11 form the XY circle (z = 0), 12 to 23 the YZ circle (x = 0), 24 to 35 the XZ
    // circle (y = 0).
    const int zeroAxisOfCircle[3] = {2, 0, 1};
    for (int v = 0; v < 36; ++v) {
        const float* p = &sphere[static_cast<size_t>(v) * 3];
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0, 1e-6);
        EXPECT_EQ(p[zeroAxisOfCircle[v / 12]], 0.0f) << v;
        EXPECT_EQ(pairs[static_cast<size_t>(v) * 2], static_cast<unsigned>(v));
        // Segment v runs from v to the next vertex of its own circle, wrapping inside it: v = 23
        // gives 23 / 12 * 12 + 24 % 12 = 12.
        EXPECT_EQ(pairs[static_cast<size_t>(v) * 2 + 1], static_cast<unsigned>(v / 12 * 12 + (v + 1) % 12));
    }
    EXPECT_EQ(sphere[1], 1.0f);  // (sin 0, cos 0, 0)

    const std::vector<float> axisColors = stream(axesBuffers(), "colors");
    // RGBA for both ends of each axis: X red, Y green, Z blue.
    EXPECT_EQ(axisColors, (std::vector<float>{1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(axesBuffers()->getBuffer("colors")->descriptor().semantic(), MGeometry::kColor);
    // Each axis runs from the origin to its unit point.
    EXPECT_EQ(stream(axesBuffers(), "positions"),
              (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));

    // The socket box: no edge lies on the +X side, where the box is open.
    const std::vector<float> box = stream(socketBoxBuffers(), "positions");
    const std::vector<unsigned> edges = socketBoxIndices()->data();
    int verticalEdges = 0;
    // Edges are index pairs; an edge whose ends differ in y is vertical, and both its ends must
    // lie on the x = -1 side.
    for (size_t e = 0; e < edges.size(); e += 2) {
        const float* a = &box[edges[e] * 3];
        const float* b = &box[edges[e + 1] * 3];
        if (a[1] != b[1]) {
            ++verticalEdges;
            EXPECT_EQ(a[0], -1.0f);
            EXPECT_EQ(b[0], -1.0f);
        }
    }
    // Two vertical edges, the last two of the box's lines as the socket test reads them.
    EXPECT_EQ(verticalEdges, 2);

    // The ring: a closed unit circle in the YZ plane.
    const std::vector<float> ring = stream(radiusRingBuffers(), "positions");
    // Vertex i sits at angle i * 2 * pi / 16 as (0, sin, cos); i = 4 gives (0, 1, 0).
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ring[static_cast<size_t>(i) * 3], 0.0f);
        EXPECT_NEAR(ring[static_cast<size_t>(i) * 3 + 1], std::sin(i * 2 * M_PI / 16), 1e-6);
        EXPECT_NEAR(ring[static_cast<size_t>(i) * 3 + 2], std::cos(i * 2 * M_PI / 16), 1e-6);
    }
    // The 17th index returns to vertex 0, closing the ring.
    EXPECT_EQ(radiusRingIndices()->data().back(), 0u);
    EXPECT_EQ(stream(snapPointBuffers(), "positions"), (std::vector<float>{0, 0, 0}));

    // The axes use the stock per-vertex-colour solid shader, which shows the colour stream.
    ASSERT_NE(getAxesShader(), nullptr);
    EXPECT_EQ(getAxesShader()->stockShader(), MShaderManager::k3dCPVSolidShader);
}

// Release frees every buffer, shader instance and depth-stencil state, nulls the accessors and can
// run twice without error.
TEST_F(ShapesTest, ReleaseGivesBackEveryResourceAndAccessorsTurnNull)
{
    getSolidColorShader(MColor(0.1f, 0.2f, 0.3f));
    getSolidColorShader(MColor(0.4f, 0.5f, 0.6f));
    // The two distinct colours add two cached instances to one already live after setup, three in
    // all.
    EXPECT_EQ(host::viewport::liveShaderInstances(), 3u);
    EXPECT_EQ(host::viewport::liveDepthStencilStates(), 1u);
    releaseSharedDrawResources();
    EXPECT_EQ(host::viewport::liveVertexBuffers(), 0u);
    EXPECT_EQ(host::viewport::liveIndexBuffers(), 0u);
    EXPECT_EQ(host::viewport::liveShaderInstances(), 0u);
    EXPECT_EQ(host::viewport::liveDepthStencilStates(), 0u);
    EXPECT_EQ(wireSphereBuffers(), nullptr);
    EXPECT_EQ(snapPointIndices(), nullptr);
    EXPECT_EQ(getAxesShader(), nullptr);
    // A second release finds nothing to do.
    releaseSharedDrawResources();
    EXPECT_EQ(errorCount(), 0u);
}

// In batch or library mode, without a renderer or with no draw API, building resources creates
// nothing and logs nothing; base UI mode does build them.
TEST_F(ShapesTest, NothingIsBuiltWithoutAViewport)
{
    // Released first, so any non-null accessor below could only come from this case's build.
    releaseSharedDrawResources();
    struct Case {
        const char* name;
        MGlobal::MMayaState state;
        bool renderer;
        DrawAPI api;
    };
    const Case cases[] = {{"batch", MGlobal::kBatch, true, kOpenGLCoreProfile},
                          {"library", MGlobal::kLibraryApp, true, kOpenGLCoreProfile},
                          {"no renderer", MGlobal::kInteractive, false, kOpenGLCoreProfile},
                          {"draw API none", MGlobal::kInteractive, true, kNone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::clearMessageLog();
        host::setMayaState(c.state);
        host::viewport::setRendererAvailable(c.renderer);
        host::viewport::setDrawAPI(c.api);
        createSharedDrawResources();
        EXPECT_EQ(wireSphereBuffers(), nullptr);
        EXPECT_EQ(socketBoxIndices(), nullptr);
        EXPECT_EQ(getAxesShader(), nullptr);
        EXPECT_EQ(host::viewport::liveVertexBuffers(), 0u);
        releaseSharedDrawResources();
        EXPECT_EQ(errorCount(), 0u);
        host::viewport::resetViewport();
    }
    // Base UI mode with the viewport reset builds the resources.
    host::setMayaState(MGlobal::kBaseUIMode);
    createSharedDrawResources();
    EXPECT_NE(wireSphereBuffers(), nullptr);
}

// One solid-colour shader per RGB, stored opaque whatever alpha was asked for, drawing with the
// depth test off.
TEST_F(ShapesTest, SolidColorShadersAreSharedPerColourWhateverTheAlpha)
{
    MShaderInstance* opaque = getSolidColorShader(MColor(0.2f, 0.3f, 0.4f, 1.0f));
    MShaderInstance* translucent = getSolidColorShader(MColor(0.2f, 0.3f, 0.4f, 0.5f));
    ASSERT_NE(opaque, nullptr);
    // Same RGB with alpha 0.5 returns the same instance.
    EXPECT_EQ(translucent, opaque);
    EXPECT_EQ(solidColor(opaque), MColor(0.2f, 0.3f, 0.4f, 1.0f));
    EXPECT_EQ(opaque->stockShader(), MShaderManager::k3dSolidShader);
    // These callbacks turn the depth test off around each draw and back on after, which is why the
    // drawn items report no depth test while the state is on again after the frame.
    EXPECT_EQ(opaque->preDrawCallback(), &disableDepthTestPreDraw);
    EXPECT_EQ(opaque->postDrawCallback(), &restoreDepthTestPostDraw);

    // Translucent first: the shader is still opaque.
    MShaderInstance* other = getSolidColorShader(MColor(0.5f, 0.3f, 0.4f, 0.25f));
    // A different red channel gives a different instance.
    EXPECT_NE(other, opaque);
    EXPECT_EQ(solidColor(other), MColor(0.5f, 0.3f, 0.4f, 1.0f));
    // A different blue channel also gives a different instance.
    EXPECT_NE(getSolidColorShader(MColor(0.2f, 0.3f, 0.5f)), opaque);
}

// Without a renderer or shader manager, every request fails and logs its error anew; once both are
// back, a shader is built and cached.
TEST_F(ShapesTest, MissingRendererOrShaderManagerIsShownOnEveryRequestAndNothingIsCached)
{
    struct Case {
        const char* name;
        bool renderer;
        const char* message;
    };
    // First without a renderer, then with a renderer but no shader manager.
    const Case cases[] = {{"renderer", false, "Tendrix error: unable to get Viewport 2 renderer"},
                          {"shader manager", true, "Tendrix error: unable to get Viewport 2 shader manager"}};
    const MColor color(0.7f, 0.1f, 0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::clearMessageLog();
        host::viewport::setRendererAvailable(c.renderer);
        host::viewport::setShaderManagerAvailable(false);
        EXPECT_EQ(getSolidColorShader(color), nullptr);
        EXPECT_EQ(getSolidColorShader(color), nullptr);
        EXPECT_EQ(getShaderManager(), nullptr);
        EXPECT_TRUE(hasMessage(c.message));
        // Three errors for three requests: the failure is not cached and each request reports it.
        EXPECT_EQ(errorCount(), 3u);
    }
    host::viewport::setRendererAvailable(true);
    host::viewport::setShaderManagerAvailable(true);
    MShaderInstance* shader = getSolidColorShader(color);
    ASSERT_NE(shader, nullptr);
    // The second request returns the cached instance.
    EXPECT_EQ(getSolidColorShader(color), shader);

    // Released without a manager: the cache is emptied all the same.
    host::viewport::setShaderManagerAvailable(false);
    // Released while the manager is unavailable, the cache is still emptied: the rebuilt shader
    // for the same colour is a new instance.
    releaseSharedDrawResources();
    host::viewport::setShaderManagerAvailable(true);
    createSharedDrawResources();
    EXPECT_NE(getSolidColorShader(color), shader);
}

// Each override created for a shape becomes its registry entry, replacing any earlier one; entries
// go when the shape goes or when the override they name is deleted.
TEST_F(ShapesTest, RegistryKeepsTheLatestOverrideOfAShape)
{
    const MObject a = createShape(TendrixJointShape::typeName, "a");
    const MObject b = createShape(TendrixJointShape::typeName, "b");
    EXPECT_EQ(findShapeOverride(a), nullptr);

    // Calling the creator alone registers the override for its shape.
    MPxSubSceneOverride* first = TendrixJointShapeSubSceneOverride::creator(a);
    EXPECT_EQ(findShapeOverride(a), first);
    MPxSubSceneOverride* second = TendrixJointShapeSubSceneOverride::creator(a);
    MPxSubSceneOverride* other = TendrixJointShapeSubSceneOverride::creator(b);
    EXPECT_EQ(findShapeOverride(a), second);
    EXPECT_EQ(findShapeOverride(b), other);

    // The first override going does not cut the second off from the shape's size changes.
    delete first;
    EXPECT_EQ(findShapeOverride(a), second);
    run("setAttr aShape.radius 3");
    // The size reaches the newest override's radius field straight from setAttr, without a frame.
    EXPECT_EQ(static_cast<TendrixJointShapeSubSceneOverride*>(second)->radius, 3.0);

    // The shape going erases its entry whichever override it names.
    unregisterShapeOverride(a);
    EXPECT_EQ(findShapeOverride(a), nullptr);
    EXPECT_EQ(findShapeOverride(b), other);
    delete second;
    delete other;
    // Deleting the override an entry names removes the entry.
    EXPECT_EQ(findShapeOverride(b), nullptr);

    // A shape destroyed while an override is registered for it takes the entry along.
    MPxSubSceneOverride* orphan = TendrixJointShapeSubSceneOverride::creator(b);
    // The flushed undo queue destroys b's node, which removes its entry even though the override
    // is still alive.
    run("delete b");
    host::flushUndoQueue();
    EXPECT_EQ(findShapeOverride(b), nullptr);
    delete orphan;
}

// Dormant shapes draw in their wireframe colour, dark red (0.66, 0, 0, 1) in rebind mode; a
// lead-selected shape keeps its wireframe colour even then.
TEST_F(ShapesTest, DrawColourTurnsDormantShapesDarkRedInRebindMode)
{
    const MObject shape = createShape(TendrixJointShape::typeName, "j");
    const MDagPath path = MDagPath::getAPathTo(shape);
    const MColor dormant = MGeometryUtilities::wireframeColor(path);
    EXPECT_EQ(shapeDrawColor(path), dormant);
    setRebindMode(true);
    EXPECT_EQ(shapeDrawColor(path), MColor(0.66f, 0.0f, 0.0f, 1.0f));
    host::viewport::setDisplayStatus(shape, kLead);
    EXPECT_EQ(shapeDrawColor(path), MGeometryUtilities::wireframeColor(path));
    EXPECT_NE(shapeDrawColor(path), MColor(0.66f, 0.0f, 0.0f, 1.0f));
}

// drawStateChanged compares the stored state with the path and frame, sets sticky flags for what
// differs, and ignores changes while the shape is hidden or excluded, reporting all four on its
// return.
TEST_F(ShapesTest, ChangeTestFollowsExclusionVisibilityColourDisplayTypeAndMatrix)
{
    const MObject shape = createShape(TendrixJointShape::typeName, "j");
    const MDagPath path = MDagPath::getAPathTo(shape);
    // Holds the last applied colour, matrix, visibility, exclusion, rebind mode and override info,
    // plus four change flags.
    ShapeDrawState state;
    const MFrameContext shown;
    const MFrameContext excluded(MFrameContext::kExcludeJoints);
    // Clears only the flags, as an update does after applying.
    auto clear = [&] {
        state.colorChanged = state.visibilityChanged = state.matrixChanged = state.displayTypeChanged = false;
    };
    // Flag order: colour, visibility, matrix, display type.
    auto flags = [&] {
        return std::vector<bool>{state.colorChanged, state.visibilityChanged, state.matrixChanged,
                                 state.displayTypeChanged};
    };
    // Applied as an update would: the stored values are those of the path.
    state.color = MGeometryUtilities::wireframeColor(path);
    clear();
    EXPECT_FALSE(drawStateChanged(state, shown, path));

    // Sticky: a flag set earlier is still reported.
    state.matrixChanged = true;
    // A flag left set is reported even when nothing else differs.
    EXPECT_TRUE(drawStateChanged(state, shown, path));
    clear();

    run("setAttr j.translateX 2");
    EXPECT_TRUE(drawStateChanged(state, shown, path));
    // Moving the transform sets only the matrix flag; storing the new matrix then clears the
    // difference.
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true, false}));
    state.matrix = path.inclusiveMatrix();
    clear();

    setRebindMode(true);
    EXPECT_TRUE(drawStateChanged(state, shown, path));
    // Rebind mode sets the colour flag alone.
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false, false}));
    state.rebindMode = true;
    clear();

    run("setAttr j.template 1");
    EXPECT_TRUE(drawStateChanged(state, shown, path));
    // Templating sets the display type flag; the override info and templated colour are stored so
    // later checks start equal.
    EXPECT_TRUE(state.displayTypeChanged);
    state.drawOverrideInfo = path.getDrawOverrideInfo();
    state.color = MGeometryUtilities::wireframeColor(path);
    clear();

    // Hidden: one change; while hidden nothing counts; shown again: everything is applied.
    run("setAttr j.visibility 0");
    EXPECT_TRUE(drawStateChanged(state, shown, path));
    // Hiding sets only the visibility flag.
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, false, false}));
    state.visible = false;
    clear();
    run("setAttr j.translateX 5");
    // A move while hidden is not reported.
    EXPECT_FALSE(drawStateChanged(state, shown, path));
    run("setAttr j.visibility 1");
    EXPECT_TRUE(drawStateChanged(state, shown, path));
    // Shown again, all four flags are set.
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, true}));
    state.visible = true;
    state.matrix = path.inclusiveMatrix();
    clear();

    // Excluded: one change; while excluded nothing counts; back: everything is applied.
    EXPECT_TRUE(drawStateChanged(state, excluded, path));
    // Exclusion sets only the visibility flag.
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, false, false}));
    state.excluded = true;
    clear();
    run("setAttr j.translateX 7; setAttr j.visibility 0");
    // Moving and hiding while excluded report nothing; back in a plain frame all four flags are
    // set.
    EXPECT_FALSE(drawStateChanged(state, excluded, path));
    EXPECT_TRUE(drawStateChanged(state, shown, path));
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, true}));

    // Sets all four flags regardless of state.
    markDrawStateDirty(state);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, true}));
}

namespace {

// Holds a frame inside an override's update until it is let go.
struct FrameGate {
    // Guards inside and open; changed wakes both threads.
    std::mutex mutex;
    std::condition_variable changed;
    // Set by the override once the frame is inside its update.
    bool inside = false;
    // Set by the test to let the frame leave the update.
    bool open = false;
};
// Global because the override's update has no other way to reach the test's gate; set for the gate
// test and null after it.
FrameGate* frameGate = nullptr;

// A locator with no attributes, just enough to get a GateOverride.
class GateShape : public MPxLocatorNode {
public:
    static void* creator() { return new GateShape(); }
    static MStatus initialize() { return MS::kSuccess; }
};

class GateOverride : public MPxSubSceneOverride {
public:
    explicit GateOverride(const MObject& node) : MPxSubSceneOverride(node) {}
    static MPxSubSceneOverride* creator(const MObject& node) { return new GateOverride(node); }
    DrawAPI supportedDrawAPIs() const override { return kAllDevices; }
    // Always true, so every frame calls update.
    bool requiresUpdate(const MSubSceneContainer&, const MFrameContext&) const override { return true; }
    // Tells the test the frame is inside, then holds the frame thread in plug-in code until the
    // gate opens.
    void update(MSubSceneContainer&, const MFrameContext&) override
    {
        std::unique_lock<std::mutex> lock(frameGate->mutex);
        frameGate->inside = true;
        frameGate->changed.notify_all();
        // The predicate covers spurious wake-ups and an open set before the wait began.
        frameGate->changed.wait(lock, [] { return frameGate->open; });
    }
};

}  // namespace

// While a frame runs plug-in code, another thread asks for shaders and releases and builds the
// shared resources: neither waits for the other, whichever locks each holds.
TEST_F(ShapesTest, SharedResourcesAreUsableWhileAFrameRunsPluginCode)
{
    MFnPlugin plugin(host::pluginObject("shapestest"));
    // Registered under a classification of its own so the frame updates a GateOverride.
    registerShape(plugin, "GateShape", MTypeId(0x7f0e2, 1), GateShape::creator, GateShape::initialize,
                  "drawdb/subscene/GateShape", GateOverride::creator);
    // The shape gives the frame an override to run.
    createShape("GateShape", "gate");
    // A shader cached beforehand gives the other thread's release something to free.
    getSolidColorShader(MColor(0.1f, 0.2f, 0.3f));

    FrameGate gate;
    frameGate = &gate;
    // This thread stays blocked inside GateOverride::update until the gate opens.
    std::thread frame([] { host::viewport::drawFrame(); });
    bool inside;
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // Waits up to 10 seconds for the frame to enter the update; inside is false on timeout.
        inside = gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.inside; });
    }
    // A further thread requests a new shader, releases and rebuilds the resources; if any step
    // waited on the frame it could not finish before the gate opens.
    std::future<bool> other = std::async(std::launch::async, [] {
        const bool shader = getSolidColorShader(MColor(0.5f, 0.5f, 0.5f)) != nullptr;
        releaseSharedDrawResources();
        createSharedDrawResources();
        return shader && wireSphereBuffers() != nullptr;
    });
    // False if the other thread took more than 5 seconds, meaning it waited on the frame.
    const bool done = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    {
        // The gate opens whatever happened, so the frame can finish and the join cannot hang; the
        // assertions come after the join so an ASSERT never returns with the thread still running.
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    frame.join();
    ASSERT_TRUE(inside) << "the frame never ran the override's update";
    EXPECT_TRUE(done) << "the other thread waited for the frame";
    // The gate is open, so the task can finish and get returns its result.
    EXPECT_TRUE(other.get());
    // Cleared so no later frame reaches a gate that no longer exists.
    frameGate = nullptr;
}
