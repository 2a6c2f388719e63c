// The viewport: buffers keep what was committed, frames make, update, draw and destroy
// overrides, and draws run their shader callbacks and place their vertices.
#include <host/Registry.h>
#include <host/Session.h>
#include <host/Viewport.h>
#include <host/Scene.h>
#include <maya/MDrawContext.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFrameContext.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MShaderManager.h>

#include <gtest/gtest.h>

using namespace MHWRender;

namespace {

// A locator with no attributes of its own. SetUp registers it under the subscene classification
// that the probe override creator is also registered for, so each instance of it gets a
// ProbeOverride.
class ProbeLocator : public MPxLocatorNode {
public:
    static void* creator() { return new ProbeLocator(); }
    static MStatus initialize() { return MS::kSuccess; }
};

// SetUp acquires this state with depth testing off, and TearDown releases it. probePreDraw
// installs it, which is why the item drawn with shader_ reports depthTest false.
const MDepthStencilState* probeDepthOff = nullptr;
// Holds the state that was active before probePreDraw swapped it. probePostDraw puts it back, and
// the first test checks that depth testing is on again after the frame.
const MDepthStencilState* probeSaved = nullptr;

// The expectation requires the host to call this callback with exactly one render item at a time,
// not once for a batch of items.
void probePreDraw(MDrawContext& context, const MRenderItemList& items, MShaderInstance*)
{
    EXPECT_EQ(items.length(), 1);
    probeSaved = context.getStateManager()->getDepthStencilState();
    context.getStateManager()->setDepthStencilState(probeDepthOff);
}

// Without this restore, later items would still draw with depth testing off. The instanced item
// checks for this with depthTest true.
void probePostDraw(MDrawContext& context, const MRenderItemList&, MShaderInstance*)
{
    context.getStateManager()->setDepthStencilState(probeSaved);
}

// Draws one segment from the origin to (1, 0, 0): as one item placed by a matrix, as one
// item with two instances, and as a disabled item.
class ProbeOverride : public MPxSubSceneOverride {
public:
    // Counts constructions minus destructions, so the lifecycle test can see when the host creates
    // or deletes overrides.
    static int alive;
    static MPxSubSceneOverride* creator(const MObject& obj) { return new ProbeOverride(obj); }
    // Builds a single line segment: two float3 positions and the index pair 0, 1.
    explicit ProbeOverride(const MObject& obj)
        : MPxSubSceneOverride(obj), positions_(MVertexBufferDescriptor("", MGeometry::kPosition, MGeometry::kFloat, 3)),
          indices_(MGeometry::kUnsignedInt32)
    {
        ++alive;
        float* p = static_cast<float*>(positions_.acquire(2, true));
        p[0] = p[1] = p[2] = p[4] = p[5] = 0.0f;
        // p[3] is the x of the second vertex and the other five floats are zero, so the points are
        // (0,0,0) and (1,0,0).
        p[3] = 1.0f;
        positions_.commit(p);
        unsigned int* i = static_cast<unsigned int*>(indices_.acquire(2, true));
        i[0] = 0;
        i[1] = 1;
        indices_.commit(i);
        // Every render item made by add() takes its positions from this array, together with
        // indices_.
        buffers_.addBuffer("positions", &positions_);
        // Acquired and never committed: the data stays what it was.
        static_cast<float*>(positions_.acquire(2, true))[3] = 9.0f;
    }
    // The release runs only when a renderer and its shader manager exist, so destruction while no
    // renderer is available skips it instead of dereferencing null.
    ~ProbeOverride() override
    {
        --alive;
        MRenderer* renderer = MRenderer::theRenderer();
        if (shader_ && renderer && renderer->getShaderManager()) renderer->getShaderManager()->releaseShader(shader_);
    }
    // When the test switches the draw API to kOpenGL, this override is left out of the frame.
    DrawAPI supportedDrawAPIs() const override { return kOpenGLCoreProfile; }
    // Returns true only while the container is empty. update therefore runs on the first frame
    // after creation and not on later ones, which is why the second drawFrame reports zero
    // updates.
    bool requiresUpdate(const MSubSceneContainer& container, const MFrameContext&) const override
    {
        return container.count() == 0;
    }
    void update(MSubSceneContainer& container, const MFrameContext&) override
    {
        // Only the placed item gets this shader. So only its draw is wrapped in the probe
        // callbacks, with depth testing off.
        shader_ = MRenderer::theRenderer()->getShaderManager()->getStockShader(MShaderManager::k3dSolidShader,
                                                                                probePreDraw, probePostDraw);
        MRenderItem* placed = add(container, "placed");
        MMatrix m;
        // In row-vector form, m(0,0)=2 scales x and m(3,1)=5 moves y. So (0,0,0) becomes (0,5,0)
        // and (1,0,0) becomes (2,5,0).
        m(0, 0) = 2.0;
        m(3, 1) = 5.0;
        placed->setMatrix(&m);
        placed->setShader(shader_);
        MRenderItem* instanced = add(container, "instanced");
        MMatrix a, b;
        // Instance a moves x by 10 and b moves z by -1. Each instance draws both vertices in
        // instance order: (10,0,0), (11,0,0), then (0,0,-1), (1,0,-1).
        a(3, 0) = 10.0;
        b(3, 2) = -1.0;
        addInstanceTransform(*instanced, a);
        addInstanceTransform(*instanced, b);
        // It stays in the container, so the container count is 3, but it is never drawn, so only 2
        // items are drawn.
        add(container, "disabled")->enable(false);
        // A second item of a name is refused and stays the caller's.
        MRenderItem* twin = MRenderItem::Create("placed", MRenderItem::DecorationItem, MGeometry::kLines);
        EXPECT_FALSE(container.add(twin));
        MRenderItem::Destroy(twin);
    }

private:
    // The item is added to the container before it is given geometry. Every item shares buffers_
    // and indices_, and no bounding box is passed.
    MRenderItem* add(MSubSceneContainer& container, const char* name)
    {
        MRenderItem* item = MRenderItem::Create(name, MRenderItem::DecorationItem, MGeometry::kLines);
        container.add(item);
        setGeometryForRenderItem(*item, buffers_, indices_, nullptr);
        return item;
    }

    MVertexBuffer positions_;
    MIndexBuffer indices_;
    MVertexBufferArray buffers_;
    // It is null until the first update, so an override destroyed before any frame releases
    // nothing.
    MShaderInstance* shader_ = nullptr;
};

int ProbeOverride::alive = 0;

class ViewportTest : public ::testing::Test {
protected:
    // Each test gets a fresh interactive session with the node type and its override creator
    // registered. The classification string must be identical in both calls for the locator to be
    // drawn by ProbeOverride.
    void SetUp() override
    {
        host::setEchoMessages(false);
        session_.reset(new host::Session(MGlobal::kInteractive));
        MFnPlugin plugin(host::pluginObject("viewporttest"));
        const MString classification("drawdb/subscene/ProbeLocator");
        ASSERT_EQ(plugin.registerNode("ProbeLocator", MTypeId(0x7f0a1, 1), ProbeLocator::creator,
                                      ProbeLocator::initialize, MPxNode::kLocatorNode, &classification),
                  MS::kSuccess);
        ASSERT_EQ(MDrawRegistry::registerSubSceneOverrideCreator(classification, "probe", ProbeOverride::creator),
                  MS::kSuccess);
        MDepthStencilStateDesc off;
        // Only depth testing is changed; every other field of the description keeps its default.
        off.depthEnable = false;
        probeDepthOff = MStateManager::acquireDepthStencilState(off);
    }
    void TearDown() override
    {
        // The session goes first; the lifecycle test shows this destroys the overrides. The depth
        // state they use is released only after that.
        session_.reset();
        MStateManager::releaseDepthStencilState(probeDepthOff);
        host::setEchoMessages(true);
    }

    static MObject createProbe(const char* name)
    {
        MFnDagNode fn;
        fn.create("ProbeLocator", name);
        return fn.object();
    }

    std::unique_ptr<host::Session> session_;
};

}  // namespace

TEST_F(ViewportTest, FrameDrawsEnabledItemsPlacedByMatrixOrInstancesInsideTheirShaderCallbacks)
{
    const MObject probe = createProbe("probe");
    // The frame runs the one update and then draws the enabled items in the order update added
    // them.
    host::viewport::FrameReport frame = host::viewport::drawFrame();
    EXPECT_EQ(frame.updates, 1u);
    ASSERT_EQ(frame.drawn.size(), 2u);
    const host::viewport::DrawnItem& placed = frame.drawn[0];
    EXPECT_EQ(placed.name, "placed");
    EXPECT_EQ(placed.node, "probe");
    ASSERT_EQ(placed.points.size(), 2u);
    EXPECT_EQ(placed.points[0], MPoint(0, 5, 0));
    EXPECT_EQ(placed.points[1], MPoint(2, 5, 0));
    // The placed item was drawn inside probePreDraw/probePostDraw, where depth testing was off.
    EXPECT_FALSE(placed.depthTest);
    const host::viewport::DrawnItem& instanced = frame.drawn[1];
    EXPECT_EQ(instanced.points, (std::vector<MPoint>{MPoint(10, 0, 0), MPoint(11, 0, 0), MPoint(0, 0, -1),
                                                     MPoint(1, 0, -1)}));
    EXPECT_TRUE(instanced.depthTest);
    // After the frame, probePostDraw has restored the depth-enabled state.
    EXPECT_TRUE(host::viewport::currentDepthStencilState()->desc().depthEnable);
    // The disabled item is still held: three items in the container, two drawn.
    EXPECT_EQ(host::viewport::containerFor(probe)->count(), 3u);

    // Nothing asked: no update, the same draws.
    frame = host::viewport::drawFrame();
    EXPECT_EQ(frame.updates, 0u);
    EXPECT_EQ(frame.drawn.size(), 2u);

    // Another draw API than the override's: it is left alone.
    host::viewport::setDrawAPI(kOpenGL);
    EXPECT_TRUE(host::viewport::drawFrame().drawn.empty());
    // No renderer: no frame at all.
    host::viewport::setDrawAPI(kOpenGLCoreProfile);
    host::viewport::setRendererAvailable(false);
    EXPECT_EQ(MRenderer::theRenderer(), nullptr);
    // With no renderer the frame draws nothing, even though the API matches again.
    EXPECT_TRUE(host::viewport::drawFrame().drawn.empty());
    host::viewport::setRendererAvailable(true);
}

TEST_F(ViewportTest, OverridesGoWithTheirNodeTheirRegistrationAndTheSession)
{
    createProbe("a");
    createProbe("b");
    host::viewport::drawFrame();
    EXPECT_EQ(ProbeOverride::alive, 2);
    // Each override's update acquires one stock shader instance, so two overrides hold two.
    EXPECT_EQ(host::viewport::liveShaderInstances(), 2u);

    ASSERT_EQ(host::runCommand("delete a"), MS::kSuccess);
    host::viewport::drawFrame();
    // The override of the deleted node is gone once the next frame has run.
    EXPECT_EQ(ProbeOverride::alive, 1);
    // Undone, the node is back and gets a new override.
    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    host::viewport::drawFrame();
    EXPECT_EQ(ProbeOverride::alive, 2);

    ASSERT_EQ(MDrawRegistry::deregisterSubSceneOverrideCreator("drawdb/subscene/ProbeLocator", "probe"),
              MS::kSuccess);
    // Deregistering the creator destroys every override at once, without a frame.
    EXPECT_EQ(ProbeOverride::alive, 0);
    EXPECT_EQ(host::viewport::liveOverrideCount(), 0u);
    EXPECT_TRUE(host::viewport::drawFrame().drawn.empty());

    ASSERT_EQ(MDrawRegistry::registerSubSceneOverrideCreator("drawdb/subscene/ProbeLocator", "probe",
                                                             ProbeOverride::creator),
              MS::kSuccess);
    host::viewport::drawFrame();
    // After re-registration, one frame builds an override again for each of the two nodes.
    EXPECT_EQ(ProbeOverride::alive, 2);
    session_.reset();
    // Ending the session destroys the overrides, and their destructors return both shader
    // instances.
    EXPECT_EQ(ProbeOverride::alive, 0);
    EXPECT_EQ(host::viewport::liveShaderInstances(), 0u);
}

TEST_F(ViewportTest, DisplayStatusPicksTheWireframeColour)
{
    const MObject probe = createProbe("probe");
    const MDagPath path = MDagPath::getAPathTo(probe);
    // A new node has no status set, so it reads as dormant.
    EXPECT_EQ(MGeometryUtilities::displayStatus(path), kDormant);
    host::viewport::setWireframeColor(kLead, MColor(0.1f, 0.2f, 0.3f));
    host::viewport::setDisplayStatus(probe, kLead);
    EXPECT_EQ(MGeometryUtilities::displayStatus(path), kLead);
    EXPECT_EQ(MGeometryUtilities::wireframeColor(path), MColor(0.1f, 0.2f, 0.3f));
    // A templated object without a status of its own shows as template.
    const MDagPath templated = MDagPath::getAPathTo(createProbe("templated"));
    ASSERT_EQ(host::runCommand("setAttr templated.template 1"), MS::kSuccess);
    EXPECT_EQ(MGeometryUtilities::displayStatus(templated), kTemplate);
    // The template colour differs from the one given for an empty path.
    EXPECT_NE(MGeometryUtilities::wireframeColor(templated), MGeometryUtilities::wireframeColor(MDagPath()));
    MStatus status;
    EXPECT_EQ(MGeometryUtilities::displayStatus(MDagPath(), &status), kNoStatus);
    // An empty path yields kNoStatus and a failed status.
    EXPECT_FALSE(status);
}
