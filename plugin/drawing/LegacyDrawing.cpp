/*
 * Draws the plugin's locator shapes in the legacy viewport with fixed-function OpenGL: two
 * wire-sphere glyphs built once at load, a socket box turned towards a bone axis, and a bone drawn
 * as sampled Bezier curves with optional radius rings. Each draw wraps its work in the view's
 * beginGL/endGL and pushes the attribute, client and matrix state it changes, so nothing carries
 * into the view's own drawing. Bone segments come from read_bezier_array_handle through a handle
 * lent for the length of the read.
 */
#include "plugin/drawing/LegacyDrawing.h"

#include "plugin/drawing/BezierArrayHandle.h"
#include "plugin/drawing/TendrixBoneShape.h"

#include "core/bezier.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MColor.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MMatrix.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kGlyphRadius = 1.0;
constexpr int kGlyphSegments = 12;
constexpr unsigned int kRebindActiveColorIndex = 18;
constexpr double kRebindDormantRed = 0.66;
constexpr int kCurveSamplesPerSegment = 10;
// Must stay 1 / kCurveSamplesPerSegment: the 10 samples per segment run t = 0 .. 0.9, and t = 1 is
// left to the final end point.
constexpr double kCurveSampleStep = 0.1;
constexpr int kRingsPerSegment = 3;
// Must stay 1 / kRingsPerSegment so the rings fall at t = 0, 1/3 and 2/3.
constexpr double kRingStep = 0.3333333333333333;
constexpr int kRingVertices = 16;

WireSphereGlyph makeWireSphereGlyph()
{
    WireSphereGlyph glyph;
    buildWireSphereGlyph(&glyph, kGlyphRadius, kGlyphSegments);
    return glyph;
}

// Both are built during static initialisation of the library, before any draw runs; the accessors
// below return these objects by reference.
const WireSphereGlyph jointGlyph = makeWireSphereGlyph();
const WireSphereGlyph boneCVGlyph = makeWireSphereGlyph();

// The socket box: both square faces complete, vertical edges only on the -X side.
const GLdouble socketTop[4][3] = {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}};
const GLdouble socketBottom[4][3] = {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}};
const GLdouble socketVerticals[4][3] = {{-1, 1, -1}, {-1, -1, -1}, {-1, 1, 1}, {-1, -1, 1}};
const GLushort socketIndices[4] = {0, 1, 2, 3};

// Expects GL_VERTEX_ARRAY enabled by the caller; vertices are three doubles each, chosen by count
// unsigned short indices.
void drawIndexedArray(GLenum mode, const GLdouble* vertices, GLsizei count, const GLushort* indices)
{
    glVertexPointer(3, GL_DOUBLE, 0, vertices);
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

// The colour doubles as the end point, so (1, 0, 0) draws a red unit line along +X.
void drawAxisLine(float r, float g, float b)
{
    glColor3f(r, g, b);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(r, g, b);
    glEnd();
}

// The rotation that turns the socket's open +X side towards the bone axis.
void rotateToBoneAxis(int boneAxis)
{
    // Turns +X onto: 1 +Y (90° about Z), 2 +Z (-90° about Y), 3 -X, 4 -Y, 5 -Z; 0 and any other
    // value leave it on +X.
    switch (boneAxis) {
    case 1: glRotatef(90.0f, 0.0f, 0.0f, 1.0f); break;
    case 2: glRotatef(-90.0f, 0.0f, 1.0f, 0.0f); break;
    case 3: glRotatef(180.0f, 0.0f, 0.0f, 1.0f); break;
    case 4: glRotatef(-90.0f, 0.0f, 0.0f, 1.0f); break;
    case 5: glRotatef(90.0f, 0.0f, 1.0f, 0.0f); break;
    default: break;
    }
}

void curveVertex(const C_CUBIC_BEZIER* segment, double t)
{
    C_POINT p;
    get_bezier_point(&p, segment, t);
    glVertex3d(p.x, p.y, p.z);
}

bool showsJoints(const M3dView& view)
{
    return (view.objectDisplay() & M3dView::kDisplayJoints) != 0;
}

}  // namespace

void buildWireSphereGlyph(WireSphereGlyph* glyph, double radius, int segmentCount)
{
    // Zero-filling first leaves each circle's unused axis at 0, since the loop writes only two
    // coordinates per vertex.
    for (auto& circle : glyph->circles) circle.assign(static_cast<size_t>(segmentCount) * 3, 0.0);
    glyph->indices.resize(static_cast<size_t>(segmentCount));
    for (int i = 0; i < segmentCount; ++i) {
        // With 12 segments the step is 30°; segmentCount must stay within unsigned short range for
        // the index list.
        const double theta = i * kTwoPi / segmentCount;
        const double s = radius * std::sin(theta);
        const double c = radius * std::cos(theta);
        double* xy = &glyph->circles[0][3 * i];
        double* yz = &glyph->circles[1][3 * i];
        double* xz = &glyph->circles[2][3 * i];
        xy[0] = s;
        xy[1] = c;
        yz[1] = s;
        yz[2] = c;
        xz[0] = s;
        xz[2] = c;
        glyph->indices[i] = static_cast<unsigned short>(i);
    }
}

const WireSphereGlyph& jointWireSphereGlyph() { return jointGlyph; }
const WireSphereGlyph& boneCVWireSphereGlyph() { return boneCVGlyph; }

void setRebindModeGLColor(M3dView& view, M3dView::DisplayStatus status, bool rebind)
{
    if (!rebind) return;
    if (status == M3dView::kDormant) {
        glColor4d(kRebindDormantRed, 0.0, 0.0, 1.0);
        return;
    }
    const MColor color = view.colorAtIndex(kRebindActiveColorIndex, M3dView::kActiveColors);
    glColor4f(color.r, color.g, color.b, 1.0f);
}

void drawWireSphereLegacy(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status,
                          const WireSphereGlyph& glyph, double radius, bool rebind)
{
    view.beginGL();
    // GL_CURRENT_BIT saves the colour set below and GL_DEPTH_BUFFER_BIT the depth-test flag, both
    // restored by glPopAttrib.
    glPushAttrib(GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    setRebindModeGLColor(view, status, rebind);

    glPushMatrix();
    const float scale = static_cast<float>(radius);
    // Scaling the matrix rather than the vertices lets one unit glyph serve every radius and
    // stretches the unit axis lines to the same length.
    glScalef(scale, scale, scale);
    const GLsizei count = static_cast<GLsizei>(glyph.indices.size());
    for (const auto& circle : glyph.circles) drawIndexedArray(GL_LINE_LOOP, circle.data(), count, glyph.indices.data());
    drawAxisLine(1.0f, 0.0f, 0.0f);
    drawAxisLine(0.0f, 1.0f, 0.0f);
    drawAxisLine(0.0f, 0.0f, 1.0f);
    glPopMatrix();

    glPopClientAttrib();
    glPopAttrib();
    view.endGL();
}

void drawSocketGlyphLegacy(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status,
                           bool rebind, double scale, int boneAxis)
{
    view.beginGL();
    glPushAttrib(GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushMatrix();
    const float s = static_cast<float>(scale);
    glScalef(s, s, s);
    rotateToBoneAxis(boneAxis);

    glDisable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    setRebindModeGLColor(view, status, rebind);
    drawIndexedArray(GL_LINE_LOOP, &socketTop[0][0], 4, socketIndices);
    drawIndexedArray(GL_LINE_LOOP, &socketBottom[0][0], 4, socketIndices);
    drawIndexedArray(GL_LINES, &socketVerticals[0][0], 4, socketIndices);

    glPopClientAttrib();
    glPopAttrib();
    glPopMatrix();
    view.endGL();
}

void drawRadiusRingsLegacy(double radius, const C_CUBIC_BEZIER* segments, int segmentCount)
{
    if (segmentCount < 1) return;
    for (int i = 0; i < segmentCount; ++i) {
        for (int j = 0; j < kRingsPerSegment; ++j) {
            glPushMatrix();
            // The circle drawn below lies in the ring's local YZ plane; radiusRingMatrix places it
            // on segment i at t = j/3 for the given radius.
            const MMatrix ring = radiusRingMatrix(segments[i], j * kRingStep, radius);
            glMultMatrixd(&ring.matrix[0][0]);
            glBegin(GL_LINE_LOOP);
            for (int k = 0; k < kRingVertices; ++k) {
                const double theta = k * kTwoPi / kRingVertices;
                glVertex3f(0.0f, static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta)));
            }
            glEnd();
            glPopMatrix();
        }
    }
}

void draw_bone_shape(M3dView* view, const MDagPath* path, M3dView::DisplayStyle, M3dView::DisplayStatus status,
                     const MObject* const* attributes, MPxNode* node, bool rebind)
{
    if (view == nullptr || path == nullptr || attributes == nullptr || node == nullptr) return;
    if (!showsJoints(*view)) return;

    MDataBlock block = node->forceCache();
    MArrayDataHandle beziers = block.inputArrayValue(*attributes[kBoneShapeBeziers]);
    C_CUBIC_BEZIER* segments = nullptr;
    int count = 0;
    // The lend must be in scope during the read, which refuses unregistered handles; it is
    // released when the function returns.
    const LentArrayHandle lent(&beziers);
    // On failure the reader has either left segments null or freed the buffer, so returning here
    // releases nothing.
    if (read_bezier_array_handle(&segments, &count, &beziers, attributes[kBoneShapeControlPoint1],
                                 attributes[kBoneShapeControlPoint2], attributes[kBoneShapeControlPoint3],
                                 attributes[kBoneShapeControlPoint4]) != TENDRIX_NO_ERROR)
        return;

    view->beginGL();
    glPushAttrib(GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    setRebindModeGLColor(*view, status, rebind);

    // The segments are world positions: undo the shape's own placement.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Multiplied onto the modelview the view already set for the shape, so points given in world
    // space land where they belong.
    const MMatrix worldInverse = path->inclusiveMatrixInverse();
    glMultMatrixd(&worldInverse.matrix[0][0]);

    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < kCurveSamplesPerSegment; ++j) curveVertex(&segments[i], j * kCurveSampleStep);
    // Ends the strip at the last segment's t = 1; count is at least 1 after a successful read. Two
    // segments give 2 × 10 + 1 = 21 vertices.
    curveVertex(&segments[count - 1], 1.0);
    glEnd();

    // The rings are drawn under the same inverse matrix, so they are placed in world space too.
    if (block.inputValue(*attributes[kBoneShapeDrawJointChainRadius]).asBool())
        drawRadiusRingsLegacy(block.inputValue(*attributes[kBoneShapeJointChainRadius]).asDouble(), segments, count);

    glPopMatrix();
    glPopAttrib();
    view->endGL();
    free_buffer(segments);
}
