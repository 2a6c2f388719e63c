/*
 * Tests the bone shape's viewport drawing through its sub-scene override, against a host session
 * with a simulated viewport. SetUp registers the node type and the override creator, creates the
 * shared draw resources, then builds transform "b" with shape "bShape". Each test writes control
 * points with setSegments, calls host::viewport::drawFrame, and then checks either the frame
 * report's drawn items or the render items in the override's container. Expected geometry is
 * recomputed from the core bezier functions through record, so the override's sampling is compared
 * with an independent evaluation of the same curve. TearDown resets rebind mode and the viewport
 * before it releases the shared resources and the session.
 */
#include "plugin/shell/ProcessFlags.h"
#include "plugin/drawing/TendrixBoneShape.h"
#include "plugin/drawing/TendrixBoneShapeSubSceneOverride.h"
#include "plugin/drawing/ViewportResources.h"

#include "core/bezier.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <host/Viewport.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace MHWRender;

namespace {

using Segment = std::array<std::array<double, 3>, 4>;

// Three cubic segments chained end to end: each segment's last control point is the next one's
// first, so the strip they form is continuous.
const Segment first = {{{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}}};
const Segment second = {{{4, 0, 1}, {5, -2, 1}, {6, -1, 0}, {7, 0, 0}}};
const Segment third = {{{7, 0, 0}, {8, 1, 0}, {9, 1, 0}, {10, 0, 0}}};

// Names of the two render items: the sampled curve strip and the instanced radius rings. Tests
// look them up by these names in both the container and the frame report.
const MString kLines = "TendrixBoneShapeBeziersLines";
const MString kRings = "TendrixBoneShapeRadiusIndicator";

// Converts a segment into the core library's bezier record, with each point given a homogeneous
// weight of 1, so get_bezier_point and get_bezier_tangent can give the expected values.
C_CUBIC_BEZIER record(const Segment& s)
{
    C_POINT p[4];
    for (int k = 0; k < 4; ++k) p[k] = C_POINT{s[k][0], s[k][1], s[k][2], 1.0};
    C_CUBIC_BEZIER b;
    init_bezier_from_points(&b, &p[0], &p[1], &p[2], &p[3]);
    return b;
}

class BoneShapeOverride : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages stay muted while the test runs and are turned back on in TearDown.
        host::setEchoMessages(false);
        session_ = new host::Session(MGlobal::kInteractive);
        MFnPlugin plugin(host::pluginObject("boneshapetest"));
        // The node is registered as a locator under drawDbClassification, the same classification
        // the override creator below is registered for, which is how the viewport links the two.
        ASSERT_EQ(plugin.registerNode(TendrixBoneShape::typeName, TendrixBoneShape::id, TendrixBoneShape::creator,
                                      TendrixBoneShape::initialize, MPxNode::kLocatorNode,
                                      &TendrixBoneShape::drawDbClassification),
                  MS::kSuccess);
        ASSERT_EQ(MDrawRegistry::registerSubSceneOverrideCreator(TendrixBoneShape::drawDbClassification,
                                                                 TendrixBoneShape::drawRegistrantId,
                                                                 TendrixBoneShapeSubSceneOverride::creator),
                  MS::kSuccess);
        // Created after both registrations and before any node exists; released in TearDown.
        createSharedDrawResources();
        MFnDagNode fn;
        transform = fn.create("transform", "b");
        // The shape is parented under the transform, so the setAttr commands on "b" (visibility,
        // translate, display overrides) reach the shape as its DAG child.
        shape = fn.create(TendrixBoneShape::typeName, "bShape", transform);
        ASSERT_FALSE(shape.isNull());
    }
    void TearDown() override
    {
        setRebindMode(false);
        host::viewport::resetViewport();
        releaseSharedDrawResources();
        delete session_;
        host::setEchoMessages(true);
    }

    // A failing command is recorded as a non-fatal failure that names the command, so the test
    // continues past it.
    static MStatus run(const std::string& command)
    {
        const MStatus status = host::runCommand(command);
        EXPECT_EQ(status, MS::kSuccess) << command;
        return status;
    }

    MPlug plug(const char* name) const { return MFnDependencyNode(shape).findPlug(name, true); }

    // Writes segment i into beziers element i. Child k is controlPoint(k+1), and its children c
    // are the X, Y and Z values. Elements at or past segments.size() are not touched.
    void setSegments(const std::vector<Segment>& segments)
    {
        const MPlug beziers = plug("beziers");
        for (unsigned int i = 0; i < segments.size(); ++i)
            for (unsigned int k = 0; k < 4; ++k)
                for (unsigned int c = 0; c < 3; ++c)
                    ASSERT_EQ(beziers.elementByLogicalIndex(i).child(k).child(c).setValue(segments[i][k][c]),
                              MS::kSuccess);
    }

    TendrixBoneShapeSubSceneOverride* drawer() const
    {
        // Null when the viewport holds no override for the shape or holds one of another type.
        return dynamic_cast<TendrixBoneShapeSubSceneOverride*>(host::viewport::overrideFor(shape));
    }
    MRenderItem* item(const MString& name) const
    {
        const MSubSceneContainer* container = host::viewport::containerFor(shape);
        return container ? container->find(name) : nullptr;
    }
    // Finds the item of that name drawn for bShape in a single frame. The node-name check skips
    // items drawn for other nodes.
    static const host::viewport::DrawnItem* drawn(const host::viewport::FrameReport& frame, const MString& name)
    {
        for (const auto& d : frame.drawn)
            if (d.node == "bShape" && d.name == name.asChar()) return &d;
        return nullptr;
    }
    // Reads the shader's solidColor parameter. A null shader, or a parameter that does not hold
    // exactly four floats, yields (-1,-1,-1,-1), which matches none of the colours compared.
    static MColor solidColor(const MShaderInstance* shader)
    {
        const std::vector<float> c = shader ? shader->parameter("solidColor") : std::vector<float>();
        return c.size() == 4 ? MColor(c[0], c[1], c[2], c[3]) : MColor(-1.0f, -1.0f, -1.0f, -1.0f);
    }

    host::Session* session_ = nullptr;
    MObject transform, shape;
};

TEST_F(BoneShapeOverride, AttributesKeepTheirNamesDefaultsAndLimits)
{
    // The jointChainRadius row sets 0 and expects 0.001 back, so that attribute enforces a minimum
    // of 0.001. The other rows expect the value to be stored as given.
    const struct {
        const char* longName;
        const char* shortName;
        double defaultValue, set, stored;
    } cases[] = {
        {"jointChainRadius", "jcr", 1.0, 0.0, 0.001},
        {"drawJointChainRadius", "djcr", 1.0, 0.0, 0.0},
        {"controlPoint1X", "cp1x", 0.0, -3.0, -3.0},
        {"controlPoint4Z", "cp4z", 0.0, 2.0, 2.0},
    };
    MFnDependencyNode fn(shape);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longName);
        const MFnAttribute attribute(fn.attribute(c.longName));
        EXPECT_STREQ(attribute.shortName().asChar(), c.shortName);
        // A control-point child is reached through element 0 of beziers and its parent.
        const std::string name = c.longName;
        // Dropping the trailing axis letter gives the parent attribute: controlPoint1X yields
        // controlPoint1. Its X child is then reached through element 0 of beziers.
        const MPlug p = name[0] == 'c' ? plug("beziers")
                                             .elementByLogicalIndex(0)
                                             .child(fn.attribute(name.substr(0, name.size() - 1).c_str()))
                                             .child(fn.attribute(c.longName))
                                       : plug(c.longName);
        EXPECT_DOUBLE_EQ(p.asDouble(), c.defaultValue);
        // The const plug is copied so that setValue can be called on it.
        ASSERT_EQ(MPlug(p).setValue(c.set), MS::kSuccess);
        EXPECT_DOUBLE_EQ(p.asDouble(), c.stored);
    }
    EXPECT_TRUE(MFnAttribute(fn.attribute("boneMatrix")).isStorable());
    // Fetched by its short name. The checks require an array compound with four children, named
    // controlPoint1 to controlPoint4.
    const MFnCompoundAttribute beziers(fn.attribute("bzs"));
    EXPECT_TRUE(beziers.isArray());
    ASSERT_EQ(beziers.numChildren(), 4u);
    for (unsigned int k = 0; k < 4; ++k)
        EXPECT_EQ(MFnAttribute(beziers.child(k)).name(), MString("controlPoint") + static_cast<int>(k + 1));
}

TEST_F(BoneShapeOverride, LineStripSamplesEverySegmentAndRingsSitAtThirds)
{
    // Runs once with a single segment and once with three chained segments.
    const std::vector<std::vector<Segment>> cases = {{first}, {first, second, third}};
    for (const auto& segments : cases) {
        SCOPED_TRACE(::testing::Message() << segments.size() << " segments");
        setSegments(segments);
        const host::viewport::FrameReport frame = host::viewport::drawFrame();
        const auto* lines = drawn(frame, kLines);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->primitive, MGeometry::kLineStrip);
        EXPECT_TRUE(lines->selectionMask.intersects(MSelectionMask::kSelectJoints));
        const size_t n = segments.size();
        // Ten samples per segment, at t = 0, 0.1, ... 0.9, plus one closing sample at t = 1 on the
        // last segment. One segment gives 11 points and three give 31.
        ASSERT_EQ(lines->points.size(), n * 10 + 1);
        for (size_t v = 0; v <= n * 10; ++v) {
            // Vertex v maps to segment v/10 at t = (v%10)*0.1. For example, v=23 is segment 2 at
            // t=0.3, and v=30 (the final vertex with three segments) is segment 2 at t=1.
            const C_CUBIC_BEZIER b = record(segments[v < n * 10 ? v / 10 : n - 1]);
            C_POINT p;
            get_bezier_point(&p, &b, v < n * 10 ? (v % 10) * 0.1 : 1.0);
            EXPECT_NEAR(lines->points[v].x, p.x, 1e-6) << v;
            EXPECT_NEAR(lines->points[v].y, p.y, 1e-6) << v;
            EXPECT_NEAR(lines->points[v].z, p.z, 1e-6) << v;
        }

        const MRenderItem* rings = item(kRings);
        ASSERT_NE(rings, nullptr);
        // Three ring instances per segment, at t = 0, 1/3 and 2/3. No ring is expected at t=1.
        ASSERT_EQ(rings->instances().size(), 3 * n);
        for (size_t r = 0; r < 3 * n; ++r) {
            const C_CUBIC_BEZIER b = record(segments[r / 3]);
            C_POINT centre;
            C_VECTOR tangent;
            get_bezier_point(&centre, &b, (r % 3) * 0.3333333333333333);
            get_bezier_tangent(&tangent, &b, (r % 3) * 0.3333333333333333);
            const MMatrix& m = rings->instances()[r];
            // Row 3 of an instance matrix holds the translation, so it must equal the curve point.
            EXPECT_NEAR(m(3, 0), centre.x, 1e-9);
            EXPECT_NEAR(m(3, 1), centre.y, 1e-9);
            EXPECT_NEAR(m(3, 2), centre.z, 1e-9);
            // The ring's normal (+X) follows the tangent, scaled by the default radius 1.
            const MVector normal(m(0, 0), m(0, 1), m(0, 2));
            const MVector t = MVector(tangent.x, tangent.y, tangent.z).normal();
            // A zero cross product means the X row is parallel to the unit tangent, in either
            // direction.
            EXPECT_NEAR((normal ^ t).length(), 0.0, 1e-9);
            EXPECT_NEAR(normal.length(), 1.0, 1e-9);
        }
    }
}

// drawFrame().updates shows whether the override updated in that frame. The address of the strip's
// position data shows whether the strip was rebuilt or reused.
TEST_F(BoneShapeOverride, RadiusChangesOnlyRescaleTheRings)
{
    setSegments({first});
    host::viewport::drawFrame();
    // Address of the strip's position data after the first build. Later frames compare against it.
    const float* stripData = drawer()->positions->data().data();
    // A second frame with nothing changed must report no update.
    EXPECT_EQ(host::viewport::drawFrame().updates, 0u);

    ASSERT_EQ(plug("jointChainRadius").setValue(2.0), MS::kSuccess);
    EXPECT_EQ(host::viewport::drawFrame().updates, 1u);
    // Same data pointer: the radius change touched only the ring instances and left the strip
    // alone.
    EXPECT_EQ(drawer()->positions->data().data(), stripData);
    ASSERT_EQ(item(kRings)->instances().size(), 3u);
    const MMatrix& m = item(kRings)->instances()[0];
    // Row 1 of the first ring's matrix now has the new radius, 2, as its length.
    EXPECT_NEAR(MVector(m(1, 0), m(1, 1), m(1, 2)).length(), 2.0, 1e-9);

    // A move within the point tolerance rebuilds nothing; a real move rebuilds the strip.
    ASSERT_EQ(plug("beziers").elementByLogicalIndex(0).child(1).child(0u).setValue(1.0 + 1e-8), MS::kSuccess);
    EXPECT_EQ(host::viewport::drawFrame().updates, 0u);
    EXPECT_EQ(drawer()->positions->data().data(), stripData);
    ASSERT_EQ(plug("beziers").elementByLogicalIndex(0).child(1).child(0u).setValue(1.5), MS::kSuccess);
    EXPECT_EQ(host::viewport::drawFrame().updates, 1u);
    EXPECT_NE(drawer()->positions->data().data(), stripData);
}

// Turning the rings off must remove their item from the container. Turning them back on while the
// transform is hidden must recreate the item disabled, with its instances and rebind colour
// already set.
TEST_F(BoneShapeOverride, RingSwitchRemovesAndRecreatesTheRingItem)
{
    setSegments({first, second});
    setRebindMode(true);
    host::viewport::FrameReport frame = host::viewport::drawFrame();
    ASSERT_NE(drawn(frame, kRings), nullptr);
    // Dormant in rebind mode: dark red, on both items.
    EXPECT_EQ(solidColor(drawn(frame, kLines)->shader), MColor(0.66f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(solidColor(drawn(frame, kRings)->shader), MColor(0.66f, 0.0f, 0.0f, 1.0f));

    ASSERT_EQ(plug("drawJointChainRadius").setValue(false), MS::kSuccess);
    frame = host::viewport::drawFrame();
    EXPECT_EQ(item(kRings), nullptr);
    EXPECT_EQ(drawn(frame, kRings), nullptr);
    ASSERT_NE(drawn(frame, kLines), nullptr);

    // Hiding the transform before re-enabling the rings checks that the ring item is rebuilt even
    // when it will not be drawn.
    run("setAttr b.visibility 0");
    host::viewport::drawFrame();
    ASSERT_EQ(plug("drawJointChainRadius").setValue(true), MS::kSuccess);
    host::viewport::drawFrame();
    ASSERT_NE(item(kRings), nullptr);
    EXPECT_FALSE(item(kRings)->isEnabled());
    // Two segments give six rings.
    EXPECT_EQ(item(kRings)->instances().size(), 6u);
    EXPECT_EQ(solidColor(item(kRings)->getShader()), MColor(0.66f, 0.0f, 0.0f, 1.0f));
    run("setAttr b.visibility 1");
    frame = host::viewport::drawFrame();
    ASSERT_NE(drawn(frame, kRings), nullptr);
    ASSERT_NE(drawn(frame, kLines), nullptr);
}

TEST_F(BoneShapeOverride, DrawsInWorldSpaceAndTemplatedBonesCannotBePicked)
{
    setSegments({first});
    host::viewport::drawFrame();
    // The angle unit is switched to radians so that rotateZ 1.2 is read as radians, then switched
    // back. Display override type 2 is the setting this test expects to stop picking.
    run("setAttr b.translateX 5; currentUnit -a radian; setAttr b.rotateZ 1.2; currentUnit -a degree; setAttr b.overrideEnabled 1; setAttr b.overrideDisplayType 2");
    const host::viewport::FrameReport frame = host::viewport::drawFrame();
    const auto* lines = drawn(frame, kLines);
    ASSERT_NE(lines, nullptr);
    // In x and z the last strip point equals the control point (4, 0, 1) as written, so the
    // transform's translate and rotate are not applied to the strip's points.
    EXPECT_NEAR(lines->points.back().x, 4.0, 1e-6);
    EXPECT_NEAR(lines->points.back().z, 1.0, 1e-6);
    // With the display override set, both items have empty selection masks, so neither can be
    // picked.
    EXPECT_TRUE(lines->selectionMask.isEmpty());
    EXPECT_TRUE(drawn(frame, kRings)->selectionMask.isEmpty());
}

TEST_F(BoneShapeOverride, WithoutSegmentsNothingIsBuiltAndTheOverrideKeepsAsking)
{
    for (int i = 0; i < 2; ++i) {
        const host::viewport::FrameReport frame = host::viewport::drawFrame();
        // With no beziers elements, every frame still reports an update, so the override keeps
        // asking to be updated rather than settling.
        EXPECT_EQ(frame.updates, 1u);
        EXPECT_EQ(item(kRings), nullptr);
        ASSERT_NE(item(kLines), nullptr);
        // The strip item exists but has no vertex buffers, and no ring item is created.
        EXPECT_EQ(item(kLines)->vertexBuffers(), nullptr);
    }
    setSegments({first});
    host::viewport::drawFrame();
    // One segment gives 11 vertices, and the frame after that has nothing to update.
    EXPECT_EQ(item(kLines)->vertexBuffers()->getBuffer(0u)->vertexCount(), 11u);
    EXPECT_EQ(host::viewport::drawFrame().updates, 0u);
}

TEST_F(BoneShapeOverride, OverrideIsRegisteredForItsShapeUntilEitherGoes)
{
    host::viewport::drawFrame();
    // The override that findShapeOverride returns is the same object the viewport holds for the
    // shape.
    EXPECT_EQ(findShapeOverride(shape), host::viewport::overrideFor(shape));
    EXPECT_NE(findShapeOverride(shape), nullptr);
    // Deleting the transform also deletes its shape, and after the next frame no overrides remain
    // live.
    run("delete b");
    host::viewport::drawFrame();
    EXPECT_EQ(host::viewport::liveOverrideCount(), 0u);
}

}  // namespace
