#include "plugin/rig/TendrixJoint.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/Status.h"
#include "plugin/rig/TendrixJointMatrix.h"
#include "plugin/rig/TendrixTransformMechanism.h"

#include <maya/MVector.h>

const MTypeId TendrixJoint::id(0x111B60, 1);
const MString TendrixJoint::typeName("TendrixJoint");

MObject TendrixJoint::radius;
MObject TendrixJoint::twist;
MObject TendrixJoint::bulge;
MObject TendrixJoint::overrideBlend;
MObject TendrixJoint::overrideRotationX;
MObject TendrixJoint::overrideRotationY;
MObject TendrixJoint::overrideRotationZ;
MObject TendrixJoint::overrideRotation;
MObject TendrixJoint::inheritTwist;

void* TendrixJoint::creator() { return new TendrixJoint(); }

MStatus TendrixJoint::initialize()
{
    const AttrInput input;
    const AttrChannelBoxInput channelBoxInput;
    const AddAttributeFn add = MPxNode::addAttribute;

    // radius, twist, bulge and inheritTwist are read by other nodes; they affect nothing here.
    TENDRIX_CHECK_STATUS(createDistanceAttribute(radius, add, "radius", "rd", 0.5, input, 0.001));
    TENDRIX_CHECK_STATUS(createAngleAttribute(twist, add, "twist", "tw", 0.0, input));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(bulge, add, "bulge", "blg", 1.0, input));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(overrideBlend, add, "overrideBlend", "ob", 0.0, input, 0.0, 1.0));
    TENDRIX_CHECK_STATUS(createAngle3Attribute(overrideRotation, overrideRotationX, overrideRotationY,
                                               overrideRotationZ, add, "overrideRotation", "or", input));
    TENDRIX_CHECK_STATUS(createBoolAttribute(inheritTwist, add, "inheritTwist", "itw", false, channelBoxInput));

    MObject* const matrixInputs[] = {&overrideBlend, &overrideRotation, &overrideRotationX, &overrideRotationY,
                                     &overrideRotationZ};
    for (MObject* input : matrixInputs) TENDRIX_CHECK_STATUS(attributeAffects(*input, MPxTransform::matrix));
    for (MObject* input : matrixInputs) mustCallValidateAndSet(*input);
    return MS::kSuccess;
}

MStatus TendrixJoint::compute(const MPlug& plug, MDataBlock& block)
{
    if (isMatrixOutputPlug(plug)) {
        if (TendrixJointMatrix* xform = ownMatrix()) copyInputsToMatrix(*xform, block);
    }
    return MPxTransform::compute(plug, block);
}

MStatus TendrixJoint::setDependentsDirty(const MPlug& plug, MPlugArray& affected)
{
    if (plug == MPxTransform::rotateOrder) markMatrixDirty();
    return MPxNode::setDependentsDirty(plug, affected);
}

MStatus TendrixJoint::preEvaluation(const MDGContext&, const MEvaluationNode& evaluationNode)
{
    if (evaluationNode.dirtyPlugExists(MPxTransform::rotateOrder)) markMatrixDirty();
    return MS::kSuccess;
}

MPxTransformationMatrix* TendrixJoint::createTransformationMatrix() { return new TendrixJointMatrix(); }

MStatus TendrixJoint::computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block)
{
    if (auto* own = dynamic_cast<TendrixJointMatrix*>(xform)) copyInputsToMatrix(*own, block);
    return MPxTransform::computeLocalTransformation(xform, block);
}

MStatus TendrixJoint::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    MDataHandle output;
    const MStatus status = routedOutputHandle(*this, plug, output);
    if (!status) return status;

    // Without its own matrix object the node has nowhere to route to: the host stores the value.
    TendrixJointMatrix* xform = ownMatrix();
    if (!xform) return MPxTransform::validateAndSetValue(plug, handle);
    if (plug == overrideBlend) {
        xform->overrideBlend = handle.asDouble();
        output.set(xform->overrideBlend);
        output.setClean();
    } else {
        const int component =
            tripleComponent(plug, overrideRotation, overrideRotationX, overrideRotationY, overrideRotationZ);
        if (component == kNotATriple) return MPxTransform::validateAndSetValue(plug, handle);
        double* const fields[3] = {&xform->overrideRotationX, &xform->overrideRotationY, &xform->overrideRotationZ};
        storeTripleWrite(component, handle, output, fields);
        output.setClean();
    }
    markMatrixDirty();
    return MS::kSuccess;
}

void TendrixJoint::copyInputsToMatrix(TendrixJointMatrix& xform, MDataBlock& block)
{
    xform.markCopied(this, block.context());
    const MVector rotation = block.inputValue(overrideRotation).asVector();
    xform.overrideRotationX = rotation.x;
    xform.overrideRotationY = rotation.y;
    xform.overrideRotationZ = rotation.z;
    xform.overrideBlend = block.inputValue(overrideBlend).asDouble();
    xform.rotateOrder = block.inputValue(MPxTransform::rotateOrder).asShort();
}

void TendrixJoint::markMatrixDirty()
{
    if (TendrixJointMatrix* xform = ownMatrix()) xform->markDirty(this);
    dirtyMatrix();
}

TendrixJointMatrix* TendrixJoint::ownMatrix() const
{
    return dynamic_cast<TendrixJointMatrix*>(transformationMatrixPtr());
}
