/*
 * Implements a two-bone IK solver node. initialize registers the inputs (parent matrix, both
 * joints' transform parts, the intervening transforms between them, the third joint's translation,
 * handle and pole-vector matrices, stretch and twist) and the rotation and stretch outputs, with
 * every input affecting every output. compute copies the inputs into a TwoBoneIKInputs, gathers
 * the intervening transforms, calls solveTwoBoneIKChain and writes the results; on any error it
 * writes the joints' unsolved rotations and returns failure. The callbacks fill watch_ as
 * connections change and warn when the watched hierarchy is reparented. On deletion, releaseChain
 * queues undoable edits that free the driven joints.
 */
#include "deform/ik/TendrixIKSolver.h"

#include "core/records.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/Status.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDagMessage.h>
#include <maya/MDataHandle.h>
#include <maya/MEventMessage.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>

const MTypeId TendrixIKSolver::id(0x111B90, 1);
const MString TendrixIKSolver::typeName("TendrixIKSolver");

// Attribute objects shared by every instance, filled once by initialize. compute, the callbacks
// and releaseChain build plugs from them and compare plugs against them, so they hold valid
// attributes only after initialize has succeeded.
MObject TendrixIKSolver::ikParentMatrix;
MObject TendrixIKSolver::transformType;
MObject TendrixIKSolver::transformMatrix;
IKAttribute3 TendrixIKSolver::boneRotation;
MObject TendrixIKSolver::boneRotateOrder;
MObject TendrixIKSolver::boneLength;
MObject TendrixIKSolver::boneAxis;
MObject TendrixIKSolver::interveningTransforms;
IKJointAttributes TendrixIKSolver::firstJoint;
IKJointAttributes TendrixIKSolver::secondJoint;
MObject TendrixIKSolver::transformsBeforeSecondJoint;
IKAttribute3 TendrixIKSolver::thirdJointTranslation;
IKAttribute3 TendrixIKSolver::firstJointInitialRotation;
IKAttribute3 TendrixIKSolver::secondJointInitialRotation;
MObject TendrixIKSolver::ikHandleWorldMatrix;
MObject TendrixIKSolver::poleVectorWorldMatrix;
MObject TendrixIKSolver::firstBoneStretch;
MObject TendrixIKSolver::secondBoneStretch;
MObject TendrixIKSolver::autostretch;
MObject TendrixIKSolver::smoothStretch;
MObject TendrixIKSolver::twist;
IKAttribute3 TendrixIKSolver::firstJointRotationOut;
IKAttribute3 TendrixIKSolver::secondJointRotationOut;
IKAttribute3 TendrixIKSolver::firstJointRotateOut;
IKAttribute3 TendrixIKSolver::secondJointRotateOut;
MObject TendrixIKSolver::firstBoneStretchOut;
MObject TendrixIKSolver::secondBoneStretchOut;

namespace {

// Limits handed to the attribute helpers in initialize: boneLength and both stretch inputs get a
// floor above zero, and smoothStretch is kept within 0 to kMaxSmoothStretch.
const double kMinBoneLength = 0.001;
const double kMinBoneStretch = 0.001;
const double kMaxSmoothStretch = 4.0;
// Prefix of every add-attribute failure message; callers append the attribute's long name.
const char* const kAddingAttributeFailed = "TendrixIKSolver adding attribute failed for: ";

// Reports a failed initialize step on standard output and the error display.
MStatus reportStep(const MStatus& status, const MString& message)
{
    // On success the status passes straight through with no output. This lets IK_INITIALIZE_STEP
    // wrap every call without extra cost.
    if (status) return status;
    const MString text = status.errorString();
    const int code = static_cast<int>(status.statusCode());
    // The same text goes to standard output, flushed at once, and to the host's error display,
    // with the numeric status code before the error string.
    std::printf("Tendrix Error %d %s; %s\n", code, text.asChar(), message.asChar());
    std::fflush(stdout);
    MGlobal::displayError(MString("Tendrix Error ") + code + " " + text + "; " + message);
    return status;
}

// Runs one initialize step and returns its status from the enclosing function on failure.
#define IK_INITIALIZE_STEP(call, message)                         \
    do {                                                          \
        const MStatus stepStatus = reportStep((call), (message)); \
        if (!stepStatus) return stepStatus;                       \
    } while (false)

// The attribute-creation helpers for three-component attributes, as one type.
using Create3Fn = MStatus (*)(MObject&, MObject&, MObject&, MObject&, AddAttributeFn, const MString&, const MString&,
                              const AttrCharacteristics&);

// Adapts an IKAttribute3 to the helpers that take the compound and its three children as separate
// objects, always registering them through MPxNode::addAttribute.
MStatus create3(Create3Fn create, IKAttribute3& attribute, const MString& longName, const MString& shortName,
                const AttrCharacteristics& characteristics)
{
    return create(attribute.compound, attribute.x, attribute.y, attribute.z, MPxNode::addAttribute, longName,
                  shortName, characteristics);
}

// Rows of one joint: translation through shear, names prefixed with "first"/"second".
MStatus createJointAttributes(IKJointAttributes& joint, const MString& prefix, const MString& shortPrefix)
{
    // Each row pairs a field of the joint with a name suffix. The long name is prefix plus name
    // and the short name is shortPrefix plus shortName, so prefix "first" with "fj" gives
    // "firstJointScalePivot" and "fjsp".
    const AttrInput input;
    const AddAttributeFn add = MPxNode::addAttribute;
    struct Triple {
        IKAttribute3* attribute;
        const char* name;
        const char* shortName;
        Create3Fn create;
    };
    const Triple triples[] = {
        {&joint.translation, "JointTranslation", "t", createDistance3Attribute},
        {&joint.scale, "JointScale", "s", createDouble3Attribute},
        {&joint.scalePivot, "JointScalePivot", "sp", createDistance3Attribute},
        {&joint.scalePivotTranslate, "JointScalePivotTranslate", "spt", createDistance3Attribute},
        {&joint.rotatePivot, "JointRotatePivot", "rp", createDistance3Attribute},
        {&joint.rotatePivotTranslate, "JointRotatePivotTranslate", "rpt", createDistance3Attribute},
        {&joint.rotationOrientation, "JointRotationOrientation", "rori", createAngle3Attribute},
    };
    for (const Triple& t : triples) {
        const MString longName = prefix + t.name;
        IK_INITIALIZE_STEP(create3(t.create, *t.attribute, longName, shortPrefix + t.shortName, input),
                           kAddingAttributeFailed + longName);
    }
    // The rotate order enum defaults to field 0.
    IK_INITIALIZE_STEP(createRotateOrderEnumAttribute(joint.rotateOrder, add, prefix + "JointRotateOrder",
                                                      shortPrefix + "ror", 0, input),
                       kAddingAttributeFailed + prefix + "JointRotateOrder");
    struct Shear {
        MObject* attribute;
        const char* name;
        const char* shortName;
    };
    const Shear shears[] = {{&joint.shearXY, "JointShearXY", "shxy"},
                            {&joint.shearXZ, "JointShearXZ", "shxz"},
                            {&joint.shearYZ, "JointShearYZ", "shyz"}};
    for (const Shear& s : shears) {
        IK_INITIALIZE_STEP(createDoubleAttribute(*s.attribute, add, prefix + s.name, shortPrefix + s.shortName, 0.0,
                                                 input),
                           kAddingAttributeFailed + prefix + s.name);
    }
    // Used only to pick the failure message text; any prefix other than "first" gets the second
    // joint's wording.
    const bool first = prefix == "first";
    MStatus status;
    MFnNumericAttribute fn;
    // The shear compound is built from the three shear doubles, so they must be created by the
    // loop above before this call.
    joint.shear = fn.create(prefix + "JointShear", shortPrefix + "sh", joint.shearXY, joint.shearXZ, joint.shearYZ,
                            &status);
    IK_INITIALIZE_STEP(status, first ? "TendrixIKSolver numAttr.create(\"firstJointShear\") failed"
                                     : "TendrixIKSolver numAttr.create(\"secondJointShear\") failed");
    IK_INITIALIZE_STEP(MPxNode::addAttribute(joint.shear),
                       first ? "TendrixIKSolver addAttribute(\"firstJointShear\") failed"
                             : "TendrixIKSolver addAttribute secondJointShear failed");
    return MS::kSuccess;
}

// Each triple contributes x, y, z and the compound, then the scalar rotate order and shears
// follow. Listing both levels makes attributeAffects cover a change made at either the compound or
// a child.
void appendJointInputs(std::vector<const MObject*>& inputs, const IKJointAttributes& joint)
{
    for (const IKAttribute3* a : {&joint.translation, &joint.scale, &joint.scalePivot, &joint.scalePivotTranslate,
                                  &joint.rotatePivot, &joint.rotatePivotTranslate, &joint.rotationOrientation})
        inputs.insert(inputs.end(), {&a->x, &a->y, &a->z, &a->compound});
    inputs.insert(inputs.end(), {&joint.rotateOrder, &joint.shearXY, &joint.shearXZ, &joint.shearYZ, &joint.shear});
}

double3& asTriple(MDataBlock& block, const IKAttribute3& attribute)
{
    // Reads the whole compound through one input handle instead of three child reads.
    return block.inputValue(attribute.compound).asDouble3();
}

MVector readVector(MDataBlock& block, const IKAttribute3& attribute)
{
    const double3& v = asTriple(block, attribute);
    return MVector(v[0], v[1], v[2]);
}

// Builds the Euler rotation in the given order and returns it as a quaternion. The int is cast
// directly, so the stored enum value must line up with MEulerRotation::RotationOrder.
MQuaternion readRotation(MDataBlock& block, const IKAttribute3& attribute, int rotateOrder)
{
    return MEulerRotation(readVector(block, attribute), static_cast<MEulerRotation::RotationOrder>(rotateOrder))
        .asQuaternion();
}

// Gathers one joint's inputs into IKJointComponents. Scale is copied into a plain array, and the
// pivots become points while their translations stay vectors.
IKJointComponents readJoint(MDataBlock& block, const IKJointAttributes& joint, const IKAttribute3& initialRotation)
{
    IKJointComponents c;
    c.translation = readVector(block, joint.translation);
    const MVector scale = readVector(block, joint.scale);
    c.scale[0] = scale.x;
    c.scale[1] = scale.y;
    c.scale[2] = scale.z;
    c.scalePivot = MPoint(readVector(block, joint.scalePivot));
    c.scalePivotTranslation = readVector(block, joint.scalePivotTranslate);
    c.rotatePivot = MPoint(readVector(block, joint.rotatePivot));
    c.rotatePivotTranslation = readVector(block, joint.rotatePivotTranslate);
    // The rotate order is read first because the initial rotation below depends on it.
    c.rotateOrder = block.inputValue(joint.rotateOrder).asShort();
    // The host turns a transform by its rotate axis in xyz order, whatever its rotate order.
    c.orientation = readRotation(block, joint.rotationOrientation, MEulerRotation::kXYZ);
    c.shear[0] = block.inputValue(joint.shearXY).asDouble();
    c.shear[1] = block.inputValue(joint.shearXZ).asDouble();
    c.shear[2] = block.inputValue(joint.shearYZ).asDouble();
    // An initial rotation holds the joint's own rotate values, which the joint reads in its own
    // rotate order: read in any other, a system made at rest would turn the joint.
    c.initialRotation = readRotation(block, initialRotation, c.rotateOrder);
    return c;
}

void writeRotation(MDataBlock& block, const IKAttribute3& attribute, const MEulerRotation& rotation)
{
    // Writes the compound and then marks the compound and all three children clean, so a later
    // request for any of the four finds this value instead of calling compute again.
    block.outputValue(attribute.compound).set3Double(rotation.x, rotation.y, rotation.z);
    for (const MObject* a : {&attribute.compound, &attribute.x, &attribute.y, &attribute.z}) block.setClean(*a);
}

// Unsolved, a joint's rotate values are its own, exactly as given.
void writeRotateValues(MDataBlock& block, const IKAttribute3& attribute, const MVector& angles,
                       const IKJointComponents& joint)
{
    // The angles are taken as-is in the joint's rotate order. No rotate axis is folded in, unlike
    // the whole-rotation outputs.
    const auto order = static_cast<MEulerRotation::RotationOrder>(joint.rotateOrder);
    writeRotation(block, attribute, MEulerRotation(angles, order));
}

// Returns the long names of the attributes whose source nodes form the chain's hierarchy: the
// intervening transforms, the second joint and the third joint's translation, never the first
// joint. The eight triple names add their X, Y and Z forms, giving 6 + 8 × 4 = 38 names.
const std::unordered_set<std::string>& hierarchyAttributeNames()
{
    // Built once, by the first caller; a function-local static is safe against concurrent
    // first use.
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> set = {"interveningTransforms", "secondJointRotateOrder", "secondJointShear",
                                               "secondJointShearXY", "secondJointShearXZ", "secondJointShearYZ"};
        for (const char* name :
             {"secondJointTranslation", "secondJointScale", "secondJointRotatePivot", "secondJointRotatePivotTranslate",
              "secondJointScalePivot", "secondJointScalePivotTranslate", "secondJointRotationOrientation",
              "thirdJointTranslation"}) {
            for (const char* suffix : {"", "X", "Y", "Z"}) set.insert(std::string(name) + suffix);
        }
        return set;
    }();
    return names;
}

}  // namespace

// Removes every registered callback before the node's memory goes, so no host message can reach a
// freed solver.
TendrixIKSolver::~TendrixIKSolver() { tearDownIKSolverWatch(watch_); }

void* TendrixIKSolver::creator() { return new TendrixIKSolver(); }

// Attributes are created in dependency order: children before the compound that adopts them, and
// all attributes before attributeAffects links them. Any failing step reports and returns its
// status at once, leaving later attributes uncreated.
MStatus TendrixIKSolver::initialize()
{
    const AttrInput input;
    const AttrNonKeyableInput nonKeyableInput;
    const AttrChannelBoxInput channelBoxInput;
    const AttrArrayInput arrayInput;
    const AttrOutput output;
    const AddAttributeFn add = MPxNode::addAttribute;
    const MString failed = kAddingAttributeFailed;

    IK_INITIALIZE_STEP(createMatrixAttribute(ikParentMatrix, add, "ikParentMatrix", "ikpm", input),
                       failed + "ikParentMatrix");

    MStatus status;
    MFnEnumAttribute enumFn;
    // The enum values are INTERVENING_TRANSFORM and INTERVENING_BONE; gatherInterveningTransforms
    // compares the stored short against exactly these two.
    transformType = enumFn.create("transformType", "tt", 0, &status);
    IK_INITIALIZE_STEP(status, "TendrixIKSolver enumAttr.create(\"transformType\") failed");
    enumFn.addField("Transform", INTERVENING_TRANSFORM);
    enumFn.addField("Bone", INTERVENING_BONE);
    nonKeyableInput.apply(enumFn);
    IK_INITIALIZE_STEP(add(transformType), failed + "transformType");
    IK_INITIALIZE_STEP(createMatrixAttribute(transformMatrix, add, "transformMatrix", "tm", nonKeyableInput),
                       failed + "transformMatrix");
    IK_INITIALIZE_STEP(create3(createAngle3Attribute, boneRotation, "boneRotation", "br", nonKeyableInput),
                       failed + "boneRotation");
    IK_INITIALIZE_STEP(
        createRotateOrderEnumAttribute(boneRotateOrder, add, "boneRotateOrder", "bro", 0, nonKeyableInput),
        failed + "boneRotateOrder");
    IK_INITIALIZE_STEP(
        createDistanceAttribute(boneLength, add, "boneLength", "bl", 0.0, nonKeyableInput, kMinBoneLength),
        failed + "boneLength");
    IK_INITIALIZE_STEP(createAxisEnumAttribute(boneAxis, add, "boneAxis", "ba", 0, nonKeyableInput),
                       failed + "boneAxis");
    MFnCompoundAttribute compoundFn;
    // Each array element describes one transform or one bone between the first and second joints.
    // Only the compound is added to the node; adding it brings its six children along.
    interveningTransforms = compoundFn.create("interveningTransforms", "ivt", &status);
    IK_INITIALIZE_STEP(status, "TendrixIKSolver compoundAttr.create(\"interveningTransforms\") failed");
    for (const MObject* child :
         {&transformType, &transformMatrix, &boneRotation.compound, &boneRotateOrder, &boneLength, &boneAxis})
        compoundFn.addChild(*child);
    compoundFn.setArray(true);
    arrayInput.apply(compoundFn);
    IK_INITIALIZE_STEP(add(interveningTransforms), failed + "interveningTransforms");

    // createJointAttributes reports its own failures, so only its status is passed on here.
    const MStatus firstStatus = createJointAttributes(firstJoint, "first", "fj");
    if (!firstStatus) return firstStatus;
    const MStatus secondStatus = createJointAttributes(secondJoint, "second", "sj");
    if (!secondStatus) return secondStatus;

    // An int shown in the channel box, passed unchanged to the solver.
    IK_INITIALIZE_STEP(createIntAttribute(transformsBeforeSecondJoint, add, "transformsBeforeSecondJoint", "tbsj", 0,
                                          channelBoxInput),
                       failed + "transformsBeforeSecondJoint");
    IK_INITIALIZE_STEP(create3(createDistance3Attribute, thirdJointTranslation, "thirdJointTranslation", "tjt", input),
                       failed + "thirdJointTranslation");
    IK_INITIALIZE_STEP(
        create3(createAngle3Attribute, firstJointInitialRotation, "firstJointInitialRotation", "fjir", input),
        failed + "firstJointInitialRotation");
    IK_INITIALIZE_STEP(
        create3(createAngle3Attribute, secondJointInitialRotation, "secondJointInitialRotation", "sjir", input),
        failed + "secondJointInitialRotation");
    IK_INITIALIZE_STEP(createMatrixAttribute(ikHandleWorldMatrix, add, "ikHandleWorldMatrix", "ikhwm", input),
                       failed + "ikHandleWorldMatrix");
    IK_INITIALIZE_STEP(createMatrixAttribute(poleVectorWorldMatrix, add, "poleVectorWorldMatrix", "pvwm", input),
                       failed + "poleVectorWorldMatrix");
    IK_INITIALIZE_STEP(
        createDoubleAttribute(firstBoneStretch, add, "firstBoneStretch", "fbs", 1.0, input, kMinBoneStretch),
        failed + "firstBoneStretch");
    IK_INITIALIZE_STEP(
        createDoubleAttribute(secondBoneStretch, add, "secondBoneStretch", "sbs", 1.0, input, kMinBoneStretch),
        failed + "secondBoneStretch");
    // autostretch is limited to 0..1, and smoothStretch to 0..kMaxSmoothStretch.
    IK_INITIALIZE_STEP(createDoubleAttribute(autostretch, add, "autostretch", "ats", 0.0, input, 0.0, 1.0),
                       failed + "autostretch");
    IK_INITIALIZE_STEP(
        createDoubleAttribute(smoothStretch, add, "smoothStretch", "sst", 0.0, input, 0.0, kMaxSmoothStretch),
        failed + "smoothStretch");
    IK_INITIALIZE_STEP(createAngleAttribute(twist, add, "twist", "tw", 0.0, input), failed + "twist");
    IK_INITIALIZE_STEP(create3(createAngle3Attribute, firstJointRotationOut, "firstJointRotationOut", "fjro", output),
                       failed + "firstJointRotationOut");
    IK_INITIALIZE_STEP(
        create3(createAngle3Attribute, secondJointRotationOut, "secondJointRotationOut", "sjro", output),
        failed + "secondJointRotationOut");
    IK_INITIALIZE_STEP(createDoubleAttribute(firstBoneStretchOut, add, "firstBoneStretchOut", "fbso", 0.0, output),
                       failed + "firstBoneStretchOut");
    IK_INITIALIZE_STEP(createDoubleAttribute(secondBoneStretchOut, add, "secondBoneStretchOut", "sbso", 0.0, output),
                       failed + "secondBoneStretchOut");
    IK_INITIALIZE_STEP(create3(createAngle3Attribute, firstJointRotateOut, "firstJointRotateOut", "fjrto", output),
                       failed + "firstJointRotateOut");
    IK_INITIALIZE_STEP(
        create3(createAngle3Attribute, secondJointRotateOut, "secondJointRotateOut", "sjrto", output),
        failed + "secondJointRotateOut");

    // Every input is linked to every output. That makes 11 + 2 × 33 + 1 + 12 + 7 = 97 inputs times
    // 18 outputs, or 1746 attributeAffects calls, so any input change dirties all outputs.
    std::vector<const MObject*> inputs = {&ikParentMatrix, &transformType, &transformMatrix, &boneRotation.x,
                                          &boneRotation.y, &boneRotation.z, &boneRotation.compound, &boneRotateOrder,
                                          &boneLength, &boneAxis, &interveningTransforms};
    appendJointInputs(inputs, firstJoint);
    appendJointInputs(inputs, secondJoint);
    inputs.push_back(&transformsBeforeSecondJoint);
    for (const IKAttribute3* a : {&thirdJointTranslation, &firstJointInitialRotation, &secondJointInitialRotation})
        inputs.insert(inputs.end(), {&a->x, &a->y, &a->z, &a->compound});
    inputs.insert(inputs.end(), {&ikHandleWorldMatrix, &poleVectorWorldMatrix, &firstBoneStretch, &secondBoneStretch,
                                 &autostretch, &smoothStretch, &twist});
    const MObject* outputs[] = {&firstJointRotationOut.compound,  &firstJointRotationOut.x,  &firstJointRotationOut.y,
                                &firstJointRotationOut.z,         &secondJointRotationOut.compound,
                                &secondJointRotationOut.x,        &secondJointRotationOut.y, &secondJointRotationOut.z,
                                &firstBoneStretchOut,             &secondBoneStretchOut,
                                &firstJointRotateOut.compound,    &firstJointRotateOut.x,    &firstJointRotateOut.y,
                                &firstJointRotateOut.z,           &secondJointRotateOut.compound,
                                &secondJointRotateOut.x,          &secondJointRotateOut.y,   &secondJointRotateOut.z};
    for (const MObject* in : inputs)
        for (const MObject* out : outputs) attributeAffects(*in, *out);
    return MS::kSuccess;
}

void TendrixIKSolver::postConstructor()
{
    // Registered here rather than in the constructor, because thisMObject refers to the node only
    // after construction. The ids go into watch_ so the destructor can remove them.
    MObject node = thisMObject();
    watch_.attributeChangedCallbackId = MNodeMessage::addAttributeChangedCallback(node, onSolverAttributeChanged, this);
    watch_.aboutToDeleteCallbackId = MNodeMessage::addNodeAboutToDeleteCallback(node, onSolverAboutToDelete, this);
}

// The requested plug is ignored: each call solves the whole chain and sets and cleans all 18
// outputs.
MStatus TendrixIKSolver::compute(const MPlug&, MDataBlock& block)
{
    TwoBoneIKInputs in;
    in.ikParentMatrix = block.inputValue(ikParentMatrix).asMatrix();
    in.firstJoint = readJoint(block, firstJoint, firstJointInitialRotation);
    in.secondJoint = readJoint(block, secondJoint, secondJointInitialRotation);
    in.transformsBeforeSecondJoint = block.inputValue(transformsBeforeSecondJoint).asInt();
    in.thirdJointTranslation = readVector(block, thirdJointTranslation);
    in.ikHandleWorldMatrix = block.inputValue(ikHandleWorldMatrix).asMatrix();
    in.poleVectorWorldMatrix = block.inputValue(poleVectorWorldMatrix).asMatrix();
    in.firstBoneStretch = block.inputValue(firstBoneStretch).asDouble();
    in.secondBoneStretch = block.inputValue(secondBoneStretch).asDouble();
    in.autostretch = block.inputValue(autostretch).asDouble();
    in.smoothStretch = block.inputValue(smoothStretch).asDouble();
    in.twist = block.inputValue(twist).asDouble();

    // Unsolved, the joints keep their own rotations and the bones the stretch they are given:
    // never the last solve's. Like a solved one, the output is the joint's whole rotation, its
    // rotate axis included, since the override it drives replaces all of it.
    const auto unsolved = [&]() {
        // The whole-rotation outputs come from ikJointOwnRotation on the joint and its initial
        // rotation. The rotate-value outputs get the raw initial angles in the joint's own order.
        const auto own = [&block](const IKAttribute3& initial, const IKJointComponents& joint) {
            return ikJointOwnRotation(joint, readVector(block, initial));
        };
        writeRotation(block, firstJointRotationOut, own(firstJointInitialRotation, in.firstJoint));
        writeRotation(block, secondJointRotationOut, own(secondJointInitialRotation, in.secondJoint));
        writeRotateValues(block, firstJointRotateOut, readVector(block, firstJointInitialRotation), in.firstJoint);
        writeRotateValues(block, secondJointRotateOut, readVector(block, secondJointInitialRotation), in.secondJoint);
        block.outputValue(firstBoneStretchOut).set(in.firstBoneStretch);
        block.outputValue(secondBoneStretchOut).set(in.secondBoneStretch);
        block.setClean(firstBoneStretchOut);
        block.setClean(secondBoneStretchOut);
        // Returns failure even though every output has been written and cleaned, so the host still
        // sees that the solve did not happen.
        return MStatus(MS::kFailure);
    };
    // Any error other than the non-contiguous case is reported as an invalid transform type.
    const int gathered = gatherInterveningTransforms(in.interveningTransforms, block);
    if (gathered == INTERVENING_TRANSFORMS_NOT_CONTIGUOUS_ERROR) {
        MGlobal::displayError("IK solver " + name() + " intervening transforms are not in contiguous array elements.");
        return unsolved();
    }
    if (gathered != TENDRIX_NO_ERROR) {
        MGlobal::displayError("Invalid intervening transform type in " + name());
        return unsolved();
    }

    TwoBoneIKResult result;
    // Each result other than IK_SOLVED and the two named cases falls through to the message about
    // the first and second joints.
    switch (solveTwoBoneIKChain(in, &result)) {
    case IK_SOLVED: break;
    case IK_POLE_AT_FIRST_JOINT:
        MGlobal::displayError(name() + " cannot compute because the first joint and pole vector are coincident.");
        return unsolved();
    case IK_SECOND_AT_THIRD_JOINT:
        MGlobal::displayError(name() + " cannot compute because the second joint and third joint are coincident.");
        return unsolved();
    default:
        MGlobal::displayError(name() + " cannot compute because the first joint and second joint are coincident.");
        return unsolved();
    }
    // The flag follows the latest result, so the warning shows once per run of affected solves.
    // For example, true, true, false, true warns on the first and fourth solves only.
    if (result.nonUniformScaleOrShear && !nonUniformScaleWarned_) {
        MGlobal::displayWarning(name() +
                                " has nodes within its IK chain that have non-uniform scale or shear. The IK result "
                                "will probably be incorrect.");
    }
    nonUniformScaleWarned_ = result.nonUniformScaleOrShear;
    // An autostretch failure is reported, but the solved rotations and stretches are still
    // written.
    if (result.autostretchFailed) MGlobal::displayError("Error calculating IK autostretch");

    writeRotation(block, firstJointRotationOut, result.firstJointRotation);
    writeRotation(block, secondJointRotationOut, result.secondJointRotation);
    // The rotate-value outputs are recovered from the solved whole rotation using each joint's
    // components.
    writeRotation(block, firstJointRotateOut, ikJointRotateValues(in.firstJoint, result.firstJointRotation));
    writeRotation(block, secondJointRotateOut, ikJointRotateValues(in.secondJoint, result.secondJointRotation));
    block.outputValue(firstBoneStretchOut).set(result.firstBoneStretch);
    block.outputValue(secondBoneStretchOut).set(result.secondBoneStretch);
    block.setClean(firstBoneStretchOut);
    block.setClean(secondBoneStretchOut);
    return MS::kSuccess;
}

int TendrixIKSolver::gatherInterveningTransforms(std::vector<InterveningTransform>& records, MDataBlock& block)
{
    // The records are cleared first, so on an early error return they hold only the elements
    // gathered before the failure.
    records.clear();
    MArrayDataHandle elements = block.inputArrayValue(interveningTransforms);
    const unsigned int count = elements.elementCount();
    for (unsigned int i = 0; i < count; ++i) {
        // elementCount counts existing logical indices, so gaps are caught here. For example,
        // elements 0, 1 and 3 give a count of 3, and jumping to index 2 fails.
        if (!elements.jumpToElement(i)) return INTERVENING_TRANSFORMS_NOT_CONTIGUOUS_ERROR;
        MDataHandle element = elements.inputValue();
        InterveningTransform record;
        record.type = element.child(transformType).asShort();
        if (record.type == INTERVENING_TRANSFORM) {
            record.matrix = element.child(transformMatrix).asMatrix();
        } else if (record.type == INTERVENING_BONE) {
            // A bone element stores its rotation as Euler angles in boneRotateOrder, turned into a
            // quaternion here. Its axis enum becomes a unit vector through axisToMVector.
            const double3& angles = element.child(boneRotation.compound).asDouble3();
            const int order = element.child(boneRotateOrder).asShort();
            record.boneRotation =
                MEulerRotation(angles[0], angles[1], angles[2], static_cast<MEulerRotation::RotationOrder>(order))
                    .asQuaternion();
            record.boneLength = element.child(boneLength).asDouble();
            record.boneAxis = axisToMVector(element.child(boneAxis).asShort());
        } else {
            // A stored type that is neither field aborts the whole gather.
            return INVALID_INTERVENING_TRANSFORM_TYPE_ERROR;
        }
        records.push_back(record);
    }
    return TENDRIX_NO_ERROR;
}

bool TendrixIKSolver::isIKHierarchyAttribute(const MPlug& plug)
{
    // For a child of an array element such as interveningTransforms[2].transformMatrix, the
    // array's own name is used, so the set only needs "interveningTransforms". Children of plain
    // compounds keep their own names, such as "secondJointTranslationX".
    MPlug named = plug;
    if (plug.isChild()) {
        const MPlug parent = plug.parent();
        if (parent.isElement()) named = parent.array();
    }
    // Only the last flag is set, so the result is the attribute's bare long name with no node
    // name, indices or alias.
    const MString name = named.partialName(false, false, false, false, false, true);
    return hierarchyAttributeNames().count(name.asChar()) != 0;
}

void TendrixIKSolver::onSolverAttributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& otherPlug,
                                               void* clientData)
{
    TendrixIKSolver* self = static_cast<TendrixIKSolver*>(clientData);
    IKSolverWatch& watch = self->watch_;
    // Comparing a plug with an attribute object checks only which attribute it is, on whichever
    // element.
    const bool drivesSolverDeletion = plug == ikHandleWorldMatrix || plug == poleVectorWorldMatrix;
    if (message & MNodeMessage::kConnectionMade) {
        // A hierarchy source is stored once, however many hierarchy attributes it feeds.
        if (isIKHierarchyAttribute(plug)) {
            const MObject source = otherPlug.node();
            std::vector<MObject>& nodes = watch.watchedHierarchyNodes;
            if (std::find(nodes.begin(), nodes.end(), source) == nodes.end()) nodes.push_back(source);
        }
        if (drivesSolverDeletion) self->watchNodeDeletion(otherPlug.node());
        // The first connection of any kind installs the scene-wide child-removed callback. It
        // stays until teardown.
        if (watch.childRemovedCallbackId == 0)
            watch.childRemovedCallbackId = MDagMessage::addChildRemovedCallback(onChildRemoved, self);
    } else if (message & MNodeMessage::kConnectionBroken) {
        if (isIKHierarchyAttribute(plug)) {
            std::vector<MObject>& nodes = watch.watchedHierarchyNodes;
            const auto found = std::find(nodes.begin(), nodes.end(), otherPlug.node());
            if (found != nodes.end()) nodes.erase(found);
        }
        // Removing the callback before erasing the entry ensures a disconnected handle or pole
        // source can no longer delete the solver.
        if (drivesSolverDeletion) {
            const auto found = watch.deletionCallbacks.find(otherPlug.node());
            if (found != watch.deletionCallbacks.end()) {
                MMessage::removeCallback(found->second);
                watch.deletionCallbacks.erase(found);
            }
        }
    }
}

void TendrixIKSolver::watchNodeDeletion(const MObject& source)
{
    // Keeps at most one deletion callback per source node, even if it feeds both the handle and
    // the pole-vector matrix.
    if (watch_.deletionCallbacks.count(source) != 0) return;
    // A copy is taken because the host registration takes a non-const MObject reference.
    MObject node = source;
    watch_.deletionCallbacks[source] =
        MNodeMessage::addNodeAboutToDeleteCallback(node, onWatchedNodeAboutToDelete, this);
}

void TendrixIKSolver::onWatchedNodeAboutToDelete(MObject&, MDGModifier& modifier, void* clientData)
{
    // The solver goes with its handle or pole-vector source, in the same undoable operation.
    // The handle still leads to the third joint's constraint here, and no longer once it is gone.
    const TendrixIKSolver* self = static_cast<TendrixIKSolver*>(clientData);
    // The release edits are queued on the same modifier before the solver's own deletion.
    self->releaseChain(modifier);
    modifier.deleteNode(self->thisMObject());
}

void TendrixIKSolver::onSolverAboutToDelete(MObject&, MDGModifier& modifier, void* clientData)
{
    // Deleting the solver itself only releases the chain; its sources stay.
    static_cast<TendrixIKSolver*>(clientData)->releaseChain(modifier);
}

namespace {

// The source nodes of the plug's incoming connection (none or one).
MObject sourceNode(const MPlug& plug)
{
    MPlugArray sources;
    // The arguments ask for incoming connections only; a destination plug has at most one, so only
    // the first entry is used.
    plug.connectedTo(sources, true, false);
    return sources.length() != 0 ? sources[0].node() : MObject();
}

// Whether `source` feeds any plug of `node`.
bool feeds(const MObject& source, const MObject& node)
{
    MPlugArray plugs;
    // Lists the plugs of `node` that have connections and checks whether `source` is the source of
    // any of them.
    MFnDependencyNode(node).getConnections(plugs);
    for (unsigned int i = 0; i < plugs.length(); ++i) {
        if (sourceNode(plugs[i]) == source) return true;
    }
    return false;
}

// Sets the node's override blend to 0, when it has one.
MStatus releaseOverride(MDGModifier& modifier, const MObject& node)
{
    MStatus found;
    // A node without an overrideBlend attribute is left alone and counts as success. Otherwise the
    // change is queued on the modifier, so undoing the deletion restores the blend.
    const MPlug blend = MFnDependencyNode(node).findPlug("overrideBlend", false, &found);
    if (!found) return MS::kSuccess;
    TENDRIX_CHECK_STATUS(modifier.newPlugValueDouble(blend, 0.0));
    return MS::kSuccess;
}

// Deletes the orient constraints below `third` that `handle` drives and gives `third` the rest
// rotation of each, as the constraint gave it when it had no target.
MStatus releaseThirdJoint(MDGModifier& modifier, const MObject& third, const MObject& handle)
{
    MFnDagNode dag(third);
    MFnDependencyNode joint(third);
    const unsigned int count = dag.childCount();
    for (unsigned int i = 0; i < count; ++i) {
        const MObject child = dag.child(i);
        // Only orient constraints whose connections come from the handle are released; other
        // children are skipped.
        if (!child.hasFn(MFn::kOrientConstraint) || !feeds(handle, child)) continue;
        MFnDependencyNode constraint(child);
        // The deletion is only queued, so the constraint's rest plugs can still be read below.
        TENDRIX_CHECK_STATUS(modifier.deleteNode(child));
        for (const char* axis : {"X", "Y", "Z"}) {
            MStatus status;
            const MPlug rest = constraint.findPlug(MString("restRotate") + axis, false, &status);
            TENDRIX_CHECK_STATUS(status);
            const MPlug rotate = joint.findPlug(MString("rotate") + axis, false, &status);
            TENDRIX_CHECK_STATUS(status);
            // Copies restRotateX, restRotateY and restRotateZ onto the joint's rotateX, rotateY
            // and rotateZ through the modifier.
            TENDRIX_CHECK_STATUS(modifier.newPlugValueDouble(rotate, rest.asDouble()));
        }
    }
    return MS::kSuccess;
}

}  // namespace

MStatus TendrixIKSolver::releaseChain(MDGModifier& modifier) const
{
    const MObject self = thisMObject();
    // Collects all 18 output attributes, the stretch doubles and each rotation compound with its
    // children, so a connection at either level is found.
    std::vector<const MObject*> outputs = {&firstBoneStretchOut, &secondBoneStretchOut};
    for (const IKAttribute3* rotation :
         {&firstJointRotationOut, &secondJointRotationOut, &firstJointRotateOut, &secondJointRotateOut})
        outputs.insert(outputs.end(), {&rotation->compound, &rotation->x, &rotation->y, &rotation->z});
    for (const MObject* attribute : outputs) {
        MPlugArray destinations;
        MPlug(self, *attribute).connectedTo(destinations, false, true);
        for (unsigned int i = 0; i < destinations.length(); ++i)
            TENDRIX_CHECK_STATUS(releaseOverride(modifier, destinations[i].node()));
    }
    // The third joint is found as the source of thirdJointTranslation and the handle as the source
    // of ikHandleWorldMatrix. If either is unconnected, or the third is not a DAG node, only the
    // override blends are released.
    const MObject third = sourceNode(MPlug(self, thirdJointTranslation.compound));
    const MObject handle = sourceNode(MPlug(self, ikHandleWorldMatrix));
    if (third.isNull() || handle.isNull() || !third.hasFn(MFn::kDagNode)) return MS::kSuccess;
    return releaseThirdJoint(modifier, third, handle);
}

void TendrixIKSolver::onChildRemoved(MDagPath& child, MDagPath&, void* clientData)
{
    TendrixIKSolver* self = static_cast<TendrixIKSolver*>(clientData);
    // The callback fires for every reparent in the scene. It is ignored during undo, and also when
    // the solver's node is no longer valid.
    if (!MObjectHandle(self->thisMObject()).isValid() || MGlobal::isUndoing()) return;
    const std::vector<MObject>& nodes = self->watch_.watchedHierarchyNodes;
    if (std::find(nodes.begin(), nodes.end(), child.node()) == nodes.end()) return;
    // Only one idle callback is pending at a time, so several removals in one operation give a
    // single warning.
    if (self->watch_.idleCallbackId == 0)
        self->watch_.idleCallbackId = MEventMessage::addEventCallback("idle", onIdleHierarchyWarning, self);
}

void TendrixIKSolver::onIdleHierarchyWarning(void* clientData)
{
    TendrixIKSolver* self = static_cast<TendrixIKSolver*>(clientData);
    // Warns once, then removes its own callback and clears the id, so a later hierarchy change can
    // schedule a new warning.
    MGlobal::displayWarning("IK hierarchy of " + self->name() + " changed. IK is probably now broken.");
    MMessage::removeCallback(self->watch_.idleCallbackId);
    self->watch_.idleCallbackId = 0;
}
