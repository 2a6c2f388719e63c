// The joint, bone-CV and joint-socket shapes in the legacy viewport: each draw reads its
// size from the node and hands it to the shared glyph drawing, and draws nothing while the
// view hides joints.
#include "test_legacy_drawing_gl.h"
#include "test_shapes_fixture.h"

#include <maya/M3dView.h>

#include <cmath>

namespace {

constexpr double kTol = 1e-3;  // feedback coordinates are window floats

// Draws the shape as the host does (world matrix on the modelview stack) and returns the lines.
std::vector<FeedbackLine> drawLegacy(LegacyGL& gl, M3dView& view, const MObject& shape)
{
    auto* node = dynamic_cast<MPxLocatorNode*>(MFnDependencyNode(shape).userNode());
    EXPECT_NE(node, nullptr);
    const MDagPath path = MDagPath::getAPathTo(shape);
    const MMatrix world = path.inclusiveMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(&world.matrix[0][0]);
    const LegacyGL::State before = LegacyGL::state();
    std::vector<FeedbackLine> lines =
        gl.capture([&] { node->draw(view, path, M3dView::kWireFrame, M3dView::kActive); });
    EXPECT_EQ(LegacyGL::state(), before);
    glLoadIdentity();
    return lines;
}

double length(const FeedbackVertex& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

TEST_F(ShapesTest, LegacyDrawUsesEachShapesSizeAndHonoursTheJointsDisplay)
{
    LegacyGL gl;
    ASSERT_TRUE(gl.ready()) << "no off-screen OpenGL context";
    M3dView view;
    const MObject joint = createShape(TendrixJointShape::typeName, "j");
    const MObject boneCV = createShape(TendrixBoneCVShape::typeName, "c");
    const MObject socket = createShape(TendrixJointSocketShape::typeName, "s");
    run("setAttr sShape.size 4; setAttr sShape.boneAxis 2");

    struct Case {
        MObject shape;
        double radius;
    };
    for (const Case& c : {Case{joint, 0.5}, Case{boneCV, 0.3}}) {
        const std::vector<FeedbackLine> lines = drawLegacy(gl, view, c.shape);
        ASSERT_EQ(lines.size(), 39u);  // three closed circles of 12 segments, three axis lines
        for (size_t i = 0; i < 36; ++i) EXPECT_NEAR(length(lines[i].from), c.radius, kTol);
        EXPECT_NEAR(length(lines[36].to), c.radius, kTol);
    }

    // Open towards +Z: the two vertical edges stand at z = -2.
    const std::vector<FeedbackLine> box = drawLegacy(gl, view, socket);
    ASSERT_EQ(box.size(), 10u);
    for (size_t i = 8; i < 10; ++i) {
        EXPECT_NEAR(box[i].from.z, -2.0, kTol);
        EXPECT_NEAR(box[i].to.z, -2.0, kTol);
    }

    view.setObjectDisplay(~static_cast<unsigned int>(M3dView::kDisplayJoints));
    for (const MObject& shape : {joint, boneCV, socket}) EXPECT_TRUE(drawLegacy(gl, view, shape).empty());
}
