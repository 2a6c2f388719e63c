#pragma once
// What the rig's matrix-driven transforms (joint, bone, bone-CV socket) share.
//
// Each keeps copies of the inputs its matrix uses in its own matrix object, together with
// the node (`owner`) and the context of the last copy. A matrix query takes its values
//   - from the class's fallback while the object has no owner yet,
//   - live from the owner's plugs in the normal context, so that it follows the attributes
//     also between computes,
//   - from the copies in any other context (another time), as the last compute in that
//     context stored them, until the next dirty mark brings it back to live reading.
// A compute of a matrix output copies the inputs first; a write of an input stores it in
// the matrix object and marks the matrix dirty.
#include <maya/MDGContext.h>
#include <maya/MEulerRotation.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

// Where a matrix query takes its values from.
enum class RigValueSource { Fallback, Live, Copied };

// The base of the rig's matrix classes: the link to the node and the context of the last copy.
template <class Node>
class RigTransformationMatrix : public MPxTransformationMatrix {
public:
    // Not owned: the node owns its matrix object.
    Node* owner = nullptr;
    MDGContext context;

    RigValueSource valueSource() const
    {
        if (!context.isNormal()) return RigValueSource::Copied;
        return owner ? RigValueSource::Live : RigValueSource::Fallback;
    }

    // A copy of the inputs made in a compute in `blockContext`.
    void markCopied(Node* node, const MDGContext& blockContext)
    {
        owner = node;
        context = blockContext;
    }

    // A dirty mark: the next query reads the node's plugs.
    void markDirty(Node* node)
    {
        owner = node;
        context = MDGContext();
    }
};

// A rotate-order value (0 xyz .. 5 zyx) as the host's Euler order of the same value.
inline MEulerRotation::RotationOrder eulerOrder(short rotateOrder)
{
    return static_cast<MEulerRotation::RotationOrder>(rotateOrder);
}

// The plain host matrix, for the rig transforms whose matrix carries nothing of their own.
MPxTransformationMatrix* createBaseTransformationMatrix();

// matrix, worldMatrix, inverseMatrix or worldInverseMatrix: the outputs whose compute copies
// the inputs into the matrix object first.
bool isMatrixOutputPlug(const MPlug& plug);

// Live values of the node's plugs in the normal context.
double liveDouble(const MObject& node, const MObject& attribute);
short liveShort(const MObject& node, const MObject& attribute);
// A compound read whole through the plug's data handle, which is given back.
MVector liveVector(const MObject& node, const MObject& compound);
// A compound read through its three children.
MVector liveChildren(const MObject& node, const MObject& x, const MObject& y, const MObject& z);

// The first steps of validateAndSetValue: a null plug fails; otherwise `output` is the plug's
// output handle in the node's normal data block, or the failure of getting it.
MStatus routedOutputHandle(MPxNode& node, const MPlug& plug, MDataHandle& output);

// Which component of a three-component input the plug is: 0..2 for a child, kWholeTriple for
// the compound itself, kNotATriple for neither.
constexpr int kWholeTriple = -1;
constexpr int kNotATriple = -2;
int tripleComponent(const MPlug& plug, const MObject& compound, const MObject& x, const MObject& y,
                    const MObject& z);

// A write of a three-component input, set into the output handle and stored in `fields`
// (x, y, z): the compound sets all three, a child only its own.
void storeTripleWrite(int component, const MDataHandle& handle, MDataHandle& output, double* const fields[3]);
