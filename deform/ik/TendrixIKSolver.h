#pragma once
// TendrixIKSolver: solves a two-bone chain with stretch and twist. The chain's joints, the
// transforms between them, the handle and the pole vector are ordinary nodes whose values
// arrive through connections; the node writes the first and second joints' rotations and the
// two bone stretch factors. It watches the scene: a change of the chain's hierarchy gives a
// warning at the next idle, and deleting the handle or pole-vector source deletes the solver
// in the same undoable operation. However the solver goes, the same operation hands the chain
// back its own rotations and stretch.
#include "deform/ik/IKTeardown.h"
#include "deform/ik/TwoBoneIK.h"

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MNodeMessage.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <vector>

// The handles of a three-component attribute.
struct IKAttribute3 {
    MObject compound;
    MObject x;
    MObject y;
    MObject z;
};

// The twelve attributes of one joint's transformation components, with their children.
struct IKJointAttributes {
    IKAttribute3 translation;
    IKAttribute3 scale;
    IKAttribute3 scalePivot;
    IKAttribute3 scalePivotTranslate;
    IKAttribute3 rotatePivot;
    IKAttribute3 rotatePivotTranslate;
    IKAttribute3 rotationOrientation;
    MObject rotateOrder;
    MObject shearXY;
    MObject shearXZ;
    MObject shearYZ;
    MObject shear;
};

class TendrixIKSolver : public MPxNode {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject ikParentMatrix;
    static MObject transformType;
    static MObject transformMatrix;
    static IKAttribute3 boneRotation;
    static MObject boneRotateOrder;
    static MObject boneLength;
    static MObject boneAxis;
    static MObject interveningTransforms;
    static IKJointAttributes firstJoint;
    static IKJointAttributes secondJoint;
    static MObject transformsBeforeSecondJoint;
    static IKAttribute3 thirdJointTranslation;
    static IKAttribute3 firstJointInitialRotation;
    static IKAttribute3 secondJointInitialRotation;
    static MObject ikHandleWorldMatrix;
    static MObject poleVectorWorldMatrix;
    static MObject firstBoneStretch;
    static MObject secondBoneStretch;
    static MObject autostretch;
    static MObject smoothStretch;
    static MObject twist;
    static IKAttribute3 firstJointRotationOut;
    static IKAttribute3 secondJointRotationOut;
    // The same rotations as the joints' rotate values, their rotate axis taken out: what feeds
    // a joint's `rotate`, which the host turns by the rotate axis first.
    static IKAttribute3 firstJointRotateOut;
    static IKAttribute3 secondJointRotateOut;
    static MObject firstBoneStretchOut;
    static MObject secondBoneStretchOut;

    TendrixIKSolver() = default;
    ~TendrixIKSolver() override;

    static void* creator();
    static MStatus initialize();
    void postConstructor() override;

    // Computes all four outputs whatever plug is requested.
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kParallel; }

    // Fills `records` from interveningTransforms: 0, 33 when the elements are not at logical
    // indices 0 .. n-1, or 34 for an unknown transform type.
    static int gatherInterveningTransforms(std::vector<InterveningTransform>& records, MDataBlock& block);
    // Whether a connection into the plug changes the chain's hierarchy.
    static bool isIKHierarchyAttribute(const MPlug& plug);

    const IKSolverWatch& watch() const { return watch_; }

private:
    static void onSolverAttributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& otherPlug,
                                         void* clientData);
    static void onChildRemoved(MDagPath& child, MDagPath& parent, void* clientData);
    static void onIdleHierarchyWarning(void* clientData);
    static void onWatchedNodeAboutToDelete(MObject& node, MDGModifier& modifier, void* clientData);
    static void onSolverAboutToDelete(MObject& node, MDGModifier& modifier, void* clientData);
    void watchNodeDeletion(const MObject& source);
    // Adds to the deletion that takes the solver what hands its chain back: the override blend
    // of every node its outputs drive goes to 0, and the orient constraint by which the handle
    // turns the third joint goes, giving that joint back its rest rotation.
    MStatus releaseChain(MDGModifier& modifier) const;

    IKSolverWatch watch_;
    bool nonUniformScaleWarned_ = false;  // written by compute only
};
