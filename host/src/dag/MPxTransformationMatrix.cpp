// The matrix object of transform nodes: components held by value, composed through the
// host's transformation matrix.
#include <maya/MPxTransformationMatrix.h>

// The host's own matrix class; plug-in matrix ids come from the plug-in's id ranges.
const MTypeId MPxTransformationMatrix::baseTransformationMatrixId(0x584d54, 0x01);

namespace {

// The space is only checked, never used for conversion. Each getter and setter below stores or
// returns the components as given, whatever valid space is passed.
bool validSpace(MSpace::Space space) { return space > MSpace::kInvalid && space < MSpace::kLast; }

MStatus spaceStatus(MSpace::Space space)
{
    return validSpace(space) ? MStatus(MStatus::kSuccess) : MStatus(MStatus::kInvalidParameter);
}

// The getters still return the stored value when the space is invalid; only the status reports
// kInvalidParameter.
void report(MStatus* returnStatus, MSpace::Space space)
{
    if (returnStatus) *returnStatus = spaceStatus(space);
}

void report(MStatus* returnStatus)
{
    if (returnStatus) *returnStatus = MStatus::kSuccess;
}

MEulerRotation::RotationOrder eulerOrder(MTransformationMatrix::RotationOrder order)
{
    // The transformation-matrix order minus kXYZ is used as the Euler order: kXYZ maps to 0, the
    // next order to 1, and so on. The mapping relies on both enums listing the six orders in the
    // same sequence.
    return static_cast<MEulerRotation::RotationOrder>(order - MTransformationMatrix::kXYZ);
}

}  // namespace

// Scale starts at one and every other component is default-constructed, so a new matrix composes
// to the identity.
MPxTransformationMatrix::MPxTransformationMatrix() : scaleValue(1.0, 1.0, 1.0) {}

MPxTransformationMatrix::~MPxTransformationMatrix() = default;

MPxTransformationMatrix* MPxTransformationMatrix::creator() { return new MPxTransformationMatrix(); }

MTypeId MPxTransformationMatrix::typeId() const { return baseTransformationMatrixId; }

void MPxTransformationMatrix::copyValues(MPxTransformationMatrix* other)
{
    // A null or self source does nothing. The rotation order travels inside rotationValue.
    if (!other || other == this) return;
    translationValue = other->translationValue;
    rotationValue = other->rotationValue;
    scaleValue = other->scaleValue;
    shearValue = other->shearValue;
    scalePivotValue = other->scalePivotValue;
    scalePivotTranslationValue = other->scalePivotTranslationValue;
    rotatePivotValue = other->rotatePivotValue;
    rotatePivotTranslationValue = other->rotatePivotTranslationValue;
    rotateOrientationValue = other->rotateOrientationValue;
}

// Pivots and the rotate orientation are set without balancing, so the stored pivot translations
// are used exactly as held. The Euler rotation is applied through rotateTo so its order carries
// over.
MTransformationMatrix MPxTransformationMatrix::compose() const
{
    MTransformationMatrix m;
    m.setScalePivot(scalePivotValue, MSpace::kTransform, false);
    m.setScalePivotTranslation(scalePivotTranslationValue, MSpace::kTransform);
    m.setRotatePivot(rotatePivotValue, MSpace::kTransform, false);
    m.setRotatePivotTranslation(rotatePivotTranslationValue, MSpace::kTransform);
    m.setRotationOrientation(rotateOrientationValue, MSpace::kTransform, false);
    m.rotateTo(rotationValue, MSpace::kTransform);
    const double s[3] = {scaleValue.x, scaleValue.y, scaleValue.z};
    m.setScale(s, MSpace::kTransform);
    const double sh[3] = {shearValue.x, shearValue.y, shearValue.z};
    m.setShear(sh, MSpace::kTransform);
    m.setTranslation(translationValue, MSpace::kTransform);
    return m;
}

// Every matrix getter rebuilds the composition from the components on each call; nothing is
// cached.
MMatrix MPxTransformationMatrix::asMatrix() const { return compose().asMatrix(); }

MMatrix MPxTransformationMatrix::asMatrix(double percent) const { return compose().asMatrix(percent); }

MMatrix MPxTransformationMatrix::asMatrixInverse() const { return compose().asMatrixInverse(); }

MMatrix MPxTransformationMatrix::asScaleMatrix() const { return compose().asScaleMatrix(); }

MMatrix MPxTransformationMatrix::asRotateMatrix() const { return compose().asRotateMatrix(); }

MTransformationMatrix MPxTransformationMatrix::asTransformationMatrix() const { return compose(); }

MVector MPxTransformationMatrix::translation(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    return translationValue;
}

MStatus MPxTransformationMatrix::translateTo(const MVector& vector, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    translationValue = vector;
    return MStatus::kSuccess;
}

MStatus MPxTransformationMatrix::translateBy(const MVector& vector, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    translationValue += vector;
    return MStatus::kSuccess;
}

MQuaternion MPxTransformationMatrix::rotation(MStatus* ReturnStatus) const
{
    report(ReturnStatus);
    return rotationValue.asQuaternion();
}

MEulerRotation MPxTransformationMatrix::eulerRotation(MStatus* ReturnStatus) const
{
    report(ReturnStatus);
    return rotationValue;
}

MStatus MPxTransformationMatrix::rotateTo(const MQuaternion& q, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    MEulerRotation e;
    e = q;
    // The quaternion becomes an Euler rotation and is then reordered, so the matrix keeps its
    // existing rotation order and only the angles change.
    rotationValue = e.reorder(rotationValue.order);
    return MStatus::kSuccess;
}

MStatus MPxTransformationMatrix::rotateTo(const MEulerRotation& e, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    rotationValue = e;
    return MStatus::kSuccess;
}

MStatus MPxTransformationMatrix::rotateBy(const MQuaternion& q, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    // Relative rotation is done on a full composition so the meaning of space comes from
    // MTransformationMatrix. Only the resulting Euler rotation is read back; the other components
    // are left as they were.
    MTransformationMatrix m = compose();
    m.rotateBy(q, space);
    rotationValue = m.eulerRotation();
    return MStatus::kSuccess;
}

MStatus MPxTransformationMatrix::rotateBy(const MEulerRotation& e, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    MTransformationMatrix m = compose();
    m.rotateBy(e, space);
    rotationValue = m.eulerRotation();
    return MStatus::kSuccess;
}

MTransformationMatrix::RotationOrder MPxTransformationMatrix::rotationOrder(MStatus* ReturnStatus) const
{
    report(ReturnStatus);
    // This reverses eulerOrder: an Euler order of 0 maps back to kXYZ.
    return static_cast<MTransformationMatrix::RotationOrder>(rotationValue.order + MTransformationMatrix::kXYZ);
}

MStatus MPxTransformationMatrix::setRotationOrder(MTransformationMatrix::RotationOrder order, bool preserve)
{
    if (order <= MTransformationMatrix::kInvalid || order >= MTransformationMatrix::kLast) {
        return MStatus::kInvalidParameter;
    }
    // With preserve, the angles are recomputed so the orientation stays the same. Without it, the
    // angles are kept and only reinterpreted in the new order, which turns the node.
    if (preserve) {
        rotationValue = rotationValue.reorder(eulerOrder(order));
    } else {
        rotationValue.order = eulerOrder(order);
    }
    return MStatus::kSuccess;
}

MVector MPxTransformationMatrix::scale(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    return scaleValue;
}

MStatus MPxTransformationMatrix::scaleTo(const MVector& scale, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    scaleValue = scale;
    return MStatus::kSuccess;
}

MStatus MPxTransformationMatrix::scaleBy(const MVector& scale, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    // Scaling is componentwise. For example, (2, 1, 1) scaled by (3, 0.5, 1) gives (6, 0.5, 1).
    scaleValue = MVector(scaleValue.x * scale.x, scaleValue.y * scale.y, scaleValue.z * scale.z);
    return MStatus::kSuccess;
}

MVector MPxTransformationMatrix::shear(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    return shearValue;
}

MStatus MPxTransformationMatrix::shearTo(const MVector& shear, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    shearValue = shear;
    return MStatus::kSuccess;
}

MStatus MPxTransformationMatrix::shearBy(const MVector& shear, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    // Shear is also multiplied componentwise, so a zero shear component stays zero whatever is
    // passed.
    shearValue = MVector(shearValue.x * shear.x, shearValue.y * shear.y, shearValue.z * shear.z);
    return MStatus::kSuccess;
}

MPoint MPxTransformationMatrix::scalePivot(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    return scalePivotValue;
}

MStatus MPxTransformationMatrix::setScalePivot(const MPoint& point, MSpace::Space space, bool balance)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    if (!balance) {
        scalePivotValue = point;
        return MStatus::kSuccess;
    }
    // For a balanced pivot, MTransformationMatrix adjusts the pivot translation so the composed
    // matrix does not move. Both values are read back into the stored components.
    MTransformationMatrix m = compose();
    m.setScalePivot(point, MSpace::kTransform, true);
    scalePivotValue = m.scalePivot(MSpace::kTransform);
    scalePivotTranslationValue = m.scalePivotTranslation(MSpace::kTransform);
    return MStatus::kSuccess;
}

MVector MPxTransformationMatrix::scalePivotTranslation(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    return scalePivotTranslationValue;
}

MStatus MPxTransformationMatrix::setScalePivotTranslation(const MVector& vector, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    scalePivotTranslationValue = vector;
    return MStatus::kSuccess;
}

MPoint MPxTransformationMatrix::rotatePivot(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    return rotatePivotValue;
}

MStatus MPxTransformationMatrix::setRotatePivot(const MPoint& point, MSpace::Space space, bool balance)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    if (!balance) {
        rotatePivotValue = point;
        return MStatus::kSuccess;
    }
    MTransformationMatrix m = compose();
    m.setRotatePivot(point, MSpace::kTransform, true);
    rotatePivotValue = m.rotatePivot(MSpace::kTransform);
    rotatePivotTranslationValue = m.rotatePivotTranslation(MSpace::kTransform);
    return MStatus::kSuccess;
}

MVector MPxTransformationMatrix::rotatePivotTranslation(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    return rotatePivotTranslationValue;
}

MStatus MPxTransformationMatrix::setRotatePivotTranslation(const MVector& vector, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    rotatePivotTranslationValue = vector;
    return MStatus::kSuccess;
}

MQuaternion MPxTransformationMatrix::rotateOrientation(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    return rotateOrientationValue;
}

MEulerRotation MPxTransformationMatrix::eulerRotateOrientation(MSpace::Space space, MStatus* ReturnStatus) const
{
    report(ReturnStatus, space);
    MEulerRotation e;
    e = rotateOrientationValue;
    return e;
}

MStatus MPxTransformationMatrix::setRotateOrientation(const MQuaternion& q, MSpace::Space space, bool balance)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    if (!balance) {
        rotateOrientationValue = q;
        return MStatus::kSuccess;
    }
    // Balancing the orientation also rewrites the rotation so the overall orientation is kept.
    // That is why rotationValue is read back together with the orientation.
    MTransformationMatrix m = compose();
    m.setRotationOrientation(q, MSpace::kTransform, true);
    rotateOrientationValue = m.rotationOrientation();
    rotationValue = m.eulerRotation();
    return MStatus::kSuccess;
}

MStatus MPxTransformationMatrix::setRotateOrientation(const MEulerRotation& e, MSpace::Space space, bool balance)
{
    // The Euler overload converts to a quaternion, so the Euler order of e is not stored.
    return setRotateOrientation(e.asQuaternion(), space, balance);
}

MStatus MPxTransformationMatrix::decomposeMatrix(const MMatrix& m)
{
    // The upper rows are S * Sh * Ra * R whatever the pivots are: they only translate.
    MMatrix upper = m;
    for (unsigned int c = 0; c < 3; ++c) upper(3, c) = 0.0;
    const MTransformationMatrix parts(upper);
    double s[3], sh[3];
    parts.getScale(s, MSpace::kTransform);
    parts.getShear(sh, MSpace::kTransform);
    // The rotate orientation is taken off the front of the total rotation, leaving only the rotate
    // channel. That channel is decomposed in the current rotation order. Pivots and orientation
    // are kept, not recovered.
    const MMatrix channel = rotateOrientationValue.inverse().asMatrix() * parts.asRotateMatrix();
    scaleValue = MVector(s[0], s[1], s[2]);
    shearValue = MVector(sh[0], sh[1], sh[2]);
    rotationValue = MEulerRotation::decompose(channel, rotationValue.order);
    // The translation comes last, so it is what the rest leaves to reach m.
    translationValue = MVector::zero;
    // Example: if m translates by (5, 0, 0) and the pivots alone contribute (1, 0, 0), the stored
    // translation becomes (4, 0, 0).
    const MMatrix rest = compose().asMatrix();
    translationValue = MVector(m(3, 0) - rest(3, 0), m(3, 1) - rest(3, 1), m(3, 2) - rest(3, 2));
    return MStatus::kSuccess;
}

bool MPxTransformationMatrix::isEquivalent(const MPxTransformationMatrix& other, double tolerance) const
{
    // The composed matrices are compared, so two different sets of components that give the same
    // matrix within tolerance count as equivalent.
    return asMatrix().isEquivalent(other.asMatrix(), tolerance);
}
