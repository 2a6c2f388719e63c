// Message callbacks: attribute changes, dirty plugs, deletion, idle events, and callbacks
// that outlive their node.
#include "test_graph_nodes.h"

#include <maya/MDGModifier.h>
#include <maya/MEventMessage.h>
#include <maya/MNodeMessage.h>

#include <algorithm>

using namespace graphtest;

namespace {

// Records each callback as a line of text; each test clears it before every step it checks.
std::vector<std::string> events;

// A null plug, such as the missing other plug of a set message, is written as "-".
std::string plugText(const MPlug& plug) { return plug.isNull() ? "-" : plug.name().str(); }

void onAttributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& other, void*)
{
    // The first flag that matches wins, in the order made, broken, set, added, removed. A trailing
    // "<" marks a message that carries the incoming-direction flag.
    std::string kind = message & MNodeMessage::kConnectionMade       ? "made"
                       : message & MNodeMessage::kConnectionBroken   ? "broken"
                       : message & MNodeMessage::kAttributeSet       ? "set"
                       : message & MNodeMessage::kAttributeArrayAdded ? "added"
                       : message & MNodeMessage::kAttributeArrayRemoved ? "removed"
                                                                     : "other";
    if (message & MNodeMessage::kIncomingDirection) kind += "<";
    events.push_back(kind + " " + plugText(plug) + " " + plugText(other));
}

void onDirty(MObject&, MPlug& plug, void*) { events.push_back("dirty " + plugText(plug)); }

// Deleting the watched node takes the node in the client data along, in one modifier.
void onAboutToDelete(MObject& node, MDGModifier& modifier, void* clientData)
{
    // The node name is recorded before the follower is added to the same modifier.
    events.push_back("deleting " + MFnDependencyNode(node).name().str());
    // clientData must point to an MObject that still lives when the callback runs. Deleting
    // through this modifier puts both deletions into one undoable step.
    modifier.deleteNode(*static_cast<MObject*>(clientData));
}

int idleRuns = 0;
// Each registration removes itself on its first run, through currentCallbackId, so it runs only
// once.
void onIdleOnce(void*)
{
    ++idleRuns;
    MMessage::removeCallback(MMessage::currentCallbackId());
}

}  // namespace

TEST_F(GraphTest, AttributeChangedAndDirtyMessages)
{
    MObject a = create("Doubler", "a");
    MObject b = create("Doubler", "b");
    MCallbackId changedA = MNodeMessage::addAttributeChangedCallback(a, onAttributeChanged);
    MCallbackId changedB = MNodeMessage::addAttributeChangedCallback(b, onAttributeChanged);
    MCallbackId dirtyB = MNodeMessage::addNodeDirtyPlugCallback(b, onDirty);
    // Zero would mean the registration failed.
    ASSERT_NE(changedA, 0u);
    events.clear();

    struct Case {
        const char* command;
        std::vector<std::string> expected;
    };
    // Connecting dirties b.in, b.out and b.pr, and both ends report the connection, with the
    // destination side flagged as incoming. Disconnecting dirties b's outputs but not b.in.
    const Case cases[] = {
        {"setAttr a.input 2", {"set a.in -"}},
        {"connectAttr a.output b.input",
         {"dirty b.in", "dirty b.out", "dirty b.pr", "made a.out b.in", "made< b.in a.out"}},
        {"setAttr a.input 3", {"set a.in -", "dirty b.in", "dirty b.out", "dirty b.pr"}},
        {"setAttr b.values[4] 1", {"added b.vs[4] -", "set b.vs[4] -", "dirty b.db"}},
        {"removeMultiInstance b.values[4]", {"removed b.vs[4] -", "dirty b.db"}},
        {"disconnectAttr a.output b.input",
         {"broken a.out b.in", "broken< b.in a.out", "dirty b.out", "dirty b.pr"}},
    };
    for (const Case& c : cases) {
        events.clear();
        MStatus status;
        run(c.command, &status);
        ASSERT_EQ(status, MS::kSuccess) << c.command;
        // Dirty messages of this node's own outputs come in the host's order; compare as sets.
        std::vector<std::string> got = events, expected = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << c.command;
    }
    // Each id is removed once; removing the same id a second time is rejected.
    for (MCallbackId id : {changedA, changedB, dirtyB}) EXPECT_EQ(MMessage::removeCallback(id), MS::kSuccess);
    EXPECT_EQ(MMessage::removeCallback(changedA), MS::kInvalidParameter);
}

TEST_F(GraphTest, AboutToDeleteGetsTheDeletingModifier)
{
    MObject watched = create("Doubler", "watched");
    MObject follower = create("Doubler", "follower");
    // follower is passed by address, so it must outlive the callback.
    MCallbackId id = MNodeMessage::addNodeAboutToDeleteCallback(watched, onAboutToDelete, &follower);
    events.clear();
    MStatus status;
    run("delete watched", &status);
    ASSERT_EQ(status, MS::kSuccess);
    EXPECT_EQ(events, (std::vector<std::string>{"deleting watched"}));
    // The callback's modifier also removed follower, so no node is left.
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{}));
    // Both go back with one undo.
    run("undo");
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"watched", "follower"}));
    MMessage::removeCallback(id);
}

TEST_F(GraphTest, IdleCallbacksMayRemoveThemselves)
{
    idleRuns = 0;
    MEventMessage::addEventCallback("idle", onIdleOnce);
    MEventMessage::addEventCallback("idle", onIdleOnce);
    // Two registrations of the same function count as two live callbacks.
    EXPECT_EQ(host::liveCallbackCount(), 2u);
    session_->flushIdle();
    EXPECT_EQ(idleRuns, 2);
    EXPECT_EQ(host::liveCallbackCount(), 0u);
    // Both removed themselves during the first flush, so the second flush runs nothing.
    session_->flushIdle();
    EXPECT_EQ(idleRuns, 2);
}

TEST_F(GraphTest, CallbackOutlivingItsNodeIsVisible)
{
    MObject a = create("Doubler", "a");
    MCallbackId id = MNodeMessage::addNodeDirtyPlugCallback(a, onDirty);
    run("delete a");
    // The deletion can still be undone: the node lives on the undo queue.
    EXPECT_EQ(host::callbacksOnDestroyedNodes(), 0u);
    EXPECT_EQ(Doubler::live, 1);
    host::flushUndoQueue();
    EXPECT_EQ(Doubler::live, 0);
    EXPECT_EQ(host::callbacksOnDestroyedNodes(), 1u);
    MMessage::removeCallback(id);
    EXPECT_EQ(host::callbacksOnDestroyedNodes(), 0u);
}
