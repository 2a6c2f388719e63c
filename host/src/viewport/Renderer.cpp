// The renderer: one frame of the scene from a camera into an RGBA image, drawn with OpenGL
// in the off-screen Mesa context: meshes shaded under a headlight, the render items of the
// viewport's frame driver, and the legacy draw of locator shapes no override draws. Frames
// are drawn at twice the size and averaged down, which smooths edges at little cost.
#include "dag/Camera.h"
#include "dag/Dag.h"
#include "dag/Mesh.h"
#include "graph/Graph.h"
#include "graph/GraphData.h"
#include "viewport/OffscreenGL.h"

#include <host/Render.h>
#include <host/Viewport.h>
#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MFnTransform.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MShaderManager.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

using host::MeshDataImpl;
using host::NodeImpl;
using MHWRender::MGeometry;

namespace {

// Factor by which each side is drawn larger before downsample averages it back: 2 gives four drawn
// pixels for each image pixel.
constexpr int kSupersample = 2;
// Beyond this many pixels on a side a frame is drawn at its own size (the supersampled
// buffers of a huge frame would take gigabytes).
constexpr int kMaxSupersampledSide = 2048;
// Sizes in image pixels; draw multiplies them by the sample count so they keep this size once
// averaged down.
constexpr float kLineWidth = 1.0f;
constexpr float kPointSize = 5.0f;
// The clear colour of every frame, also returned by backgroundColor; it is the same value M3dView
// gives for its background table.
const MColor kBackground(0.63f, 0.63f, 0.63f, 1.0f);
// A warm clay under a white headlight: unlike the grey background in every channel's mix.
const GLfloat kMeshDiffuse[4] = {0.55f, 0.42f, 0.33f, 1.0f};
// With the light model's global ambient black and the headlight's ambient white, this colour is
// the floor every face keeps, even one turned away from the light.
const GLfloat kMeshAmbient[4] = {0.12f, 0.10f, 0.08f, 1.0f};
const GLfloat kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// A w of 0 makes the light directional; project sets it while the modelview is identity, so it
// moves with the camera.
const GLfloat kHeadlight[4] = {0.0f, 0.0f, 1.0f, 0.0f};  // from the eye, in eye space
// Least extent viewFit gives an orthographic view, so one point or a flat set of points does not
// give a width of zero.
constexpr double kMinFitRadius = 1e-3;
// How far beyond the framed objects a viewFit puts the far clipping plane when it must move.
constexpr double kFarClipMargin = 1.5;
// How much of the view framed objects fill at most: a thin border stays around them.
constexpr double kFrameFill = 0.95;

// Serialises renderFrame: the OSMesa context and its saved state are one per process, so two
// frames at once would share them.
std::mutex& renderMutex()
{
    static std::mutex m;
    return m;
}

// Both template statuses count: such meshes are drawn as wireframe alone, without lighting.
bool templated(MHWRender::DisplayStatus status)
{
    return status == MHWRender::kTemplate || status == MHWRender::kActiveTemplate;
}

// ---- What a frame draws ----

struct SceneMesh {
    // The path gives the mesh's world matrix and wireframe colour, data its points and polygons,
    // status whether it is shaded and whether it gets a wireframe.
    MDagPath path;
    std::shared_ptr<MeshDataImpl> data;
    MHWRender::DisplayStatus status;
};

// A locator whose own draw is called the legacy way; node is borrowed from the scene node's user
// object for the length of the frame.
struct LegacyShape {
    MDagPath path;
    MPxLocatorNode* node;
    MHWRender::DisplayStatus status;
};

// Everything one frame draws; viewFit takes its points from the same three lists.
struct FrameContents {
    std::vector<SceneMesh> meshes;
    host::viewport::FrameReport items;
    std::vector<LegacyShape> legacy;

    // When all three lists are empty, renderFrame fails with nothing to draw before any OpenGL
    // work.
    bool empty() const { return meshes.empty() && items.drawn.empty() && legacy.empty(); }
};

// Paths that are not valid or are hidden are left out by collect.
bool shown(const MDagPath& path) { return path.isValid() && path.isVisible(); }

// Runs the frame driver, then lists the meshes and the locators it left to legacy drawing.
FrameContents collect()
{
    // The frame driver's items come first; its object-type exclusions then filter the walk over
    // the scene's nodes.
    FrameContents contents;
    contents.items = host::viewport::drawFrame();
    const MUint64 exclusions = host::viewport::objectTypeExclusions();
    for (const auto& node : host::allNodes()) {
        const MObject object = node->object();
        // Meshes are picked by API type, so types derived from kMesh count too; a mesh whose data
        // cannot be read or that has no polygons is skipped.
        if (MFn::isA(node->cls->apiType, MFn::kMesh)) {
            if (exclusions & MHWRender::MFrameContext::kExcludeMeshes) continue;
            MDagPath path = MDagPath::getAPathTo(object);
            if (!shown(path)) continue;
            std::shared_ptr<MeshDataImpl> data = host::meshOf(object);
            if (!data || data->polygonCounts.empty()) continue;
            contents.meshes.push_back({path, data, MHWRender::MGeometryUtilities::displayStatus(path)});
        } else if (node->cls->kind == MPxNode::kLocatorNode && node->user) {
            auto* locator = dynamic_cast<MPxLocatorNode*>(node->user.get());
            if (!locator || host::viewport::drawnByOverride(object)) continue;
            if ((exclusions & MHWRender::MFrameContext::kExcludeLocators) && locator->excludeAsLocator()) continue;
            MDagPath path = MDagPath::getAPathTo(object);
            if (!shown(path)) continue;
            contents.legacy.push_back({path, locator, MHWRender::MGeometryUtilities::displayStatus(path)});
        }
    }
    return contents;
}

// ---- Meshes as OpenGL arrays ----

struct MeshArrays {
    std::vector<GLfloat> positions;  // object space
    std::vector<GLfloat> normals;    // area-weighted vertex normals
    // A polygon of count vertices adds count - 2 triangles: a quad a, b, c, d gives a, b, c and a,
    // c, d.
    std::vector<GLuint> triangles;   // each polygon fanned from its first vertex
    // An edge shared by two polygons is listed once for each.
    std::vector<GLuint> edges;       // every polygon edge, as line pairs
};

// Flattens a mesh into arrays indexed by the mesh's own vertex numbers, so positions and normals
// line up one per vertex and the triangle and edge lists index both.
MeshArrays arraysOf(const MeshDataImpl& mesh)
{
    MeshArrays a;
    const unsigned int n = mesh.points.length();
    a.positions.reserve(3 * n);
    for (unsigned int i = 0; i < n; ++i) {
        a.positions.push_back(static_cast<GLfloat>(mesh.points[i].x));
        a.positions.push_back(static_cast<GLfloat>(mesh.points[i].y));
        a.positions.push_back(static_cast<GLfloat>(mesh.points[i].z));
    }
    std::vector<MVector> normals(n, MVector(0.0, 0.0, 0.0));
    size_t at = 0;
    // polygonConnects holds each polygon's vertex indices back to back; at walks through it by
    // each polygon's count.
    for (int count : mesh.polygonCounts) {
        const int* v = &mesh.polygonConnects[at];
        at += static_cast<size_t>(count);
        MVector area(0.0, 0.0, 0.0);  // Newell's sum: twice the polygon's area vector
        // The wrap to vertex 0 closes the loop: a unit square in the xy plane listed
        // counterclockwise sums to (0, 0, 2).
        for (int k = 0; k < count; ++k) {
            const MPoint& p = mesh.points[static_cast<unsigned int>(v[k])];
            const MPoint& q = mesh.points[static_cast<unsigned int>(v[(k + 1) % count])];
            area += MVector((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
        }
        // Adding the same unnormalised sum to each corner weights a vertex normal by the areas of
        // the polygons around it.
        for (int k = 0; k < count; ++k) {
            normals[static_cast<size_t>(v[k])] += area;
            a.edges.push_back(static_cast<GLuint>(v[k]));
            a.edges.push_back(static_cast<GLuint>(v[(k + 1) % count]));
        }
        for (int k = 1; k + 1 < count; ++k) {
            a.triangles.push_back(static_cast<GLuint>(v[0]));
            a.triangles.push_back(static_cast<GLuint>(v[k]));
            a.triangles.push_back(static_cast<GLuint>(v[k + 1]));
        }
    }
    a.normals.reserve(3 * n);
    // Normalised only after every polygon has been summed, so large polygons pull a shared
    // vertex's normal harder than small ones.
    for (const MVector& normal : normals) {
        const MVector u = normal.normal();
        a.normals.push_back(static_cast<GLfloat>(u.x));
        a.normals.push_back(static_cast<GLfloat>(u.y));
        a.normals.push_back(static_cast<GLfloat>(u.z));
    }
    return a;
}

// ---- Drawing ----

class FrameDrawer {
public:
    // samples is the supersampling factor already applied to width and height; here it only scales
    // line width and point size.
    FrameDrawer(const host::gl::Functions& gl, const host::CameraView& camera, int width, int height, int samples,
                bool wireframeOnShaded)
        : gl_(gl), camera_(camera), width_(width), height_(height), samples_(samples),
          wireframeOnShaded_(wireframeOnShaded)
    {
    }

    // Order: clear, projection and view, shaded meshes, render items, then legacy locators;
    // glFinish ends the frame so the pixels are in the caller's buffer before it reads them.
    void draw(const FrameContents& contents)
    {
        gl_.glViewport(0, 0, width_, height_);
        gl_.glClearColor(kBackground.r, kBackground.g, kBackground.b, 1.0f);
        gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl_.glEnable(GL_DEPTH_TEST);
        gl_.glDepthFunc(GL_LEQUAL);
        // Widths are in drawn pixels, so the sample count keeps them at their size after
        // downsampling.
        gl_.glLineWidth(kLineWidth * static_cast<float>(samples_));
        gl_.glPointSize(kPointSize * static_cast<float>(samples_));
        project();
        for (const SceneMesh& mesh : contents.meshes) drawMesh(mesh);
        // Depth-tested items first, so that what draws over the scene draws over them too.
        for (bool depthTest : {true, false})
            for (const auto& item : contents.items.drawn)
                if (item.depthTest == depthTest) drawItem(item);
        for (const LegacyShape& shape : contents.legacy) drawLegacy(shape);
        gl_.glFinish();
    }

private:
    // halfExtents gives half sizes at unit distance for this aspect; a perspective frustum scales
    // them by the near distance (half width 0.5 and near 0.1 give a left of -0.05), an
    // orthographic one uses them as they are.
    void project()
    {
        double halfWidth = 0.0, halfHeight = 0.0;
        camera_.halfExtents(static_cast<double>(width_) / height_, halfWidth, halfHeight);
        gl_.glMatrixMode(GL_PROJECTION);
        gl_.glLoadIdentity();
        const double n = camera_.nearClip;
        if (camera_.orthographic) {
            gl_.glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, n, camera_.farClip);
        } else {
            gl_.glFrustum(-halfWidth * n, halfWidth * n, -halfHeight * n, halfHeight * n, n, camera_.farClip);
        }
        gl_.glMatrixMode(GL_MODELVIEW);
        gl_.glLoadIdentity();
        // The headlight is placed in eye space, before the view.
        gl_.glLightfv(GL_LIGHT0, GL_POSITION, kHeadlight);
        // Kept as the modelview base: meshes and locators multiply their world matrix onto it,
        // render items are drawn under it alone.
        view_ = camera_.view();
        gl_.glLoadMatrixd(&view_.matrix[0][0]);
    }

    // Alpha is set to 1 whatever the colour holds.
    void setColor(const MColor& c) { gl_.glColor4f(c.r, c.g, c.b, 1.0f); }

    // Arrays are rebuilt from the mesh data every frame; positions are in object space, so the
    // path's inclusive matrix goes on top of the view.
    void drawMesh(const SceneMesh& mesh)
    {
        const MeshArrays a = arraysOf(*mesh.data);
        const MMatrix world = mesh.path.inclusiveMatrix();
        gl_.glPushMatrix();
        gl_.glMultMatrixd(&world.matrix[0][0]);
        gl_.glEnableClientState(GL_VERTEX_ARRAY);
        gl_.glVertexPointer(3, GL_FLOAT, 0, a.positions.data());
        // Templated meshes skip the whole lit surface pass and keep only the wireframe below.
        const bool isTemplate = templated(mesh.status);
        if (!isTemplate) {
            gl_.glEnable(GL_LIGHTING);
            gl_.glEnable(GL_LIGHT0);
            // GL_NORMALIZE rescales normals after the world matrix, which may scale the mesh.
            gl_.glEnable(GL_NORMALIZE);
            gl_.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kBlack);
            // Two-sided lighting lights the inside of open meshes with the flipped normal instead
            // of leaving it dark.
            gl_.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
            gl_.glLightfv(GL_LIGHT0, GL_AMBIENT, kWhite);
            gl_.glLightfv(GL_LIGHT0, GL_DIFFUSE, kWhite);
            gl_.glLightfv(GL_LIGHT0, GL_SPECULAR, kBlack);
            gl_.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kMeshAmbient);
            gl_.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kMeshDiffuse);
            gl_.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBlack);
            gl_.glShadeModel(GL_SMOOTH);
            gl_.glEnableClientState(GL_NORMAL_ARRAY);
            gl_.glNormalPointer(GL_FLOAT, 0, a.normals.data());
            // The wireframe drawn on the surface must win the depth test.
            gl_.glEnable(GL_POLYGON_OFFSET_FILL);
            gl_.glPolygonOffset(1.0f, 1.0f);
            gl_.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(a.triangles.size()), GL_UNSIGNED_INT,
                               a.triangles.data());
            gl_.glDisable(GL_POLYGON_OFFSET_FILL);
            gl_.glDisableClientState(GL_NORMAL_ARRAY);
            gl_.glDisable(GL_LIGHTING);
        }
        // Templated meshes show as wireframe alone; selected ones, or all when asked, get
        // their wireframe over the surface.
        if (isTemplate || wireframeOnShaded_ || mesh.status != MHWRender::kDormant) {
            // A dormant mesh that is not templated gets a wireframe only when wireframeOnShaded is
            // set.
            setColor(MHWRender::MGeometryUtilities::wireframeColor(mesh.path));
            gl_.glDrawElements(GL_LINES, static_cast<GLsizei>(a.edges.size()), GL_UNSIGNED_INT, a.edges.data());
        }
        gl_.glDisableClientState(GL_VERTEX_ARRAY);
        gl_.glPopMatrix();
    }

    // Primitives with no case here give GL_NONE, and drawItem skips those items.
    static GLenum glPrimitive(MGeometry::Primitive primitive)
    {
        switch (primitive) {
        case MGeometry::kPoints: return GL_POINTS;
        case MGeometry::kLines: return GL_LINES;
        case MGeometry::kLineStrip: return GL_LINE_STRIP;
        case MGeometry::kTriangles: return GL_TRIANGLES;
        case MGeometry::kTriangleStrip: return GL_TRIANGLE_STRIP;
        default: return GL_NONE;
        }
    }

    // The items' points are in the world already: the view alone places them.
    void drawItem(const host::viewport::DrawnItem& item)
    {
        const GLenum mode = glPrimitive(item.primitive);
        // Items without a shader or without points draw nothing.
        if (mode == GL_NONE || !item.shader || item.points.empty()) return;
        std::vector<GLfloat> positions;
        positions.reserve(3 * item.points.size());
        for (const MPoint& p : item.points) {
            positions.push_back(static_cast<GLfloat>(p.x));
            positions.push_back(static_cast<GLfloat>(p.y));
            positions.push_back(static_cast<GLfloat>(p.z));
        }
        std::vector<GLfloat> colors;
        // Per-vertex colours are used only with the stock CPV solid shader and exactly one colour
        // per point; otherwise the shader's solidColor applies, when it has four values.
        const bool perVertex = item.shader->stockShader() == MHWRender::MShaderManager::k3dCPVSolidShader &&
                               item.colors.size() == item.points.size();
        if (perVertex) {
            for (const MColor& c : item.colors) colors.insert(colors.end(), {c.r, c.g, c.b, c.a});
        } else {
            const std::vector<float> solid = item.shader->parameter("solidColor");
            if (solid.size() == 4) {
                setColor(MColor(solid[0], solid[1], solid[2], solid[3]));
            } else {
                setColor(MColor());
            }
        }
        // Depth testing follows the item and is switched back on at the end, which the items and
        // locators after it rely on.
        if (item.depthTest) {
            gl_.glEnable(GL_DEPTH_TEST);
        } else {
            gl_.glDisable(GL_DEPTH_TEST);
        }
        gl_.glEnableClientState(GL_VERTEX_ARRAY);
        gl_.glVertexPointer(3, GL_FLOAT, 0, positions.data());
        if (perVertex) {
            gl_.glEnableClientState(GL_COLOR_ARRAY);
            gl_.glColorPointer(4, GL_FLOAT, 0, colors.data());
        }
        // Strips run within one placement; lists are whole per placement anyway.
        GLint first = 0;
        // With placementSizes 3 and 4 on a line strip, vertices 0 to 2 and 3 to 6 are drawn as two
        // separate strips.
        for (size_t count : item.placementSizes) {
            gl_.glDrawArrays(mode, first, static_cast<GLsizei>(count));
            first += static_cast<GLint>(count);
        }
        gl_.glDisableClientState(GL_COLOR_ARRAY);
        gl_.glDisableClientState(GL_VERTEX_ARRAY);
        gl_.glEnable(GL_DEPTH_TEST);
    }

    // The legacy viewport's call: the shape's space current, the view's colour for its
    // status set, and the draw's own state changes kept from the frames after it.
    void drawLegacy(const LegacyShape& shape)
    {
        // Each locator gets a fresh M3dView whose display mask has the frame's exclusions removed,
        // so a draw that reads objectDisplay sees what this frame hides.
        const MUint64 exclusions = host::viewport::objectTypeExclusions();
        M3dView view;
        unsigned int display = M3dView::kDisplayEverything;
        if (exclusions & MHWRender::MFrameContext::kExcludeJoints) display &= ~M3dView::kDisplayJoints;
        if (exclusions & MHWRender::MFrameContext::kExcludeLocators) display &= ~M3dView::kDisplayLocators;
        if (exclusions & MHWRender::MFrameContext::kExcludeMeshes) display &= ~M3dView::kDisplayMeshes;
        view.setObjectDisplay(display);

        const MMatrix world = shape.path.inclusiveMatrix();
        // All server and client state and the modelview are pushed so whatever the locator's draw
        // changes is popped off before the next shape; the matrix mode is set on both sides since
        // the draw may leave another mode current.
        gl_.glPushAttrib(GL_ALL_ATTRIB_BITS);
        gl_.glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        gl_.glMatrixMode(GL_MODELVIEW);
        gl_.glPushMatrix();
        gl_.glMultMatrixd(&world.matrix[0][0]);
        gl_.glEnable(GL_DEPTH_TEST);
        setColor(MHWRender::MGeometryUtilities::wireframeColor(shape.path));
        // The draw is always asked for wireframe, with the frame's display status passed by cast
        // to the legacy enum.
        shape.node->draw(view, shape.path, M3dView::kWireFrame, static_cast<M3dView::DisplayStatus>(shape.status));
        gl_.glMatrixMode(GL_MODELVIEW);
        gl_.glPopMatrix();
        gl_.glPopClientAttrib();
        gl_.glPopAttrib();
    }

    // References: the drawer must not outlive the functions and camera renderFrame hands it.
    const host::gl::Functions& gl_;
    const host::CameraView& camera_;
    MMatrix view_;
    int width_;
    int height_;
    int samples_;
    bool wireframeOnShaded_;
};

// Averages each samples x samples block of the drawn pixels into one.
void downsample(const std::vector<unsigned char>& drawn, int samples, host::render::Image& image)
{
    // drawn is width x samples by height x samples pixels; each channel becomes the rounded mean:
    // with samples 2, values 10, 11, 11 and 11 sum to 43 and (43 + 2) / 4 gives 11.
    const int drawnWidth = image.width * samples;
    const int n = samples * samples;
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int sy = 0; sy < samples; ++sy)
                    for (int sx = 0; sx < samples; ++sx)
                        sum += drawn[(static_cast<size_t>(y * samples + sy) * drawnWidth + x * samples + sx) * 4 + c];
                image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + c] =
                    static_cast<unsigned char>((sum + n / 2) / n);
            }
        }
    }
}

// A plain kFailure with a message, for failures that are not bad input from the caller.
MStatus failure(const std::string& text) { return MStatus(MS::kFailure, text); }

// ---- Framing ----

// The names and every DAG node below them; null set (everything) when none are named.
MStatus framedNodes(const std::vector<std::string>& objects, std::set<const NodeImpl*>& nodes)
{
    // Each name is expanded depth-first over dagChildren; an unknown name stops with
    // kInvalidParameter, leaving nodes partly filled, and a node reached from two names is stored
    // once.
    for (const std::string& name : objects) {
        std::shared_ptr<NodeImpl> node = host::findNode(name);
        if (!node) return MStatus(MS::kInvalidParameter, "No object matches name: " + name);
        std::vector<std::shared_ptr<NodeImpl>> pending{node};
        while (!pending.empty()) {
            std::shared_ptr<NodeImpl> next = pending.back();
            pending.pop_back();
            nodes.insert(next.get());
            for (const auto& child : host::dagChildren(*next)) pending.push_back(child);
        }
    }
    return MS::kSuccess;
}

// The world points of what the frame draws, of the chosen nodes only when some are named.
std::vector<MPoint> drawnPoints(const FrameContents& contents, const std::set<const NodeImpl*>& chosen)
{
    // An empty set means nothing was named, so every drawn thing is wanted.
    auto wanted = [&](const MObject& node) {
        return chosen.empty() || chosen.count(host::nodeOf(node).get()) != 0;
    };
    std::vector<MPoint> points;
    for (const SceneMesh& mesh : contents.meshes) {
        if (!wanted(mesh.path.node())) continue;
        const MMatrix world = mesh.path.inclusiveMatrix();
        // Every mesh vertex is taken in world space, so framing follows the shape itself rather
        // than a box.
        for (unsigned int i = 0; i < mesh.data->points.length(); ++i) points.push_back(mesh.data->points[i] * world);
    }
    // Items are matched to nodes by name and their points are taken as they are; an item whose
    // name finds no node is left out.
    for (const auto& item : contents.items.drawn) {
        std::shared_ptr<NodeImpl> node = host::findNode(item.node);
        if (!node || !wanted(node->object())) continue;
        points.insert(points.end(), item.points.begin(), item.points.end());
    }
    // A locator adds its origin and, when bounded, the eight corners of its object-space box in
    // world space; bits 1, 2 and 4 of corner choose max or min for x, y and z, so corner 5 is
    // (max.x, min.y, max.z).
    for (const LegacyShape& shape : contents.legacy) {
        if (!wanted(shape.path.node())) continue;
        const MMatrix world = shape.path.inclusiveMatrix();
        points.push_back(MPoint(0.0, 0.0, 0.0) * world);
        if (shape.node->isBounded()) {
            const MBoundingBox box = shape.node->boundingBox();
            for (int corner = 0; corner < 8; ++corner) {
                const MPoint p((corner & 1) ? box.max().x : box.min().x, (corner & 2) ? box.max().y : box.min().y,
                               (corner & 4) ? box.max().z : box.min().z);
                points.push_back(p * world);
            }
        }
    }
    return points;
}

}  // namespace

namespace host {
namespace render {

MColor backgroundColor() { return kBackground; }

// Row-major, top row first, four bytes a pixel; x must lie in 0 to width - 1 and y in 0 to height
// - 1, as nothing here checks them.
MColor Image::at(int x, int y) const
{
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return MColor(rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f);
}

// Passes on to the OpenGL layer so users of the render interface can make the next frame's context
// fail.
void failNextContext() { gl::failNextContext(); }

// Size, camera and scene are checked before the lock and any OpenGL work, and image is written
// only once the frame has drawn without error.
MStatus renderFrame(const FrameOptions& options, Image& image)
{
    if (options.width < kMinImageSide || options.height < kMinImageSide || options.width > kMaxImageSide ||
        options.height > kMaxImageSide) {
        return MStatus(MS::kInvalidParameter, "the image must be " + std::to_string(kMinImageSide) + " to " +
                                                  std::to_string(kMaxImageSide) + " pixels on a side, not " +
                                                  std::to_string(options.width) + " x " +
                                                  std::to_string(options.height));
    }
    CameraView camera;
    std::string why;
    if (!findCamera(options.camera, camera, &why)) return MStatus(MS::kInvalidParameter, why);

    const FrameContents contents = collect();
    if (contents.empty()) return failure("nothing to draw: the scene shows no mesh, render item or locator");

    // An 800 x 600 image is drawn at 1600 x 1200; a side above 2048 draws the frame at its own
    // size with samples 1.
    const int samples =
        std::max(options.width, options.height) <= kMaxSupersampledSide ? kSupersample : 1;
    const int width = options.width * samples;
    const int height = options.height * samples;
    std::vector<unsigned char> drawn(static_cast<size_t>(width) * height * 4);

    // The lock covers beginFrame through endFrame, so the saved previous context is never mixed
    // between two threads.
    std::lock_guard<std::mutex> lock(renderMutex());
    const gl::Functions* functions = gl::beginFrame(drawn.data(), width, height, &why);
    if (!functions) return failure(why);
    FrameDrawer(*functions, camera, width, height, samples, options.wireframeOnShaded).draw(contents);
    // Read while the context is still current; endFrame comes before the error return so the
    // previous context is restored either way.
    const GLenum error = functions->glGetError();
    gl::endFrame();
    if (error != GL_NO_ERROR) return failure("OSMesa reported OpenGL error " + std::to_string(error));

    image.width = options.width;
    image.height = options.height;
    downsample(drawn, samples, image);
    return MS::kSuccess;
}

// Maps a world point to pixels with y downward, matching the projection draw uses; false for an
// unknown camera, a size of zero or less, or a perspective point at or behind the eye, as the view
// looks down -z. With half width 0.5, width 100 and a view point (0.25, 0, -1), x is 75.
bool project(const std::string& cameraName, const MPoint& world, int width, int height, double& x, double& y)
{
    CameraView camera;
    if (!findCamera(cameraName, camera) || width <= 0 || height <= 0) return false;
    const MPoint p = world * camera.view();
    double halfWidth = 0.0, halfHeight = 0.0;
    camera.halfExtents(static_cast<double>(width) / height, halfWidth, halfHeight);
    double u = p.x, v = p.y;
    if (!camera.orthographic) {
        if (p.z >= 0.0) return false;
        u = p.x / -p.z;
        v = p.y / -p.z;
    }
    x = (u / halfWidth + 1.0) * 0.5 * width;
    y = (1.0 - v / halfHeight) * 0.5 * height;
    return true;
}

MStatus viewFit(const std::string& cameraName, const std::vector<std::string>& objects, double fitFactor)
{
    // Written as a negated test so a NaN factor is rejected too.
    if (!(fitFactor > 0.0 && fitFactor <= 1.0)) return MStatus(MS::kInvalidParameter, "the fit factor must be above 0 and at most 1");
    CameraView camera;
    std::string why;
    if (!findCamera(cameraName, camera, &why)) return MStatus(MS::kInvalidParameter, why);
    std::set<const NodeImpl*> chosen;
    MStatus status = framedNodes(objects, chosen);
    if (!status) return status;
    // collect runs the frame driver, so framing sees the same items a rendered frame would draw.
    const std::vector<MPoint> points = drawnPoints(collect(), chosen);
    if (points.empty()) return failure("nothing to frame");

    const MVector forward = camera.forward();
    const CameraAttributes& a = cameraAttributes();
    // A fit factor of 1 fills 95 percent of the view; smaller factors leave a wider border.
    const double fill = fitFactor * kFrameFill;
    MPoint eye;
    double farthest = 0.0;
    if (camera.orthographic) {
        // The view slides across to centre the objects' extent and keeps its distance,
        // unless that would put an object before the near plane; the width takes the extent.
        const MMatrix view = camera.view();
        MBoundingBox box;
        for (const MPoint& p : points) box.expand(p * view);
        const MPoint low = box.min(), high = box.max();
        // The view looks down -z, so the highest z is the nearest point: with nearClip 0.1 and
        // nearest 0.05, back is 0.15 and that point ends up 0.2 away, twice the near clip.
        const double nearest = -high.z;
        const double back = std::max(0.0, 2.0 * camera.nearClip - nearest);
        MMatrix slide;  // camera space to world, moved to the middle of the extent
        // Row 3 holds the translation, as points are multiplied on the left (p * world); the eye
        // is camera-space (cx, cy, back) carried into the world.
        slide(3, 0) = 0.5 * (low.x + high.x);
        slide(3, 1) = 0.5 * (low.y + high.y);
        slide(3, 2) = back;
        eye = MPoint(0.0, 0.0, 0.0) * slide * camera.world;
        farthest = -low.z + back;
        const double filmAspect = camera.filmWidth / camera.filmHeight;
        // The width covers the x extent or the y extent widened by the film aspect, whichever is
        // larger, divided by fill: extents 4 by 3, aspect 1.5 and fill 0.95 give max(4, 4.5) /
        // 0.95, about 4.74.
        const double width = std::max({high.x - low.x, (high.y - low.y) * filmAspect, kMinFitRadius}) / fill;
        MStatus status = MPlug(camera.shape, a.orthographicWidth).setValue(width);
        if (!status) return status;
    } else {
        // The view keeps its direction and looks at the middle of the objects' box, from
        // the nearest distance at which every object is inside the gate's angles.
        MBoundingBox box;
        for (const MPoint& p : points) box.expand(p);
        const MPoint centre = box.center();
        double halfWidth = 0.0, halfHeight = 0.0;
        camera.gateHalfExtents(halfWidth, halfHeight);
        halfWidth *= fill;
        halfHeight *= fill;
        const MMatrix turn = camera.view();  // directions only: the translation plays no part
        double distance = 2.0 * camera.nearClip;
        double deepest = 0.0;
        for (const MPoint& p : points) {
            // Each point needs distance at least |x| / halfWidth + z to stay inside the narrowed
            // gate: with halfWidth 0.5, a point 1 to the right at the centre's depth needs 2; each
            // point also stays twice the near clip away.
            const MVector d = (p - centre) * turn;  // x right, y up, -z along the view
            distance = std::max({distance, std::fabs(d.x) / halfWidth + d.z, std::fabs(d.y) / halfHeight + d.z,
                                 2.0 * camera.nearClip + d.z});
            // How far behind the centre the farthest point lies, so the far distance is distance
            // plus this.
            deepest = std::max(deepest, -d.z);
        }
        // The eye backs away from the centre along the unchanged view direction.
        eye = centre - forward * distance;
        farthest = distance + deepest;
    }
    // The far plane only moves outward, and then to 1.5 times what is needed: a farthest of 200
    // with farClip 100 sets 300.
    if (farthest > camera.farClip) {
        MStatus status = MPlug(camera.shape, a.farClipPlane).setValue(farthest * kFarClipMargin);
        if (!status) return status;
    }
    if (camera.transform.isNull()) return failure("the camera has no transform to move");
    // Only the world translation changes; the rotation, and so the view direction, stays as it
    // was.
    return MFnTransform(camera.transform).setTranslation(MVector(eye.x, eye.y, eye.z), MSpace::kWorld);
}

}  // namespace render
}  // namespace host
