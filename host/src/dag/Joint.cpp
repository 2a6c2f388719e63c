// The joint node type.
#include "dag/Joint.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnNumericAttribute.h>

namespace host {

namespace {

// A function-local static holds the one JointAttributes set for the process. registerJointClass
// fills it through the non-const reference, and Joint::attributes hands out the same object
// read-only. Until registration has run, its MObjects are still default-constructed.
JointAttributes& jointStorage()
{
    static JointAttributes attributes;
    return attributes;
}

// A default MMatrix is the identity, so only the three diagonal entries need setting. Translation
// and off-diagonal terms stay zero.
MMatrix scaleMatrix(const MVector& s)
{
    MMatrix m;
    m(0, 0) = s.x, m(1, 1) = s.y, m(2, 2) = s.z;
    return m;
}

// A zero inverse scale (a parent scaled to nothing) is left out rather than divided by.
MMatrix inverseScaleMatrix(const MVector& s)
{
    MMatrix m;
    // All three components must be nonzero for any of them to be inverted. For example, (2, 4, 1)
    // gives a diagonal of (0.5, 0.25, 1), but (2, 0, 1) leaves the whole matrix as the identity,
    // not just its y term.
    if (s.x != 0.0 && s.y != 0.0 && s.z != 0.0) m(0, 0) = 1.0 / s.x, m(1, 1) = 1.0 / s.y, m(2, 2) = 1.0 / s.z;
    return m;
}

}  // namespace

const char* const Joint::typeName = "joint";

const JointAttributes& Joint::attributes() { return jointStorage(); }

MMatrix Joint::localMatrix(MDataBlock& block)
{
    const TransformAttributes& t = transformAttributes();
    const JointAttributes& j = attributes();
    // Each compound here is a three-child attribute, read back as one MVector.
    auto triple = [&block](const MObject& compound) { return block.inputValue(compound).asVector(); };
    short order = block.inputValue(t.rotateOrder).asShort();
    // An out-of-range stored short would give an invalid enum after the cast below, so anything
    // outside XYZ..ZYX falls back to XYZ.
    if (order < MEulerRotation::kXYZ || order > MEulerRotation::kZYX) order = MEulerRotation::kXYZ;
    // With row vectors, the leftmost factor acts on a point first. Rotate axis and joint orient
    // are built with MEulerRotation's default XYZ order, and only the rotate channel uses
    // rotateOrder.
    MMatrix m = scaleMatrix(triple(t.scale)) * MEulerRotation(triple(t.rotateAxis)).asMatrix() *
                MEulerRotation(triple(t.rotate), static_cast<MEulerRotation::RotationOrder>(order)).asMatrix() *
                MEulerRotation(triple(j.jointOrient)).asMatrix();
    // The inverse-scale factor comes after the joint orient, so it scales along the parent's axes.
    // For example, inverseScale (2, 2, 2) halves every axis of the result.
    if (block.inputValue(j.segmentScaleCompensate).asBool()) m = m * inverseScaleMatrix(triple(j.inverseScale));
    const MVector translate = triple(t.translate);
    // Every factor so far has a zero translation row, so writing row 3 directly is the same as
    // multiplying by a translation matrix last.
    m(3, 0) = translate.x, m(3, 1) = translate.y, m(3, 2) = translate.z;
    return m;
}

MStatus Joint::compute(const MPlug& plug, MDataBlock& block)
{
    NodeImpl* impl = implOf(this);
    if (!impl) return MS::kFailure;
    // The DAG plug logic is shared with other transform kinds, and only the local matrix is
    // joint-specific, passed in as a callback. A node with no host record fails instead.
    return computeDagPlug(*impl, plug, block, [&block]() { return localMatrix(block); });
}

void registerJointClass(const std::shared_ptr<NodeClass>& transform)
{
    auto cls = std::make_shared<NodeClass>();
    cls->typeName = Joint::typeName;
    cls->apiType = MFn::kJoint;
    cls->kind = MPxNode::kTransformNode;
    cls->create = []() -> MPxNode* { return new Joint(); };
    // The transform attributes are inherited before the joint's own attributes are added under the
    // scope, and registerHostClass runs only after the scope has closed.
    cls->inheritFrom(*transform);
    JointAttributes& j = jointStorage();
    {
        HostClassScope scope(cls.get());
        MObject c[3];
        j.jointOrient = addTriple("jointOrient", "jo", Component::Angle, 0.0, c);
        // addTriple returns the parent attribute and fills c with its X, Y and Z children.
        j.jointOrientX = c[0], j.jointOrientY = c[1], j.jointOrientZ = c[2];
        j.inverseScale = addTriple("inverseScale", "is", Component::Double, 1.0, c);
        j.inverseScaleX = c[0], j.inverseScaleY = c[1], j.inverseScaleZ = c[2];
        // A boolean default of 1.0 means segment scale compensation starts switched on.
        j.segmentScaleCompensate = addNumber("segmentScaleCompensate", "ssc", MFnNumericData::kBoolean, 1.0);
        j.radius = addNumber("radius", "radi", MFnNumericData::kDouble, 1.0);
        MFnNumericAttribute(j.radius).setMin(0.0);
        const DagAttributes& d = dagAttributes();
        // Only these three joint inputs are declared to drive the four matrix outputs. radius is
        // left out, so changing it dirties none of them.
        for (const MObject* in : {&j.jointOrient, &j.inverseScale, &j.segmentScaleCompensate}) {
            for (const MObject* out : {&d.matrix, &d.inverseMatrix, &d.worldMatrix, &d.worldInverseMatrix}) {
                MPxNode::attributeAffects(*in, *out);
            }
        }
    }
    registerHostClass(cls);
}

}  // namespace host
