/*
 * Implements the CV socket node, which keeps a TendrixBoneCVSocketMatrix in step with its
 * boneAxis, boneStretch and restPosition inputs. Direct writes to those inputs are forced through
 * validateAndSetValue, which stores them in the matrix object's fields and marks the matrix dirty.
 * compute and computeLocalTransformation instead copy all three inputs from the data block before
 * the base class evaluates. The lock and limit hooks return neutral values, so the standard
 * channels cannot move the socket.
 */
#include "plugin/rig/TendrixBoneCVSocket.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/Status.h"
#include "plugin/rig/TendrixBoneCVSocketMatrix.h"
#include "plugin/rig/TendrixTransformMechanism.h"

const MTypeId TendrixBoneCVSocket::id(0x111B6B, 1);
const MString TendrixBoneCVSocket::typeName("TendrixBoneCVSocket");

MObject TendrixBoneCVSocket::boneAxis;
MObject TendrixBoneCVSocket::boneStretch;
MObject TendrixBoneCVSocket::restPositionX;
MObject TendrixBoneCVSocket::restPositionY;
MObject TendrixBoneCVSocket::restPositionZ;
MObject TendrixBoneCVSocket::restPosition;

namespace {

// Reports success through an optional status pointer; each hook below uses it.
void succeed(MStatus* status)
{
    if (status) *status = MS::kSuccess;
}

}  // namespace

void* TendrixBoneCVSocket::creator() { return new TendrixBoneCVSocket(); }

MStatus TendrixBoneCVSocket::initialize()
{
    const AttrNonKeyableInput nonKeyableInput;
    const AttrChannelBoxInput channelBoxInput;
    const AddAttributeFn add = MPxNode::addAttribute;

    // boneAxis and boneStretch are non-keyable inputs, and restPosition is a channel-box distance
    // triple.
    TENDRIX_CHECK_STATUS(createAxisEnumAttribute(boneAxis, add, "boneAxis", "ba", 0, nonKeyableInput));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(boneStretch, add, "boneStretch", "bs", 1.0, nonKeyableInput));
    TENDRIX_CHECK_STATUS(createDistance3Attribute(restPosition, restPositionX, restPositionY, restPositionZ, add,
                                                  "restPosition", "rep", channelBoxInput));

    // Each input, and each restPosition component on its own, dirties the matrix, so a
    // single-component edit reaches it.
    for (const MObject* input : {&restPosition, &restPositionX, &restPositionY, &restPositionZ, &boneAxis,
                                 &boneStretch})
        TENDRIX_CHECK_STATUS(attributeAffects(*input, MPxTransform::matrix));
    // Forcing validateAndSetValue routes each set into the matrix object immediately.
    for (MObject* input : {&boneStretch, &boneAxis, &restPositionX, &restPositionY, &restPositionZ, &restPosition})
        mustCallValidateAndSet(*input);
    return MS::kSuccess;
}

MStatus TendrixBoneCVSocket::compute(const MPlug& plug, MDataBlock& block)
{
    // For the matrix outputs the inputs are copied into the matrix object first, so the base class
    // computes from the block's values.
    if (isMatrixOutputPlug(plug)) {
        if (TendrixBoneCVSocketMatrix* xform = ownMatrix()) copyInputsToMatrix(*xform, block);
    }
    return MPxTransform::compute(plug, block);
}

MPxTransformationMatrix* TendrixBoneCVSocket::createTransformationMatrix() { return new TendrixBoneCVSocketMatrix(); }

MStatus TendrixBoneCVSocket::computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block)
{
    // A matrix object of another type gets no copy and is handled by the base class alone.
    if (auto* own = dynamic_cast<TendrixBoneCVSocketMatrix*>(xform)) copyInputsToMatrix(*own, block);
    return MPxTransform::computeLocalTransformation(xform, block);
}

MStatus TendrixBoneCVSocket::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    MDataHandle output;
    // A failure to get the plug's output handle is returned before any field changes.
    const MStatus status = routedOutputHandle(*this, plug, output);
    if (!status) return status;

    // Without its own matrix object the node has nowhere to route to: the host stores the value.
    TendrixBoneCVSocketMatrix* xform = ownMatrix();
    if (!xform) return MPxTransform::validateAndSetValue(plug, handle);
    if (plug == boneAxis) {
        const short axis = handle.asShort();
        output.set(axis);
        // The axis short is kept in the output handle, and the matrix object takes it as a vector.
        xform->axis = axisToMVector(axis);
    } else if (plug == boneStretch) {
        xform->boneStretch = handle.asDouble();
        output.set(xform->boneStretch);
    } else {
        const int component = tripleComponent(plug, restPosition, restPositionX, restPositionY, restPositionZ);
        // Any other plug goes to the host's handling, with no dirty mark.
        if (component == kNotATriple) return MPxTransform::validateAndSetValue(plug, handle);
        double* const fields[3] = {&xform->restPosition.x, &xform->restPosition.y, &xform->restPosition.z};
        storeTripleWrite(component, handle, output, fields);
    }
    // The handle is marked clean once the routed value is in it.
    output.setClean();
    // Flags the matrix object and then the host's matrix, so the new value is seen at the next
    // evaluation.
    markMatrixDirty();
    return MS::kSuccess;
}

// The standard channels are pinned: whatever is asked, they keep their neutral values.

MVector TendrixBoneCVSocket::applyTranslationLimits(const MVector&, MDataBlock&, MStatus* ReturnStatus)
{
    succeed(ReturnStatus);
    // Translation is always zero: the socket's offset comes only from the matrix object's
    // restPosition.
    return MVector::zero;
}

MEulerRotation TendrixBoneCVSocket::applyRotationLocks(const MEulerRotation&, const MEulerRotation&,
                                                       MStatus* ReturnStatus)
{
    succeed(ReturnStatus);
    return MEulerRotation::identity;
}

MVector TendrixBoneCVSocket::applyScaleLocks(const MVector&, const MVector&, MStatus* ReturnStatus)
{
    succeed(ReturnStatus);
    return MVector::one;
}

MEulerRotation TendrixBoneCVSocket::applyRotateOrientationLocks(const MEulerRotation&, const MEulerRotation&,
                                                                MStatus* ReturnStatus)
{
    succeed(ReturnStatus);
    return MEulerRotation::identity;
}

MPoint TendrixBoneCVSocket::applyScaleLocksPivot(const MPoint&, const MPoint&, MStatus* ReturnStatus)
{
    succeed(ReturnStatus);
    return MPoint::origin;
}

MPoint TendrixBoneCVSocket::applyRotatePivotLocks(const MPoint&, const MPoint&, MStatus* ReturnStatus)
{
    succeed(ReturnStatus);
    return MPoint::origin;
}

MVector TendrixBoneCVSocket::applyScaleLocksPivotTranslate(const MVector&, const MVector&, MStatus* ReturnStatus)
{
    succeed(ReturnStatus);
    return MVector::zero;
}

MVector TendrixBoneCVSocket::applyRotatePivotLocksTranslate(const MVector&, const MVector&, MStatus* ReturnStatus)
{
    succeed(ReturnStatus);
    return MVector::zero;
}

void TendrixBoneCVSocket::copyInputsToMatrix(TendrixBoneCVSocketMatrix& xform, MDataBlock& block)
{
    // The copied mark is set before the fields, recording this node and the evaluation context.
    xform.markCopied(this, block.context());
    // restPosition is read as one vector from the compound, not component by component.
    xform.restPosition = block.inputValue(restPosition).asVector();
    xform.axis = axisToMVector(block.inputValue(boneAxis).asShort());
    xform.boneStretch = block.inputValue(boneStretch).asDouble();
}

void TendrixBoneCVSocket::markMatrixDirty()
{
    if (TendrixBoneCVSocketMatrix* xform = ownMatrix()) xform->markDirty(this);
    // dirtyMatrix runs even when no matrix object of this type exists.
    dirtyMatrix();
}

TendrixBoneCVSocketMatrix* TendrixBoneCVSocket::ownMatrix() const
{
    // Null when the node's matrix object is of another type; callers then fall back to the host.
    return dynamic_cast<TendrixBoneCVSocketMatrix*>(transformationMatrixPtr());
}
