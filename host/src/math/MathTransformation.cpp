// Transformations held as components: composition and decomposition.
#include <maya/MTransformationMatrix.h>

#include <cmath>

namespace {

// Below this a scale counts as zero in a decomposition.
constexpr double kZeroScale = 1.0e-12;

// Accepts only spaces strictly between kInvalid and kLast. Any accepted space gives the same
// result everywhere in this class except rotateBy, which also checks for kPreTransform.
bool validSpace(MSpace::Space space) { return space > MSpace::kInvalid && space < MSpace::kLast; }

// Writes the status through returnStatus when it is non-null and also returns it, so a caller can
// test it in an if. The getters ignore the result and return the field even for an invalid space.
MStatus spaceStatus(MSpace::Space space, MStatus* returnStatus)
{
    const MStatus status = validSpace(space) ? MStatus::kSuccess : MStatus::kInvalidParameter;
    if (returnStatus) *returnStatus = status;
    return status;
}

void succeed(MStatus* returnStatus)
{
    if (returnStatus) *returnStatus = MStatus::kSuccess;
}

// Matrices act on row vectors here, so the translation sits in row 3 and p * m adds v to a point.
// Every other entry keeps the identity value from the default MMatrix.
MMatrix translationMatrix(const MVector& v)
{
    MMatrix m;
    m.matrix[3][0] = v.x;
    m.matrix[3][1] = v.y;
    m.matrix[3][2] = v.z;
    return m;
}

// S * Sh: row i is scale i times row i of the shear matrix [1 0 0; xy 1 0; xz yz 1].
MMatrix scaleShearMatrix(const double scale[3], const double shear[3])
{
    // Entries above the diagonal stay 0, so row 0 gets no shear. For example, scale (2,1,1) with
    // shear (0.5,0,0) gives row 1 = (0.5,1,0).
    MMatrix m;
    m.matrix[0][0] = scale[0];
    m.matrix[1][0] = scale[1] * shear[0];
    m.matrix[1][1] = scale[1];
    m.matrix[2][0] = scale[2] * shear[1];
    m.matrix[2][1] = scale[2] * shear[2];
    m.matrix[2][2] = scale[2];
    return m;
}

// Crosses v with the axis on which v has its smallest absolute component, which is the axis least
// parallel to v. The cross product is then non-zero unless v is zero. For example, v = (0,0,5)
// picks xAxis, and (0,0,5) ^ (1,0,0) = (0,5,0) normalizes to (0,1,0).
MVector perpendicular(const MVector& v)
{
    const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    const MVector& least = (ax <= ay && ax <= az) ? MVector::xAxis : (ay <= az ? MVector::yAxis : MVector::zAxis);
    return (v ^ least).normal();
}

MEulerRotation::RotationOrder eulerOrder(MTransformationMatrix::RotationOrder order)
{
    // Subtracting kXYZ lines this enum up with the MEulerRotation order list, on the assumption
    // that both list the orders in the same sequence. rotationOrder adds kXYZ back to go the other
    // way.
    return static_cast<MEulerRotation::RotationOrder>(order - MTransformationMatrix::kXYZ);
}

}  // namespace

const MTransformationMatrix MTransformationMatrix::identity;

// Delegates to operator= so that the decomposition lives in one place.
MTransformationMatrix::MTransformationMatrix(const MMatrix& m) { *this = m; }

// Resets every component first because pivots, pivot translations and orientation cannot be
// recovered from a matrix. They come back as defaults, and the matrix is then split into
// translation, scale, shear and an XYZ rotation.
MTransformationMatrix& MTransformationMatrix::operator=(const MMatrix& m)
{
    *this = MTransformationMatrix();
    // Row 3 holds the translation under the row-vector convention.
    translation_ = MVector(m.matrix[3][0], m.matrix[3][1], m.matrix[3][2]);
    const MVector rows[3] = {MVector(m.matrix[0]), MVector(m.matrix[1]), MVector(m.matrix[2])};

    // rows = S * Sh * R: row 0 = sx R0, row 1 = sy (xy R0 + R1), row 2 = sz (xz R0 + yz R1 + R2).
    MVector axes[3];
    // This is Gram-Schmidt on the rows. With rows (2,0,0), (1,3,0) and (0,0,4), scale x is 2 and
    // axis 0 is (1,0,0).
    scale_[0] = rows[0].length();
    if (scale_[0] > kZeroScale) {
        axes[0] = rows[0] / scale_[0];
    } else {
        scale_[0] = 0.0;
        // With row 0 lost, axis 0 is taken perpendicular to both other rows so that they can still
        // be expressed. If those rows are parallel, axis 0 is taken perpendicular to row 1, and if
        // both are zero it falls back to the x axis.
        const MVector across = rows[1] ^ rows[2];
        axes[0] = across.length() > kZeroScale ? across.normal()
                  : rows[1].length() > kZeroScale ? perpendicular(rows[1])
                                                  : MVector::xAxis;
    }
    // Removes the part of row 1 along axis 0. In the example, the dot product is 1, which leaves
    // (0,3,0), so scale y is 3, axis 1 is (0,1,0), and xy shear is 1/3, since 3·(1/3·(1,0,0) +
    // (0,1,0)) = (1,3,0).
    const MVector rest1 = rows[1] - axes[0] * (rows[1] * axes[0]);
    scale_[1] = rest1.length();
    if (scale_[1] > kZeroScale) {
        axes[1] = rest1 / scale_[1];
        shear_[0] = (rows[1] * axes[0]) / scale_[1];
    } else {
        // Row 1 is lost; turn the axes so that row 2 can still be held.
        scale_[1] = 0.0;
        const MVector rest2 = rows[2] - axes[0] * (rows[2] * axes[0]);
        // Here n is row 2 with its axis-0 part removed, normalized. Then axis 0 ^ (n ^ axis 0)
        // equals n, so axis 2 lands along row 2 and scale z comes out positive.
        axes[1] = rest2.length() > kZeroScale ? rest2.normal() ^ axes[0] : perpendicular(axes[0]);
    }
    // A right-handed rotation; a mirroring matrix shows as a negative z scale.
    axes[2] = axes[0] ^ axes[1];
    // This is a signed projection. Rows (1,0,0), (0,1,0) and (0,0,-1) give axis 2 = (0,0,1) and
    // scale z = -1.
    scale_[2] = rows[2] * axes[2];
    if (std::fabs(scale_[2]) > kZeroScale) {
        // The division by scale z follows from row 2 = sz (xz R0 + yz R1 + R2). In the example,
        // row 2 (0,0,4) gives scale z 4 and both shears 0.
        shear_[1] = (rows[2] * axes[0]) / scale_[2];
        shear_[2] = (rows[2] * axes[1]) / scale_[2];
    } else {
        // Both z shears keep the zero left by the reset.
        scale_[2] = 0.0;
    }

    MMatrix rotation;
    for (int i = 0; i < 3; ++i) {
        rotation.matrix[i][0] = axes[i].x;
        rotation.matrix[i][1] = axes[i].y;
        rotation.matrix[i][2] = axes[i].z;
    }
    // The axes are orthonormal rows, so they form a pure rotation. It is always read back in XYZ
    // order, whatever order the assigned object had before.
    rotation_ = MEulerRotation::decompose(rotation, MEulerRotation::kXYZ);
    return *this;
}

// Read left to right, a row-vector point is shifted by minus the scale pivot, scaled and sheared,
// shifted back, moved by the scale pivot translation, moved to the rotate pivot, oriented and then
// rotated, shifted back, and finally moved by the rotate pivot translation and the translation.
// Pivots come from the members, while every other component comes from the parameters, so
// asMatrix(percent) can pass blended values.
MMatrix MTransformationMatrix::compose(const MVector& translation, const MEulerRotation& rotation,
                                       const MQuaternion& orientation, const double scale[3], const double shear[3],
                                       const MVector& scalePivotTranslation,
                                       const MVector& rotatePivotTranslation) const
{
    // Converting to MVector drops w. The pivot setters store cartesianized points, so pivots set
    // through them lose nothing.
    const MVector sp(scalePivot_);
    const MVector rp(rotatePivot_);
    return translationMatrix(-sp) * scaleShearMatrix(scale, shear) * translationMatrix(sp) *
           translationMatrix(scalePivotTranslation) * translationMatrix(-rp) * orientation.asMatrix() *
           rotation.asMatrix() * translationMatrix(rp) * translationMatrix(rotatePivotTranslation) *
           translationMatrix(translation);
}

MMatrix MTransformationMatrix::asMatrix() const
{
    return compose(translation_, rotation_, orientation_, scale_, shear_, scalePivotTranslation_,
                   rotatePivotTranslation_);
}

// Blends each component linearly from its identity value. At percent 0.5, scale 3 becomes 1 +
// 2·0.5 = 2, and the Euler angles and pivot translations are halved. Orientation is slerped from
// the identity quaternion, and the pivots themselves are not blended.
MMatrix MTransformationMatrix::asMatrix(double percent) const
{
    double scale[3];
    double shear[3];
    for (int i = 0; i < 3; ++i) {
        scale[i] = 1.0 + (scale_[i] - 1.0) * percent;
        shear[i] = shear_[i] * percent;
    }
    return compose(translation_ * percent, rotation_ * percent, slerp(MQuaternion::identity, orientation_, percent),
                   scale, shear, scalePivotTranslation_ * percent, rotatePivotTranslation_ * percent);
}

MMatrix MTransformationMatrix::asMatrixInverse() const { return asMatrix().inverse(); }

// Gives only the orientation and rotation about the rotate pivot, without the rotate pivot
// translation or the translation.
MMatrix MTransformationMatrix::asRotateMatrix() const
{
    const MVector rp(rotatePivot_);
    return translationMatrix(-rp) * orientation_.asMatrix() * rotation_.asMatrix() * translationMatrix(rp);
}

// Gives only scale and shear about the scale pivot, without the scale pivot translation.
MMatrix MTransformationMatrix::asScaleMatrix() const
{
    const MVector sp(scalePivot_);
    return translationMatrix(-sp) * scaleShearMatrix(scale_, shear_) * translationMatrix(sp);
}

// ---- translation

MVector MTransformationMatrix::getTranslation(MSpace::Space space, MStatus* ReturnStatus) const
{
    return translation(space, ReturnStatus);
}

MVector MTransformationMatrix::translation(MSpace::Space space, MStatus* ReturnStatus) const
{
    // The status is reported, but the stored translation is returned in either case.
    spaceStatus(space, ReturnStatus);
    return translation_;
}

MStatus MTransformationMatrix::setTranslation(const MVector& vector, MSpace::Space space)
{
    // An invalid space leaves the translation untouched. Any valid space sets the same field.
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    translation_ = vector;
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::addTranslation(const MVector& vector, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    translation_ += vector;
    return MStatus::kSuccess;
}

// ---- rotation

MQuaternion MTransformationMatrix::rotation(MStatus* ReturnStatus) const
{
    succeed(ReturnStatus);
    // Converts the stored Euler angles on each call. Only the Euler form is kept.
    return rotation_.asQuaternion();
}

MEulerRotation MTransformationMatrix::eulerRotation(MStatus* ReturnStatus) const
{
    succeed(ReturnStatus);
    return rotation_;
}

MTransformationMatrix& MTransformationMatrix::rotateTo(const MQuaternion& q, MSpace::Space space,
                                                       MStatus* ReturnStatus)
{
    // MStatus tests true on success. The quaternion is re-expressed as Euler angles in the current
    // rotation order.
    if (spaceStatus(space, ReturnStatus)) rotation_ = MEulerRotation::decompose(q.asMatrix(), rotation_.order);
    return *this;
}

MTransformationMatrix& MTransformationMatrix::rotateTo(const MEulerRotation& e, MSpace::Space space,
                                                       MStatus* ReturnStatus)
{
    if (spaceStatus(space, ReturnStatus)) rotation_ = e;
    return *this;
}

MTransformationMatrix& MTransformationMatrix::rotateBy(const MQuaternion& q, MSpace::Space space,
                                                       MStatus* ReturnStatus)
{
    if (!spaceStatus(space, ReturnStatus)) return *this;
    const MQuaternion current = rotation_.asQuaternion();
    // For kPreTransform, q multiplies on the left of the current rotation, and for every other
    // valid space on the right. The result is stored as Euler angles in the unchanged order.
    const MQuaternion turned = space == MSpace::kPreTransform ? q * current : current * q;
    rotation_ = MEulerRotation::decompose(turned.asMatrix(), rotation_.order);
    return *this;
}

MTransformationMatrix& MTransformationMatrix::rotateBy(const MEulerRotation& e, MSpace::Space space,
                                                       MStatus* ReturnStatus)
{
    // Goes through the quaternion form, so the result is re-decomposed rather than adding angles.
    return rotateBy(e.asQuaternion(), space, ReturnStatus);
}

MStatus MTransformationMatrix::setRotationQuaternion(double x, double y, double z, double w, MSpace::Space space)
{
    MStatus status;
    // The status comes from rotateTo, so an invalid space leaves the rotation unchanged.
    rotateTo(MQuaternion(x, y, z, w), space, &status);
    return status;
}

MStatus MTransformationMatrix::getRotationQuaternion(double& x, double& y, double& z, double& w,
                                                     MSpace::Space space) const
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    const MQuaternion q = rotation_.asQuaternion();
    x = q.x;
    y = q.y;
    z = q.z;
    w = q.w;
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::setRotation(const double rotation[3], RotationOrder order)
{
    // The same strict range check as for spaces. The angles go into MEulerRotation unchanged, and
    // it holds radians.
    if (order <= kInvalid || order >= kLast) return MStatus::kInvalidParameter;
    rotation_ = MEulerRotation(rotation, eulerOrder(order));
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::getRotation(double rotation[3], RotationOrder& order) const
{
    rotation[0] = rotation_.x;
    rotation[1] = rotation_.y;
    rotation[2] = rotation_.z;
    // This always succeeds, because the order comes from the stored rotation.
    order = rotationOrder();
    return MStatus::kSuccess;
}

MTransformationMatrix::RotationOrder MTransformationMatrix::rotationOrder(MStatus* ReturnStatus) const
{
    succeed(ReturnStatus);
    return static_cast<RotationOrder>(rotation_.order + kXYZ);
}

MStatus MTransformationMatrix::reorderRotation(const RotationOrder& order)
{
    if (order <= kInvalid || order >= kLast) return MStatus::kInvalidParameter;
    // reorderIt keeps the same orientation and changes the angles to suit the new order.
    // setRotation instead reads new angles in the given order.
    rotation_.reorderIt(eulerOrder(order));
    return MStatus::kSuccess;
}

// ---- scale and shear

MStatus MTransformationMatrix::setScale(const double scale[3], MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    // Copied as given, so zero or negative scales are stored and composed like any other value.
    for (int i = 0; i < 3; ++i) scale_[i] = scale[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::getScale(double scale[3], MSpace::Space space) const
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    for (int i = 0; i < 3; ++i) scale[i] = scale_[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::addScale(const double scale[3], MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    // Adds each component rather than multiplying, so scale 2 plus 1 gives 3.
    for (int i = 0; i < 3; ++i) scale_[i] += scale[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::setShear(const double shear[3], MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    for (int i = 0; i < 3; ++i) shear_[i] = shear[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::getShear(double shear[3], MSpace::Space space) const
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    for (int i = 0; i < 3; ++i) shear[i] = shear_[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::addShear(const double shear[3], MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    // Adds each component to the stored shear, in the same way as addScale.
    for (int i = 0; i < 3; ++i) shear_[i] += shear[i];
    return MStatus::kSuccess;
}

// ---- pivots

MPoint MTransformationMatrix::scalePivot(MSpace::Space space, MStatus* ReturnStatus) const
{
    spaceStatus(space, ReturnStatus);
    return scalePivot_;
}

MStatus MTransformationMatrix::setScalePivot(const MPoint& point, MSpace::Space space, bool balance)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    MPoint pivot = point;
    // Stored cartesianized, which lets compose drop w.
    pivot.cartesianize();
    if (balance) {
        // (q - sp) * S * Sh + sp + st stays the same for every q.
        const MVector d = pivot - scalePivot_;
        // If the pivot moves by d, the new scale pivot translation must be the old one plus d·S·Sh
        // − d. For a uniform scale of 2 and d = (1,0,0), that adds (1,0,0).
        scalePivotTranslation_ += d * scaleShearMatrix(scale_, shear_) - d;
    }
    scalePivot_ = pivot;
    return MStatus::kSuccess;
}

MVector MTransformationMatrix::scalePivotTranslation(MSpace::Space space, MStatus* ReturnStatus) const
{
    spaceStatus(space, ReturnStatus);
    return scalePivotTranslation_;
}

MStatus MTransformationMatrix::setScalePivotTranslation(const MVector& vector, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    // Sets the translation without any balancing, so the composed matrix changes.
    scalePivotTranslation_ = vector;
    return MStatus::kSuccess;
}

MPoint MTransformationMatrix::rotatePivot(MSpace::Space space, MStatus* ReturnStatus) const
{
    spaceStatus(space, ReturnStatus);
    return rotatePivot_;
}

MStatus MTransformationMatrix::setRotatePivot(const MPoint& point, MSpace::Space space, bool balance)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    MPoint pivot = point;
    pivot.cartesianize();
    if (balance) {
        // (q - rp) * Ra * R + rp + rt stays the same for every q.
        const MVector d = pivot - rotatePivot_;
        // The same algebra as the scale pivot, with the orientation matrix times the rotation
        // matrix taking the place of S·Sh. This keeps the composed matrix unchanged.
        rotatePivotTranslation_ += d * (orientation_.asMatrix() * rotation_.asMatrix()) - d;
    }
    rotatePivot_ = pivot;
    return MStatus::kSuccess;
}

MVector MTransformationMatrix::rotatePivotTranslation(MSpace::Space space, MStatus* ReturnStatus) const
{
    spaceStatus(space, ReturnStatus);
    return rotatePivotTranslation_;
}

MStatus MTransformationMatrix::setRotatePivotTranslation(const MVector& vector, MSpace::Space space)
{
    if (!validSpace(space)) return MStatus::kInvalidParameter;
    rotatePivotTranslation_ = vector;
    return MStatus::kSuccess;
}

// ---- orientation

MQuaternion MTransformationMatrix::rotationOrientation(MStatus* ReturnStatus) const
{
    succeed(ReturnStatus);
    return orientation_;
}

MTransformationMatrix& MTransformationMatrix::setRotationOrientation(const MQuaternion& q, MSpace::Space space,
                                                                     bool balance, MStatus* ReturnStatus)
{
    if (!spaceStatus(space, ReturnStatus)) return *this;
    // Stored normalized.
    const MQuaternion orientation = q.normal();
    if (balance) {
        // Orientation followed by rotation stays the same.
        const MQuaternion rotation = orientation.inverse() * orientation_ * rotation_.asQuaternion();
        rotation_ = MEulerRotation::decompose(rotation.asMatrix(), rotation_.order);
    }
    orientation_ = orientation;
    return *this;
}

bool MTransformationMatrix::isEquivalent(const MTransformationMatrix& other, double tolerance) const
{
    // Compares the composed matrices, so two different sets of components are equivalent if they
    // build the same matrix, for example before and after a balanced pivot move.
    return asMatrix().isEquivalent(other.asMatrix(), tolerance);
}
