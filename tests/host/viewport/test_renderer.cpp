// The renderer, checked on the pictures it makes: meshes fill their projected silhouettes and
// are lit by their normals, render items and legacy draws land where the camera projects
// them in the colours the frame reports, the background shows elsewhere, viewFit frames, and
// playblast writes exactly what it is asked for or refuses with nothing left behind.
#include <host/Render.h>
#include <host/Scene.h>
#include <host/Session.h>
#include <host/Viewport.h>
#include <maya/MDrawContext.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MSelectionList.h>
#include <maya/MShaderManager.h>
#include <maya/MStateManager.h>

#include <GL/gl.h>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

// Mesa's off-screen driver keeps allocations of its own past the end of the program; they are
// not ours to free. The leak checker asks for this list when it starts.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }

using namespace MHWRender;

namespace {

// Per-channel tolerance of about five steps in 8-bit colour (0.02 × 255 ≈ 5.1).
constexpr float kTol = 0.02f;

// Compares red, green and blue only; alpha is ignored, and a difference equal to tol still counts
// as near.
bool near(const MColor& a, const MColor& b, float tol = kTol)
{
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

// Substring match, so the reasons checked below may be fragments of a longer message.
bool says(const MStatus& status, const char* text)
{
    return std::string(status.errorString().asChar()).find(text) != std::string::npos;
}

// One 8-bit step of tolerance: a pixel is background only if each channel is within 1/255 of the
// renderer's background colour.
bool isBackground(const MColor& c) { return near(c, host::render::backgroundColor(), 1.0f / 255.0f); }

// Returns a null object when the name does not resolve, because getDependNode is called only if
// add succeeded.
MObject nodeNamed(const std::string& name)
{
    MSelectionList list;
    MObject node;
    if (list.add(name.c_str())) list.getDependNode(0, node);
    return node;
}

// ---- A render item of known place, colour and depth test ----

const MDepthStencilState* depthOff = nullptr;
// The state in force before the square draws; overPostDraw puts it back after the square.
const MDepthStencilState* depthSaved = nullptr;
// When true, overPreDraw turns off the depth test, so the square shows through geometry in front
// of it.
bool probeDrawsOver = false;
MColor probeColor(1.0f, 0.0f, 0.0f, 1.0f);
MPoint probeCorner(0.0, 0.0, 0.0);  // the square runs 2 units in x and y from here

// The current state is saved on every draw, even when unchanged, so overPostDraw always has the
// right one to restore.
void overPreDraw(MDrawContext& context, const MRenderItemList&, MShaderInstance*)
{
    depthSaved = context.getStateManager()->getDepthStencilState();
    if (probeDrawsOver) context.getStateManager()->setDepthStencilState(depthOff);
}

void overPostDraw(MDrawContext& context, const MRenderItemList&, MShaderInstance*)
{
    context.getStateManager()->setDepthStencilState(depthSaved);
}

// Gives SquareLocator one render item: a 2 by 2 square in its local xy plane, coloured with
// probeColor and moved to probeCorner on every update.
class SquareOverride : public MPxSubSceneOverride {
public:
    static MPxSubSceneOverride* creator(const MObject& obj) { return new SquareOverride(obj); }
    explicit SquareOverride(const MObject& obj)
        : MPxSubSceneOverride(obj), positions_(MVertexBufferDescriptor("", MGeometry::kPosition, MGeometry::kFloat, 3)),
          indices_(MGeometry::kUnsignedInt32)
    {
        const float corners[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        float* p = static_cast<float*>(positions_.acquire(4, true));
        // Twelve floats are four corners of three coordinates; i / 3 picks the corner and i % 3
        // the axis, so i = 7 writes corner 2's y, which is 2.
        for (int i = 0; i < 12; ++i) p[i] = corners[i / 3][i % 3];
        positions_.commit(p);
        // Triangles 0-1-2 and 0-2-3 split the square along its diagonal from (0, 0) to (2, 2).
        const unsigned int triangles[6] = {0, 1, 2, 0, 2, 3};
        unsigned int* t = static_cast<unsigned int*>(indices_.acquire(6, true));
        for (int i = 0; i < 6; ++i) t[i] = triangles[i];
        indices_.commit(t);
        // Only positions go into the buffer array; the index buffer is passed separately to
        // setGeometryForRenderItem.
        buffers_.addBuffer("positions", &positions_);
    }
    ~SquareOverride() override { MRenderer::theRenderer()->getShaderManager()->releaseShader(shader_); }
    DrawAPI supportedDrawAPIs() const override { return kAllDevices; }
    // Always true, so changes made to probeColor and probeCorner between renders reach the item.
    bool requiresUpdate(const MSubSceneContainer&, const MFrameContext&) const override { return true; }
    void update(MSubSceneContainer& container, const MFrameContext&) override
    {
        // The first update makes the shader and the item; later updates only refresh colour and
        // placement.
        if (container.count() == 0) {
            shader_ = MRenderer::theRenderer()->getShaderManager()->getStockShader(MShaderManager::k3dSolidShader,
                                                                                    overPreDraw, overPostDraw);
            MRenderItem* item = MRenderItem::Create("square", MRenderItem::DecorationItem, MGeometry::kTriangles);
            item->setShader(shader_);
            container.add(item);
            setGeometryForRenderItem(*item, buffers_, indices_, nullptr);
        }
        // Alpha is forced to 1 whatever probeColor holds.
        const float color[4] = {probeColor.r, probeColor.g, probeColor.b, 1.0f};
        shader_->setParameter("solidColor", color);
        // A default MMatrix is the identity, and row 3 carries the translation, so probeCorner (1,
        // 1, -1) puts the square from (1, 1) to (3, 3) at z = -1.
        MMatrix at;
        at(3, 0) = probeCorner.x;
        at(3, 1) = probeCorner.y;
        at(3, 2) = probeCorner.z;
        container.find("square")->setMatrix(&at);
    }

private:
    MVertexBuffer positions_;
    MIndexBuffer indices_;
    MVertexBufferArray buffers_;
    MShaderInstance* shader_ = nullptr;
};

// Has no attributes of its own; it is drawn only through SquareOverride, which the shared
// classification string links to it.
class SquareLocator : public MPxLocatorNode {
public:
    static void* creator() { return new SquareLocator(); }
    static MStatus initialize() { return MS::kSuccess; }
};

// A locator of the legacy viewport only: a cross of two lines through its origin, one unit
// each way, in the colour the view set.
class CrossLocator : public MPxLocatorNode {
public:
    static void* creator() { return new CrossLocator(); }
    static MStatus initialize() { return MS::kSuccess; }
    void draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) override
    {
        // Kept so the test can check the legacy status the view passed for each display status
        // set.
        lastStatus = status;
        view.beginGL();
        glBegin(GL_LINES);
        glVertex3f(-1.0f, 0.0f, 0.0f);
        glVertex3f(1.0f, 0.0f, 0.0f);
        glVertex3f(0.0f, -1.0f, 0.0f);
        glVertex3f(0.0f, 1.0f, 0.0f);
        glEnd();
        view.endGL();
    }
    static M3dView::DisplayStatus lastStatus;
};
M3dView::DisplayStatus CrossLocator::lastStatus = M3dView::kNoStatus;

class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Turned back on in TearDown.
        host::setEchoMessages(false);
        session_.reset(new host::Session(MGlobal::kInteractive));
        MFnPlugin plugin(host::pluginObject("renderertest"));
        // The same string classifies the node and keys the override creator, which is how the
        // renderer finds SquareOverride for SquareLocator.
        const MString classification("drawdb/subscene/SquareLocator");
        ASSERT_EQ(plugin.registerNode("SquareLocator", MTypeId(0x7f0b1, 1), SquareLocator::creator,
                                      SquareLocator::initialize, MPxNode::kLocatorNode, &classification),
                  MS::kSuccess);
        ASSERT_EQ(MDrawRegistry::registerSubSceneOverrideCreator(classification, "test", SquareOverride::creator),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerNode("CrossLocator", MTypeId(0x7f0b2, 1), CrossLocator::creator,
                                      CrossLocator::initialize, MPxNode::kLocatorNode),
                  MS::kSuccess);
        // Acquired once per test and released in TearDown, after the session has ended.
        MDepthStencilStateDesc off;
        off.depthEnable = false;
        depthOff = MStateManager::acquireDepthStencilState(off);
        // Resets the square's globals so each test starts with a red square at the origin drawn
        // with the depth test on.
        probeDrawsOver = false;
        probeColor = MColor(1.0f, 0.0f, 0.0f, 1.0f);
        probeCorner = MPoint(0.0, 0.0, 0.0);
    }
    void TearDown() override
    {
        session_.reset();
        MStateManager::releaseDepthStencilState(depthOff);
        host::setEchoMessages(true);
    }

    // A new session: a new scene, and nothing registered.
    void newScene()
    {
        // Reset first, so the old session has ended before the new one starts and two never exist
        // at once.
        session_.reset();
        session_.reset(new host::Session(MGlobal::kInteractive));
    }

    // A failing ASSERT in this helper ends only the helper, not the calling test.
    static void run(const std::string& command) { ASSERT_EQ(host::runCommand(command), MS::kSuccess) << command; }

    // Makes a transform named name with a shape named name + "Shape" under it, and sets the
    // translate children 0 to 2 as x, y and z; returns the shape.
    static MObject locator(const char* type, const char* name, const MVector& at = MVector(0, 0, 0))
    {
        MFnDagNode fn;
        const MObject transform = fn.create("transform", name);
        const MObject shape = fn.create(type, (std::string(name) + "Shape").c_str(), transform);
        EXPECT_FALSE(shape.isNull());
        MFnDependencyNode(transform).findPlug("translate").child(0).setValue(at.x);
        MFnDependencyNode(transform).findPlug("translate").child(1).setValue(at.y);
        MFnDependencyNode(transform).findPlug("translate").child(2).setValue(at.z);
        return shape;
    }

    // A failed render is reported, but the image is still returned as it stands.
    static host::render::Image render(const std::string& camera, int width, int height, bool wireframe = false)
    {
        host::render::FrameOptions options;
        options.camera = camera;
        options.width = width;
        options.height = height;
        options.wireframeOnShaded = wireframe;
        host::render::Image image;
        const MStatus status = host::render::renderFrame(options, image);
        EXPECT_EQ(status, MS::kSuccess) << status.errorString().asChar();
        return image;
    }

    // The pixel where a world point lands.
    static MColor at(const host::render::Image& image, const std::string& camera, const MPoint& world)
    {
        double x = 0.0, y = 0.0;
        EXPECT_TRUE(host::render::project(camera, world, image.width, image.height, x, y));
        return image.at(static_cast<int>(x), static_cast<int>(y));
    }

    // Every pixel whose centre lies further than `margin` pixels inside the rectangle of the
    // projected corners satisfies `inside`; every pixel further than `margin` outside it is
    // background.
    static void expectRectangle(const host::render::Image& image, const std::string& camera, const MPoint& low,
                                const MPoint& high, double margin, const std::function<bool(const MColor&)>& inside)
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(host::render::project(camera, low, image.width, image.height, x0, y0));
        ASSERT_TRUE(host::render::project(camera, high, image.width, image.height, x1, y1));
        // Min and max make the corner order irrelevant.
        const double left = std::min(x0, x1), right = std::max(x0, x1);
        const double top = std::min(y0, y1), bottom = std::max(y0, y1);
        int in = 0, out = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                const MColor c = image.at(x, y);
                // Pixels within margin of an edge, on either side, are checked neither way, so
                // rasterised borders cannot fail the test.
                if (cx > left + margin && cx < right - margin && cy > top + margin && cy < bottom - margin) {
                    ++in;
                    EXPECT_TRUE(inside(c)) << "inside at " << x << ", " << y << ": " << c.r << " " << c.g << " " << c.b;
                } else if (cx < left - margin || cx > right + margin || cy < top - margin || cy > bottom + margin) {
                    ++out;
                    EXPECT_TRUE(isBackground(c)) << "outside at " << x << ", " << y;
                }
            }
        }
        // Both counts must be non-zero, so the check cannot pass with nothing tested.
        EXPECT_GT(in, 0);
        EXPECT_GT(out, 0);
    }

    std::unique_ptr<host::Session> session_;
};

// Red must exceed blue by 0.05: the green render item (r 0, b 0.2) and the dormant wire colour (0,
// 0, 0.4) both fail this, while a lit surface here passes.
bool shaded(const MColor& c) { return !isBackground(c) && c.r > c.b + 0.05f; }

TEST_F(Renderer, EveryNewSceneHasTheFourDefaultCamerasLeftOutOfTheNodeList)
{
    const struct {
        const char* name;
        bool orthographic;
    } cameras[] = {{"persp", false}, {"top", true}, {"front", true}, {"side", true}};
    // Runs twice; the second round checks the cameras after newScene.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cameras) {
            SCOPED_TRACE(c.name);
            const MObject shape = nodeNamed(std::string(c.name) + "Shape");
            ASSERT_FALSE(shape.isNull());
            EXPECT_EQ(MFnDependencyNode(shape).typeName(), "camera");
            EXPECT_TRUE(shape.hasFn(MFn::kCamera));
            EXPECT_EQ(MFnDependencyNode(shape).findPlug("orthographic").asBool(), c.orthographic);
            EXPECT_TRUE(host::isDefaultNode(c.name));
            EXPECT_TRUE(host::isDefaultNode(std::string(c.name) + "Shape"));
        }
        EXPECT_TRUE(host::nodeNames().empty());
        // A new session starts a new scene with them again.
        newScene();
    }
    // A name that begins with a default camera's name is still an ordinary node.
    run("createNode transform -n top1");
    EXPECT_EQ(host::nodeNames(), std::vector<std::string>{"top1"});
    EXPECT_FALSE(host::isDefaultNode("top1"));
}

TEST_F(Renderer, MeshFillsItsProjectedSilhouetteOverTheBackground)
{
    // A 10 x 6 plane facing the front camera, off centre.
    run("polyPlane -n card -w 10 -h 6 -sx 4 -sy 3 -ax 0 0 1; setAttr card.translate 2 -1 0");
    const host::render::Image image = render("front", 96, 72);
    expectRectangle(image, "front", MPoint(-3, -4, 0), MPoint(7, 2, 0), 1.0, shaded);
}

TEST_F(Renderer, ShadingFollowsTheNormalsUnderTheHeadlight)
{
    // Two planes side by side before the front camera, one facing it, one turned 60 degrees
    // away: the turned one is darker by about the cosine of the angle.
    run("polyPlane -n facing -w 4 -h 4 -ax 0 0 1; setAttr facing.translateX -3");
    run("polyPlane -n turned -w 4 -h 4 -ax 0 0 1; setAttr turned.translateX 3");
    // Turns the right plane by pi / 3 about y.
    MFnTransform(nodeNamed("turned")).setRotation(MEulerRotation(0.0, M_PI / 3.0, 0.0));
    const host::render::Image image = render("front", 96, 64);
    const MColor facing = at(image, "front", MPoint(-3, 0, 0));
    const MColor turned = at(image, "front", MPoint(3, 0, 0));
    ASSERT_TRUE(shaded(facing));
    ASSERT_TRUE(shaded(turned));
    // With the ambient part removed, the diffuse ratio should be cos 60° = 0.5, within 0.05.
    const float ambient = 0.12f;
    EXPECT_NEAR((turned.r - ambient) / (facing.r - ambient), 0.5f, 0.05f);
}

TEST_F(Renderer, HiddenTemplatedAndIntermediateMeshesDrawAsTheViewShowsThem)
{
    const MColor templateColor(0.47f, 0.47f, 0.47f, 1.0f);
    const struct {
        const char* what;
        const char* setting;
        bool filled;    // the inside is shaded
        bool outlined;  // the border has the template colour
    } cases[] = {
        {"shown", "", true, false},
        {"hidden", "setAttr cardShape.visibility 0", false, false},
        {"hidden transform", "setAttr card.visibility 0", false, false},
        {"intermediate", "setAttr cardShape.intermediateObject 1", false, false},
        {"templated", "setAttr card.template 1", false, true},
        {"overridden to template", "setAttr card.overrideEnabled 1; setAttr card.overrideDisplayType 1", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        newScene();
        // A 10 by 10 card centred at the origin spans -5 to 5 on both axes, so (1, 1) is inside it
        // and (-5, 0) is on its left edge.
        run("polyPlane -n card -w 10 -h 10 -sx 1 -sy 1 -ax 0 0 1");
        // Something else to draw, so that a hidden card still gives a frame.
        run("polyPlane -n corner -w 1 -h 1 -sx 1 -sy 1 -ax 0 0 1; setAttr corner.translate 12 12 0");
        // An empty setting leaves the card as made.
        if (*c.setting) run(c.setting);
        // The card's left edge lands inside a pixel column, which its line then covers.
        const host::render::Image image = render("front", 100, 100);
        EXPECT_EQ(shaded(at(image, "front", MPoint(1, 1, 0))), c.filled);
        EXPECT_EQ(near(at(image, "front", MPoint(-5, 0, 0)), templateColor, 0.1f), c.outlined);
        if (!c.filled) {
            // An unfilled card leaves its inside at background colour, not some other colour.
            EXPECT_TRUE(isBackground(at(image, "front", MPoint(1, 1, 0))));
        }
    }
}

TEST_F(Renderer, SelectedMeshesAndTheWireframeOptionDrawEdgesInTheStatusColour)
{
    run("polyPlane -n card -w 10 -h 10 -sx 2 -sy 2 -ax 0 0 1");
    const MObject shape = nodeNamed("cardShape");
    // On the middle edge, away from every corner; an odd width centres it on a pixel column.
    const MPoint edge(0, 2.5, 0);
    // Without the option, the edge point shows the shaded face.
    EXPECT_TRUE(shaded(at(render("front", 99, 99), "front", edge)));
    // The wireframe option draws edges in the dormant colour (0, 0, 0.4).
    EXPECT_TRUE(near(at(render("front", 99, 99, true), "front", edge), MColor(0.0f, 0.0f, 0.4f), 0.15f));
    // Lead selection changes the edge colour to the one below.
    host::viewport::setDisplayStatus(shape, kLead);
    EXPECT_TRUE(near(at(render("front", 99, 99), "front", edge), MColor(0.26f, 1.0f, 0.64f), 0.15f));
}

TEST_F(Renderer, RenderItemsDrawInTheirColourWhereTheirMatrixPutsThemWithTheirDepthTest)
{
    // The square item from (1, 1) to (3, 3), half behind a plane that covers x < 2.
    run("polyPlane -n wall -w 8 -h 8 -ax 0 0 1; setAttr wall.translate -2 0 0");
    probeCorner = MPoint(1.0, 1.0, -1.0);
    probeColor = MColor(0.0f, 0.8f, 0.2f, 1.0f);
    locator("SquareLocator", "square");
    // Both points are on the square: x 1.5 is behind the wall, x 2.5 is past the wall's edge at 2.
    const MPoint hidden(1.5, 2.0, -1.0), open(2.5, 2.0, -1.0);
    for (bool over : {false, true}) {
        SCOPED_TRACE(over ? "depth test off" : "depth test on");
        probeDrawsOver = over;
        const host::render::Image image = render("front", 120, 80);
        EXPECT_TRUE(near(at(image, "front", open), probeColor));
        // Only with the depth test off does the hidden point show the square; with it on, the wall
        // shows and counts as shaded.
        EXPECT_EQ(near(at(image, "front", hidden), probeColor), over);
        EXPECT_EQ(shaded(at(image, "front", hidden)), !over);
        // Just beyond the square's edge at 3 and off the wall, so only background shows.
        EXPECT_TRUE(isBackground(at(image, "front", MPoint(3.8, 2.0, 0.0))));
        EXPECT_TRUE(isBackground(at(image, "front", MPoint(2.5, 3.8, 0.0))));
    }
}

TEST_F(Renderer, LegacyLocatorsDrawThroughTheViewInTheirStatusColour)
{
    // Placed so that both arms run along the middle of a pixel row and column.
    const MObject shape = locator("CrossLocator", "cross", MVector(4.125, -2.125, 0));
    const struct {
        DisplayStatus status;
        M3dView::DisplayStatus legacy;
        MColor color;
    } cases[] = {
        {kDormant, M3dView::kDormant, MColor(0.0f, 0.0f, 0.4f)},
        {kActive, M3dView::kActive, MColor(1.0f, 1.0f, 1.0f)},
        {kTemplate, M3dView::kTemplate, MColor(0.47f, 0.47f, 0.47f)},
    };
    for (const auto& c : cases) {
        host::viewport::setDisplayStatus(shape, c.status);
        const host::render::Image image = render("front", 120, 120);
        // The legacy draw received the status matching the one set.
        EXPECT_EQ(CrossLocator::lastStatus, c.legacy);
        // The arms' ends, away from the centre: thin lines covered about half a pixel wide.
        EXPECT_TRUE(near(at(image, "front", MPoint(4.725, -2.125, 0)), c.color, 0.05f));
        EXPECT_TRUE(near(at(image, "front", MPoint(4.125, -1.525, 0)), c.color, 0.05f));
        EXPECT_TRUE(isBackground(at(image, "front", MPoint(4.725, -1.525, 0))));
    }
    // Hidden locators are not drawn.
    run("setAttr cross.visibility 0");
    host::render::Image image;
    // With the only visible object hidden, the frame is refused.
    EXPECT_FALSE(host::render::renderFrame(host::render::FrameOptions(), image));
}

TEST_F(Renderer, ViewFitPutsEveryObjectInsideTheFrame)
{
    run("polyCylinder -n a -r 1 -h 4; setAttr a.translate -20 3 5");
    run("polyCylinder -n b -r 2 -h 2; setAttr b.translate 15 -4 -8");
    run("polyPlane -n c -w 3 -h 3; setAttr c.translate 2 9 1");
    // World-space vertices of all three meshes, used to check the framing after each fit.
    std::vector<MPoint> points;
    for (const char* shape : {"aShape", "bShape", "cShape"}) {
        MPointArray p;
        MFnMesh(nodeNamed(shape)).getPoints(p, MSpace::kWorld);
        for (unsigned int i = 0; i < p.length(); ++i) points.push_back(p[i]);
    }
    for (const char* camera : {"persp", "top", "side"}) {
        SCOPED_TRACE(camera);
        ASSERT_EQ(host::render::viewFit(camera), MS::kSuccess);
        // One wide and one tall size, so the fit must hold for either aspect.
        for (const auto& size : {std::make_pair(160, 90), std::make_pair(60, 120)}) {
            const host::render::Image image = render(camera, size.first, size.second);
            double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
            for (const MPoint& p : points) {
                double x = 0, y = 0;
                ASSERT_TRUE(host::render::project(camera, p, image.width, image.height, x, y));
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            EXPECT_GE(left, 0.0);
            EXPECT_LE(right, image.width);
            EXPECT_GE(top, 0.0);
            EXPECT_LE(bottom, image.height);
            // Framed, not lost in the middle: the objects span much of one side.
            EXPECT_GT(std::max((right - left) / image.width, (bottom - top) / image.height), 0.5);
            // The first and last rows stay background, so nothing touches the top or bottom edge.
            for (int x = 0; x < image.width; ++x) {
                EXPECT_TRUE(isBackground(image.at(x, 0)));
                EXPECT_TRUE(isBackground(image.at(x, image.height - 1)));
            }
        }
    }
    // Framing one object fills the frame with it.
    run("viewFit -cam front b");
    const host::render::Image image = render("front", 64, 64);
    EXPECT_TRUE(shaded(at(image, "front", MPoint(15, -4, -8))));
    // The centre pixel of the 64 by 64 image lies on b.
    EXPECT_TRUE(shaded(image.at(32, 32)));
}

TEST_F(Renderer, TheSameSceneGivesTheSamePixels)
{
    run("polyCylinder -n a -r 2 -h 6 -sx 12; setAttr a.rotate 30 20 10");
    locator("CrossLocator", "cross", MVector(3, 0, 2));
    ASSERT_EQ(host::render::viewFit("persp"), MS::kSuccess);
    const host::render::Image first = render("persp", 100, 75);
    const host::render::Image second = render("persp", 100, 75);
    // Identical RGBA bytes, not just near colours.
    EXPECT_EQ(first.rgba, second.rgba);
}

TEST_F(Renderer, FramesThatCannotBeDrawnAreRefusedWithTheReason)
{
    host::render::Image image;
    host::render::FrameOptions options;
    options.width = 32;
    options.height = 32;
    // The scene is still empty, so this frame is refused before any camera or size is checked.
    EXPECT_TRUE(says(host::render::renderFrame(options, image), "nothing to draw"));
    run("polyPlane -n card");
    const struct {
        const char* what;
        std::function<void(host::render::FrameOptions&)> change;
        const char* reason;
    } cases[] = {
        {"no such camera", [](host::render::FrameOptions& o) { o.camera = "nobody"; }, "no camera named 'nobody'"},
        {"not a camera", [](host::render::FrameOptions& o) { o.camera = "card"; }, "'card' is not a camera"},
        {"zero width", [](host::render::FrameOptions& o) { o.width = 0; }, "1 to 8192 pixels"},
        {"huge height", [](host::render::FrameOptions& o) { o.height = 8193; }, "1 to 8192 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the valid options and changes one field.
        host::render::FrameOptions o = options;
        c.change(o);
        const MStatus status = host::render::renderFrame(o, image);
        EXPECT_FALSE(status);
        EXPECT_TRUE(says(status, c.reason)) << status.errorString().asChar();
    }
    // The next context creation fails once; the frame right after succeeds again.
    host::render::failNextContext();
    const MStatus status = host::render::renderFrame(options, image);
    EXPECT_FALSE(status);
    EXPECT_TRUE(says(status, "OSMesa"));
    // The next frame gets its context again.
    EXPECT_EQ(host::render::renderFrame(options, image), MS::kSuccess);
}

// ---- playblast ----

class Playblast : public Renderer {
protected:
    void SetUp() override
    {
        Renderer::SetUp();
        // The process id keeps runs going at once apart; removing first clears anything left from
        // an earlier run.
        dir_ = std::filesystem::temp_directory_path() / ("playblast-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        Renderer::TearDown();
    }
    // Names of entries directly inside dir_ only.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
        return names;
    }
    std::filesystem::path dir_;
};

TEST_F(Playblast, WritesThePngItIsAskedForAndAnswersItsName)
{
    run("polyPlane -n card -w 10 -h 10 -ax 0 0 1");
    const std::string path = (dir_ / "card.png").string();
    const struct {
        const char* flags;
        int width, height;
    } cases[] = {
        {"-wh 64 48", 64, 48},
        {"-wh 64 48 -percent 50", 32, 24},
        {"-frame 12 -format image -compression png -viewer false -showOrnaments false -wh 40 30 -p 100", 40, 30},
        {"-cam front -wh 20 10", 20, 10},
        {"-camera frontShape -widthHeight 1 1", 1, 1},
        {"", 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        host::CommandResult result;
        ASSERT_EQ(host::runCommand(std::string("playblast ") + c.flags + " -completeFilename \"" + path + "\"", &result),
                  MS::kSuccess);
        EXPECT_EQ(result.text(), path);
        QImage written(QString::fromStdString(path));
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(written.width(), c.width);
        EXPECT_EQ(written.height(), c.height);
        // Each run overwrites the same file; nothing else appears beside it.
        EXPECT_EQ(files(), std::vector<std::string>{"card.png"});
    }
    // The picture is the frame: the front camera sees the card in the middle.
    ASSERT_EQ(host::runCommand("playblast -cam front -wh 60 60 -cf \"" + path + "\""), MS::kSuccess);
    const QColor middle = QImage(QString::fromStdString(path)).pixelColor(30, 30);
    // The card's pixel is redder than blue by more than 10 in 8-bit terms.
    EXPECT_GT(middle.red(), middle.blue() + 10);
    // Reachable through the API's command call, which answers the file too.
    MString answer;
    // The command's answer is the file path here too.
    ASSERT_EQ(MGlobal::executeCommand(("playblast -wh 8 8 -cf \"" + path + "\"").c_str(), answer), MS::kSuccess);
    EXPECT_EQ(answer, MString(path.c_str()));
}

TEST_F(Playblast, RefusesBadRequestsWithAClearErrorAndLeavesNoFile)
{
    const std::string path = (dir_ / "out.png").string();
    const std::string cf = " -cf \"" + path + "\"";
    const struct {
        const char* what;
        std::string command;
        const char* error;
    } cases[] = {
        {"nothing to draw", "playblast -wh 16 16" + cf, "playblast: nothing to draw"},
        {"missing camera", "polyPlane -n card; playblast -cam nobody -wh 16 16" + cf,
         "playblast: no camera named 'nobody'"},
        {"not a camera", "playblast -cam card -wh 16 16" + cf, "playblast: 'card' is not a camera"},
        {"zero size", "playblast -wh 0 16" + cf, "playblast: the image must be 1 to 8192 pixels on a side, not 0 x 16"},
        {"huge size", "playblast -wh 16 9000" + cf, "8192 pixels on a side, not 16 x 9000"},
        {"percent", "playblast -wh 16 16 -p 0" + cf, "playblast: the percent must be 1 to 100"},
        {"movie", "playblast -format movie" + cf, "playblast: format 'movie' is not supported"},
        {"jpeg", "playblast -compression jpg" + cf, "playblast: compression 'jpg' is not supported"},
        {"no file", "playblast -wh 16 16", "playblast: no file name given"},
        {"missing folder", "playblast -wh 16 16 -cf \"" + (dir_ / "no" / "out.png").string() + "\"",
         "No such file or directory"},
        {"a folder", "playblast -wh 16 16 -cf \"" + dir_.string() + "\"", "playblast: could not write"},
        {"bad flag", "playblast -wh 16" + cf, "playblast: "},
    };
    // Cases share one scene and run in order: the first runs empty, and "missing camera" makes the
    // card the later cases rely on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so back() is this command's message.
        host::clearMessageLog();
        EXPECT_FALSE(host::runCommand(c.command));
        const std::vector<host::Message> log = host::messageLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().kind, host::MessageKind::Error);
        EXPECT_NE(log.back().text.find(c.error), std::string::npos) << log.back().text;
        // After every refusal the directory is empty: no picture and no temporary file.
        EXPECT_TRUE(files().empty()) << "left behind: " << (files().empty() ? "" : files()[0]);
    }
}

// A disk that fills up at any step of the write: the command fails saying so, the picture
// written before stays byte for byte, and no temporary file is left.
TEST_F(Playblast, AFailedWriteKeepsTheOldPictureAndLeavesNothingElse)
{
    run("polyPlane -n card -w 10 -h 10 -ax 0 0 1");
    const std::string path = (dir_ / "card.png").string();
    ASSERT_EQ(host::runCommand("playblast -wh 32 24 -cf \"" + path + "\""), MS::kSuccess);
    // Reads the whole file byte by byte; if it cannot be opened the result is empty, which the
    // assert below rules out for the first picture.
    const auto bytes = [&] {
        std::string content;
        FILE* f = std::fopen(path.c_str(), "rb");
        for (int c; f && (c = std::fgetc(f)) != EOF;) content += static_cast<char>(c);
        if (f) std::fclose(f);
        return content;
    };
    const std::string before = bytes();
    ASSERT_FALSE(before.empty());
    using Step = host::render::ImageWriteStep;
    // The write, flush and close steps are each made to fail in turn.
    for (Step step : {Step::kWrite, Step::kFlush, Step::kClose}) {
        SCOPED_TRACE(static_cast<int>(step));
        host::clearMessageLog();
        // ENOSPC's standard text, "No space left on device", ends the expected message.
        host::render::failNextImageWrite(step, ENOSPC);
        EXPECT_FALSE(host::runCommand("playblast -wh 64 48 -cf \"" + path + "\""));
        ASSERT_FALSE(host::messageLog().empty());
        EXPECT_EQ(host::messageLog().back().text, "playblast: could not write " + path + ": No space left on device");
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(files(), std::vector<std::string>{"card.png"});
    }
    // The hook fires once: the next write replaces the picture.
    ASSERT_EQ(host::runCommand("playblast -wh 64 48 -cf \"" + path + "\""), MS::kSuccess);
    EXPECT_EQ(QImage(QString::fromStdString(path)).width(), 64);
}

TEST_F(Playblast, ViewFitRefusesUnknownObjectsAndEmptyScenes)
{
    host::clearMessageLog();
    // An empty scene has nothing to frame.
    EXPECT_FALSE(host::runCommand("viewFit"));
    EXPECT_EQ(host::messageLog().back().text, "viewFit: nothing to frame");
    run("polyPlane -n card");
    EXPECT_FALSE(host::runCommand("viewFit nobody"));
    EXPECT_EQ(host::messageLog().back().text, "viewFit: No object matches name: nobody");
    EXPECT_FALSE(host::runCommand("viewFit -f 0"));
    // A camera among the objects is the one fitted.
    const double before = MFnDependencyNode(nodeNamed("persp")).findPlug("translate").child(0).asDouble();
    run("viewFit perspShape card");
    EXPECT_NE(MFnDependencyNode(nodeNamed("persp")).findPlug("translate").child(0).asDouble(), before);
}

}  // namespace
