/*
 * Registers the joint-pose node's attributes and computes its tangent output. initialize builds
 * two compounds of four control points, one per Bezier segment, plus the joint frame, the twist
 * and the output triple. It then makes every input level (each segment, point and coordinate, the
 * frame and the twist) dirty the output compound and each of its children. compute takes the
 * incoming segment's end direction and the outgoing segment's start direction. It twists the joint
 * frame about its own X axis, aligns one copy of that frame to each direction, and writes the
 * outgoing copy's X axis expressed in the incoming copy.
 */
#include "deform/posespace/TendrixJointPose.h"

#include "core/records.h"
#include "core/spline_frames.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/PlugHelpers.h"
#include "plugin/shell/Status.h"

#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <string>

const MTypeId TendrixJointPose::id(0x111B89, 1);
const MString TendrixJointPose::typeName("TendrixJointPose");

MObject TendrixJointPose::bezier1Point[4];
MObject TendrixJointPose::bezier1PointXYZ[4][3];
MObject TendrixJointPose::bezier1;
MObject TendrixJointPose::bezier2Point[4];
MObject TendrixJointPose::bezier2PointXYZ[4][3];
MObject TendrixJointPose::bezier2;
MObject TendrixJointPose::jointFrame;
MObject TendrixJointPose::jointTwistAdjustment;
MObject TendrixJointPose::tangent;
MObject TendrixJointPose::tangentXYZ[3];

namespace {

// One segment: its four control points prefix + "Point1" .. "Point4" (short prefix + "p1" ..
// "p4"), then the compound that holds them, with the host's default flags.
MStatus createSegment(MObject& segment, MObject (&points)[4], MObject (&xyz)[4][3], const char* longName,
                      const char* shortName, const AttrCharacteristics& characteristics)
{
    // Names run from 1: for k = 0 and prefix "bezier1" the point is "bezier1Point1" with short
    // name "b1p1".
    for (int k = 0; k < 4; ++k) {
        const std::string number = std::to_string(k + 1);
        TENDRIX_CHECK_STATUS(createDistance3Attribute(
            points[k], xyz[k][0], xyz[k][1], xyz[k][2], MPxNode::addAttribute,
            MString(longName) + ("Point" + number).c_str(), MString(shortName) + ("p" + number).c_str(),
            characteristics));
    }
    MFnCompoundAttribute fn;
    MStatus status;
    // The points already exist and were added to the node above, so the compound only collects
    // them as children before being added itself.
    segment = fn.create(longName, shortName, &status);
    TENDRIX_CHECK_STATUS(status);
    for (const MObject& point : points) TENDRIX_CHECK_STATUS(fn.addChild(point));
    TENDRIX_CHECK_STATUS(MPxNode::addAttribute(segment));
    return MS::kSuccess;
}

// The joint frame with its axes aligned to `direction`, as host matrix rows.
MMatrix alignedFrame(const C_FRAME& frame, const MVector& direction)
{
    C_FRAME aligned = frame;
    C_VECTOR target;
    toVector(&target, direction);
    // Only the copy is aligned, so compute can align the same twisted frame to two different
    // directions.
    align_frame_to_tangent(&aligned, &target);
    return frameAxesToMatrix(&aligned);
}

}  // namespace

void* TendrixJointPose::creator() { return new TendrixJointPose(); }

MStatus TendrixJointPose::initialize()
{
    const AttrInput input;
    const AttrOutput output;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(createSegment(bezier1, bezier1Point, bezier1PointXYZ, "bezier1", "b1", input));
    TENDRIX_CHECK_STATUS(createSegment(bezier2, bezier2Point, bezier2PointXYZ, "bezier2", "b2", input));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(jointFrame, add, "jointFrame", "jf", input));
    // The default of 0 leaves the joint frame as it is.
    TENDRIX_CHECK_STATUS(createDoubleAttribute(jointTwistAdjustment, add, "jointTwistAdjustment", "jta", 0.0, input));
    TENDRIX_CHECK_STATUS(createDouble3Attribute(tangent, tangentXYZ[0], tangentXYZ[1], tangentXYZ[2], add, "tangent",
                                                "tan", output));
    // The helper leaves the compound with the host's input flags; the whole triple is a result.
    MFnAttribute tangentAttribute(tangent);
    output.apply(tangentAttribute);

    const MObject outputs[] = {tangent, tangentXYZ[0], tangentXYZ[1], tangentXYZ[2]};
    for (const MObject& out : outputs) {
        for (int k = 0; k < 4; ++k) {
            TENDRIX_CHECK_STATUS(attributeAffects(bezier1Point[k], out));
            TENDRIX_CHECK_STATUS(attributeAffects(bezier2Point[k], out));
            for (int c = 0; c < 3; ++c) {
                TENDRIX_CHECK_STATUS(attributeAffects(bezier1PointXYZ[k][c], out));
                TENDRIX_CHECK_STATUS(attributeAffects(bezier2PointXYZ[k][c], out));
            }
        }
        TENDRIX_CHECK_STATUS(attributeAffects(bezier1, out));
        TENDRIX_CHECK_STATUS(attributeAffects(bezier2, out));
        TENDRIX_CHECK_STATUS(attributeAffects(jointFrame, out));
        TENDRIX_CHECK_STATUS(attributeAffects(jointTwistAdjustment, out));
    }
    return MS::kSuccess;
}

MStatus TendrixJointPose::compute(const MPlug& plug, MDataBlock& block)
{
    // Any other plug is left to the base class by returning kUnknownParameter.
    if (!plugMatchesAny(plug, &tangent, 1)) return MS::kUnknownParameter;

    const double twist = block.inputValue(jointTwistAdjustment).asDouble();
    MMatrix frameMatrix = block.inputValue(jointFrame).asMatrix();
    MDataHandle incoming = block.inputValue(bezier1);
    MDataHandle outgoing = block.inputValue(bezier2);
    // The incoming direction is point 4 minus point 3 and the outgoing one is point 2 minus point
    // 1; outgoing points (0,0,0) and (2,0,0) give the direction (2,0,0).
    const MVector incomingTangent = incoming.child(bezier1Point[3]).asVector() - incoming.child(bezier1Point[2]).asVector();
    const MVector outgoingTangent = outgoing.child(bezier2Point[1]).asVector() - outgoing.child(bezier2Point[0]).asVector();

    // Turn every axis of the frame about the frame's own X axis; X itself stays.
    const MVector frameX = MVector::xAxis * frameMatrix;
    // A twist of 0 gives the identity rotation, so the frame is unchanged.
    frameMatrix = frameMatrix * MQuaternion(twist, frameX).asMatrix();

    C_FRAME frame = {};
    setFrameAxesFromMatrix(&frame, frameMatrix);
    // When the incoming and outgoing directions match, both aligned frames are equal, the product
    // below is the identity and the result is (1, 0, 0).
    const MMatrix incomingFrame = alignedFrame(frame, incomingTangent);
    const MMatrix outgoingFrame = alignedFrame(frame, outgoingTangent);

    // The outgoing frame's X axis in the axes of the incoming frame.
    const MVector result = MVector::xAxis * (outgoingFrame * incomingFrame.inverse());
    MDataHandle out = block.outputValue(tangent);
    out.set(result);
    // Both the output handle and the requested plug are marked clean so the host does not ask for
    // them again until an input changes.
    out.setClean();
    block.setClean(plug);
    return MS::kSuccess;
}
