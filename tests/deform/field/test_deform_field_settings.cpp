// The deform-field settings table (plugin/shell/DeformFieldSettings.h) and what is made of it:
// the deform-field node's and the joint socket's attributes, and the one choice of the cross
// sections the work budget judges, which the field's compute and the check made when a
// socket's setting is set share.
#include "test_deform_field_fixture.h"

#include "deform/field/DeformFieldBuild.h"
#include "plugin/rig/TendrixJointSocket.h"
#include "plugin/rig/TendrixTransformMechanism.h"
#include "plugin/shell/DeformFieldSettings.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPxTransformationMatrix.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class DeformFieldSettingsTest : public DeformFieldTest {
protected:
    // The joint socket carries some of the settings too.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DeformFieldTest::SetUp());
        MFnPlugin plugin(host::pluginObject(kPlugin));
        ASSERT_EQ(plugin.registerTransform(TendrixJointSocket::typeName, TendrixJointSocket::id,
                                           TendrixJointSocket::creator, TendrixJointSocket::initialize,
                                           createBaseTransformationMatrix,
                                           MPxTransformationMatrix::baseTransformationMatrixId),
                  MS::kSuccess);
    }

    // Holds the node's attribute called `row.longName` to the row, with the holder's minimum.
    static void expectMadeFrom(const MObject& node, const DeformFieldSettingRow& row, double minimum,
                               const std::string& where)
    {
        MFnDependencyNode fn(node);
        ASSERT_TRUE(fn.hasAttribute(row.longName)) << where;
        const MObject attribute = fn.attribute(row.longName);
        EXPECT_TRUE(attribute == fn.attribute(row.shortName)) << where;
        const MFnAttribute any(attribute);
        EXPECT_EQ(std::string(any.shortName().asChar()), row.shortName) << where;
        const bool channelBox = row.flags == DeformFieldSettingFlags::ChannelBoxInput;
        EXPECT_EQ(any.isChannelBoxFlagSet(), channelBox) << where;
        EXPECT_EQ(any.isKeyable(), !channelBox) << where;

        bool hasMin = false;
        double min = 0.0, value = 0.0;
        switch (row.kind) {
        case DeformFieldSettingKind::Int:
        case DeformFieldSettingKind::Double: {
            ASSERT_EQ(attribute.apiType(), MFn::kNumericAttribute) << where;
            const MFnNumericAttribute numeric(attribute);
            EXPECT_EQ(numeric.unitType(),
                      row.kind == DeformFieldSettingKind::Int ? MFnNumericData::kInt : MFnNumericData::kDouble)
                << where;
            EXPECT_EQ(numeric.getDefault(value), MS::kSuccess) << where;
            hasMin = numeric.hasMin();
            if (hasMin) numeric.getMin(min);
            EXPECT_FALSE(numeric.hasMax()) << where;
            break;
        }
        case DeformFieldSettingKind::Distance: {
            ASSERT_EQ(attribute.apiType(), MFn::kUnitAttribute) << where;
            const MFnUnitAttribute unit(attribute);
            EXPECT_EQ(unit.unitType(), MFnUnitAttribute::kDistance) << where;
            EXPECT_EQ(unit.getDefault(value), MS::kSuccess) << where;
            hasMin = unit.hasMin();
            if (hasMin) unit.getMin(min);
            EXPECT_FALSE(unit.hasMax()) << where;
            break;
        }
        case DeformFieldSettingKind::TwistInterpolation: {
            ASSERT_EQ(attribute.apiType(), MFn::kEnumAttribute) << where;
            const MFnEnumAttribute enumeration(attribute);
            short fallback = -1;
            EXPECT_EQ(enumeration.getDefault(fallback), MS::kSuccess) << where;
            value = fallback;
            EXPECT_EQ(std::string(enumeration.fieldName(0).asChar()), "Spline") << where;
            EXPECT_EQ(std::string(enumeration.fieldName(1).asChar()), "Linear") << where;
            break;
        }
        }
        EXPECT_EQ(value, row.defaultValue) << where;
        EXPECT_EQ(hasMin, minimum != kDeformFieldSettingNoLimit) << where;
        if (hasMin) {
            EXPECT_EQ(min, minimum) << where;
        }
    }
};

// Every setting is an input of the deform-field node, made as its row says; those marked for
// the socket are the socket's too, under the same names, with the socket's minimum.
TEST_F(DeformFieldSettingsTest, TheFieldAndTheSocketMakeTheirSettingsFromTheTable)
{
    const MObject field = create(TendrixDeformField::typeName, "field");
    const MObject socket = create(TendrixJointSocket::typeName, "socket");
    const MFnDependencyNode socketFn(socket);
    for (const DeformFieldSettingRow& row : kDeformFieldSettings) {
        const std::string name = row.longName;
        expectMadeFrom(field, row, row.fieldMinimum, "field." + name);
        EXPECT_TRUE(TendrixDeformField::settings[row.id] == MFnDependencyNode(field).attribute(row.longName)) << name;
        EXPECT_EQ(socketFn.hasAttribute(row.longName), row.onSocket) << "socket." << name;
        if (row.onSocket) {
            expectMadeFrom(socket, row, row.socketMinimum, "socket." + name);
            EXPECT_TRUE(TendrixJointSocket::fieldSettings[row.id] == socketFn.attribute(row.longName)) << name;
        } else {
            EXPECT_TRUE(TendrixJointSocket::fieldSettings[row.id].isNull()) << name;
        }
    }
}

// What scene files and callers rely on, written out rather than read from the table: each
// setting's attribute on the deform-field node and on the joint socket (names, kind, default,
// minimum, characteristics), the field node's slider top, and the work maximum a build holds it
// to. `kNone` where none is set; the socket minimum is `kNone` too for a setting it lacks.
constexpr double kNone = kDeformFieldSettingNoLimit;
const struct MadeSetting {
    const char* longName;
    const char* shortName;
    DeformFieldSettingKind kind;
    double defaultValue;
    bool channelBox;
    double fieldMinimum;
    bool onSocket;
    double socketMinimum;
    double fieldSoftMaximum;
    double workMaximum;
} kMadeSettings[] = {
    {"spread", "spd", DeformFieldSettingKind::Int, 20, false, kNone, true, 0, kNone, 1000},
    {"radius", "rad", DeformFieldSettingKind::Distance, 1, false, 0.001, true, 0.001, kNone, kNone},
    {"longitudinalDensityFactor", "ldf", DeformFieldSettingKind::Double, 1, true, 0.1, true, 0.1, 10, 100},
    {"radialSamples", "rsa", DeformFieldSettingKind::Int, 8, true, 3, true, 4, 64, 256},
    {"volumeGain", "vg", DeformFieldSettingKind::Int, 40, false, 0, true, 0, kNone, 1000},
    {"volumeGainSpread", "vgs", DeformFieldSettingKind::Int, 4, false, 0, true, 0, kNone, 1000},
    {"volumeGainThresholdSpread", "vgts", DeformFieldSettingKind::Int, 4, false, 3, false, kNone, kNone, 100},
    {"lowerVolumeGainThreshold", "lvgt", DeformFieldSettingKind::Double, 1, false, 1, false, kNone, kNone, kNone},
    {"upperVolumeGainThreshold", "uvgt", DeformFieldSettingKind::Double, 12, false, 1, false, kNone, kNone, kNone},
    {"deformFieldSubdivisions", "dfsd", DeformFieldSettingKind::Int, 1, true, 1, true, 1, 16, 64},
    {"twistInterpolationType", "twit", DeformFieldSettingKind::TwistInterpolation, 0, true, kNone, true, kNone,
     kNone, kNone},
};

// The attributes of each node in the order they are created, from the first one listed.
const std::vector<std::string> kFieldAttributeOrder = {
    "splineIn", "twistInterpolationType", "spread", "radius", "longitudinalDensityFactor", "radialSamples",
    "volumeGain", "volumeGainSpread", "volumeGainThresholdSpread", "lowerVolumeGainThreshold",
    "upperVolumeGainThreshold", "deformFieldSubdivisions", "isBind", "bindData", "deformFieldOut", "bindDataOut",
    "jointTwistAdjustments", "jointRMFs",
};
const std::vector<std::string> kSocketAttributeOrder = {
    "boneAxis", "spread", "radius", "longitudinalDensityFactor", "radialSamples", "volumeGain", "volumeGainSpread",
    "deformFieldSubdivisions", "twistInterpolationType",
};

// The attributes of the table a field's compute reads them through, in its order.
const std::vector<std::string> kComputeAttributeOrder = {
    "volumeGain", "volumeGainSpread", "volumeGainThresholdSpread", "radius", "longitudinalDensityFactor",
    "radialSamples", "lowerVolumeGainThreshold", "upperVolumeGainThreshold", "isBind", "spread",
    "jointTwistAdjustments", "twistInterpolationType", "deformFieldSubdivisions", "bindData", "deformFieldOut",
    "bindDataOut", "jointRMFs", "splineIn",
};

// The node's attribute names in creation order, from `first` on, at most `count` of them.
std::vector<std::string> attributesFrom(const MObject& node, const std::string& first, size_t count)
{
    const MFnDependencyNode fn(node);
    std::vector<std::string> names;
    for (unsigned int i = 0; i < fn.attributeCount(); ++i) {
        const std::string name = MFnAttribute(fn.attribute(i)).name().asChar();
        if (names.empty() && name != first) continue;
        if (names.size() < count) names.push_back(name);
    }
    return names;
}

TEST_F(DeformFieldSettingsTest, SettingsKeepTheirNamesDefaultsLimitsAndCreationOrder)
{
    const MObject field = create(TendrixDeformField::typeName, "field");
    const MObject socket = create(TendrixJointSocket::typeName, "socket");
    EXPECT_EQ(attributesFrom(field, kFieldAttributeOrder.front(), kFieldAttributeOrder.size()), kFieldAttributeOrder);
    EXPECT_EQ(attributesFrom(socket, kSocketAttributeOrder.front(), kSocketAttributeOrder.size()),
              kSocketAttributeOrder);
    std::vector<std::string> computeOrder;
    for (const MObject* attribute : TendrixDeformField::deformFieldAttributeTable)
        computeOrder.push_back(MFnAttribute(*attribute).name().asChar());
    EXPECT_EQ(computeOrder, kComputeAttributeOrder);
    ASSERT_EQ(sizeof kMadeSettings / sizeof kMadeSettings[0], static_cast<size_t>(DEFORM_FIELD_SETTING_COUNT));
    for (const MadeSetting& made : kMadeSettings) {
        const std::string name = made.longName;
        DeformFieldSettingRow row = {};
        row.longName = made.longName;
        row.shortName = made.shortName;
        row.kind = made.kind;
        row.flags = made.channelBox ? DeformFieldSettingFlags::ChannelBoxInput : DeformFieldSettingFlags::Input;
        row.defaultValue = made.defaultValue;
        expectMadeFrom(field, row, made.fieldMinimum, "field." + name);
        EXPECT_EQ(MFnDependencyNode(socket).hasAttribute(made.longName), made.onSocket) << "socket." << name;
        if (made.onSocket) expectMadeFrom(socket, row, made.socketMinimum, "socket." + name);
        const DeformFieldSettingRow* table = deformFieldSettingNamed(made.longName);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(table->fieldSoftMaximum, made.fieldSoftMaximum) << name;
        EXPECT_EQ(table->workMaximum, made.workMaximum) << name;
    }
}

// The table's own consistency: names used once; each row's value has a place in the
// settings a compute reads; a socket takes no value its fields would not; defaults lie within
// every limit; a maximum is a limit on work.
TEST(DeformFieldSettingsTable, RowsAreConsistent)
{
    for (int i = 0; i < DEFORM_FIELD_SETTING_COUNT; ++i) {
        const DeformFieldSettingRow& row = kDeformFieldSettings[i];
        const std::string name = row.longName;
        EXPECT_EQ(row.id, i) << name;
        EXPECT_EQ(deformFieldSettingNamed(row.longName), &row) << name;
        for (int j = 0; j < i; ++j) {
            EXPECT_STRNE(kDeformFieldSettings[j].longName, row.longName) << name;
            EXPECT_STRNE(kDeformFieldSettings[j].shortName, row.shortName) << name;
        }
        const bool placed = row.wholeValue != nullptr || row.realValue != nullptr;
        EXPECT_FALSE(row.wholeValue != nullptr && row.realValue != nullptr) << name;
        EXPECT_EQ(row.wholeValue != nullptr, row.kind == DeformFieldSettingKind::Int) << name;
        if (row.work != DeformFieldSettingWork::None || row.raisedAtCompute) {
            EXPECT_TRUE(placed) << name;
        }
        if (row.workMaximum != kDeformFieldSettingNoLimit) {
            EXPECT_EQ(row.work, DeformFieldSettingWork::Grows) << name;
        }
        if (row.raisedAtCompute) {
            EXPECT_NE(row.fieldMinimum, kDeformFieldSettingNoLimit) << name;
        }
        if (row.onSocket && row.fieldMinimum != kDeformFieldSettingNoLimit) {
            EXPECT_NE(row.socketMinimum, kDeformFieldSettingNoLimit) << name;
            EXPECT_GE(row.socketMinimum, row.fieldMinimum) << name;
        }
        for (const double minimum : {row.fieldMinimum, row.onSocket ? row.socketMinimum : kDeformFieldSettingNoLimit}) {
            if (minimum != kDeformFieldSettingNoLimit) {
                EXPECT_GE(row.defaultValue, minimum) << name;
            }
        }
        EXPECT_LE(row.defaultValue, row.fieldSoftMaximum) << name;
        EXPECT_LE(row.fieldSoftMaximum == kDeformFieldSettingNoLimit ? row.defaultValue : row.fieldSoftMaximum,
                  row.workMaximum)
            << name;
    }
    EXPECT_EQ(deformFieldSettingNamed("boneAxis"), nullptr);
    EXPECT_EQ(deformFieldSettingNamed("isBind"), nullptr);
}

TEST(DeformFieldSettingsTable, ValuesAreStoredAndReadThroughTheirRows)
{
    DeformFieldSettings s = {};
    const DeformFieldSettingRow& radial = deformFieldSetting(DEFORM_FIELD_SETTING_RADIAL_SAMPLES);
    setDeformFieldSettingValue(&s, radial, 12.9);
    EXPECT_EQ(s.radialSamples, 12);
    EXPECT_EQ(deformFieldSettingValue(s, radial), 12.0);
    setDeformFieldSettingValue(&s, radial, 1e30);
    EXPECT_EQ(s.radialSamples, 2147483647);
    setDeformFieldSettingValue(&s, radial, -1e30);
    EXPECT_EQ(s.radialSamples, -2147483647 - 1);
    setDeformFieldSettingValue(&s, radial, std::nan(""));
    EXPECT_EQ(s.radialSamples, -2147483647 - 1);
    const DeformFieldSettingRow& radius = deformFieldSetting(DEFORM_FIELD_SETTING_RADIUS);
    setDeformFieldSettingValue(&s, radius, 0.25);
    EXPECT_EQ(s.radius, 0.25);
    EXPECT_EQ(deformFieldSettingValue(s, radius), 0.25);
}

// The cross sections the budget judges: those the density factor makes, unless a current
// field's bind data holds as many or more. The settings judged name the density factor
// (isBind set) exactly when its sections are taken.
TEST(DeformFieldSettingsTable, TheBudgetJudgesTheDensitySectionsUnlessTheBindDataHasMore)
{
    DeformFieldSettings s = {};
    s.radius = 1.0;
    s.longitudinalDensityFactor = 1.0;
    const double length = 10.0;  // 50 sections at this density
    ASSERT_EQ(bindModeSampleCount(length, 1.0, 1.0), 50);
    struct Case {
        bool isBind;
        int bindDataSections;
        int sections;
        bool densityJudged;
    } cases[] = {
        {true, 0, 50, true},    {true, 80, 50, true},    {false, 0, 50, true},
        {false, 49, 50, true},  {false, 50, 50, false},  {false, 80, 80, false},
    };
    for (const Case& c : cases) {
        const std::string at = std::string(c.isBind ? "bind" : "current") + ", bind data of " +
                               std::to_string(c.bindDataSections) + " sections";
        s.isBind = c.isBind;
        DeformFieldSettings judged;
        EXPECT_EQ(budgetedCrossSections(s, length, c.bindDataSections, &judged), c.sections) << at;
        EXPECT_EQ(judged.isBind, c.densityJudged) << at;
        EXPECT_EQ(judged.radius, s.radius) << at;
    }
}

// Of several settings above their maximums, the one named is the first of spread,
// volumeGain, volumeGainSpread, volumeGainThresholdSpread, radialSamples,
// deformFieldSubdivisions and longitudinalDensityFactor.
TEST(DeformFieldSettingsTable, OfSeveralSettingsAboveTheirMaximumsTheFirstInTheRefusalOrderIsNamed)
{
    const struct {
        std::vector<DeformFieldSettingId> over;
        const char* named;
    } cases[] = {
        {{DEFORM_FIELD_SETTING_DENSITY_FACTOR, DEFORM_FIELD_SETTING_SPREAD}, "spread"},
        {{DEFORM_FIELD_SETTING_RADIAL_SAMPLES, DEFORM_FIELD_SETTING_VOLUME_GAIN}, "volumeGain"},
        {{DEFORM_FIELD_SETTING_DENSITY_FACTOR, DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD},
         "volumeGainThresholdSpread"},
        {{DEFORM_FIELD_SETTING_DENSITY_FACTOR, DEFORM_FIELD_SETTING_SUBDIVISIONS}, "deformFieldSubdivisions"},
        {{DEFORM_FIELD_SETTING_DENSITY_FACTOR, DEFORM_FIELD_SETTING_RADIAL_SAMPLES}, "radialSamples"},
        {{DEFORM_FIELD_SETTING_DENSITY_FACTOR}, "longitudinalDensityFactor"},
    };
    for (const auto& c : cases) {
        DeformFieldSettings s = {};
        s.radius = 1.0;
        s.longitudinalDensityFactor = 1.0;
        s.radialSamples = 8;
        s.subdivisions = 1;
        for (DeformFieldSettingId id : c.over) {
            const DeformFieldSettingRow& row = deformFieldSetting(id);
            setDeformFieldSettingValue(&s, row, row.workMaximum + 1.0);
        }
        DeformFieldRefusedSetting refused;
        ASSERT_TRUE(deformFieldSettingRefused(s, 0, &refused)) << c.named;
        ASSERT_NE(refused.attribute, nullptr) << c.named;
        EXPECT_STREQ(refused.attribute, c.named);
    }
}

}  // namespace
