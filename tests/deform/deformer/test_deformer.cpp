// The deformer node through the host: its attributes, the weight store behind them, the
// counts and flags that decide when it binds, and its messages.
#include "examples/RoadScene.h"

#include "deform/deformer/WeightStore.h"
#include "plugin/shell/MessageThrottle.h"

#include <host/Session.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class DeformerNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setEchoMessages(false);
        session_ = new host::Session();
        ASSERT_EQ(road::registerTypes("deformertest"), MS::kSuccess);
        ASSERT_EQ(road::buildScene(&scene_, 8, 10), MS::kSuccess);
        input_ = scene_.inputPoints();
    }
    void TearDown() override
    {
        delete session_;
        host::setEchoMessages(true);
    }

    TendrixDeformer* node() const
    {
        return dynamic_cast<TendrixDeformer*>(MFnDependencyNode(scene_.deformer).userNode());
    }

    static std::vector<std::string> errors()
    {
        std::vector<std::string> out;
        for (const host::Message& m : host::messageLog())
            if (m.kind == host::MessageKind::Error) out.push_back(m.text);
        return out;
    }

    double distanceFromInput() const
    {
        const MPointArray points = scene_.points();
        double d = 0.0;
        for (unsigned int i = 0; i < points.length(); ++i) d = std::max(d, points[i].distanceTo(input_[i]));
        return d;
    }

    host::Session* session_ = nullptr;
    road::Scene scene_;
    MPointArray input_;
};

TEST_F(DeformerNodeTest, AttributesAsDeclared)
{
    struct Case {
        const MObject* attribute;
        const char* longName;
        const char* shortName;
        bool storable, writable, array, internal;
    };
    const Case cases[] = {
        {&TendrixDeformer::deformFieldInf, "deformFieldInf", "dfi", false, true, false, false},
        {&TendrixDeformer::bindDeformFieldInf, "bindDeformFieldInf", "bdfi", false, true, false, false},
        {&TendrixDeformer::transformInf, "transformInf", "tfi", true, true, false, false},
        {&TendrixDeformer::bindTransformInf, "bindTransformInf", "btfi", true, true, false, false},
        {&TendrixDeformer::influenceType, "influenceType", "inft", true, true, false, false},
        {&TendrixDeformer::influenceHeld, "influenceHeld", "infh", true, true, false, false},
        {&TendrixDeformer::influences, "influences", "inf", true, true, true, false},
        {&TendrixDeformer::artWeights, "artWeights", "aw", true, true, true, true},
        {&TendrixDeformer::artWeightList, "artWeightList", "awl", true, true, true, false},
        {&TendrixDeformer::weightProxy, "weightProxy", "wp", true, true, false, false},
        {&TendrixDeformer::weightProxyChainIndex, "weightProxyChainIndex", "wpci", true, true, false, false},
        {&TendrixDeformer::deformerWeightStoreAddress, "deformerWeightStoreAddress", "dwsa", false, false, false,
         false},
    };
    for (const Case& c : cases) {
        MFnAttribute fn(*c.attribute);
        EXPECT_EQ(fn.name().str(), c.longName);
        EXPECT_EQ(fn.shortName().str(), c.shortName) << c.longName;
        EXPECT_EQ(fn.isStorable(), c.storable) << c.longName;
        EXPECT_EQ(fn.isWritable(), c.writable) << c.longName;
        EXPECT_EQ(fn.isArray(), c.array) << c.longName;
        EXPECT_EQ(fn.isInternal(), c.internal) << c.longName;
    }
    EXPECT_EQ(MFnAttribute(TendrixDeformer::influenceType).isChannelBoxFlagSet(), true);
    EXPECT_EQ(MFnAttribute(TendrixDeformer::artWeights).usesArrayDataBuilder(), true);
    EXPECT_EQ(node()->schedulingType(), MPxNode::kParallel);
}

TEST_F(DeformerNodeTest, PaintedWeightsReachTheStoreThatTheAddressNames)
{
    const std::string address = MPlug(scene_.deformer, TendrixDeformer::deformerWeightStoreAddress).asString().str();
    ASSERT_EQ(address.size(), 16u);
    for (char c : address) EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << address;
    EXPECT_EQ(address, node()->weightStore()->handleText().str());

    // A weight set on the node lands in the store; one set through the address lands there too.
    MPlug vertex3 = MPlug(scene_.deformer, TendrixDeformer::artWeightList).elementByLogicalIndex(3);
    ASSERT_EQ(vertex3.child(TendrixDeformer::artWeights).elementByLogicalIndex(1).setValue(0.25), MS::kSuccess);
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoull(address.c_str(), nullptr, 16)));
    EXPECT_EQ(get_weight(handle, 3, 1), 0.25);
    EXPECT_EQ(get_weight(handle, 3, 0), 0.0);
    EXPECT_EQ(get_weight(handle, 4, 0), 1.0);
    set_weight(handle, 5, 0, 0.5);
    EXPECT_EQ(node()->weightStore()->weight(5, 0), 0.5);
    // The host keeps the painted value as well, for the scene file.
    EXPECT_EQ(vertex3.child(TendrixDeformer::artWeights).elementByLogicalIndex(1).asDouble(), 0.25);
}

TEST_F(DeformerNodeTest, InfluenceCountFollowsTheInfluencesAndFlagsRebinding)
{
    ASSERT_LT(distanceFromInput(), 1e-4);
    EXPECT_EQ(node()->influenceCount(), 1);
    EXPECT_FALSE(node()->bindFieldsChanged());
    EXPECT_FALSE(node()->geometryChanged());
    EXPECT_EQ(node()->rebindFlags(), std::vector<int16_t>({0}));

    // A new influence asks every influence to rebind.
    ASSERT_EQ(road::influencePlug(scene_.deformer, 1, TendrixDeformer::influenceType).setValue(1), MS::kSuccess);
    EXPECT_EQ(node()->influenceCount(), 2);
    EXPECT_EQ(node()->rebindFlags(), std::vector<int16_t>({1, 1}));
    EXPECT_TRUE(node()->bindFieldsChanged());
    ASSERT_LT(distanceFromInput(), 1e-4);
    EXPECT_EQ(node()->rebindFlags(), std::vector<int16_t>({0, 0}));
    EXPECT_FALSE(node()->bindFieldsChanged());

    // A count the node holds that is not the one it gathers is put right before the weight
    // table is built: every point keeps its whole weight on the field.
    node()->setInfluenceCount(5);
    ASSERT_EQ(host::runCommand("setAttr limbDeformer.envelope 0.99"), MS::kSuccess);
    EXPECT_LT(distanceFromInput(), 1e-4);
    EXPECT_EQ(node()->influenceCount(), 2);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DeformerNodeTest, MovingTheBindPoseRebindsTheFlaggedInfluence)
{
    ASSERT_EQ(scene_.pose(1, 1.0), MS::kSuccess);
    ASSERT_GT(distanceFromInput(), 0.5);
    // The bent pose becomes the bind pose: the bind field's influence is flagged, and the
    // mesh shows as its input again.
    ASSERT_EQ(scene_.bindToCurrentPose(), MS::kSuccess);
    EXPECT_EQ(node()->rebindFlags(), std::vector<int16_t>({1}));
    EXPECT_TRUE(node()->bindFieldsChanged());
    EXPECT_LT(distanceFromInput(), 1e-4);
    EXPECT_EQ(node()->rebindFlags(), std::vector<int16_t>({0}));
    EXPECT_FALSE(node()->bindFieldsChanged());
    // An edit of the mesh flags the geometry.
    ASSERT_EQ(host::runCommand("setAttr polyCylinder1.radius 0.9"), MS::kSuccess);
    EXPECT_TRUE(node()->geometryChanged());
    input_ = scene_.inputPoints();
    EXPECT_LT(distanceFromInput(), 1e-4);
}

MStatus replaceSource(const MPlug& source, const MPlug& destination)
{
    if (destination.isDestination()) {
        const MStatus status = road::disconnect(destination.source(), destination);
        if (!status) return status;
    }
    return road::connect(source, destination);
}

// The envelope blends the deformed points with the input, which the deformer keeps between
// evaluations: whatever changes the input reaches the blend of the next evaluation, and the
// evaluations after it blend with the input as it now is.
TEST_F(DeformerNodeTest, EveryInputChangeReachesTheEnvelopeBlend)
{
    ASSERT_EQ(scene_.pose(1, 0.8), MS::kSuccess);
    ASSERT_EQ(host::runCommand("polyCylinder -n spare -ax 1 0 0 -r 0.7 -h 10 -sx 8 -sy 10"), MS::kSuccess);
    const MObject first = road::nodeNamed("polyCylinder1"), second = road::nodeNamed("polyCylinder2");
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    const MPlug inputGeometry =
        MPlug(scene_.deformer, MPxGeometryFilter::input).elementByLogicalIndex(0).child(MPxGeometryFilter::inputGeom);
    MPlug envelope(scene_.deformer, MPxGeometryFilter::envelope);

    struct Case {
        const char* what;
        std::function<MStatus()> edit;
    };
    const Case cases[] = {
        {"the creation node edited", [] { return host::runCommand("setAttr polyCylinder1.radius 0.8"); }},
        {"another mesh of as many points connected",
         [&] { return replaceSource(MFnDependencyNode(second).findPlug("output"), inputGeometry); }},
        {"the other mesh edited", [] { return host::runCommand("setAttr polyCylinder2.radius 0.6"); }},
        {"the first mesh connected again",
         [&] { return replaceSource(MFnDependencyNode(first).findPlug("output"), inputGeometry); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(envelope.setValue(0.5), MS::kSuccess);
        const MPointArray before = scene_.points();
        ASSERT_EQ(c.edit(), MS::kSuccess) << c.what;
        const MPointArray half = scene_.points();
        ASSERT_EQ(envelope.setValue(1.0), MS::kSuccess);
        const MPointArray full = scene_.points();
        ASSERT_EQ(envelope.setValue(0.5), MS::kSuccess);
        const MPointArray again = scene_.points();
        const MPointArray input = scene_.inputPoints();
        ASSERT_EQ(half.length(), input.length()) << c.what;
        ASSERT_EQ(again.length(), input.length()) << c.what;
        ASSERT_EQ(full.length(), input.length()) << c.what;
        double moved = 0.0, off = 0.0;
        for (unsigned int i = 0; i < input.length(); ++i) {
            const MPoint blended = input[i] + 0.5 * (full[i] - input[i]);
            off = std::max({off, half[i].distanceTo(blended), again[i].distanceTo(blended)});
            moved = std::max(moved, half[i].distanceTo(before[i]));
        }
        EXPECT_GT(moved, 1e-3) << c.what;
        EXPECT_LT(off, 1e-9) << c.what;
    }
    EXPECT_TRUE(errors().empty());
}

// Influences that cannot deform: the message each shows, the mesh left as its input.
TEST_F(DeformerNodeTest, FailingInfluencesShowTheirMessage)
{
    const MObject otherBind = MFnDependencyNode().create(TendrixDeformField::typeName, "otherBind");
    ASSERT_EQ(MPlug(otherBind, TendrixDeformField::isBind).setValue(true), MS::kSuccess);
    ASSERT_EQ(road::connect(MPlug(scene_.bindSpline, TendrixSpline::splineOut),
                            MPlug(otherBind, TendrixDeformField::splineIn)),
              MS::kSuccess);
    const MPlug bindInput = road::influencePlug(scene_.deformer, 0, TendrixDeformer::bindDeformFieldInf);
    const MPlug bindOutput(scene_.bindField, TendrixDeformField::deformFieldOut);
    const MPlug otherOutput(otherBind, TendrixDeformField::deformFieldOut);

    struct Case {
        const char* what;
        std::function<MStatus()> edit;
        std::function<MStatus()> undo;
        std::string message;
    };
    const Case cases[] = {
        {"bind field with other cross sections",
         [&] {
             MStatus s =
                 MPlug(otherBind, TendrixDeformField::settings[DEFORM_FIELD_SETTING_DENSITY_FACTOR]).setValue(2.0);
             return s ? replaceSource(otherOutput, bindInput) : s;
         },
         [&] { return replaceSource(bindOutput, bindInput); },
         "limbDeformer has a deform field influence with a different number of longitudinal samples as its "
         "corresponding bind deform field."},
        {"bind field with other radial lines",
         [&] {
             MStatus s =
                 MPlug(otherBind, TendrixDeformField::settings[DEFORM_FIELD_SETTING_DENSITY_FACTOR]).setValue(1.0);
             if (s)
                 s = MPlug(otherBind, TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIAL_SAMPLES]).setValue(10);
             return s ? replaceSource(otherOutput, bindInput) : s;
         },
         [&] { return replaceSource(bindOutput, bindInput); },
         "limbDeformer has a deform field influence with a different number of radial samples as its "
         "corresponding bind deform field."},
    };
    for (const Case& c : cases) {
        host::clearMessageLog();
        ASSERT_EQ(c.edit(), MS::kSuccess) << c.what;
        EXPECT_LT(distanceFromInput(), 1e-12) << c.what;
        EXPECT_EQ(errors(), std::vector<std::string>({c.message})) << c.what;
        // Shown again only after a quiet time, while it repeats.
        ASSERT_EQ(host::runCommand("setAttr limbDeformer.envelope 0.9"), MS::kSuccess);
        distanceFromInput();
        EXPECT_EQ(errors().size(), 1u) << c.what;
        advanceMessageClock(5000);
        ASSERT_EQ(host::runCommand("setAttr limbDeformer.envelope 1"), MS::kSuccess);
        distanceFromInput();
        EXPECT_EQ(errors().size(), 2u) << c.what;
        ASSERT_EQ(c.undo(), MS::kSuccess) << c.what;
        EXPECT_LT(distanceFromInput(), 1e-4) << c.what;
        EXPECT_EQ(errors().size(), 2u) << c.what;
    }
}

// A gap in the influences' numbers leaves the mesh at rest whatever the pose: said on every
// evaluation while it lasts (the code's own message keeps its quiet time).
TEST_F(DeformerNodeTest, AGapInTheInfluencesIsSaidOnEveryEvaluation)
{
    ASSERT_EQ(scene_.pose(1, 0.5), MS::kSuccess);
    ASSERT_GT(distanceFromInput(), 0.1);
    ASSERT_EQ(host::runCommand("setAttr limbDeformer.influences[1].influenceType 1; "
                               "setAttr limbDeformer.influences[2].influenceType 1; "
                               "removeMultiInstance limbDeformer.influences[1]"),
              MS::kSuccess);
    host::clearMessageLog();
    const std::string gap = "limbDeformer has no influence 1: its influences are numbered from 0 without gaps.";
    for (int pose = 0; pose < 3; ++pose) {
        ASSERT_EQ(scene_.pose(1, 0.2 * pose), MS::kSuccess);
        EXPECT_LT(distanceFromInput(), 1e-12) << pose;
    }
    const std::vector<std::string> shown = errors();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), gap), 3);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Error computing limbDeformer. Error code: 39"), 1);

    // Closed again, the chain moves the mesh and nothing more is said.
    ASSERT_EQ(host::runCommand("setAttr limbDeformer.influences[1].influenceType 1"), MS::kSuccess);
    host::clearMessageLog();
    EXPECT_GT(distanceFromInput(), 0.1);
    EXPECT_TRUE(errors().empty());
}

// An influence the deformer cannot make anything of would pull its share of every point to the
// origin: the evaluation is refused with its message, every time, and the mesh shows its input.
TEST_F(DeformerNodeTest, AnUnknownInfluenceTypeRefusesTheEvaluation)
{
    ASSERT_EQ(scene_.pose(1, 0.5), MS::kSuccess);
    MPlug weights(scene_.deformer, TendrixDeformer::artWeightList);
    for (unsigned int v = 0; v < input_.length(); ++v) {
        MPlug vertex = weights.elementByLogicalIndex(v).child(TendrixDeformer::artWeights);
        ASSERT_EQ(vertex.elementByLogicalIndex(0).setValue(0.5), MS::kSuccess);
        ASSERT_EQ(vertex.elementByLogicalIndex(1).setValue(0.5), MS::kSuccess);
    }
    for (int type : {2, 7, -3}) {
        ASSERT_EQ(host::runCommand("setAttr limbDeformer.influences[1].influenceType " + std::to_string(type)),
                  MS::kSuccess);
        host::clearMessageLog();
        EXPECT_LT(distanceFromInput(), 1e-12) << type;
        ASSERT_EQ(host::runCommand("setAttr limbDeformer.envelope 0.5"), MS::kSuccess);
        EXPECT_LT(distanceFromInput(), 1e-12) << type;
        ASSERT_EQ(host::runCommand("setAttr limbDeformer.envelope 1"), MS::kSuccess);
        const std::string message = "Unknown influence type " + std::to_string(type) + " in TendrixDeformer.";
        std::vector<std::string> shown = errors();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), message), 2) << type;
    }
    // A known type again: the mesh follows the bent chain.
    ASSERT_EQ(host::runCommand("setAttr limbDeformer.influences[1].influenceType 1"), MS::kSuccess);
    host::clearMessageLog();
    EXPECT_GT(distanceFromInput(), 0.1);
    EXPECT_TRUE(errors().empty());
}

// A weight that is no number never reaches the store, whichever way it is set.
TEST_F(DeformerNodeTest, WeightsThatAreNoNumbersAreRefusedAtThePlugs)
{
    MPlug weight = MPlug(scene_.deformer, TendrixDeformer::artWeightList)
                       .elementByLogicalIndex(3)
                       .child(TendrixDeformer::artWeights)
                       .elementByLogicalIndex(0);
    ASSERT_EQ(weight.setValue(0.25), MS::kSuccess);
    ASSERT_EQ(scene_.pose(1, 0.5), MS::kSuccess);
    // A plug write reaches the node, which refuses it with its message; setAttr fails on the
    // value before it reaches the node.
    const std::string refused = "limbDeformer cannot take a weight that is not a finite number (vertex 3, influence 0).";
    const struct {
        std::function<MStatus()> edit;
        std::string error;
        bool fails;
    } edits[] = {
        {[&] { return weight.setValue(std::nan("")); }, refused, false},
        {[&] { return weight.setValue(-INFINITY); }, refused, false},
        {[&] { return host::runCommand("setAttr limbDeformer.artWeightList[3].artWeights[0] nan"); }, "Invalid value 'nan'",
         true},
        {[&] { return host::runCommand("setAttr limbDeformer.artWeightList[3].artWeights[0] inf"); }, "Invalid value 'inf'",
         true},
    };
    for (const auto& e : edits) {
        host::clearMessageLog();
        const MStatus status = e.edit();
        if (e.fails) {
            EXPECT_FALSE(status) << e.error;
        }
        ASSERT_EQ(errors().size(), 1u) << e.error;
        EXPECT_NE(errors()[0].find(e.error), std::string::npos) << errors()[0];
        EXPECT_EQ(node()->weightStore()->weight(3, 0), 0.25);
        EXPECT_EQ(weight.asDouble(), 0.25);
        const MPointArray points = scene_.points();
        for (unsigned int i = 0; i < points.length(); ++i)
            ASSERT_TRUE(std::isfinite(points[i].x + points[i].y + points[i].z)) << i;
    }
}

// A weight for a vertex the mesh does not have is refused with the mesh's count, whichever
// way it is set: the store never holds it, and the element the host made for its plug keeps
// the default.
TEST_F(DeformerNodeTest, WeightsPastTheMeshAreRefusedAtThePlugs)
{
    const int vertices = static_cast<int>(input_.length());
    const auto plug = [this](int vertex) {
        return MPlug(scene_.deformer, TendrixDeformer::artWeightList)
            .elementByLogicalIndex(static_cast<unsigned int>(vertex))
            .child(TendrixDeformer::artWeights)
            .elementByLogicalIndex(0);
    };
    ASSERT_EQ(plug(vertices - 1).setValue(0.5), MS::kSuccess);
    EXPECT_EQ(node()->weightStore()->weight(vertices - 1, 0), 0.5);
    const int stored = node()->weightStore()->vertexCount();
    for (int vertex : {vertices, vertices + 1, 1000}) {
        for (bool command : {true, false}) {
            SCOPED_TRACE(std::to_string(vertex) + (command ? " by setAttr" : " by the plug"));
            host::clearMessageLog();
            if (command) {
                ASSERT_EQ(host::runCommand("setAttr limbDeformer.artWeightList[" + std::to_string(vertex) +
                                           "].artWeights[0] 0.5"),
                          MS::kSuccess);
            } else {
                ASSERT_EQ(plug(vertex).setValue(0.5), MS::kSuccess);
            }
            ASSERT_EQ(errors().size(), 1u);
            EXPECT_EQ(errors()[0], "limbDeformer cannot take a weight for vertex " + std::to_string(vertex) +
                                       ": its mesh has " + std::to_string(vertices) + " vertices.");
            EXPECT_EQ(node()->weightStore()->vertexCount(), stored);
            EXPECT_EQ(plug(vertex).asDouble(), 0.0);
        }
    }
    // The deform lays its table out by the mesh alone.
    ASSERT_EQ(scene_.pose(1, 0.5), MS::kSuccess);
    EXPECT_EQ(node()->weightStore()->vertexRange(), vertices);
}

// The store reads as the weight elements would load: an element that goes (removed, or
// taken away by the undo of the write that made it) takes its weights out of the store, one
// an undo brings back puts them back, and the mesh deforms by what the plugs hold.
TEST_F(DeformerNodeTest, TheStoreFollowsTheWeightElementsThroughUndoAndRedo)
{
    ASSERT_EQ(scene_.pose(1, 0.5), MS::kSuccess);
    ASSERT_EQ(host::runCommand("setAttr limbDeformer.artWeightList[4].artWeights[0] 0.5"), MS::kSuccess);
    const struct {
        const char* command;
        int vertex;
        std::vector<double> before, after;
    } cases[] = {
        {"setAttr limbDeformer.artWeightList[3].artWeights[1] 0.25", 3, {1.0, 0.0}, {0.0, 0.25}},
        {"setAttr limbDeformer.artWeightList[4].artWeights[1] 0.25", 4, {0.5, 0.0}, {0.5, 0.25}},
        {"setAttr limbDeformer.artWeightList[4].artWeights[0] 0.75", 4, {0.5, 0.0}, {0.75, 0.0}},
        // A vertex left without weight elements reads as one never written.
        {"removeMultiInstance limbDeformer.artWeightList[4].artWeights[0]", 4, {0.5, 0.0}, {1.0, 0.0}},
        {"removeMultiInstance limbDeformer.artWeightList[4]", 4, {0.5, 0.0}, {1.0, 0.0}},
    };
    auto stored = [this](int vertex) {
        std::vector<double> row(2);
        node()->weightStore()->weightsForVertex(row.data(), vertex, 2);
        return row;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const MPointArray posed = scene_.points();
        ASSERT_EQ(stored(c.vertex), c.before);
        ASSERT_EQ(host::runCommand(c.command), MS::kSuccess);
        EXPECT_EQ(stored(c.vertex), c.after);
        ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
        EXPECT_EQ(stored(c.vertex), c.before);
        const MPointArray undone = scene_.points();
        for (unsigned int i = 0; i < posed.length(); ++i) ASSERT_LT(undone[i].distanceTo(posed[i]), 1e-12) << i;
        ASSERT_EQ(host::runCommand("redo"), MS::kSuccess);
        EXPECT_EQ(stored(c.vertex), c.after);
        ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
        EXPECT_EQ(stored(c.vertex), c.before);
    }
}

// A node whose compute writes weights through the exported functions, as Python may at any
// moment: here in the middle of the deformer's evaluation (it drives the envelope, which the
// deformer reads after building its weight table).
class WeightWriter : public MPxNode {
public:
    static void* creator() { return new WeightWriter(); }
    static MStatus initialize()
    {
        MFnNumericAttribute numeric;
        trigger = numeric.create("trigger", "tr", MFnNumericData::kDouble, 0.0);
        output = numeric.create("output", "out", MFnNumericData::kDouble, 1.0);
        numeric.setWritable(false);
        MStatus status = addAttribute(trigger);
        if (status) status = addAttribute(output);
        if (status) status = attributeAffects(trigger, output);
        return status;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override
    {
        if (plug != output) return MS::kUnknownParameter;
        // Every vertex wholly on influence 1.
        for (int v = 0; v < vertices; ++v) {
            set_weight(store, v, 0, 0.0);
            set_weight(store, v, 1, 1.0);
        }
        block.outputValue(output).set(1.0);
        block.setClean(plug);
        return MS::kSuccess;
    }

    static MObject trigger, output;
    static void* store;
    static int vertices;
};
MObject WeightWriter::trigger, WeightWriter::output;
void* WeightWriter::store = nullptr;
int WeightWriter::vertices = 0;

void* storeHandle(const TendrixDeformer* node)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(node->weightStore()->handle()));
}

// A weight written while the deformer evaluates is not lost: the store stays marked changed
// and the next evaluation deforms by it.
TEST_F(DeformerNodeTest, AWeightWrittenDuringAnEvaluationReachesTheNextOne)
{
    ASSERT_LT(distanceFromInput(), 1e-4);
    MFnPlugin plugin(host::pluginObject("deformertest"));
    ASSERT_EQ(plugin.registerNode("WeightWriter", MTypeId(0x7f0e1, 1), WeightWriter::creator, WeightWriter::initialize),
              MS::kSuccess);
    WeightWriter::store = storeHandle(node());
    WeightWriter::vertices = static_cast<int>(input_.length());
    const MObject writer = MFnDependencyNode().create("WeightWriter", "writer");
    // Influence 1 moves points 3 along y.
    ASSERT_EQ(host::runCommand("setAttr limbDeformer.influences[1].influenceType 1; "
                               "setAttr limbDeformer.influences[1].transformInf 1 0 0 0 0 1 0 0 0 0 1 0 0 3 0 1"),
              MS::kSuccess);
    ASSERT_LT(distanceFromInput(), 1e-4);
    ASSERT_EQ(road::connect(MPlug(writer, WeightWriter::output), MPlug(scene_.deformer, MPxGeometryFilter::envelope)),
              MS::kSuccess);

    // This evaluation deforms by the table it built before the write.
    EXPECT_LT(distanceFromInput(), 1e-4);
    EXPECT_TRUE(get_weight_store_changed(WeightWriter::store));
    ASSERT_EQ(MPlug(writer, WeightWriter::trigger).setValue(1.0), MS::kSuccess);
    const MPointArray points = scene_.points();
    for (unsigned int i = 0; i < points.length(); ++i) EXPECT_NEAR(points[i].distanceTo(input_[i]), 3.0, 1e-9) << i;
}

// Python writing weights from another thread while the deformer evaluates: each store call
// is whole (a ThreadSanitizer build sees no race) and the last evaluation uses the last weights.
TEST_F(DeformerNodeTest, WeightsWrittenFromAnotherThreadWhileEvaluating)
{
    void* store = storeHandle(node());
    const int vertices = static_cast<int>(input_.length());
    std::atomic<bool> stop{false};
    std::thread python([&] {
        for (int round = 0; !stop; ++round)
            for (int v = 0; v < vertices; ++v) set_weight(store, v + vertices * (round % 3), 0, 1.0);
    });
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(MPlug(scene_.deformer, MPxGeometryFilter::envelope).setValue(i % 2 ? 1.0f : 0.9f), MS::kSuccess);
        scene_.points();
    }
    stop = true;
    python.join();
    ASSERT_EQ(host::runCommand("setAttr limbDeformer.envelope 1"), MS::kSuccess);
    EXPECT_LT(distanceFromInput(), 1e-4);
    EXPECT_TRUE(errors().empty());
}

TEST_F(DeformerNodeTest, OnlyTheFirstMeshIsDeformed)
{
    ASSERT_EQ(host::runCommand("polyCylinder -n second -ax 1 0 0 -sx 8 -sy 2"), MS::kSuccess);
    const MObject secondMesh = MFnDagNode(road::nodeNamed("second")).child(0);
    MPointArray before;
    MFnMesh(secondMesh).getPoints(before);
    // A transform influence that moves every vertex it is given.
    ASSERT_EQ(host::runCommand("deformer -type TendrixDeformer -n twoMeshes second limb; "
                               "setAttr twoMeshes.influences[0].influenceType 1; "
                               "setAttr twoMeshes.influences[0].transformInf 1 0 0 0 0 1 0 0 0 0 1 0 0 0 3 1"),
              MS::kSuccess);
    MPointArray after;
    MFnMesh(secondMesh).getPoints(after);
    ASSERT_EQ(after.length(), before.length());
    for (unsigned int i = 0; i < after.length(); ++i)
        EXPECT_LT(after[i].distanceTo(before[i] + MVector(0, 0, 3)), 1e-12);
    const MPointArray limb = scene_.points();
    for (unsigned int i = 0; i < limb.length(); ++i) EXPECT_LT(limb[i].distanceTo(input_[i]), 1e-4);
    EXPECT_EQ(errors(), std::vector<std::string>({"twoMeshes cannot deform components of more than one mesh node."}));
}

}  // namespace
