// Transforms: the host's transform node kind, MPxTransform and MFnTransform.
#include "dag/Dag.h"

#include <host/Registry.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPxTransform.h>

#include <unordered_map>

// Implements the host's "transform" node class together with the MPxTransform and MFnTransform
// calls that sit on it. registerTransformClasses builds the class on top of the DAG base. It adds
// nine three-child channels plus rotateOrder and inheritsTransform, wires them to the matrix
// outputs, and copies every handle into MPxTransform's statics, which stay null until it has run.
// A created node receives a transformation matrix from transformCreated. Writes to must-validate
// attributes then pass through transformSetHook into validateAndSetValue, which filters each value
// and mirrors it into that matrix, while compute rebuilds the matrix from inputs. MFnTransform
// reads and writes the same channels through plugs, using the first parentMatrix element for world
// space.
MObject MPxTransform::translate, MPxTransform::translateX, MPxTransform::translateY, MPxTransform::translateZ;
MObject MPxTransform::rotate, MPxTransform::rotateX, MPxTransform::rotateY, MPxTransform::rotateZ;
MObject MPxTransform::rotateOrder;
MObject MPxTransform::scale, MPxTransform::scaleX, MPxTransform::scaleY, MPxTransform::scaleZ;
MObject MPxTransform::shearXY, MPxTransform::shearXZ, MPxTransform::shearYZ, MPxTransform::shear;
MObject MPxTransform::rotatePivot, MPxTransform::rotatePivotX, MPxTransform::rotatePivotY, MPxTransform::rotatePivotZ;
MObject MPxTransform::rotatePivotTranslate, MPxTransform::rotatePivotTranslateX, MPxTransform::rotatePivotTranslateY,
    MPxTransform::rotatePivotTranslateZ;
MObject MPxTransform::scalePivot, MPxTransform::scalePivotX, MPxTransform::scalePivotY, MPxTransform::scalePivotZ;
MObject MPxTransform::scalePivotTranslate, MPxTransform::scalePivotTranslateX, MPxTransform::scalePivotTranslateY,
    MPxTransform::scalePivotTranslateZ;
MObject MPxTransform::rotateAxis, MPxTransform::rotateAxisX, MPxTransform::rotateAxisY, MPxTransform::rotateAxisZ;
MObject MPxTransform::inheritsTransform;
MObject MPxTransform::visibility;
MObject MPxTransform::intermediateObject;
MObject MPxTransform::matrix, MPxTransform::inverseMatrix;
MObject MPxTransform::worldMatrix, MPxTransform::worldInverseMatrix;
MObject MPxTransform::parentMatrix, MPxTransform::parentInverseMatrix;

// Sets the node's baseTransformationMatrix from outside the class. The node then deletes that
// matrix in its destructor.
struct MPxTransformAccess {
    static void setMatrix(MPxTransform& node, MPxTransformationMatrix* matrix) { node.baseTransformationMatrix = matrix; }
};

using host::AttributeImpl;
using host::NodeImpl;
using host::TransformAttributes;

namespace {

// Writes value into the optional out-status only when the pointer is non-null, then returns it, so
// a caller can report and return in one step.
MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

// One function-local instance for the whole process. Only registerTransformClasses writes to it;
// every other reader goes through the const transformAttributes view.
TransformAttributes& transformStorage()
{
    static TransformAttributes attributes;
    return attributes;
}

// The standard channels: each a compound of three children with its own hooks.
enum class Channel {
    Translate,
    Rotate,
    Scale,
    Shear,
    RotateAxis,
    ScalePivot,
    RotatePivot,
    ScalePivotTranslate,
    RotatePivotTranslate
};

// Result of findChannel: the channel that was hit, the compound whose stored value gets rewritten,
// and which child was written.
struct ChannelInfo {
    Channel channel;
    const MObject* compound;
    int child;  // -1: the compound itself
};

// Maps an attribute to its channel by comparing AttributeImpl pointers against each compound and
// its three children, scanning nine entries in table order. For example, rotatePivotY yields
// {RotatePivot, &rotatePivot, 1}. rotateOrder, inheritsTransform and every other attribute return
// false and leave info untouched.
bool findChannel(const AttributeImpl* attribute, ChannelInfo& info)
{
    const TransformAttributes& t = host::transformAttributes();
    struct Entry {
        Channel channel;
        const MObject* compound;
        const MObject* children[3];
    };
    const Entry entries[] = {
        {Channel::Translate, &t.translate, {&t.translateX, &t.translateY, &t.translateZ}},
        {Channel::Rotate, &t.rotate, {&t.rotateX, &t.rotateY, &t.rotateZ}},
        {Channel::Scale, &t.scale, {&t.scaleX, &t.scaleY, &t.scaleZ}},
        {Channel::Shear, &t.shear, {&t.shearXY, &t.shearXZ, &t.shearYZ}},
        {Channel::RotateAxis, &t.rotateAxis, {&t.rotateAxisX, &t.rotateAxisY, &t.rotateAxisZ}},
        {Channel::ScalePivot, &t.scalePivot, {&t.scalePivotX, &t.scalePivotY, &t.scalePivotZ}},
        {Channel::RotatePivot, &t.rotatePivot, {&t.rotatePivotX, &t.rotatePivotY, &t.rotatePivotZ}},
        {Channel::ScalePivotTranslate,
         &t.scalePivotTranslate,
         {&t.scalePivotTranslateX, &t.scalePivotTranslateY, &t.scalePivotTranslateZ}},
        {Channel::RotatePivotTranslate,
         &t.rotatePivotTranslate,
         {&t.rotatePivotTranslateX, &t.rotatePivotTranslateY, &t.rotatePivotTranslateZ}},
    };
    for (const Entry& e : entries) {
        // The compound is tested before its children, so a whole-vector write is reported with
        // child -1.
        if (host::attributeOf(*e.compound).get() == attribute) {
            info = ChannelInfo{e.channel, e.compound, -1};
            return true;
        }
        for (int i = 0; i < 3; ++i) {
            if (host::attributeOf(*e.children[i]).get() == attribute) {
                info = ChannelInfo{e.channel, e.compound, i};
                return true;
            }
        }
    }
    return false;
}

// Values 0 to 5 cast straight to the Euler order, matching the enum order "xyz" through "zyx" that
// rotateOrder is declared with. Any other value, such as 7 or -1, falls back to kXYZ.
MEulerRotation::RotationOrder eulerOrder(short value)
{
    return value >= 0 && value <= 5 ? static_cast<MEulerRotation::RotationOrder>(value) : MEulerRotation::kXYZ;
}

// The set path of a transform: writes to the channels and to attributes declared with
// mustCallValidateAndSet go to validateAndSetValue.
bool transformSetHook(MPxNode& node, const MPlug& plug, const MDataHandle& handle, MStatus& status)
{
    // Returning false lets the host store the value the normal way; this happens for
    // non-MPxTransform nodes and for attributes not marked must-validate. Returning true means the
    // write was handled here, with the result passed back in status.
    auto* transform = dynamic_cast<MPxTransform*>(&node);
    if (!transform || !host::mustValidate(host::attributeOf(plug.attribute()).get())) return false;
    status = transform->validateAndSetValue(plug, handle);
    return true;
}

// Runs the DAG creation step first, then gives the node its matrix. createTransformationMatrix is
// virtual, so a subclass may supply its own. A null result is replaced by a base matrix, so every
// MPxTransform leaves this call with a non-null baseTransformationMatrix.
void transformCreated(NodeImpl& node)
{
    host::dagCreated(node);
    if (auto* transform = dynamic_cast<MPxTransform*>(node.user.get())) {
        MPxTransformationMatrix* matrix = transform->createTransformationMatrix();
        MPxTransformAccess::setMatrix(*transform, matrix ? matrix : new MPxTransformationMatrix());
    }
}

// The matrix creator registered with the node's type (null for the host's transforms).
MPxTransformationMatrix* registeredMatrix(const MPxNode& node)
{
    // Yields null when the node has no impl, when its type has expired from the weak pointer, or
    // when the type registered no creator.
    NodeImpl* impl = host::implOf(&node);
    std::shared_ptr<host::NodeType> type = impl ? impl->cls->type.lock() : nullptr;
    return type && type->matrixCreator ? type->matrixCreator() : nullptr;
}

}  // namespace

namespace host {

const TransformAttributes& transformAttributes() { return transformStorage(); }

// Builds the "transform" class, inherits the DAG base attributes, and fills the shared
// TransformAttributes. Every later read of transformAttributes or of the MPxTransform statics
// depends on this having run.
std::shared_ptr<NodeClass> registerTransformClasses(const std::shared_ptr<NodeClass>& dagBase)
{
    auto cls = std::make_shared<NodeClass>();
    cls->typeName = "transform";
    cls->apiType = MFn::kTransform;
    cls->kind = MPxNode::kTransformNode;
    cls->create = []() -> MPxNode* { return new MPxTransform(); };
    cls->inheritFrom(*dagBase);
    const DagAttributes& d = dagAttributes();
    TransformAttributes& t = transformStorage();
    {
        // The add calls below run while this scope for cls is open; the scope closes before the
        // hooks are assigned.
        HostClassScope scope(cls.get());
        // Each addTriple overwrites c with its three children, so the children must be copied out
        // right after each call, before the next triple reuses c.
        MObject c[3];
        t.translate = addTriple("translate", "t", Component::Distance, 0.0, c, Access::Input, true);
        t.translateX = c[0], t.translateY = c[1], t.translateZ = c[2];
        t.rotate = addTriple("rotate", "r", Component::Angle, 0.0, c, Access::Input, true);
        t.rotateX = c[0], t.rotateY = c[1], t.rotateZ = c[2];
        t.rotateOrder = addEnum("rotateOrder", "ro", {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"}, 0);
        // Scale defaults to 1.0 where the other channels default to 0.0, so a fresh node gets unit
        // scale.
        t.scale = addTriple("scale", "s", Component::Double, 1.0, c, Access::Input, true);
        t.scaleX = c[0], t.scaleY = c[1], t.scaleZ = c[2];
        // Shear children are named per axis pair rather than X/Y/Z, so explicit long and short
        // names are passed in.
        static const char* const kShearLong[3] = {"shearXY", "shearXZ", "shearYZ"};
        static const char* const kShearShort[3] = {"shxy", "shxz", "shyz"};
        t.shear = addTriple("shear", "sh", Component::Double, 0.0, c, Access::Input, false, kShearLong, kShearShort);
        t.shearXY = c[0], t.shearXZ = c[1], t.shearYZ = c[2];
        t.rotatePivot = addTriple("rotatePivot", "rp", Component::Distance, 0.0, c);
        t.rotatePivotX = c[0], t.rotatePivotY = c[1], t.rotatePivotZ = c[2];
        t.rotatePivotTranslate = addTriple("rotatePivotTranslate", "rpt", Component::Distance, 0.0, c);
        t.rotatePivotTranslateX = c[0], t.rotatePivotTranslateY = c[1], t.rotatePivotTranslateZ = c[2];
        t.scalePivot = addTriple("scalePivot", "sp", Component::Distance, 0.0, c);
        t.scalePivotX = c[0], t.scalePivotY = c[1], t.scalePivotZ = c[2];
        t.scalePivotTranslate = addTriple("scalePivotTranslate", "spt", Component::Distance, 0.0, c);
        t.scalePivotTranslateX = c[0], t.scalePivotTranslateY = c[1], t.scalePivotTranslateZ = c[2];
        t.rotateAxis = addTriple("rotateAxis", "ra", Component::Angle, 0.0, c);
        t.rotateAxisX = c[0], t.rotateAxisY = c[1], t.rotateAxisZ = c[2];
        // Stored as a boolean that defaults to on.
        t.inheritsTransform = addNumber("inheritsTransform", "it", MFnNumericData::kBoolean, 1.0);

        // rotateOrder is in this list, so changing the order also dirties the local and world
        // matrices and their inverses.
        const MObject* channels[] = {&t.translate, &t.rotate, &t.rotateOrder, &t.scale, &t.shear,
                                     &t.rotatePivot, &t.rotatePivotTranslate, &t.scalePivot,
                                     &t.scalePivotTranslate, &t.rotateAxis};
        for (const MObject* channel : channels) {
            for (const MObject* out : {&d.matrix, &d.inverseMatrix, &d.worldMatrix, &d.worldInverseMatrix}) {
                MPxNode::attributeAffects(*channel, *out);
            }
        }
        // inheritsTransform feeds only the world pair, since the local matrix is built without it.
        MPxNode::attributeAffects(t.inheritsTransform, d.worldMatrix);
        MPxNode::attributeAffects(t.inheritsTransform, d.worldInverseMatrix);

        // rotateOrder is skipped because findChannel has no entry for it. The compound and each of
        // its children are both registered, so a write to either one is routed to
        // validateAndSetValue.
        for (const MObject* channel : channels) {
            if (channel == &t.rotateOrder) continue;
            addMustValidate(attributeOf(*channel).get());
            for (const auto& child : attributeOf(*channel)->children) addMustValidate(child.get());
        }
    }
    // The set hook and the created hook are attached before registration, so every node of this
    // class gets both.
    cls->setHook = transformSetHook;
    cls->hooks.created = transformCreated;
    registerHostClass(cls);
    setKindBaseClass(MPxNode::kTransformNode, cls);
    // Constraint nodes use this class as their base as well, so they also carry the transform
    // channels and hooks.
    setKindBaseClass(MPxNode::kConstraintNode, cls);

    // Mirrors the handles into MPxTransform's statics so that subclass code naming
    // MPxTransform::translate and the like gets the same attributes. The visibility and matrix
    // handles come from the DAG attributes.
    MPxTransform::translate = t.translate;
    MPxTransform::translateX = t.translateX;
    MPxTransform::translateY = t.translateY;
    MPxTransform::translateZ = t.translateZ;
    MPxTransform::rotate = t.rotate;
    MPxTransform::rotateX = t.rotateX;
    MPxTransform::rotateY = t.rotateY;
    MPxTransform::rotateZ = t.rotateZ;
    MPxTransform::rotateOrder = t.rotateOrder;
    MPxTransform::scale = t.scale;
    MPxTransform::scaleX = t.scaleX;
    MPxTransform::scaleY = t.scaleY;
    MPxTransform::scaleZ = t.scaleZ;
    MPxTransform::shear = t.shear;
    MPxTransform::shearXY = t.shearXY;
    MPxTransform::shearXZ = t.shearXZ;
    MPxTransform::shearYZ = t.shearYZ;
    MPxTransform::rotatePivot = t.rotatePivot;
    MPxTransform::rotatePivotX = t.rotatePivotX;
    MPxTransform::rotatePivotY = t.rotatePivotY;
    MPxTransform::rotatePivotZ = t.rotatePivotZ;
    MPxTransform::rotatePivotTranslate = t.rotatePivotTranslate;
    MPxTransform::rotatePivotTranslateX = t.rotatePivotTranslateX;
    MPxTransform::rotatePivotTranslateY = t.rotatePivotTranslateY;
    MPxTransform::rotatePivotTranslateZ = t.rotatePivotTranslateZ;
    MPxTransform::scalePivot = t.scalePivot;
    MPxTransform::scalePivotX = t.scalePivotX;
    MPxTransform::scalePivotY = t.scalePivotY;
    MPxTransform::scalePivotZ = t.scalePivotZ;
    MPxTransform::scalePivotTranslate = t.scalePivotTranslate;
    MPxTransform::scalePivotTranslateX = t.scalePivotTranslateX;
    MPxTransform::scalePivotTranslateY = t.scalePivotTranslateY;
    MPxTransform::scalePivotTranslateZ = t.scalePivotTranslateZ;
    MPxTransform::rotateAxis = t.rotateAxis;
    MPxTransform::rotateAxisX = t.rotateAxisX;
    MPxTransform::rotateAxisY = t.rotateAxisY;
    MPxTransform::rotateAxisZ = t.rotateAxisZ;
    MPxTransform::inheritsTransform = t.inheritsTransform;
    MPxTransform::visibility = d.visibility;
    MPxTransform::intermediateObject = d.intermediateObject;
    MPxTransform::matrix = d.matrix;
    MPxTransform::inverseMatrix = d.inverseMatrix;
    MPxTransform::worldMatrix = d.worldMatrix;
    MPxTransform::worldInverseMatrix = d.worldInverseMatrix;
    MPxTransform::parentMatrix = d.parentMatrix;
    MPxTransform::parentInverseMatrix = d.parentInverseMatrix;
    return cls;
}

}  // namespace host

// ---------------------------------------------------------------------------------------
// MPxTransform

MPxTransform::MPxTransform() = default;

// The node owns its matrix, whether it came from transformCreated or was set through
// MPxTransformAccess.
MPxTransform::~MPxTransform() { delete baseTransformationMatrix; }

void MPxTransform::postConstructor() {}

MPxNode::Type MPxTransform::type() const { return kTransformNode; }

// Prefers the creator registered with the node's type and otherwise returns a new base matrix; the
// caller takes ownership.
MPxTransformationMatrix* MPxTransform::createTransformationMatrix()
{
    MPxTransformationMatrix* matrix = registeredMatrix(*this);
    return matrix ? matrix : new MPxTransformationMatrix();
}

bool MPxTransform::isBounded() const { return false; }

MBoundingBox MPxTransform::boundingBox() const { return MBoundingBox(); }

bool MPxTransform::treatAsTransform() const { return true; }

MPxTransformationMatrix* MPxTransform::transformationMatrixPtr() const { return baseTransformationMatrix; }

// Without a matrix this reports kFailure and returns a default-constructed, identity MMatrix.
MMatrix MPxTransform::getMatrix(MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, baseTransformationMatrix ? MS::kSuccess : MS::kFailure);
    return baseTransformationMatrix ? baseTransformationMatrix->asMatrix() : MMatrix();
}

// Inverts whatever getMatrix returns, so a missing matrix gives the identity here too.
MMatrix MPxTransform::getMatrixInverse(MStatus* ReturnStatus) { return getMatrix(ReturnStatus).inverse(); }

// Without an impl the node cannot compute. Otherwise the DAG plug computation gets a lambda that
// first refreshes the matrix from the block's inputs, so the local matrix it returns reflects the
// current channel values.
MStatus MPxTransform::compute(const MPlug& plug, MDataBlock& data)
{
    NodeImpl* impl = host::implOf(this);
    if (!impl) return MS::kFailure;
    return host::computeDagPlug(*impl, plug, data, [this, &data]() {
        if (!baseTransformationMatrix) return MMatrix();
        computeLocalTransformation(baseTransformationMatrix, data);
        return baseTransformationMatrix->asMatrix();
    });
}

// Copies every channel from the block into xform. Rotate order is read first because rotateTo
// needs it, and rotateAxis is read with MEulerRotation's default order. Pivots are set with
// balance off, then their translations are set right after from their own channels.
MStatus MPxTransform::computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block)
{
    if (!xform) return MS::kInvalidParameter;
    const TransformAttributes& t = host::transformAttributes();
    auto triple = [&block](const MObject& compound) { return block.inputValue(compound).asVector(); };
    const MEulerRotation::RotationOrder order = eulerOrder(block.inputValue(t.rotateOrder).asShort());
    xform->translateTo(triple(t.translate));
    xform->rotateTo(MEulerRotation(triple(t.rotate), order));
    xform->scaleTo(triple(t.scale));
    xform->shearTo(triple(t.shear));
    xform->setScalePivot(MPoint(triple(t.scalePivot)), MSpace::kTransform, false);
    xform->setScalePivotTranslation(triple(t.scalePivotTranslate));
    xform->setRotatePivot(MPoint(triple(t.rotatePivot)), MSpace::kTransform, false);
    xform->setRotatePivotTranslation(triple(t.rotatePivotTranslate));
    xform->setRotateOrientation(MEulerRotation(triple(t.rotateAxis)).asQuaternion(), MSpace::kTransform, false);
    return MS::kSuccess;
}

// Uses the normal context.
MStatus MPxTransform::validateAndSetValue(const MPlug& plug, const MDataHandle& handle)
{
    return validateAndSetValue(plug, handle, MDGContext::fsNormal);
}

// Channel writes are filtered through the lock and limit hooks. The filtered result is stored in
// the compound's output value and mirrored into the matrix. Attributes that are not channels are
// stored unchanged.
MStatus MPxTransform::validateAndSetValue(const MPlug& plug, const MDataHandle& handle, const MDGContext&)
{
    if (plug.isNull()) return MS::kFailure;
    NodeImpl* impl = host::implOf(this);
    if (!impl) return MS::kFailure;
    std::shared_ptr<AttributeImpl> attribute = host::attributeOf(plug.attribute());
    ChannelInfo info;
    if (!findChannel(attribute.get(), info)) {
        // Not a channel: stored as the host stores any value.
        if (attribute->internal && setInternalValue(plug, handle)) return MS::kSuccess;
        std::shared_ptr<host::Slot> slot = host::ensurePlug(*impl, host::pathOf(plug));
        const std::shared_ptr<host::Slot>& value = MDataHandleAccess::slot(handle);
        if (!slot || !value) return MS::kFailure;
        host::copySlotValue(*value, *slot);
        slot->markSubtree(false);
        return MS::kSuccess;
    }

    // forceCache gives the node's block. The compound's output handle holds the three values
    // currently stored, which are needed to merge a write to a single child.
    MDataBlock block = forceCache();
    MStatus status;
    MDataHandle out = block.outputValue(*info.compound, &status);
    if (!status) return status;
    // saved is passed to the lock hooks as the previous value, and it fills the untouched
    // components when only one child is written.
    const MVector saved = out.asVector();
    MVector requested = saved;
    // A compound write replaces all three values. A child write replaces one: writing rotatePivotY
    // = 2 over saved (1, 0, 3) gives requested (1, 2, 3).
    if (info.child < 0) {
        requested = handle.asVector();
    } else {
        requested[static_cast<unsigned int>(info.child)] = handle.asDouble();
    }

    MVector result;
    MPxTransformationMatrix* xform = baseTransformationMatrix;
    // Each case applies locks first, then limits where a limit hook exists (translate, rotate and
    // scale only). It mirrors the result into the matrix only when one is present.
    switch (info.channel) {
    case Channel::Translate:
        result = applyTranslationLimits(applyTranslationLocks(requested, saved), block);
        if (xform) xform->translateTo(result);
        break;
    case Channel::Rotate: {
        // The node's current rotate order is used so the Euler values handed to the hooks are read
        // in the same order that computeLocalTransformation uses.
        const MEulerRotation::RotationOrder order =
            eulerOrder(block.inputValue(host::transformAttributes().rotateOrder).asShort());
        const MEulerRotation e = applyRotationLimits(
            applyRotationLocks(MEulerRotation(requested, order), MEulerRotation(saved, order)), block);
        result = MVector(e.x, e.y, e.z);
        if (xform) xform->rotateTo(MEulerRotation(result, order));
        break;
    }
    case Channel::Scale:
        result = applyScaleLimits(applyScaleLocks(requested, saved), block);
        if (xform) xform->scaleTo(result);
        break;
    case Channel::Shear:
        result = applyShearLocks(requested, saved);
        if (xform) xform->shearTo(result);
        break;
    case Channel::RotateAxis: {
        // The rotate axis is filtered with the default XYZ order, matching how
        // computeLocalTransformation and MFnTransform read it.
        const MEulerRotation e = applyRotateOrientationLocks(MEulerRotation(requested), MEulerRotation(saved));
        result = MVector(e.x, e.y, e.z);
        if (xform) xform->setRotateOrientation(MEulerRotation(result).asQuaternion(), MSpace::kTransform, false);
        break;
    }
    case Channel::ScalePivot: {
        const MPoint p = applyScaleLocksPivot(MPoint(requested), MPoint(saved));
        result = MVector(p.x, p.y, p.z);
        if (xform) xform->setScalePivot(MPoint(result), MSpace::kTransform, false);
        break;
    }
    case Channel::RotatePivot: {
        const MPoint p = applyRotatePivotLocks(MPoint(requested), MPoint(saved));
        result = MVector(p.x, p.y, p.z);
        if (xform) xform->setRotatePivot(MPoint(result), MSpace::kTransform, false);
        break;
    }
    case Channel::ScalePivotTranslate:
        result = applyScaleLocksPivotTranslate(requested, saved);
        if (xform) xform->setScalePivotTranslation(result);
        break;
    case Channel::RotatePivotTranslate:
        result = applyRotatePivotLocksTranslate(requested, saved);
        if (xform) xform->setRotatePivotTranslation(result);
        break;
    }
    // The stored value is the filtered result, not the request. For example, a subclass limit that
    // clamps x to 10 turns a requested 15 into a stored 10. Marking the handle clean keeps the
    // value from being recomputed over.
    out.set3Double(result.x, result.y, result.z);
    out.setClean();
    return MS::kSuccess;
}

// The default limit and lock hooks report success and return their first argument unchanged.
// Subclasses override them to clamp or to keep locked components.
MVector MPxTransform::applyTranslationLimits(const MVector& unclampedT, MDataBlock&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return unclampedT;
}

// The default lock hooks ignore the previous value passed as the second argument.
MVector MPxTransform::applyTranslationLocks(const MVector& toTest, const MVector&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

MEulerRotation MPxTransform::applyRotationLimits(const MEulerRotation& unclampedR, MDataBlock&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return unclampedR;
}

MEulerRotation MPxTransform::applyRotationLocks(const MEulerRotation& toTest, const MEulerRotation&,
                                                MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

MVector MPxTransform::applyScaleLimits(const MVector& unclampedS, MDataBlock&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return unclampedS;
}

MVector MPxTransform::applyScaleLocks(const MVector& toTest, const MVector&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

MVector MPxTransform::applyShearLocks(const MVector& toTest, const MVector&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

MEulerRotation MPxTransform::applyRotateOrientationLocks(const MEulerRotation& toTest, const MEulerRotation&,
                                                         MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

// The pivot hooks work on points; validateAndSetValue converts them to and from the stored
// vectors.
MPoint MPxTransform::applyScaleLocksPivot(const MPoint& toTest, const MPoint&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

MPoint MPxTransform::applyRotatePivotLocks(const MPoint& toTest, const MPoint&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

MVector MPxTransform::applyScaleLocksPivotTranslate(const MVector& toTest, const MVector&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

MVector MPxTransform::applyRotatePivotLocksTranslate(const MVector& toTest, const MVector&, MStatus* ReturnStatus)
{
    setStatus(ReturnStatus, MS::kSuccess);
    return toTest;
}

// Fails when the node has no impl or is not in the scene. Otherwise a change is propagated from
// the node's matrix plug with an empty child path.
MStatus MPxTransform::dirtyMatrix()
{
    NodeImpl* impl = host::implOf(this);
    if (!impl || !impl->inScene) return MS::kFailure;
    host::propagateChange(*impl, host::PlugPath{host::attributeOf(matrix), {}}, true);
    return MS::kSuccess;
}

// Adds the attribute to the same set that transformSetHook checks. A non-channel attribute added
// this way then takes the plain storage path inside validateAndSetValue.
void MPxTransform::mustCallValidateAndSet(MObject& attribute) { host::addMustValidate(host::attributeOf(attribute).get()); }

// ---------------------------------------------------------------------------------------
// MFnTransform

namespace {

// Reads the three children one by one through plugs, so each read takes the same path as any other
// child plug read.
MVector readTriple(const MObject& node, const MObject& compound)
{
    MPlug plug(node, compound);
    return MVector(plug.child(0).asDouble(), plug.child(1).asDouble(), plug.child(2).asDouble());
}

// Writes X, Y, then Z and stops at the first failure. If Y fails, X keeps its new value and Z its
// old one.
MStatus writeTriple(const MObject& node, const MObject& compound, const MVector& value)
{
    MPlug plug(node, compound);
    for (unsigned int i = 0; i < 3; ++i) {
        MStatus status = plug.child(i).setValue(value[i]);
        if (!status) return status;
    }
    return MS::kSuccess;
}

// Only spaces strictly between kInvalid and kLast are accepted.
bool validSpace(MSpace::Space space) { return space > MSpace::kInvalid && space < MSpace::kLast; }

// Uses element 0 of the parentMatrix array. If getValue fails, m stays at its default identity, so
// world and local space then match.
MMatrix parentMatrixOf(const MObject& node)
{
    MPlug plug = MPlug(node, host::dagAttributes().parentMatrix).elementByLogicalIndex(0);
    MMatrix m;
    plug.getValue(m);
    return m;
}

}  // namespace

// The status from setObject is passed on to the optional out-parameter.
MFnTransform::MFnTransform(const MObject& node, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(node)); }

MFnTransform::MFnTransform(const MDagPath& path, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(path)); }

// Creates a node of type "transform" under parent, with status passed straight through from
// MFnDagNode::create.
MObject MFnTransform::create(const MObject& parent, MStatus* ReturnStatus)
{
    MObject node = MFnDagNode::create("transform", parent, ReturnStatus);
    return node;
}

// Rebuilds a transformation matrix from the stored channels in object space. Pivots are set
// without balancing so their stored translations are used exactly. Rotation comes from
// getRotation, so the node's rotateOrder is kept.
MTransformationMatrix MFnTransform::transformation(MStatus* ReturnStatus) const
{
    MTransformationMatrix m;
    if (object_.isNull()) {
        setStatus(ReturnStatus, MS::kInvalidParameter);
        return m;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    const TransformAttributes& t = host::transformAttributes();
    m.setScalePivot(MPoint(readTriple(object_, t.scalePivot)), MSpace::kTransform, false);
    m.setScalePivotTranslation(readTriple(object_, t.scalePivotTranslate), MSpace::kTransform);
    m.setRotatePivot(MPoint(readTriple(object_, t.rotatePivot)), MSpace::kTransform, false);
    m.setRotatePivotTranslation(readTriple(object_, t.rotatePivotTranslate), MSpace::kTransform);
    m.setRotationOrientation(MEulerRotation(readTriple(object_, t.rotateAxis)).asQuaternion(), MSpace::kTransform,
                             false);
    MEulerRotation r;
    getRotation(r);
    m.rotateTo(r);
    const MVector s = readTriple(object_, t.scale);
    const double sv[3] = {s.x, s.y, s.z};
    m.setScale(sv, MSpace::kTransform);
    const MVector sh = readTriple(object_, t.shear);
    const double shv[3] = {sh.x, sh.y, sh.z};
    m.setShear(shv, MSpace::kTransform);
    m.setTranslation(readTriple(object_, t.translate), MSpace::kTransform);
    return m;
}

// Writes rotateOrder first so the rotate triple that follows is read back in the matching order.
// The nine triples are then written in table order, stopping at the first failure, so a failed
// call can leave some channels already updated.
MStatus MFnTransform::set(const MTransformationMatrix& transform)
{
    if (object_.isNull()) return MS::kInvalidParameter;
    const TransformAttributes& t = host::transformAttributes();
    MStatus status = MPlug(object_, t.rotateOrder).setValue(static_cast<short>(transform.eulerRotation().order));
    if (!status) return status;
    const MEulerRotation r = transform.eulerRotation();
    double s[3], sh[3];
    transform.getScale(s, MSpace::kTransform);
    transform.getShear(sh, MSpace::kTransform);
    MEulerRotation ra;
    // The rotation orientation is converted to Euler angles in the default order, matching how
    // rotateAxis is read elsewhere.
    ra = transform.rotationOrientation();
    const std::pair<const MObject*, MVector> values[] = {
        {&t.translate, transform.translation(MSpace::kTransform)},
        {&t.rotate, MVector(r.x, r.y, r.z)},
        {&t.scale, MVector(s[0], s[1], s[2])},
        {&t.shear, MVector(sh[0], sh[1], sh[2])},
        {&t.rotatePivot, MVector(transform.rotatePivot(MSpace::kTransform))},
        {&t.rotatePivotTranslate, transform.rotatePivotTranslation(MSpace::kTransform)},
        {&t.scalePivot, MVector(transform.scalePivot(MSpace::kTransform))},
        {&t.scalePivotTranslate, transform.scalePivotTranslation(MSpace::kTransform)},
        {&t.rotateAxis, MVector(ra.x, ra.y, ra.z)},
    };
    for (const auto& v : values) {
        status = writeTriple(object_, *v.first, v.second);
        if (!status) return status;
    }
    return MS::kSuccess;
}

// Non-world spaces return the stored local value. World space maps that point through the parent
// matrix: a local (1, 0, 0) under a parent translated by (0, 5, 0) gives (1, 5, 0).
MVector MFnTransform::getTranslation(MSpace::Space space, MStatus* ReturnStatus) const
{
    if (object_.isNull() || !validSpace(space)) {
        setStatus(ReturnStatus, MS::kInvalidParameter);
        return MVector();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    const MVector t = readTriple(object_, host::transformAttributes().translate);
    if (space != MSpace::kWorld) return t;
    const MPoint p = MPoint(t) * parentMatrixOf(object_);
    return MVector(p.x, p.y, p.z);
}

MVector MFnTransform::translation(MSpace::Space space, MStatus* ReturnStatus) const
{
    return getTranslation(space, ReturnStatus);
}

// A world-space value is brought back into local space through the inverse parent matrix before it
// is stored.
MStatus MFnTransform::setTranslation(const MVector& vector, MSpace::Space space)
{
    if (object_.isNull() || !validSpace(space)) return MS::kInvalidParameter;
    MVector local = vector;
    if (space == MSpace::kWorld) {
        const MPoint p = MPoint(vector) * parentMatrixOf(object_).inverse();
        local = MVector(p.x, p.y, p.z);
    }
    return writeTriple(object_, host::transformAttributes().translate, local);
}

// Reads and writes in the same space, so the offset is applied in that space.
MStatus MFnTransform::translateBy(const MVector& vector, MSpace::Space space)
{
    MStatus status;
    const MVector current = getTranslation(space, &status);
    if (!status) return status;
    return setTranslation(current + vector, space);
}

// space is only validated. The quaternion always comes from the stored local Euler rotation.
MStatus MFnTransform::getRotation(MQuaternion& quaternion, MSpace::Space space) const
{
    if (!validSpace(space)) return MS::kInvalidParameter;
    MEulerRotation r;
    MStatus status = getRotation(r);
    quaternion = r.asQuaternion();
    return status;
}

MStatus MFnTransform::getRotation(MEulerRotation& rotation) const
{
    if (object_.isNull()) return MS::kInvalidParameter;
    const TransformAttributes& t = host::transformAttributes();
    rotation = MEulerRotation(readTriple(object_, t.rotate), eulerOrder(MPlug(object_, t.rotateOrder).asShort()));
    return MS::kSuccess;
}

// The quaternion is converted to Euler angles and then reordered into the node's current order, so
// rotateOrder stays the same while the angles change.
MStatus MFnTransform::setRotation(const MQuaternion& quaternion, MSpace::Space space)
{
    if (!validSpace(space)) return MS::kInvalidParameter;
    MEulerRotation current;
    MStatus status = getRotation(current);
    if (!status) return status;
    MEulerRotation e;
    e = quaternion;
    return setRotation(e.reorder(current.order));
}

// The order is written before the angles, so the angles are never stored against the old order
// once both succeed.
MStatus MFnTransform::setRotation(const MEulerRotation& rotation)
{
    if (object_.isNull()) return MS::kInvalidParameter;
    const TransformAttributes& t = host::transformAttributes();
    MStatus status = MPlug(object_, t.rotateOrder).setValue(static_cast<short>(rotation.order));
    if (!status) return status;
    return writeTriple(object_, t.rotate, MVector(rotation.x, rotation.y, rotation.z));
}

// Composes the current rotation with quaternion as current * quaternion and writes the result
// through the quaternion setRotation.
MStatus MFnTransform::rotateBy(const MQuaternion& quaternion, MSpace::Space space)
{
    MQuaternion current;
    MStatus status = getRotation(current, space);
    if (!status) return status;
    return setRotation(current * quaternion, space);
}

// The stored short 0 to 5 is offset by kXYZ to reach the MTransformationMatrix enum. For example,
// stored 2 ("zxy") becomes kXYZ + 2.
MTransformationMatrix::RotationOrder MFnTransform::rotationOrder(MStatus* ReturnStatus) const
{
    if (object_.isNull()) {
        setStatus(ReturnStatus, MS::kInvalidParameter);
        return MTransformationMatrix::kInvalid;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    const short order = MPlug(object_, host::transformAttributes().rotateOrder).asShort();
    return static_cast<MTransformationMatrix::RotationOrder>(order + MTransformationMatrix::kXYZ);
}

// Undoes the kXYZ offset. With reorder on, the angles are converted to the new order so the
// orientation is kept. With it off, only the order changes, so the same angles are read in the new
// order.
MStatus MFnTransform::setRotationOrder(MTransformationMatrix::RotationOrder order, bool reorder)
{
    if (object_.isNull() || order <= MTransformationMatrix::kInvalid || order >= MTransformationMatrix::kLast) {
        return MS::kInvalidParameter;
    }
    const auto euler = static_cast<MEulerRotation::RotationOrder>(order - MTransformationMatrix::kXYZ);
    MEulerRotation current;
    getRotation(current);
    if (reorder) return setRotation(current.reorder(euler));
    return MPlug(object_, host::transformAttributes().rotateOrder).setValue(static_cast<short>(euler));
}

// The caller must supply room for three values. They are filled from the scale children in X, Y, Z
// order.
MStatus MFnTransform::getScale(double scale[3]) const
{
    if (object_.isNull()) return MS::kInvalidParameter;
    const MVector s = readTriple(object_, host::transformAttributes().scale);
    scale[0] = s.x, scale[1] = s.y, scale[2] = s.z;
    return MS::kSuccess;
}

// Reads exactly three values from the array and writes them through writeTriple, so a failure
// partway leaves earlier children set.
MStatus MFnTransform::setScale(const double scale[3])
{
    if (object_.isNull()) return MS::kInvalidParameter;
    return writeTriple(object_, host::transformAttributes().scale, MVector(scale[0], scale[1], scale[2]));
}

MStatus MFnTransform::getShear(double shear[3]) const
{
    if (object_.isNull()) return MS::kInvalidParameter;
    const MVector s = readTriple(object_, host::transformAttributes().shear);
    shear[0] = s.x, shear[1] = s.y, shear[2] = s.z;
    return MS::kSuccess;
}

MStatus MFnTransform::setShear(const double shear[3])
{
    if (object_.isNull()) return MS::kInvalidParameter;
    return writeTriple(object_, host::transformAttributes().shear, MVector(shear[0], shear[1], shear[2]));
}

namespace {

// A pivot set with balance moves its translation so that the matrix stays.
MStatus setPivot(const MObject& node, const MObject& pivot, const MObject& pivotTranslate, const MPoint& point,
                 bool balance, bool rotatePivot)
{
    if (node.isNull()) return MS::kInvalidParameter;
    if (balance) {
        MTransformationMatrix m = MFnTransform(node).transformation();
        if (rotatePivot) {
            m.setRotatePivot(point, MSpace::kTransform, true);
        } else {
            m.setScalePivot(point, MSpace::kTransform, true);
        }
        const MVector translation =
            rotatePivot ? m.rotatePivotTranslation(MSpace::kTransform) : m.scalePivotTranslation(MSpace::kTransform);
        MStatus status = writeTriple(node, pivotTranslate, translation);
        if (!status) return status;
    }
    return writeTriple(node, pivot, MVector(point));
}

}  // namespace

// A bad space is reported in the status, but the stored local pivot is still returned whenever the
// object is set; space is never used for conversion.
MPoint MFnTransform::rotatePivot(MSpace::Space space, MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, object_.isNull() || !validSpace(space) ? MS::kInvalidParameter : MS::kSuccess);
    return object_.isNull() ? MPoint() : MPoint(readTriple(object_, host::transformAttributes().rotatePivot));
}

// Only space is checked here; a null object is rejected inside setPivot.
MStatus MFnTransform::setRotatePivot(const MPoint& point, MSpace::Space space, bool balance)
{
    if (!validSpace(space)) return MS::kInvalidParameter;
    const TransformAttributes& t = host::transformAttributes();
    return setPivot(object_, t.rotatePivot, t.rotatePivotTranslate, point, balance, true);
}

// The stored value is returned as is, whatever space is named.
MVector MFnTransform::rotatePivotTranslation(MSpace::Space space, MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, object_.isNull() || !validSpace(space) ? MS::kInvalidParameter : MS::kSuccess);
    return object_.isNull() ? MVector() : readTriple(object_, host::transformAttributes().rotatePivotTranslate);
}

MStatus MFnTransform::setRotatePivotTranslation(const MVector& vector, MSpace::Space space)
{
    if (object_.isNull() || !validSpace(space)) return MS::kInvalidParameter;
    return writeTriple(object_, host::transformAttributes().rotatePivotTranslate, vector);
}

MPoint MFnTransform::scalePivot(MSpace::Space space, MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, object_.isNull() || !validSpace(space) ? MS::kInvalidParameter : MS::kSuccess);
    return object_.isNull() ? MPoint() : MPoint(readTriple(object_, host::transformAttributes().scalePivot));
}

// Shares setPivot with setRotatePivot, passing false so the scale pivot and its translation are
// the ones used.
MStatus MFnTransform::setScalePivot(const MPoint& point, MSpace::Space space, bool balance)
{
    if (!validSpace(space)) return MS::kInvalidParameter;
    const TransformAttributes& t = host::transformAttributes();
    return setPivot(object_, t.scalePivot, t.scalePivotTranslate, point, balance, false);
}

MVector MFnTransform::scalePivotTranslation(MSpace::Space space, MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, object_.isNull() || !validSpace(space) ? MS::kInvalidParameter : MS::kSuccess);
    return object_.isNull() ? MVector() : readTriple(object_, host::transformAttributes().scalePivotTranslate);
}

MStatus MFnTransform::setScalePivotTranslation(const MVector& vector, MSpace::Space space)
{
    if (object_.isNull() || !validSpace(space)) return MS::kInvalidParameter;
    return writeTriple(object_, host::transformAttributes().scalePivotTranslate, vector);
}

// The stored rotateAxis is read in the default XYZ order and returned as a quaternion.
MQuaternion MFnTransform::rotateOrientation(MSpace::Space space, MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, object_.isNull() || !validSpace(space) ? MS::kInvalidParameter : MS::kSuccess);
    if (object_.isNull()) return MQuaternion();
    return MEulerRotation(readTriple(object_, host::transformAttributes().rotateAxis)).asQuaternion();
}

// With balance on, the rotation that keeps the matrix unchanged under the new orientation is
// computed and written to rotate first. rotateAxis is then written from the quaternion's Euler
// angles in the default order.
MStatus MFnTransform::setRotateOrientation(const MQuaternion& quaternion, MSpace::Space space, bool balance)
{
    if (object_.isNull() || !validSpace(space)) return MS::kInvalidParameter;
    const TransformAttributes& t = host::transformAttributes();
    if (balance) {
        MTransformationMatrix m = transformation();
        m.setRotationOrientation(quaternion, MSpace::kTransform, true);
        MStatus status = setRotation(m.eulerRotation());
        if (!status) return status;
    }
    MEulerRotation e;
    e = quaternion;
    return writeTriple(object_, t.rotateAxis, MVector(e.x, e.y, e.z));
}
