#pragma once
// Host stand-in: a transformation held as its components. In the row-vector convention the
// matrix is
//   Sp^-1 * S * Sh * Sp * St * Rp^-1 * Ra * R * Rp * Rt * T
// with Sp/Rp the scale and rotate pivots, St/Rt their translations, S the scale, Sh the shear
// (xy, xz, yz), Ra the rotation orientation, R the rotation (an Euler rotation with its order)
// and T the translation. A stand-alone transformation has no parent, so every space reads and
// writes the component in the transformation's own space.
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

class MTransformationMatrix {
public:
    // Rotate orders; the Euler order of the same rotation is the value minus one.
    enum RotationOrder { kInvalid = 0, kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX, kLast };

    MTransformationMatrix() = default;
    // Decomposes the matrix (see operator=).
    MTransformationMatrix(const MMatrix& m);
    // Any matrix whose column 3 is (0, 0, 0, 1) becomes scale, shear, rotation (xyz order) and
    // translation with no pivots and no orientation, and composes back to the same matrix.
    // The rotation is the orthonormal part of the rows taken in order (Gram-Schmidt); a
    // mirroring matrix (negative determinant) gets all three scales negated.
    MTransformationMatrix& operator=(const MMatrix& m);

    MMatrix asMatrix() const;
    // The transformation at `percent` of the way from the identity (0) to itself (1):
    // translation, pivot translations and shear scale by percent, scale runs from 1 to its
    // value, the rotation's angles scale by percent in its order and the orientation is
    // slerped from the identity. The pivots themselves stay.
    MMatrix asMatrix(double percent) const;
    MMatrix asMatrixInverse() const;
    // Rp^-1 * Ra * R * Rp.
    MMatrix asRotateMatrix() const;
    // Sp^-1 * S * Sh * Sp.
    MMatrix asScaleMatrix() const;

    MVector getTranslation(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MVector translation(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MStatus setTranslation(const MVector& vector, MSpace::Space space);
    MStatus addTranslation(const MVector& vector, MSpace::Space space);

    MQuaternion rotation(MStatus* ReturnStatus = nullptr) const;
    MEulerRotation eulerRotation(MStatus* ReturnStatus = nullptr) const;
    // A quaternion keeps the current rotate order; an Euler rotation brings its own.
    MTransformationMatrix& rotateTo(const MQuaternion& q, MSpace::Space space = MSpace::kTransform,
                                    MStatus* ReturnStatus = nullptr);
    MTransformationMatrix& rotateTo(const MEulerRotation& e, MSpace::Space space = MSpace::kTransform,
                                    MStatus* ReturnStatus = nullptr);
    // In kTransform (and the post-transform spaces) q follows the rotation; in kObject /
    // kPreTransform it comes first.
    MTransformationMatrix& rotateBy(const MQuaternion& q, MSpace::Space space, MStatus* ReturnStatus = nullptr);
    MTransformationMatrix& rotateBy(const MEulerRotation& e, MSpace::Space space, MStatus* ReturnStatus = nullptr);
    MStatus setRotationQuaternion(double x, double y, double z, double w, MSpace::Space space = MSpace::kTransform);
    MStatus getRotationQuaternion(double& x, double& y, double& z, double& w,
                                  MSpace::Space space = MSpace::kTransform) const;
    MStatus setRotation(const double rotation[3], RotationOrder order);
    MStatus getRotation(double rotation[3], RotationOrder& order) const;
    RotationOrder rotationOrder(MStatus* ReturnStatus = nullptr) const;
    // Changes the order and re-expresses the angles so the orientation is kept.
    MStatus reorderRotation(const RotationOrder& order);

    MStatus setScale(const double scale[3], MSpace::Space space);
    MStatus getScale(double scale[3], MSpace::Space space) const;
    MStatus addScale(const double scale[3], MSpace::Space space);
    MStatus setShear(const double shear[3], MSpace::Space space);
    MStatus getShear(double shear[3], MSpace::Space space) const;
    MStatus addShear(const double shear[3], MSpace::Space space);

    // With balance, the pivot's translation is adjusted so that the matrix does not change.
    MPoint scalePivot(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MStatus setScalePivot(const MPoint& point, MSpace::Space space, bool balance);
    MVector scalePivotTranslation(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MStatus setScalePivotTranslation(const MVector& vector, MSpace::Space space);
    MPoint rotatePivot(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MStatus setRotatePivot(const MPoint& point, MSpace::Space space, bool balance);
    MVector rotatePivotTranslation(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MStatus setRotatePivotTranslation(const MVector& vector, MSpace::Space space);

    MQuaternion rotationOrientation(MStatus* ReturnStatus = nullptr) const;
    // With balance, the rotation is adjusted so that orientation and rotation together do
    // not change.
    MTransformationMatrix& setRotationOrientation(const MQuaternion& q, MSpace::Space space = MSpace::kTransform,
                                                  bool balance = true, MStatus* ReturnStatus = nullptr);

    // Compare the composed matrices.
    bool isEquivalent(const MTransformationMatrix& other, double tolerance = MVector::kTolerance) const;
    bool operator==(const MTransformationMatrix& other) const { return asMatrix() == other.asMatrix(); }
    bool operator!=(const MTransformationMatrix& other) const { return !(*this == other); }

    static const MTransformationMatrix identity;

private:
    MMatrix compose(const MVector& translation, const MEulerRotation& rotation, const MQuaternion& orientation,
                    const double scale[3], const double shear[3], const MVector& scalePivotTranslation,
                    const MVector& rotatePivotTranslation) const;

    MVector translation_;
    MEulerRotation rotation_;
    MQuaternion orientation_;
    double scale_[3] = {1.0, 1.0, 1.0};
    double shear_[3] = {0.0, 0.0, 0.0};
    MPoint scalePivot_;
    MVector scalePivotTranslation_;
    MPoint rotatePivot_;
    MVector rotatePivotTranslation_;
};
