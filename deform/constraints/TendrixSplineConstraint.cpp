/*
 * Places a transform on a spline at a chosen bone param. compute accepts only the translate and
 * rotate outputs and their children, and leaves the work to place. place works on a private copy
 * of the incoming spline. It clamps the param to the chain, takes the point, frame and twist
 * there, and carries the result through the spline's world matrix into the parent's space. It then
 * splits it into translate and rotate around the rider's pivot, pivot translation, rotate axis and
 * joint orient. When place fails, compute writes zero outputs and reports the code. chainTwist
 * picks between linear frame-data twist and a sum of two scratch twist curves.
 */
#include "deform/constraints/TendrixSplineConstraint.h"

#include "core/deform_field.h"
#include "core/records.h"
#include "core/spline.h"
#include "core/spline_frames.h"
#include "core/vecmath.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/NumberText.h"
#include "plugin/shell/Status.h"
#include "plugin/rig/TendrixSplineData.h"

#include <maya/MEulerRotation.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <cstdio>

const MTypeId TendrixSplineConstraint::id(0x111B92, 16);
const MString TendrixSplineConstraint::typeName("TendrixSplineConstraint");

// Bone param along the chain where the rider sits; place clamps it to the range 0 to num_bones
// before use.
MObject TendrixSplineConstraint::parameter;
MObject TendrixSplineConstraint::splineIn;
MObject TendrixSplineConstraint::twistInterpolationType;
MObject TendrixSplineConstraint::constraintParentInverseMatrix;
MObject TendrixSplineConstraint::constraintRotatePivot;
MObject TendrixSplineConstraint::constraintRotatePivotX;
MObject TendrixSplineConstraint::constraintRotatePivotY;
MObject TendrixSplineConstraint::constraintRotatePivotZ;
MObject TendrixSplineConstraint::constraintRotatePivotTranslate;
MObject TendrixSplineConstraint::constraintRotatePivotTranslateX;
MObject TendrixSplineConstraint::constraintRotatePivotTranslateY;
MObject TendrixSplineConstraint::constraintRotatePivotTranslateZ;
MObject TendrixSplineConstraint::constraintJointOrient;
MObject TendrixSplineConstraint::constraintJointOrientX;
MObject TendrixSplineConstraint::constraintJointOrientY;
MObject TendrixSplineConstraint::constraintJointOrientZ;
MObject TendrixSplineConstraint::constraintRotateAxis;
MObject TendrixSplineConstraint::constraintRotateAxisX;
MObject TendrixSplineConstraint::constraintRotateAxisY;
MObject TendrixSplineConstraint::constraintRotateAxisZ;
MObject TendrixSplineConstraint::constraintRotateOrder;
MObject TendrixSplineConstraint::constraintTranslate;
MObject TendrixSplineConstraint::constraintTranslateX;
MObject TendrixSplineConstraint::constraintTranslateY;
MObject TendrixSplineConstraint::constraintTranslateZ;
MObject TendrixSplineConstraint::constraintRotate;
MObject TendrixSplineConstraint::constraintRotateX;
MObject TendrixSplineConstraint::constraintRotateY;
MObject TendrixSplineConstraint::constraintRotateZ;

namespace {

// A failed attribute step, on standard output and on the error display.
MStatus reportAttributeError(const MStatus& status, const char* longName)
{
    // Reports the status code as an integer together with the host's error text and the long name
    // of the attribute that failed, so each failure names its step.
    const MString text = status.errorString();
    const int code = static_cast<int>(status.statusCode());
    std::printf("Tendrix Error %d %s; %s\n", code, text.asChar(), longName);
    // Flushing pushes the printed line out at once instead of leaving it in the stdout buffer.
    std::fflush(stdout);
    MGlobal::displayError(MString("Tendrix Error ") + code + " " + text + "; " + longName);
    return status;
}

// Reports and returns a failed attribute step from the enclosing initialize.
#define TENDRIX_CHECK_ATTRIBUTE(status, longName)                                                \
    do {                                                                                         \
        const MStatus tendrixAttributeStatus = (status);                                         \
        if (!tendrixAttributeStatus) return reportAttributeError(tendrixAttributeStatus, longName); \
    } while (false)

// The chain's twist at bone param b (spline param u) by the given interpolation.
int chainTwist(double* out, C_PIECEWISE_SPLINE* spline, short interpolation, double b, double u)
{
    // Linear interpolation reads the twist straight from the spline's frame data at both params;
    // every other interpolation value takes the curve path below, which uses only the spline param
    // u.
    if (interpolation == TWIST_INTERPOLATION_LINEAR) return get_frame_data_twist(out, spline, b, u);
    // Scratch curves: freeing one that was never built frees nothing.
    C_PIECEWISE_SPLINE jointTwist, attrTwist;
    init_spline(&jointTwist);
    init_spline(&attrTwist);
    // Each step runs only when the one before succeeded, so the returned code is that of the first
    // failing step. Both scratch curves are freed on every path.
    int code = build_joint_twist_spline(&jointTwist, spline);
    if (code == TENDRIX_NO_ERROR) code = build_attr_twist_spline(&attrTwist, spline);
    if (code == TENDRIX_NO_ERROR) code = sum_twist_curves_at_param(out, spline, &jointTwist, &attrTwist, u);
    free_spline(&jointTwist);
    free_spline(&attrTwist);
    return code;
}

}  // namespace

void* TendrixSplineConstraint::creator() { return new TendrixSplineConstraint(); }

TendrixSplineConstraint::~TendrixSplineConstraint() = default;

MStatus TendrixSplineConstraint::initialize()
{
    const AttrInput input;
    const AttrChannelBoxInput channelBoxInput;
    const AttrOutput output;
    const AddAttributeFn add = MPxNode::addAttribute;

    // Each step goes through TENDRIX_CHECK_ATTRIBUTE, so a failure returns at once with its long
    // name printed and displayed, and later attributes are not created.
    TENDRIX_CHECK_ATTRIBUTE(createDoubleAttribute(parameter, add, "parameter", "pr", 0.0, input), "parameter");
    TENDRIX_CHECK_ATTRIBUTE(createSplineDataAttribute(splineIn, add, "splineIn", "si", input), "splineIn");
    TENDRIX_CHECK_ATTRIBUTE(createInterpolationEnumAttribute(twistInterpolationType, add, "twistInterpolationType",
                                                             "twit", 0, channelBoxInput),
                            "twistInterpolationType");
    TENDRIX_CHECK_ATTRIBUTE(
        createMatrixAttribute(constraintParentInverseMatrix, add, "constraintParentInverseMatrix", "cpim", input),
        "constraintParentInverseMatrix");
    TENDRIX_CHECK_ATTRIBUTE(createDistance3Attribute(constraintRotatePivot, constraintRotatePivotX,
                                                     constraintRotatePivotY, constraintRotatePivotZ, add,
                                                     "constraintRotatePivot", "crp", input),
                            "constraintRotatePivot");
    TENDRIX_CHECK_ATTRIBUTE(createDistance3Attribute(constraintRotatePivotTranslate, constraintRotatePivotTranslateX,
                                                     constraintRotatePivotTranslateY, constraintRotatePivotTranslateZ,
                                                     add, "constraintRotatePivotTranslate", "crt", input),
                            "constraintRotatePivotTranslate");
    TENDRIX_CHECK_STATUS(createAngle3Attribute(constraintJointOrient, constraintJointOrientX, constraintJointOrientY,
                                               constraintJointOrientZ, add, "constraintJointOrient", "cjo", input));
    TENDRIX_CHECK_ATTRIBUTE(createAngle3Attribute(constraintRotateAxis, constraintRotateAxisX, constraintRotateAxisY,
                                                  constraintRotateAxisZ, add, "constraintRotateAxis", "cra", input),
                            "constraintRotateAxis");
    TENDRIX_CHECK_ATTRIBUTE(
        createRotateOrderEnumAttribute(constraintRotateOrder, add, "constraintRotateOrder", "cro", 0, input),
        "constraintRotateOrder");
    TENDRIX_CHECK_ATTRIBUTE(createDistance3Attribute(constraintTranslate, constraintTranslateX, constraintTranslateY,
                                                     constraintTranslateZ, add, "constraintTranslate", "ct", output),
                            "constraintTranslate");
    TENDRIX_CHECK_ATTRIBUTE(createAngle3Attribute(constraintRotate, constraintRotateX, constraintRotateY,
                                                  constraintRotateZ, add, "constraintRotate", "cr", output),
                            "constraintRotate");

    // Every input is wired to both outputs, so a change to any of them dirties translate and
    // rotate together. An input left off this list would not trigger a recompute.
    for (const MObject* in : {&splineIn, &twistInterpolationType, &parameter, &constraintParentInverseMatrix,
                              &constraintRotatePivot, &constraintRotatePivotTranslate, &constraintRotateOrder,
                              &constraintJointOrient, &constraintRotateAxis})
        for (const MObject* out : {&constraintTranslate, &constraintRotate})
            TENDRIX_CHECK_STATUS(attributeAffects(*in, *out));
    return MS::kSuccess;
}

MStatus TendrixSplineConstraint::compute(const MPlug& plug, MDataBlock& block)
{
    // Any other plug gets kUnknownParameter, which tells the host that this node does not compute
    // it.
    if (plug != constraintTranslate && plug != constraintTranslateX && plug != constraintTranslateY &&
        plug != constraintTranslateZ && plug != constraintRotate && plug != constraintRotateX &&
        plug != constraintRotateY && plug != constraintRotateZ)
        return MS::kUnknownParameter;

    // On success place has already written both outputs and marked them clean.
    const int code = place(block);
    if (code == TENDRIX_NO_ERROR) return MS::kSuccess;
    // Without a spline to ride the rider rests at its parent's origin, whatever it rode before.
    MDataHandle translate = block.outputValue(constraintTranslate);
    // Zero translate and rotate put the rider's transform values at their defaults, replacing
    // whatever a previous successful compute left.
    translate.set3Double(0.0, 0.0, 0.0);
    MDataHandle rotate = block.outputValue(constraintRotate);
    rotate.set3Double(0.0, 0.0, 0.0);
    translate.setClean();
    rotate.setClean();
    MGlobal::displayError("Error computing " + name() + ". Error code: " + numberText(code));
    return MS::kFailure;
}

int TendrixSplineConstraint::place(MDataBlock& block) const
{
    // A private copy: evaluating may build caches, and the published spline stays untouched.
    SplinePtr copy;
    // A failed copy, for example when splineIn holds no usable spline data, returns its code
    // before anything is evaluated, and compute then writes the zero outputs.
    int code = copySplineFromData(copy, block, splineIn);
    if (code != TENDRIX_NO_ERROR) return code;
    C_PIECEWISE_SPLINE* spline = copy.get();

    const short interpolation = block.inputValue(twistInterpolationType).asShort();
    const short order = block.inputValue(constraintRotateOrder).asShort();
    const double requested = block.inputValue(parameter).asDouble();
    const MMatrix parentInverse = block.inputValue(constraintParentInverseMatrix).asMatrix();
    const MVector pivot = block.inputValue(constraintRotatePivot).asVector();
    const MVector pivotTranslate = block.inputValue(constraintRotatePivotTranslate).asVector();
    const MEulerRotation jointOrient(block.inputValue(constraintJointOrient).asVector(), MEulerRotation::kXYZ);
    const MEulerRotation rotateAxis(block.inputValue(constraintRotateAxis).asVector(), MEulerRotation::kXYZ);

    // Below the start (or not a number) is the start; beyond the last bone is the end.
    const double lastBone = spline->num_bones > 0 ? spline->num_bones : 0.0;
    // NaN fails the comparison and so becomes 0, as does any negative value.
    double boneParam = requested >= 0.0 ? requested : 0.0;
    // With num_bones 3, a requested 4.2 becomes 3 and 1.5 stays 1.5. When num_bones is 0 or less,
    // lastBone is 0, so every request lands at 0.
    if (boneParam > lastBone) boneParam = lastBone;
    // Point, frame and twist are all evaluated at this one spline param, so they describe the same
    // place on the curve.
    const double u = get_spline_param_from_bone_param(spline, boneParam);

    C_POINT point = {0.0, 0.0, 0.0, 1.0};
    // Point and untwisted frame are in the spline's own space; the world matrix is applied only
    // after they are assembled into one matrix.
    get_spline_point(&point, spline, u);
    C_FRAME frame;
    get_spline_frame(&frame, spline, u);
    double twist = 0.0;
    // A twist failure returns before any output is written, so the rider never gets a frame
    // without its twist.
    code = chainTwist(&twist, spline, interpolation, boneParam, u);
    if (code != TENDRIX_NO_ERROR) return code;
    // The axis is passed from a copy, so the axis argument does not alias the frame that the
    // rotation writes in place.
    C_VECTOR tangent = frame.tangent;
    rotate_frame_about_axis(&frame, &frame, &tangent, twist);

    // The frame's axes fill the rows of the upper 3x3. Row 3 takes the point, following the
    // row-vector layout of the host's matrices, where translation sits in the bottom row.
    MMatrix local = frameAxesToMatrix(&frame);
    local(3, 0) = point.x;
    local(3, 1) = point.y;
    local(3, 2) = point.z;
    // With row vectors the leftmost matrix acts first: from spline space to world space by the
    // spline's world matrix, then into the parent's space by its inverse.
    const MMatrix placed = local * affineTransformationToMatrix(&spline->world_matrix) * parentInverse;

    // The placed translation is where the rotate pivot must end up. Taking off the pivot and its
    // translation leaves the translate. For example, placed (5, 2, 0) with pivot (1, 0, 0) and
    // pivot translate (0, 2, 0) gives translate (4, 0, 0).
    const MVector translation =
        MTransformationMatrix(placed).getTranslation(MSpace::kTransform) - pivot - pivotTranslate;
    // The transform turns by its rotate axis, then its rotate, then its joint orient: its rotate
    // is what is left of the frame once the other two are taken off.
    const MEulerRotation rotation = MTransformationMatrix(rotateAxis.asMatrix().inverse() * placed *
                                                          jointOrient.asMatrix().inverse())
                                        .rotation()
                                        .asEulerRotation()
                                        .reorder(static_cast<MEulerRotation::RotationOrder>(order));

    // The Euler angles are already reordered to the rider's rotate order, read as a short from the
    // enum, so they can be written straight to its rotate.
    MDataHandle translate = block.outputValue(constraintTranslate);
    translate.set3Double(translation.x, translation.y, translation.z);
    MDataHandle rotate = block.outputValue(constraintRotate);
    rotate.set3Double(rotation.x, rotation.y, rotation.z);
    // Marking both handles clean means the host does not call compute for them again until an
    // input changes.
    translate.setClean();
    rotate.setClean();
    return TENDRIX_NO_ERROR;
}
