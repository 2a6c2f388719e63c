// The paint-undo command: which command records a stroke's changes, what it keeps of them,
// and what its undo and redo write back into the deformers.
#include "examples/RoadScene.h"

#include "deform/deformer/TendrixInternalPaintUndo.h"
#include "deform/deformer/WeightStore.h"

#include <host/Scene.h>
#include <host/Session.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The exact text recordPaintWeightChange logs, at error level, when no latest command exists;
// tests compare log entries to it verbatim, so its wording must match the command's message.
const char* const kNoLatest =
    "Warning: latest TendrixInternalPaintUndo is NULL. This should never happen, and undo/redo during weight "
    "painting may not work correctly!\n";
// Logged when a record names a deformer other than the one the latest command currently holds;
// further records on that same deformer add no more copies.
const char* const kWrongDeformer =
    "Warning: registering weight change for wrong deformer. This should never happen, and undo/redo during weight "
    "painting may not work correctly!\n";

class PaintUndoTest : public ::testing::Test {
protected:
    // The command is registered on the plugin before any test runs it by name, and each test gets
    // a fresh session, so no command or deformer carries over between tests.
    void SetUp() override
    {
        host::setEchoMessages(false);
        session_ = std::make_unique<host::Session>();
        ASSERT_EQ(road::registerTypes("paintundotest"), MS::kSuccess);
        MFnPlugin plugin(host::pluginObject("paintundotest"));
        ASSERT_EQ(plugin.registerCommand(TendrixInternalPaintUndo::kCommandName, TendrixInternalPaintUndo::creator),
                  MS::kSuccess);
        // Two deformers of the same type let the multi-deformer test tell which one each record
        // reached.
        a_ = MFnDependencyNode().create(TendrixDeformer::typeName, "deformerA");
        b_ = MFnDependencyNode().create(TendrixDeformer::typeName, "deformerB");
    }
    void TearDown() override
    {
        // The session is reset while echo is still off, so messages raised during teardown stay
        // silent.
        session_.reset();
        host::setEchoMessages(true);
    }

    // Builds the plug artWeightList[vertex].artWeights[influence]; the tests set and read weights
    // through it as painting does.
    static MPlug weightPlug(const MObject& node, int vertex, int influence)
    {
        return MPlug(node, TendrixDeformer::artWeightList)
            .elementByLogicalIndex(static_cast<unsigned int>(vertex))
            .child(TendrixDeformer::artWeights)
            .elementByLogicalIndex(static_cast<unsigned int>(influence));
    }

    // dynamic_cast yields null for a node whose user node is not a TendrixDeformer; the helpers
    // dereference it unchecked, relying on SetUp having made both nodes as deformers.
    static TendrixDeformer* user(const MObject& node)
    {
        return dynamic_cast<TendrixDeformer*>(MFnDependencyNode(node).userNode());
    }

    // Reads the deformer's WeightStore rather than the plug, so the tests can check that undo and
    // redo reach the store too.
    static double storedWeight(const MObject& node, int vertex, int influence)
    {
        return user(node)->weightStore()->weight(vertex, influence);
    }

    // Records a change as painting does: the plug first, then the record.
    static void change(const MObject& node, int vertex, int influence, double before, double after)
    {
        // An ASSERT failing here returns only from this helper; the calling test goes on.
        ASSERT_EQ(weightPlug(node, vertex, influence).setValue(after), MS::kSuccess);
        recordPaintWeightChange(node, vertex, influence, before, after);
    }

    // Only error-level texts are kept, which is where the paint-undo warnings land.
    static std::vector<std::string> errors()
    {
        std::vector<std::string> out;
        for (const host::Message& m : host::messageLog())
            if (m.kind == host::MessageKind::Error) out.push_back(m.text);
        return out;
    }

    std::unique_ptr<host::Session> session_;
    MObject a_, b_;
};

TEST_F(PaintUndoTest, UndoWritesTheFirstWeightBeforeAndRedoTheLastWeightAfter)
{
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    const TendrixInternalPaintUndo* command = TendrixInternalPaintUndo::latest();
    ASSERT_NE(command, nullptr);
    // A fresh command holds no deformer; the first record binds it to a_.
    EXPECT_TRUE(command->deformer().isNull());
    // Three records chain (5,2) from 0.2 to 0.5: undo must restore the first before (0.2), redo
    // the last after (0.5); (1,0) goes 1.0 to 0.6.
    change(a_, 5, 2, 0.2, 0.3);
    change(a_, 5, 2, 0.3, 0.4);
    change(a_, 5, 2, 0.4, 0.5);
    change(a_, 1, 0, 1.0, 0.6);
    EXPECT_EQ(command->deformer(), a_);

    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    EXPECT_EQ(weightPlug(a_, 5, 2).asDouble(), 0.2);
    EXPECT_EQ(storedWeight(a_, 5, 2), 0.2);
    EXPECT_EQ(storedWeight(a_, 1, 0), 1.0);
    ASSERT_EQ(host::runCommand("redo"), MS::kSuccess);
    EXPECT_EQ(weightPlug(a_, 5, 2).asDouble(), 0.5);
    EXPECT_EQ(storedWeight(a_, 5, 2), 0.5);
    EXPECT_EQ(storedWeight(a_, 1, 0), 0.6);
    EXPECT_TRUE(errors().empty());
}

TEST_F(PaintUndoTest, WithoutALatestCommandNothingIsRecorded)
{
    // Each case leaves the host with no latest command by a different route: none run, one run
    // then flushed, or one run with undo disabled so the host does not keep it.
    struct Case {
        const char* what;
        std::string commands;
        bool undoEnabled;
    };
    const Case cases[] = {
        {"no command ran yet", "", true},
        {"the latest command was destroyed", "TendrixInternalPaintUndo", true},
        {"the command was not kept for undo", "TendrixInternalPaintUndo", false},
    };
    for (const Case& c : cases) {
        if (!c.commands.empty()) {
            ASSERT_EQ(host::runCommand(c.commands, nullptr, c.undoEnabled), MS::kSuccess);
        }
        // Flushing before clearing the log drops any messages the flush itself raises, and
        // destroys a kept command before latest() is checked.
        host::flushUndoQueue();
        host::clearMessageLog();
        EXPECT_EQ(TendrixInternalPaintUndo::latest(), nullptr) << c.what;
        // With no latest command, this single record must log kNoLatest exactly once and nothing
        // else.
        recordPaintWeightChange(a_, 0, 1, 0.0, 0.5);
        EXPECT_EQ(errors(), std::vector<std::string>({kNoLatest})) << c.what;
    }
}

TEST_F(PaintUndoTest, ANewerCommandRecordsWhileTheOlderKeepsWhatItHas)
{
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    const TendrixInternalPaintUndo* first = TendrixInternalPaintUndo::latest();
    change(a_, 0, 1, 0.0, 0.25);
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    // Running the command again makes the new one latest; later records go only to it.
    const TendrixInternalPaintUndo* second = TendrixInternalPaintUndo::latest();
    ASSERT_NE(second, first);
    change(a_, 0, 1, 0.25, 0.75);
    change(a_, 3, 1, 0.0, 0.5);

    // Undoing the newer stroke goes back to where the older one left off.
    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    // Undoing the second command restores its own first befores: (0,1) to 0.25, where the first
    // stroke left it, and (3,1) to 0.0.
    EXPECT_EQ(storedWeight(a_, 0, 1), 0.25);
    EXPECT_EQ(storedWeight(a_, 3, 1), 0.0);
    ASSERT_EQ(first->changes().size(), 1u);
    // WeightChangeMap maps vertex to influence to weight; the first command still holds only its
    // own single record.
    EXPECT_EQ(first->changes()[0].after, WeightChangeMap({{0, {{1, 0.25}}}}));
    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    EXPECT_EQ(storedWeight(a_, 0, 1), 0.0);
    EXPECT_TRUE(errors().empty());
}

// A stroke that reaches a second deformer is reported, and each deformer still gets its own
// weights back: nothing of one deformer is written into the other.
TEST_F(PaintUndoTest, ChangesOfTwoDeformersAreUndoneOnEach)
{
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    change(a_, 0, 1, 0.0, 0.4);
    change(a_, 2, 0, 1.0, 0.6);
    // Switching to b_ logs kWrongDeformer once; the second b_ record on the same key adds none.
    change(b_, 1, 1, 0.0, 0.3);
    change(b_, 1, 1, 0.3, 0.9);
    EXPECT_EQ(errors(), std::vector<std::string>({kWrongDeformer}));
    // The command's deformer follows the most recent record's deformer.
    EXPECT_EQ(TendrixInternalPaintUndo::latest()->deformer(), b_);
    change(a_, 0, 1, 0.4, 0.8);
    // Going back to a_ is another switch, so a second error is logged.
    EXPECT_EQ(errors().size(), 2u);

    ASSERT_EQ(host::runCommand("undo"), MS::kSuccess);
    // a_'s (0,1) returns to 0.0, its first before, even though it was recorded again later with
    // before 0.4.
    EXPECT_EQ(storedWeight(a_, 0, 1), 0.0);
    EXPECT_EQ(storedWeight(a_, 2, 0), 1.0);
    EXPECT_EQ(storedWeight(b_, 1, 1), 0.0);
    // Nothing of deformer A's vertices reached B.
    EXPECT_EQ(user(b_)->weightStore()->vertexCount(), 1);
    ASSERT_EQ(host::runCommand("redo"), MS::kSuccess);
    EXPECT_EQ(storedWeight(a_, 0, 1), 0.8);
    EXPECT_EQ(storedWeight(a_, 2, 0), 0.6);
    EXPECT_EQ(storedWeight(b_, 1, 1), 0.9);
    EXPECT_EQ(user(b_)->weightStore()->vertexCount(), 1);
}

// Where the latest command stands tells painting whether a dab can go on in it: done after
// its doIt and redo, undone after its undo, none once the host drops it.
TEST_F(PaintUndoTest, TheLatestCommandIsDoneUndoneOrGone)
{
    using State = TendrixInternalPaintUndo::LatestState;
    EXPECT_EQ(TendrixInternalPaintUndo::latestState(), State::None);
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    const struct {
        const char* command;
        State state;
    } steps[] = {{"undo", State::Undone}, {"redo", State::Done}, {"undo", State::Undone}, {"flushUndo", State::None}};
    EXPECT_EQ(TendrixInternalPaintUndo::latestState(), State::Done);
    for (const auto& step : steps) {
        ASSERT_EQ(host::runCommand(step.command), MS::kSuccess);
        EXPECT_EQ(TendrixInternalPaintUndo::latestState(), step.state) << step.command;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(PaintUndoTest, RecordsFromSeveralThreadsAllLand)
{
    ASSERT_EQ(host::runCommand("TendrixInternalPaintUndo"), MS::kSuccess);
    const int kThreads = 4, kRecords = 200;
    std::vector<std::thread> painters;
    for (int t = 0; t < kThreads; ++t) {
        painters.emplace_back([this, t] {
            // Each thread owns influence t, so no two threads write the same key; thread t records
            // after = 0.1*t.
            for (int r = 0; r < kRecords; ++r) recordPaintWeightChange(a_, r, t, 0.0, 0.1 * t);
        });
    }
    for (std::thread& t : painters) t.join();
    const std::vector<TendrixInternalPaintUndo::DeformerChanges>& changes =
        TendrixInternalPaintUndo::latest()->changes();
    ASSERT_EQ(changes.size(), 1u);
    // All threads share vertex ids 0 to 199, so exactly 200 vertices result, each needing all four
    // influences; a lost record from an unserialised write would fail these counts.
    ASSERT_EQ(changes[0].after.size(), static_cast<size_t>(kRecords));
    for (const auto& vertex : changes[0].after) EXPECT_EQ(vertex.second.size(), static_cast<size_t>(kThreads));
}

}  // namespace
