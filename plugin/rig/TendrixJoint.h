#pragma once
// TendrixJoint: a joint of a rig chain. An ordinary transform that carries the per-joint
// shape values of the chain's spline (radius, twist, bulge, inheritTwist, read by the spline
// node through connections) and whose rotation can be overridden: overrideRotation is
// blended in by overrideBlend, from the transform's own rotation (0) to the override (1),
// through its matrix class TendrixJointMatrix. The node that drives the override, and a
// constraint that turns it, are watched: when either is deleted, the blend goes back to 0 in
// the same undoable deletion, so the joint's own rotation poses it again.
#include <maya/MDGContext.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MCallbackId.h>
#include <maya/MEvaluationNode.h>
#include <maya/MNodeMessage.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <vector>

class TendrixJointMatrix;

class TendrixJoint : public MPxTransform {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject radius;
    static MObject twist;
    static MObject bulge;
    static MObject overrideBlend;
    static MObject overrideRotationX;
    static MObject overrideRotationY;
    static MObject overrideRotationZ;
    static MObject overrideRotation;
    static MObject inheritTwist;

    ~TendrixJoint() override;

    static void* creator();
    static MStatus initialize();
    void postConstructor() override;

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode) override;
    SchedulingType schedulingType() const override { return kParallel; }
    MPxTransformationMatrix* createTransformationMatrix() override;
    bool treatAsTransform() const override { return false; }
    MStatus computeLocalTransformation(MPxTransformationMatrix* xform, MDataBlock& block) override;
    using MPxTransform::validateAndSetValue;
    MStatus validateAndSetValue(const MPlug& plug, const MDataHandle& handle) override;

    void copyInputsToMatrix(TendrixJointMatrix& xform, MDataBlock& block);
    void markMatrixDirty();

private:
    TendrixJointMatrix* ownMatrix() const;
    static void onJointAttributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& otherPlug,
                                        void* clientData);
    static void onOverrideDriverAboutToDelete(MObject& node, MDGModifier& modifier, void* clientData);
    // Watches the nodes that drive overrideRotation now, and the constraints that turn them,
    // leaving out `leaving` (a connection being broken).
    void watchOverrideDrivers(const MObject& leaving);
    void removeDriverCallbacks();

    MCallbackId attributeChangedCallbackId_ = 0;
    std::vector<MCallbackId> driverCallbackIds_;  // node-about-to-delete, one per driving node
};
