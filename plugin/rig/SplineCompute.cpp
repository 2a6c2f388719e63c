/*
 * Computes the spline node's outputs from its cvs array. read_spline_cvs splits the CVs into bones
 * that share their joints, and then the inputs and the per-bone cubic fits are checked for finite
 * values. The requested plug picks a branch. The bezier branch publishes each bone's own segments
 * and two phantom segments. The other branch clamps joint radii in the shared bones, joins the
 * bones with bridging segments, gives the CVs parameters, measures the bones and publishes
 * segments, lengths and a record wrapped in plugin data. On any failure code, compute_spline
 * rewrites that branch's outputs as empty.
 */
#include "plugin/rig/SplineCompute.h"

#include "core/bezier.h"
#include "core/owned_arrays.h"
#include "core/spline.h"
#include "core/spline_fit.h"
#include "core/vecmath.h"
#include "core/volume_tree.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/PlugHelpers.h"
#include "plugin/rig/SplineHelpers.h"
#include "plugin/rig/TendrixSplineData.h"

#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Straight-line distance between the two CVs' positions, taken from row 3 of their matrices.
double cvDistance(const SplineCV& a, const SplineCV& b)
{
    const C_POINT pa = splineCVPosition(a);
    const C_POINT pb = splineCVPosition(b);
    return get_point_distance(&pa, &pb);
}

// Sets the radius of the last CV of bone b and of its other copy, the first CV of bone b + 1.
void setEndJointRadius(SplineBones& cvBones, size_t b, double radius)
{
    cvBones[b].back().radius = radius;
    // The last bone has no following bone, so its end joint, the end of the chain, has a single
    // copy.
    if (b + 1 < cvBones.size()) cvBones[b + 1].front().radius = radius;
}

// Sets the radius of the first CV of bone b and of its other copy, the last CV of bone b - 1.
void setStartJointRadius(SplineBones& cvBones, size_t b, double radius)
{
    cvBones[b].front().radius = radius;
    // Bone 0 starts the chain, so its first CV has no earlier copy to keep in step.
    if (b > 0) cvBones[b - 1].back().radius = radius;
}

// A fresh spline record owning a copy of the segments. 0 or 1.
int splineFromBeziers(C_PIECEWISE_SPLINE* spline, const BezierList& beziers)
{
    init_spline(spline);
    return set_spline_beziers(spline, beziers.data(), static_cast<int>(beziers.size()));
}

// The host's product of a matrix with a column vector on its right (translation ignored).
MVector matrixTimesColumn(const MMatrix& m, const MVector& v) { return v * m.transpose(); }

// Moves p by v scaled by times. For example, p (1, 0, 0), v (0, 1, 0) and times 2 give (1, 2, 0).
// The phantom segments use this to lay out evenly spaced control points.
C_POINT offsetPoint(const C_POINT& p, const MVector& v, double times)
{
    C_POINT out;
    set_point(&out, p.x + v.x * times, p.y + v.y * times, p.z + v.z * times);
    return out;
}

// A length scale this close to 1 is the rounding of an unscaled chain's rotations.
const double kUnitLengthScaleTolerance = 1e-12;

// How much the matrix stretches lengths: the cube root of its volume scale, k for a uniform
// scale k whatever the rotation, 1 for a mirror. A scale within rounding of 1 is 1, so that the
// rotations of an unscaled chain leave its radii exactly as given.
double lengthScale(const MMatrix& m)
{
    // det3x3 reads only the upper 3×3 part, so translation plays no part. A uniform scale of 2
    // gives a determinant of 8 and a length scale of 2. A non-uniform scale of (2, 1, 1) gives the
    // cube root of 2, about 1.26.
    const double scale = std::cbrt(std::fabs(m.det3x3()));
    return std::fabs(scale - 1.0) <= kUnitLengthScaleTolerance ? 1.0 : scale;
}

}  // namespace

// Row 3 of a host matrix holds its translation, so this is the CV's position in the space of the
// CV matrices.
C_POINT splineCVPosition(const SplineCV& cv)
{
    C_POINT p;
    set_point(&p, cv.matrix(3, 0), cv.matrix(3, 1), cv.matrix(3, 2));
    return p;
}

namespace {

// True only when the world matrix and every CV's matrix, radius, twist and bulge are finite. The
// axis and the flags are integers or booleans and need no check.
bool splineInputsFinite(const SplineBones& cvBones, const MMatrix& worldMatrix)
{
    // All sixteen entries are tested, the projective column included.
    auto finite = [](const MMatrix& m) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!std::isfinite(m(r, c))) return false;
        return true;
    };
    if (!finite(worldMatrix)) return false;
    for (const SplineBone& bone : cvBones)
        for (const SplineCV& cv : bone)
            if (!finite(cv.matrix) || !std::isfinite(cv.radius) || !std::isfinite(cv.twist) ||
                !std::isfinite(cv.bulge))
                return false;
    return true;
}

// Sums every fitted segment's length. A NaN length, or a sum that overflows to infinity, fails the
// test. This catches placements whose distances overflow even though each coordinate is finite.
bool fittedLengthFinite(std::vector<BezierList>& fittedBones)
{
    double length = 0.0;
    for (BezierList& bone : fittedBones)
        for (C_CUBIC_BEZIER& b : bone) length += get_bezier_length(&b);
    return std::isfinite(length);
}

}  // namespace

// Fits each bone on its own through its CV positions in order, so fittedBones[b] lines up with
// cvBones[b]. The list is cleared first. On a fit error it holds only the bones before the failing
// one.
int fitBoneBeziers(std::vector<BezierList>& fittedBones, const SplineBones& cvBones)
{
    fittedBones.clear();
    for (const SplineBone& bone : cvBones) {
        std::vector<C_POINT> points;
        for (const SplineCV& cv : bone) points.push_back(splineCVPosition(cv));
        // Guards the size against a bone of zero or one CV, where size - 1 would wrap around in
        // size_t. read_spline_cvs gives every bone at least two CVs.
        BezierList beziers(points.size() > 1 ? points.size() - 1 : 0);
        const int code = fit_beziers_through_points(beziers.data(), points.data(), static_cast<int>(points.size()));
        if (code != TENDRIX_NO_ERROR) return code;
        fittedBones.push_back(beziers);
    }
    return TENDRIX_NO_ERROR;
}

// Takes a margin of SPLINE_CLAMP_MARGIN_FACTOR times the total fitted length; a fitted length of
// 40 gives 0.01. Then, bone by bone, it caps each end joint's radius by its distance, less the
// margin, to the CV before it and to the CV after it in the next bone. Radii only ever shrink, and
// both copies of a joint change together. On a coincidence error, the radii already lowered stay
// lowered.
int clampJointRadii(SplineBones& cvBones, std::vector<BezierList>& fittedBones)
{
    double fittedLength = 0.0;
    for (BezierList& bone : fittedBones)
        for (C_CUBIC_BEZIER& b : bone) fittedLength += get_bezier_length(&b);
    const double margin = SPLINE_CLAMP_MARGIN_FACTOR * fittedLength;

    for (size_t b = 0; b < cvBones.size(); ++b) {
        const SplineBone& bone = cvBones[b];
        const SplineCV& end = bone.back();
        // A bone's interior CVs are never joints, since each interior joint starts a new bone. So
        // beforeEnd is a joint only when the bone holds just its two joints. The index relies on
        // every bone holding at least two CVs.
        const SplineCV& beforeEnd = bone[bone.size() - 2];
        double available = cvDistance(end, beforeEnd);
        if (available < SPLINE_COINCIDENCE_DISTANCE) return COINCIDENT_JOINTS_ERROR;
        // CVs closer than the margin leave no room at all, never a negative radius.
        available = std::max(available - margin, 0.0);
        if (beforeEnd.isJoint) {
            // Two joints share the bone: both roundings shrink in proportion.
            const double both = end.radius + beforeEnd.radius;
            if (both > 0.0 && available < both) {
                // Worked example: joints 1.01 apart with a margin of 0.01 leave 1 of room. Radii
                // 0.8 and 0.6 sum to 1.4, so s is about 0.714. The radii become about 0.571 and
                // 0.429, which together fill exactly the room available.
                const double s = available / both;
                const double startRadius = beforeEnd.radius * s;
                setEndJointRadius(cvBones, b, end.radius * s);
                // For b = 0 this shrinks the chain's first CV, which has no earlier copy to
                // update.
                setStartJointRadius(cvBones, b, startRadius);
            }
        } else if (available < end.radius) {
            setEndJointRadius(cvBones, b, available);
        }

        // Looks ahead into the next bone. When the CV after the shared joint is a bone CV, the
        // joint's radius is also capped by its distance to that CV. When it is a joint, the next
        // pass shares the room between the two joints instead. back() is read again because its
        // radius may have just been lowered above.
        if (b + 1 < cvBones.size() && !cvBones[b + 1][1].isJoint) {
            double next = cvDistance(cvBones[b].back(), cvBones[b + 1][1]);
            if (next < SPLINE_COINCIDENCE_DISTANCE) return COINCIDENT_JOINTS_ERROR;
            next = std::max(next - margin, 0.0);
            if (next < cvBones[b].back().radius) setEndJointRadius(cvBones, b, next);
        }
    }
    return TENDRIX_NO_ERROR;
}

// A single bone is returned as fitted, with no clamping and no bridge. Otherwise the radii are
// clamped and the bones are folded in from the left. acc holds the join so far, and each next bone
// is joined to it by a bridge sized by the radius of the joint they share.
int joinBoneBeziers(BezierList& splineBeziers, SplineBones& cvBones, std::vector<BezierList>& fittedBones)
{
    if (fittedBones.size() == 1) {
        splineBeziers = fittedBones[0];
        return TENDRIX_NO_ERROR;
    }
    int code = clampJointRadii(cvBones, fittedBones);
    if (code != TENDRIX_NO_ERROR) return code;

    C_PIECEWISE_SPLINE acc;
    code = splineFromBeziers(&acc, fittedBones[0]);
    // The loop stops at the first failing fill or join, and that code is returned.
    for (size_t b = 1; b < fittedBones.size() && code == TENDRIX_NO_ERROR; ++b) {
        C_PIECEWISE_SPLINE next;
        code = splineFromBeziers(&next, fittedBones[b]);
        if (code == TENDRIX_NO_ERROR) {
            C_PIECEWISE_SPLINE joined;
            init_spline(&joined);
            // cvBones[b].front() is the joint between bone b - 1 and bone b, already clamped. Its
            // copy at the end of bone b - 1 holds the same radius.
            const double radius = cvBones[b].front().radius;
            code = join_splines_with_bridge(&joined, &acc, &next, radius, SPLINE_BRIDGE_TENSION);
            if (code == TENDRIX_NO_ERROR) {
                // acc's arrays are released and joined's are taken over by a plain struct copy, so
                // afterwards only acc refers to them.
                free_spline(&acc);
                acc = joined;
            }
        }
        // next is released on every pass, whether or not its fill or its join succeeded.
        free_spline(&next);
    }
    // The segments are copied out before acc is released on the next line; acc is released on
    // success and failure alike.
    if (code == TENDRIX_NO_ERROR) splineBeziers.assign(acc.beziers, acc.beziers + acc.num_beziers);
    free_spline(&acc);
    return code;
}

std::vector<SplineFrameCV> buildFrameCVs(const SplineBones& cvBones, int count)
{
    std::vector<SplineFrameCV> frameCVs;
    int k = 0;
    for (size_t b = 0; b < cvBones.size(); ++b) {
        const SplineBone& bone = cvBones[b];
        for (size_t j = 0; j < bone.size(); ++j) {
            if (b > 0 && j == 0) continue;  // emitted as the last CV of the bone before
            const bool chainFirst = b == 0 && j == 0;
            const bool chainLast = b + 1 == cvBones.size() && j + 1 == bone.size();
            // The chain's two ends are joints but have no bridge, so they stay on a segment
            // boundary. Only interior joints move half a segment on, to the middle of their
            // bridge.
            const double x = k + (bone[j].isJoint && !chainFirst && !chainLast ? 0.5 : 0.0);
            frameCVs.push_back(SplineFrameCV{bone[j], x / count});
            ++k;
        }
        // Steps over the bridge segment that follows this bone. After the last bone the value is
        // not used again.
        ++k;
    }
    return frameCVs;
}

// Bone lengths are differences of the arc length at successive joint parameters. Interior joints
// sit mid-bridge, so each bone's length includes half of each bridge it touches. Example: an arc
// length of 6 at the interior joint and 10 at the end give lengths {6, 4} and a total of 10.
int measureBoneLengths(std::vector<double>& boneLengths, double* total, const BezierList& splineBeziers,
                       const std::vector<SplineFrameCV>& frameCVs)
{
    boneLengths.clear();
    *total = 0.0;
    C_PIECEWISE_SPLINE temporary;
    // Any fill failure is reported as a memory error. The lengths stay empty and the total stays
    // 0, as cleared above.
    if (splineFromBeziers(&temporary, splineBeziers) != TENDRIX_NO_ERROR) return MEMORY_ALLOCATION_ERROR;
    double last = 0.0;
    // Starts at 1 so the first joint, at parameter 0, opens the first bone rather than adding a
    // zero length.
    for (size_t i = 1; i < frameCVs.size(); ++i) {
        if (!frameCVs[i].cv.isJoint) continue;
        const double l = get_spline_length_at_param(&temporary, frameCVs[i].param);
        boneLengths.push_back(l - last);
        last = l;
    }
    *total = get_spline_length_at_param(&temporary, 1.0);
    free_spline(&temporary);
    return TENDRIX_NO_ERROR;
}

// frameData must hold one record per frame CV. Each record receives the CV's twist, bulge, axis,
// frame, scale, parameter and flags. Its frame is then rotated in place from the CV matrices'
// space into the joint socket's local space. A decreasing parameter stops the fill at that record,
// leaving the later records unfilled.
int fillSplineFrameData(C_FRAME_DATA* frameData, const std::vector<SplineFrameCV>& frameCVs,
                        const C_AFFINE_TRANSFORMATION* inverseWorldMatrix)
{
    for (size_t i = 0; i < frameCVs.size(); ++i) {
        const SplineCV& cv = frameCVs[i].cv;
        C_FRAME_DATA& fd = frameData[i];
        fd.twist = cv.twist;
        fd.bulge = cv.bulge;
        axis_to_vector(&fd.axis, cv.axis);
        const MVector axis(fd.axis.x, fd.axis.y, fd.axis.z);
        // The frame is built from the CV matrix and the bone axis vector decoded from the axis
        // code just above.
        set_frame_axes_from_joint(&fd.frame, &cv.matrix, &axis);
        // Readers compare frame data without this field; it carries the CV's parameter.
        fd.frame.spline_param = frameCVs[i].param;
        // Only the scale part of the CV matrix is kept, stored in the record's rotation-matrix
        // form.
        toRotationMatrix(&fd.joint_scale, MTransformationMatrix(cv.matrix).asScaleMatrix());
        fd.param = frameCVs[i].param;
        // Compares with the previous record, which is already filled. Equal parameters pass; only
        // a strict decrease fails.
        if (i > 0 && frameData[i - 1].param > fd.param) return INVALID_FRAME_DATA_PARAMETERS_ERROR;
        fd.is_joint = cv.isJoint ? 1 : 0;
        fd.inherit_twist = cv.inheritTwist ? 1 : 0;
        // A joint always uses its transform's twist; a bone CV uses it only when its flag asks.
        fd.use_transform_twist = cv.isJoint || cv.useTransformTwist ? 1 : 0;
        rotate_frame(&fd.frame, &inverseWorldMatrix->matrix, &fd.frame);
    }
    // Checked after the loop, so an empty list also fails with the end-not-joint code.
    if (frameCVs.empty() || frameData[frameCVs.size() - 1].is_joint != 1) return SPLINE_END_NOT_JOINT_ERROR;
    return TENDRIX_NO_ERROR;
}

namespace {

// Fills the record in a fixed order: both world matrices, the segments carried into the socket's
// local space, the frame data, the joint parameters, the point caches and the volume tree. Any
// failure returns at once and leaves a partly filled record, which buildSplineRecord releases.
int fillSplineRecord(C_PIECEWISE_SPLINE* record, const BezierList& splineBeziers,
                     const std::vector<SplineFrameCV>& frameCVs, const MMatrix& worldMatrix)
{
    toAffineTransformation(&record->world_matrix, worldMatrix);
    // The inverse is stored once and reused for every control point and every frame below.
    toAffineTransformation(&record->inverse_world_matrix, worldMatrix.inverse());

    const int count = static_cast<int>(splineBeziers.size());
    // Each array is stored in the record before anything later can fail, so a failure leaves it
    // reachable for buildSplineRecord's free_spline.
    record->beziers = static_cast<C_CUBIC_BEZIER*>(owned_array_alloc(sizeof(C_CUBIC_BEZIER) * count));
    if (record->beziers == nullptr) return MEMORY_ALLOCATION_ERROR;
    record->num_beziers = count;
    init_beziers(record->beziers, count);
    for (int i = 0; i < count; ++i) {
        const C_CUBIC_BEZIER& from = splineBeziers[i];
        // The check runs on the untransformed points and tests only the end handles: p2 against p1
        // and p3 against p4.
        if (points_equal(&from.p1, &from.p2) || points_equal(&from.p3, &from.p4)) return DEGENERATE_SPLINE_ERROR;
        C_CUBIC_BEZIER& to = record->beziers[i];
        transform_point(&to.p1, &record->inverse_world_matrix, &from.p1);
        transform_point(&to.p2, &record->inverse_world_matrix, &from.p2);
        transform_point(&to.p3, &record->inverse_world_matrix, &from.p3);
        transform_point(&to.p4, &record->inverse_world_matrix, &from.p4);
    }

    const int frameCount = static_cast<int>(frameCVs.size());
    record->frame_data_list = static_cast<C_FRAME_DATA*>(owned_array_alloc(sizeof(C_FRAME_DATA) * frameCount));
    if (record->frame_data_list == nullptr) return MEMORY_ALLOCATION_ERROR;
    record->num_frame_data = frameCount;
    int code = fillSplineFrameData(record->frame_data_list, frameCVs, &record->inverse_world_matrix);
    if (code != TENDRIX_NO_ERROR) return code;

    // Bone start parameters are collected from the joint flags just written into the frame
    // records.
    code = collectJointParams(&record->bone_start_params, &record->num_bones, record->frame_data_list, frameCount);
    if (code != TENDRIX_NO_ERROR) return code;

    record->cache_points = 1;
    code = buildSplineCaches(record);
    if (code != TENDRIX_NO_ERROR) return code;
    return build_spline_volume_tree(record);
}

}  // namespace

int buildSplineRecord(C_PIECEWISE_SPLINE* record, const BezierList& splineBeziers,
                      const std::vector<SplineFrameCV>& frameCVs, const MMatrix& worldMatrix)
{
    // init_spline runs before any early return, so even the missing-data return leaves an
    // initialised record.
    init_spline(record);
    if (splineBeziers.empty() || frameCVs.empty()) return MISSING_DATA_ERROR;
    const int code = fillSplineRecord(record, splineBeziers, frameCVs, worldMatrix);
    if (code != TENDRIX_NO_ERROR) free_spline(record);
    return code;
}

// Each phantom is a straight segment of three equal steps. With p0 at the origin and d = (-1, 0,
// 0), the first phantom gets (-3, 0, 0), (-2, 0, 0), (-1, 0, 0) and (0, 0, 0). Both phantoms use
// the first CV's axis code.
void computePhantomBeziers(C_CUBIC_BEZIER* first, C_CUBIC_BEZIER* last, const MMatrix& worldMatrix,
                           const SplineCV& firstCV, const SplineCV& lastCV)
{
    const MVector axis = axisToMVector(firstCV.axis);

    // matrixTimesColumn leaves translation out, so only the inverse world matrix's rotation and
    // scale act on the axis. The minus sign makes the first phantom travel toward the first CV in
    // the carried axis's direction.
    const MVector d = -matrixTimesColumn(worldMatrix.inverse(), axis);
    const C_POINT p0 = splineCVPosition(firstCV);
    const C_POINT f1 = offsetPoint(p0, d, 3.0), f2 = offsetPoint(p0, d, 2.0), f3 = offsetPoint(p0, d, 1.0);
    init_bezier_from_points(first, &f1, &f2, &f3, &p0);

    const MVector u = matrixTimesColumn(lastCV.matrix.inverse(), axis);
    const C_POINT p = splineCVPosition(lastCV);
    const C_POINT l2 = offsetPoint(p, u, 1.0), l3 = offsetPoint(p, u, 2.0), l4 = offsetPoint(p, u, 3.0);
    init_bezier_from_points(last, &p, &l2, &l3, &l4);
}

// Reads in two passes. The first walks physical positions to check the logical indices; the second
// reads by logical index 0 .. count - 1, so CVs arrive in index order. Each interior joint is
// appended to the current bone and also starts the next one. Joints J0, J2, J4 with bone CVs C1,
// C3 give [J0, C1, J2] and [J2, C3, J4].
int read_spline_cvs(SplineBones& cvBones, int* cvCount, MDataBlock& block, const MObject& cvs,
                    const MObject& cvRadius, const MObject& cvTwist, const MObject& cvBulge, const MObject& cvMatrix,
                    const MObject& cvAxis, const MObject& cvIsJoint, const MObject& cvInheritTwist,
                    const MObject& cvUseTransformTwist)
{
    MArrayDataHandle array = block.inputArrayValue(cvs);
    const int count = static_cast<int>(array.elementCount());
    *cvCount = count;
    if (count < 2) return NOT_ENOUGH_CVS_ERROR;

    // Logical indices are unique, so count elements between 0 and count - 1 are all of them.
    unsigned int smallest = array.elementIndex(), largest = smallest;
    for (int i = 0; i < count; ++i) {
        // jumpToArrayElement walks physical positions, so each element is seen once whatever its
        // logical index. Example: indices {0, 1, 3} with count 3 give a largest index of 3, not 2,
        // and fail.
        array.jumpToArrayElement(i);
        smallest = std::min(smallest, array.elementIndex());
        largest = std::max(largest, array.elementIndex());
    }
    if (smallest != 0 || largest != static_cast<unsigned int>(count - 1)) return CV_INDICES_ERROR;

    cvBones.assign(1, SplineBone());
    for (int j = 0; j < count; ++j) {
        // jumpToElement goes by logical index. The check above ensures each of 0 .. count - 1
        // exists.
        array.jumpToElement(j);
        MDataHandle element = array.inputValue();
        SplineCV cv;
        cv.matrix = element.child(cvMatrix).asMatrix();
        // The radius is a length in the CV's own space, carried into that of the CV matrices,
        // where the segments are fitted: a uniformly scaled chain rounds as its scaled copy.
        cv.radius = element.child(cvRadius).asDouble() * lengthScale(cv.matrix);
        cv.twist = element.child(cvTwist).asDouble();
        cv.bulge = element.child(cvBulge).asDouble();
        cv.isJoint = element.child(cvIsJoint).asBool();
        // The axis is read as a short and widened into the int field.
        cv.axis = element.child(cvAxis).asShort();
        cv.inheritTwist = element.child(cvInheritTwist).asBool();
        cv.useTransformTwist = element.child(cvUseTransformTwist).asBool();
        cvBones.back().push_back(cv);
        // The first and last CVs never start a bone, so only interior joints split the chain. The
        // copy carries the radius just read, keeping both copies equal.
        if (cv.isJoint && j != 0 && j != count - 1) cvBones.push_back(SplineBone(1, cv));
    }
    // Checked after reading, so *cvCount and the bones are already filled when these errors are
    // returned.
    if (!cvBones.front().front().isJoint) return SPLINE_START_NOT_JOINT_ERROR;
    if (!cvBones.back().back().isJoint) return SPLINE_END_NOT_JOINT_ERROR;
    return TENDRIX_NO_ERROR;
}

namespace {

// Dereferences one entry of the node's table of attribute handles.
const MObject& attr(const MObject* const* attributes, int index) { return *attributes[index]; }

// The outputs computed from each bone's own fit: the bone segments and the phantoms, as
// attributes or as the parents of the requested child. The phantom compounds, which the
// table names through their first children, belong here too: computed by the spline branch
// they would be marked clean without being written.
bool requestsBezierOutputs(const MPlug& plug, const MObject* const* attributes)
{
    static const int bezierOutputs[] = {SPLINE_ATTR_BONE_BEZIER_LIST,
                                        SPLINE_ATTR_BONE_BEZIERS,
                                        SPLINE_ATTR_BONE_CONTROL_POINT1,
                                        SPLINE_ATTR_BONE_CONTROL_POINT1 + 1,
                                        SPLINE_ATTR_BONE_CONTROL_POINT1 + 2,
                                        SPLINE_ATTR_BONE_CONTROL_POINT1 + 3,
                                        SPLINE_ATTR_PHANTOM_FIRST_CONTROL_POINT1,
                                        SPLINE_ATTR_PHANTOM_FIRST_CONTROL_POINT1 + 1,
                                        SPLINE_ATTR_PHANTOM_FIRST_CONTROL_POINT1 + 2,
                                        SPLINE_ATTR_PHANTOM_FIRST_CONTROL_POINT1 + 3,
                                        SPLINE_ATTR_PHANTOM_LAST_CONTROL_POINT1,
                                        SPLINE_ATTR_PHANTOM_LAST_CONTROL_POINT1 + 1,
                                        SPLINE_ATTR_PHANTOM_LAST_CONTROL_POINT1 + 2,
                                        SPLINE_ATTR_PHANTOM_LAST_CONTROL_POINT1 + 3};
    std::vector<MObject> set;
    for (int index : bezierOutputs) set.push_back(attr(attributes, index));
    set.push_back(MFnAttribute(attr(attributes, SPLINE_ATTR_PHANTOM_FIRST_CONTROL_POINT1)).parent());
    set.push_back(MFnAttribute(attr(attributes, SPLINE_ATTR_PHANTOM_LAST_CONTROL_POINT1)).parent());
    // The plug is tested against sixteen attributes: the fourteen listed above and the two phantom
    // compounds.
    return plugMatchesAny(plug, set.data(), static_cast<unsigned int>(set.size()));
}

// Control points 1 to 4 of a segment into the four distance3 children of a compound.
void setControlPoints(MDataHandle& compound, const C_CUBIC_BEZIER& b, const MObject* const* attributes, int first)
{
    const C_POINT* points[] = {&b.p1, &b.p2, &b.p3, &b.p4};
    for (int k = 0; k < 4; ++k) {
        MDataHandle point = compound.child(attr(attributes, first + k));
        point.set3Double(points[k]->x, points[k]->y, points[k]->z);
        point.setClean();
    }
}

// Same layout as setControlPoints, but written through the block's top-level output handles
// instead of an array element's children.
void setPhantomOutputs(MDataBlock& block, const C_CUBIC_BEZIER& b, const MObject* const* attributes, int first)
{
    const C_POINT* points[] = {&b.p1, &b.p2, &b.p3, &b.p4};
    for (int k = 0; k < 4; ++k) {
        MDataHandle point = block.outputValue(attr(attributes, first + k));
        point.set3Double(points[k]->x, points[k]->y, points[k]->z);
        point.setClean();
    }
}

// Writes one list element per bone holding that bone's fitted segments, in the CV matrices' space.
// It then writes the phantoms built from the chain's first and last CV. Every array is set and
// marked clean. The plug is marked clean before the phantoms, whose handles are cleaned one by
// one. Always returns success.
int computeBezierOutputs(const MPlug& plug, MDataBlock& block, const MObject* const* attributes,
                         const SplineBones& cvBones, const std::vector<BezierList>& fittedBones,
                         const MMatrix& worldMatrix)
{
    const MObject& listAttribute = attr(attributes, SPLINE_ATTR_BONE_BEZIER_LIST);
    MArrayDataHandle list = block.outputArrayValue(listAttribute);
    MArrayDataBuilder listBuilder(&block, listAttribute, static_cast<unsigned int>(fittedBones.size()));
    for (size_t b = 0; b < fittedBones.size(); ++b) {
        MDataHandle element = listBuilder.addElement(static_cast<unsigned int>(b));
        MArrayDataHandle beziers(element.child(attr(attributes, SPLINE_ATTR_BONE_BEZIERS)));
        MArrayDataBuilder beziersBuilder = beziers.builder();
        for (size_t j = 0; j < fittedBones[b].size(); ++j) {
            MDataHandle bezier = beziersBuilder.addElement(static_cast<unsigned int>(j));
            setControlPoints(bezier, fittedBones[b][j], attributes, SPLINE_ATTR_BONE_CONTROL_POINT1);
        }
        beziers.set(beziersBuilder);
        beziers.setAllClean();
    }
    list.set(listBuilder);
    list.setAllClean();
    block.setClean(plug);

    C_CUBIC_BEZIER first, last;
    computePhantomBeziers(&first, &last, worldMatrix, cvBones.front().front(), cvBones.back().back());
    setPhantomOutputs(block, first, attributes, SPLINE_ATTR_PHANTOM_FIRST_CONTROL_POINT1);
    setPhantomOutputs(block, last, attributes, SPLINE_ATTR_PHANTOM_LAST_CONTROL_POINT1);
    return TENDRIX_NO_ERROR;
}

// Wraps the record in new plugin data and sets it on the spline output; on success this function
// does not free the record after setSpline. If the data cannot be created, both the record's
// arrays and the malloc'd struct are released here.
int publishSpline(MDataBlock& block, const MObject& splineOut, C_PIECEWISE_SPLINE* record)
{
    MFnPluginData creator;
    MStatus status;
    MObject value = creator.create(TendrixSplineData::id, &status);
    // Only a successful create is cast. A failed create, or data of another type, both yield
    // nullptr.
    TendrixSplineData* data = status ? dynamic_cast<TendrixSplineData*>(creator.data()) : nullptr;
    if (data == nullptr) {
        free_spline(record);
        free(record);
        return DATA_PROPAGATION_ERROR;
    }
    data->setSpline(record);
    MDataHandle out = block.outputValue(splineOut);
    out.set(value);
    out.setClean();
    return TENDRIX_NO_ERROR;
}

// Runs the joined branch: join, write the spline segments, check their count, set the parameters,
// publish the world matrix and lengths, then build and publish the record. The arc length and bone
// lengths are written even when measuring failed, so they read 0 and empty before that error is
// returned.
int computeSplineOutputs(const MPlug& plug, MDataBlock& block, const MObject* const* attributes,
                         SplineBones& cvBones, int cvCount, std::vector<BezierList>& fittedBones,
                         const MMatrix& worldMatrix)
{
    BezierList splineBeziers;
    int code = joinBoneBeziers(splineBeziers, cvBones, fittedBones);
    if (code != TENDRIX_NO_ERROR) return code;

    const MObject& splineAttribute = attr(attributes, SPLINE_ATTR_SPLINE);
    MArrayDataBuilder builder(&block, splineAttribute, static_cast<unsigned int>(splineBeziers.size()));
    for (size_t k = 0; k < splineBeziers.size(); ++k) {
        MDataHandle bezier = builder.addElement(static_cast<unsigned int>(k));
        setControlPoints(bezier, splineBeziers[k], attributes, SPLINE_ATTR_SPLINE_CONTROL_POINT1);
    }
    // Every bone keeps all its segments and every interior joint adds one bridge.
    const int count = static_cast<int>(splineBeziers.size());
    const int bones = static_cast<int>(cvBones.size());
    // A bone of n CVs gives n - 1 segments. Interior joints are counted twice, so all bones
    // together hold cvCount - 1 segments, and the bones - 1 bridges bring the total to cvCount +
    // bones - 2. Example: five CVs in two bones give 4 + 1 = 5. On a mismatch the builder is
    // dropped and the spline array is left unset.
    if (count != cvCount + bones - 2) return BEZIER_COUNT_ERROR;
    MArrayDataHandle splineHandle = block.outputArrayValue(splineAttribute);
    splineHandle.set(builder);
    splineHandle.setAllClean();

    // count is the joined segment count just checked, so the parameters follow this spline's
    // segments.
    const std::vector<SplineFrameCV> frameCVs = buildFrameCVs(cvBones, count);
    block.setClean(plug);

    MDataHandle worldOut = block.outputValue(attr(attributes, SPLINE_ATTR_SPLINE_WORLD_MATRIX));
    worldOut.set(worldMatrix);
    worldOut.setClean();

    std::vector<double> boneLengths;
    double total = 0.0;
    const int measured = measureBoneLengths(boneLengths, &total, splineBeziers, frameCVs);
    MDataHandle arcLength = block.outputValue(attr(attributes, SPLINE_ATTR_ARC_LENGTH));
    arcLength.set(total);
    arcLength.setClean();
    const MObject& lengthsAttribute = attr(attributes, SPLINE_ATTR_BONE_LENGTHS);
    MArrayDataBuilder lengthsBuilder(&block, lengthsAttribute, static_cast<unsigned int>(boneLengths.size()));
    for (size_t b = 0; b < boneLengths.size(); ++b)
        lengthsBuilder.addElement(static_cast<unsigned int>(b)).set(boneLengths[b]);
    MArrayDataHandle lengths = block.outputArrayValue(lengthsAttribute);
    lengths.set(lengthsBuilder);
    lengths.setAllClean();
    if (measured != TENDRIX_NO_ERROR) return measured;

    // The record is malloc'd because publishSpline and the failure path below release it with
    // free.
    C_PIECEWISE_SPLINE* record = static_cast<C_PIECEWISE_SPLINE*>(malloc(sizeof(C_PIECEWISE_SPLINE)));
    if (record == nullptr) return MEMORY_ALLOCATION_ERROR;
    code = buildSplineRecord(record, splineBeziers, frameCVs, worldMatrix);
    if (code != TENDRIX_NO_ERROR) {
        // buildSplineRecord has already released the record's arrays, so only the struct remains
        // to free.
        free(record);
        return code;
    }
    return publishSpline(block, attr(attributes, SPLINE_ATTR_SPLINE_OUT), record);
}

// Reads the joint socket's world matrix and the CVs, rejects non-finite inputs and non-finite
// fits, then hands the fitted bones to one branch. Both branches start from the same per-bone fit;
// only the joined branch goes on to clamp and join.
int computeSpline(const MPlug& plug, MDataBlock& block, const MObject* const* attributes)
{
    const MMatrix worldMatrix = block.inputValue(attr(attributes, SPLINE_ATTR_JOINT_SOCKET_WORLD_MATRIX)).asMatrix();
    SplineBones cvBones;
    int cvCount = 0;
    int code = read_spline_cvs(cvBones, &cvCount, block, attr(attributes, SPLINE_ATTR_CVS),
                               attr(attributes, SPLINE_ATTR_CV_RADIUS), attr(attributes, SPLINE_ATTR_CV_TWIST),
                               attr(attributes, SPLINE_ATTR_CV_BULGE), attr(attributes, SPLINE_ATTR_CV_MATRIX),
                               attr(attributes, SPLINE_ATTR_CV_AXIS), attr(attributes, SPLINE_ATTR_CV_IS_JOINT),
                               attr(attributes, SPLINE_ATTR_CV_INHERIT_TWIST),
                               attr(attributes, SPLINE_ATTR_CV_USE_TRANSFORM_TWIST));
    if (code != TENDRIX_NO_ERROR) return code;
    // Infinite rotations, NaN radii or placements so far out that lengths overflow make no
    // spline: they are reported as degenerate rather than published as NaN.
    if (!splineInputsFinite(cvBones, worldMatrix)) return DEGENERATE_SPLINE_ERROR;
    std::vector<BezierList> fittedBones;
    code = fitBoneBeziers(fittedBones, cvBones);
    if (code != TENDRIX_NO_ERROR) return code;
    // Checked after fitting because a fit can overflow even when every input is finite.
    if (!fittedLengthFinite(fittedBones)) return DEGENERATE_SPLINE_ERROR;
    // A plug among the bone or phantom outputs takes the bezier branch; any other plug takes the
    // joined one.
    if (requestsBezierOutputs(plug, attributes))
        return computeBezierOutputs(plug, block, attributes, cvBones, fittedBones, worldMatrix);
    return computeSplineOutputs(plug, block, attributes, cvBones, cvCount, fittedBones, worldMatrix);
}

// What a failed compute publishes, the same whatever was computed before: no bone segments
// and phantoms at the origin for the bezier branch; no segments, no lengths and spline data
// without a spline for the other, which readers take as no spline.
void publishSplineFailure(const MPlug& plug, MDataBlock& block, const MObject* const* attributes)
{
    // Value-initialised, so all four control points of each failure phantom sit at the origin.
    const C_CUBIC_BEZIER origin = {};
    if (requestsBezierOutputs(plug, attributes)) {
        publishEmptyArray(block, attr(attributes, SPLINE_ATTR_BONE_BEZIER_LIST));
        setPhantomOutputs(block, origin, attributes, SPLINE_ATTR_PHANTOM_FIRST_CONTROL_POINT1);
        setPhantomOutputs(block, origin, attributes, SPLINE_ATTR_PHANTOM_LAST_CONTROL_POINT1);
        block.setClean(plug);
        return;
    }
    for (const int index : {SPLINE_ATTR_SPLINE, SPLINE_ATTR_BONE_LENGTHS})
        publishEmptyArray(block, attr(attributes, index));
    MDataHandle worldOut = block.outputValue(attr(attributes, SPLINE_ATTR_SPLINE_WORLD_MATRIX));
    // On failure the spline world matrix still mirrors the socket's input, just as on success.
    worldOut.set(block.inputValue(attr(attributes, SPLINE_ATTR_JOINT_SOCKET_WORLD_MATRIX)).asMatrix());
    worldOut.setClean();
    MDataHandle arcLength = block.outputValue(attr(attributes, SPLINE_ATTR_ARC_LENGTH));
    arcLength.set(0.0);
    arcLength.setClean();
    MFnPluginData creator;
    MStatus status;
    MObject empty = creator.create(TendrixSplineData::id, &status);
    MDataHandle out = block.outputValue(attr(attributes, SPLINE_ATTR_SPLINE_OUT));
    // The output is set only when the data was created. The handle is marked clean either way.
    if (status) out.set(empty);
    out.setClean();
    block.setClean(plug);
}

}  // namespace

// Null arguments return MISSING_DATA_ERROR without touching the block. An allocation failure
// during the computation becomes the memory code instead of escaping. Any other non-success code
// is followed by publishSplineFailure, which overwrites the requested branch's outputs with empty
// values and marks them clean.
int compute_spline(const MPlug* plug, MDataBlock* block, const MObject* const* attributes)
{
    if (plug == nullptr || block == nullptr || attributes == nullptr) return MISSING_DATA_ERROR;
    // Working lists live in standard containers; running out of memory is the core's code 1.
    int code = MEMORY_ALLOCATION_ERROR;
    try {
        code = computeSpline(*plug, *block, attributes);
    } catch (const std::bad_alloc&) {
        code = MEMORY_ALLOCATION_ERROR;
    }
    // Success returns at once; the failure outputs are written only after an error.
    if (code == TENDRIX_NO_ERROR) return code;
    try {
        publishSplineFailure(*plug, *block, attributes);
    } catch (const std::bad_alloc&) {
        // The code still says the compute failed; nothing more can be written without memory.
    }
    return code;
}
