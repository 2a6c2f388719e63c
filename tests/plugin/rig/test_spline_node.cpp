// The spline node through the host: CVs set on its plugs, outputs read from its plugs.
#include "plugin/rig/TendrixSpline.h"
#include "plugin/rig/TendrixSplineData.h"

#include "core/spline.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/ForeignBuffers.h"

#include <host/Session.h>
#include <maya/MDGModifier.h>
#include <maya/MDataHandle.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads a spline-data input the way the spline's readers do: a private copy and a share.
class SplineReader : public MPxNode {
public:
    // Type id under which SetUp registers this helper node; it has to differ from the ids of the
    // other nodes registered there.
    static const MTypeId id;
    static MObject splineIn, done;
    static void* creator() { return new SplineReader(); }
    static MStatus initialize()
    {
        const AttrInput input;
        const AttrOutput output;
        // Each step runs only if the one before succeeded, so the first failing status is the one
        // returned.
        MStatus status = createSplineDataAttribute(splineIn, addAttribute, "splineIn", "si", input);
        if (status) status = createDoubleAttribute(done, addAttribute, "done", "dn", 0.0, output);
        // Declaring the dependency is what makes a read of done pull splineIn and run compute.
        if (status) status = attributeAffects(splineIn, done);
        return status;
    }
    // Ignores which plug was asked for. It reads the input once as a private copy and once as a
    // share, keeps both codes and pointers on the node for the test to inspect, then marks done
    // clean so the pull ends.
    MStatus compute(const MPlug&, MDataBlock& block) override
    {
        copyCode = copySplineFromData(copy, block, splineIn);
        shareCode = shareSplineFromData(share, block, splineIn);
        block.outputValue(done).set(1.0);
        block.setClean(done);
        return MS::kSuccess;
    }
    // -1 until compute has run. Afterwards they hold the codes the two readers returned: 0, or
    // MISSING_DATA_ERROR, in the cases tested below.
    int copyCode = -1, shareCode = -1;
    SplinePtr copy, share;
};
const MTypeId SplineReader::id(0x7FF00, 1);
MObject SplineReader::splineIn;
MObject SplineReader::done;

// A CV as the tests set it: a position written into the matrix's translation row, a radius, and
// whether it is a joint or a bone CV.
struct CV {
    double x, y, z;
    double radius;
    bool joint;
};

class SplineNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages are logged but not echoed; tests read them back through messageLog.
        host::setEchoMessages(false);
        session_ = new host::Session();
        MFnPlugin plugin(host::pluginObject("splinetest"));
        // The data type is registered before the nodes because both nodes declare attributes that
        // hold it.
        ASSERT_EQ(plugin.registerData(TendrixSplineData::typeName, TendrixSplineData::id, TendrixSplineData::creator),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerNode(TendrixSpline::typeName, TendrixSpline::id, TendrixSpline::creator,
                                      TendrixSpline::initialize),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerNode("SplineReader", SplineReader::id, SplineReader::creator, SplineReader::initialize),
                  MS::kSuccess);
    }
    // Deletes the session made in SetUp and turns echoing back on for whatever runs next.
    void TearDown() override
    {
        delete session_;
        host::setEchoMessages(true);
    }

    // The node name appears in the error texts checked below, so tests that compare messages pass
    // their own names.
    MObject createSpline(const char* name = "chainSpline")
    {
        MStatus status;
        MObject node = MFnDependencyNode().create(TendrixSpline::typeName, name, &status);
        EXPECT_EQ(status, MS::kSuccess);
        return node;
    }

    static MPlug cvPlug(const MObject& node, unsigned int index, const MObject& child)
    {
        return MPlug(node, TendrixSpline::cvs).elementByLogicalIndex(index).child(child);
    }

    static void setCV(const MObject& node, unsigned int index, const CV& cv)
    {
        // Only the translation row (row 3) is filled. The rest stays identity, so each CV has no
        // rotation or scale.
        MMatrix m;
        m(3, 0) = cv.x;
        m(3, 1) = cv.y;
        m(3, 2) = cv.z;
        ASSERT_EQ(cvPlug(node, index, TendrixSpline::cvMatrix).setValue(m), MS::kSuccess);
        ASSERT_EQ(cvPlug(node, index, TendrixSpline::cvRadius).setValue(cv.radius), MS::kSuccess);
        ASSERT_EQ(cvPlug(node, index, TendrixSpline::cvIsJoint).setValue(cv.joint), MS::kSuccess);
    }

    static void setChain(const MObject& node, const std::vector<CV>& chain, unsigned int firstIndex = 0)
    {
        // firstIndex shifts the logical indices; every test here starts at zero.
        for (size_t i = 0; i < chain.size(); ++i) setCV(node, firstIndex + static_cast<unsigned int>(i), chain[i]);
    }

    static double value(const MObject& node, const MObject& attribute, MStatus* status = nullptr)
    {
        // Reading the plug pulls it, so any dirty output it depends on is computed first.
        return MPlug(node, attribute).asDouble(status);
    }

    // The spline published on splineOut (evaluating it), or null.
    static const C_PIECEWISE_SPLINE* publishedSpline(const MObject& node)
    {
        MObject data = MPlug(node, TendrixSpline::splineOut).asMObject();
        // Null when compute published no data, as for every failing chain tested below.
        if (data.isNull()) return nullptr;
        auto* spline = dynamic_cast<TendrixSplineData*>(MFnPluginData(data).data());
        return spline != nullptr ? spline->spline() : nullptr;
    }

    // The node's data block, read directly so isClean can be checked without a pull that would
    // recompute and clean the attribute.
    static MDataBlock cache(const MObject& node) { return MFnDependencyNode(node).userNode()->forceCache(); }

    static std::vector<host::Message> messages() { return host::messageLog(); }

    host::Session* session_ = nullptr;
};

// A straight chain of three joints along x, 5 apart, so its length is 10 and each of its two bones
// is 5 long; the middle joint's radius is 1.0.
const std::vector<CV> threeJoints = {{0, 0, 0, 0.5, true}, {5, 0, 0, 1.0, true}, {10, 0, 0, 0.5, true}};

void expectPoint(const C_POINT& p, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-6) << what;
    EXPECT_NEAR(p.y, y, 1e-6) << what;
    EXPECT_NEAR(p.z, z, 1e-6) << what;
}

TEST_F(SplineNodeTest, ThreeJointChainPublishesASplineRoundedAtItsInteriorJoint)
{
    const MObject node = createSpline();
    setChain(node, threeJoints);
    MMatrix socket;
    // The socket is translated by (1, 2, 3), so published points are the world points minus (1, 2,
    // 3).
    socket(3, 0) = 1;
    socket(3, 1) = 2;
    socket(3, 2) = 3;
    ASSERT_EQ(MPlug(node, TendrixSpline::jointSocketWorldMatrix).setValue(socket), MS::kSuccess);

    MStatus status;
    // Rounding does not shorten a straight chain, so the arc length is the 10 between the end
    // joints.
    EXPECT_NEAR(value(node, TendrixSpline::arcLength, &status), 10.0, 1e-6);
    EXPECT_EQ(status, MS::kSuccess);
    MPlug lengths(node, TendrixSpline::boneLengths);
    ASSERT_EQ(lengths.evaluateNumElements(), 2u);
    EXPECT_NEAR(lengths.elementByLogicalIndex(0).asDouble(), 5.0, 1e-6);
    EXPECT_NEAR(lengths.elementByLogicalIndex(1).asDouble(), 5.0, 1e-6);
    // Three pieces: the segment into the middle joint, the bridge around it, and the segment out
    // of it.
    EXPECT_EQ(MPlug(node, TendrixSpline::spline).evaluateNumElements(), 3u);
    // The bridge at (5, 0, 0) starts and ends one radius from the joint.
    MPlug bridgeStart = MPlug(node, TendrixSpline::spline).elementByLogicalIndex(1).child(TendrixSpline::splineControlPoint[0]);
    // The middle joint's x of 5, minus its radius of 1.0, gives 4.
    EXPECT_NEAR(bridgeStart.child(TendrixSpline::splineControlPointXYZ[0][0]).asDouble(), 4.0, 1e-6);

    const C_PIECEWISE_SPLINE* s = publishedSpline(node);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->num_beziers, 3);
    EXPECT_NEAR(get_spline_length(s), 10.0, 1e-6);
    // Held in the joint socket's local space.
    expectPoint(s->beziers[0].p1, -1, -2, -3, "start");
    // Each point is the world point minus (1, 2, 3): the bridge start at x 4 becomes 3, its end at
    // x 6 becomes 5, and the end joint at x 10 becomes 9.
    expectPoint(s->beziers[1].p1, 3, -2, -3, "bridge start");
    expectPoint(s->beziers[1].p4, 5, -2, -3, "bridge end");
    expectPoint(s->beziers[2].p4, 9, -2, -3, "end");
    // The published record also carries the socket's world transform, whose y translation is 2.
    EXPECT_EQ(s->world_matrix.translation.y, 2.0);
    ASSERT_EQ(s->num_bones, 2);
    // The two bones are equal, so the second starts halfway, at parameter 0.5.
    EXPECT_EQ(s->bone_start_params[1], 0.5);

    MMatrix world;
    // splineWorldMatrix passes the socket matrix through unchanged.
    ASSERT_EQ(MPlug(node, TendrixSpline::splineWorldMatrix).getValue(world), MS::kSuccess);
    EXPECT_EQ(world, socket);
    // A chain that computes raises no message.
    EXPECT_TRUE(messages().empty());
}

TEST_F(SplineNodeTest, MovingAnInputReevaluatesOnlyWhatDependsOnIt)
{
    const MObject node = createSpline();
    setChain(node, threeJoints);
    const MObject& firstPhantom = TendrixSpline::phantomFirstBezierControlPoint[0];
    const MObject& lastPhantom = TendrixSpline::phantomLastBezierControlPoint[3];
    // The outputs that evaluateAll pulls and then expects to be clean.
    const MObject everything[] = {TendrixSpline::arcLength,         TendrixSpline::splineOut,
                                  TendrixSpline::splineWorldMatrix, firstPhantom,
                                  lastPhantom,                      TendrixSpline::boneBezierList};
    // Pulls every output so all start clean. Without this, a later dirty check would pass whether
    // or not the change propagated.
    auto evaluateAll = [&] {
        value(node, TendrixSpline::arcLength);
        publishedSpline(node);
        MMatrix m;
        MPlug(node, TendrixSpline::splineWorldMatrix).getValue(m);
        MPlug(node, firstPhantom).child(0).asDouble();
        MPlug(node, lastPhantom).child(0).asDouble();
        MPlug(node, TendrixSpline::boneBezierList).elementByLogicalIndex(0).child(TendrixSpline::boneBeziers)
            .elementByLogicalIndex(0).child(TendrixSpline::boneControlPoint[0]).child(0).asDouble();
        MDataBlock block = cache(node);
        for (const MObject& a : everything) EXPECT_TRUE(block.isClean(a)) << MFnAttribute(a).name().asChar();
    };
    // Reads only the cache, because pulling a plug here would recompute and clean it, hiding the
    // dirty state under test.
    auto expectDirty = [&](std::vector<MObject> dirty, std::vector<MObject> clean, const char* what) {
        MDataBlock block = cache(node);
        for (const MObject& a : dirty) EXPECT_FALSE(block.isClean(a)) << what << ": " << MFnAttribute(a).name().asChar();
        for (const MObject& a : clean) EXPECT_TRUE(block.isClean(a)) << what << ": " << MFnAttribute(a).name().asChar();
    };

    evaluateAll();
    MMatrix socket;
    socket(3, 1) = 1;
    // Only the socket changes. Outputs held in the socket's space go dirty; those computed from
    // the CVs alone stay clean.
    MPlug(node, TendrixSpline::jointSocketWorldMatrix).setValue(socket);
    expectDirty({TendrixSpline::splineWorldMatrix, TendrixSpline::splineOut, firstPhantom, lastPhantom},
                {TendrixSpline::arcLength, TendrixSpline::spline, TendrixSpline::boneLengths,
                 TendrixSpline::boneBezierList},
                "socket moved");

    evaluateAll();
    // Moving the last joint dirties every output built from the CVs, but not the world matrix,
    // which follows the socket alone.
    setCV(node, 2, {5, 5, 0, 0.5, true});
    expectDirty({TendrixSpline::arcLength, TendrixSpline::spline, TendrixSpline::boneLengths,
                 TendrixSpline::boneBezierList, TendrixSpline::splineOut, firstPhantom, lastPhantom},
                {TendrixSpline::splineWorldMatrix}, "joint moved");
    // Bent at (5, 0, 0): the rounding shortens the way.
    const double length = value(node, TendrixSpline::arcLength);
    // Joints at (0,0,0), (5,0,0) and (5,5,0) make a polyline of length 10. Rounding the right
    // angle cuts the corner, leaving a length between 9 and 10.
    EXPECT_LT(length, 10.0);
    EXPECT_GT(length, 9.0);
}

TEST_F(SplineNodeTest, BezierOutputsAreWrittenWhenRequestedAndOnlyThen)
{
    const MObject node = createSpline();
    setChain(node, threeJoints);
    // Pulls only arcLength, which must leave the bezier outputs unwritten.
    value(node, TendrixSpline::arcLength);
    MDataBlock block = cache(node);
    // No bone beziers and a zero phantom in the cache: these outputs are written only when asked
    // for.
    EXPECT_EQ(block.outputArrayValue(TendrixSpline::boneBezierList).elementCount(), 0u);
    EXPECT_EQ(block.outputValue(TendrixSpline::phantomFirstBezierControlPoint[0]).asVector(), MVector::zero);

    // Bone 1's one segment, as fitted: from the middle joint to the last, unclamped.
    MPlug bone1 = MPlug(node, TendrixSpline::boneBezierList).elementByLogicalIndex(1).child(TendrixSpline::boneBeziers);
    // Pulling one control point's x computes the bone list it belongs to.
    MPlug p1x = bone1.elementByLogicalIndex(0).child(TendrixSpline::boneControlPoint[0]).child(TendrixSpline::boneControlPointXYZ[0][0]);
    // 5.0 is the middle joint's own x, not the 4.0 where the rounded spline's bridge starts.
    EXPECT_DOUBLE_EQ(p1x.asDouble(), 5.0);
    EXPECT_EQ(bone1.evaluateNumElements(), 1u);
    // Two bones of one segment each for the three joints.
    EXPECT_EQ(MPlug(node, TendrixSpline::boneBezierList).evaluateNumElements(), 2u);
    // The phantoms come with the bone segments: the first runs from (-3, 0, 0) to the first joint.
    EXPECT_EQ(block.outputValue(TendrixSpline::phantomFirstBezierControlPoint[0]).asVector(), MVector(-3, 0, 0));
    // With the phantoms written too, the last one ends at (13, 0, 0), beyond the end joint at (10,
    // 0, 0).
    EXPECT_EQ(block.outputValue(TendrixSpline::phantomLastBezierControlPoint[3]).asVector(), MVector(13, 0, 0));

    // Asked for as a whole compound, a phantom is computed too, not just marked clean.
    const MObject fresh = createSpline("freshSpline");
    setChain(fresh, threeJoints);
    MPlug phantom(fresh, TendrixSpline::phantomLastBezier);
    // asMDataHandle pulls the whole compound; the handle has to be released with destructHandle
    // afterwards.
    MDataHandle handle = phantom.asMDataHandle();
    EXPECT_EQ(handle.child(TendrixSpline::phantomLastBezierControlPoint[1]).asVector(), MVector(11, 0, 0));
    phantom.destructHandle(handle);
    // The cache holds the computed child value, which shows the compound request stored the data
    // rather than only marking it clean.
    EXPECT_EQ(cache(fresh).outputValue(TendrixSpline::phantomLastBezierControlPoint[1]).asVector(),
              MVector(11, 0, 0));
}

TEST_F(SplineNodeTest, FailingComputesReportTheirCodeOnce)
{
    struct Case {
        const char* name;
        // Each logical index is paired with the CV to place there, so gaps and a missing index 0
        // can be set up.
        std::vector<std::pair<unsigned int, CV>> cvs;  // logical index, CV
        host::MessageKind kind;
        std::string message;
    };
    // c is a bone CV: it is not a joint and has radius 0.
    const CV j0{0, 0, 0, 0.5, true}, j1{5, 0, 0, 0.5, true}, j2{10, 0, 0, 0.5, true}, c{7, 1, 0, 0, false};
    // "gap" lacks index 2 and "fromOne" lacks index 0. "coincident" puts a joint 1e-8 from its
    // neighbour, "degenerate" gives the middle joint radius 0, and "startsWithCV" reports only a
    // numeric code in its text.
    const Case cases[] = {
        {"empty", {}, host::MessageKind::Error, "while computing empty: not enough CVs"},
        {"one", {{0, j0}}, host::MessageKind::Error, "while computing one: not enough CVs"},
        {"gap", {{0, j0}, {1, j1}, {3, j2}}, host::MessageKind::Error,
         "while computing gap: CVs indices must be continuous starting with zero."},
        {"fromOne", {{1, j0}, {2, j1}, {3, j2}}, host::MessageKind::Error,
         "while computing fromOne: CVs indices must be continuous starting with zero."},
        {"startsWithCV", {{0, c}, {1, j1}, {2, j2}}, host::MessageKind::Error,
         "while computing startsWithCV. Error code: 11"},
        {"endsWithCV", {{0, j0}, {1, j1}, {2, c}}, host::MessageKind::Error,
         "Input spline for endsWithCV does not end in a joint."},
        {"coincident", {{0, j0}, {1, j1}, {2, {5 + 1e-8, 0, 0, 0.5, true}}, {3, j2}}, host::MessageKind::Error,
         "while computing coincident: joints cannot be coincident with adjacent joints or bone CVs."},
        {"degenerate", {{0, j0}, {1, {5, 0, 0, 0, true}}, {2, j2}}, host::MessageKind::Error,
         "Degenerate spline in degenerate: two adjacent bezier control points are coincident."},
        // CVs that are not finite, or so far out that lengths overflow, make no spline either.
        {"infinite", {{0, j0}, {1, {HUGE_VAL, 0, 0, 0.5, true}}, {2, j2}}, host::MessageKind::Error,
         "Degenerate spline in infinite: two adjacent bezier control points are coincident."},
        {"farAway", {{0, j0}, {1, {1e300, 0, 0, 0.5, true}}, {2, j2}}, host::MessageKind::Error,
         "Degenerate spline in farAway: two adjacent bezier control points are coincident."},
        {"nanRadius", {{0, j0}, {1, {5, 0, 0, std::nan(""), true}}, {2, j2}}, host::MessageKind::Error,
         "Degenerate spline in nanRadius: two adjacent bezier control points are coincident."},
    };
    for (const Case& k : cases) {
        // The log is cleared per case, so the count below covers only this node's messages.
        host::clearMessageLog();
        // Named after the case because the name appears in the expected text.
        const MObject node = createSpline(k.name);
        for (const auto& cv : k.cvs) setCV(node, cv.first, cv.second);
        // The first pull fails and logs the message.
        value(node, TendrixSpline::arcLength);
        // The same failure again is not shown a second time; no spline is published.
        MPlug(node, TendrixSpline::jointSocketWorldMatrix).setValue(MMatrix());
        EXPECT_EQ(publishedSpline(node), nullptr) << k.name;
        const auto log = messages();
        // Exactly one message per case: the first failure is shown, the repeat is not.
        ASSERT_EQ(log.size(), 1u) << k.name;
        EXPECT_EQ(log[0].kind, k.kind) << k.name;
        EXPECT_EQ(log[0].text, k.message);
    }
}

TEST_F(SplineNodeTest, ARepeatedFailureIsShownAgainAfterTheQuietTime)
{
    const MObject node = createSpline("quiet");
    // A lone CV, so every compute fails the same way, with not enough CVs.
    setCV(node, 0, {0, 0, 0, 0.5, true});
    auto fail = [&](unsigned int count) {
        // A new radius on each call changes the input and dirties the node, so every value()
        // really recomputes and fails again.
        MPlug(node, TendrixSpline::cvs).elementByLogicalIndex(0).child(TendrixSpline::cvRadius).setValue(0.1 * count);
        value(node, TendrixSpline::arcLength);
    };
    // Ten failures with one code give one message.
    for (unsigned int i = 0; i < 10; ++i) fail(i);
    EXPECT_EQ(messages().size(), 1u);
    // Past the quiet time, the same failure is shown a second time.
    advanceMessageClock(MessageThrottle::kQuietMilliseconds + 1);
    fail(20);
    EXPECT_EQ(messages().size(), 2u);
    // A different code is shown at once.
    setCV(node, 2, {10, 0, 0, 0.5, false});
    setCV(node, 1, {5, 0, 0, 0.5, true});
    value(node, TendrixSpline::arcLength);
    ASSERT_EQ(messages().size(), 3u);
    // The node name "quiet" appears in the text.
    EXPECT_EQ(messages()[2].text, "Input spline for quiet does not end in a joint.");
}

TEST_F(SplineNodeTest, ChainWithBoneCVsGroupsThemIntoBones)
{
    const MObject node = createSpline();
    // Joints at x 0, 5 and 10, with one bone CV inside each bone.
    setChain(node, {{0, 0, 0, 0.5, true}, {2, 1, 0, 0, false}, {5, 0, 0, 0.5, true}, {7, 1, 0, 0, false},
                    {10, 0, 0, 0.5, true}});
    // Five spline elements for the five CVs.
    EXPECT_EQ(MPlug(node, TendrixSpline::spline).evaluateNumElements(), 5u);
    // Bone CVs add no bones: there are still two, one per pair of adjacent joints.
    EXPECT_EQ(MPlug(node, TendrixSpline::boneLengths).evaluateNumElements(), 2u);
    // The first bone's two segments run through its bone CV.
    EXPECT_EQ(MPlug(node, TendrixSpline::boneBezierList).elementByLogicalIndex(0).child(TendrixSpline::boneBeziers)
                  .evaluateNumElements(), 2u);
    const C_PIECEWISE_SPLINE* s = publishedSpline(node);
    ASSERT_NE(s, nullptr);
    // One frame record per CV.
    ASSERT_EQ(s->num_frame_data, 5);
    const double params[] = {0, 0.2, 0.5, 0.8, 1};
    // The five CVs sit at parameters 0, 0.2, 0.5, 0.8 and 1, checked to 1e-12.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(s->frame_data_list[i].param, params[i], 1e-12);
    // The record for the bone CV at index 1 is marked as not a joint.
    EXPECT_EQ(s->frame_data_list[1].is_joint, 0);
}

// A chain and its socket under a uniform scale k: each CV's radius is a length in its own
// space, so the spline, held in the socket's space, is the unscaled chain's, its length k times.
TEST_F(SplineNodeTest, AUniformlyScaledChainPublishesTheSplineOfItsUnscaledCopy)
{
    struct TurnedCV {
        CV cv;
        // Euler angles for the CV's rotation, in radians, as MEulerRotation takes them.
        double rx, ry, rz;
    };
    const std::vector<TurnedCV> chain = {{{0, 0, 0, 0.5, true}, 0.1, 0.2, 0.3},
                                         {{4, 0, 0, 1.2, true}, 0.0, 0.4, -0.5},
                                         {{6, 1, 0, 0.3, false}, 0.3, 0.0, 0.2},
                                         {{8, 2, 0, 0.9, true}, -0.2, 0.1, 0.7},
                                         {{10, 5, 1, 0.5, true}, 0.5, -0.3, 0.0}};
    // Multiplies the first three columns of every row by k, which is m times a uniform scale k
    // about the origin: the rotation rows gain scale k and the translation row is scaled by k as
    // well.
    auto scaledBy = [](MMatrix m, double k) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) m(r, c) *= k;
        return m;
    };
    // Builds one node from the chain, with every CV matrix and the socket scaled by k.
    auto place = [&](const char* name, double k) {
        const MObject node = createSpline(name);
        for (unsigned int i = 0; i < chain.size(); ++i) {
            MMatrix m = MEulerRotation(chain[i].rx, chain[i].ry, chain[i].rz).asMatrix();
            m(3, 0) = chain[i].cv.x;
            m(3, 1) = chain[i].cv.y;
            m(3, 2) = chain[i].cv.z;
            EXPECT_EQ(cvPlug(node, i, TendrixSpline::cvMatrix).setValue(scaledBy(m, k)), MS::kSuccess);
            // Radii stay unscaled because each is a length in its CV's own, now scaled, space.
            EXPECT_EQ(cvPlug(node, i, TendrixSpline::cvRadius).setValue(chain[i].cv.radius), MS::kSuccess);
            EXPECT_EQ(cvPlug(node, i, TendrixSpline::cvIsJoint).setValue(chain[i].cv.joint), MS::kSuccess);
        }
        MMatrix socket = MEulerRotation(0.2, -0.1, 0.4).asMatrix();
        socket(3, 0) = 1;
        socket(3, 1) = -2;
        socket(3, 2) = 0.5;
        EXPECT_EQ(MPlug(node, TendrixSpline::jointSocketWorldMatrix).setValue(scaledBy(socket, k)), MS::kSuccess);
        return node;
    };

    const MObject reference = place("reference", 1.0);
    const C_PIECEWISE_SPLINE* expected = publishedSpline(reference);
    ASSERT_NE(expected, nullptr);
    const double length = value(reference, TendrixSpline::arcLength);
    for (const double k : {0.5, 2.0, 3.0}) {
        // Names scaledBy5, scaledBy20 and scaledBy30 come from k times 10, giving one unique node
        // per k.
        const std::string name = "scaledBy" + std::to_string(static_cast<int>(k * 10));
        const MObject node = place(name.c_str(), k);
        const C_PIECEWISE_SPLINE* s = publishedSpline(node);
        ASSERT_NE(s, nullptr) << k;
        ASSERT_EQ(s->num_beziers, expected->num_beziers) << k;
        for (int i = 0; i < s->num_beziers; ++i) {
            const C_POINT* got[] = {&s->beziers[i].p1, &s->beziers[i].p2, &s->beziers[i].p3, &s->beziers[i].p4};
            const C_POINT* want[] = {&expected->beziers[i].p1, &expected->beziers[i].p2, &expected->beziers[i].p3,
                                     &expected->beziers[i].p4};
            for (int p = 0; p < 4; ++p) {
                // Every control point must match the reference to 1e-9, since both are expressed
                // in the socket's space, which scales with the chain.
                EXPECT_NEAR(got[p]->x, want[p]->x, 1e-9) << k << ", segment " << i << ", point " << p + 1;
                EXPECT_NEAR(got[p]->y, want[p]->y, 1e-9) << k << ", segment " << i << ", point " << p + 1;
                EXPECT_NEAR(got[p]->z, want[p]->z, 1e-9) << k << ", segment " << i << ", point " << p + 1;
            }
        }
        // arcLength is in world units and grows by k: for k = 2 it is twice the reference length.
        EXPECT_NEAR(value(node, TendrixSpline::arcLength), k * length, 1e-9) << k;
    }
    // No scale raised a message.
    EXPECT_TRUE(messages().empty());
}

TEST_F(SplineNodeTest, AttributesCarryTheirNamesKindsAndFlags)
{
    struct Case {
        const MObject* attribute;
        const char* longName;
        const char* shortName;
        bool array, writable, storable;
    };
    // Compound control points are writable and storable while their single X, Y and Z children are
    // not; the computed outputs are neither.
    const Case cases[] = {
        {&TendrixSpline::cvRadius, "cvRadius", "cr", false, true, true},
        {&TendrixSpline::cvTwist, "cvTwist", "ct", false, true, true},
        {&TendrixSpline::cvBulge, "cvBulge", "cvb", false, true, true},
        {&TendrixSpline::cvMatrix, "cvMatrix", "cm", false, true, true},
        {&TendrixSpline::cvAxis, "cvAxis", "ca", false, true, true},
        {&TendrixSpline::cvIsJoint, "cvIsJoint", "cij", false, true, true},
        {&TendrixSpline::cvInheritTwist, "cvInheritTwist", "cit", false, true, true},
        {&TendrixSpline::cvUseTransformTwist, "cvUseTransformTwist", "cutt", false, true, true},
        {&TendrixSpline::cvs, "cvs", "cvs", true, true, true},
        {&TendrixSpline::jointSocketWorldMatrix, "jointSocketWorldMatrix", "jswm", false, true, true},
        {&TendrixSpline::arcLength, "arcLength", "arcl", false, false, false},
        {&TendrixSpline::boneLengths, "boneLengths", "bls", true, false, false},
        {&TendrixSpline::boneControlPoint[3], "boneControlPoint4", "bcp4", false, true, true},
        {&TendrixSpline::boneControlPointXYZ[3][2], "boneControlPoint4Z", "bcp4z", false, false, false},
        {&TendrixSpline::boneBeziers, "boneBeziers", "bbzs", true, false, false},
        {&TendrixSpline::boneBezierList, "boneBezierList", "bbzl", true, false, false},
        {&TendrixSpline::splineControlPoint[0], "splineControlPoint1", "scp1", false, true, true},
        {&TendrixSpline::spline, "spline", "sp", true, false, false},
        {&TendrixSpline::splineWorldMatrix, "splineWorldMatrix", "swm", false, false, false},
        {&TendrixSpline::phantomFirstBezierControlPoint[1], "phantomFirstBezierControlPoint2", "pfbcp2", false, true,
         true},
        {&TendrixSpline::phantomFirstBezier, "phantomFirstBezier", "pfbp", false, false, false},
        {&TendrixSpline::phantomLastBezierControlPointXYZ[0][1], "phantomLastBezierControlPoint1Y", "plbcp1y", false,
         false, false},
        {&TendrixSpline::phantomLastBezier, "phantomLastBezier", "plbp", false, false, false},
        {&TendrixSpline::splineOut, "splineOut", "so", false, false, false},
    };
    for (const Case& c : cases) {
        MFnAttribute fn(*c.attribute);
        EXPECT_EQ(std::string(fn.name().asChar()), c.longName);
        EXPECT_EQ(std::string(fn.shortName().asChar()), c.shortName) << c.longName;
        EXPECT_EQ(fn.isArray(), c.array) << c.longName;
        EXPECT_EQ(fn.isWritable(), c.writable) << c.longName;
        EXPECT_EQ(fn.isStorable(), c.storable) << c.longName;
    }
    // cvAxis is shown in the channel box but is not keyable; cvRadius is keyable.
    EXPECT_TRUE(MFnAttribute(TendrixSpline::cvAxis).isChannelBoxFlagSet());
    EXPECT_FALSE(MFnAttribute(TendrixSpline::cvAxis).isKeyable());
    EXPECT_TRUE(MFnAttribute(TendrixSpline::cvRadius).isKeyable());
    EXPECT_TRUE(MFnAttribute(TendrixSpline::spline).usesArrayDataBuilder());
    // Counts every attribute of the node, inherited ones included, so adding or removing any
    // attribute changes this number.
    EXPECT_EQ(MFnDependencyNode(createSpline()).attributeCount(), 83u);

    const MObject node = createSpline("defaults");
    // Defaults read from an element that was never set: bulge 1.0, axis 0 and an identity matrix.
    EXPECT_EQ(cvPlug(node, 0, TendrixSpline::cvBulge).asDouble(), 1.0);
    EXPECT_EQ(cvPlug(node, 0, TendrixSpline::cvAxis).asShort(), 0);
    MMatrix m;
    cvPlug(node, 0, TendrixSpline::cvMatrix).getValue(m);
    EXPECT_EQ(m, MMatrix::identity);
}

// Foreign callers name spline data by handle or by address and get a copy of its record that
// is theirs until they release it, whatever becomes of the data; the handle of data that is
// gone finds nothing, even when a new value takes the old one's memory.
TEST_F(SplineNodeTest, SplineDataSharesItsRecordAndHandsOutCopies)
{
    const MObject node = createSpline();
    setChain(node, threeJoints);
    // held keeps the published value alive until it is cleared below.
    MObject held = MPlug(node, TendrixSpline::splineOut).asMObject();
    TendrixSplineData* data = dynamic_cast<TendrixSplineData*>(MFnPluginData(held).data());
    ASSERT_NE(data, nullptr);
    // Turns the integer handle into a pointer, because the lookup takes handles and addresses
    // through the same parameter.
    auto name = [](const TendrixSplineData& d) { return reinterpret_cast<const void*>(d.handle()); };

    C_PIECEWISE_SPLINE* byHandle = nullptr;
    C_PIECEWISE_SPLINE* byAddress = nullptr;
    ASSERT_EQ(get_piecewise_spline_from_spline_data(&byHandle, name(*data)), 0);
    ASSERT_EQ(get_piecewise_spline_from_spline_data(&byAddress, data), 0);
    // Each result is a deep copy, with its own struct, bezier array and point cache, yet equal in
    // value to the source.
    for (const C_PIECEWISE_SPLINE* out : {byHandle, byAddress}) {
        ASSERT_NE(out, nullptr);
        EXPECT_NE(out, data->spline());
        EXPECT_NE(out->beziers, data->spline()->beziers);
        EXPECT_NE(out->point_cache, data->spline()->point_cache);
        EXPECT_EQ(splines_equal(out, data->spline()), 1);
    }
    // Two lookups give two separate copies, each to be freed on its own.
    EXPECT_NE(byHandle, byAddress);
    // Room for 16 hex digits plus the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(data->handle()));
    // handleText is the handle written as 16 upper-case, zero-padded hex digits.
    EXPECT_EQ(data->handleText(), MString(text));

    {
        // A copy of the data shares the record (the same spline pointer) but gets a handle of its
        // own.
        TendrixSplineData copy;
        copy.copy(*data);
        EXPECT_EQ(copy.spline(), data->spline());
        EXPECT_NE(copy.handle(), data->handle());
        C_PIECEWISE_SPLINE* out = nullptr;
        // The copy's own handle finds the same record.
        ASSERT_EQ(get_piecewise_spline_from_spline_data(&out, name(copy)), 0);
        EXPECT_EQ(splines_equal(out, data->spline()), 1);
        free_buffer(out);
    }
    EXPECT_EQ(data->spline()->num_beziers, 3);  // the copy's end left the record alone

    // A record outlives the data it came from while a copy holds it; a handed-out copy
    // outlives both.
    auto* copy = static_cast<TendrixSplineData*>(TendrixSplineData::creator());
    copy->copy(*data);
    // Drops the test's hold on the published value.
    held = MObject();
    // Changing a CV input dirties splineOut.
    MPlug(node, TendrixSpline::cvs).elementByLogicalIndex(2).child(TendrixSpline::cvMatrix).setValue(MMatrix());
    publishedSpline(node);  // the node publishes a new value, the old one goes
    // The heap copy still holds the old three-segment record.
    EXPECT_EQ(copy->spline()->num_beziers, 3);
    // The handed-out copies still equal the record after the data they came from is gone.
    EXPECT_EQ(splines_equal(byHandle, copy->spline()), 1);
    EXPECT_EQ(splines_equal(byAddress, byHandle), 1);
    free_buffer(byHandle);
    free_buffer(byAddress);
    free_buffer(byAddress);  // released already: left alone

    // Data with no record: lookups by its handle and by its address both succeed with a null
    // result.
    TendrixSplineData empty;
    for (const void* emptyName : {name(empty), static_cast<const void*>(&empty)}) {
        // out starts non-null, so the check below shows it was overwritten with null.
        C_PIECEWISE_SPLINE* out = reinterpret_cast<C_PIECEWISE_SPLINE*>(&empty);
        ASSERT_EQ(get_piecewise_spline_from_spline_data(&out, emptyName), 0);
        EXPECT_EQ(out, nullptr);
    }

    // Handles and addresses of data that is gone, and addresses of anything else, are refused
    // without being read; so is a call without an output.
    const void* gone = name(*copy);
    const void* goneAddress = copy;
    delete copy;
    // A pointer to itself, which no lookup could return, used to detect any write to out.
    C_PIECEWISE_SPLINE* untouched = reinterpret_cast<C_PIECEWISE_SPLINE*>(&untouched);
    C_PIECEWISE_SPLINE* out = untouched;
    EXPECT_EQ(get_piecewise_spline_from_spline_data(&out, goneAddress), MISSING_DATA_ERROR);
    auto* reused = new TendrixSplineData();  // may well take the freed memory
    // reused gets a record, so a lookup that matched the stale handle by memory would find data
    // and fail the next check.
    reused->copy(*dynamic_cast<TendrixSplineData*>(MFnPluginData(MPlug(node, TendrixSpline::splineOut).asMObject()).data()));
    EXPECT_EQ(get_piecewise_spline_from_spline_data(&out, gone), MISSING_DATA_ERROR);
    // The addresses of a node object and of the output pointer are not spline data.
    EXPECT_EQ(get_piecewise_spline_from_spline_data(&out, &node), MISSING_DATA_ERROR);
    EXPECT_EQ(get_piecewise_spline_from_spline_data(&out, &out), MISSING_DATA_ERROR);
    EXPECT_EQ(get_piecewise_spline_from_spline_data(&out, nullptr), MISSING_DATA_ERROR);
    // A null output pointer is refused even with a valid handle.
    EXPECT_EQ(get_piecewise_spline_from_spline_data(nullptr, name(*reused)), MISSING_DATA_ERROR);
    // No refused call wrote to out.
    EXPECT_EQ(out, untouched);
    delete reused;
}

TEST_F(SplineNodeTest, ReadersTakeAPrivateCopyOrAShareOfTheSplineInput)
{
    MObject readerNode = MFnDependencyNode().create("SplineReader", "reader");
    auto* reader = static_cast<SplineReader*>(MFnDependencyNode(readerNode).userNode());
    // A zeroed record adopted into a SplinePtr, so both members start non-null and recognizable.
    const SplinePtr before = adoptSpline(static_cast<C_PIECEWISE_SPLINE*>(calloc(1, sizeof(C_PIECEWISE_SPLINE))));
    reader->copy = reader->share = before;
    MPlug(readerNode, SplineReader::splineIn).setValue(MObject::kNullObj);
    // Pulling done runs compute with the null input.
    MPlug(readerNode, SplineReader::done).asDouble();
    EXPECT_EQ(reader->copyCode, MISSING_DATA_ERROR);
    EXPECT_EQ(reader->shareCode, MISSING_DATA_ERROR);
    // On failure, both readers leave their outputs as they were.
    EXPECT_EQ(reader->copy, before);
    EXPECT_EQ(reader->share, before);

    const MObject node = createSpline();
    setChain(node, threeJoints);
    MDGModifier modifier;
    // The connection feeds the published spline to the reader's input.
    ASSERT_EQ(modifier.connect(MPlug(node, TendrixSpline::splineOut), MPlug(readerNode, SplineReader::splineIn)),
              MS::kSuccess);
    ASSERT_EQ(modifier.doIt(), MS::kSuccess);
    MPlug(readerNode, SplineReader::done).asDouble();
    ASSERT_EQ(reader->copyCode, 0);
    ASSERT_EQ(reader->shareCode, 0);
    const C_PIECEWISE_SPLINE* source = publishedSpline(node);
    // The share is the published record itself.
    EXPECT_EQ(reader->share.get(), source);
    const C_PIECEWISE_SPLINE* copy = reader->copy.get();
    // The copy is a separate record, equal in value, with every buffer its own; only sizes such as
    // point_cache_size match.
    ASSERT_NE(copy, source);
    EXPECT_TRUE(splines_equal(copy, source));
    EXPECT_NE(copy->beziers, source->beziers);
    EXPECT_NE(copy->beziers[0].reverse_length_cache, source->beziers[0].reverse_length_cache);
    EXPECT_NE(copy->point_cache, source->point_cache);
    EXPECT_NE(copy->frame_data_list, source->frame_data_list);
    EXPECT_NE(copy->frame_cache, source->frame_cache);
    EXPECT_NE(copy->volume_tree.tree, source->volume_tree.tree);
    EXPECT_EQ(copy->point_cache_size, source->point_cache_size);
}

}  // namespace
