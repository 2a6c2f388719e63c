/*
 * Implements the joint node: it creates its attributes and keeps its TendrixJointMatrix in step
 * with the override inputs by three routes. compute and computeLocalTransformation copy the inputs
 * from the data block. validateAndSetValue writes a value that is set directly into the matrix
 * fields. markMatrixDirty then flags both the matrix object and the host's matrix. An
 * attribute-changed callback registered in postConstructor rebuilds the about-to-delete callbacks
 * on the override's drivers whenever an incoming connection to an override plug changes, and those
 * callbacks queue overrideBlend = 0 on the deletion's modifier.
 */
#include "plugin/rig/TendrixJoint.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/Status.h"
#include "plugin/rig/TendrixJointMatrix.h"
#include "plugin/rig/TendrixTransformMechanism.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMessage.h>
#include <maya/MVector.h>

#include <algorithm>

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

// Each callback carries this node as its client data, so all of them are removed before the node
// goes.
TendrixJoint::~TendrixJoint()
{
    if (attributeChangedCallbackId_ != 0) MMessage::removeCallback(attributeChangedCallbackId_);
    removeDriverCallbacks();
}

void* TendrixJoint::creator() { return new TendrixJoint(); }

void TendrixJoint::postConstructor()
{
    MPxTransform::postConstructor();
    MObject self = thisMObject();
    // Registered here rather than in the constructor, because thisMObject() only refers to the
    // node once it has been constructed.
    attributeChangedCallbackId_ = MNodeMessage::addAttributeChangedCallback(self, onJointAttributeChanged, this);
}

void TendrixJoint::onJointAttributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& otherPlug,
                                           void* clientData)
{
    // Value changes, outgoing connections and plugs other than the four override plugs leave the
    // watched set as it is.
    if (!(message & (MNodeMessage::kConnectionMade | MNodeMessage::kConnectionBroken))) return;
    if (!(message & MNodeMessage::kIncomingDirection)) return;
    if (plug != overrideRotation && plug != overrideRotationX && plug != overrideRotationY &&
        plug != overrideRotationZ)
        return;
    TendrixJoint* self = static_cast<TendrixJoint*>(clientData);
    // On a broken connection the source node is passed as `leaving`, so the rebuild leaves it out
    // even if it is still listed as a source.
    self->watchOverrideDrivers((message & MNodeMessage::kConnectionBroken) ? otherPlug.node() : MObject());
}

void TendrixJoint::watchOverrideDrivers(const MObject& leaving)
{
    // The set is rebuilt from scratch each time: old callbacks are dropped and the current sources
    // of the compound and of each child are gathered again.
    removeDriverCallbacks();
    std::vector<MObject> drivers;
    for (const MObject* attribute : {&overrideRotation, &overrideRotationX, &overrideRotationY, &overrideRotationZ}) {
        MPlugArray sources;
        MPlug(thisMObject(), *attribute).connectedTo(sources, true, false);
        for (unsigned int i = 0; i < sources.length(); ++i) {
            const MObject driver = sources[i].node();
            // A node that drives several override plugs, for example overrideRotation and
            // overrideRotationX, is kept once and so gets one callback.
            if (driver == leaving || std::find(drivers.begin(), drivers.end(), driver) != drivers.end()) continue;
            drivers.push_back(driver);
        }
    }
    // A constraint that turns a driving transform drives the override too: an aim's handle
    // takes its constraint along when it goes.
    const size_t direct = drivers.size();
    // Only the directly driving nodes are searched, up to `direct`, so constraints appended in
    // this loop are not searched in turn: the search goes one level deep.
    for (size_t d = 0; d < direct; ++d) {
        MStatus found;
        const MPlug rotate = MFnDependencyNode(drivers[d]).findPlug("rotate", false, &found);
        if (!found) continue;
        // Index -1 stands for the compound rotate plug itself, and 0 upward stand for its
        // children, so a constraint wired to either the compound or a single axis is found.
        for (int i = -1; i < static_cast<int>(rotate.numChildren()); ++i) {
            MPlugArray sources;
            (i < 0 ? rotate : rotate.child(static_cast<unsigned int>(i))).connectedTo(sources, true, false);
            for (unsigned int k = 0; k < sources.length(); ++k) {
                const MObject constraint = sources[k].node();
                // Sources that lack the constraint function set, such as animation curves, are not
                // watched.
                if (!constraint.hasFn(MFn::kConstraint)) continue;
                if (std::find(drivers.begin(), drivers.end(), constraint) == drivers.end())
                    drivers.push_back(constraint);
            }
        }
    }
    // One about-to-delete callback per gathered node, with ids kept so removeDriverCallbacks can
    // drop them.
    for (MObject driver : drivers)
        driverCallbackIds_.push_back(
            MNodeMessage::addNodeAboutToDeleteCallback(driver, onOverrideDriverAboutToDelete, this));
}

void TendrixJoint::removeDriverCallbacks()
{
    // After the clear the list is empty, so calling this twice removes nothing twice.
    for (MCallbackId id : driverCallbackIds_) MMessage::removeCallback(id);
    driverCallbackIds_.clear();
}

void TendrixJoint::onOverrideDriverAboutToDelete(MObject&, MDGModifier& modifier, void* clientData)
{
    // The override loses its driver and keeps its last value: the joint goes back to its own
    // rotation in the same deletion, so that undo brings the driven pose back with the driver.
    TendrixJoint* self = static_cast<TendrixJoint*>(clientData);
    // Only overrideBlend is queued; overrideRotation keeps whatever value it holds.
    const MStatus status = modifier.newPlugValueDouble(MPlug(self->thisMObject(), overrideBlend), 0.0);
    // The callback cannot return a status, so a failed queue is only reported.
    if (!status) reportStatusError(status);
}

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
    // Only the override inputs and their children dirty the matrix; radius, twist, bulge and
    // inheritTwist do not.
    for (MObject* input : matrixInputs) TENDRIX_CHECK_STATUS(attributeAffects(*input, MPxTransform::matrix));
    // Makes every set of these plugs pass through validateAndSetValue, where it is written into
    // the matrix object.
    for (MObject* input : matrixInputs) mustCallValidateAndSet(*input);
    return MS::kSuccess;
}

MStatus TendrixJoint::compute(const MPlug& plug, MDataBlock& block)
{
    if (isMatrixOutputPlug(plug)) {
        // Gives the matrix object a fresh copy of this evaluation's inputs before the host
        // computes the output; this is skipped when the node's matrix object is not a
        // TendrixJointMatrix.
        if (TendrixJointMatrix* xform = ownMatrix()) copyInputsToMatrix(*xform, block);
    }
    return MPxTransform::compute(plug, block);
}

MStatus TendrixJoint::setDependentsDirty(const MPlug& plug, MPlugArray& affected)
{
    // rotateOrder is not among the inputs that affect the matrix, yet it changes how the
    // override's Euler angles are read, so the matrix is dirtied by hand.
    if (plug == MPxTransform::rotateOrder) markMatrixDirty();
    return MPxNode::setDependentsDirty(plug, affected);
}

MStatus TendrixJoint::preEvaluation(const MDGContext&, const MEvaluationNode& evaluationNode)
{
    // The same rule for evaluation-manager graphs, where the dirty rotateOrder plug is seen here.
    if (evaluationNode.dirtyPlugExists(MPxTransform::rotateOrder)) markMatrixDirty();
    return MS::kSuccess;
}

MPxTransformationMatrix* TendrixJoint::createTransformationMatrix() { return new TendrixJointMatrix(); }

MStatus TendrixJoint::computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block)
{
    // The host may pass a matrix object that is not this node's type; only ours takes the copy.
    if (auto* own = dynamic_cast<TendrixJointMatrix*>(xform)) copyInputsToMatrix(*own, block);
    return MPxTransform::computeLocalTransformation(xform, block);
}

MStatus TendrixJoint::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    MDataHandle output;
    // If no routed output handle is found, the error is returned and nothing is stored.
    const MStatus status = routedOutputHandle(*this, plug, output);
    if (!status) return status;

    // Without its own matrix object the node has nowhere to route to: the host stores the value.
    TendrixJointMatrix* xform = ownMatrix();
    // Without its own matrix object the node cannot route the value, so the host stores it.
    if (!xform) return MPxTransform::validateAndSetValue(plug, handle);
    if (plug == overrideBlend) {
        xform->overrideBlend = handle.asDouble();
        // The value goes both into the matrix field and into the output handle, which is marked
        // clean so the stored value counts as current.
        output.set(xform->overrideBlend);
        output.setClean();
    } else {
        const int component =
            tripleComponent(plug, overrideRotation, overrideRotationX, overrideRotationY, overrideRotationZ);
        // Plugs that are neither overrideBlend nor part of the override triple are left to the
        // host.
        if (component == kNotATriple) return MPxTransform::validateAndSetValue(plug, handle);
        double* const fields[3] = {&xform->overrideRotationX, &xform->overrideRotationY, &xform->overrideRotationZ};
        // Writes the whole vector for the compound, or one field for a single child.
        storeTripleWrite(component, handle, output, fields);
        output.setClean();
    }
    // Once a value is stored, the next matrix query must not use the older copy.
    markMatrixDirty();
    return MS::kSuccess;
}

void TendrixJoint::copyInputsToMatrix(TendrixJointMatrix& xform, MDataBlock& block)
{
    // Records the owner and the block's context with the copy before the fields are filled.
    xform.markCopied(this, block.context());
    const MVector rotation = block.inputValue(overrideRotation).asVector();
    xform.overrideRotationX = rotation.x;
    xform.overrideRotationY = rotation.y;
    xform.overrideRotationZ = rotation.z;
    xform.overrideBlend = block.inputValue(overrideBlend).asDouble();
    // The rotate order is copied too, because gatherOverride builds the override's Euler rotation
    // with it.
    xform.rotateOrder = block.inputValue(MPxTransform::rotateOrder).asShort();
}

void TendrixJoint::markMatrixDirty()
{
    // Marks the matrix object dirty when there is one; the host's matrix is dirtied in every case.
    if (TendrixJointMatrix* xform = ownMatrix()) xform->markDirty(this);
    dirtyMatrix();
}

TendrixJointMatrix* TendrixJoint::ownMatrix() const
{
    // Null when the host's matrix object is not a TendrixJointMatrix.
    return dynamic_cast<TendrixJointMatrix*>(transformationMatrixPtr());
}
