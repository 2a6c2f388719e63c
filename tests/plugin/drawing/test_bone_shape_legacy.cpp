/*
 * Tests the bone shape's legacy OpenGL draw path by calling the node's draw method inside an
 * off-screen Mesa context and reading the lines back through feedback mode. SetUp registers the
 * node type, creates transform bone1 with shape boneShape1, and keeps a DAG path to the shape.
 * setSegments writes control points into the beziers array. draw loads the shape's world matrix as
 * the modelview, captures what the node draws, and checks that the GL state and the view's depth
 * are restored. Expected points come from the core bezier functions through record and are
 * compared within kTol.
 */
#include "plugin/drawing/LegacyDrawing.h"
#include "plugin/shell/ProcessFlags.h"
#include "plugin/drawing/TendrixBoneShape.h"

#include "core/bezier.h"
#include "test_legacy_drawing_gl.h"

#include <host/Session.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Segment = std::array<std::array<double, 3>, 4>;

constexpr double kTol = 1e-3;  // feedback coordinates are window floats

const Segment first = {{{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}}};
const Segment second = {{{4, 0, 1}, {5, -2, 1}, {6, -1, 0}, {7, 0, 0}}};

C_CUBIC_BEZIER record(const Segment& s)
{
    C_POINT p[4];
    for (int k = 0; k < 4; ++k) p[k] = C_POINT{s[k][0], s[k][1], s[k][2], 1.0};
    C_CUBIC_BEZIER b;
    init_bezier_from_points(&b, &p[0], &p[1], &p[2], &p[3]);
    return b;
}

class BoneShapeLegacyDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test needs the GL context; without it, the test stops here.
        ASSERT_TRUE(gl.ready()) << "no off-screen OpenGL context";
        host::setEchoMessages(false);
        MFnPlugin plugin(host::pluginObject("boneShapeTests"));
        ASSERT_EQ(plugin.registerNode(TendrixBoneShape::typeName, TendrixBoneShape::id, TendrixBoneShape::creator,
                                      TendrixBoneShape::initialize, MPxNode::kLocatorNode,
                                      &TendrixBoneShape::drawDbClassification),
                  MS::kSuccess);
        MFnDagNode fn;
        transform = fn.create("transform", "bone1");
        shape = fn.create(TendrixBoneShape::typeName, "boneShape1", transform);
        ASSERT_FALSE(shape.isNull());
        ASSERT_EQ(MDagPath::getAPathTo(shape, path), MS::kSuccess);
        // Rebind mode is global state, so each test starts and ends with it off.
        setRebindMode(false);
    }
    void TearDown() override
    {
        setRebindMode(false);
        host::setEchoMessages(true);
    }

    MPlug plug(const char* name) const { return MFnDependencyNode(shape).findPlug(name, true); }

    void setSegments(const std::vector<Segment>& segments)
    {
        const MPlug beziers = plug("beziers");
        for (unsigned int i = 0; i < segments.size(); ++i)
            for (unsigned int k = 0; k < 4; ++k)
                for (unsigned int c = 0; c < 3; ++c)
                    ASSERT_EQ(beziers.elementByLogicalIndex(i).child(k).child(c).setValue(segments[i][k][c]),
                              MS::kSuccess);
    }

    // Draws as the host does: the shape's world matrix loaded on the modelview stack.
    std::vector<FeedbackLine> draw(M3dView::DisplayStatus status = M3dView::kActive)
    {
        // The node's user object; its draw method is called directly rather than through a
        // viewport.
        TendrixBoneShape* node = dynamic_cast<TendrixBoneShape*>(MFnDependencyNode(shape).userNode());
        EXPECT_NE(node, nullptr);
        const MMatrix world = path.inclusiveMatrix();
        glMatrixMode(GL_MODELVIEW);
        // MMatrix stores rows contiguously and OpenGL reads the 16 values column by column. The
        // row-vector matrix therefore loads without a transpose, with its translation in elements
        // 12 to 14.
        glLoadMatrixd(&world.matrix[0][0]);
        const LegacyGL::State before = LegacyGL::state();
        std::vector<FeedbackLine> lines = gl.capture([&] { node->draw(view, path, M3dView::kWireFrame, status); });
        // The draw must leave modelview depth, depth test, vertex array and current colour as it
        // found them, and must leave view.glDepth() at 0.
        EXPECT_EQ(LegacyGL::state(), before);
        EXPECT_EQ(view.glDepth(), 0);
        // Resets the modelview so that the next draw starts from identity.
        glLoadIdentity();
        return lines;
    }

    LegacyGL gl;
    host::Session session;
    M3dView view;
    MObject transform, shape;
    MDagPath path;
};

TEST_F(BoneShapeLegacyDraw, DrawsTheCurveInWorldSpaceWhereverItsTransformIs)
{
    setSegments({first, second});
    // Rings are turned off so that the capture holds only the strip.
    ASSERT_EQ(plug("drawJointChainRadius").setValue(false), MS::kSuccess);
    MFnDependencyNode xform(transform);
    ASSERT_EQ(xform.findPlug("translateX", true).setValue(2.5), MS::kSuccess);
    // The transform is moved and rotated, yet the expected points below are the raw bezier points.
    // The node's draw must therefore compensate for the world matrix loaded in draw.
    ASSERT_EQ(xform.findPlug("rotateZ", true).setValue(0.7), MS::kSuccess);

    const auto prims = primitives(draw());
    ASSERT_EQ(prims.size(), 1u);
    ASSERT_EQ(prims[0].size(), 20u);  // 21 vertices: ten per segment and the end point
    const C_CUBIC_BEZIER records[2] = {record(first), record(second)};
    for (int v = 0; v <= 20; ++v) {
        // The 21st vertex is the end of the last line.
        const FeedbackVertex& got = v < 20 ? prims[0][v].from : prims[0][19].to;
        C_POINT expected;
        // For example, v=15 is segment 1 at t=0.5, and v=20 is segment 1 at t=1.
        get_bezier_point(&expected, &records[v < 20 ? v / 10 : 1], v < 20 ? (v % 10) * 0.1 : 1.0);
        EXPECT_NEAR(got.x, expected.x, kTol) << v;
        EXPECT_NEAR(got.y, expected.y, kTol) << v;
        EXPECT_NEAR(got.z, expected.z, kTol) << v;
    }
}

TEST_F(BoneShapeLegacyDraw, RingsOfTheRadiusSitOnTheCurvePerpendicularToIt)
{
    setSegments({first, second});
    ASSERT_EQ(plug("jointChainRadius").setValue(0.5), MS::kSuccess);

    const auto prims = primitives(draw());
    ASSERT_EQ(prims.size(), 7u);  // the strip, then three rings per segment
    const C_CUBIC_BEZIER records[2] = {record(first), record(second)};
    for (int ring = 0; ring < 6; ++ring) {
        SCOPED_TRACE(::testing::Message() << "ring " << ring);
        const auto& loop = prims[1 + ring];
        // Each ring is a closed loop of 16 lines.
        ASSERT_EQ(loop.size(), 16u);
        C_POINT centre;
        C_VECTOR tangent;
        const double t = (ring % 3) * 0.3333333333333333;
        get_bezier_point(&centre, &records[ring / 3], t);
        get_bezier_tangent(&tangent, &records[ring / 3], t);
        // Dividing by the tangent length turns the dot product below into the offset's component
        // along the unit tangent.
        const double tl = length(tangent.x, tangent.y, tangent.z);
        for (const FeedbackLine& line : loop) {
            const double d[3] = {line.from.x - centre.x, line.from.y - centre.y, line.from.z - centre.z};
            // Every loop vertex lies at radius 0.5 from the curve point.
            EXPECT_NEAR(length(d[0], d[1], d[2]), 0.5, kTol);
            EXPECT_NEAR((d[0] * tangent.x + d[1] * tangent.y + d[2] * tangent.z) / tl, 0.0, kTol);
        }
    }
}

TEST_F(BoneShapeLegacyDraw, DrawsNothingWithoutUsableSegmentsOrWithJointsHidden)
{
    // The last two control points coincide. The test expects this to suppress the whole draw,
    // including the valid first segment.
    const Segment degenerate = {{{4, 0, 1}, {5, -2, 1}, {6, -1, 0}, {6, -1, 0}}};
    const struct {
        const char* name;
        std::vector<Segment> segments;
        unsigned int display;
    } cases[] = {
        {"no segment", {}, M3dView::kDisplayEverything},
        {"degenerate second segment", {first, degenerate}, M3dView::kDisplayEverything},
        {"joints hidden", {first, second}, M3dView::kDisplayEverything & ~M3dView::kDisplayJoints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The no-segment case must run first, because elements written by a case stay on the node
        // for the cases after it.
        setSegments(c.segments);
        // This display mask includes everything except kDisplayJoints.
        view.setObjectDisplay(c.display);
        EXPECT_TRUE(draw().empty());
    }
}

TEST_F(BoneShapeLegacyDraw, RebindModeDrawsADormantBoneDarkRed)
{
    setSegments({first});
    setRebindMode(true);
    // A colour is set first, so a draw that kept the current colour would fail the check.
    glColor4f(0.1f, 0.2f, 0.3f, 1.0f);
    // Every line of a dormant bone in rebind mode is dark red.
    for (const FeedbackLine& line : draw(M3dView::kDormant)) {
        EXPECT_NEAR(line.from.r, 0.66, 1e-6);
        EXPECT_FLOAT_EQ(line.from.g, 0.0f);
        EXPECT_FLOAT_EQ(line.from.b, 0.0f);
    }
    // An active bone in rebind mode uses whatever colour the view reports at index 18.
    const MColor active = view.colorAtIndex(18);
    const auto lines = draw(M3dView::kActive);
    ASSERT_FALSE(lines.empty());
    EXPECT_FLOAT_EQ(lines[0].from.r, active.r);
    EXPECT_FLOAT_EQ(lines[0].from.b, active.b);
}

}  // namespace
