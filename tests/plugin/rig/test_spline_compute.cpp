// The steps of the spline computation on plain CV lists: clamping, joining, CV parameters,
// bone lengths, the published record and the phantom segments.
#include "plugin/rig/SplineCompute.h"

#include "core/bezier.h"
#include "core/spline.h"
#include "core/vecmath.h"

#include <maya/MEulerRotation.h>
#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Maya matrices hold the translation in row 3, so this is a pure translation to (x, y, z).
MMatrix at(double x, double y, double z)
{
    MMatrix m;
    m(3, 0) = x;
    m(3, 1) = y;
    m(3, 2) = z;
    return m;
}

SplineCV joint(double x, double y, double z, double radius)
{
    SplineCV cv;
    cv.matrix = at(x, y, z);
    cv.radius = radius;
    cv.isJoint = true;
    return cv;
}

SplineCV boneCV(double x, double y, double z)
{
    // A bone CV keeps SplineCV's default radius and isJoint flag.
    SplineCV cv;
    cv.matrix = at(x, y, z);
    return cv;
}

// Groups a chain into bones the way the node reads its CVs.
SplineBones bonesOf(const std::vector<SplineCV>& chain)
{
    // Starts with one bone and, at each interior joint, closes it and opens the next with a copy
    // of that joint, so neighbouring bones share it: joints J0, J1, J2 give {J0, J1} and {J1, J2}.
    // The end joints never split a bone.
    SplineBones bones(1);
    for (size_t j = 0; j < chain.size(); ++j) {
        bones.back().push_back(chain[j]);
        if (chain[j].isJoint && j > 0 && j + 1 < chain.size()) bones.push_back({chain[j]});
    }
    return bones;
}

// Joins cut the bones by arc length to a relative tolerance: points agree to about 1e-8.
const double TOL = 1e-6;

void expectPoint(const C_POINT& p, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(p.x, x, TOL) << what;
    EXPECT_NEAR(p.y, y, TOL) << what;
    EXPECT_NEAR(p.z, z, TOL) << what;
}

// Trace: the interior joint at 5 with radius 1 cuts each bone 1 short, leaving 0 to 4 and 6 to 10,
// and a bridge from 4 to 6 joins them with handles 0.6666 in from each end, three beziers in all.
TEST(SplineCompute, ThreeJointChainIsRoundedAtItsInteriorJointByItsRadius)
{
    SplineBones bones = bonesOf({joint(0, 0, 0, 0.5), joint(5, 0, 0, 1.0), joint(10, 0, 0, 0.5)});
    std::vector<BezierList> fitted;
    ASSERT_EQ(fitBoneBeziers(fitted, bones), 0);
    BezierList joined;
    ASSERT_EQ(joinBoneBeziers(joined, bones, fitted), 0);
    ASSERT_EQ(joined.size(), 3u);
    expectPoint(joined[0].p1, 0, 0, 0, "start");
    expectPoint(joined[1].p1, 4, 0, 0, "bridge start");
    expectPoint(joined[1].p2, 4 + 0.6666, 0, 0, "bridge handle");
    expectPoint(joined[1].p3, 6 - 0.6666, 0, 0, "bridge handle");
    expectPoint(joined[1].p4, 6, 0, 0, "bridge end");
    expectPoint(joined[2].p4, 10, 0, 0, "end");

    // Parameters run over the joined beziers; the interior joint sits in the middle of the bridge,
    // segment 1 of 3, at (1 + 0.5) / 3 = 0.5.
    const std::vector<SplineFrameCV> cvs = buildFrameCVs(bones, 3);
    ASSERT_EQ(cvs.size(), 3u);
    EXPECT_DOUBLE_EQ(cvs[1].param, 0.5);
    std::vector<double> lengths;
    double total = 0.0;
    // Each bone is measured up to its joint's parameter: the first is 4 plus half of the 2-long
    // bridge, 5; the straight chain totals 10.
    ASSERT_EQ(measureBoneLengths(lengths, &total, joined, cvs), 0);
    EXPECT_NEAR(total, 10.0, TOL);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 5.0, TOL);
    EXPECT_NEAR(lengths[1], 5.0, TOL);
}

// At this right-angle corner the bridge runs from (4, 0, 0) to (5, 1, 0), and its midpoint stays
// more than 0.2 from the joint at (5, 0), so the curve does not pass through the joint.
TEST(SplineCompute, ABentChainMissesItsInteriorJointByTheRounding)
{
    SplineBones bones = bonesOf({joint(0, 0, 0, 1), joint(5, 0, 0, 1), joint(5, 5, 0, 1)});
    std::vector<BezierList> fitted;
    ASSERT_EQ(fitBoneBeziers(fitted, bones), 0);
    BezierList joined;
    ASSERT_EQ(joinBoneBeziers(joined, bones, fitted), 0);
    ASSERT_EQ(joined.size(), 3u);
    expectPoint(joined[1].p1, 4, 0, 0, "bridge start");
    expectPoint(joined[1].p4, 5, 1, 0, "bridge end");
    C_POINT middle;
    get_bezier_point(&middle, &joined[1], 0.5);
    EXPECT_GT(std::hypot(middle.x - 5, middle.y), 0.2);
}

double radiusOf(const SplineBones& bones, size_t bone, size_t cv) { return bones[bone][cv].radius; }

TEST(SplineCompute, ClampJointRadiiKeepsRoundingsApartAndNeverNegative)
{
    // Total fitted length about 20 in the first cases: margin 0.005.
    struct Case {
        const char* name;
        std::vector<SplineCV> chain;
        size_t bone, cv;  // a copy of the joint checked (the other copy must match)
        double radius;
    };
    // The margin is 0.00025 times the fitted length. A radius of 3 with a CV 2 away shrinks to 2 -
    // 0.005; radii 6 and 2 on a bone 4 long share 4 - 0.005 in the ratio 6 : 8; a gap of 0.001
    // against a margin of 0.25 leaves radius 0.
    const Case cases[] = {
        {"radius beyond the next bone CV", {joint(0, 0, 0, 0), joint(10, 0, 0, 3), boneCV(12, 0, 0), joint(20, 0, 0, 0)},
         0, 1, 2.0 - 0.005},
        {"radius beyond the bone CV before", {joint(0, 0, 0, 0), boneCV(8, 0, 0), joint(10, 0, 0, 3), joint(20, 0, 0, 0)},
         0, 2, 2.0 - 0.005},
        {"two joint radii over their bone shrink in proportion",
         {joint(0, 0, 0, 0), joint(10, 0, 0, 6), joint(14, 0, 0, 2), joint(20, 0, 0, 0)}, 1, 0, 6 * (4 - 0.005) / 8},
        {"radii that fit stay", {joint(0, 0, 0, 0.5), joint(10, 0, 0, 1), joint(20, 0, 0, 0.5)}, 0, 1, 1.0},
        // CVs closer than the margin (1000 * 0.00025) leave no room: radius 0, not negative.
        {"CVs closer than the margin", {joint(0, 0, 0, 0), joint(1000, 0, 0, 1), joint(1000.001, 0, 0, 1)}, 1, 0, 0.0},
        // Zero radii over such a bone stay zero instead of dividing by their zero sum.
        {"zero radii", {joint(0, 0, 0, 0), joint(1000, 0, 0, 0), joint(1000.001, 0, 0, 0)}, 1, 1, 0.0},
    };
    for (const Case& c : cases) {
        SplineBones bones = bonesOf(c.chain);
        std::vector<BezierList> fitted;
        ASSERT_EQ(fitBoneBeziers(fitted, bones), 0) << c.name;
        ASSERT_EQ(clampJointRadii(bones, fitted), 0) << c.name;
        EXPECT_NEAR(radiusOf(bones, c.bone, c.cv), c.radius, 1e-9) << c.name;
        // Each interior joint is the last CV of one bone and the first of the next; both copies
        // must end with the same non-negative radius.
        for (size_t b = 0; b + 1 < bones.size(); ++b) {
            EXPECT_EQ(bones[b].back().radius, bones[b + 1].front().radius) << c.name << ", joint " << b + 1;
            EXPECT_GE(bones[b].back().radius, 0.0) << c.name;
        }
    }
}

TEST(SplineCompute, CoincidentNeighboursOfAJointAreRejected)
{
    // Both chains put a CV 1e-8 past the joint at 5: the first as a joint forming a two-point
    // bone, the second as a bone CV inside a longer bone.
    const std::vector<std::vector<SplineCV>> chains = {
        {joint(0, 0, 0, 1), joint(5, 0, 0, 1), joint(5 + 1e-8, 0, 0, 1), joint(9, 0, 0, 1)},
        {joint(0, 0, 0, 1), joint(5, 0, 0, 1), boneCV(5 + 1e-8, 1e-9, 0), boneCV(7, 1, 0), joint(9, 0, 0, 1)},
    };
    SplineBones straight = bonesOf(chains[0]);
    std::vector<BezierList> fitted;
    ASSERT_EQ(fitBoneBeziers(fitted, straight), 0);  // a two-point bone is fitted without checks
    BezierList joined;
    // The tiny bone passes fitting; only the join rejects it.
    EXPECT_EQ(joinBoneBeziers(joined, straight, fitted), COINCIDENT_JOINTS_ERROR);
    SplineBones withCV = bonesOf(chains[1]);
    // A bone CV this close to its joint already fails the fit; fitted is reused from above.
    EXPECT_EQ(fitBoneBeziers(fitted, withCV), DEGENERATE_SPLINE_ERROR);
}

TEST(SplineCompute, FrameCVParamsPlaceInteriorJointsInTheirBridges)
{
    struct Case {
        const char* name;
        std::vector<SplineCV> chain;
        int count;
        std::vector<double> params;
    };
    // Each interior joint sits mid-bridge and each bone CV at the end of its bezier: with five
    // beziers the joints land at 1.5 / 5 = 0.3 and 3.5 / 5 = 0.7, and in the last case the bone
    // CVs land at 1 / 5 and 4 / 5 with the joint at 2.5 / 5.
    const Case cases[] = {
        {"two joints", {joint(0, 0, 0, 1), joint(5, 0, 0, 1)}, 1, {0, 1}},
        {"four joints", {joint(0, 0, 0, 1), joint(5, 0, 0, 1), joint(5, 5, 0, 1), joint(10, 5, 0, 1)}, 5,
         {0, 0.3, 0.7, 1}},
        {"joint, bone CV, joint, bone CV, joint",
         {joint(0, 0, 0, 1), boneCV(2, 1, 0), joint(5, 0, 0, 1), boneCV(7, 1, 0), joint(10, 0, 0, 1)}, 5,
         {0, 0.2, 0.5, 0.8, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<SplineFrameCV> cvs = buildFrameCVs(bonesOf(c.chain), c.count);
        ASSERT_EQ(cvs.size(), c.params.size()) << c.name;
        for (size_t i = 0; i < cvs.size(); ++i) EXPECT_NEAR(cvs[i].param, c.params[i], 1e-12) << c.name << " " << i;
    }
}

// A record built from a chain with the given joint socket world matrix, released at the end.
struct BuiltRecord {
    // Allocated uninitialised; buildSplineRecord fills it.
    C_PIECEWISE_SPLINE* record = static_cast<C_PIECEWISE_SPLINE*>(malloc(sizeof(C_PIECEWISE_SPLINE)));
    int code = 0;
    BuiltRecord(const std::vector<SplineCV>& chain, const MMatrix& world)
    {
        SplineBones bones = bonesOf(chain);
        std::vector<BezierList> fitted;
        BezierList joined;
        code = fitBoneBeziers(fitted, bones);
        if (code == 0) code = joinBoneBeziers(joined, bones, fitted);
        // Steps run in order and stop at the first non-zero code, which is kept for the test to
        // check; the frame CV count is the number of joined beziers.
        if (code == 0) code = buildSplineRecord(record, joined, buildFrameCVs(bones, static_cast<int>(joined.size())), world);
    }
    ~BuiltRecord()
    {
        // free_spline runs only after a successful build, because a failed build releases what it
        // built; the struct itself is always freed.
        if (code == 0) free_spline(record);
        free(record);
    }
};

TEST(SplineCompute, TheRecordIsPublishedInTheJointSocketsLocalSpace)
{
    MTransformationMatrix socket;
    socket.rotateTo(MEulerRotation(0, 0, M_PI / 2));
    socket.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
    const MMatrix world = socket.asMatrix();
    BuiltRecord built({joint(0, 0, 0, 0.5), joint(5, 0, 0, 1), joint(10, 0, 0, 0.5)}, world);
    ASSERT_EQ(built.code, 0);
    const C_PIECEWISE_SPLINE* s = built.record;

    ASSERT_EQ(s->num_beziers, 3);
    // World (10, 0, 0) is local ((10, 0, 0) - (1, 2, 3)) turned back by -90 degrees about z.
    expectPoint(s->beziers[2].p4, -2, -9, -3, "end in local space");
    C_POINT back;
    // The record keeps the socket's world matrix, which maps its local points back to world space.
    transform_point(&back, &s->world_matrix, &s->beziers[2].p4);
    expectPoint(back, 10, 0, 0, "end back in world space");

    ASSERT_EQ(s->num_frame_data, 3);
    EXPECT_NEAR(s->frame_data_list[0].frame.tangent.y, -1.0, 1e-12);  // world +X seen from the socket
    // The interior joint's record is flagged as a joint, with use_transform_twist set, at the
    // bridge middle 0.5.
    EXPECT_EQ(s->frame_data_list[1].is_joint, 1);
    EXPECT_EQ(s->frame_data_list[1].use_transform_twist, 1);
    EXPECT_DOUBLE_EQ(s->frame_data_list[1].param, 0.5);
    ASSERT_EQ(s->num_bones, 2);
    // The second bone starts at the interior joint's parameter.
    EXPECT_EQ(s->bone_start_params[1], 0.5);
    EXPECT_EQ(s->cache_points, 1);
    // Three segments round up to four, giving 64 × 4 + 1 = 257, the size buildSplineCaches also
    // gives for three segments.
    EXPECT_EQ(s->point_cache_size, 257);
    EXPECT_NE(s->frame_cache, nullptr);
    EXPECT_GT(s->volume_tree.tree_size, 0);
}

TEST(SplineCompute, AFailedRecordBuildReleasesWhatItBuilt)
{
    // Zero radius at the interior joint leaves a bridge without handles.
    BuiltRecord degenerate({joint(0, 0, 0, 0), joint(5, 0, 0, 0), joint(10, 0, 0, 0)}, MMatrix());
    // With radius 0 the bridge's handles fall onto its ends, which the build reports as
    // degenerate.
    EXPECT_EQ(degenerate.code, DEGENERATE_SPLINE_ERROR);

    const BezierList none;
    C_PIECEWISE_SPLINE record;
    // An empty bezier list with no frame CVs is refused before anything is built.
    EXPECT_EQ(buildSplineRecord(&record, none, {}, MMatrix()), MISSING_DATA_ERROR);

    // No interior joint, so the whole chain is one bone whose fitted beziers end at a bone CV.
    SplineBones bones = bonesOf({joint(0, 0, 0, 0), boneCV(5, 1, 0), boneCV(10, 0, 0)});
    std::vector<BezierList> fitted;
    ASSERT_EQ(fitBoneBeziers(fitted, bones), 0);
    EXPECT_EQ(buildSplineRecord(&record, fitted[0], buildFrameCVs(bones, 2), MMatrix()), SPLINE_END_NOT_JOINT_ERROR);

    std::vector<SplineFrameCV> backwards = buildFrameCVs(bones, 2);
    // A parameter below the previous one, 0, is rejected as invalid frame data.
    backwards[1].param = -0.5;
    EXPECT_EQ(buildSplineRecord(&record, fitted[0], backwards, MMatrix()), INVALID_FRAME_DATA_PARAMETERS_ERROR);
}

TEST(SplineCompute, PhantomBeziersContinueTheChainBeyondItsEnds)
{
    SplineCV first = joint(1, 2, 3, 1);
    SplineCV last = joint(10, 0, 0, 1);
    C_CUBIC_BEZIER pf, pl;

    // With the identity socket each phantom reaches 3 units along X: the first runs from (-2, 2,
    // 3) to the first joint (1, 2, 3), the last from (10, 0, 0) to (13, 0, 0).
    computePhantomBeziers(&pf, &pl, MMatrix(), first, last);
    expectPoint(pf.p1, -2, 2, 3, "first phantom start");
    expectPoint(pf.p3, 0, 2, 3, "first phantom third point");
    expectPoint(pf.p4, 1, 2, 3, "first phantom end");
    expectPoint(pl.p1, 10, 0, 0, "last phantom start");
    expectPoint(pl.p4, 13, 0, 0, "last phantom end");

    // A socket turned a quarter about z carries the +X axis onto +Y; the last joint turned
    // the same way carries it there too.
    MTransformationMatrix turn;
    turn.rotateTo(MEulerRotation(0, 0, M_PI / 2));
    // Turned first, then placed at (10, 0, 0), so the joint's X row points along +Y.
    last.matrix = turn.asMatrix() * at(10, 0, 0);
    first.axis = AXIS_POS_X;
    // Worked: the first phantom now starts 3 along -Y from (1, 2, 3), at (1, -1, 3); the last ends
    // 3 along +Y from (10, 0, 0).
    computePhantomBeziers(&pf, &pl, turn.asMatrix(), first, last);
    expectPoint(pf.p1, 1, -1, 3, "turned first phantom start");
    expectPoint(pl.p4, 10, 3, 0, "turned last phantom end");
}

}  // namespace
