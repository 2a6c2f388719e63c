// Weight painting through the host: the paint tool writes a deformer's weightProxy, and each
// write becomes normalised weight edits, messages, the painting-error flag and records for
// undo.
#include "examples/RoadScene.h"

#include "deform/deformer/TendrixInternalPaintUndo.h"
#include "deform/deformer/WeightStore.h"
#include "plugin/shell/ProcessFlags.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MObjectHandle.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kVertices = 6;

class WeightPaintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setEchoMessages(false);
        resetPaintingError();
        session_ = std::make_unique<host::Session>();
        ASSERT_EQ(road::registerTypes("painttest"), MS::kSuccess);
        MFnPlugin plugin(host::pluginObject("painttest"));
        ASSERT_EQ(plugin.registerCommand(TendrixInternalPaintUndo::kCommandName, TendrixInternalPaintUndo::creator),
                  MS::kSuccess);
    }
    void TearDown() override
    {
        session_.reset();
        resetPaintingError();
        host::setEchoMessages(true);
    }

    // A deformer on no geometry with `count` transform influences.
    static MObject createDeformer(const std::string& name, int count)
    {
        MStatus status;
        const MObject node = MFnDependencyNode().create(TendrixDeformer::typeName, name.c_str(), &status);
        EXPECT_EQ(status, MS::kSuccess);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(road::influencePlug(node, i, TendrixDeformer::influenceType).setValue(1), MS::kSuccess);
        return node;
    }

    static TendrixDeformer* user(const MObject& node)
    {
        return dynamic_cast<TendrixDeformer*>(MFnDependencyNode(node).userNode());
    }

    static MPlug weightPlug(const MObject& node, int vertex, int influence)
    {
        return MPlug(node, TendrixDeformer::artWeightList)
            .elementByLogicalIndex(static_cast<unsigned int>(vertex))
            .child(TendrixDeformer::artWeights)
            .elementByLogicalIndex(static_cast<unsigned int>(influence));
    }

    static void setWeights(const MObject& node, int vertex, const std::vector<double>& weights)
    {
        for (size_t i = 0; i < weights.size(); ++i)
            ASSERT_EQ(weightPlug(node, vertex, static_cast<int>(i)).setValue(weights[i]), MS::kSuccess);
    }

    static std::vector<double> weights(const MObject& node, int vertex)
    {
        std::vector<double> out(static_cast<size_t>(user(node)->influenceCount()));
        user(node)->weightStore()->weightsForVertex(out.data(), vertex, static_cast<int>(out.size()));
        return out;
    }

    // The weights of one influence, as the paint tool loads them into the proxy.
    static std::vector<double> influenceWeights(const MObject& node, int influence)
    {
        std::vector<double> out;
        for (int v = 0; v < kVertices; ++v) out.push_back(user(node)->weightStore()->weight(v, influence));
        return out;
    }

    static void writeProxy(const MObject& node, const std::vector<double>& values)
    {
        MFnDoubleArrayData fn;
        const MObject data = fn.create(MDoubleArray(values.data(), static_cast<unsigned int>(values.size())));
        ASSERT_EQ(MPlug(node, TendrixDeformer::weightProxy).setValue(data), MS::kSuccess);
    }

    // What the paint tool does when the user picks an influence: it names the influence and
    // loads the proxy with its weights.
    static void choose(const MObject& node, int influence)
    {
        ASSERT_EQ(MPlug(node, TendrixDeformer::weightProxyChainIndex).setValue(influence), MS::kSuccess);
        writeProxy(node, influence >= 0 ? influenceWeights(node, influence) : std::vector<double>(kVertices, 0.0));
    }

    // One dab of a stroke: the loaded proxy with some vertices painted.
    static void paint(const MObject& node, int influence, const std::vector<std::pair<int, double>>& dabs)
    {
        std::vector<double> proxy = influenceWeights(node, influence);
        for (const auto& dab : dabs) proxy[static_cast<size_t>(dab.first)] = dab.second;
        writeProxy(node, proxy);
    }

    // Every vertex's weights.
    static std::vector<std::vector<double>> allWeights(const MObject& node)
    {
        std::vector<std::vector<double>> all;
        for (int v = 0; v < kVertices; ++v) all.push_back(weights(node, v));
        return all;
    }

    // What the paint tool does while the host undoes or redoes: it loads the proxy again with
    // the painted influence's weights. That write is no edit.
    static void reload(const MObject& node, int influence, bool undoing)
    {
        (undoing ? host::setUndoing : host::setRedoing)(true);
        writeProxy(node, influenceWeights(node, influence));
        (undoing ? host::setUndoing : host::setRedoing)(false);
    }

    // One undo or redo step of a sequence and the weights every vertex has after it.
    struct Step {
        const char* command;
        const char* what;
        const std::vector<std::vector<double>>& expected;
    };

    // Runs each step, the paint tool reloading its proxy of `influence` after it, and checks
    // every vertex's weights exactly.
    static void expectSteps(const MObject& node, int influence, const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            ASSERT_EQ(host::runCommand(step.command), MS::kSuccess) << step.what;
            reload(node, influence, std::string(step.command) == "undo");
            EXPECT_EQ(allWeights(node), step.expected) << step.what;
        }
    }

    static std::vector<std::string> messages(host::MessageKind kind)
    {
        std::vector<std::string> out;
        for (const host::Message& m : host::messageLog())
            if (m.kind == kind) out.push_back(m.text);
        return out;
    }

    std::unique_ptr<host::Session> session_;
};

void expectWeights(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << ", influence " << i;
}

TEST_F(WeightPaintingTest, ChoosingAnInfluenceLoadsTheProxyAndTheNextWriteEdits)
{
    const MObject node = createDeformer("paintDeformer", 2);
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    MPlug(node, TendrixDeformer::weightProxyChainIndex).setValue(1);
    EXPECT_FALSE(user(node)->proxyArmed());
    // The loading write is never an edit, whatever it holds.
    writeProxy(node, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    EXPECT_TRUE(user(node)->proxyArmed());
    EXPECT_EQ(user(node)->weightStore()->vertexCount(), 0);

    paint(node, 1, {{2, 0.25}});
    expectWeights(weights(node, 2), {0.75, 0.25}, "painted vertex");
    EXPECT_EQ(user(node)->weightStore()->vertexCount(), 1);
    // The host keeps the weights too, for the scene file.
    EXPECT_EQ(weightPlug(node, 2, 0).asDouble(), 0.75);
    EXPECT_EQ(weightPlug(node, 2, 1).asDouble(), 0.25);

    // A new choice disarms the proxy again.
    MPlug(node, TendrixDeformer::weightProxyChainIndex).setValue(0);
    writeProxy(node, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    expectWeights(weights(node, 0), {1.0, 0.0}, "loaded, not painted");
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
    EXPECT_FALSE(paintingErrorOccurred());
}

TEST_F(WeightPaintingTest, APaintedValueIsNormalisedAroundHeldInfluences)
{
    struct Case {
        const char* what;
        std::vector<double> start;  // empty: never painted
        std::vector<int> held;
        int painted;
        double value;
        std::vector<double> expected;
        std::string error;
    };
    const Case cases[] = {
        {"the rest goes to the unheld others", {1.0, 0.0, 0.0}, {}, 1, 0.4, {0.6, 0.4, 0.0}, ""},
        {"above 1 is lowered to 1", {0.5, 0.25, 0.25}, {}, 1, 1.7, {0.0, 1.0, 0.0}, ""},
        {"below 0 stays as painted", {1.0, 0.0, 0.0}, {}, 1, -0.5, {1.5, -0.5, 0.0}, ""},
        {"a held influence keeps its weight", {0.5, 0.2, 0.3}, {2}, 1, 0.5, {0.2, 0.5, 0.3}, ""},
        {"held weights that fill the vertex leave the others nothing", {0.5, 0.5, 0.0}, {0}, 2, 0.5,
         {0.5, 0.0, 0.5}, ""},
        {"never painted: nothing unheld has weight", {}, {}, 0, 0.4, {1.0, 0.0, 0.0},
         "Cannot edit weights for vertex 3. No unheld influences have a non-zero weight, preventing "
         "normalization."},
        {"held weights above 1", {0.0, 0.5, 0.6}, {1, 2}, 0, 0.2, {0.0, 0.5, 0.6},
         "Cannot edit weights for vertex 3. No unheld influences available to normalize."},
    };
    int n = 0;
    for (const Case& c : cases) {
        const MObject node = createDeformer("case" + std::to_string(++n), 3);
        if (!c.start.empty()) setWeights(node, 3, c.start);
        for (int i : c.held)
            ASSERT_EQ(road::influencePlug(node, i, TendrixDeformer::influenceHeld).setValue(true), MS::kSuccess);
        host::clearMessageLog();
        resetPaintingError();
        ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
        choose(node, c.painted);
        paint(node, c.painted, {{3, c.value}});

        expectWeights(weights(node, 3), c.expected, c.what);
        EXPECT_EQ(messages(host::MessageKind::Error),
                  c.error.empty() ? std::vector<std::string>() : std::vector<std::string>{c.error})
            << c.what;
        EXPECT_EQ(paintingErrorOccurred(), !c.error.empty()) << c.what;
        // Only the vertex painted was written; one that could not be edited gets no entries.
        EXPECT_EQ(user(node)->weightStore()->vertexCount(), c.start.empty() ? 0 : 1) << c.what;
    }
}

TEST_F(WeightPaintingTest, AVertexThatCannotBeEditedDoesNotStopTheOthers)
{
    const MObject node = createDeformer("paintDeformer", 2);
    setWeights(node, 1, {0.5, 0.5});
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    choose(node, 0);
    host::clearMessageLog();
    paint(node, 0, {{0, 0.4}, {1, 0.2}, {2, std::nan("")}, {3, INFINITY}, {4, 0.3}});
    expectWeights(weights(node, 0), {1.0, 0.0}, "vertex 0");
    expectWeights(weights(node, 1), {0.2, 0.8}, "vertex 1");
    expectWeights(weights(node, 2), {1.0, 0.0}, "vertex 2");
    expectWeights(weights(node, 3), {1.0, 0.0}, "vertex 3");
    expectWeights(weights(node, 4), {1.0, 0.0}, "vertex 4");
    EXPECT_EQ(messages(host::MessageKind::Error),
              std::vector<std::string>(
                  {"Cannot edit weights for vertex 0. No unheld influences have a non-zero weight, preventing "
                   "normalization.",
                   "Cannot edit weights for vertex 2. The painted value is not a finite number.",
                   "Cannot edit weights for vertex 3. The painted value is not a finite number.",
                   "Cannot edit weights for vertex 4. No unheld influences have a non-zero weight, preventing "
                   "normalization."}));
    EXPECT_TRUE(paintingErrorOccurred());
}

// Painting that can have no effect is refused, reported once until the host goes idle, and
// raises the painting-error flag.
TEST_F(WeightPaintingTest, PaintingWithoutAUsableInfluenceIsReportedOncePerIdlePeriod)
{
    struct Case {
        const char* node;
        int painted;
        host::MessageKind kind;
        std::string message;
    };
    const Case cases[] = {
        {"noChoice", -1, host::MessageKind::Warning,
         "There is currently no influence selected for painting. Any edits using the paint tool will have no "
         "effect!"},
        {"paintDeformer", 2, host::MessageKind::Error,
         "Cannot edit weights of influence 2. paintDeformer has 2 influences."},
    };
    for (const Case& c : cases) {
        const MObject node = createDeformer(c.node, 2);
        const size_t callbacks = host::liveCallbackCount();
        host::clearMessageLog();
        resetPaintingError();
        MPlug(node, TendrixDeformer::weightProxyChainIndex).setValue(c.painted);
        writeProxy(node, std::vector<double>(kVertices, 0.0));
        for (int dab = 0; dab < 3; ++dab) writeProxy(node, {0.1 * dab, 0.5, 0.5, 0.5, 0.5, 0.5});
        EXPECT_EQ(messages(c.kind), std::vector<std::string>({c.message})) << c.painted;
        EXPECT_TRUE(paintingErrorOccurred()) << c.painted;
        EXPECT_EQ(user(node)->weightStore()->vertexCount(), 0) << c.painted;

        // Once idle, the next stroke reports again; the idle callback is gone meanwhile.
        host::flushIdle();
        EXPECT_EQ(host::liveCallbackCount(), callbacks) << c.painted;
        writeProxy(node, {0.9, 0.5, 0.5, 0.5, 0.5, 0.5});
        EXPECT_EQ(messages(c.kind).size(), 2u) << c.painted;
        EXPECT_EQ(user(node)->weightStore()->vertexCount(), 0) << c.painted;
        host::flushIdle();
    }
}

TEST_F(WeightPaintingTest, ADeletedDeformerTakesItsWaitingIdleCallbackWithIt)
{
    const MObject node = createDeformer("paintDeformer", 1);
    MPlug(node, TendrixDeformer::weightProxyChainIndex).setValue(-1);
    writeProxy(node, {0.0});
    writeProxy(node, {0.5});
    ASSERT_EQ(messages(host::MessageKind::Warning).size(), 1u);
    ASSERT_EQ(host::runCommand("delete paintDeformer"), MS::kSuccess);
    host::flushUndoQueue();
    EXPECT_EQ(host::callbacksOnDestroyedNodes(), 0u);
    host::flushIdle();
}

TEST_F(WeightPaintingTest, AStrokeIsUndoneAndRedoneWhole)
{
    const MObject node = createDeformer("paintDeformer", 3);
    setWeights(node, 1, {0.2, 0.3, 0.5});
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    choose(node, 1);
    paint(node, 1, {{0, 0.4}, {1, 0.8}});
    paint(node, 1, {{0, 0.7}});
    expectWeights(weights(node, 0), {0.3, 0.7, 0.0}, "vertex 0 painted");
    expectWeights(weights(node, 1), {0.2 * 2 / 7, 0.8, 0.5 * 2 / 7}, "vertex 1 painted");

    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    expectWeights(weights(node, 0), {1.0, 0.0, 0.0}, "vertex 0 undone");
    expectWeights(weights(node, 1), {0.2, 0.3, 0.5}, "vertex 1 undone");
    // The paint tool reloads its proxy while the host undoes; that is no edit.
    host::setUndoing(true);
    writeProxy(node, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    host::setUndoing(false);
    expectWeights(weights(node, 2), {1.0, 0.0, 0.0}, "proxy written while undoing");

    ASSERT_EQ(host::runCommand("redo"), MS::kSuccess);
    expectWeights(weights(node, 0), {0.3, 0.7, 0.0}, "vertex 0 redone");
    expectWeights(weights(node, 1), {0.2 * 2 / 7, 0.8, 0.5 * 2 / 7}, "vertex 1 redone");
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

// The proxy is public: a script can write it outside the paint tool. A proxy longer than the
// mesh is refused whole; an edit through it is one undo step, as the setAttr it came from.
TEST_F(WeightPaintingTest, ProxyWritesOutsideThePaintToolAreBoundedAndUndoable)
{
    road::Scene scene;
    ASSERT_EQ(road::buildScene(&scene, 8, 4), MS::kSuccess);
    const int vertices = static_cast<int>(scene.inputPoints().length());
    ASSERT_EQ(road::influencePlug(scene.deformer, 1, TendrixDeformer::influenceType).setValue(1), MS::kSuccess);
    const MPointArray rest = scene.points();
    ASSERT_EQ(MPlug(scene.deformer, TendrixDeformer::weightProxyChainIndex).setValue(1), MS::kSuccess);
    writeProxy(scene.deformer, std::vector<double>(static_cast<size_t>(vertices), 0.0));  // the load

    struct Case {
        int length;
        bool applied;
    };
    for (const Case& c : {Case{vertices * 4, false}, Case{vertices + 1, false}, Case{vertices, true}}) {
        host::clearMessageLog();
        resetPaintingError();
        std::string values;
        for (int v = 0; v < c.length; ++v) values += v == 0 ? " 0.5" : " 0";
        ASSERT_EQ(host::runCommand("setAttr limbDeformer.weightProxy -type doubleArray " + std::to_string(c.length) +
                                   values),
                  MS::kSuccess);
        const int elements = static_cast<int>(MPlug(scene.deformer, TendrixDeformer::artWeightList).numElements());
        EXPECT_LE(elements, vertices) << c.length;
        expectWeights(weights(scene.deformer, 0), c.applied ? std::vector<double>{0.5, 0.5}
                                                             : std::vector<double>{1.0, 0.0},
                      "proxy of " + std::to_string(c.length));
        EXPECT_EQ(paintingErrorOccurred(), !c.applied) << c.length;
        if (!c.applied) {
            const std::vector<std::string> errors = messages(host::MessageKind::Error);
            ASSERT_EQ(errors.size(), 1u) << c.length;
            EXPECT_EQ(errors[0], "Cannot edit weights of limbDeformer: weightProxy holds " + std::to_string(c.length) +
                                     " values, more than the " + std::to_string(vertices) + " vertices of its mesh.");
        }
    }
    // The edit is its setAttr's one undo step: the weights are back with it, and so is the mesh.
    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    expectWeights(weights(scene.deformer, 0), {1.0, 0.0}, "undone");
    const MPointArray points = scene.points();
    for (unsigned int i = 0; i < points.length(); ++i) EXPECT_LT(points[i].distanceTo(rest[i]), 1e-9) << i;
}

std::vector<double> proxyValues(const MObject& node)
{
    const MDoubleArray proxy = MFnDoubleArrayData(MPlug(node, TendrixDeformer::weightProxy).asMObject()).array();
    return std::vector<double>(&proxy[0], &proxy[0] + proxy.length());
}

// A script's setAttr of the proxy; every value written in full, so that an unchanged value
// stays equal to its weight.
std::string proxyCommand(const std::vector<double>& values, const std::string& node = "paintDeformer")
{
    std::string command = "setAttr " + node + ".weightProxy -type doubleArray " + std::to_string(values.size());
    for (double value : values) command += " " + MString::formatDouble(value);
    return command;
}

// Edits through the proxy by setAttr, as a script makes them: each is one undo step and one
// redo step, the weights going with it, and after every step the proxy shows the painted
// influence's weights.
TEST_F(WeightPaintingTest, AProxyEditOutsideThePaintToolIsOneUndoStepAndOneRedoStep)
{
    const MObject node = createDeformer("paintDeformer", 3);
    for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
    ASSERT_EQ(host::runCommand("setAttr paintDeformer.weightProxyChainIndex 1"), MS::kSuccess);
    ASSERT_EQ(host::runCommand(proxyCommand(influenceWeights(node, 1))), MS::kSuccess);  // the load
    ASSERT_EQ(host::undoQueueLength(), 2u);

    std::vector<double> first = influenceWeights(node, 1), second;
    first[0] = 0.5;
    first[2] = 0.0;
    ASSERT_EQ(host::runCommand(proxyCommand(first)), MS::kSuccess);
    second = first;
    second[0] = 1.0;
    second[4] = 0.75;
    ASSERT_EQ(host::runCommand(proxyCommand(second)), MS::kSuccess);
    ASSERT_EQ(host::undoQueueLength(), 4u);

    // (vertex, weights) after the load, the first edit and the second.
    const std::vector<double> untouched{0.5, 0.25, 0.25};
    const struct {
        const char* step;
        std::vector<double> vertex0, vertex2, vertex4;
    } states[] = {
        {"loaded", untouched, untouched, untouched},
        {"first edit", {1.0 / 3, 0.5, 1.0 / 6}, {2.0 / 3, 0.0, 1.0 / 3}, untouched},
        {"second edit", {0.0, 1.0, 0.0}, {2.0 / 3, 0.0, 1.0 / 3}, {1.0 / 6, 0.75, 1.0 / 12}},
    };
    const auto check = [&](int state, const std::string& when) {
        const auto& s = states[state];
        expectWeights(weights(node, 0), s.vertex0, when + ": vertex 0 " + s.step);
        expectWeights(weights(node, 2), s.vertex2, when + ": vertex 2 " + s.step);
        expectWeights(weights(node, 4), s.vertex4, when + ": vertex 4 " + s.step);
        expectWeights(proxyValues(node), influenceWeights(node, 1), when + ": the proxy " + s.step);
    };
    check(2, "edited");
    for (int state : {1, 0}) {
        ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
        check(state, "undone");
    }
    for (int state : {1, 2}) {
        ASSERT_EQ(host::runCommand("redo"), MS::kSuccess);
        check(state, "redone");
    }
    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    check(1, "undone again");
    EXPECT_EQ(host::undoQueueLength(), 3u);
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

// Another command does not end a stroke: an edit through the proxy by setAttr right after its
// dabs is recorded into it, and is still an undo step of its own, undone and redone apart
// from the stroke.
TEST_F(WeightPaintingTest, AnEditAfterAStrokeIsAnUndoStepOfItsOwn)
{
    const MObject node = createDeformer("paintDeformer", 3);
    for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
    choose(node, 1);
    const auto snapshot = [&node] {
        std::vector<std::vector<double>> all;
        for (int v = 0; v < kVertices; ++v) all.push_back(weights(node, v));
        return all;
    };
    const size_t steps = host::undoQueueLength();
    const std::vector<std::vector<double>> unpainted = snapshot();

    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    paint(node, 1, {{0, 0.5}});
    paint(node, 1, {{0, 0.75}, {2, 0.0}});
    const std::vector<std::vector<double>> stroked = snapshot();

    // The edit reaches a vertex the stroke painted and one it did not.
    std::vector<double> edit = influenceWeights(node, 1);
    edit[0] = 0.25;
    edit[4] = 1.0;
    ASSERT_EQ(host::runCommand(proxyCommand(edit)), MS::kSuccess);
    const std::vector<std::vector<double>> edited = snapshot();
    ASSERT_NE(stroked, unpainted);
    ASSERT_NE(edited, stroked);
    EXPECT_EQ(host::undoQueueLength(), steps + 2);

    // Undone one at a time, first the edit alone, then the stroke alone; redone the same way.
    const struct {
        const char* command;
        const char* what;
        const std::vector<std::vector<double>>& expected;
    } sequence[] = {{"undo", "the edit undone", stroked},
                    {"undo", "the stroke undone", unpainted},
                    {"redo", "the stroke redone", stroked},
                    {"redo", "the edit redone", edited}};
    for (const auto& step : sequence) {
        ASSERT_EQ(host::runCommand(step.command), MS::kSuccess);
        const std::vector<std::vector<double>> now = snapshot();
        for (size_t v = 0; v < now.size(); ++v)
            expectWeights(now[v], step.expected[v], std::string(step.what) + ", vertex " + std::to_string(v));
    }
    // The edit is the setAttr's alone: the stroke never took the vertex only the edit reached.
    ASSERT_NE(TendrixInternalPaintUndo::latest(), nullptr);
    ASSERT_EQ(TendrixInternalPaintUndo::latest()->changes().size(), 1u);
    EXPECT_EQ(TendrixInternalPaintUndo::latest()->changes()[0].after.count(4), 0u);
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

void expectAllWeights(const std::vector<std::vector<double>>& actual,
                      const std::vector<std::vector<double>>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t v = 0; v < actual.size(); ++v) expectWeights(actual[v], expected[v], what + ", vertex " + std::to_string(v));
}

// Whatever runs between the dabs of a stroke, a query of an interface callback or a command
// with an undo step of its own, undo is last-in-first-out: the dabs after that command are
// undone before it, and undoing back to before the stroke gives every vertex its weights back;
// redoing gives the painted weights back. The tool's arrays hold every vertex, and the paint
// tool reloads its proxy after each undo and redo.
TEST_F(WeightPaintingTest, ACommandBetweenDabsLeavesNoDabOutOfUndo)
{
    using Between = std::function<void(const MObject& node, const std::string& name)>;
    const auto run = [](const std::string& command) {
        return [command](const MObject&, const std::string& name) {
            std::string line = command;
            for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@')) line.replace(at, 1, name);
            ASSERT_EQ(host::runCommand(line), MS::kSuccess) << line;
        };
    };
    const auto proxyEdit = [](const std::string& deformer) {
        return [deformer](const MObject&, const std::string& name) {
            const std::string target = deformer.empty() ? name : deformer;
            MSelectionList list;
            ASSERT_EQ(list.add(target.c_str()), MS::kSuccess);
            MObject node;
            ASSERT_EQ(list.getDependNode(0, node), MS::kSuccess);
            std::vector<double> edit = influenceWeights(node, 1);
            edit[0] = 0.1;
            edit[3] = 0.9;
            ASSERT_EQ(host::runCommand(proxyCommand(edit, target)), MS::kSuccess);
        };
    };
    const struct {
        const char* what;
        Between between;
        bool undoStep;  // whether it goes onto the undo queue
    } cases[] = {
        {"a getAttr", run("getAttr @.weightProxyChainIndex"), false},
        {"a getAttr run by an interface callback",
         [](const MObject&, const std::string& name) {
             double envelope = 0.0;
             ASSERT_EQ(MGlobal::executeCommand(MString(("getAttr " + name + ".envelope").c_str()), envelope),
                       MS::kSuccess);
         },
         false},
        {"an undoInfo -q", run("undoInfo -q"), false},
        {"an undoInfo -q -state", run("undoInfo -q -state"), false},
        {"an ls", run("ls"), false},
        {"an objExists", run("objExists @"), false},
        {"a weight setAttr of a vertex a later dab paints", run("setAttr @.artWeightList[3].artWeights[0:2] 0.2 0.6 0.2"),
         true},
        {"a weight setAttr of a vertex the stroke painted", run("setAttr @.artWeightList[0].artWeights[0:2] 0.1 0.1 0.8"),
         true},
        // As the scripting layer's setWeights writes: one undo chunk of weight setAttrs.
        {"setWeights", run("undoInfo -openChunk; setAttr @.artWeightList[3].artWeights[0:2] 0.2 0.6 0.2; "
                           "setAttr @.artWeightList[0].artWeights[1] 0.3; undoInfo -closeChunk"),
         true},
        {"a selection", run("select -r @"), true},
        {"a setAttr of another attribute", run("setAttr @.envelope 0.5"), true},
        {"a setAttr of another node", run("setAttr other.envelope 0.25"), true},
        {"a setAttr of the proxy", proxyEdit(""), true},
        {"a setAttr of another deformer's proxy", proxyEdit("other"), true},
        {"another deformer deleted", run("delete other"), true},
        {"the command of a new stroke", run("TendrixInternalPaintUndo"), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "stroke" + std::to_string(++n);
        const MObject node = createDeformer(name, 3);
        const MObject other = createDeformer("other", 3);
        for (int v = 0; v < kVertices; ++v) {
            setWeights(node, v, {0.5, 0.25, 0.25});
            setWeights(other, v, {0.5, 0.25, 0.25});
        }
        choose(other, 1);
        choose(node, 1);
        const std::vector<std::vector<double>> unpainted = allWeights(node), otherBefore = allWeights(other);
        const size_t steps = host::undoQueueLength();
        host::clearMessageLog();

        ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
        paint(node, 1, {{0, 0.5}});
        paint(node, 1, {{0, 0.75}, {2, 0.0}});
        const std::vector<std::vector<double>> beforeCommand = allWeights(node);
        c.between(node, name);
        const std::vector<std::vector<double>> afterCommand = allWeights(node);
        const size_t stepsAtCommand = host::undoQueueLength();
        ASSERT_EQ(stepsAtCommand, steps + (c.undoStep ? 2 : 1));
        // Dabs after it reach vertices painted before it and vertices not painted yet.
        paint(node, 1, {{0, 0.4}, {3, 0.6}});
        paint(node, 1, {{4, 0.3}, {5, 1.0}});
        const std::vector<std::vector<double>> painted = allWeights(node);
        for (int v : {0, 2, 3, 5}) ASSERT_NE(painted[v], unpainted[v]) << "vertex " << v;

        const size_t made = host::undoQueueLength() - steps;
        for (size_t step = 0; step < made; ++step) {
            ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
            reload(node, 1, true);
            // Undone back to the command, the dabs after it are gone and nothing before it.
            if (host::undoQueueLength() == stepsAtCommand) expectAllWeights(allWeights(node), afterCommand, "at the command");
            if (c.undoStep && host::undoQueueLength() == stepsAtCommand - 1) {
                expectAllWeights(allWeights(node), beforeCommand, "before the command");
            }
        }
        expectAllWeights(allWeights(node), unpainted, "undone");
        expectAllWeights(allWeights(other), otherBefore, "the other deformer undone");
        for (size_t step = 0; step < made; ++step) {
            ASSERT_EQ(host::runCommand("redo"), MS::kSuccess);
            reload(node, 1, false);
        }
        expectAllWeights(allWeights(node), painted, "redone");
        EXPECT_TRUE(messages(host::MessageKind::Error).empty());
        if (MObjectHandle(other).isValid()) {
            ASSERT_EQ(host::runCommand("delete other"), MS::kSuccess);
        }
    }
}

// The painted deformer deleted by hand after a stroke: undoing the delete and then the stroke
// gives its weights back, and redoing both deletes it again; undoing the delete shows the
// painted weights.
TEST_F(WeightPaintingTest, AStrokeOnADeformerDeletedByHandUndoesWhenItIsBack)
{
    const MObject node = createDeformer("paintDeformer", 3);
    for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
    choose(node, 1);
    const std::vector<std::vector<double>> unpainted = allWeights(node);
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    paint(node, 1, {{0, 0.5}, {2, 0.0}});
    ASSERT_EQ(host::runCommand("ls"), MS::kSuccess);
    paint(node, 1, {{3, 0.75}});
    const std::vector<std::vector<double>> painted = allWeights(node);
    ASSERT_EQ(host::runCommand("delete paintDeformer"), MS::kSuccess);
    ASSERT_FALSE(MObjectHandle(node).isValid());

    const struct {
        const char* command;
        bool exists;
        const std::vector<std::vector<double>>* expected;
    } steps[] = {{"undo", true, &painted}, {"undo", true, &unpainted}, {"redo", true, &painted},
                 {"redo", false, nullptr}, {"undo", true, &painted}};
    for (const auto& step : steps) {
        ASSERT_EQ(host::runCommand(step.command), MS::kSuccess);
        ASSERT_EQ(MObjectHandle(node).isValid(), step.exists) << step.command;
        if (step.expected) expectAllWeights(allWeights(node), *step.expected, step.command);
    }
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

// A proxy setAttr after a stroke is its own undo step, whatever becomes of the stroke's
// command: with a queue of two steps the stroke's command is dropped, and the setAttr still
// undoes its weights; after flushUndo the next stroke and setAttr undo as before.
TEST_F(WeightPaintingTest, AProxyEditOutlivesItsStrokesCommand)
{
    const MObject node = createDeformer("paintDeformer", 3);
    for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
    choose(node, 1);
    ASSERT_EQ(host::runCommand("undoInfo -infinity off -length 2"), MS::kSuccess);
    for (const char* round : {"a limited queue", "after flushUndo"}) {
        SCOPED_TRACE(round);
        ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
        paint(node, 1, {{0, 0.5}, {1, 0.75}});
        const std::vector<std::vector<double>> stroked = allWeights(node);
        std::vector<double> edit = influenceWeights(node, 1);
        edit[1] = 0.0;
        edit[3] = 0.5;
        ASSERT_EQ(host::runCommand(proxyCommand(edit)), MS::kSuccess);
        const std::vector<std::vector<double>> edited = allWeights(node);
        ASSERT_EQ(host::runCommand("setAttr paintDeformer.envelope 0.5"), MS::kSuccess);
        EXPECT_EQ(TendrixInternalPaintUndo::latest(), nullptr) << "the stroke's command left the queue";

        expectSteps(node, 1,
                    {{"undo", "the envelope undone", edited},
                     {"undo", "the proxy edit undone", stroked},
                     {"redo", "the proxy edit redone", edited},
                     {"undo", "the proxy edit undone again", stroked}});
        ASSERT_EQ(host::runCommand("flushUndo"), MS::kSuccess);
    }
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

// A dab whose stroke's command is gone (flushUndo, a queue too short to keep it) goes on in a
// new command and undoes with no warning; a dab before any stroke started has no command to go
// into, which is reported.
TEST_F(WeightPaintingTest, ADabWhoseStrokesCommandIsGoneGoesOnInANewOne)
{
    const char* const noLatest = "Warning: latest TendrixInternalPaintUndo is NULL. This should never happen, and "
                                 "undo/redo during weight painting may not work correctly!\n";
    const struct {
        const char* what;
        const char* before;  // commands before the dabs
        bool reported;
    } cases[] = {
        {"no stroke started", "", true},
        {"flushUndo after the stroke's command", "TendrixInternalPaintUndo; flushUndo", false},
        {"a queue of one step dropped it", "undoInfo -infinity off -length 1; TendrixInternalPaintUndo; select -cl",
         false},
        {"undo turned off and on", "TendrixInternalPaintUndo; undoInfo -state off; undoInfo -state on", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MObject node = createDeformer("paintDeformer", 3);
        for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
        choose(node, 1);
        if (*c.before) {
            ASSERT_EQ(host::runCommand(c.before), MS::kSuccess);
        }
        const std::vector<std::vector<double>> unpainted = allWeights(node);
        host::clearMessageLog();
        paint(node, 1, {{0, 0.5}});
        paint(node, 1, {{2, 0.75}});
        const std::vector<std::vector<double>> painted = allWeights(node);
        const std::vector<std::string> errors = messages(host::MessageKind::Error);
        if (c.reported) {
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors, std::vector<std::string>(errors.size(), noLatest));
        } else {
            EXPECT_TRUE(errors.empty());
            expectSteps(node, 1, {{"undo", "undone", unpainted}, {"redo", "redone", painted}});
        }
        ASSERT_EQ(host::runCommand("undoInfo -infinity on; delete paintDeformer; flushUndo"), MS::kSuccess);
    }
}

// A stroke on one deformer, then a proxy setAttr of another: no warning, and each undoes on
// its own deformer.
TEST_F(WeightPaintingTest, AStrokeAndAnotherDeformersProxyEditUndoEachOnTheirOwn)
{
    const MObject a = createDeformer("deformerA", 3), b = createDeformer("deformerB", 3);
    for (const MObject& node : {a, b}) {
        for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
        choose(node, 1);
    }
    const std::vector<std::vector<double>> unpainted = allWeights(a);
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    paint(a, 1, {{0, 0.5}, {2, 0.0}});
    paint(a, 1, {{2, 0.6}});
    const std::vector<std::vector<double>> stroked = allWeights(a);
    std::vector<double> edit = influenceWeights(b, 1);
    edit[2] = 0.9;
    ASSERT_EQ(host::runCommand(proxyCommand(edit, "deformerB")), MS::kSuccess);
    const std::vector<std::vector<double>> edited = allWeights(b);

    const struct {
        const char* command;
        const std::vector<std::vector<double>>&a, &b;
    } steps[] = {{"undo", stroked, unpainted}, {"undo", unpainted, unpainted}, {"redo", stroked, unpainted},
                 {"redo", stroked, edited}};
    for (const auto& step : steps) {
        ASSERT_EQ(host::runCommand(step.command), MS::kSuccess);
        reload(a, 1, std::string(step.command) == "undo");
        reload(b, 1, std::string(step.command) == "undo");
        expectAllWeights(allWeights(a), step.a, std::string(step.command) + ": deformerA");
        expectAllWeights(allWeights(b), step.b, std::string(step.command) + ": deformerB");
    }
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

// An edit made by setAttr before a stroke is still undone on its own once the stroke is: the
// stroke's dabs do not stand in its way.
TEST_F(WeightPaintingTest, AnEditBeforeAStrokeIsUndoneOnItsOwnAfterTheStroke)
{
    const MObject node = createDeformer("paintDeformer", 3);
    for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
    choose(node, 1);
    const std::vector<std::vector<double>> unpainted = allWeights(node);
    std::vector<double> edit = influenceWeights(node, 1);
    edit[1] = 0.5;
    ASSERT_EQ(host::runCommand(proxyCommand(edit)), MS::kSuccess);
    const std::vector<std::vector<double>> edited = allWeights(node);

    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    paint(node, 1, {{0, 0.5}, {1, 0.75}});
    ASSERT_EQ(host::runCommand("ls"), MS::kSuccess);
    paint(node, 1, {{2, 0.0}});
    const std::vector<std::vector<double>> painted = allWeights(node);

    expectSteps(node, 1,
                {{"undo", "the stroke undone", edited},
                 {"undo", "the edit undone", unpainted},
                 {"redo", "the edit redone", edited},
                 {"redo", "the stroke redone", painted}});
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

// An edit by setAttr between two strokes belongs to the first stroke, which records until the
// second starts; undone on its own after the second stroke is, it takes its weights with it,
// and the first stroke's undo and redo go around it.
TEST_F(WeightPaintingTest, AnEditBetweenTwoStrokesIsUndoneOnItsOwn)
{
    const MObject node = createDeformer("paintDeformer", 3);
    for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
    choose(node, 1);
    const std::vector<std::vector<double>> unpainted = allWeights(node);

    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    paint(node, 1, {{0, 0.5}, {1, 0.75}});
    const std::vector<std::vector<double>> first = allWeights(node);
    std::vector<double> edit = influenceWeights(node, 1);
    edit[1] = 0.0;
    edit[3] = 0.5;
    ASSERT_EQ(host::runCommand(proxyCommand(edit)), MS::kSuccess);
    const std::vector<std::vector<double>> edited = allWeights(node);
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    paint(node, 1, {{1, 0.25}, {3, 1.0}, {5, 0.5}});
    const std::vector<std::vector<double>> second = allWeights(node);

    expectSteps(node, 1,
                {{"undo", "the second stroke undone", edited},
                 {"undo", "the edit undone", first},
                 {"undo", "the first stroke undone", unpainted},
                 {"redo", "the first stroke redone", first},
                 {"redo", "the edit redone", edited},
                 {"redo", "the second stroke redone", second}});
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

// A stroke's dabs are kept by its command alone, each painted (vertex, influence) once; the
// deformer keeps only the edits of commands that wrote the proxy, once the next command shows
// that the write came with an undo step.
TEST_F(WeightPaintingTest, TheDeformerKeepsOnlyTheEditsOfCommands)
{
    const MObject node = createDeformer("paintDeformer", 3);
    for (int v = 0; v < kVertices; ++v) setWeights(node, v, {0.5, 0.25, 0.25});
    choose(node, 1);
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    paint(node, 1, {{0, 0.5}});
    ASSERT_EQ(host::runCommand("ls"), MS::kSuccess);
    paint(node, 1, {{0, 0.6}, {1, 0.5}});
    paint(node, 1, {{0, 0.7}, {1, 0.4}});
    EXPECT_EQ(user(node)->proxyEditCount(), 0u);
    ASSERT_EQ(TendrixInternalPaintUndo::latest()->changes().size(), 1u);
    // One entry per painted (vertex, influence): its first weight before and last weight after.
    const TendrixInternalPaintUndo::DeformerChanges& kept = TendrixInternalPaintUndo::latest()->changes()[0];
    for (const WeightChangeMap* map : {&kept.before, &kept.after}) {
        ASSERT_EQ(map->size(), 2u);
        for (int v : {0, 1}) EXPECT_EQ(map->at(v).size(), 3u) << v;
    }
    EXPECT_EQ(kept.before.at(0), (std::map<int, double>{{0, 0.5}, {1, 0.25}, {2, 0.25}}));
    expectWeights({kept.after.at(0).at(0), kept.after.at(0).at(1), kept.after.at(0).at(2)}, {0.2, 0.7, 0.1},
                  "vertex 0 after");

    std::vector<double> edit = influenceWeights(node, 1);
    edit[3] = 0.5;
    ASSERT_EQ(host::runCommand(proxyCommand(edit)), MS::kSuccess);
    ASSERT_EQ(host::runCommand("ls"), MS::kSuccess);
    EXPECT_EQ(user(node)->proxyEditCount(), 1u);
    EXPECT_EQ(TendrixInternalPaintUndo::latest()->changes()[0].after.count(3), 0u);
    EXPECT_TRUE(messages(host::MessageKind::Error).empty());
}

TEST_F(WeightPaintingTest, PaintedWeightsDeformTheMesh)
{
    road::Scene scene;
    ASSERT_EQ(road::buildScene(&scene, 8, 4), MS::kSuccess);
    const MPointArray input = scene.inputPoints();
    // A transform influence that moves what it weighs by 3 along z.
    MMatrix moved;
    moved[3][2] = 3.0;
    ASSERT_EQ(road::influencePlug(scene.deformer, 1, TendrixDeformer::influenceType).setValue(1), MS::kSuccess);
    ASSERT_EQ(road::influencePlug(scene.deformer, 1, TendrixDeformer::transformInf).setValue(moved), MS::kSuccess);
    ASSERT_EQ(scene.points().length(), input.length());

    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    choose(scene.deformer, 1);
    paint(scene.deformer, 1, {{0, 1.0}, {5, 0.5}});
    MPointArray points = scene.points();
    for (unsigned int i = 0; i < points.length(); ++i) {
        const double lift = i == 0 ? 3.0 : i == 5 ? 1.5 : 0.0;
        EXPECT_LT(points[i].distanceTo(input[i] + MVector(0, 0, lift)), 1e-4) << "vertex " << i;
    }
    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    points = scene.points();
    for (unsigned int i = 0; i < points.length(); ++i) EXPECT_LT(points[i].distanceTo(input[i]), 1e-4) << i;
}

}  // namespace
