#pragma once
// Host stand-in: base class of the matrix classes of plug-in transforms. A transform
// registered with baseTransformationMatrixId uses the host's plain transformation matrix.
//
// The object holds the components of a transformation (see MTransformationMatrix for the
// composition order). Its transform node fills them from the node's channels before it
// asks for the matrix (MPxTransform::computeLocalTransformation), so a subclass that
// overrides asMatrix decides what the node's local matrix is. A matrix object stands
// alone: every valid space reads and writes the same value.
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

class MPxTransformationMatrix {
public:
    MPxTransformationMatrix();
    virtual ~MPxTransformationMatrix();

    static MPxTransformationMatrix* creator();
    static const MTypeId baseTransformationMatrixId;

    virtual MTypeId typeId() const;
    // Takes over every component of the other object.
    virtual void copyValues(MPxTransformationMatrix* other);

    virtual MMatrix asMatrix() const;
    // The transformation at `percent` of the way from the identity to itself
    // (MTransformationMatrix::asMatrix(double)).
    virtual MMatrix asMatrix(double percent) const;
    virtual MMatrix asMatrixInverse() const;
    virtual MMatrix asScaleMatrix() const;
    virtual MMatrix asRotateMatrix() const;
    virtual MTransformationMatrix asTransformationMatrix() const;

    virtual MVector translation(MSpace::Space space = MSpace::kTransform, MStatus* ReturnStatus = nullptr) const;
    virtual MStatus translateTo(const MVector& vector, MSpace::Space space = MSpace::kTransform);
    virtual MStatus translateBy(const MVector& vector, MSpace::Space space = MSpace::kTransform);

    // The rotation channel alone (without the rotate orientation).
    virtual MQuaternion rotation(MStatus* ReturnStatus = nullptr) const;
    virtual MEulerRotation eulerRotation(MStatus* ReturnStatus = nullptr) const;
    // A quaternion keeps the current rotate order; an Euler rotation brings its own.
    virtual MStatus rotateTo(const MQuaternion& q, MSpace::Space space = MSpace::kTransform);
    virtual MStatus rotateTo(const MEulerRotation& e, MSpace::Space space = MSpace::kTransform);
    virtual MStatus rotateBy(const MQuaternion& q, MSpace::Space space = MSpace::kTransform);
    virtual MStatus rotateBy(const MEulerRotation& e, MSpace::Space space = MSpace::kTransform);
    virtual MTransformationMatrix::RotationOrder rotationOrder(MStatus* ReturnStatus = nullptr) const;
    // With preserve the angles are re-expressed so that the rotation does not change.
    virtual MStatus setRotationOrder(MTransformationMatrix::RotationOrder order, bool preserve = true);

    virtual MVector scale(MSpace::Space space = MSpace::kTransform, MStatus* ReturnStatus = nullptr) const;
    virtual MStatus scaleTo(const MVector& scale, MSpace::Space space = MSpace::kTransform);
    virtual MStatus scaleBy(const MVector& scale, MSpace::Space space = MSpace::kTransform);
    // Shear as (xy, xz, yz).
    virtual MVector shear(MSpace::Space space = MSpace::kTransform, MStatus* ReturnStatus = nullptr) const;
    virtual MStatus shearTo(const MVector& shear, MSpace::Space space = MSpace::kTransform);
    virtual MStatus shearBy(const MVector& shear, MSpace::Space space = MSpace::kTransform);

    // With balance, the pivot's translation is adjusted so that the matrix does not change.
    virtual MPoint scalePivot(MSpace::Space space = MSpace::kTransform, MStatus* ReturnStatus = nullptr) const;
    virtual MStatus setScalePivot(const MPoint& point, MSpace::Space space = MSpace::kTransform, bool balance = true);
    virtual MVector scalePivotTranslation(MSpace::Space space = MSpace::kTransform,
                                          MStatus* ReturnStatus = nullptr) const;
    virtual MStatus setScalePivotTranslation(const MVector& vector, MSpace::Space space = MSpace::kTransform);
    virtual MPoint rotatePivot(MSpace::Space space = MSpace::kTransform, MStatus* ReturnStatus = nullptr) const;
    virtual MStatus setRotatePivot(const MPoint& point, MSpace::Space space = MSpace::kTransform, bool balance = true);
    virtual MVector rotatePivotTranslation(MSpace::Space space = MSpace::kTransform,
                                           MStatus* ReturnStatus = nullptr) const;
    virtual MStatus setRotatePivotTranslation(const MVector& vector, MSpace::Space space = MSpace::kTransform);

    // The rotate orientation (the rotateAxis channel).
    virtual MQuaternion rotateOrientation(MSpace::Space space = MSpace::kTransform,
                                          MStatus* ReturnStatus = nullptr) const;
    virtual MEulerRotation eulerRotateOrientation(MSpace::Space space = MSpace::kTransform,
                                                  MStatus* ReturnStatus = nullptr) const;
    // With balance, the rotation is adjusted so that orientation and rotation together do
    // not change.
    virtual MStatus setRotateOrientation(const MQuaternion& q, MSpace::Space space = MSpace::kTransform,
                                         bool balance = true);
    virtual MStatus setRotateOrientation(const MEulerRotation& e, MSpace::Space space = MSpace::kTransform,
                                         bool balance = true);

    // Takes the components that compose `m`: scale, shear, rotation (in the current rotate
    // order, after the rotate orientation) and translation, keeping the pivots, their
    // translations and the rotate orientation. A subclass whose asMatrix composes more
    // overrides it.
    virtual MStatus decomposeMatrix(const MMatrix& m);

    // Compares the composed matrices.
    virtual bool isEquivalent(const MPxTransformationMatrix& other, double tolerance = MVector::kTolerance) const;

protected:
    MVector translationValue;
    MEulerRotation rotationValue;
    MVector scaleValue;
    MVector shearValue;
    MPoint scalePivotValue;
    MVector scalePivotTranslationValue;
    MPoint rotatePivotValue;
    MVector rotatePivotTranslationValue;
    MQuaternion rotateOrientationValue;

private:
    MPxTransformationMatrix(const MPxTransformationMatrix&) = delete;
    MPxTransformationMatrix& operator=(const MPxTransformationMatrix&) = delete;

    // The components as a host transformation (what the base queries compose).
    MTransformationMatrix compose() const;
};
