// Dirty propagation stops at a connected plug that is already dirty, and only where
// everything past it is sure to be dirty still.
#include "test_graph_nodes.h"

#include <maya/MNodeMessage.h>

#include <functional>

using namespace graphtest;

namespace {

int dirtyMessages = 0;
void countDirty(MObject&, MPlug&, void*) { ++dirtyMessages; }

}  // namespace

TEST_F(GraphTest, AChangeStopsAtAPlugThatIsAlreadyDirty)
{
    MObject a = create("Doubler", "a");
    MObject b = create("Doubler", "b");
    MObject c = create("Doubler", "c");
    ASSERT_EQ(run("connectAttr a.output b.input"), "");
    ASSERT_EQ(run("connectAttr b.output c.input"), "");
    ASSERT_EQ(plug(a, "input").setValue(1.0), MS::kSuccess);
    MCallbackId id = MNodeMessage::addNodeDirtyPlugCallback(c, countDirty);

    struct Step {
        const char* what;
        std::function<void()> before;
        double input;
        int dirtyOnC;   // c.input, c.output and c.pair when the change reaches c
        size_t nodesTold;  // setDependentsDirty calls: a, then b and c while the change goes on
        bool pull;     // then c.output must hold 8 * input
    };
    const Step steps[] = {
        {"an edit of a chain left dirty", nullptr, 2.0, 0, 1, false},
        {"a second edit before any pull", nullptr, 3.0, 0, 1, true},
        {"an edit after a pull cleaned the chain", nullptr, 4.0, 3, 3, false},
        {"an edit after b's output was cleaned without reading its input",
         [&] { user(b)->forceCache().setClean(plug(b, "output")); }, 5.0, 3, 3, true},
        {"an edit after a pull that cleaned a and b but not c",
         [&] {
             plug(a, "input").setValue(7.0);
             plug(b, "output").asDouble();
         },
         6.0, 0, 2, true},
    };
    for (const Step& step : steps) {
        if (step.before) step.before();
        dirtyMessages = 0;
        Doubler::dependents.clear();
        ASSERT_EQ(plug(a, "input").setValue(step.input), MS::kSuccess) << step.what;
        EXPECT_EQ(dirtyMessages, step.dirtyOnC) << step.what;
        EXPECT_EQ(Doubler::dependents.size(), step.nodesTold) << step.what;
        if (step.pull) {
            EXPECT_EQ(plug(c, "output").asDouble(), 8.0 * step.input) << step.what;
        }
    }
    MMessage::removeCallback(id);
}
