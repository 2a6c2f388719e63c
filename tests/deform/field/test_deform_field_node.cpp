// The deform-field node through the host: a three-joint chain drives spline nodes, whose
// splines feed a bind-mode and a current-mode deform-field node.
#include "test_deform_field_fixture.h"

#include "plugin/shell/MessageThrottle.h"

#include <maya/MPoint.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

// A turn about the x axis (the bones' axis on the chain below).
MMatrix rollX(double angle)
{
    // MMatrix starts as the identity, and rows 1 and 2 turn y towards z. With angle pi/2, the
    // point (0, 1, 0) times this matrix is (0, 0, 1).
    MMatrix m;
    m(1, 1) = std::cos(angle);
    m(1, 2) = std::sin(angle);
    m(2, 1) = -std::sin(angle);
    m(2, 2) = std::cos(angle);
    return m;
}

// A quarter turn about z, then a shift: a rigid placement with exact entries.
MMatrix rigidMove()
{
    // Rows 0 and 1 send x to y and y to -x, and row 3 adds (3, -2, 7). The joint at (5, 0, 0)
    // therefore lands at (0, 5, 0) + (3, -2, 7) = (3, 3, 7).
    MMatrix m;
    m(0, 0) = 0;
    m(0, 1) = 1;
    m(1, 0) = -1;
    m(1, 1) = 0;
    m(3, 0) = 3;
    m(3, 1) = -2;
    m(3, 2) = 7;
    return m;
}

// Cross sections of a bind field around the fixture's chain at the default settings.
const int kSections = 49;

class DeformFieldNodeTest : public DeformFieldTest {
protected:
    // Places the chain: joint i at its own matrix, then the whole chain (joints and socket)
    // by `placement`.
    static void placeChain(const MObject& spline, const MMatrix (&jointMatrices)[3], const MMatrix& placement)
    {
        for (unsigned int i = 0; i < 3; ++i)
            ASSERT_EQ(cvPlug(spline, i, TendrixSpline::cvMatrix).setValue(jointMatrices[i] * placement), MS::kSuccess);
        // The socket takes the placement alone, so a placement with the rest joint matrices moves
        // the whole chain rigidly.
        ASSERT_EQ(MPlug(spline, TendrixSpline::jointSocketWorldMatrix).setValue(placement), MS::kSuccess);
    }

    static void bindPose(MMatrix (&joints)[3])
    {
        // Each joint goes back to its rest position from the fixture, with no rotation.
        for (int i = 0; i < 3; ++i) joints[i] = translation(kChainX[i], 0, 0);
    }

    static std::vector<MMatrix> matrices(const MObject& node, const MObject& attribute)
    {
        MPlug plug(node, attribute);
        std::vector<MMatrix> values;
        for (unsigned int i = 0, n = plug.evaluateNumElements(); i < n; ++i) {
            MMatrix m;
            // Every element must read back as a matrix; the loop still collects the rest if one
            // fails.
            EXPECT_EQ(plug.elementByLogicalIndex(i).getValue(m), MS::kSuccess);
            values.push_back(m);
        }
        return values;
    }

    static std::vector<host::Message> messages() { return host::messageLog(); }
};

void expectMatrixNear(const MMatrix& a, const MMatrix& b, double tolerance, const std::string& what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a(i, j), b(i, j), tolerance) << what << " (" << i << ", " << j << ")";
}

TEST_F(DeformFieldNodeTest, CurrentFieldEqualsBindFieldAtTheBindPose)
{
    createRig();
    const FieldValue bind = fieldValue(bindField_);
    const FieldValue current = fieldValue(currentField_);
    ASSERT_NE(bind.data, nullptr);
    ASSERT_NE(current.data, nullptr);
    EXPECT_EQ(bind.data->invalid, 0);
    EXPECT_EQ(current.data->invalid, 0);
    // Both fields were built on the chains as they are now, not carried over from an earlier
    // build.
    EXPECT_EQ(bind.data->rebuilt, 1);
    EXPECT_EQ(current.data->rebuilt, 1);

    // Five evenly spaced cross sections per unit of spline at radius 1 (the rounded middle
    // joint makes the spline a little shorter than 10), bone params 0 .. 2.
    const Ostreval_Cylinder& b = *bind.data->field;
    const Ostreval_Cylinder& c = *current.data->field;
    const double length = MPlug(bindChain_, TendrixSpline::arcLength).asDouble();
    // ASSERT, because every index below depends on this count.
    ASSERT_EQ(b.cross_sections, static_cast<int>(length * 5.0));
    EXPECT_EQ(b.cross_sections, kSections);
    EXPECT_EQ(b.radial_sections, 8);
    const std::vector<double> params = bindDataOut(bindField_);
    ASSERT_EQ(params.size(), static_cast<size_t>(kSections));
    // Bone params run from 0 at the first joint to 2 at the end of the second bone.
    EXPECT_EQ(params.front(), 0.0);
    EXPECT_NEAR(params.back(), 2.0, 1e-12);
    // The current field republishes the bind params it consumed, unchanged.
    EXPECT_EQ(bindDataOut(currentField_), params);
    EXPECT_EQ(b.spline, bind.data->spline.get());
    EXPECT_EQ(c.spline, current.data->spline.get());

    ASSERT_EQ(c.cross_sections, b.cross_sections);
    ASSERT_EQ(c.radial_sections, b.radial_sections);
    // Nodes are compared in world space through the fixture, which also covers a current field
    // carried by a placement.
    for (int i = 0; i < get_lattice_node_count(&b); ++i) {
        const C_POINT p = worldNodePosition(*bind.data, i);
        const C_POINT q = worldNodePosition(*current.data, i);
        EXPECT_NEAR(p.x, q.x, 1e-9) << "node " << i;
        EXPECT_NEAR(p.y, q.y, 1e-9) << "node " << i;
        EXPECT_NEAR(p.z, q.z, 1e-9) << "node " << i;
    }
    // The chain is straight and untwisted: no twist at its joints, frames along +x.
    const std::vector<double> twists = doubles(currentField_, TendrixDeformField::jointTwistAdjustments);
    ASSERT_EQ(twists.size(), 3u);
    for (double t : twists) EXPECT_NEAR(t, 0.0, 1e-9);
    const std::vector<MMatrix> frames = matrices(currentField_, TendrixDeformField::jointRMFs);
    ASSERT_EQ(frames.size(), 3u);
    // translation(0, 0, 0) is the identity, so each frame must have its axes on the world axes and
    // no translation.
    for (int i = 0; i < 3; ++i) expectMatrixNear(frames[i], translation(0, 0, 0), 1e-6, "frame " + std::to_string(i));
    // A valid build writes nothing to the host's message log.
    EXPECT_TRUE(messages().empty());
}

TEST_F(DeformFieldNodeTest, RigidMoveReusesTheFieldWithItsPlacement)
{
    createRig();
    const FieldValue before = fieldValue(currentField_);
    ASSERT_NE(before.data, nullptr);
    const std::vector<MMatrix> framesBefore = matrices(currentField_, TendrixDeformField::jointRMFs);
    std::vector<C_POINT> positionsBefore;
    // Positions are taken at rest, from the field as first built.
    for (int i = 0; i < get_lattice_node_count(before.data->field.get()); ++i)
        positionsBefore.push_back(worldNodePosition(*before.data, i));

    MMatrix joints[3];
    bindPose(joints);
    const MMatrix move = rigidMove();
    // The chain keeps its rest shape and only moves rigidly.
    placeChain(currentChain_, joints, move);

    const FieldValue after = fieldValue(currentField_);
    ASSERT_NE(after.data, nullptr);
    EXPECT_EQ(after.data->invalid, 0);
    // A rigid move does not rebuild. The value keeps the earlier field and spline records,
    // compared below as shared pointers, and only its placement changes.
    EXPECT_EQ(after.data->rebuilt, 0);
    EXPECT_EQ(after.data->field, before.data->field);
    EXPECT_EQ(after.data->spline, before.data->spline);
    for (size_t i = 0; i < positionsBefore.size(); ++i) {
        const C_POINT p = worldNodePosition(*after.data, static_cast<int>(i));
        // Expected positions are the earlier world positions times the move, with the point on the
        // left.
        const MPoint expected = MPoint(positionsBefore[i].x, positionsBefore[i].y, positionsBefore[i].z) * move;
        EXPECT_NEAR(p.x, expected.x, 1e-9) << "node " << i;
        EXPECT_NEAR(p.y, expected.y, 1e-9) << "node " << i;
        EXPECT_NEAR(p.z, expected.z, 1e-9) << "node " << i;
    }
    // The joint frames move with the chain; the twists stay.
    const std::vector<MMatrix> framesAfter = matrices(currentField_, TendrixDeformField::jointRMFs);
    ASSERT_EQ(framesAfter.size(), 3u);
    for (int i = 0; i < 3; ++i)
        expectMatrixNear(framesAfter[i], framesBefore[i] * move, 1e-9, "frame " + std::to_string(i));
    for (double t : doubles(currentField_, TendrixDeformField::jointTwistAdjustments)) EXPECT_NEAR(t, 0.0, 1e-9);

    // Moving on keeps carrying the first build.
    placeChain(currentChain_, joints, translation(0, 0, -4));
    const FieldValue again = fieldValue(currentField_);
    EXPECT_EQ(again.data->rebuilt, 0);
    EXPECT_EQ(again.data->field, before.data->field);
    EXPECT_NEAR(again.data->placement.translation.z, -4.0, 1e-12);
}

TEST_F(DeformFieldNodeTest, BendRebuildsAndTwistFollowsTheJoints)
{
    createRig();
    const FieldValue before = fieldValue(currentField_);
    ASSERT_NE(before.data, nullptr);

    // The second bone swings up by a quarter turn.
    MMatrix joints[3];
    bindPose(joints);
    // The end joint moves from (10, 0, 0) to (5, 5, 0), so the second bone, still 5 long, now
    // points along +y.
    joints[2] = translation(5, 5, 0);
    placeChain(currentChain_, joints, MMatrix());
    const FieldValue bent = fieldValue(currentField_);
    ASSERT_NE(bent.data, nullptr);
    // The shape changed, so the field is rebuilt, yet it keeps the 49 cross sections of the bind
    // data.
    EXPECT_EQ(bent.data->rebuilt, 1);
    EXPECT_NE(bent.data->field, before.data->field);
    EXPECT_EQ(bent.data->field->cross_sections, kSections);  // the bind field's layout
    // The last cross section's base position sits at the moved end joint, (5, 5).
    const C_POINT& end = bent.data->field->bindings[kSections - 1].base_position;
    EXPECT_NEAR(end.x, 5.0, 1e-6);
    EXPECT_NEAR(end.y, 5.0, 1e-6);

    // Rolling the joints about the bones carries the field's twist with them.
    struct Case {
        double middleRoll, endRoll;
    };
    for (const Case& c : {Case{0.0, 0.6}, Case{0.4, -0.3}}) {
        bindPose(joints);
        // The roll is the left factor, so each joint turns about its own x axis before its
        // translation, and the joint positions stay put.
        joints[1] = rollX(c.middleRoll) * joints[1];
        joints[2] = rollX(c.endRoll) * joints[2];
        placeChain(currentChain_, joints, MMatrix());
        const std::vector<double> twists = doubles(currentField_, TendrixDeformField::jointTwistAdjustments);
        ASSERT_EQ(twists.size(), 3u);
        // The first joint is never rolled, so its twist stays 0 in both cases.
        EXPECT_NEAR(twists[0], 0.0, 1e-6);
        // A rolled joint's twist equals its roll within 1e-3, for example 0.4 and then -0.3 in the
        // second case.
        EXPECT_NEAR(twists[1], c.middleRoll, 1e-3) << c.middleRoll << " " << c.endRoll;
        EXPECT_NEAR(twists[2], c.endRoll, 1e-3) << c.middleRoll << " " << c.endRoll;
    }
}

// Sets an input that every output depends on to a new value, so the next read computes again.
void touch(const MObject& field)
{
    // Each call adds one more, so repeated touches keep raising spread.
    MPlug spread(field, TendrixDeformField::settings[DEFORM_FIELD_SETTING_SPREAD]);
    ASSERT_EQ(spread.setValue(spread.asInt() + 1), MS::kSuccess);
}

TEST_F(DeformFieldNodeTest, MissingSplineWarnsAndPublishesAnInvalidField)
{
    const MObject field = create(TendrixDeformField::typeName, "lonelyField");
    // Even a failed compute publishes a value, flagged invalid and holding no field.
    const FieldValue value = fieldValue(field);
    ASSERT_NE(value.data, nullptr);
    EXPECT_EQ(value.data->invalid, 1);
    EXPECT_EQ(value.data->field, nullptr);
    const std::vector<host::Message> log = messages();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, host::MessageKind::Warning);
    // With no radius connection involved, the warning names the field node itself.
    EXPECT_EQ(log[0].text, "Trying to compute lonelyField when it has no spline input data.");
}

// A zero radius can only arrive through a connection (the attribute's minimum is 0.001); the
// warning names the node that drives it. The invalid value is written on every failure,
// whether its message shows or is held back.
TEST_F(DeformFieldNodeTest, InvalidFieldIsWrittenWhetherTheMessageShowsOrNot)
{
    createRig();
    const MObject driver = create(TendrixSpline::typeName, "radiusDriver");
    const MPlug driverRadius = cvPlug(driver, 0, TendrixSpline::cvRadius);
    ASSERT_EQ(MPlug(driverRadius).setValue(0.8), MS::kSuccess);
    // The current field's radius now comes from another spline node's cv radius.
    connect(driverRadius, MPlug(currentField_, TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIUS]));
    const FieldValue good = fieldValue(currentField_);
    ASSERT_NE(good.data, nullptr);
    EXPECT_EQ(good.data->invalid, 0);
    // The driven value, 0.8, reaches the built field unchanged.
    EXPECT_EQ(good.data->field->radius, 0.8);

    ASSERT_EQ(MPlug(driverRadius).setValue(0.0), MS::kSuccess);
    const FieldValue shown = fieldValue(currentField_);
    ASSERT_NE(shown.data, nullptr);
    EXPECT_EQ(shown.data->invalid, 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].kind, host::MessageKind::Warning);
    // With a connected radius, the warning names the driving node, not the field.
    EXPECT_EQ(messages()[0].text, "radiusDriver has a radius of 0. Please set it to an appropriate value.");

    touch(currentField_);
    const FieldValue repeated = fieldValue(currentField_);
    ASSERT_NE(repeated.data, nullptr);
    // A new value object is published on each failed compute, even while its message is held back.
    EXPECT_NE(repeated.data, shown.data);  // written anew, quietly
    EXPECT_EQ(repeated.data->invalid, 1);
    // The same failure within the quiet period adds no message.
    EXPECT_EQ(messages().size(), 1u);

    // Once the quiet period has passed, the same failure shows again.
    advanceMessageClock(MessageThrottle::kQuietMilliseconds + 1);
    touch(currentField_);
    const FieldValue again = fieldValue(currentField_);
    ASSERT_NE(again.data, nullptr);
    EXPECT_NE(again.data, shown.data);
    EXPECT_EQ(again.data->invalid, 1);
    EXPECT_EQ(messages().size(), 2u);

    // Disconnected, the radius keeps its zero and the node names itself.
    MDGModifier modifier;
    ASSERT_EQ(modifier.disconnect(driverRadius,
                                  MPlug(currentField_, TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIUS])),
              MS::kSuccess);
    ASSERT_EQ(modifier.doIt(), MS::kSuccess);
    advanceMessageClock(MessageThrottle::kQuietMilliseconds + 1);
    // The clock passes the quiet period again, and touch makes the node compute after the
    // disconnect.
    touch(currentField_);
    EXPECT_EQ(fieldValue(currentField_).data->invalid, 1);
    ASSERT_EQ(messages().size(), 3u);
    // Without a connection, the node names itself.
    EXPECT_EQ(messages()[2].text, "currentField has a radius of 0. Please set it to an appropriate value.");
}

// A NaN or infinite radius has no lattice either: refused as a radius of 0 is.
TEST_F(DeformFieldNodeTest, NonFiniteRadiiAreRefusedLikeZero)
{
    createRig();
    const MObject driver = create(TendrixSpline::typeName, "radiusDriver");
    const MPlug driverRadius = cvPlug(driver, 0, TendrixSpline::cvRadius);
    connect(driverRadius, MPlug(currentField_, TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIUS]));
    // NaN, +inf and -inf in turn. Clearing the log and passing the quiet period lets each one's
    // warning show.
    for (const double radius : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        host::clearMessageLog();
        advanceMessageClock(MessageThrottle::kQuietMilliseconds + 1);
        ASSERT_EQ(MPlug(driverRadius).setValue(radius), MS::kSuccess);
        const FieldValue value = fieldValue(currentField_);
        ASSERT_NE(value.data, nullptr) << radius;
        EXPECT_EQ(value.data->invalid, 1) << radius;
        ASSERT_EQ(messages().size(), 1u) << radius;
        // The text is the same as for a zero radius and names the driver.
        EXPECT_EQ(messages()[0].text, "radiusDriver has a radius of 0. Please set it to an appropriate value.");
    }
}

TEST_F(DeformFieldNodeTest, RepeatedFailuresAreThrottled)
{
    const MObject field = create(TendrixDeformField::typeName, "field");
    // A bind-mode field whose spline input stays unconnected until the success step.
    ASSERT_EQ(MPlug(field, TendrixDeformField::isBind).setValue(true), MS::kSuccess);
    const MObject chain = createChain("chain");
    const MObject driver = create(TendrixSpline::typeName, "radiusDriver");
    const MPlug driverRadius = cvPlug(driver, 0, TendrixSpline::cvRadius);
    ASSERT_EQ(MPlug(driverRadius).setValue(1.0), MS::kSuccess);
    connect(driverRadius, MPlug(field, TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIUS]));

    struct Step {
        const char* what;
        std::function<void()> act;
        bool succeeds;
        size_t messages;  // shown so far
    };
    // A copy of the driver plug, which the step lambdas capture by reference.
    const MPlug radius = driverRadius;
    // Counts are running totals. A repeated failure code is held back, a different code shows at
    // once, and a success lets the next failure show at once. The zero radius shows while no
    // spline is connected, so it is a different code from the missing spline. The clock steps show
    // that 3000 ms after the last shown message is still quiet and 5000 ms is not.
    const std::vector<Step> steps = {
        {"no spline", [] {}, false, 1},
        {"no spline again", [] {}, false, 1},
        {"zero radius, a new code", [&] { MPlug(radius).setValue(0.0); }, false, 2},
        {"no spline after another code", [&] { MPlug(radius).setValue(1.0); }, false, 3},
        {"success",
         [&] { connect(MPlug(chain, TendrixSpline::splineOut), MPlug(field, TendrixDeformField::splineIn)); }, true,
         3},
        {"zero radius after a success", [&] { MPlug(radius).setValue(0.0); }, false, 4},
        {"zero radius again", [] {}, false, 4},
        {"zero radius three seconds on", [] { advanceMessageClock(3000); }, false, 4},
        {"zero radius five seconds on", [] { advanceMessageClock(2000); }, false, 5},
        {"success again", [&] { MPlug(radius).setValue(1.0); }, true, 5},
        {"zero radius right after", [&] { MPlug(radius).setValue(0.0); }, false, 6},
    };
    for (const Step& step : steps) {
        step.act();
        // touch makes every read compute again, even after steps whose action changes nothing.
        touch(field);
        const FieldValue value = fieldValue(field);
        ASSERT_NE(value.data, nullptr) << step.what;
        EXPECT_EQ(value.data->invalid, step.succeeds ? 0 : 1) << step.what;
        // The log is never cleared here, so counts accumulate over the steps.
        EXPECT_EQ(messages().size(), step.messages) << step.what;
    }
}

TEST_F(DeformFieldNodeTest, CurrentCrossSectionsComeFromTheBindData)
{
    const MObject chain = createChain("chain");
    const MObject field = create(TendrixDeformField::typeName, "currentField");
    connect(MPlug(chain, TendrixSpline::splineOut), MPlug(field, TendrixDeformField::splineIn));
    struct Case {
        int count;
        int subdivisions;
        double last;  // bone param of the last value
        int code;     // 0, or the code of the message expected
        int sections;
    };
    // Seven values with one subdivision and 17 with three are refused as invalid bind data. 25
    // values with three subdivisions and 9 with one both give 9 sections. Nine values ending at
    // 3.5, past the chain's last bone param of 2, are refused as a bone count mismatch.
    for (const Case& c : {Case{7, 1, 2.0, INVALID_BIND_DATA_ERROR, 0}, Case{17, 3, 2.0, INVALID_BIND_DATA_ERROR, 0},
                          Case{25, 3, 2.0, 0, 9}, Case{9, 1, 2.0, 0, 9},
                          Case{9, 1, 3.5, BONE_COUNT_MISMATCH_ERROR, 0}}) {
        const std::string at = std::to_string(c.count) + " values, " + std::to_string(c.subdivisions) + " subdivisions";
        MDoubleArray values(static_cast<unsigned int>(c.count));
        // Evenly spaced from 0 to last: nine values ending at 2.0 step by 0.25.
        for (int i = 0; i < c.count; ++i) values[i] = c.last * i / (c.count - 1);
        ASSERT_EQ(MPlug(field, TendrixDeformField::bindData).setValue(MFnDoubleArrayData().create(values)),
                  MS::kSuccess);
        ASSERT_EQ(
            MPlug(field, TendrixDeformField::settings[DEFORM_FIELD_SETTING_SUBDIVISIONS]).setValue(c.subdivisions),
            MS::kSuccess);
        host::clearMessageLog();
        advanceMessageClock(MessageThrottle::kQuietMilliseconds + 1);  // each failure shows
        const FieldValue value = fieldValue(field);
        ASSERT_NE(value.data, nullptr) << at;
        if (c.code != 0) {
            EXPECT_EQ(value.data->invalid, 1) << at;
            ASSERT_EQ(messages().size(), 1u) << at;
            EXPECT_EQ(messages()[0].kind, host::MessageKind::Error) << at;
            EXPECT_EQ(messages()[0].text,
                      TendrixDeformField::computeMessage(c.code, "currentField", "currentField").asChar())
                << at;
            continue;
        }
        EXPECT_EQ(value.data->invalid, 0) << at;
        EXPECT_TRUE(messages().empty()) << at;
        // The subdivided field has a cross section at every bind value again.
        const Ostreval_Cylinder& f = *value.data->field;
        // One cross section per kept bind value, plus subdivisions - 1 between each pair: nine
        // sections at three subdivisions give (9 - 1) * 3 + 1 = 25.
        ASSERT_EQ(f.cross_sections, (c.sections - 1) * c.subdivisions + 1) << at;
        for (int k = 0; k < c.sections; ++k)
            EXPECT_NEAR(f.bindings[k * c.subdivisions].bone_param, values[k * c.subdivisions], 1e-12) << at;
        // bindDataOut publishes one param per built cross section.
        EXPECT_EQ(bindDataOut(field).size(), static_cast<size_t>(f.cross_sections)) << at;
    }
}

// Limits are enforced on set only: values below them arrive through connections.
TEST_F(DeformFieldNodeTest, CountsBelowTheirLimitsThroughConnectionsAreRaised)
{
    createRig();
    const MObject driver = create(TendrixDeformField::typeName, "countDriver");
    // A spread of 0 on another field node, which reaches the counts below through connections,
    // bypassing their set limits.
    MPlug zero(driver, TendrixDeformField::settings[DEFORM_FIELD_SETTING_SPREAD]);
    ASSERT_EQ(zero.setValue(0), MS::kSuccess);
    // Radial samples, subdivisions and threshold spread all receive 0 from the same plug.
    for (const MObject* count : {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIAL_SAMPLES],
                                 &TendrixDeformField::settings[DEFORM_FIELD_SETTING_SUBDIVISIONS],
                                 &TendrixDeformField::settings[DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD]})
        connect(zero, MPlug(currentField_, *count));
    const FieldValue value = fieldValue(currentField_);
    ASSERT_NE(value.data, nullptr);
    EXPECT_EQ(value.data->invalid, 0);
    // Radial samples rise to 3, and the cross sections stay at the bind data's 49.
    EXPECT_EQ(value.data->field->radial_sections, 3);
    EXPECT_EQ(value.data->field->cross_sections, kSections);
    // Raising a count below its limit is silent.
    EXPECT_TRUE(messages().empty());
}

// A setting that asks for more work than one evaluation may do (hours of relaxation, a
// lattice of gigabytes, or sizes that wrap in 32 bits) is refused when the field is computed:
// the message names the setting, its value and its maximum, and the field published is the
// invalid one, whatever was built before.
TEST_F(DeformFieldNodeTest, SettingsAboveTheirWorkMaximumsAreRefusedWithAnInvalidField)
{
    createRig();
    struct Case {
        const MObject* attribute;
        double value;
        const char* message;
    };
    const std::string prefix = "Cannot compute bindField: ";
    const std::string suffix = ".";
    const Case cases[] = {
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_SPREAD], 2147483647,
         "spread is 2147483647, above its maximum of 1000"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_VOLUME_GAIN], 2147483647,
         "volumeGain is 2147483647, above its maximum of 1000"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_VOLUME_GAIN_SPREAD], 1e6,
         "volumeGainSpread is 1000000, above its maximum of 1000"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD], 101,
         "volumeGainThresholdSpread is 101, above its maximum of 100"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIAL_SAMPLES], 100000,
         "radialSamples is 100000, above its maximum of 256"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIAL_SAMPLES], 838861,
         "radialSamples is 838861, above its maximum of 256"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_SUBDIVISIONS], 89478486,
         "deformFieldSubdivisions is 89478486, above its maximum of 64"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_DENSITY_FACTOR], 1e9,
         "longitudinalDensityFactor is 1000000000, above its maximum of 100"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_DENSITY_FACTOR], 100.5,
         "longitudinalDensityFactor is 100.5, above its maximum of 100"},
        // Numbers read as they were typed: neither the digits of a binary value nor a fixed
        // count of decimals.
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_DENSITY_FACTOR], 1e30,
         "longitudinalDensityFactor is 1e+30, above its maximum of 100"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_DENSITY_FACTOR], 100.1,
         "longitudinalDensityFactor is 100.1, above its maximum of 100"},
        {&TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIAL_SAMPLES], 2147483647,
         "radialSamples is 2147483647, above its maximum of 256"},
    };
    for (const Case& c : cases) {
        MPlug plug(bindField_, *c.attribute);
        // The plug's name labels every failure in this case.
        const std::string at = plug.name().asChar();
        // Each case starts from a valid field, so the previous case's restore must have taken
        // effect.
        const FieldValue good = fieldValue(bindField_);
        ASSERT_NE(good.data, nullptr) << at;
        ASSERT_EQ(good.data->invalid, 0) << at;
        // The setting is read as a double even when it is an integer, to be written back after the
        // case.
        double usual = 0.0;
        ASSERT_EQ(plug.getValue(usual), MS::kSuccess);
        host::clearMessageLog();

        // Setting the value succeeds; only the compute refuses it.
        ASSERT_EQ(plug.setValue(c.value), MS::kSuccess);
        const FieldValue refused = fieldValue(bindField_);
        ASSERT_NE(refused.data, nullptr) << at;
        EXPECT_EQ(refused.data->invalid, 1) << at;
        const std::vector<host::Message> log = messages();
        ASSERT_EQ(log.size(), 1u) << at;
        EXPECT_EQ(log[0].kind, host::MessageKind::Error) << at;
        // The message gives the value as typed, such as 1e30 as 1e+30 and 100.1 as 100.1.
        EXPECT_EQ(log[0].text, prefix + c.message + suffix) << at;

        ASSERT_EQ(plug.setValue(usual), MS::kSuccess);
        // Writing back the earlier value gives a valid field again.
        EXPECT_EQ(fieldValue(bindField_).data->invalid, 0) << at;
    }
}

// Settings each within their maximum that together ask for more work than one evaluation may
// do are refused, the message naming the settings of the heaviest product, and the field
// published is the invalid one; the worst combination of all is refused on this small rig as
// well, and a combination within the budget is built.
TEST_F(DeformFieldNodeTest, SettingsOverTheWorkBudgetTogetherAreRefusedWithAnInvalidField)
{
    createRig();
    struct Setting {
        const MObject* attribute;
        double value;
    };
    struct Case {
        const MObject* node;
        std::vector<Setting> settings;
        const char* named;  // the settings the message names, as it names them
    };
    const MObject& radial = TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIAL_SAMPLES];
    const MObject& density = TendrixDeformField::settings[DEFORM_FIELD_SETTING_DENSITY_FACTOR];
    const MObject& spread = TendrixDeformField::settings[DEFORM_FIELD_SETTING_SPREAD];
    const MObject& gain = TendrixDeformField::settings[DEFORM_FIELD_SETTING_VOLUME_GAIN];
    const MObject& gainSpread = TendrixDeformField::settings[DEFORM_FIELD_SETTING_VOLUME_GAIN_SPREAD];
    const MObject& thresholdSpread = TendrixDeformField::settings[DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD];
    const MObject& subdivisions = TendrixDeformField::settings[DEFORM_FIELD_SETTING_SUBDIVISIONS];
    // On this chain, the named cross sections grow with the density factor: 999 at 20, 2499 at 50
    // and 4999 at 100.
    const Case cases[] = {
        // The worst combination: every setting at its maximum.
        {&bindField_,
         {{&radial, 256}, {&density, 100}, {&spread, 1000}, {&gain, 1000}, {&gainSpread, 1000}, {&thresholdSpread, 100},
          {&subdivisions, 64}},
         "radialSamples 256, longitudinalDensityFactor 100 (4999 cross sections) and deformFieldSubdivisions 64 "
         "together ask"},
        {&bindField_,
         {{&density, 100}, {&gain, 1000}, {&thresholdSpread, 100}},
         "radialSamples 8, longitudinalDensityFactor 100 (4999 cross sections), volumeGain 1000 and "
         "volumeGainThresholdSpread 100 together ask"},
        {&bindField_,
         {{&radial, 256}, {&density, 20}},
         "radialSamples 256 and longitudinalDensityFactor 20 (999 cross sections) together ask"},
        {&bindField_, {{&density, 50}, {&spread, 1000}},
         "radialSamples 8, longitudinalDensityFactor 50 (2499 cross sections) and spread 1000 together ask"},
        {&bindField_, {{&density, 20}, {&subdivisions, 64}, {&radial, 3}},
         "radialSamples 3, longitudinalDensityFactor 20 (999 cross sections) and deformFieldSubdivisions 64 "
         "together ask"},
        // Settings its bind field would refuse on this chain a current field refuses as well,
        // so that it keeps the bind field's layout.
        {&currentField_,
         {{&radial, 256}, {&density, 20}},
         "radialSamples 256 and longitudinalDensityFactor 20 (999 cross sections) together ask"},
        // A current field's cross sections are those of its bind field.
        {&currentField_,
         {{&radial, 256}, {&spread, 1000}, {&gain, 1000}, {&thresholdSpread, 100}},
         "radialSamples 256, the 49 cross sections of bindData, volumeGain 1000 and volumeGainThresholdSpread 100 "
         "together ask"},
    };
    for (const Case& c : cases) {
        const MString nodeName = MFnDependencyNode(*c.node).name();
        const std::string at = c.named;
        const FieldValue good = fieldValue(*c.node);
        ASSERT_NE(good.data, nullptr) << at;
        ASSERT_EQ(good.data->invalid, 0) << at;
        std::vector<double> usual;
        // Earlier values are saved in case order, to be restored after the case.
        for (const Setting& setting : c.settings) usual.push_back(MPlug(*c.node, *setting.attribute).asDouble());
        host::clearMessageLog();

        for (const Setting& setting : c.settings)
            ASSERT_EQ(MPlug(*c.node, *setting.attribute).setValue(setting.value), MS::kSuccess) << at;
        const FieldValue refused = fieldValue(*c.node);
        ASSERT_NE(refused.data, nullptr) << at;
        EXPECT_EQ(refused.data->invalid, 1) << at;
        const std::vector<host::Message> log = messages();
        ASSERT_EQ(log.size(), 1u) << at;
        EXPECT_EQ(log[0].kind, host::MessageKind::Error) << at;
        // The text must begin with the node, the named settings and "for about"; the number of
        // seconds that follows is not checked.
        const std::string prefix = std::string("Cannot compute ") + nodeName.asChar() + ": " + c.named + " for about ";
        EXPECT_EQ(log[0].text.rfind(prefix, 0), 0u) << log[0].text;
        // Only the end after the seconds is fixed.
        const std::string suffix =
            " s of work, above the budget of 1 s of one evaluation.";
        ASSERT_GE(log[0].text.size(), suffix.size()) << log[0].text;
        EXPECT_EQ(log[0].text.substr(log[0].text.size() - suffix.size()), suffix) << log[0].text;

        for (size_t i = 0; i < c.settings.size(); ++i)
            ASSERT_EQ(MPlug(*c.node, *c.settings[i].attribute).setValue(usual[i]), MS::kSuccess) << at;
        EXPECT_EQ(fieldValue(*c.node).data->invalid, 0) << at;
    }

    // Within the budget, a denser field than the default is built.
    host::clearMessageLog();
    ASSERT_EQ(MPlug(bindField_, radial).setValue(64), MS::kSuccess);
    // 64 radial samples and a density factor of 4 stay within the budget, and at least 4 * 49 =
    // 196 cross sections are expected.
    ASSERT_EQ(MPlug(bindField_, density).setValue(4.0), MS::kSuccess);
    const FieldValue dense = fieldValue(bindField_);
    ASSERT_NE(dense.data, nullptr);
    EXPECT_EQ(dense.data->invalid, 0);
    EXPECT_EQ(dense.data->field->radial_sections, 64);
    EXPECT_GE(dense.data->field->cross_sections, 4 * kSections);
    // A build within the budget shows no message.
    EXPECT_TRUE(messages().empty());
}

// The budget's estimate: every setting within its maximum is either over the budget or costs
// at most the budget, whatever the cross sections; and it grows with each count.
TEST(DeformFieldWorkBudget, TheWorstCombinationIsRefusedAndTheEstimateGrowsWithEachSetting)
{
    DeformFieldSettings worst = {0, 0, 0, 0, 0, 0, 1.0, 1.0, 1.0, 12.0, true, 0};
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        if (row.workMaximum != kDeformFieldSettingNoLimit) setDeformFieldSettingValue(&worst, row, row.workMaximum);
    DeformFieldRefusedSetting refused;
    for (int sections : {kMinFieldCrossSections, 49, kMaxBindCrossSections}) {
        // Refused at the smallest cross-section count, at the fixture's 49, and at the largest.
        ASSERT_TRUE(deformFieldSettingRefused(worst, sections, &refused)) << sections;
        // No single attribute is reported, yet the refusal is set and records the cross sections
        // it was judged at.
        EXPECT_EQ(refused.attribute, nullptr);
        EXPECT_TRUE(deformFieldRefusalSet(refused));
        EXPECT_EQ(refused.crossSections, sections);
        EXPECT_GT(refused.asked.seconds, kDeformFieldWorkBudget.seconds);
    }
    // Alone, none of them matters before the cross sections are known.
    EXPECT_FALSE(deformFieldSettingRefused(worst, 0, &refused));
    EXPECT_FALSE(deformFieldRefusalSet(refused));

    const DeformFieldSettings usual = {40, 4, 4, 8, 20, 1, 1.0, 1.0, 1.0, 12.0, true, 0};
    ASSERT_FALSE(deformFieldSettingRefused(usual, 49, &refused));
    const DeformFieldWork base = deformFieldEvaluationWork(usual, 49, nullptr);
    // The usual settings at 49 cross sections cost at most a tenth of the budget in time and in
    // memory.
    EXPECT_LE(base.seconds, 0.1 * kDeformFieldWorkBudget.seconds);
    EXPECT_LE(base.bytes, 0.1 * kDeformFieldWorkBudget.bytes);
    const std::vector<std::function<void(DeformFieldSettings&)>> raises = {
        [](DeformFieldSettings& s) { s.volumeGain *= 2; },
        [](DeformFieldSettings& s) { s.volumeGainSpread *= 2; },
        [](DeformFieldSettings& s) { s.volumeGainThresholdSpread *= 2; },
        [](DeformFieldSettings& s) { s.radialSamples *= 2; },
        [](DeformFieldSettings& s) { s.spread *= 2; },
        [](DeformFieldSettings& s) { s.subdivisions *= 2; },
    };
    for (size_t i = 0; i < raises.size(); ++i) {
        DeformFieldSettings s = usual;
        raises[i](s);
        // Doubling any one count makes the estimated seconds strictly larger.
        EXPECT_GT(deformFieldEvaluationWork(s, 49, nullptr).seconds, base.seconds) << i;
    }
    // Doubling the cross sections from 49 to 98 does as well.
    EXPECT_GT(deformFieldEvaluationWork(usual, 98, nullptr).seconds, base.seconds);

    // The sliders' tops fit on a limb ten times as long as its radius (500 cross sections).
    DeformFieldSettings tops = usual;
    for (DeformFieldSettingId id : {DEFORM_FIELD_SETTING_RADIAL_SAMPLES, DEFORM_FIELD_SETTING_DENSITY_FACTOR})
        setDeformFieldSettingValue(&tops, deformFieldSetting(id), deformFieldSetting(id).fieldSoftMaximum);
    // A length of 10 at radius 1, with the density factor at its soft maximum, gives 500 cross
    // sections.
    EXPECT_EQ(bindModeSampleCount(10.0, tops.longitudinalDensityFactor, 1.0), 500);
    // The soft maxima of radial samples and density together fit the budget on that limb.
    EXPECT_FALSE(deformFieldSettingRefused(tops, 500, &refused));
}

// The message names the settings of the heaviest product with their values as typed, the
// cross sections they make, and the budget they are over.
TEST(DeformFieldMessages, RefusedProductsNameTheirSettings)
{
    DeformFieldRefusedSetting refused;
    clearDeformFieldRefusal(&refused);
    refused.work.attributes[0] = "radialSamples";
    refused.work.values[0] = 256;
    refused.work.attributes[1] = "longitudinalDensityFactor";
    refused.work.values[1] = 0.1;
    refused.work.attributes[2] = "volumeGain";
    refused.work.values[2] = 1000;
    refused.crossSections = 8;
    refused.isBind = true;
    // Seconds and bytes. The text rounds amounts upward, so 95.04 s reads as 96.
    refused.asked = {95.04, 3e6};
    const std::string kept = ".";
    EXPECT_EQ(std::string(TendrixDeformField::refusedSettingMessage("df", refused).asChar()),
              "Cannot compute df: radialSamples 256, longitudinalDensityFactor 0.1 (8 cross sections) and volumeGain "
              "1000 together ask for about 96 s of work, above the budget of 1 s of one evaluation" +
                  kept);
    refused.isBind = false;
    refused.asked = {1.01, 3e6};
    // Outside bind mode, the density factor is not printed and the cross sections are named as
    // those of bindData. Here 1.01 s rounds up to 1.1.
    EXPECT_EQ(std::string(TendrixDeformField::refusedSettingMessage("df", refused).asChar()),
              "Cannot compute df: radialSamples 256, the 8 cross sections of bindData and volumeGain 1000 together "
              "ask for about 1.1 s of work, above the budget of 1 s of one evaluation" +
                  kept);
    // Over memory, the text gives megabytes instead of seconds, so 300.5 MB reads as 301.
    refused.overMemory = true;
    refused.asked = {0.5, 300.5 * 1024 * 1024};
    // A null name ends the list, so only radialSamples is named besides the cross sections.
    refused.work.attributes[2] = nullptr;
    EXPECT_EQ(std::string(TendrixDeformField::refusedSettingMessage("df", refused).asChar()),
              "Cannot compute df: radialSamples 256 and the 8 cross sections of bindData together ask for 301 MB, "
              "above the budget of 256 MB of one evaluation" +
                  kept);
}

TEST(DeformFieldMessages, OneLinePerCode)
{
    struct Case {
        int code;
        const char* text;
    };
    // The third argument appears only in the radius message. Codes 3 and 1 fall back to a generic
    // line carrying the number.
    for (const Case& c :
         {Case{12, "Input spline for df does not end in a joint."},
          Case{26, "driver has a radius of 0. Please set it to an appropriate value."},
          Case{27, "Error computing df: invalid bind data"}, Case{31, "df: invalid frame data parameters."},
          Case{32, "Degenerate spline in df: two adjacent bezier control points are coincident."},
          Case{38, "The number of bones in the input spline of df does not match the number of bones of its "
                   "corresponding bind spline."},
          Case{39, "Trying to compute df when it has no spline input data."},
          Case{3, "Error computing df. Error code: 3"}, Case{1, "Error computing df. Error code: 1"}})
        EXPECT_EQ(std::string(TendrixDeformField::computeMessage(c.code, "df", "driver").asChar()), c.text) << c.code;
}

}  // namespace
