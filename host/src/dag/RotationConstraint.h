#pragma once
// Host stand-in, internal: what the orient and aim constraints share. A rotation constraint
// sits below the transform it drives and feeds constraintRotate into that transform's
// rotate. Its compute takes the world rotation the targets ask for, applies the offset in
// the constrained node's own frame, and turns the result into rotate angles of the
// constrained node in its rotate order, below its parent's world rotation
// (constraintParentInverseMatrix) and with its rotate axis and joint orient. When the
// targets ask for nothing it gives restRotate while enableRestPosition is on, else no turn.
#include "dag/Dag.h"

#include <maya/MEulerRotation.h>
#include <maya/MPxConstraint.h>
#include <maya/MQuaternion.h>

#include <memory>
#include <vector>

namespace host {

// The attributes both rotation constraints have; each node type makes its own.
struct RotationConstraintAttributes {
    MObject target, targetParentMatrix, targetWeight;
    MObject constraintParentInverseMatrix, constraintRotateOrder, constraintRotateAxis, constraintJointOrient;
    MObject offset, offsetX, offsetY, offsetZ;
    MObject restRotate, enableRestPosition;
    MObject constraintRotate, constraintRotateX, constraintRotateY, constraintRotateZ;
};

// The world rotation of a transform: rotate axis, rotate and joint orient, then the parent's
// world rotation (row vectors: ra * r * jo * parent). Scale and shear of the parent are left
// out.
MQuaternion worldRotation(const MEulerRotation& rotate, const MVector& rotateAxis, const MVector& jointOrient,
                          const MMatrix& parentMatrix);
// The rotate angles, in `order`, that give a transform the world rotation.
MEulerRotation localRotation(const MQuaternion& world, MEulerRotation::RotationOrder order, const MVector& rotateAxis,
                             const MVector& jointOrient, const MMatrix& parentMatrix);
// An enum value as a rotate order; false for a value outside the six orders.
bool rotateOrderOf(short value, MEulerRotation::RotationOrder& order);

class RotationConstraint : public MPxConstraint {
public:
    MStatus compute(const MPlug& plug, MDataBlock& block) override;

    const MObject weightAttribute() const override;
    const MObject targetAttribute() const override;
    const MObject constraintRotateOrderAttribute() const override;

    virtual const RotationConstraintAttributes& attributes() const = 0;

    // A node class for a constraint type below the transform kind.
    static std::shared_ptr<NodeClass> makeClass(const char* typeName, MFn::Type apiType,
                                                const std::shared_ptr<NodeClass>& transform,
                                                MPxNode* (*create)());

protected:
    // The world rotation the targets ask for, before the offset; false when they ask for
    // none (no weight, nothing to aim at).
    virtual bool targetRotation(MDataBlock& block, MQuaternion& world) const = 0;

    // Adds the shared attributes to the class being built: target[] with the type's own
    // children followed by targetParentMatrix and targetWeight, the constrained node's
    // inputs, offset, restRotate, enableRestPosition and constraintRotate. `extraInputs` are the type's other
    // inputs, which affect constraintRotate too.
    static void addAttributes(RotationConstraintAttributes& a, const std::vector<MObject>& targetChildren,
                              const std::vector<MObject>& extraInputs);
};

// Built with the DAG classes (OrientConstraint.cpp, AimConstraint.cpp).
void registerOrientConstraintClass(const std::shared_ptr<NodeClass>& transform);
void registerAimConstraintClass(const std::shared_ptr<NodeClass>& transform);

}  // namespace host
