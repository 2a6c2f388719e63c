/*
 * Tests the shared legacy drawing helpers on their own: the wire-sphere glyphs, the wire sphere
 * drawn from a glyph, and the socket glyph. Each test captures lines through LegacyGL's feedback
 * mode with a default view and path. SetUp first sets a known current colour, (0.1, 0.2, 0.3, 1),
 * so both colour changes and restores can be detected. The checks cover line counts, positions
 * within kTol, colours for each rebind flag and display status, and that the GL state and the
 * view's depth return to where they began.
 */
#include "plugin/drawing/LegacyDrawing.h"

#include "test_legacy_drawing_gl.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>

#include <gtest/gtest.h>

#include <cmath>

// Mesa's off-screen driver keeps allocations of its own past the end of the program; they are
// not ours to free. The leak checker asks for this list when it starts.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

namespace {

constexpr double kTol = 1e-3;  // feedback coordinates are window floats

class LegacyDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ready()) << "no off-screen OpenGL context";
        glColor4f(0.1f, 0.2f, 0.3f, 1.0f);
    }

    // Draws the joint glyph as a wire sphere of the given radius and returns its feedback lines.
    std::vector<FeedbackLine> sphere(double radius, M3dView::DisplayStatus status, bool rebind)
    {
        return gl.capture([&] {
            drawWireSphereLegacy(view, path, M3dView::kWireFrame, status, jointWireSphereGlyph(), radius, rebind);
        });
    }

    LegacyGL gl;
    M3dView view;
    MDagPath path;
};

TEST_F(LegacyDrawing, GlyphHoldsThreeUnitCirclesOfTwelveSegments)
{
    for (const WireSphereGlyph* glyph : {&jointWireSphereGlyph(), &boneCVWireSphereGlyph()}) {
        // Both glyphs list the indices 0 to 11 in order.
        ASSERT_EQ(glyph->indices.size(), 12u);
        for (unsigned short i = 0; i < 12; ++i) EXPECT_EQ(glyph->indices[i], i);
        // Each circle lies in its plane: XY, YZ, XZ (the zero coordinate of each).
        const int flat[3] = {2, 0, 1};
        for (int c = 0; c < 3; ++c) {
            // 36 doubles: twelve xyz vertices per circle.
            ASSERT_EQ(glyph->circles[c].size(), 36u);
            for (int i = 0; i < 12; ++i) {
                const double* v = &glyph->circles[c][3 * i];
                EXPECT_NEAR(length(v[0], v[1], v[2]), 1.0, 1e-12);
                // flat[c] is the coordinate that must be exactly zero for circle c: z for XY, x
                // for YZ and y for XZ.
                EXPECT_EQ(v[flat[c]], 0.0);
            }
        }
        // The first vertex of the XY circle is at angle 0: (sin 0, cos 0, 0).
        EXPECT_DOUBLE_EQ(glyph->circles[0][1], 1.0);
    }
}

TEST_F(LegacyDrawing, WireSphereDrawsScaledCirclesAndAxesAndRestoresTheState)
{
    const LegacyGL::State before = LegacyGL::state();
    const std::vector<FeedbackLine> lines = sphere(0.5, M3dView::kActive, false);
    EXPECT_EQ(LegacyGL::state(), before);
    EXPECT_EQ(view.glDepth(), 0);

    // Three closed loops of twelve lines (the YZ and XZ circles start at one point), then
    // three axis lines.
    ASSERT_EQ(lines.size(), 39u);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 12; ++i) {
            const FeedbackLine& line = lines[12 * c + i];
            EXPECT_NEAR(length(line.from.x, line.from.y, line.from.z), 0.5, kTol);
            const FeedbackLine& next = lines[12 * c + (i + 1) % 12];
            EXPECT_NEAR(line.to.x - next.from.x, 0.0, kTol);
            EXPECT_NEAR(line.to.y - next.from.y, 0.0, kTol);
            EXPECT_NEAR(line.to.z - next.from.z, 0.0, kTol);
        }
    }
    // Each row serves both as an axis direction and as its expected colour: X is red, Y green and
    // Z blue, each drawn from the origin to 0.5 along its axis.
    const double axisColors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        const FeedbackLine& axis = lines[36 + a];
        EXPECT_NEAR(length(axis.from.x, axis.from.y, axis.from.z), 0.0, kTol);
        EXPECT_NEAR(axis.to.x, 0.5 * axisColors[a][0], kTol);
        EXPECT_NEAR(axis.to.y, 0.5 * axisColors[a][1], kTol);
        EXPECT_NEAR(axis.to.z, 0.5 * axisColors[a][2], kTol);
        EXPECT_FLOAT_EQ(axis.to.r, axisColors[a][0]);
        EXPECT_FLOAT_EQ(axis.to.g, axisColors[a][1]);
        EXPECT_FLOAT_EQ(axis.to.b, axisColors[a][2]);
    }
}

TEST_F(LegacyDrawing, RebindModeColoursTheLinesButNotTheAxes)
{
    // Expected rebind colour for active and lead bones.
    const MColor active18 = view.colorAtIndex(18, M3dView::kActiveColors);
    const struct {
        bool rebind;
        M3dView::DisplayStatus status;
        float r, g, b;
    } cases[] = {
        {false, M3dView::kDormant, 0.1f, 0.2f, 0.3f},  // current colour kept
        {false, M3dView::kActive, 0.1f, 0.2f, 0.3f},
        {true, M3dView::kDormant, 0.66f, 0.0f, 0.0f},
        {true, M3dView::kActive, active18.r, active18.g, active18.b},
        {true, M3dView::kLead, active18.r, active18.g, active18.b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rebind " << c.rebind << " status " << c.status);
        const std::vector<FeedbackLine> lines = sphere(1.0, c.status, c.rebind);
        ASSERT_EQ(lines.size(), 39u);
        const FeedbackVertex& v = lines[0].from;
        EXPECT_NEAR(v.r, c.r, 1e-6);
        EXPECT_NEAR(v.g, c.g, 1e-6);
        EXPECT_NEAR(v.b, c.b, 1e-6);
        EXPECT_FLOAT_EQ(v.a, 1.0f);
        // The axes keep their pure colours for every rebind flag and status.
        EXPECT_FLOAT_EQ(lines[36].from.r, 1.0f);
        EXPECT_FLOAT_EQ(lines[37].from.g, 1.0f);
        EXPECT_FLOAT_EQ(lines[38].from.b, 1.0f);
    }
}

TEST_F(LegacyDrawing, SocketFacesItsOpenSideAlongTheBoneAxis)
{
    // Where the box's vertical edges sit, per bone axis: opposite the axis.
    const double closedSide[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double scale = 0.75;
    for (int axis = 0; axis < 6; ++axis) {
        SCOPED_TRACE(::testing::Message() << "bone axis " << axis);
        const LegacyGL::State before = LegacyGL::state();
        const auto prims = primitives(gl.capture([&] {
            drawSocketGlyphLegacy(view, path, M3dView::kWireFrame, M3dView::kDormant, true, scale, axis);
        }));
        EXPECT_EQ(LegacyGL::state(), before);
        EXPECT_EQ(view.glDepth(), 0);
        // Two loops of four, then two separate lines.
        ASSERT_EQ(prims.size(), 4u);
        EXPECT_EQ(prims[0].size(), 4u);
        EXPECT_EQ(prims[1].size(), 4u);
        // Both ends of the two separate edges are summed, and dividing by 4 averages them. The
        // result must sit at scale times the closed-side direction, e.g. (-0.75, 0, 0) for axis 0.
        double sum[3] = {0, 0, 0};
        for (int k = 2; k < 4; ++k) {
            ASSERT_EQ(prims[k].size(), 1u);
            const FeedbackLine& edge = prims[k][0];
            sum[0] += edge.from.x + edge.to.x;
            sum[1] += edge.from.y + edge.to.y;
            sum[2] += edge.from.z + edge.to.z;
            // Each separate edge is 2*scale = 1.5 long.
            EXPECT_NEAR(length(edge.to.x - edge.from.x, edge.to.y - edge.from.y, edge.to.z - edge.from.z),
                        2 * scale, kTol);
            // Drawn dormant with the flag argument true, the edges come out with red 0.66.
            EXPECT_NEAR(edge.from.r, 0.66, 1e-6);
        }
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(sum[i] / 4, scale * closedSide[axis][i], kTol);
    }
}

}  // namespace
