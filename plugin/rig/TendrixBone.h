#pragma once
// TendrixBone: the segment between two joints of a rig chain. Its local matrix comes from
// its own attributes alone (TendrixBoneMatrix): a translation along the bone axis by the
// length times the effective stretch, then the rotation nextJointOrient, so that whatever
// hangs below it sits at the bone's end with the next joint's orientation. The host's
// standard channels do not enter it, and the translate channel is pinned to the computed
// translation.
//
// Outputs: stretchOut, the effective stretch (stretch blended toward overrideStretch by
// overrideBlend), and unstretchedMatrix, the local matrix with the unstretched translation.
// The bone draws nothing itself: its shape is a separate node below it, fed by the spline.
#include <maya/MCallbackId.h>
#include <maya/MDGContext.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEvaluationNode.h>
#include <maya/MNodeMessage.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

class TendrixBoneMatrix;

class TendrixBone : public MPxTransform {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject stretch;
    static MObject length;
    static MObject boneAxis;
    static MObject nextJointOrientX;
    static MObject nextJointOrientY;
    static MObject nextJointOrientZ;
    static MObject nextJointOrient;
    static MObject overrideBlend;
    static MObject overrideStretch;
    static MObject stretchOut;
    static MObject unstretchedMatrix;

    static void* creator();
    static MStatus initialize();

    ~TendrixBone() override;
    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode) override;
    SchedulingType schedulingType() const override { return kParallel; }
    MPxTransformationMatrix* createTransformationMatrix() override;
    bool treatAsTransform() const override { return false; }
    MStatus computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block) override;
    using MPxTransform::validateAndSetValue;
    MStatus validateAndSetValue(const MPlug& plug, const MDataHandle& handle) override;
    MVector applyTranslationLimits(const MVector& unclampedT, MDataBlock& block,
                                   MStatus* ReturnStatus = nullptr) override;

    void copyInputsToMatrix(TendrixBoneMatrix& xform, MDataBlock& block);
    void markMatrixDirty();
    // stretch blended toward overrideStretch by overrideBlend, from the block.
    double computeStretchOut(MDataBlock& block);

    // The attribute-changed callback: a change of boneAxis (a set, a connection made or
    // broken) marks the matrix dirty. The client data is the bone.
    static void onBoneAttributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& otherPlug,
                                       void* clientData);

    MCallbackId attributeChangedCallbackId = 0;

private:
    TendrixBoneMatrix* ownMatrix() const;
};
