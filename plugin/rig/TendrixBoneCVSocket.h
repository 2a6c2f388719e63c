/*
 * Declares the socket node. Its attribute objects are static and shared by every instance, while
 * each node gets its matrix object from createTransformationMatrix. Input writes pass through
 * validateAndSetValue into that matrix object, and compute and computeLocalTransformation refresh
 * it from the data block; in each case markMatrixDirty or the base evaluation follows. The
 * override list covers every translation, rotation, scale and pivot hook, and each returns a fixed
 * neutral value.
 */
#pragma once
// TendrixBoneCVSocket: places a bone CV along a bone that may stretch. Its local matrix is a
// pure translation, restPosition with its component along the bone axis scaled by
// boneStretch (TendrixBoneCVSocketMatrix). Every standard channel is pinned at its neutral
// value through the lock and limit hooks, so the socket moves only with its inputs.
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEulerRotation.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

// Only pointers and references to the matrix type appear here, so a forward declaration is enough.
class TendrixBoneCVSocketMatrix;

class TendrixBoneCVSocket : public MPxTransform {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject boneAxis;
    static MObject boneStretch;
    static MObject restPositionX;
    static MObject restPositionY;
    static MObject restPositionZ;
    static MObject restPosition;

    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kParallel; }
    MPxTransformationMatrix* createTransformationMatrix() override;
    // Returning true keeps the node treated as a transform, unlike the bone node.
    bool treatAsTransform() const override { return true; }
    MStatus computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block) override;
    using MPxTransform::validateAndSetValue;
    // The using declaration above keeps the base class's other validateAndSetValue overloads
    // visible beside this override.
    MStatus validateAndSetValue(const MPlug& plug, const MDataHandle& handle) override;

    MVector applyTranslationLimits(const MVector& unclampedT, MDataBlock& block,
                                   MStatus* ReturnStatus = nullptr) override;
    MEulerRotation applyRotationLocks(const MEulerRotation& toTest, const MEulerRotation& savedR,
                                      MStatus* ReturnStatus = nullptr) override;
    MVector applyScaleLocks(const MVector& toTest, const MVector& savedS, MStatus* ReturnStatus = nullptr) override;
    MEulerRotation applyRotateOrientationLocks(const MEulerRotation& toTest, const MEulerRotation& savedRO,
                                               MStatus* ReturnStatus = nullptr) override;
    MPoint applyScaleLocksPivot(const MPoint& toTest, const MPoint& savedSP, MStatus* ReturnStatus = nullptr) override;
    MPoint applyRotatePivotLocks(const MPoint& toTest, const MPoint& savedRP,
                                 MStatus* ReturnStatus = nullptr) override;
    MVector applyScaleLocksPivotTranslate(const MVector& toTest, const MVector& savedSPT,
                                          MStatus* ReturnStatus = nullptr) override;
    MVector applyRotatePivotLocksTranslate(const MVector& toTest, const MVector& savedRPT,
                                           MStatus* ReturnStatus = nullptr) override;

    // Public so that both compute paths can call it; it sets the copied mark before filling the
    // fields.
    void copyInputsToMatrix(TendrixBoneCVSocketMatrix& xform, MDataBlock& block);
    void markMatrixDirty();

private:
    // The node's matrix object as a TendrixBoneCVSocketMatrix, or null.
    TendrixBoneCVSocketMatrix* ownMatrix() const;
};
