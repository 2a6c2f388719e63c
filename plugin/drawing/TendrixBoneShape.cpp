/*
 * Defines the bone locator node's attributes and legacy draw, plus the helper that places a radius
 * ring on a Bezier segment. Segment data lives on beziers, an array of compounds whose four
 * children are three-distance control points. boneMatrix, jointChainRadius and
 * drawJointChainRadius sit beside it. The legacy draw passes every handle to draw_bone_shape
 * through boneShapeAttributeTable. The Viewport 2.0 override reads the same attributes itself and
 * calls radiusRingMatrix once for each ring instance.
 */
#include "plugin/drawing/TendrixBoneShape.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/drawing/LegacyDrawing.h"
#include "plugin/shell/ProcessFlags.h"
#include "plugin/shell/Status.h"
#include "plugin/drawing/ViewportResources.h"

#include "core/bezier.h"

#include <maya/MFnCompoundAttribute.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

const MTypeId TendrixBoneShape::id(0x111B67, 1);
const MString TendrixBoneShape::typeName("TendrixBoneShape");
const MString TendrixBoneShape::drawDbClassification("drawdb/subscene/TendrixBoneShape");
const MString TendrixBoneShape::drawRegistrantId("TendrixPlugin");
const MString TendrixBoneShape::beziersLinesItemName("TendrixBoneShapeBeziersLines");
const MString TendrixBoneShape::radiusIndicatorItemName("TendrixBoneShapeRadiusIndicator");

MObject TendrixBoneShape::boneMatrix;
MObject TendrixBoneShape::jointChainRadius;
MObject TendrixBoneShape::drawJointChainRadius;
MObject TendrixBoneShape::controlPoint1, TendrixBoneShape::controlPoint1X, TendrixBoneShape::controlPoint1Y,
    TendrixBoneShape::controlPoint1Z;
MObject TendrixBoneShape::controlPoint2, TendrixBoneShape::controlPoint2X, TendrixBoneShape::controlPoint2Y,
    TendrixBoneShape::controlPoint2Z;
MObject TendrixBoneShape::controlPoint3, TendrixBoneShape::controlPoint3X, TendrixBoneShape::controlPoint3Y,
    TendrixBoneShape::controlPoint3Z;
MObject TendrixBoneShape::controlPoint4, TendrixBoneShape::controlPoint4X, TendrixBoneShape::controlPoint4Y,
    TendrixBoneShape::controlPoint4Z;
MObject TendrixBoneShape::beziers;

const MObject* const TendrixBoneShape::boneShapeAttributeTable[8] = {
    &TendrixBoneShape::beziers,       &TendrixBoneShape::controlPoint1,    &TendrixBoneShape::controlPoint2,
    &TendrixBoneShape::controlPoint3, &TendrixBoneShape::controlPoint4,    &TendrixBoneShape::boneMatrix,
    &TendrixBoneShape::jointChainRadius, &TendrixBoneShape::drawJointChainRadius};

void* TendrixBoneShape::creator() { return new TendrixBoneShape(); }

// There is no dirty-plug callback to remove here, because the override reads every input again in
// requiresUpdate. Only the registry entry for this node is cleared.
TendrixBoneShape::~TendrixBoneShape() { unregisterShapeOverride(thisMObject()); }

MStatus TendrixBoneShape::initialize()
{
    const AttrInput input;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(createMatrixAttribute(boneMatrix, add, "boneMatrix", "bm", AttrNonKeyableInput()));
    TENDRIX_CHECK_STATUS(
        createDistanceAttribute(jointChainRadius, add, "jointChainRadius", "jcr", 1.0, input, 0.001));
    TENDRIX_CHECK_STATUS(
        createBoolAttribute(drawJointChainRadius, add, "drawJointChainRadius", "djcr", true, AttrChannelBoxInput()));
    TENDRIX_CHECK_STATUS(createDistance3Attribute(controlPoint1, controlPoint1X, controlPoint1Y, controlPoint1Z, add,
                                                  "controlPoint1", "cp1", input));
    TENDRIX_CHECK_STATUS(createDistance3Attribute(controlPoint2, controlPoint2X, controlPoint2Y, controlPoint2Z, add,
                                                  "controlPoint2", "cp2", input));
    TENDRIX_CHECK_STATUS(createDistance3Attribute(controlPoint3, controlPoint3X, controlPoint3Y, controlPoint3Z, add,
                                                  "controlPoint3", "cp3", input));
    TENDRIX_CHECK_STATUS(createDistance3Attribute(controlPoint4, controlPoint4X, controlPoint4Y, controlPoint4Z, add,
                                                  "controlPoint4", "cp4", input));

    // The compound is built after its four children exist, because addChild takes their attribute
    // objects. Each array element then holds one cubic segment as p1..p4 in child order.
    MStatus status;
    MFnCompoundAttribute compound;
    beziers = compound.create("beziers", "bzs", &status);
    TENDRIX_CHECK_STATUS(status);
    for (const MObject* child : {&controlPoint1, &controlPoint2, &controlPoint3, &controlPoint4})
        TENDRIX_CHECK_STATUS(compound.addChild(*child));
    // The array input characteristics go on the compound, not on its children.
    AttrArrayInput().apply(compound);
    TENDRIX_CHECK_STATUS(addAttribute(beziers));
    return MS::kSuccess;
}

void TendrixBoneShape::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                            M3dView::DisplayStatus status)
{
    // The table passes the handles in a fixed order, so adding or reordering attributes means
    // changing the table and draw_bone_shape together.
    draw_bone_shape(&view, &path, style, status, boneShapeAttributeTable, this, getRebindMode());
}

// Samples the point and tangent at t, then puts scale, rotation and translation into one
// MTransformationMatrix. The result therefore scales, then turns, then moves. For t = 0 the ring
// sits on p1 and faces along the start tangent.
MMatrix radiusRingMatrix(const C_CUBIC_BEZIER& segment, double t, double radius)
{
    C_POINT p;
    C_VECTOR v;
    get_bezier_point(&p, &segment, t);
    get_bezier_tangent(&v, &segment, t);
    MTransformationMatrix placement;
    placement.setTranslation(MVector(p.x, p.y, p.z), MSpace::kTransform);
    // The quaternion is the rotation that takes the X axis onto the tangent, so the unit ring's YZ
    // plane ends up perpendicular to the segment.
    placement.rotateTo(MQuaternion(MVector::xAxis, MVector(v.x, v.y, v.z)), MSpace::kTransform);
    // The scale is uniform: a radius of 1.0 leaves the unit ring as it is, and 0.5 halves it.
    const double scale[3] = {radius, radius, radius};
    placement.setScale(scale, MSpace::kTransform);
    return placement.asMatrix();
}
