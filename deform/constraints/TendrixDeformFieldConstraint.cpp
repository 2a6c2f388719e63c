#include "deform/constraints/TendrixDeformFieldConstraint.h"

#include "core/deform.h"
#include "core/spline.h"
#include "core/spline_frames.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/ProcessFlags.h"
#include "plugin/shell/Status.h"

#include <maya/MEulerRotation.h>
#include <maya/MGlobal.h>
#include <maya/MTransformationMatrix.h>

#include <cstring>

const MTypeId TendrixDeformFieldConstraint::id(0x111B75, 1);
const MString TendrixDeformFieldConstraint::typeName("TendrixDeformFieldConstraint");

MObject TendrixDeformFieldConstraint::constraintParentInverseMatrix;
MObject TendrixDeformFieldConstraint::initialWorldMatrix;
MObject TendrixDeformFieldConstraint::deformField;
MObject TendrixDeformFieldConstraint::bindDeformField;
MObject TendrixDeformFieldConstraint::constraintRotatePivot;
MObject TendrixDeformFieldConstraint::constraintRotatePivotX;
MObject TendrixDeformFieldConstraint::constraintRotatePivotY;
MObject TendrixDeformFieldConstraint::constraintRotatePivotZ;
MObject TendrixDeformFieldConstraint::constraintRotatePivotTranslate;
MObject TendrixDeformFieldConstraint::constraintRotatePivotTranslateX;
MObject TendrixDeformFieldConstraint::constraintRotatePivotTranslateY;
MObject TendrixDeformFieldConstraint::constraintRotatePivotTranslateZ;
MObject TendrixDeformFieldConstraint::constraintJointOrient;
MObject TendrixDeformFieldConstraint::constraintJointOrientX;
MObject TendrixDeformFieldConstraint::constraintJointOrientY;
MObject TendrixDeformFieldConstraint::constraintJointOrientZ;
MObject TendrixDeformFieldConstraint::constraintRotateAxis;
MObject TendrixDeformFieldConstraint::constraintRotateAxisX;
MObject TendrixDeformFieldConstraint::constraintRotateAxisY;
MObject TendrixDeformFieldConstraint::constraintRotateAxisZ;
MObject TendrixDeformFieldConstraint::constraintRotateOrder;
MObject TendrixDeformFieldConstraint::constraintTranslate;
MObject TendrixDeformFieldConstraint::constraintTranslateX;
MObject TendrixDeformFieldConstraint::constraintTranslateY;
MObject TendrixDeformFieldConstraint::constraintTranslateZ;
MObject TendrixDeformFieldConstraint::constraintRotate;
MObject TendrixDeformFieldConstraint::constraintRotateX;
MObject TendrixDeformFieldConstraint::constraintRotateY;
MObject TendrixDeformFieldConstraint::constraintRotateZ;

namespace {

// How far along the chain, in bone param, the direction point lies from the bound point.
const double kDirectionStep = 0.001;

// A field value's records and flags, or false when the input holds no usable field.
bool readField(TendrixDeformFieldConstraint::FieldRecord* out, MDataBlock& block, const MObject& attribute)
{
    const auto* data = dynamic_cast<const TendrixDeformFieldData*>(block.inputValue(attribute).asPluginData());
    if (data == nullptr || data->invalid || !data->field || data->field->spline == nullptr) return false;
    out->field = data->field;
    out->spline = data->spline;
    out->rebuilt = data->rebuilt;
    out->placement = data->placement;
    out->invalid = data->invalid;
    return true;
}

// The point of the field's spline at a bone param, in world space and, for an earlier build,
// carried by the placement to where the current spline is.
MPoint placedSplinePoint(const TendrixDeformFieldConstraint::FieldRecord& record, double boneParam)
{
    C_PIECEWISE_SPLINE* spline = record.field->spline;
    C_POINT point = {0.0, 0.0, 0.0, 1.0};
    get_spline_point(&point, spline, get_spline_param_from_bone_param(spline, boneParam));
    MPoint placed = MPoint(point.x, point.y, point.z, 1.0) * affineTransformationToMatrix(&spline->world_matrix);
    if (!record.rebuilt) placed *= affineTransformationToMatrix(&record.placement);
    return placed;
}

// A bound point through the field, placed as placedSplinePoint places the spline. It goes
// through the spline's caches, as the binding did, so that a transform in its bind pose stays
// exactly where it stands; exact evaluation would shift it by the caches' error.
MPoint deformedPoint(const TendrixDeformFieldConstraint::FieldRecord& record, const C_POINT_BINDING& binding)
{
    C_POINT deformed = {0.0, 0.0, 0.0, 1.0};
    deform_bound_point(&deformed, &binding, record.field.get());
    if (!record.rebuilt) {
        const C_POINT local = deformed;
        transform_point(&deformed, &record.placement, &local);
    }
    return MPoint(deformed.x, deformed.y, deformed.z, 1.0);
}

// The upper 3x3 block of a matrix, the rest the identity's.
MMatrix linearPart(const MMatrix& m)
{
    MMatrix out;
    for (unsigned int i = 0; i < 3; ++i)
        for (unsigned int j = 0; j < 3; ++j) out(i, j) = m(i, j);
    return out;
}

// How the rider's own values place it below its parent: what its translate and rotate must
// take up around the pose the field gives it.
struct RiderSetup {
    MMatrix parentInverse;
    MVector pivot;
    MVector pivotTranslate;
    MMatrix rotateAxis;
    MMatrix jointOrient;
    short order = 0;
};

// The matrix of three angles read as an XYZ Euler rotation.
MMatrix eulerMatrix(MDataBlock& block, const MObject& attribute)
{
    return MEulerRotation(block.inputValue(attribute).asVector(), MEulerRotation::kXYZ).asMatrix();
}

// Writes the translate and rotate that put the rider's rotate pivot at `anchor` and turn its
// axes to `worldRotation` (both in world space). The rider turns by its rotate axis, then its
// rotate, then its joint orient, about its pivot: its rotate is what is left of the rotation
// once the other two are taken off, and its translate what is left of the pivot's place once
// the pivot and its translation are.
void writeOutputs(MDataBlock& block, const RiderSetup& rider, const MPoint& anchor, const MMatrix& worldRotation)
{
    const MPoint placed = anchor * rider.parentInverse;
    const MVector translation = MVector(placed.x, placed.y, placed.z) - rider.pivot - rider.pivotTranslate;
    const MMatrix turned =
        rider.rotateAxis.inverse() * worldRotation * rider.parentInverse * rider.jointOrient.inverse();
    const MEulerRotation euler = MTransformationMatrix(turned).rotation().asEulerRotation().reorder(
        static_cast<MEulerRotation::RotationOrder>(rider.order));
    MDataHandle translate = block.outputValue(TendrixDeformFieldConstraint::constraintTranslate);
    translate.set3Double(translation.x, translation.y, translation.z);
    MDataHandle rotate = block.outputValue(TendrixDeformFieldConstraint::constraintRotate);
    rotate.set3Double(euler.x, euler.y, euler.z);
    translate.setClean();
    rotate.setClean();
}

}  // namespace

void* TendrixDeformFieldConstraint::creator() { return new TendrixDeformFieldConstraint(); }

TendrixDeformFieldConstraint::TendrixDeformFieldConstraint() : bindTranslation_(0.0, 0.0, 0.0, 1.0)
{
    std::memset(&pointBinding_, 0, sizeof(pointBinding_));
    std::memset(&directionBinding_, 0, sizeof(directionBinding_));
}

TendrixDeformFieldConstraint::~TendrixDeformFieldConstraint() = default;

MStatus TendrixDeformFieldConstraint::initialize()
{
    const AttrInput input;
    const AttrNonPersistentInput nonPersistentInput;
    const AttrOutput output;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(
        createMatrixAttribute(constraintParentInverseMatrix, add, "constraintParentInverseMatrix", "cpim", input));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(initialWorldMatrix, add, "initialWorldMatrix", "iwm", input));
    TENDRIX_CHECK_STATUS(createDeformFieldDataAttribute(deformField, add, "deformField", "df", nonPersistentInput));
    TENDRIX_CHECK_STATUS(
        createDeformFieldDataAttribute(bindDeformField, add, "bindDeformField", "bdf", nonPersistentInput));
    TENDRIX_CHECK_STATUS(createDistance3Attribute(constraintRotatePivot, constraintRotatePivotX,
                                                  constraintRotatePivotY, constraintRotatePivotZ, add,
                                                  "constraintRotatePivot", "crp", input));
    TENDRIX_CHECK_STATUS(createDistance3Attribute(constraintRotatePivotTranslate, constraintRotatePivotTranslateX,
                                                  constraintRotatePivotTranslateY, constraintRotatePivotTranslateZ,
                                                  add, "constraintRotatePivotTranslate", "crt", input));
    TENDRIX_CHECK_STATUS(createAngle3Attribute(constraintJointOrient, constraintJointOrientX, constraintJointOrientY,
                                               constraintJointOrientZ, add, "constraintJointOrient", "cjo", input));
    TENDRIX_CHECK_STATUS(createAngle3Attribute(constraintRotateAxis, constraintRotateAxisX, constraintRotateAxisY,
                                               constraintRotateAxisZ, add, "constraintRotateAxis", "cra", input));
    TENDRIX_CHECK_STATUS(
        createRotateOrderEnumAttribute(constraintRotateOrder, add, "constraintRotateOrder", "cro", 0, input));
    TENDRIX_CHECK_STATUS(createDistance3Attribute(constraintTranslate, constraintTranslateX, constraintTranslateY,
                                                  constraintTranslateZ, add, "constraintTranslate", "ct", output));
    TENDRIX_CHECK_STATUS(createAngle3Attribute(constraintRotate, constraintRotateX, constraintRotateY,
                                               constraintRotateZ, add, "constraintRotate", "cr", output));

    for (const MObject* in : {&constraintParentInverseMatrix, &initialWorldMatrix, &deformField, &bindDeformField,
                              &constraintRotatePivot, &constraintRotatePivotTranslate, &constraintJointOrient,
                              &constraintRotateAxis, &constraintRotateOrder})
        for (const MObject* out : {&constraintTranslate, &constraintRotate})
            TENDRIX_CHECK_STATUS(attributeAffects(*in, *out));
    return MS::kSuccess;
}

void TendrixDeformFieldConstraint::fieldPose(const FieldRecord& record, MPoint* position, MMatrix* frame) const
{
    *position = deformedPoint(record, pointBinding_);
    *frame = MMatrix();
    if (is_lattice_binding(&pointBinding_)) {
        // The direction point fixes the first axis, the spline point the plane it turns in.
        const MPoint direction = deformedPoint(record, directionBinding_);
        const MPoint onSpline = placedSplinePoint(record, pointBinding_.bone_param);
        const MVector x = (direction - *position).normal();
        const MVector z = ((*position - onSpline) ^ x).normal();
        const MVector y = x ^ z;
        const MVector axes[3] = {x, y, z};
        for (unsigned int row = 0; row < 3; ++row)
            for (unsigned int column = 0; column < 3; ++column) (*frame)(row, column) = axes[row][column];
        return;
    }
    // A frame binding rides the twisted spline frame. That frame lies in the spline's own
    // space: take it to world space (and on by the placement) as the point is taken.
    C_PIECEWISE_SPLINE* spline = record.field->spline;
    const double boneParam = pointBinding_.bone_param;
    C_FRAME twisted;
    get_twisted_frame(&twisted, record.field.get(), get_spline_param_from_bone_param(spline, boneParam), boneParam,
                      pointBinding_.twist);
    *frame = frameAxesToMatrix(&twisted) * linearPart(affineTransformationToMatrix(&spline->world_matrix));
    if (!record.rebuilt) *frame *= linearPart(affineTransformationToMatrix(&record.placement));
}

void TendrixDeformFieldConstraint::bind(const FieldRecord& record, const MPoint& translation,
                                        const MQuaternion& rotation)
{
    const C_POINT point = {translation.x, translation.y, translation.z, 1.0};
    bind_point_to_deform_field(&pointBinding_, &point, record.field.get(), 0.0);
    bindField_ = record;
    bindTranslation_ = translation;
    bindRotation_ = rotation;

    if (is_lattice_binding(&pointBinding_)) {
        C_PIECEWISE_SPLINE* spline = record.field->spline;
        const double boneParam = pointBinding_.bone_param;
        if (boneParam + kDirectionStep > spline->num_bones) {
            // No room for a direction point before the chain's end: ride its end frame.
            C_FRAME end;
            get_spline_frame(&end, spline, 1.0);
            init_frame_binding(&pointBinding_, &end);
        } else {
            const MVector step =
                placedSplinePoint(record, boneParam + kDirectionStep) - placedSplinePoint(record, boneParam);
            const C_POINT ahead = {translation.x + step.x, translation.y + step.y, translation.z + step.z, 1.0};
            bind_point_to_deform_field(&directionBinding_, &ahead, record.field.get(), 0.0);
        }
    }
    MPoint unused;
    fieldPose(record, &unused, &bindFrame_);
    bound_ = true;
}

MStatus TendrixDeformFieldConstraint::compute(const MPlug& plug, MDataBlock& block)
{
    const bool translatePlug = plug == constraintTranslate || plug == constraintTranslateX ||
                               plug == constraintTranslateY || plug == constraintTranslateZ;
    const bool rotatePlug = plug == constraintRotate || plug == constraintRotateX || plug == constraintRotateY ||
                            plug == constraintRotateZ;
    if (!translatePlug && !rotatePlug) return MS::kUnknownParameter;

    RiderSetup rider;
    rider.parentInverse = block.inputValue(constraintParentInverseMatrix).asMatrix();
    rider.pivot = block.inputValue(constraintRotatePivot).asVector();
    rider.pivotTranslate = block.inputValue(constraintRotatePivotTranslate).asVector();
    rider.jointOrient = eulerMatrix(block, constraintJointOrient);
    rider.rotateAxis = eulerMatrix(block, constraintRotateAxis);
    rider.order = block.inputValue(constraintRotateOrder).asShort();
    const MMatrix initial = block.inputValue(initialWorldMatrix).asMatrix();

    // What rides the field is the rider's rotate pivot, as it stood: its pivot stays where it
    // was in the bind pose, and the rider turns about it.
    const MPoint anchor = MPoint(rider.pivot) * initial;
    const MQuaternion rotation = MTransformationMatrix(initial).rotation();

    FieldRecord current, bindRecord;
    const bool usable = readField(&current, block, deformField) && readField(&bindRecord, block, bindDeformField);
    if (!usable)
        MGlobal::displayError(name() +
                              " can not compute as one or more of its deform field influences failed to propagate "
                              "its data.");
    if (!usable || getRebindMode()) {
        writeOutputs(block, rider, anchor, rotation.asMatrix());
        return MS::kSuccess;
    }

    if (!bound_ || anchor != bindTranslation_ || rotation != bindRotation_ ||
        bindRecord.field.get() != bindField_.field.get())
        bind(bindRecord, anchor, rotation);

    MPoint position;
    MMatrix frame;
    fieldPose(current, &position, &frame);
    writeOutputs(block, rider, position, rotation.asMatrix() * bindFrame_.inverse() * frame);
    return MS::kSuccess;
}
