/*
 * Tests the attribute-creation helpers by running them inside the initialize of a node type
 * registered per test, then reading the created attributes back through the host's function sets.
 * HelperTestNode::initialize calls whatever function registerNode stored in declare, so each test
 * hands over its declarations before registration; attributeNames() then creates an instance to
 * list the attributes. Flags and describe turn an attribute's flags into readable text so
 * mismatches show by name, and limitsOf reads a numeric or unit attribute's bounds and default.
 * The cases cover each characteristics kind, the no-limit values, three-component compounds, enum,
 * typed, matrix and geometry attributes, and how failed steps report and return their status.
 */
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/DataTypeIds.h"

#include <host/Session.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnGenericAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPxNode.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A node type whose initialize runs whatever the test declares.
class HelperTestNode : public MPxNode {
public:
    static void* creator() { return new HelperTestNode(); }
    static MStatus initialize() { return declare(); }
    // Must be set before registration, since registering the type runs initialize, which calls it.
    static std::function<MStatus()> declare;
};
std::function<MStatus()> HelperTestNode::declare;

const MTypeId kHelperTestNodeId(0x7F000, 1);

class AttributeHelpers : public ::testing::Test {
protected:
    // Registers the test node type with `declare` as its initialize and returns the status
    // of the registration.
    MStatus registerNode(std::function<MStatus()> declare)
    {
        // Stored before registering so the declarations run during this registration; a failing
        // declare makes the returned status a failure, as the last test checks.
        HelperTestNode::declare = std::move(declare);
        MFnPlugin plugin(host::pluginObject("attributeHelperTests"));
        return plugin.registerNode("helperTestNode", kHelperTestNodeId, HelperTestNode::creator,
                                   HelperTestNode::initialize);
    }

    // The long names of the node type's attributes in the order they were added.
    std::vector<std::string> attributeNames()
    {
        MFnDependencyNode node;
        // An instance is needed to enumerate attributes; attribute(i) yields them in the order the
        // node holds them, which the compound test expects to list children before their compound.
        node.create("helperTestNode");
        std::vector<std::string> names;
        for (unsigned int i = 0; i < node.attributeCount(); ++i)
            names.push_back(MFnAttribute(node.attribute(i)).name().asChar());
        return names;
    }

    host::Session session;
};

struct Flags {
    // Field order matches the braced initializer in flagsOf and the columns of the expectation
    // table, so the three must change together.
    bool storable, keyable, writable, readable, connectable, array, builder, internal, appearance, channelBox;
    MFnAttribute::DisconnectBehavior disconnect;
};

Flags flagsOf(const MObject& attribute)
{
    MFnAttribute fn(attribute);
    // The braces fill Flags in declaration order, so these reads must stay in the same order as
    // the fields.
    return {fn.isStorable(),    fn.isKeyable(),          fn.isWritable(),
            fn.isReadable(),    fn.isConnectable(),      fn.isArray(),
            fn.usesArrayDataBuilder(), fn.isInternal(),  fn.isAffectsAppearance(),
            fn.isChannelBoxFlagSet(), fn.disconnectBehavior()};
}

std::string describe(const Flags& f)
{
    std::string s;
    // Only true flags are named, so two descriptions differ exactly where a flag differs and a
    // failure reads as words, e.g. input gives "storable keyable writable readable connectable
    // disconnect=" and a number.
    const std::pair<const char*, bool> named[] = {
        {"storable", f.storable}, {"keyable", f.keyable},   {"writable", f.writable},
        {"readable", f.readable}, {"connectable", f.connectable}, {"array", f.array},
        {"builder", f.builder},   {"internal", f.internal}, {"appearance", f.appearance},
        {"channelBox", f.channelBox}};
    for (const auto& n : named)
        if (n.second) s += std::string(n.first) + " ";
    // The disconnect behaviour is printed as its enum's integer.
    return s + "disconnect=" + std::to_string(f.disconnect);
}

TEST_F(AttributeHelpers, EveryCharacteristicsKindSetsItsFlags)
{
    // N and D keep the table rows short; only the deleteOnDisconnect row expects kDelete.
    const auto N = MFnAttribute::kNothing;
    const auto D = MFnAttribute::kDelete;
    const AttrInput input;
    const AttrArrayInput arrayInput;
    const AttrADBArrayInput adbArrayInput;
    const AttrADBArrayDeleteOnDisconnectInput deleteOnDisconnect;
    const AttrInternalInput internalInput;
    const AttrAppearanceInternalInput appearanceInput;
    const AttrArrayInternalInput arrayInternalInput;
    const AttrADBArrayInternalInput adbArrayInternalInput;
    const AttrNonKeyableInput nonKeyable;
    const AttrChannelBoxInput channelBox;
    const AttrNonPersistentInput nonPersistent;
    const AttrOutput output;
    const AttrArrayOutput arrayOutput;
    const AttrADBArrayOutput adbArrayOutput;
    //                 storable keyable writable readable connectable array builder internal appearance channelBox
    const struct {
        const char* name;
        const AttrCharacteristics& characteristics;
        Flags expected;
    } cases[] = {
        {"input", input, {true, true, true, true, true, false, false, false, false, false, N}},
        {"arrayInput", arrayInput, {true, true, true, true, true, true, false, false, false, false, N}},
        {"adbArrayInput", adbArrayInput, {true, true, true, true, true, true, true, false, false, false, N}},
        {"deleteOnDisconnect", deleteOnDisconnect, {true, true, true, true, true, true, true, false, false, false, D}},
        {"internalInput", internalInput, {true, true, true, true, true, false, false, true, false, false, N}},
        {"appearanceInput", appearanceInput, {true, true, true, true, true, false, false, true, true, false, N}},
        {"arrayInternal", arrayInternalInput, {true, true, true, true, true, true, false, true, false, false, N}},
        {"adbArrayInternal", adbArrayInternalInput, {true, true, true, true, true, true, true, true, false, false, N}},
        {"nonKeyable", nonKeyable, {true, false, true, true, true, false, false, false, false, false, N}},
        {"channelBox", channelBox, {true, false, true, true, true, false, false, false, false, true, N}},
        {"nonPersistent", nonPersistent, {false, false, true, true, true, false, false, false, false, false, N}},
        {"output", output, {false, false, false, true, true, false, false, false, false, false, N}},
        {"arrayOutput", arrayOutput, {false, false, false, true, true, true, false, false, false, false, N}},
        {"adbArrayOutput", adbArrayOutput, {false, false, false, true, true, true, true, false, false, false, N}},
    };

    // One slot per case; the lambda captures by reference and fills the slots while registerNode
    // runs initialize.
    std::vector<MObject> attributes(sizeof(cases) / sizeof(cases[0]));
    ASSERT_TRUE(registerNode([&]() -> MStatus {
        for (size_t i = 0; i < attributes.size(); ++i) {
            // Short names c0, c1 and so on keep each attribute distinct; the first failing
            // creation ends initialize with its status.
            const MStatus status = createDoubleAttribute(attributes[i], MPxNode::addAttribute, cases[i].name,
                                                         ("c" + std::to_string(i)).c_str(), 0.0,
                                                         cases[i].characteristics);
            if (!status) return status;
        }
        return MS::kSuccess;
    }));
    // Comparing descriptions rather than raw structs lets a failure show which flags differ,
    // tagged with the case name.
    for (size_t i = 0; i < attributes.size(); ++i)
        EXPECT_EQ(describe(flagsOf(attributes[i])), describe(cases[i].expected)) << cases[i].name;
}

struct Limits {
    bool hasMin, hasMax;
    double min, max;  // 0 when not set
    double defaultValue;
};

template <class LimitedFnSet>
Limits limitsOf(const MObject& attribute)
{
    LimitedFnSet fn(attribute);
    // min and max start at 0, so an unset bound compares equal to the expectation's 0.
    Limits limits{fn.hasMin(), fn.hasMax(), 0.0, 0.0, 0.0};
    if (limits.hasMin) fn.getMin(limits.min);
    if (limits.hasMax) fn.getMax(limits.max);
    // The default is read into a double for both function sets, so an int default of 3 is expected
    // as 3.0.
    fn.getDefault(limits.defaultValue);
    return limits;
}

TEST_F(AttributeHelpers, OnlyPositiveInfinityAndTheLargestIntMeanNoLimit)
{
    enum Kind { Double, Int, Distance, Angle };
    // The cases pass kNoLimit or kNoIntLimit where a bound is absent; negativeInfinityMin shows
    // -inf is still a real minimum, set and read back as -inf.
    const double inf = kNoLimit;
    const double noInt = kNoIntLimit;
    const struct {
        const char* name;
        Kind kind;
        // Stored as doubles even for Int cases and cast back to int when the helper is called.
        double defaultValue, min, max;  // as passed to the helper
        Limits expected;
    } cases[] = {
        {"minOnly", Double, 0.5, 0.001, inf, {true, false, 0.001, 0.0, 0.5}},
        {"noLimits", Double, -2.0, inf, inf, {false, false, 0.0, 0.0, -2.0}},
        {"negativeInfinityMin", Double, 0.0, -inf, 5.0, {true, true, -inf, 5.0, 0.0}},
        {"intMinOnly", Int, 3, 0, noInt, {true, false, 0.0, 0.0, 3.0}},
        {"intMaxOnly", Int, 3, noInt, 8, {false, true, 0.0, 8.0, 3.0}},
        {"intBoth", Int, 1, -1, 10, {true, true, -1.0, 10.0, 1.0}},
        {"distance", Distance, 1.5, 0.0, inf, {true, false, 0.0, 0.0, 1.5}},
        {"angle", Angle, 0.25, inf, 3.0, {false, true, 0.0, 3.0, 0.25}},
    };

    std::vector<MObject> attributes(sizeof(cases) / sizeof(cases[0]));
    ASSERT_TRUE(registerNode([&]() -> MStatus {
        for (size_t i = 0; i < attributes.size(); ++i) {
            const auto& c = cases[i];
            const MString shortName = ("l" + std::to_string(i)).c_str();
            const AddAttributeFn add = MPxNode::addAttribute;
            MStatus status;
            switch (c.kind) {
            case Double:
                status = createDoubleAttribute(attributes[i], add, c.name, shortName, c.defaultValue, AttrInput(),
                                               c.min, c.max);
                break;
            case Int:
                // Casting back is exact for these values, since a double holds every integer up to
                // 2^53.
                status = createIntAttribute(attributes[i], add, c.name, shortName, static_cast<int>(c.defaultValue),
                                            AttrInput(), static_cast<int>(c.min), static_cast<int>(c.max));
                break;
            case Distance:
                status = createDistanceAttribute(attributes[i], add, c.name, shortName, c.defaultValue, AttrInput(),
                                                 c.min, c.max);
                break;
            case Angle:
                status = createAngleAttribute(attributes[i], add, c.name, shortName, c.defaultValue, AttrInput(),
                                              c.min, c.max);
                break;
            }
            if (!status) return status;
        }
        return MS::kSuccess;
    }));

    for (size_t i = 0; i < attributes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const MObject& a = attributes[i];
        const bool unit = cases[i].kind == Distance || cases[i].kind == Angle;
        // Distance and angle attributes are unit attributes and are read through MFnUnitAttribute;
        // double and int go through MFnNumericAttribute.
        const Limits actual = unit ? limitsOf<MFnUnitAttribute>(a) : limitsOf<MFnNumericAttribute>(a);
        EXPECT_EQ(actual.hasMin, cases[i].expected.hasMin);
        EXPECT_EQ(actual.hasMax, cases[i].expected.hasMax);
        EXPECT_EQ(actual.min, cases[i].expected.min);
        EXPECT_EQ(actual.max, cases[i].expected.max);
        EXPECT_EQ(actual.defaultValue, cases[i].expected.defaultValue);
        // Besides the limits, each helper must give the attribute its own data or unit type.
        switch (cases[i].kind) {
        case Double: EXPECT_EQ(MFnNumericAttribute(a).unitType(), MFnNumericData::kDouble); break;
        case Int: EXPECT_EQ(MFnNumericAttribute(a).unitType(), MFnNumericData::kInt); break;
        case Distance: EXPECT_EQ(MFnUnitAttribute(a).unitType(), MFnUnitAttribute::kDistance); break;
        case Angle: EXPECT_EQ(MFnUnitAttribute(a).unitType(), MFnUnitAttribute::kAngle); break;
        }
    }
}

TEST_F(AttributeHelpers, ThreeComponentAttributesNameTheirChildrenAndCharacteriseOnlyThem)
{
    MObject position, px, py, pz, rotation, rx, ry, rz, scale, sx, sy, sz;
    ASSERT_TRUE(registerNode([&]() -> MStatus {
        // Children take the long name plus X, Y, Z and the short name plus x, y, z, e.g. rep gives
        // repx, repy, repz.
        MStatus status = createDistance3Attribute(position, px, py, pz, MPxNode::addAttribute, "restPosition", "rep",
                                                  AttrChannelBoxInput());
        if (!status) return status;
        status = createAngle3Attribute(rotation, rx, ry, rz, MPxNode::addAttribute, "turn", "tu", AttrOutput());
        if (!status) return status;
        return createDouble3Attribute(scale, sx, sy, sz, MPxNode::addAttribute, "stretch", "st", AttrInput());
    }));

    // The node lists each compound's three children before the compound itself.
    EXPECT_EQ(attributeNames(),
              (std::vector<std::string>{"restPositionX", "restPositionY", "restPositionZ", "restPosition", "turnX",
                                        "turnY", "turnZ", "turn", "stretchX", "stretchY", "stretchZ", "stretch"}));

    const struct {
        const MObject& child;
        const char* shortName;
        const MObject& parent;
    } children[] = {{px, "repx", position}, {py, "repy", position}, {pz, "repz", position},
                    {rx, "tux", rotation},  {ry, "tuy", rotation},  {rz, "tuz", rotation},
                    {sx, "stx", scale},     {sy, "sty", scale},     {sz, "stz", scale}};
    for (const auto& c : children) {
        MFnAttribute fn(c.child);
        EXPECT_EQ(fn.shortName(), c.shortName);
        EXPECT_EQ(fn.parent(), c.parent) << c.shortName;
    }
    EXPECT_EQ(MFnAttribute(position).shortName(), "rep");

    // Distance, angle and plain double children, default 0 and unbounded.
    EXPECT_EQ(MFnUnitAttribute(px).unitType(), MFnUnitAttribute::kDistance);
    EXPECT_EQ(MFnUnitAttribute(rz).unitType(), MFnUnitAttribute::kAngle);
    MFnNumericAttribute stretchY(sy);
    EXPECT_EQ(stretchY.unitType(), MFnNumericData::kDouble);
    double value = 1.0;
    // value starts at 1.0, so a getDefault that wrote nothing would fail the check for 0.
    EXPECT_TRUE(stretchY.getDefault(value));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(stretchY.hasMin());
    EXPECT_FALSE(stretchY.hasMax());

    // The characteristics reach the children; the compounds keep the host's default flags.
    MFnDependencyNode node;
    node.create("helperTestNode");
    // A freshly created double attribute, never passed to a helper, supplies the host's default
    // flags to compare the compounds against.
    const Flags defaults = flagsOf(MFnNumericAttribute().create("fresh", "fr", MFnNumericData::kDouble));
    // The channel-box flag from AttrChannelBoxInput and the unwritable flag from AttrOutput must
    // appear on the children; the compounds below keep the defaults.
    for (const MObject* child : {&px, &py, &pz}) EXPECT_TRUE(MFnAttribute(*child).isChannelBoxFlagSet());
    for (const MObject* child : {&rx, &ry, &rz}) EXPECT_FALSE(MFnAttribute(*child).isWritable());
    for (const MObject* compound : {&position, &rotation, &scale})
        EXPECT_EQ(describe(flagsOf(*compound)), describe(defaults));
}

TEST_F(AttributeHelpers, EnumTypedMatrixAndGeometryAttributes)
{
    MObject axis, interpolation, rotateOrder, weights, label, matrix, spline, field, pose, poseSpace, geometry, mesh,
        curve, flag;
    // Two defaults, so the double array's default can be checked element by element.
    const double defaults[] = {0.5, 1.5};
    ASSERT_TRUE(registerNode([&]() -> MStatus {
        const AttrInput in;
        // Every helper runs before any status is checked; the loop below returns the first failing
        // one.
        const MStatus statuses[] = {
            createAxisEnumAttribute(axis, MPxNode::addAttribute, "boneAxis", "ba", 4, in),
            createInterpolationEnumAttribute(interpolation, MPxNode::addAttribute, "twistInterpolation", "ti", 1, in),
            createRotateOrderEnumAttribute(rotateOrder, MPxNode::addAttribute, "rotateOrder", "ro", 0, in),
            createDoubleArrayAttribute(weights, MPxNode::addAttribute, "weights", "w", MDoubleArray(defaults, 2), in),
            createStringAttribute(label, MPxNode::addAttribute, "label", "lb", "bone", in),
            createMatrixAttribute(matrix, MPxNode::addAttribute, "matrixIn", "mi", in),
            createSplineDataAttribute(spline, MPxNode::addAttribute, "splineIn", "spi", in),
            createDeformFieldDataAttribute(field, MPxNode::addAttribute, "fieldIn", "fi", in),
            createPoseDataAttribute(pose, MPxNode::addAttribute, "poseIn", "pi", in),
            createPoseSpaceDataAttribute(poseSpace, MPxNode::addAttribute, "poseSpaceIn", "psi", in),
            createGeometryAttribute(geometry, MPxNode::addAttribute, "geometryIn", "gi", in),
            createMeshAttribute(mesh, MPxNode::addAttribute, "meshIn", "me", in),
            createNurbsCurveAttribute(curve, MPxNode::addAttribute, "curveIn", "cu", in),
            createBoolAttribute(flag, MPxNode::addAttribute, "enabled", "en", true, in),
        };
        for (const MStatus& status : statuses)
            if (!status) return status;
        return MS::kSuccess;
    }));

    MFnEnumAttribute axisFn(axis);
    const char* axisNames[] = {"XAxis", "YAxis", "ZAxis", "-XAxis", "-YAxis", "-ZAxis"};
    // Six axis names at indices 0 to 5; default 4 picks -YAxis and the maximum is 5.
    for (short v = 0; v < 6; ++v) EXPECT_EQ(axisFn.fieldName(v), axisNames[v]);
    short value = 0;
    EXPECT_TRUE(axisFn.getDefault(value));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(axisFn.getMax(value));
    EXPECT_EQ(value, 5);
    MFnEnumAttribute interpolationFn(interpolation);
    EXPECT_EQ(interpolationFn.fieldName(0), "Spline");
    EXPECT_EQ(interpolationFn.fieldName(1), "Linear");
    // Two interpolation fields give a maximum of 1.
    EXPECT_TRUE(interpolationFn.getMax(value));
    EXPECT_EQ(value, 1);
    MFnEnumAttribute rotateOrderFn(rotateOrder);
    const char* orders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
    for (short v = 0; v < 6; ++v) EXPECT_EQ(rotateOrderFn.fieldName(v), orders[v]);

    MObject data;
    MFnTypedAttribute weightsFn(weights);
    EXPECT_EQ(weightsFn.attrType(), MFnData::kDoubleArray);
    // The default comes back as a data object that MFnDoubleArrayData unwraps to {0.5, 1.5}.
    ASSERT_TRUE(weightsFn.getDefault(data));
    const MDoubleArray defaultWeights = MFnDoubleArrayData(data).array();
    ASSERT_EQ(defaultWeights.length(), 2u);
    EXPECT_EQ(defaultWeights[0], 0.5);
    EXPECT_EQ(defaultWeights[1], 1.5);
    MFnTypedAttribute labelFn(label);
    EXPECT_EQ(labelFn.attrType(), MFnData::kString);
    ASSERT_TRUE(labelFn.getDefault(data));
    EXPECT_EQ(MFnStringData(data).string(), "bone");

    MMatrix m;
    // m is changed first, so the identity check proves getDefault overwrote it.
    m(0, 1) = 3.0;
    EXPECT_TRUE(MFnMatrixAttribute(matrix).getDefault(m));
    EXPECT_EQ(m, MMatrix::identity);

    const struct {
        const MObject& attribute;
        MTypeId id;
    } pluginData[] = {{spline, kTendrixSplineDataId},
                      {field, kTendrixDeformFieldDataId},
                      {pose, MTypeId(0x111B86, 3)},
                      {poseSpace, MTypeId(0x111B86, 2)}};
    // Each plugin data attribute must accept its own type id and have a null default object.
    for (const auto& p : pluginData) {
        MFnTypedAttribute fn(p.attribute);
        EXPECT_TRUE(fn.accepts(p.id)) << fn.name();
        EXPECT_TRUE(fn.getDefault(data));
        EXPECT_TRUE(data.isNull()) << fn.name();
    }
    EXPECT_EQ(MFnTypedAttribute(mesh).attrType(), MFnData::kMesh);
    EXPECT_EQ(MFnTypedAttribute(curve).attrType(), MFnData::kNurbsCurve);

    MFnNumericAttribute flagFn(flag);
    EXPECT_EQ(flagFn.unitType(), MFnNumericData::kBoolean);
    // The boolean default true reads back as 1.0 through the double overload.
    double on = 0.0;
    EXPECT_TRUE(flagFn.getDefault(on));
    EXPECT_EQ(on, 1.0);

    MFnGenericAttribute geometryFn(geometry);
    // The generic geometry attribute accepts these four geometry kinds and rejects string data.
    for (MFnData::Type kind : {MFnData::kMesh, MFnData::kLattice, MFnData::kNurbsCurve, MFnData::kNurbsSurface})
        EXPECT_TRUE(geometryFn.accepts(kind)) << kind;
    EXPECT_FALSE(geometryFn.accepts(MFnData::kString));
}

// Passed where MPxNode::addAttribute goes, this refuses every addition with kNotImplemented,
// showing how the helpers handle a failed add.
MStatus refuseAttribute(const MObject&) { return MStatus(MS::kNotImplemented); }

TEST_F(AttributeHelpers, AFailedStepIsReportedAndItsStatusReturned)
{
    // A failed creation prints the report line and stops before adding anything.
    MObject attribute;
    testing::internal::CaptureStdout();
    // An empty long name makes creation fail with kInvalidParameter; the helper prints "Error: 3.
    // " and the status text, and adds nothing.
    MStatus status = createDoubleAttribute(attribute, MPxNode::addAttribute, "", "e", 0.0, AttrInput());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, MS::kInvalidParameter);
    EXPECT_EQ(printed, "Error: 3. " + std::string(status.errorString().asChar()) + "\n");

    // A refused addition is returned unchanged and printed by no one but the caller.
    testing::internal::CaptureStdout();
    // The attribute object is created, then refuseAttribute rejects it; the helper returns
    // kNotImplemented and prints nothing itself.
    status = createAxisEnumAttribute(attribute, refuseAttribute, "boneAxis", "ba", 0, AttrInput());
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, MS::kNotImplemented);
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(attribute.isNull());

    // In a three-component helper a failing child is reported by the compound helper, and
    // nothing after it is created.
    MObject compound, x, y, z;
    testing::internal::CaptureStdout();
    // The X child is created and refused; the compound helper prints "Error: 6. " with the status
    // text, and y, z and the compound are never created.
    status = createDistance3Attribute(compound, x, y, z, refuseAttribute, "restPosition", "rep", AttrInput());
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, MS::kNotImplemented);
    EXPECT_EQ(printed, "Error: 6. " + std::string(status.errorString().asChar()) + "\n");
    EXPECT_FALSE(x.isNull());
    EXPECT_TRUE(y.isNull());
    EXPECT_TRUE(compound.isNull());

    // A node whose initialize hands such a status back fails to register.
    EXPECT_EQ(registerNode([]() -> MStatus {
                  MObject a;
                  return createIntAttribute(a, refuseAttribute, "count", "cnt", 0, AttrInput(), 0, 10);
              }),
              MS::kNotImplemented);
}

}  // namespace
