// When a current-pose deform field reuses its last build: only where that build is what a
// fresh build on the same inputs gives, within the 1e-9 that evaluations are compared to. A
// three-joint bind chain feeds a bind-mode field, whose cross sections (bindDataOut) lay out a
// current field; moving a bind joint by a little moves those cross sections by a little.
#include "test_deform_field_fixture.h"

#include "examples/RoadScene.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What reuse must keep: a reused result is a fresh build's within this.
const double kFreshBuildBound = 1e-9;

class DeformFieldReuseTest : public DeformFieldTest {
protected:
    // The chain's joints along +x, the one at `joint` moved along x by `offset`.
    static void placeChain(const MObject& spline, int joint, double offset)
    {
        for (unsigned int i = 0; i < 3; ++i) {
            const double x = kChainX[i] + (static_cast<int>(i) == joint ? offset : 0.0);
            ASSERT_EQ(cvPlug(spline, i, TendrixSpline::cvMatrix).setValue(translation(x, 0, 0)), MS::kSuccess);
        }
    }

    // A new current field on the same inputs: what a fresh build gives.
    MObject freshCurrentField()
    {
        const MObject field = create(TendrixDeformField::typeName, "freshField" + std::to_string(++freshFields_));
        connectCurrentField(field);
        return field;
    }

    // The largest distance between the two fields' nodes and joint twists; infinite when their
    // layouts differ.
    static double largestDifference(const MObject& a, const MObject& b)
    {
        const FieldValue p = fieldValue(a), q = fieldValue(b);
        if (p.data == nullptr || q.data == nullptr || p.data->invalid || q.data->invalid) return INFINITY;
        const Ostreval_Cylinder& f = *p.data->field;
        const Ostreval_Cylinder& g = *q.data->field;
        if (f.cross_sections != g.cross_sections || f.radial_sections != g.radial_sections) return INFINITY;
        double largest = 0.0;
        for (int i = 0; i < get_lattice_node_count(&f); ++i) {
            const C_POINT u = worldNodePosition(*p.data, i), v = worldNodePosition(*q.data, i);
            largest = std::max({largest, std::fabs(u.x - v.x), std::fabs(u.y - v.y), std::fabs(u.z - v.z)});
        }
        const std::vector<double> s = doubles(a, TendrixDeformField::jointTwistAdjustments),
                                  t = doubles(b, TendrixDeformField::jointTwistAdjustments);
        if (s.size() != t.size()) return INFINITY;
        for (size_t i = 0; i < s.size(); ++i) largest = std::max(largest, std::fabs(s[i] - t[i]));
        return largest;
    }

    int freshFields_ = 0;
};

// The bind chain's middle joint is moved along the chain by a little, after the current field
// was built for the bind chain as it was: the bind field lays its cross sections out anew, and
// the current field either reuses its build or builds again. Whichever it does, it gives what
// a fresh build on the moved bind data gives. The offsets run from none through those that move
// the bind params by less than, about and more than the tolerance once held for them (1e-8:
// offsets of 5e-8, 6.2e-8 to 6.3e-8 and 7e-8 on this chain) and past it; the table of what
// each did is printed.
TEST_F(DeformFieldReuseTest, AFieldIsReusedOnlyWhereItIsWhatAFreshBuildGives)
{
    createRig();
    std::printf("%-10s %-22s %-8s %s\n", "offset", "largest param change", "reused", "distance to a fresh build");
    for (const double offset : {0.0, 1e-15, 1e-12, 1e-10, 1e-9, 2e-8, 5e-8, 6.2e-8, 6.25e-8, 6.3e-8, 7e-8, 1e-7, 1e-6}) {
        char at[32];
        std::snprintf(at, sizeof at, "offset %g", offset);
        // The current field is built (or reused) for the bind chain at rest.
        placeChain(bindChain_, 1, 0.0);
        const std::vector<double> atRest = bindDataOut(bindField_);
        const FieldValue before = fieldValue(currentField_);
        ASSERT_NE(before.data, nullptr) << at;
        ASSERT_EQ(before.data->invalid, 0) << at;

        placeChain(bindChain_, 1, offset);
        const std::vector<double> moved = bindDataOut(bindField_);
        ASSERT_EQ(moved.size(), atRest.size()) << at;
        double paramChange = 0.0;
        for (size_t i = 0; i < moved.size(); ++i) paramChange = std::max(paramChange, std::fabs(moved[i] - atRest[i]));

        const FieldValue after = fieldValue(currentField_);
        ASSERT_NE(after.data, nullptr) << at;
        ASSERT_EQ(after.data->invalid, 0) << at;
        const bool reused = after.data->field == before.data->field;
        EXPECT_EQ(after.data->rebuilt, reused ? 0 : 1) << at;

        const MObject fresh = freshCurrentField();
        const FieldValue built = fieldValue(fresh);
        ASSERT_NE(built.data, nullptr) << at;
        ASSERT_EQ(built.data->rebuilt, 1) << at;
        const double distance = largestDifference(currentField_, fresh);
        std::printf("%-10g %-22g %-8s %g\n", offset, paramChange, reused ? "yes" : "no", distance);
        EXPECT_LT(distance, kFreshBuildBound) << at << ", reused " << reused << ", params moved by " << paramChange;
        // An unchanged bind is reused.
        if (paramChange == 0.0) {
            EXPECT_TRUE(reused) << at;
        }
    }
}

// The subdivisions are not among the cached inputs: two subdivision counts that take the same
// cross sections from the same bind data (64 values, every 8th or every 9th: 8 sections each)
// publish different fields, and the field built with one does not stand for the other.
TEST_F(DeformFieldReuseTest, AFieldBuiltWithOtherSubdivisionsIsNotReused)
{
    currentChain_ = createChain("currentSpline");
    const MObject field = create(TendrixDeformField::typeName, "currentField");
    connect(MPlug(currentChain_, TendrixSpline::splineOut), MPlug(field, TendrixDeformField::splineIn));
    const int count = 64;
    MDoubleArray values(static_cast<unsigned int>(count));
    for (int i = 0; i < count; ++i) values[i] = 2.0 * i / (count - 1);
    ASSERT_EQ(MPlug(field, TendrixDeformField::bindData).setValue(MFnDoubleArrayData().create(values)), MS::kSuccess);

    ASSERT_EQ(MPlug(field, TendrixDeformField::settings[DEFORM_FIELD_SETTING_SUBDIVISIONS]).setValue(8), MS::kSuccess);
    const FieldValue eighths = fieldValue(field);
    ASSERT_NE(eighths.data, nullptr);
    ASSERT_EQ(eighths.data->invalid, 0);
    EXPECT_EQ(eighths.data->field->cross_sections, 8 * 7 + 1);

    ASSERT_EQ(MPlug(field, TendrixDeformField::settings[DEFORM_FIELD_SETTING_SUBDIVISIONS]).setValue(9), MS::kSuccess);
    const FieldValue ninths = fieldValue(field);
    ASSERT_NE(ninths.data, nullptr);
    ASSERT_EQ(ninths.data->invalid, 0);
    EXPECT_EQ(ninths.data->rebuilt, 1);
    EXPECT_EQ(ninths.data->field->cross_sections, 9 * 7 + 1);

    // A fresh node with the same inputs builds the same field.
    const MObject fresh = create(TendrixDeformField::typeName, "freshField");
    connect(MPlug(currentChain_, TendrixSpline::splineOut), MPlug(fresh, TendrixDeformField::splineIn));
    ASSERT_EQ(MPlug(fresh, TendrixDeformField::bindData).setValue(MFnDoubleArrayData().create(values)), MS::kSuccess);
    ASSERT_EQ(MPlug(fresh, TendrixDeformField::settings[DEFORM_FIELD_SETTING_SUBDIVISIONS]).setValue(9), MS::kSuccess);
    EXPECT_LT(largestDifference(field, fresh), kFreshBuildBound);
}

// ---- A deformer's cached positions ----

// The road rig (examples/RoadScene.h) with its middle joint bent: once the deformer has
// evaluated, the current field's volumeGain is set to 0 (with `edit`), the chain is moved whole
// and the deformer evaluates again. With `readBetween`, the field is read after each edit (as
// anything else that reads it would), so that the deformer next meets the field built after the
// edit carried by its placement, a field it never deformed with. Returns the mesh's points;
// *rebuilt is what the last read of the field found (-1 without reads).
MPointArray roadAfterAnEditAndAMove(bool edit, bool readBetween, int* rebuilt)
{
    *rebuilt = -1;
    host::Session session;
    EXPECT_EQ(road::registerTypes("deformerreusetest"), MS::kSuccess);
    road::Scene scene;
    EXPECT_EQ(road::buildScene(&scene), MS::kSuccess);
    auto readField = [&] {
        const MObject value = MPlug(scene.currentField, TendrixDeformField::deformFieldOut).asMObject();
        const auto* data = dynamic_cast<const TendrixDeformFieldData*>(MFnPluginData(value).constData());
        *rebuilt = data != nullptr ? data->rebuilt : -1;
    };
    EXPECT_EQ(scene.pose(1, 0.8), MS::kSuccess);
    scene.points();
    if (edit) {
        EXPECT_EQ(MPlug(scene.currentField, TendrixDeformField::settings[DEFORM_FIELD_SETTING_VOLUME_GAIN]).setValue(0),
                  MS::kSuccess);
    }
    if (readBetween) readField();
    MFnTransform socket(scene.socket);
    EXPECT_EQ(socket.setTranslation(MVector(1, 2, 3), MSpace::kTransform), MS::kSuccess);
    EXPECT_EQ(socket.setRotation(MEulerRotation(0.2, -0.4, 0.7)), MS::kSuccess);
    if (readBetween) readField();
    return scene.points();
}

double largestDistance(const MPointArray& a, const MPointArray& b)
{
    if (a.length() != b.length() || a.length() == 0) return INFINITY;
    double largest = 0.0;
    for (unsigned int i = 0; i < a.length(); ++i) largest = std::max(largest, a[i].distanceTo(b[i]));
    return largest;
}

// The deformer reuses a point's cached position only under the field it was deformed by: a
// field built anew (on a spline the same as before) and then carried while the deformer did not
// evaluate gives the mesh that deforming with it gives, not the one the cached positions made.
TEST(DeformerReuse, CachedPositionsAreReusedOnlyUnderTheFieldThatMadeThem)
{
    host::setEchoMessages(false);
    int rebuilt = -1;
    const MPointArray unedited = roadAfterAnEditAndAMove(false, false, &rebuilt);
    const MPointArray direct = roadAfterAnEditAndAMove(true, false, &rebuilt);
    const MPointArray readFirst = roadAfterAnEditAndAMove(true, true, &rebuilt);
    host::setEchoMessages(true);
    EXPECT_EQ(rebuilt, 0);                                    // the field the deformer met was carried
    EXPECT_GT(largestDistance(unedited, direct), 1e-4);       // and the edit moves the mesh
    EXPECT_LT(largestDistance(direct, readFirst), kFreshBuildBound);
}

}  // namespace
