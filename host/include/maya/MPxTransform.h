#pragma once
// Host stand-in: base class of plug-in transform nodes.
//
// Life cycle: the host calls the registered creator, then createTransformationMatrix once
// (the object stays the node's for its whole life), then postConstructor.
//
// Evaluation: compute of matrix and inverseMatrix fills the matrix object from the channels
// (computeLocalTransformation, virtual) and takes its asMatrix (virtual); worldMatrix is
// matrix times the parent's worldMatrix (parentMatrix) unless inheritsTransform is off.
//
// Writes: a set of a standard channel, or of an attribute declared with
// mustCallValidateAndSet, goes through validateAndSetValue. For the channels the base
// runs the lock hook and then the limit hook and stores what they return, both in the data
// block and in the matrix object.
#include <maya/MBoundingBox.h>
#include <maya/MDGContext.h>
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MVector.h>

class MDataBlock;
class MDataHandle;
class MPlug;

class MPxTransform : public MPxNode {
public:
    MPxTransform();
    ~MPxTransform() override;

    void postConstructor() override;
    MPxNode::Type type() const override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;

    // The matrix object of the node: by default a new object of the class registered with
    // the node type (the plain host matrix when none was given).
    virtual MPxTransformationMatrix* createTransformationMatrix();
    virtual bool isBounded() const;
    virtual MBoundingBox boundingBox() const;
    // Whether tools treat the node as a plain transform.
    virtual bool treatAsTransform() const;

    MPxTransformationMatrix* transformationMatrixPtr() const;
    // The matrix object's current asMatrix (what the last compute or write put into it).
    MMatrix getMatrix(MStatus* ReturnStatus = nullptr);
    MMatrix getMatrixInverse(MStatus* ReturnStatus = nullptr);

    // Fills the matrix object from the channels in the block.
    virtual MStatus computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block);
    virtual MStatus validateAndSetValue(const MPlug& plug, const MDataHandle& handle);
    // The older form; the two-argument form calls it with the normal context.
    virtual MStatus validateAndSetValue(const MPlug& plug, const MDataHandle& handle, const MDGContext& context);

    // Lock and limit hooks: each gets the requested value (and the value the channel holds)
    // and returns what the channel takes. The host's transforms have no locked channels
    // and no limits, so the base returns the request.
    virtual MVector applyTranslationLimits(const MVector& unclampedT, MDataBlock& block, MStatus* ReturnStatus = nullptr);
    virtual MVector applyTranslationLocks(const MVector& toTest, const MVector& savedT, MStatus* ReturnStatus = nullptr);
    virtual MEulerRotation applyRotationLimits(const MEulerRotation& unclampedR, MDataBlock& block,
                                               MStatus* ReturnStatus = nullptr);
    virtual MEulerRotation applyRotationLocks(const MEulerRotation& toTest, const MEulerRotation& savedR,
                                              MStatus* ReturnStatus = nullptr);
    virtual MVector applyScaleLimits(const MVector& unclampedS, MDataBlock& block, MStatus* ReturnStatus = nullptr);
    virtual MVector applyScaleLocks(const MVector& toTest, const MVector& savedS, MStatus* ReturnStatus = nullptr);
    virtual MVector applyShearLocks(const MVector& toTest, const MVector& savedSh, MStatus* ReturnStatus = nullptr);
    virtual MEulerRotation applyRotateOrientationLocks(const MEulerRotation& toTest, const MEulerRotation& savedRO,
                                                       MStatus* ReturnStatus = nullptr);
    virtual MPoint applyScaleLocksPivot(const MPoint& toTest, const MPoint& savedSP, MStatus* ReturnStatus = nullptr);
    virtual MPoint applyRotatePivotLocks(const MPoint& toTest, const MPoint& savedRP, MStatus* ReturnStatus = nullptr);
    virtual MVector applyScaleLocksPivotTranslate(const MVector& toTest, const MVector& savedSPT,
                                                  MStatus* ReturnStatus = nullptr);
    virtual MVector applyRotatePivotLocksTranslate(const MVector& toTest, const MVector& savedRPT,
                                                   MStatus* ReturnStatus = nullptr);

    // Marks matrix, inverseMatrix and the world matrices dirty, and those of every DAG
    // node below.
    MStatus dirtyMatrix();

    // Declares (from initialize) that writes to the attribute go through
    // validateAndSetValue.
    static void mustCallValidateAndSet(MObject& attribute);

    static MObject translate, translateX, translateY, translateZ;
    static MObject rotate, rotateX, rotateY, rotateZ;
    static MObject rotateOrder;
    static MObject scale, scaleX, scaleY, scaleZ;
    static MObject shearXY, shearXZ, shearYZ, shear;
    static MObject rotatePivot, rotatePivotX, rotatePivotY, rotatePivotZ;
    static MObject rotatePivotTranslate, rotatePivotTranslateX, rotatePivotTranslateY, rotatePivotTranslateZ;
    static MObject scalePivot, scalePivotX, scalePivotY, scalePivotZ;
    static MObject scalePivotTranslate, scalePivotTranslateX, scalePivotTranslateY, scalePivotTranslateZ;
    static MObject rotateAxis, rotateAxisX, rotateAxisY, rotateAxisZ;
    static MObject inheritsTransform;
    static MObject visibility;
    static MObject intermediateObject;
    static MObject matrix, inverseMatrix;
    static MObject worldMatrix, worldInverseMatrix;
    static MObject parentMatrix, parentInverseMatrix;

protected:
    MPxTransformationMatrix* baseTransformationMatrix = nullptr;

private:
    friend struct MPxTransformAccess;
};
