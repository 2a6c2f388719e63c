#pragma once
// Drawing of the locator shapes in the legacy viewport: OpenGL 1.x immediate mode and
// client-side vertex arrays between the view's beginGL and endGL. Every draw pushes and pops
// the state it changes and keeps nothing between draws.
#include "core/export.h"
#include "core/records.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>

#include <vector>

// Three circles of a sphere (in the XY, YZ and XZ planes), each a vertex array of x, y, z
// doubles, sharing one index list 0 .. n-1.
struct WireSphereGlyph {
    std::vector<double> circles[3];
    std::vector<unsigned short> indices;
};

void buildWireSphereGlyph(WireSphereGlyph* glyph, double radius, int segmentCount);

// Built at library load with radius 1 and 12 segments: one for the joint shape, one for the
// bone-CV shape.
const WireSphereGlyph& jointWireSphereGlyph();
const WireSphereGlyph& boneCVWireSphereGlyph();

// In rebind mode: dark red for a dormant shape, active colour 18 of the view otherwise.
// Outside rebind mode the current colour stays.
void setRebindModeGLColor(M3dView& view, M3dView::DisplayStatus status, bool rebind);

// The glyph scaled by `radius`, with red, green and blue axis lines of the same length.
void drawWireSphereLegacy(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                          M3dView::DisplayStatus status, const WireSphereGlyph& glyph, double radius, bool rebind);

// The socket box (open on its +X side) scaled by `scale` and turned so its open side faces
// the bone axis (0 +X .. 5 -Z).
void drawSocketGlyphLegacy(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                           M3dView::DisplayStatus status, bool rebind, double scale, int boneAxis);

// Three rings of `radius` per segment, at t = 0, 1/3 and 2/3, perpendicular to the curve.
void drawRadiusRingsLegacy(double radius, const C_CUBIC_BEZIER* segments, int segmentCount);

// Number of entries of the bone shape's attribute table, and their places.
enum BoneShapeAttribute {
    kBoneShapeBeziers,
    kBoneShapeControlPoint1,
    kBoneShapeControlPoint2,
    kBoneShapeControlPoint3,
    kBoneShapeControlPoint4,
    kBoneShapeBoneMatrix,
    kBoneShapeJointChainRadius,
    kBoneShapeDrawJointChainRadius,
    kBoneShapeAttributeCount
};

// The bone shape's legacy draw: the world-space Bezier segments of the node's `beziers`
// array as one line strip (10 points per segment and the end point), and the radius rings
// when asked. A bone with no segment or a degenerate one is not drawn. The display style is
// not used.
TENDRIX_EXPORT void draw_bone_shape(M3dView* view, const MDagPath* path, M3dView::DisplayStyle style,
                                    M3dView::DisplayStatus status, const MObject* const* attributes, MPxNode* node,
                                    bool rebind);
