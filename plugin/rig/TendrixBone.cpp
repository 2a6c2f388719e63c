/*
 * Implements the bone node. It declares the stretch, length, axis and next-joint attributes and
 * keeps a TendrixBoneMatrix, the node's own transformation matrix object, in step with them.
 * Values reach that object in two ways: validateAndSetValue routes each direct write into its
 * fields, and compute and computeLocalTransformation copy all inputs from the data block before
 * the base class evaluates. Every change that alters the matrix goes through markMatrixDirty,
 * which flags both the matrix object and the host's matrix. Changes to boneAxis also arrive
 * through setInternalValue and an attribute-changed callback, and changes to rotateOrder arrive
 * through setDependentsDirty or preEvaluation.
 */
#include "plugin/rig/TendrixBone.h"

#include "core/vecmath.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/Status.h"
#include "plugin/rig/TendrixBoneMatrix.h"
#include "plugin/rig/TendrixTransformMechanism.h"

#include <maya/MMatrix.h>
#include <maya/MMessage.h>
#include <maya/MSpace.h>
#include <maya/MTransformationMatrix.h>

const MTypeId TendrixBone::id(0x111B65, 1);
const MString TendrixBone::typeName("TendrixBone");

MObject TendrixBone::stretch;
MObject TendrixBone::length;
MObject TendrixBone::boneAxis;
MObject TendrixBone::nextJointOrientX;
MObject TendrixBone::nextJointOrientY;
MObject TendrixBone::nextJointOrientZ;
MObject TendrixBone::nextJointOrient;
MObject TendrixBone::overrideBlend;
MObject TendrixBone::overrideStretch;
MObject TendrixBone::stretchOut;
MObject TendrixBone::unstretchedMatrix;

namespace {

// The bone axis is shown in the channel box and kept internal, so that its changes reach the
// node also through setInternalValue.
class ChannelBoxInternalInput : public AttrChannelBoxInput {
public:
    // Keeps the channel-box characteristics and adds the internal flag on top of them.
    void apply(MFnAttribute& attribute) const override
    {
        AttrChannelBoxInput::apply(attribute);
        attribute.setInternal(true);
    }
};

// The shortest length and stretch: a bone never collapses to a point through its own values.
constexpr double kMinimumExtent = 0.001;

}  // namespace

void* TendrixBone::creator() { return new TendrixBone(); }

MStatus TendrixBone::initialize()
{
    const AttrInput input;
    const AttrChannelBoxInput channelBoxInput;
    const ChannelBoxInternalInput channelBoxInternalInput;
    const AttrOutput output;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(createDoubleAttribute(stretch, add, "stretch", "st", 1.0, input, kMinimumExtent));
    TENDRIX_CHECK_STATUS(createDistanceAttribute(length, add, "length", "l", 1.0, channelBoxInput, kMinimumExtent));
    TENDRIX_CHECK_STATUS(createAxisEnumAttribute(boneAxis, add, "boneAxis", "ba", 0, channelBoxInternalInput));
    TENDRIX_CHECK_STATUS(createAngle3Attribute(nextJointOrient, nextJointOrientX, nextJointOrientY, nextJointOrientZ,
                                               add, "nextJointOrient", "njo", channelBoxInput));
    // The two trailing values bound the blend weight to the range 0 through 1.
    TENDRIX_CHECK_STATUS(createDoubleAttribute(overrideBlend, add, "overrideBlend", "ob", 0.0, input, 0.0, 1.0));
    TENDRIX_CHECK_STATUS(
        createDoubleAttribute(overrideStretch, add, "overrideStretch", "ost", 1.0, input, kMinimumExtent));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(stretchOut, add, "stretchOut", "sto", 1.0, output));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(unstretchedMatrix, add, "unstretchedMatrix", "ustm", output));

    // stretchOut depends only on the three blend inputs, the same three that computeStretchOut
    // reads.
    for (const MObject* input : {&stretch, &overrideBlend, &overrideStretch})
        TENDRIX_CHECK_STATUS(attributeAffects(*input, stretchOut));
    // unstretchedMatrix is recomputed when length or boneAxis changes, the two values its
    // translation is built from.
    for (const MObject* input : {&length, &boneAxis}) TENDRIX_CHECK_STATUS(attributeAffects(*input, unstretchedMatrix));
    // Every input that enters the local matrix dirties it, including each nextJointOrient
    // component on its own, so a single-channel change also reaches the matrix.
    for (const MObject* input : {&boneAxis, &stretch, &length, &nextJointOrient, &nextJointOrientX, &nextJointOrientY,
                                 &nextJointOrientZ, &overrideBlend, &overrideStretch})
        TENDRIX_CHECK_STATUS(attributeAffects(*input, MPxTransform::matrix));
    // Forcing validateAndSetValue for these attributes routes each set into the matrix object's
    // fields as soon as it happens.
    for (MObject* input : {&overrideBlend, &overrideStretch, &stretch, &length, &boneAxis, &nextJointOrientX,
                           &nextJointOrientY, &nextJointOrientZ, &nextJointOrient})
        mustCallValidateAndSet(*input);
    return MS::kSuccess;
}

TendrixBone::~TendrixBone()
{
    // A zero id means postConstructor never registered the callback. The callback's client data is
    // this node, so the callback must not outlive it.
    if (attributeChangedCallbackId != 0) MMessage::removeCallback(attributeChangedCallbackId);
}

void TendrixBone::postConstructor()
{
    MPxTransform::postConstructor();
    MObject self = thisMObject();
    // Registered after the base postConstructor, with this node as the client data that
    // onBoneAttributeChanged casts back.
    attributeChangedCallbackId = MNodeMessage::addAttributeChangedCallback(self, onBoneAttributeChanged, this);
}

MStatus TendrixBone::compute(const MPlug& plug, MDataBlock& block)
{
    if (plug == unstretchedMatrix) {
        // The current local matrix with the translation it has at stretch 1.
        MTransformationMatrix local(getMatrix());
        // Only the translation is replaced, by the axis vector times the length. With an axis
        // vector of (0, 1, 0) and a length of 2 it becomes (0, 2, 0); rotation and scale stay as
        // getMatrix gives them.
        local.setTranslation(axisToMVector(block.inputValue(boneAxis).asShort()) * block.inputValue(length).asDouble(),
                             MSpace::kTransform);
        MDataHandle output = block.outputValue(unstretchedMatrix);
        output.set(local.asMatrix());
        output.setClean();
        return MS::kSuccess;
    }
    if (plug == stretchOut) {
        // Copying first keeps the matrix object's fields and its copied mark current for this
        // context.
        if (TendrixBoneMatrix* xform = ownMatrix()) copyInputsToMatrix(*xform, block);
        MDataHandle output = block.outputValue(stretchOut);
        output.set(computeStretchOut(block));
        output.setClean();
        return MS::kSuccess;
    }
    // For the matrix outputs the inputs are copied into the matrix object, then the base class
    // computes from it.
    if (isMatrixOutputPlug(plug)) {
        if (TendrixBoneMatrix* xform = ownMatrix()) copyInputsToMatrix(*xform, block);
    }
    return MPxTransform::compute(plug, block);
}

bool TendrixBone::setInternalValue(const MPlug&, const MDataHandle&)
{
    // boneAxis is the only internal attribute; the host stores its value.
    markMatrixDirty();
    // Returning false leaves storing the value to the host; this node only needs the dirty mark.
    return false;
}

MStatus TendrixBone::setDependentsDirty(const MPlug& plug, MPlugArray& affected)
{
    // copyInputsToMatrix builds nextJointRotation with the node's rotateOrder, which is not
    // declared to affect the matrix, so a change to it is caught here.
    if (plug == MPxTransform::rotateOrder) markMatrixDirty();
    return MPxNode::setDependentsDirty(plug, affected);
}

MStatus TendrixBone::preEvaluation(const MDGContext&, const MEvaluationNode& evaluationNode)
{
    // The same rotateOrder check for evaluation through the evaluation graph, where dirty plugs
    // are reported on the evaluation node.
    if (evaluationNode.dirtyPlugExists(MPxTransform::rotateOrder)) markMatrixDirty();
    return MS::kSuccess;
}

// ownMatrix casts the node's matrix object back to this type. When it is not one, writes fall back
// to the host.
MPxTransformationMatrix* TendrixBone::createTransformationMatrix() { return new TendrixBoneMatrix(); }

MStatus TendrixBone::computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block)
{
    // Copies the inputs first so the base class builds the local matrix from current values. A
    // matrix object of any other type is passed on untouched.
    if (auto* own = dynamic_cast<TendrixBoneMatrix*>(xform)) copyInputsToMatrix(*own, block);
    return MPxTransform::computeLocalTransformation(xform, block);
}

MStatus TendrixBone::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    MDataHandle output;
    // A failure to get the plug's output handle is returned before anything is stored.
    const MStatus status = routedOutputHandle(*this, plug, output);
    if (!status) return status;

    // Without its own matrix object the node has nowhere to route to: the host stores the value.
    TendrixBoneMatrix* xform = ownMatrix();
    if (!xform) return MPxTransform::validateAndSetValue(plug, handle);
    // Each scalar plug maps to the matrix field that takes its value. The value is stored there
    // and mirrored into the output handle.
    const std::pair<const MObject*, double*> scalars[] = {
        {&overrideBlend, &xform->overrideBlend},
        {&overrideStretch, &xform->overrideStretch},
        {&stretch, &xform->stretch},
        {&length, &xform->length},
    };
    bool routed = false;
    // The four plugs are distinct, so at most one entry matches; the loop has no break.
    for (const auto& scalar : scalars) {
        if (plug != *scalar.first) continue;
        *scalar.second = handle.asDouble();
        output.set(*scalar.second);
        routed = true;
    }
    // The axis is kept as its short in the output handle and as a vector in the matrix object.
    if (!routed && plug == boneAxis) {
        const short axis = handle.asShort();
        output.set(axis);
        xform->axis = axisToMVector(axis);
        routed = true;
    }
    if (!routed) {
        const int component =
            tripleComponent(plug, nextJointOrient, nextJointOrientX, nextJointOrientY, nextJointOrientZ);
        // Any plug that is neither a nextJointOrient component nor the compound goes to the host's
        // handling untouched, without a dirty mark.
        if (component == kNotATriple) return MPxTransform::validateAndSetValue(plug, handle);
        // The angles only: the rotation keeps its order.
        double* const fields[3] = {&xform->nextJointRotation.x, &xform->nextJointRotation.y,
                                   &xform->nextJointRotation.z};
        storeTripleWrite(component, handle, output, fields);
    }
    // Reached only after a value was routed. Both the matrix object and the host's matrix are
    // flagged.
    markMatrixDirty();
    return MS::kSuccess;
}

MVector TendrixBone::applyTranslationLimits(const MVector&, MDataBlock& block, MStatus* ReturnStatus)
{
    // The translate channel always takes the computed translation.
    if (ReturnStatus) *ReturnStatus = MS::kSuccess;
    // Example: an axis vector of (1, 0, 0), a length of 2 and an effective stretch of 1.5 give a
    // translation of (3, 0, 0), whatever translation was requested.
    return axisToMVector(block.inputValue(boneAxis).asShort()) * block.inputValue(length).asDouble() *
           computeStretchOut(block);
}

void TendrixBone::copyInputsToMatrix(TendrixBoneMatrix& xform, MDataBlock& block)
{
    // The copied mark is set first, recording this node and the evaluation context, before the
    // fields are filled.
    xform.markCopied(this, block.context());
    xform.length = block.inputValue(length).asDouble();
    xform.stretch = block.inputValue(stretch).asDouble();
    xform.overrideStretch = block.inputValue(overrideStretch).asDouble();
    xform.overrideBlend = block.inputValue(overrideBlend).asDouble();
    xform.axis = axisToMVector(block.inputValue(boneAxis).asShort());
    // The angles come from the compound and the order from the node's rotateOrder, so a change to
    // rotateOrder alone changes this rotation.
    xform.nextJointRotation = MEulerRotation(block.inputValue(nextJointOrient).asVector(),
                                             eulerOrder(block.inputValue(MPxTransform::rotateOrder).asShort()));
}

void TendrixBone::markMatrixDirty()
{
    // Without its own matrix object, only the host's matrix is dirtied.
    if (TendrixBoneMatrix* xform = ownMatrix()) xform->markDirty(this);
    dirtyMatrix();
}

double TendrixBone::computeStretchOut(MDataBlock& block)
{
    // Reads the three values from the block, not from the matrix object, so no copy is needed
    // first.
    return lerp(block.inputValue(stretch).asDouble(), block.inputValue(overrideStretch).asDouble(),
                block.inputValue(overrideBlend).asDouble());
}

void TendrixBone::onBoneAttributeChanged(MNodeMessage::AttributeMessage, MPlug& plug, MPlug&, void* clientData)
{
    // Changes to other attributes are ignored here; they reach the matrix through
    // validateAndSetValue or the data block.
    if (plug == boneAxis) static_cast<TendrixBone*>(clientData)->markMatrixDirty();
}

TendrixBoneMatrix* TendrixBone::ownMatrix() const
{
    // Null when the matrix object is not a TendrixBoneMatrix; every caller checks for that.
    return dynamic_cast<TendrixBoneMatrix*>(transformationMatrixPtr());
}
