#pragma once
// The two-bone IK solve of TendrixIKSolver as plain functions on host math values. Everything
// is solved in the space of the IK parent: the first joint's transformation is local to it,
// and the handle and pole-vector positions are brought into it. Host conventions throughout:
// row vectors (p·M), A·B applies A first, a quaternion product q·r is q followed by r.
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <vector>

// The values of the transformType enum of an intervening transform.
enum InterveningTransformType { INTERVENING_TRANSFORM = 0, INTERVENING_BONE = 1 };

// One transform between the joints of the chain, as the solver node gathers it.
struct InterveningTransform {
    int type = INTERVENING_TRANSFORM;
    MMatrix matrix;  // a Transform's local matrix; identity for a Bone
    double boneLength = 0.0;
    MVector boneAxis;  // unit axis of a Bone; zero for a Transform
    MQuaternion boneRotation;
};

// A joint's transformation components, each in the joint's own space.
struct IKJointComponents {
    MVector translation;
    double scale[3] = {1.0, 1.0, 1.0};
    MPoint scalePivot;
    MVector scalePivotTranslation;
    MPoint rotatePivot;
    MVector rotatePivotTranslation;
    MQuaternion orientation;
    double shear[3] = {0.0, 0.0, 0.0};
    int rotateOrder = 0;  // 0 xyz .. 5 zyx
    MQuaternion initialRotation;
};

// The working set of one solve.
struct IKChainTransforms {
    MTransformationMatrix firstJoint;
    MTransformationMatrix secondJoint;
    MTransformationMatrix thirdJoint;
    MMatrix betweenFirstAndSecond;
    MMatrix betweenSecondAndThird;
};

struct IKJointPoints {
    MPoint first;
    MPoint second;
    MPoint third;
};

struct TwoBoneIKInputs {
    MMatrix ikParentMatrix;
    IKJointComponents firstJoint;
    IKJointComponents secondJoint;
    MVector thirdJointTranslation;
    // How many intervening transforms lie between the first and the second joint; a negative
    // count is taken as 0.
    int transformsBeforeSecondJoint = 0;
    std::vector<InterveningTransform> interveningTransforms;
    MMatrix ikHandleWorldMatrix;
    MMatrix poleVectorWorldMatrix;
    double firstBoneStretch = 1.0;
    double secondBoneStretch = 1.0;
    double autostretch = 0.0;
    double smoothStretch = 0.0;
    double twist = 0.0;  // radians
};

struct TwoBoneIKResult {
    MEulerRotation firstJointRotation;  // in the first joint's rotate order
    MEulerRotation secondJointRotation;  // in the second joint's rotate order
    double firstBoneStretch = 1.0;
    double secondBoneStretch = 1.0;
    // Some transformation of the chain has non-uniform scale or shear (the result is computed
    // anyway).
    bool nonUniformScaleOrShear = false;
    // The autostretch knee could not be solved; its factor was taken as 0.
    bool autostretchFailed = false;
};

// Why a chain cannot be solved.
enum TwoBoneIKStatus {
    IK_SOLVED = 0,
    IK_POLE_AT_FIRST_JOINT = 1,
    IK_SECOND_AT_THIRD_JOINT = 2,
    IK_SECOND_AT_FIRST_JOINT = 3
};

// A joint's transformation, every component set in its own space, pivots and orientation
// without compensation.
MTransformationMatrix ikJointTransformation(const IKJointComponents& joint);

// The joint's whole local rotation, rotate axis (orientation) and then its own rotate values
// `angles` (radians, in its rotate order), as Euler angles in its rotate order. Without a rotate
// axis the angles come back exactly as given.
MEulerRotation ikJointOwnRotation(const IKJointComponents& joint, const MVector& angles);

// The joint's rotate values (radians, in its rotate order) that, turned after its rotate axis,
// give its whole local rotation `whole`. Without a rotate axis `whole` comes back unchanged.
MEulerRotation ikJointRotateValues(const IKJointComponents& joint, const MEulerRotation& whole);

// One matrix per record: a Transform's matrix, or a Bone turned by its rotation and moved along
// its axis by its length times the first stretch (records before the second joint) or the
// second stretch.
std::vector<MMatrix> buildInterveningMatrices(const std::vector<InterveningTransform>& records, double firstStretch,
                                              double secondStretch, int transformsBeforeSecondJoint);

// Fresh matrices between the first and second and between the second and third joints.
void rebuildChainMatrices(IKChainTransforms& chain, const std::vector<InterveningTransform>& records,
                          double firstStretch, double secondStretch, int transformsBeforeSecondJoint);

// The first and second joints' rotate pivots and the third joint's origin in IK-parent space.
IKJointPoints computeJointPoints(const IKChainTransforms& chain);

// True unless the three scales are equal and the three shears are 0 (within 1e-7).
bool hasNonUniformScaleOrShear(const MTransformationMatrix& transformation);

// The stretch factor for a handle at h: 1 up to the window below full reach, the handle
// distance as a fraction of the reach beyond it, and a smooth knee in between. 0, or
// CONVERGENCE_ERROR with a factor of 0 when the knee cannot be solved.
int ikAutostretchFactor(double* factor, const MPoint& p1, const MPoint& p2, const MPoint& p3, const MPoint& h,
                        double smoothStretch);

// The rotation changes, in IK-parent space, that bring p3 to h with the bend plane turned
// toward the pole vector pv (taken from p1) and twisted about the line from p1 to h.
void solveTwoBoneIK(const MPoint& p1, const MPoint& p2, const MPoint& p3, const MPoint& h, const MVector& pv,
                    double twist, MQuaternion* firstRotation, MQuaternion* secondRotation);

// Turn a joint about its rotate pivot by a rotation given in IK-parent space; the second joint
// must be turned first. The joint's transformation becomes a plain matrix.
void applySecondJointRotation(IKChainTransforms& chain, const MQuaternion& rotation);
void applyFirstJointRotation(IKChainTransforms& chain, const MQuaternion& rotation);

// The whole solve: a TwoBoneIKStatus, with the result filled only on IK_SOLVED.
int solveTwoBoneIKChain(const TwoBoneIKInputs& inputs, TwoBoneIKResult* result);
