/*
 * Solves the two-bone chain in the IK parent's space. Intervening records become two stretched
 * matrices between the joints, and from these come the joints' rotate pivots and the third joint's
 * origin. The handle and pole vector are brought into the same space. solveTwoBoneIKChain runs the
 * steps in a fixed order: degenerate-point checks, an optional autostretch that rebuilds the
 * matrices, the angle solve, then turning the second joint before the first. No state survives
 * between calls, and two helpers convert between a joint's whole local rotation and its rotate
 * values around its rotate axis.
 */
#include "deform/ik/TwoBoneIK.h"

#include "core/bezier.h"
#include "core/records.h"
#include "core/vecmath.h"

#include <maya/MSpace.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Points closer than this count as one; solveTwoBoneIKChain rejects a pole on the first joint or a
// middle joint on either end, because the later steps need a pole direction and non-zero bones.
const double kCoincidenceTolerance = 1e-10;
const double kParallelTolerance = 1e-10;
const double kOppositeMargin = 1e-4;
const double kKneeTolerance = 1e-6;
// The autostretch window around full reach, per unit of smoothStretch.
const double kKneeBelowReach = 0.375;
// Example with smoothStretch 1: the knee runs from a handle at 0.625 of full reach to 1.15 of it;
// with smoothStretch 0 both bounds are 1 and the knee becomes a hard corner.
const double kKneeBeyondReach = 0.15;

// Relies on the host enum numbering the six orders 0 to 5 as the joints' rotateOrder does; no
// range check is made.
MEulerRotation::RotationOrder eulerOrder(int rotateOrder)
{
    return static_cast<MEulerRotation::RotationOrder>(rotateOrder);
}

// The pure rotation q about the point c.
MMatrix rotationAboutPoint(const MQuaternion& q, const MPoint& c)
{
    MTransformationMatrix r;
    r.rotateTo(q);
    // With balancing off the translation stays zero, so the matrix turns about c and leaves c
    // itself in place.
    r.setRotatePivot(c, MSpace::kTransform, false);
    return r.asMatrix();
}

// Keeps only the part of v perpendicular to `line`; `line` must be non-zero, which each caller
// checks before calling.
MVector across(const MVector& v, const MVector& line)
{
    return v - line * ((line * v) / (line * line));
}

// An axis across `bone` to bend about when the bones are collinear: across toward the pole,
// else across the coordinate axis least aligned with the bone.
MVector collinearBendAxis(const MVector& bone, const MVector& pole)
{
    // The cross product is zero only when the pole is zero or parallel to the bone, and then any
    // perpendicular will do.
    const MVector towardPole = bone ^ pole;
    if (towardPole.length() != 0.0) return towardPole;
    const double ax = std::fabs(bone.x), ay = std::fabs(bone.y), az = std::fabs(bone.z);
    // Crossing with the least-aligned axis gives a non-zero result for any non-zero bone; e.g.
    // bone (0, 0, 2) picks the x axis and gives (0, 2, 0).
    const MVector& least = (ax <= ay && ax <= az) ? MVector::xAxis : (ay <= az ? MVector::yAxis : MVector::zAxis);
    return bone ^ least;
}

}  // namespace

MTransformationMatrix ikJointTransformation(const IKJointComponents& joint)
{
    MTransformationMatrix t;
    t.setTranslation(joint.translation, MSpace::kTransform);
    t.rotateTo(joint.initialRotation);
    t.setScale(joint.scale, MSpace::kTransform);
    t.setScalePivot(joint.scalePivot, MSpace::kTransform, false);
    t.setScalePivotTranslation(joint.scalePivotTranslation, MSpace::kTransform);
    t.setRotatePivot(joint.rotatePivot, MSpace::kTransform, false);
    t.setRotatePivotTranslation(joint.rotatePivotTranslation, MSpace::kTransform);
    t.setRotationOrientation(joint.orientation, MSpace::kTransform, false);
    t.setShear(joint.shear, MSpace::kTransform);
    return t;
}

// The rotate axis turns first, then the own angles (q·r applies q first); the product is reordered
// so it reads in the joint's rotate order.
MEulerRotation ikJointOwnRotation(const IKJointComponents& joint, const MVector& angles)
{
    const MEulerRotation own(angles, eulerOrder(joint.rotateOrder));
    if (joint.orientation == MQuaternion::identity) return own;
    return (joint.orientation * own.asQuaternion()).asEulerRotation().reorder(eulerOrder(joint.rotateOrder));
}

MEulerRotation ikJointRotateValues(const IKJointComponents& joint, const MEulerRotation& whole)
{
    if (joint.orientation == MQuaternion::identity) return whole;
    // Since whole = orientation·values, the inverse orientation applied first peels the rotate
    // axis off; e.g. an axis of 90° about x and a whole 120° about x leave 30° about x.
    const MQuaternion values = joint.orientation.inverse() * whole.asQuaternion();
    return values.asEulerRotation().reorder(eulerOrder(joint.rotateOrder));
}

std::vector<MMatrix> buildInterveningMatrices(const std::vector<InterveningTransform>& records, double firstStretch,
                                              double secondStretch, int transformsBeforeSecondJoint)
{
    const std::size_t before = static_cast<std::size_t>(std::max(0, transformsBeforeSecondJoint));
    std::vector<MMatrix> matrices;
    matrices.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const InterveningTransform& record = records[i];
        if (record.type != INTERVENING_BONE) {
            matrices.push_back(record.matrix);
            continue;
        }
        // Example: a count of 1 with three records stretches record 0 by firstStretch and records
        // 1 and 2 by secondStretch; Transform records are never stretched.
        const double stretch = i < before ? firstStretch : secondStretch;
        MTransformationMatrix bone;
        bone.rotateTo(record.boneRotation);
        // The offset is the unit axis times length times stretch, so a stretch of 1 keeps the rest
        // length and 2 doubles it.
        bone.setTranslation(record.boneAxis * (record.boneLength * stretch), MSpace::kTransform);
        matrices.push_back(bone.asMatrix());
    }
    return matrices;
}

void rebuildChainMatrices(IKChainTransforms& chain, const std::vector<InterveningTransform>& records,
                          double firstStretch, double secondStretch, int transformsBeforeSecondJoint)
{
    const std::vector<MMatrix> matrices =
        buildInterveningMatrices(records, firstStretch, secondStretch, transformsBeforeSecondJoint);
    const std::size_t count = matrices.size();
    // Clamped to the record count, so an oversized count puts every record above the second joint
    // and leaves the lower product identity.
    const std::size_t before = std::min(count, static_cast<std::size_t>(std::max(0, transformsBeforeSecondJoint)));
    // Records run from the first joint down, so the deepest one acts first.
    MMatrix betweenFirstAndSecond;
    // Builds m[before-1]·…·m[0]; with row vectors the left factor acts first, so the record
    // nearest the second joint acts first. Example: before 2 gives m1·m0.
    for (std::size_t i = before; i-- > 0;) betweenFirstAndSecond = betweenFirstAndSecond * matrices[i];
    MMatrix betweenSecondAndThird;
    for (std::size_t i = count; i-- > before;) betweenSecondAndThird = betweenSecondAndThird * matrices[i];
    chain.betweenFirstAndSecond = betweenFirstAndSecond;
    chain.betweenSecondAndThird = betweenSecondAndThird;
}

IKJointPoints computeJointPoints(const IKChainTransforms& chain)
{
    const MMatrix first = chain.firstJoint.asMatrix();
    const MMatrix second = chain.secondJoint.asMatrix() * chain.betweenFirstAndSecond * first;
    const MMatrix third = chain.thirdJoint.asMatrix() * chain.betweenSecondAndThird * second;
    IKJointPoints points;
    points.first = chain.firstJoint.rotatePivot(MSpace::kTransform) * first;
    points.second = chain.secondJoint.rotatePivot(MSpace::kTransform) * second;
    // The third joint carries only a translation, so its origin is its position; the other two use
    // their rotate pivots, the points they turn about.
    points.third = MPoint::origin * third;
    return points;
}

bool hasNonUniformScaleOrShear(const MTransformationMatrix& transformation)
{
    double scale[3];
    transformation.getScale(scale, MSpace::kTransform);
    if (!doubles_equal(scale[0], scale[1]) || !doubles_equal(scale[0], scale[2])) return true;
    double shear[3];
    transformation.getShear(shear, MSpace::kTransform);
    return !doubles_equal(shear[0], 0.0) || !doubles_equal(shear[1], 0.0) || !doubles_equal(shear[2], 0.0);
}

int ikAutostretchFactor(double* factor, const MPoint& p1, const MPoint& p2, const MPoint& p3, const MPoint& h,
                        double smoothStretch)
{
    const double reach = p2.distanceTo(p3) + p1.distanceTo(p2);
    // r is 1 when the handle's distance from the first joint equals the sum of the two current
    // segment lengths.
    const double r = h.distanceTo(p1) / reach;
    const double lower = 1.0 - kKneeBelowReach * smoothStretch;
    const double upper = 1.0 + kKneeBeyondReach * smoothStretch;
    // Written as a negated comparison so a ratio that is not a number, as when the reach and the
    // handle distance are both zero, also gives a factor of 1.
    if (!(r > lower)) {
        *factor = 1.0;
        return TENDRIX_NO_ERROR;
    }
    // Past the window the factor is r itself, so the stretched chain reaches exactly to the
    // handle; e.g. r 1.3 gives 1.3.
    if (r >= upper) {
        *factor = r;
        return TENDRIX_NO_ERROR;
    }
    // The knee leaves y = 1 with zero slope at lower and meets y = x with slope 1 at upper.
    const C_POINT start = {lower, 1.0, 0.0, 1.0};
    const C_POINT corner = {1.0, 1.0, 0.0, 1.0};
    const C_POINT end = {upper, upper, 0.0, 1.0};
    C_CUBIC_BEZIER knee;
    // The corner is used twice, so both end tangents aim at (1, 1), and since the curve stays
    // inside its control points' hull the factor is never below 1 or below r.
    init_bezier_from_points(&knee, &start, &corner, &corner, &end);
    double t = 0.0;
    // Finds the curve parameter whose x equals r; the curve's y there is the factor.
    const int code = solve_bezier_param_at_x(&t, &knee, r, kKneeTolerance);
    if (code != TENDRIX_NO_ERROR) {
        *factor = 0.0;
        return code;
    }
    C_POINT point;
    get_bezier_point(&point, &knee, t);
    *factor = point.y;
    return TENDRIX_NO_ERROR;
}

void solveTwoBoneIK(const MPoint& p1, const MPoint& p2, const MPoint& p3, const MPoint& h, const MVector& pv,
                    double twist, MQuaternion* firstRotation, MQuaternion* secondRotation)
{
    const MVector a = p2 - p1;
    const MVector b = p3 - p2;
    const MVector target = h - p1;
    const MVector chain = p3 - p1;
    // The first bone across the current chain; a chain folded back onto its start has no
    // direction to take it across, so the bone stays whole.
    const MVector aAcrossChain = (chain * chain) != 0.0 ? across(a, chain) : a;

    // theta is the current angle between the bones; the bend below changes it to the angle the
    // target distance needs.
    const double theta = a.angle(b);
    MVector bendAxis = a ^ b;
    if (bendAxis.length() == 0.0) bendAxis = collinearBendAxis(a, pv);

    const double aa = a * a;
    const double bb = b * b;
    const double lengths = std::sqrt(bb * aa);
    // The law of cosines on |a + b|² = aa + bb + 2|a||b|cos φ. Clamping straightens the chain for
    // an unreachable target: bones of length 1 with the target at 3 give 3.5, clamped to 1, an
    // angle of 0; at √2 they give 0, a right angle.
    const double cosine = clamp_double((target * target - aa - bb) / (lengths + lengths), -1.0, 1.0);
    // Turning b about a×b by the difference changes the angle between the bones from theta to
    // acos(cosine).
    const MQuaternion bend(std::acos(cosine) - theta, bendAxis);
    const MVector solvedChain = a + b.rotateBy(bend);

    // Swings the bent chain about p1 so its tip direction lies along the target.
    const MQuaternion aim(solvedChain, target);
    MVector solvedA = a.rotateBy(aim);
    // A straight chain leaves the first bone on the target line with no bend direction to turn;
    // the bone's part across the current chain, swung the same way, supplies one.
    if (solvedA.isParallel(target, kParallelTolerance)) solvedA = aAcrossChain.rotateBy(aim);

    MQuaternion pole;
    const double tt = target * target;
    // The pole turn stays the identity when the pole, the bone or the target gives no direction
    // across the target line.
    if (!pv.isParallel(target, kParallelTolerance) && !solvedA.isParallel(target, kParallelTolerance) && tt != 0.0) {
        const MVector bendDirection = across(solvedA, target);
        const MVector poleDirection = across(pv, target);
        // k is the cosine between the bend and pole directions, both taken across the target.
        const double k = (poleDirection * bendDirection) /
                         std::sqrt((poleDirection * poleDirection) * (bendDirection * bendDirection));
        // Nearly opposite directions give no stable shortest turn between them, so a half turn
        // about the target is used instead.
        if (std::fabs(k + 1.0) >= kOppositeMargin)
            pole = MQuaternion(bendDirection, poleDirection);
        else
            pole = MQuaternion(M_PI, target);
    }
    // The first rotation applies aim, then pole, then twist about the line from p1 to the handle;
    // the bend belongs to the second joint alone.
    const MQuaternion twistAbout(twist, target);

    *secondRotation = bend;
    *firstRotation = aim * pole * twistAbout;
}

void applySecondJointRotation(IKChainTransforms& chain, const MQuaternion& rotation)
{
    // The second joint's parent is the intervening product followed by the first joint, so world
    // is the joint in IK-parent space, where the rotation is given.
    const MMatrix parent = chain.betweenFirstAndSecond * chain.firstJoint.asMatrix();
    const MMatrix world = chain.secondJoint.asMatrix() * parent;
    const MPoint pivot = chain.secondJoint.rotatePivot(MSpace::kTransform) * world;
    // Turning about the pivot there and then applying the parent's inverse returns the result to
    // the joint's own parent space. This must run while the first joint is unrotated, the state
    // the rotation was solved from.
    chain.secondJoint = world * rotationAboutPoint(rotation, pivot) * parent.inverse();
}

void applyFirstJointRotation(IKChainTransforms& chain, const MQuaternion& rotation)
{
    // The first joint's local matrix is already in IK-parent space, so no parent needs undoing.
    const MMatrix local = chain.firstJoint.asMatrix();
    const MPoint pivot = chain.firstJoint.rotatePivot(MSpace::kTransform) * local;
    chain.firstJoint = local * rotationAboutPoint(rotation, pivot);
}

int solveTwoBoneIKChain(const TwoBoneIKInputs& in, TwoBoneIKResult* result)
{
    // The handle and pole arrive as world matrices; their origins taken through the parent inverse
    // are their positions in the solve space.
    const MMatrix parentInverse = in.ikParentMatrix.inverse();
    const MPoint handle = MPoint::origin * in.ikHandleWorldMatrix * parentInverse;
    const MPoint poleVector = MPoint::origin * in.poleVectorWorldMatrix * parentInverse;
    const int before = std::max(0, in.transformsBeforeSecondJoint);
    double firstStretch = in.firstBoneStretch;
    double secondStretch = in.secondBoneStretch;

    IKChainTransforms chain;
    rebuildChainMatrices(chain, in.interveningTransforms, firstStretch, secondStretch, before);
    chain.firstJoint = ikJointTransformation(in.firstJoint);
    chain.secondJoint = ikJointTransformation(in.secondJoint);
    chain.thirdJoint.setTranslation(in.thirdJointTranslation, MSpace::kTransform);

    IKJointPoints points = computeJointPoints(chain);
    // These run before any solving: a pole on the first joint gives no pole direction, and a
    // middle joint on an end gives a zero-length bone. On these returns result is left untouched.
    if (poleVector.isEquivalent(points.first, kCoincidenceTolerance)) return IK_POLE_AT_FIRST_JOINT;
    if (points.second.isEquivalent(points.third, kCoincidenceTolerance)) return IK_SECOND_AT_THIRD_JOINT;
    if (points.second.isEquivalent(points.first, kCoincidenceTolerance)) return IK_SECOND_AT_FIRST_JOINT;

    result->nonUniformScaleOrShear = hasNonUniformScaleOrShear(MTransformationMatrix(chain.betweenFirstAndSecond)) ||
                                     hasNonUniformScaleOrShear(MTransformationMatrix(chain.betweenSecondAndThird)) ||
                                     hasNonUniformScaleOrShear(chain.firstJoint) ||
                                     hasNonUniformScaleOrShear(chain.secondJoint);
    result->autostretchFailed = false;

    // Both stretches get the same gain, and the matrices and points are rebuilt so the solve sees
    // the lengthened bones; with autostretch 0 the stretches pass through unchanged.
    if (in.autostretch > 0.0) {
        double factor = 1.0;
        result->autostretchFailed = ikAutostretchFactor(&factor, points.first, points.second, points.third, handle,
                                                        in.smoothStretch) != TENDRIX_NO_ERROR;
        const double gain = lerp(1.0, factor, in.autostretch);
        firstStretch *= gain;
        secondStretch *= gain;
        rebuildChainMatrices(chain, in.interveningTransforms, firstStretch, secondStretch, before);
        points = computeJointPoints(chain);
    }

    MQuaternion firstRotation, secondRotation;
    // The pole goes in as a direction from the first joint, which is what solveTwoBoneIK expects.
    solveTwoBoneIK(points.first, points.second, points.third, handle, poleVector - points.first, in.twist,
                   &firstRotation, &secondRotation);
    applySecondJointRotation(chain, secondRotation);
    applyFirstJointRotation(chain, firstRotation);

    // The joints now hold plain matrices, so eulerRotation gives the whole local rotation,
    // reordered into each joint's rotate order.
    result->secondJointRotation = chain.secondJoint.eulerRotation().reorder(eulerOrder(in.secondJoint.rotateOrder));
    result->firstJointRotation = chain.firstJoint.eulerRotation().reorder(eulerOrder(in.firstJoint.rotateOrder));
    result->firstBoneStretch = firstStretch;
    result->secondBoneStretch = secondStretch;
    return IK_SOLVED;
}
