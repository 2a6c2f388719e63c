/*
 * Declares the spline node's attributes and hands its computation to compute_spline, which
 * receives them through splineAttributeTable. The inputs are the per-CV compound array cvs and the
 * socket's world matrix; the outputs are bezier segments, the whole spline, two phantom end
 * segments, lengths and a spline data value. A failure code becomes a message whose display
 * throttle_ decides. It stays quiet while a chain once wired to the node is partly disconnected,
 * which is tracked through wiredToChain_, set by the attribute-changed callback registered in
 * postConstructor.
 */
#include "plugin/rig/TendrixSpline.h"

#include "core/records.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/Status.h"

#include <maya/MFnCompoundAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>

#include <cstdio>

const MTypeId TendrixSpline::id(0x111B85, 1);
const MString TendrixSpline::typeName("TendrixSpline");

MObject TendrixSpline::cvRadius;
MObject TendrixSpline::cvTwist;
MObject TendrixSpline::cvBulge;
MObject TendrixSpline::cvMatrix;
MObject TendrixSpline::cvAxis;
MObject TendrixSpline::cvIsJoint;
MObject TendrixSpline::cvInheritTwist;
MObject TendrixSpline::cvUseTransformTwist;
MObject TendrixSpline::cvs;
MObject TendrixSpline::jointSocketWorldMatrix;
MObject TendrixSpline::arcLength;
MObject TendrixSpline::boneLengths;
MObject TendrixSpline::boneControlPoint[4];
MObject TendrixSpline::boneControlPointXYZ[4][3];
MObject TendrixSpline::boneBeziers;
MObject TendrixSpline::boneBezierList;
MObject TendrixSpline::splineControlPoint[4];
MObject TendrixSpline::splineControlPointXYZ[4][3];
MObject TendrixSpline::spline;
MObject TendrixSpline::splineWorldMatrix;
MObject TendrixSpline::phantomFirstBezierControlPoint[4];
MObject TendrixSpline::phantomFirstBezierControlPointXYZ[4][3];
MObject TendrixSpline::phantomFirstBezier;
MObject TendrixSpline::phantomLastBezierControlPoint[4];
MObject TendrixSpline::phantomLastBezierControlPointXYZ[4][3];
MObject TendrixSpline::phantomLastBezier;
MObject TendrixSpline::splineOut;

// The table holds addresses of the static MObjects, so it can be built before initialize fills
// them. It is passed whole to compute_spline, so its order and its count of SPLINE_ATTRIBUTE_COUNT
// entries are shared with that function.
const MObject* const TendrixSpline::splineAttributeTable[SPLINE_ATTRIBUTE_COUNT] = {
    &boneBezierList,
    &boneBeziers,
    &spline,
    &cvs,
    &cvRadius,
    &cvTwist,
    &cvBulge,
    &cvMatrix,
    &cvAxis,
    &cvIsJoint,
    &cvInheritTwist,
    &boneControlPoint[0],
    &boneControlPoint[1],
    &boneControlPoint[2],
    &boneControlPoint[3],
    &splineControlPoint[0],
    &splineControlPoint[1],
    &splineControlPoint[2],
    &splineControlPoint[3],
    &jointSocketWorldMatrix,
    &splineWorldMatrix,
    &arcLength,
    &boneLengths,
    &phantomFirstBezierControlPoint[0],
    &phantomFirstBezierControlPoint[1],
    &phantomFirstBezierControlPoint[2],
    &phantomFirstBezierControlPoint[3],
    &phantomLastBezierControlPoint[0],
    &phantomLastBezierControlPoint[1],
    &phantomLastBezierControlPoint[2],
    &phantomLastBezierControlPoint[3],
    &splineOut,
    &cvUseTransformTwist,
};

void* TendrixSpline::creator() { return new TendrixSpline(); }

namespace {

// A compound with its characteristics, its children in order and then itself added.
MStatus createCompound(MObject& compound, const MString& longName, const MString& shortName,
                       const AttrCharacteristics& characteristics, std::initializer_list<const MObject*> children)
{
    MFnCompoundAttribute fn;
    MStatus status;
    // A failed create returns before any child is attached.
    compound = fn.create(longName, shortName, &status);
    TENDRIX_CHECK_STATUS(status);
    characteristics.apply(fn);
    // Children are attached in the listed order before the compound itself is added.
    for (const MObject* child : children) fn.addChild(*child);
    return MPxNode::addAttribute(compound);
}

// The four distance3 control points of one segment compound, named prefix + "1" .. "4".
MStatus createControlPoints(MObject (&points)[4], MObject (&xyz)[4][3], const char* longPrefix,
                            const char* shortPrefix, const AttrCharacteristics& characteristics)
{
    for (int k = 0; k < 4; ++k) {
        // k runs 0 to 3 and the suffix 1 to 4, so the points are named, for example,
        // boneControlPoint1 to boneControlPoint4 and bcp1 to bcp4.
        const MString suffix(std::to_string(k + 1).c_str());
        TENDRIX_CHECK_STATUS(createDistance3Attribute(points[k], xyz[k][0], xyz[k][1], xyz[k][2],
                                                      MPxNode::addAttribute, MString(longPrefix) + suffix,
                                                      MString(shortPrefix) + suffix, characteristics));
    }
    return MS::kSuccess;
}

}  // namespace

MStatus TendrixSpline::initialize()
{
    const AttrInput input;
    const AttrChannelBoxInput channelBoxInput;
    const AttrArrayInput arrayInput;
    const AttrOutput output;
    const AttrADBArrayOutput arrayOutput;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(createDistanceAttribute(cvRadius, add, "cvRadius", "cr", 0.0, input));
    TENDRIX_CHECK_STATUS(createAngleAttribute(cvTwist, add, "cvTwist", "ct", 0.0, input));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(cvBulge, add, "cvBulge", "cvb", 1.0, input));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(cvMatrix, add, "cvMatrix", "cm", input));
    TENDRIX_CHECK_STATUS(createAxisEnumAttribute(cvAxis, add, "cvAxis", "ca", 0, channelBoxInput));
    TENDRIX_CHECK_STATUS(createBoolAttribute(cvIsJoint, add, "cvIsJoint", "cij", false, channelBoxInput));
    TENDRIX_CHECK_STATUS(createBoolAttribute(cvInheritTwist, add, "cvInheritTwist", "cit", false, channelBoxInput));
    TENDRIX_CHECK_STATUS(
        createBoolAttribute(cvUseTransformTwist, add, "cvUseTransformTwist", "cutt", false, channelBoxInput));
    // Each element of this input array is one CV, carrying the eight values listed as its
    // children.
    TENDRIX_CHECK_STATUS(createCompound(cvs, "cvs", "cvs", arrayInput,
                                        {&cvRadius, &cvTwist, &cvBulge, &cvMatrix, &cvAxis, &cvIsJoint,
                                         &cvInheritTwist, &cvUseTransformTwist}));
    // The joint socket's world matrix is a plain input outside cvs.
    TENDRIX_CHECK_STATUS(createMatrixAttribute(jointSocketWorldMatrix, add, "jointSocketWorldMatrix", "jswm", input));

    // Scalar and array outputs: one arc length for the whole spline, and one boneLengths entry per
    // element.
    TENDRIX_CHECK_STATUS(createDoubleAttribute(arcLength, add, "arcLength", "arcl", 0.0, output));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(boneLengths, add, "boneLengths", "bls", 0.0, arrayOutput));
    TENDRIX_CHECK_STATUS(createControlPoints(boneControlPoint, boneControlPointXYZ, "boneControlPoint", "bcp", output));
    // Each element of this array is a four-point bezier segment.
    TENDRIX_CHECK_STATUS(createCompound(boneBeziers, "boneBeziers", "bbzs", arrayOutput,
                                        {&boneControlPoint[0], &boneControlPoint[1], &boneControlPoint[2],
                                         &boneControlPoint[3]}));
    // An array of arrays: each boneBezierList element holds its own boneBeziers array of segments.
    TENDRIX_CHECK_STATUS(createCompound(boneBezierList, "boneBezierList", "bbzl", arrayOutput, {&boneBeziers}));
    TENDRIX_CHECK_STATUS(
        createControlPoints(splineControlPoint, splineControlPointXYZ, "splineControlPoint", "scp", output));
    // The spline's segments as one flat array of the same four-point shape.
    TENDRIX_CHECK_STATUS(createCompound(spline, "spline", "sp", arrayOutput,
                                        {&splineControlPoint[0], &splineControlPoint[1], &splineControlPoint[2],
                                         &splineControlPoint[3]}));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(splineWorldMatrix, add, "splineWorldMatrix", "swm", output));
    TENDRIX_CHECK_STATUS(createControlPoints(phantomFirstBezierControlPoint, phantomFirstBezierControlPointXYZ,
                                             "phantomFirstBezierControlPoint", "pfbcp", output));
    // The two phantom segments are single compounds, not arrays.
    TENDRIX_CHECK_STATUS(createCompound(phantomFirstBezier, "phantomFirstBezier", "pfbp", output,
                                        {&phantomFirstBezierControlPoint[0], &phantomFirstBezierControlPoint[1],
                                         &phantomFirstBezierControlPoint[2], &phantomFirstBezierControlPoint[3]}));
    TENDRIX_CHECK_STATUS(createControlPoints(phantomLastBezierControlPoint, phantomLastBezierControlPointXYZ,
                                             "phantomLastBezierControlPoint", "plbcp", output));
    TENDRIX_CHECK_STATUS(createCompound(phantomLastBezier, "phantomLastBezier", "plbp", output,
                                        {&phantomLastBezierControlPoint[0], &phantomLastBezierControlPoint[1],
                                         &phantomLastBezierControlPoint[2], &phantomLastBezierControlPoint[3]}));

    const MStatus status = createSplineDataAttribute(splineOut, add, "splineOut", "so", output);
    // This failure is both printed to standard output, flushed at once, and shown in the host,
    // with the status code and the attribute's name.
    if (!status) {
        const MString text = status.errorString();
        std::printf("Tendrix Error %d %s; %s\n", static_cast<int>(status.statusCode()), text.asChar(), "splineOut");
        std::fflush(stdout);
        MGlobal::displayError(MString("Tendrix Error ") + static_cast<int>(status.statusCode()) + " " + text +
                              "; splineOut");
        return status;
    }

    // Any change under cvs dirties every output except splineWorldMatrix.
    for (const MObject* affected : {&boneBezierList, &spline, &arcLength, &boneLengths, &phantomFirstBezier,
                                    &phantomLastBezier, &splineOut})
        attributeAffects(cvs, *affected);
    // The socket's matrix dirties only the world matrix, the phantom ends and splineOut, so moving
    // the socket alone leaves the bone beziers, spline and lengths as they are.
    for (const MObject* affected : {&splineWorldMatrix, &phantomFirstBezier, &phantomLastBezier, &splineOut})
        attributeAffects(jointSocketWorldMatrix, *affected);
    return MS::kSuccess;
}

TendrixSpline::~TendrixSpline()
{
    // The callback holds this node as client data, so it is removed with the node.
    if (attributeChangedCallback_ != 0) MMessage::removeCallback(attributeChangedCallback_);
}

void TendrixSpline::postConstructor()
{
    // Keeps the node when its last outgoing connection is removed.
    setExistWithoutOutConnections(true);
    MObject node = thisMObject();
    attributeChangedCallback_ = MNodeMessage::addAttributeChangedCallback(node, attributeChanged, this);
}

void TendrixSpline::attributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug&, void* clientData)
{
    // Set once by any new connection to the socket matrix or to any CV's cvMatrix; nothing here
    // clears it.
    if ((message & MNodeMessage::kConnectionMade) && (plug == jointSocketWorldMatrix || plug == cvMatrix))
        static_cast<TendrixSpline*>(clientData)->wiredToChain_ = true;
}

bool TendrixSpline::chainTakenApart() const
{
    // A node that was never wired to a chain is never taken apart, so its errors are always shown.
    if (!wiredToChain_) return false;
    const MObject node = thisMObject();
    // A missing socket connection alone is enough.
    if (!MPlug(node, jointSocketWorldMatrix).isDestination()) return true;
    const MPlug elements(node, cvs);
    // numElements counts only existing elements, and the physical index walks them whatever their
    // logical indices, so gaps in the array are skipped.
    const unsigned int count = elements.numElements();
    for (unsigned int i = 0; i < count; ++i)
        if (!elements.elementByPhysicalIndex(i).child(cvMatrix).isDestination()) return true;
    return false;
}

MStatus TendrixSpline::compute(const MPlug& plug, MDataBlock& block)
{
    // The code is computed in every case; whether it is shown is decided below.
    const int code = compute_spline(&plug, &block, splineAttributeTable);
    // Quiet, and not noted: once the chain is whole again a failure is its own and is shown.
    if (code != TENDRIX_NO_ERROR && chainTakenApart()) return MS::kFailure;
    // Every code, success included, goes through throttle_, which decides whether this one is
    // shown.
    if (throttle_.noteShiftingLastTwo(code)) {
        const MString message = computeMessage(code, name());
        // Missing input data is only a warning; every other failure is shown as an error.
        if (code == MISSING_DATA_ERROR)
            MGlobal::displayWarning(message);
        else
            MGlobal::displayError(message);
    }
    // Any code other than TENDRIX_NO_ERROR fails the compute.
    return code == TENDRIX_NO_ERROR ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
}

MString TendrixSpline::computeMessage(int code, const MString& name)
{
    // Known codes get a sentence with the node's name.
    switch (code) {
    case MISSING_DATA_ERROR: return "Trying to compute " + name + " when it has no spline input data.";
    case DEGENERATE_SPLINE_ERROR:
        return "Degenerate spline in " + name + ": two adjacent bezier control points are coincident.";
    case INVALID_FRAME_DATA_PARAMETERS_ERROR: return name + ": invalid frame data parameters.";
    case SPLINE_END_NOT_JOINT_ERROR: return "Input spline for " + name + " does not end in a joint.";
    case COINCIDENT_JOINTS_ERROR:
        return "while computing " + name + ": joints cannot be coincident with adjacent joints or bone CVs.";
    case NOT_ENOUGH_CVS_ERROR: return "while computing " + name + ": not enough CVs";
    case CV_INDICES_ERROR: return "while computing " + name + ": CVs indices must be continuous starting with zero.";
    case BEZIER_COUNT_ERROR: return "while computing " + name + ": could not calculate the correct number of beziers.";
    // Codes not listed get the number appended, so they can still be told apart.
    default: return "while computing " + name + ". Error code: " + code;
    }
}
