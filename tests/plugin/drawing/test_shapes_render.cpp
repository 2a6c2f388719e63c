// The shapes in rendered frames, through their Viewport 2.0 overrides and through their
// legacy draw: they draw in their colour where the camera sees them and nowhere else, and
// hidden, templated and excluded shapes draw as the viewport shows them.
#include "plugin/drawing/TendrixBoneShape.h"
#include "plugin/drawing/TendrixBoneShapeSubSceneOverride.h"

#include "test_shapes_fixture.h"

#include <host/Render.h>

#include <cmath>

namespace {

const MColor kGreen(0.0f, 1.0f, 0.0f, 1.0f);

bool isBackground(const MColor& c)
{
    const MColor b = host::render::backgroundColor();
    return std::fabs(c.r - b.r) < 0.005f && std::fabs(c.g - b.g) < 0.005f && std::fabs(c.b - b.b) < 0.005f;
}

// Mostly the green the test gives the dormant wireframe.
bool isGreen(const MColor& c) { return c.g > 0.75f && c.r < 0.4f && c.b < 0.4f; }

// Mostly the template grey (0.47).
bool isTemplateGrey(const MColor& c)
{
    return std::fabs(c.r - c.g) < 0.03f && std::fabs(c.g - c.b) < 0.03f && c.r < 0.58f && c.r > 0.4f;
}

class ShapesRender : public ShapesTest {
protected:
    void SetUp() override
    {
        ShapesTest::SetUp();
        MFnPlugin plugin(host::pluginObject("shapesrendertest"));
        registerShape(plugin, TendrixBoneShape::typeName, TendrixBoneShape::id, TendrixBoneShape::creator,
                      TendrixBoneShape::initialize, TendrixBoneShape::drawDbClassification,
                      TendrixBoneShapeSubSceneOverride::creator);
        host::viewport::setWireframeColor(MHWRender::kDormant, kGreen);
    }

    // Viewport 2.0 draws through the overrides; without a draw API the legacy draws run.
    static void useLegacyViewport(bool legacy)
    {
        host::viewport::setDrawAPI(legacy ? MHWRender::kNone : MHWRender::kOpenGLCoreProfile);
    }

    static host::render::Image render(int width, int height)
    {
        host::render::FrameOptions options;
        options.camera = "front";
        options.width = width;
        options.height = height;
        host::render::Image image;
        const MStatus status = host::render::renderFrame(options, image);
        EXPECT_EQ(status, MS::kSuccess) << status.errorString().asChar();
        return image;
    }

    static void pixelOf(const host::render::Image& image, const MPoint& world, double& x, double& y)
    {
        ASSERT_TRUE(host::render::project("front", world, image.width, image.height, x, y));
    }

    static MColor at(const host::render::Image& image, const MPoint& world)
    {
        double x = 0, y = 0;
        pixelOf(image, world, x, y);
        return image.at(static_cast<int>(x), static_cast<int>(y));
    }
};

TEST_F(ShapesRender, BoneDrawsItsColourAlongItsCurveAndNowhereFarFromIt)
{
    // One straight segment along a pixel row of the front view (4 pixels a unit).
    MFnDagNode fn;
    const MObject bone = fn.create(TendrixBoneShape::typeName, "boneShape", fn.create("transform", "bone"));
    plug(bone, "drawJointChainRadius").setValue(false);
    const MPoint from(-6.0, 1.125, 0.0), to(6.0, 1.125, 0.0);
    const MPlug segment = plug(bone, "beziers").elementByLogicalIndex(0);
    for (unsigned int k = 0; k < 4; ++k) {
        const MPoint p = from + (to - from) * (k / 3.0);
        for (unsigned int c = 0; c < 3; ++c) segment.child(k).child(c).setValue(p[c]);
    }
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy viewport" : "Viewport 2.0");
        useLegacyViewport(legacy);
        const host::render::Image image = render(120, 80);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        pixelOf(image, from, x0, y0);
        pixelOf(image, to, x1, y1);
        for (double t : {0.1, 0.3, 0.5, 0.7, 0.9}) EXPECT_TRUE(isGreen(at(image, from + (to - from) * t))) << t;
        int far = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const double along = std::max(x0, std::min(x1, cx));
                if (std::hypot(cx - along, cy - y0) < 3.0) continue;
                ++far;
                EXPECT_TRUE(isBackground(image.at(x, y))) << x << ", " << y;
            }
        }
        EXPECT_GT(far, image.width * image.height / 2);
    }
}

TEST_F(ShapesRender, HiddenTemplatedAndExcludedJointsDrawAsTheViewportShowsThem)
{
    // A joint of radius 2: its XY circle crosses the middle of the chord from 30 to 60 degrees.
    const MObject joint = createShape(TendrixJointShape::typeName, "j");
    plug(joint, "radius").setValue(2.0);
    run("setAttr j.translate 2 -1 0");
    const double half = 0.5 * (std::sin(M_PI / 6) + std::sin(M_PI / 3)) * 2.0;
    const MPoint onCircle(2.0 + half, -1.0 + half, 0.0);
    const MPoint inside(2.0 + 0.5 * half, -1.0 - 0.6 * half, 0.0);
    // Something else in the frame, far away, so that a frame without the joint still draws.
    run("polyPlane -n far -w 1 -h 1 -ax 0 0 1; setAttr far.translate -14 9 0");

    const struct {
        const char* what;
        const char* setting;
        MUint64 exclusions;
        bool (*circle)(const MColor&);
    } cases[] = {
        {"shown", "", MHWRender::MFrameContext::kExcludeNone, isGreen},
        {"templated", "setAttr j.template 1", MHWRender::MFrameContext::kExcludeNone, isTemplateGrey},
        {"hidden", "setAttr j.visibility 0", MHWRender::MFrameContext::kExcludeNone, isBackground},
        {"joints excluded", "", MHWRender::MFrameContext::kExcludeJoints, isBackground},
    };
    for (bool legacy : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (legacy ? ", legacy viewport" : ", Viewport 2.0"));
            run("setAttr j.template 0; setAttr j.visibility 1");
            if (*c.setting) run(c.setting);
            host::viewport::setObjectTypeExclusions(c.exclusions);
            useLegacyViewport(legacy);
            const host::render::Image image = render(120, 80);
            EXPECT_TRUE(c.circle(at(image, onCircle)));
            EXPECT_TRUE(isBackground(at(image, inside)));
        }
    }
}

}  // namespace
