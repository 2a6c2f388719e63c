// The aimConstraint node: turns the constrained node's aim vector to its targets.
#include "dag/AimConstraint.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPoint.h>

namespace host {

namespace {

// Directions shorter than this (in centimetres, or for unit vectors) have no direction.
constexpr double kShortest = 1e-9;

// The pivot of a transform in world space: its translation, rotate pivot and rotate pivot
// translation carried by the parent's world matrix.
MPoint pivotPoint(const MVector& translate, const MVector& rotatePivot, const MVector& rotatePivotTranslate,
                  const MMatrix& parentMatrix)
{
    // The three offsets are summed in the parent's space, and the point is then carried to world
    // space by multiplying it as a row vector by the parent matrix. For example, translate (1,0,0)
    // plus rotate pivot (0,1,0), with no pivot translation and an identity parent, gives (1,1,0).
    return MPoint(translate + rotatePivot + rotatePivotTranslate) * parentMatrix;
}

// Rows: the unit aim, the part of up across it, and their cross product.
bool frame(const MVector& aim, const MVector& up, MMatrix& rows)
{
    // This is Gram-Schmidt: e2 is `up` with its component along the aim removed. For aim (2,0,0)
    // and up (1,1,0), e1 is (1,0,0), up·e1 is 1, e2 is (0,1,0) and e3 is (0,0,1). When up is
    // parallel to aim, e2 collapses to nothing and the function returns false.
    const MVector e1 = aim.normal();
    MVector e2 = up - e1 * (up * e1);
    if (e2.length() < kShortest) return false;
    e2 = e2.normal();
    const MVector e3 = e1 ^ e2;
    const MVector axes[3] = {e1, e2, e3};
    for (unsigned int r = 0; r < 3; ++r) {
        // Axis r becomes row r, so the rows of `rows` are an orthonormal basis in the row-vector
        // convention of the matrices.
        for (unsigned int c = 0; c < 3; ++c) rows(r, c) = axes[r][c];
    }
    return true;
}

}  // namespace

// This is the type name the class is registered under in registerAimConstraintClass.
const char* const AimConstraint::typeName = "aimConstraint";
AimConstraintAttributes AimConstraint::attrs;

MPxNode* AimConstraint::creator() { return new AimConstraint(); }

// Attributes are created inside the HostClassScope opened by registerAimConstraintClass, so they
// attach to the class being built there.
void AimConstraint::initialize()
{
    AimConstraintAttributes& a = attrs;
    MObject c[3];
    a.targetTranslate = addTriple("targetTranslate", "tt", Component::Distance, 0.0, c, Access::Input);
    a.targetRotatePivot = addTriple("targetRotatePivot", "trp", Component::Distance, 0.0, c, Access::Input);
    a.targetRotateTranslate = addTriple("targetRotateTranslate", "trt", Component::Distance, 0.0, c, Access::Input);
    a.constraintTranslate = addTriple("constraintTranslate", "ct", Component::Distance, 0.0, c, Access::Input);
    a.constraintRotatePivot = addTriple("constraintRotatePivot", "crp", Component::Distance, 0.0, c, Access::Input);
    a.constraintRotateTranslate =
        addTriple("constraintRotateTranslate", "crt", Component::Distance, 0.0, c, Access::Input);
    // `c` is reused for every triple. Straight after each addTriple it holds that triple's three
    // children, so this default and the next two must each follow their own addTriple. The
    // defaults give an aimVector of (1,0,0), an upVector of (0,1,0) and a worldUpVector of
    // (0,1,0).
    a.aimVector = addTriple("aimVector", "a", Component::Double, 0.0, c, Access::Input, true);
    MFnNumericAttribute(c[0]).setDefault(1.0);
    a.upVector = addTriple("upVector", "u", Component::Double, 0.0, c, Access::Input, true);
    MFnNumericAttribute(c[1]).setDefault(1.0);
    a.worldUpVector = addTriple("worldUpVector", "wu", Component::Double, 0.0, c, Access::Input, true);
    MFnNumericAttribute(c[1]).setDefault(1.0);
    a.worldUpMatrix = addMatrix("worldUpMatrix", "wum", Access::Input);
    // The fields are numbered by their position in this list, so their order must match the
    // WorldUpType enum. The default is kVector.
    a.worldUpType = addEnum("worldUpType", "wut", {"scene", "object", "objectrotation", "vector", "none"}, kVector,
                            Access::Input);
    addAttributes(a, {a.targetTranslate, a.targetRotatePivot, a.targetRotateTranslate},
                  {a.constraintTranslate, a.constraintRotatePivot, a.constraintRotateTranslate, a.aimVector,
                   a.upVector, a.worldUpVector, a.worldUpMatrix, a.worldUpType});
}

// The method falls back to the shortest turn of aim onto direction in three cases: worldUp is
// zero, up is parallel to aim, or worldUp is parallel to direction. A zero aim or direction
// returns false and leaves `world` unchanged.
bool AimConstraint::aimRotation(const MVector& aim, const MVector& up, const MVector& direction,
                                const MVector& worldUp, MQuaternion& world)
{
    if (aim.length() < kShortest || direction.length() < kShortest) return false;
    MMatrix local, target;
    if (worldUp.length() < kShortest || !frame(aim, up, local) || !frame(direction, worldUp, target)) {
        world = MQuaternion(aim, direction);
        return true;
    }
    // Row vectors: each local axis times the rotation gives the matching target axis.
    world = local.transpose() * target;
    return true;
}

// The aim point is the weighted mean of the targets' pivots. For example, targets at (0,0,0) with
// weight 1 and at (4,0,0) with weight 3 give a sum of (12,0,0) and a total of 4, so the aim point
// is (3,0,0).
bool AimConstraint::targetRotation(MDataBlock& block, MQuaternion& world) const
{
    const AimConstraintAttributes& a = attrs;
    MArrayDataHandle targets = block.inputArrayValue(a.target);
    MVector sum;
    double total = 0.0;
    const unsigned int count = targets.elementCount();
    for (unsigned int i = 0; i < count; ++i) {
        targets.jumpToArrayElement(i);
        MDataHandle target = targets.inputValue();
        const double weight = target.child(a.targetWeight).asDouble();
        // The negated test also skips NaN weights, not only zero and negative ones.
        if (!(weight > 0.0)) continue;
        const MPoint p = pivotPoint(target.child(a.targetTranslate).asVector(),
                                    target.child(a.targetRotatePivot).asVector(),
                                    target.child(a.targetRotateTranslate).asVector(),
                                    target.child(a.targetParentMatrix).asMatrix());
        sum += MVector(p.x, p.y, p.z) * weight;
        total += weight;
    }
    // When no target has a positive weight, the method returns false without touching `world`.
    if (total <= 0.0) return false;

    // The constrained node's parent matrix is recovered by inverting its parent-inverse input.
    const MMatrix parent = block.inputValue(a.constraintParentInverseMatrix).asMatrix().inverse();
    const MPoint origin = pivotPoint(block.inputValue(a.constraintTranslate).asVector(),
                                     block.inputValue(a.constraintRotatePivot).asVector(),
                                     block.inputValue(a.constraintRotateTranslate).asVector(), parent);
    // The direction runs from the constrained pivot to the aim point, both in world space.
    const MVector direction = sum / total - MVector(origin.x, origin.y, origin.z);

    MVector worldUp;
    switch (block.inputValue(a.worldUpType).asShort()) {
    case kScene: worldUp = MVector(0.0, 1.0, 0.0); break;
    case kObject: {
        const MMatrix m = block.inputValue(a.worldUpMatrix).asMatrix();
        // For kObject, up points from the constrained pivot to the translation row of
        // worldUpMatrix.
        worldUp = MVector(m(3, 0) - origin.x, m(3, 1) - origin.y, m(3, 2) - origin.z);
        break;
    }
    case kObjectRotation: worldUp = block.inputValue(a.worldUpVector).asVector() * block.inputValue(a.worldUpMatrix).asMatrix(); break;
    case kVector: worldUp = block.inputValue(a.worldUpVector).asVector(); break;
    default: break;  // none: the shortest turn
    }
    return aimRotation(block.inputValue(a.aimVector).asVector(), block.inputValue(a.upVector).asVector(), direction,
                       worldUp, world);
}

// The class is built from the transform class, its attributes are added inside the scope, and only
// then is it registered. The scope's closing brace ends attribute creation before
// registerHostClass runs.
void registerAimConstraintClass(const std::shared_ptr<NodeClass>& transform)
{
    std::shared_ptr<NodeClass> cls = RotationConstraint::makeClass(AimConstraint::typeName, MFn::kAimConstraint,
                                                                   transform, &AimConstraint::creator);
    {
        HostClassScope scope(cls.get());
        AimConstraint::initialize();
    }
    registerHostClass(cls);
}

}  // namespace host
