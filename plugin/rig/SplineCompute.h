#pragma once
// The spline node's computation, step by step: fit cubic segments through each bone's CVs,
// clamp the joint radii, round every interior joint with a bridging segment, give every CV
// its parameter on the joined spline, measure the bones, build the published record, and
// extend the chain beyond its ends with the two phantom segments.
//
// Geometry is in the space of the CV matrices (the chain's world space); the published
// record holds its segments and frames in the joint socket's local space.
#include "core/export.h"
#include "core/records.h"

#include <maya/MDataBlock.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <vector>

// One CV of the chain as read from one element of the node's cvs array.
struct SplineCV {
    // A length in the space of the CV matrices: read_spline_cvs carries it there from the CV's own.
    double radius = 0.0;
    double twist = 0.0;  // radians
    double bulge = 1.0;
    MMatrix matrix;      // row 3 is the CV's position
    bool isJoint = false;
    int axis = 0;        // bone axis, 0 +X .. 5 -Z
    bool inheritTwist = false;
    bool useTransformTwist = false;
};

// Bone b runs from joint b to joint b + 1: its joint, the bone CVs between, the next joint.
// Every interior joint is held twice (end of one bone, start of the next); both copies keep
// the same radius.
using SplineBone = std::vector<SplineCV>;
using SplineBones = std::vector<SplineBone>;
using BezierList = std::vector<C_CUBIC_BEZIER>;

// A CV with its parameter on the joined spline.
struct SplineFrameCV {
    SplineCV cv;
    double param;
};

// Tension of a bridging segment's handles, as a fraction of the joint radius.
const double SPLINE_BRIDGE_TENSION = 0.6666;
// Room kept between a joint's rounding and its neighbours, as a fraction of the fitted length.
const double SPLINE_CLAMP_MARGIN_FACTOR = 0.00025;
// CVs closer than this are coincident.
const double SPLINE_COINCIDENCE_DISTANCE = 1e-7;

// The CV's position (row 3 of its matrix) as a core point.
C_POINT splineCVPosition(const SplineCV& cv);

// One list per bone, n - 1 segments for a bone of n CVs. 0, or the fit's code (32 when two
// CVs of a bone coincide).
int fitBoneBeziers(std::vector<BezierList>& fittedBones, const SplineBones& cvBones);

// Shrinks joint radii so that no rounding reaches past a neighbouring CV, keeping both copies
// of a joint equal. 0, or 17 when a joint coincides with its neighbouring joint or bone CV.
int clampJointRadii(SplineBones& cvBones, std::vector<BezierList>& fittedBones);

// The joined spline's segments: a single bone's own, or (after clampJointRadii) the bones
// joined by a bridging segment at every interior joint. 0, 17, 1 or the join's code.
int joinBoneBeziers(BezierList& splineBeziers, SplineBones& cvBones, std::vector<BezierList>& fittedBones);

// Every CV of the chain once, in order, with its parameter on a spline of `count` segments;
// an interior joint sits in the middle of its bridge.
std::vector<SplineFrameCV> buildFrameCVs(const SplineBones& cvBones, int count);

// The arc length of each bone and the total. 0, or 1 when memory runs out (lengths empty,
// total 0).
int measureBoneLengths(std::vector<double>& boneLengths, double* total, const BezierList& splineBeziers,
                       const std::vector<SplineFrameCV>& frameCVs);

// Fills frameData (one record per frame CV) in the joint socket's local space. 0, 31 when the
// params decrease, 12 when the last record is not a joint.
int fillSplineFrameData(C_FRAME_DATA* frameData, const std::vector<SplineFrameCV>& frameCVs,
                        const C_AFFINE_TRANSFORMATION* inverseWorldMatrix);

// Builds the published record in `record` (an uninitialised, caller-owned record) from the
// joined segments, the frame CVs and the joint socket's world matrix. 0, or a code with the
// record's arrays released (39 without segments or CVs, 1, 32 for a segment whose end
// handle coincides with its end, 31, 12, or a cache or tree code).
int buildSplineRecord(C_PIECEWISE_SPLINE* record, const BezierList& splineBeziers,
                      const std::vector<SplineFrameCV>& frameCVs, const MMatrix& worldMatrix);

// The phantom segments that continue the chain: the first ends at the first CV, coming from
// against the first CV's axis carried out of the joint socket's space; the second starts at
// the last CV and runs along that axis carried out of the last CV's space.
void computePhantomBeziers(C_CUBIC_BEZIER* first, C_CUBIC_BEZIER* last, const MMatrix& worldMatrix,
                           const SplineCV& firstCV, const SplineCV& lastCV);

// Positions in the spline node's table of attribute handles handed to compute_spline.
enum SplineAttributeIndex {
    SPLINE_ATTR_BONE_BEZIER_LIST = 0,
    SPLINE_ATTR_BONE_BEZIERS = 1,
    SPLINE_ATTR_SPLINE = 2,
    SPLINE_ATTR_CVS = 3,
    SPLINE_ATTR_CV_RADIUS = 4,
    SPLINE_ATTR_CV_TWIST = 5,
    SPLINE_ATTR_CV_BULGE = 6,
    SPLINE_ATTR_CV_MATRIX = 7,
    SPLINE_ATTR_CV_AXIS = 8,
    SPLINE_ATTR_CV_IS_JOINT = 9,
    SPLINE_ATTR_CV_INHERIT_TWIST = 10,
    SPLINE_ATTR_BONE_CONTROL_POINT1 = 11,  // to 14
    SPLINE_ATTR_SPLINE_CONTROL_POINT1 = 15,  // to 18
    SPLINE_ATTR_JOINT_SOCKET_WORLD_MATRIX = 19,
    SPLINE_ATTR_SPLINE_WORLD_MATRIX = 20,
    SPLINE_ATTR_ARC_LENGTH = 21,
    SPLINE_ATTR_BONE_LENGTHS = 22,
    SPLINE_ATTR_PHANTOM_FIRST_CONTROL_POINT1 = 23,  // to 26
    SPLINE_ATTR_PHANTOM_LAST_CONTROL_POINT1 = 27,  // to 30
    SPLINE_ATTR_SPLINE_OUT = 31,
    SPLINE_ATTR_CV_USE_TRANSFORM_TWIST = 32,
    SPLINE_ATTRIBUTE_COUNT = 33
};

// Reads the cvs array into bones. *cvCount receives the number of elements. 0; 23 for fewer
// than two CVs; 24 unless the logical indices are exactly 0 .. count - 1; 11 when the chain
// does not start with a joint, 12 when it does not end with one.
int read_spline_cvs(SplineBones& cvBones, int* cvCount, MDataBlock& block, const MObject& cvs,
                    const MObject& cvRadius, const MObject& cvTwist, const MObject& cvBulge, const MObject& cvMatrix,
                    const MObject& cvAxis, const MObject& cvIsJoint, const MObject& cvInheritTwist,
                    const MObject& cvUseTransformTwist);

// Computes the spline node's outputs for the requested plug: the bone and phantom segments
// for those outputs (and for nothing else), every other output from the joined spline. The
// table holds SPLINE_ATTRIBUTE_COUNT attribute handles in the order of SplineAttributeIndex.
// Returns the core's error code.
TENDRIX_EXPORT int compute_spline(const MPlug* plug, MDataBlock* block, const MObject* const* attributes);
