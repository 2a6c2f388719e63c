// The dependency graph: pull evaluation, dirty propagation, sparse arrays and compounds,
// plug-in data along connections, internal attributes, limits and contexts.
#include "test_graph_nodes.h"

#include <maya/MDGContext.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>

using namespace graphtest;

// Two Doublers are chained, so b.output = 2 * a.output = 4 * a.input; an input of 3 gives 12.
TEST_F(GraphTest, PullComputesOnlyWhatIsDirty)
{
    MObject a = create("Doubler", "a");
    MObject b = create("Doubler", "b");
    ASSERT_EQ(run("connectAttr a.output b.input"), "");
    ASSERT_EQ(plug(a, "input").setValue(3.0), MS::kSuccess);
    EXPECT_TRUE(computeLog().empty()) << "setting a value computes nothing";

    EXPECT_EQ(plug(b, "output").asDouble(), 12.0);
    // b.output is logged first because compute logs on entry and only then reads b.input, which
    // pulls a.output.
    EXPECT_EQ(computeLog(), (std::vector<std::string>{"b.output", "a.output"}));
    EXPECT_EQ(plug(b, "output").asDouble(), 12.0);
    EXPECT_EQ(computeLog().size(), 2u) << "clean plugs are not computed again";

    // Only the chain that changed is computed again, and only when pulled.
    plug(b, "lazy").setValue(false);
    // Only b's lazy changed and it affects only b.output, so b computes again (2) while a.output
    // stays clean (1).
    EXPECT_EQ(plug(b, "output").asDouble(), 12.0);
    EXPECT_EQ(computesOf("a.output"), 1);
    EXPECT_EQ(computesOf("b.output"), 2);
    plug(a, "input").setValue(4.0);
    // Reading a.output computes a alone, and b waits until it is pulled; when it is pulled, a is
    // already clean, so a's count stays at 2 and b's goes to 3.
    EXPECT_EQ(plug(a, "output").asDouble(), 8.0);
    EXPECT_EQ(computesOf("b.output"), 2);
    EXPECT_EQ(plug(b, "output").asDouble(), 16.0);
    EXPECT_EQ(computesOf("a.output"), 2);
    EXPECT_EQ(computesOf("b.output"), 3);
}

TEST_F(GraphTest, FailedComputeKeepsValueAndUncleanedPlugStaysDirty)
{
    MObject a = create("Doubler", "a");
    plug(a, "input").setValue(5.0);
    EXPECT_EQ(plug(a, "output").asDouble(), 10.0);
    // A failing compute writes nothing: the previous value stays, and the plug is tried again.
    plug(a, "input").setValue(-1.0);
    // A negative input makes compute fail before it writes or cleans anything. The old value 10 is
    // kept, and each of the two reads computes again: 1 + 2 = 3.
    EXPECT_EQ(plug(a, "output").asDouble(), 10.0);
    EXPECT_EQ(plug(a, "output").asDouble(), 10.0);
    EXPECT_EQ(computesOf("a.output"), 3);
    // A compute that does not mark its plug clean runs on every read.
    plug(a, "input").setValue(2.0);
    plug(a, "lazy").setValue(true);
    // With lazy set, compute writes but skips setClean, so each of the two reads computes: 3 + 2 =
    // 5.
    EXPECT_EQ(plug(a, "output").asDouble(), 4.0);
    EXPECT_EQ(plug(a, "output").asDouble(), 4.0);
    EXPECT_EQ(computesOf("a.output"), 5);
}

TEST_F(GraphTest, SparseCompoundArraysAndExactPlugs)
{
    MObject a = create("Doubler", "a");
    MPlug items = plug(a, "items");
    // Elements exist where they are written; logical indices may leave gaps.
    items.elementByLogicalIndex(7).child(Doubler::weight).setValue(2.0);
    items.elementByLogicalIndex(7).child(Doubler::offset).setValue(3.0);
    items.elementByLogicalIndex(2).child(Doubler::offset).setValue(5.0);
    // Writing to logical indices 7 and 2 creates exactly those two elements.
    EXPECT_EQ(items.numElements(), 2u);
    MIntArray indices;
    items.getExistingArrayAttributeIndices(indices);
    ASSERT_EQ(indices.length(), 2u);
    // Existing indices come back in ascending order, not in the order they were written.
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 7);
    // A missing element reads as the default and is not created by reading.
    EXPECT_EQ(items.elementByLogicalIndex(4).child(Doubler::weight).asDouble(), 1.0);
    EXPECT_EQ(items.numElements(), 2u);
    // Element 2 only had its offset written, so its weight reads as the default 1.0: 2*3 + 1*5 =
    // 11.
    EXPECT_EQ(plug(a, "sum").asDouble(), 2.0 * 3.0 + 1.0 * 5.0);

    // A compound's affects reach its children: changing one child dirties the sum.
    items.elementByLogicalIndex(2).child(Doubler::weight).setValue(3.0);
    // Element 2 now has weight 3: 2*3 + 3*5 = 21.
    EXPECT_EQ(plug(a, "sum").asDouble(), 6.0 + 15.0);

    // The plug given to compute is the one requested: a child, or an element.
    plug(a, "input").setValue(10.0);
    computeLog().clear();
    // pairB = input + 2 = 12. Only the requested child is logged, because compute gets that child
    // plug rather than the whole pair.
    EXPECT_EQ(plug(a, "pair").child(1).asDouble(), 12.0);
    EXPECT_EQ(computeLog(), (std::vector<std::string>{"a.pair.pairB"}));
    // pairA = input + 1 = 11.
    EXPECT_EQ(plug(a, "pair").child(0).asDouble(), 11.0);

    MPlug values = plug(a, "values");
    values.elementByLogicalIndex(0).setValue(1.0);
    values.elementByLogicalIndex(5).setValue(2.5);
    MPlug doubled = plug(a, "doubled");
    // doubled[5] = 2 * 2.5. The log names the requested element, although compute rebuilds every
    // element.
    EXPECT_EQ(doubled.elementByLogicalIndex(5).asDouble(), 5.0);
    EXPECT_EQ(computeLog().back(), "a.doubled[5]");
    EXPECT_EQ(doubled.numElements(), 2u);
    // Setting a builder replaces the whole array.
    ASSERT_EQ(run("removeMultiInstance a.values[0]"), "");
    EXPECT_EQ(doubled.evaluateNumElements(), 1u);
    EXPECT_EQ(doubled.elementByPhysicalIndex(0).logicalIndex(), 5u);
}

TEST_F(GraphTest, NestedArraysThroughNestedBuilders)
{
    MObject node = create("Nested", "n");
    plug(node, "count").setValue(3);
    MPlug lists = plug(node, "lists");
    MPlug x = lists.elementByLogicalIndex(2).child(Nested::entries).elementByLogicalIndex(1).child(Nested::x);
    // lists[i].entries[j].x = 10*i + j, so list 2, entry 1 gives 21.
    EXPECT_EQ(x.asDouble(), 21.0);
    EXPECT_EQ(computeLog(), (std::vector<std::string>{"n.lists[2].entries[1].x"}));
    // List i holds i + 1 entries, so count 3 gives three lists, and lists[2] has three entries.
    EXPECT_EQ(lists.numElements(), 3u);
    EXPECT_EQ(lists.elementByLogicalIndex(2).child(Nested::entries).numElements(), 3u);
    EXPECT_EQ(x.partialName(false, false, false, false, false, true), "entries[1].x");
    // Fewer lists: the builder replaces the whole array.
    plug(node, "count").setValue(1);
    EXPECT_EQ(lists.evaluateNumElements(), 1u);
    EXPECT_EQ(lists.elementByLogicalIndex(0).child(Nested::entries).elementByLogicalIndex(0).child(Nested::x).asDouble(), 0.0);
    // Exactly one compute is logged under the array plug's own name, from the re-evaluation after
    // count changed.
    EXPECT_EQ(computesOf("n.lists"), 1);
}

TEST_F(GraphTest, PlugNamesAndNavigation)
{
    MObject a = create("Doubler", "a");
    MPlug element = plug(a, "items").elementByLogicalIndex(3);
    MPlug child = element.child(Doubler::weight);
    struct Case {
        MPlug plug;
        const char* partialLong;
        const char* name;
    };
    // Each case pairs the long partial name with the full name, which uses the node name and short
    // attribute names.
    const Case cases[] = {
        {plug(a, "input"), "input", "a.in"},
        {plug(a, "items"), "items", "a.it"},
        {element, "items[3]", "a.it[3]"},
        {child, "items[3].weight", "a.it[3].w"},
        {plug(a, "pair").child(0), "pairA", "a.pr.pa"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plug.partialName(false, false, false, false, false, true), c.partialLong);
        EXPECT_EQ(c.plug.name(), c.name);
    }
    EXPECT_TRUE(child.isChild());
    EXPECT_TRUE(element.isElement());
    EXPECT_TRUE(element.isCompound());
    EXPECT_TRUE(plug(a, "items").isArray());
    EXPECT_EQ(child.parent(), element);
    EXPECT_EQ(element.array(), plug(a, "items"));
    EXPECT_EQ(element.logicalIndex(), 3u);
    // A plug compares equal to the attribute it stands for and unequal to a sibling attribute.
    EXPECT_TRUE(child == Doubler::weight);
    EXPECT_FALSE(child == Doubler::offset);
}

TEST_F(GraphTest, PluginDataIsCreatedByItsCreatorAndCopiedAlongConnections)
{
    MObject source = create("DataSource", "source");
    MObject sink = create("DataSink", "sink");
    // With dataIn unconnected there is no plug-in data, and DataSink::compute then writes -1.
    EXPECT_EQ(plug(sink, "value").asDouble(), -1.0) << "no data before a connection";
    ASSERT_EQ(run("connectAttr source.dataOut sink.dataIn"), "");
    plug(source, "source").setValue(4.5);
    int createdBefore = CountedData::created;
    EXPECT_EQ(plug(sink, "value").asDouble(), 4.5);
    // One value made by the source's compute, one for the destination, filled by copy.
    EXPECT_EQ(CountedData::created - createdBefore, 2);
    EXPECT_EQ(CountedData::copied, 1);
    MObject sourceData = plug(source, "dataOut").asMObject();
    const MPxData* sourceValue = MFnPluginData(sourceData).constData();
    // The sink reads its own copy, not the object held by the source's plug.
    EXPECT_NE(static_cast<DataSink*>(user(sink))->seen, sourceValue);

    plug(source, "source").setValue(7.0);
    EXPECT_EQ(plug(sink, "value").asDouble(), 7.0);
    // Each new pull through the connection copies once more.
    EXPECT_EQ(CountedData::copied, 2);
}

TEST_F(GraphTest, InternalAttributesGoThroughSetInternalValue)
{
    MObject a = create("Doubler", "a");
    auto* node = static_cast<Doubler*>(user(a));
    MPlug internal = plug(a, "internalValue");
    // Reads the default given in Doubler::initialize.
    EXPECT_EQ(internal.asDouble(), 1.5);
    // false: the host stores the value; true: the node kept it and the plug is unchanged.
    internal.setValue(20.0);
    EXPECT_EQ(internal.asDouble(), 20.0);
    // setInternalValue keeps values above 50 on the node and returns true, so the plug keeps 20
    // while kept becomes 70.
    internal.setValue(70.0);
    EXPECT_EQ(internal.asDouble(), 20.0);
    EXPECT_EQ(node->kept, 70.0);
    EXPECT_EQ(Doubler::internalSets, (std::vector<std::string>{"iv=20", "iv=70"}));
    plug(a, "input").setValue(1.0);
    // Only internal attributes call setInternalValue, so setting input adds no entry.
    EXPECT_EQ(Doubler::internalSets.size(), 2u) << "other attributes are not internal";
}

TEST_F(GraphTest, HardLimitsClampEverySet)
{
    MObject a = create("Doubler", "a");
    struct Case {
        double set;
        double expected;
    };
    // Values outside the -100..100 limits set in initialize are clamped to the nearer limit;
    // values inside are stored as given.
    for (const Case& c : {Case{500.0, 100.0}, Case{-500.0, -100.0}, Case{42.0, 42.0}}) {
        plug(a, "input").setValue(c.set);
        EXPECT_EQ(plug(a, "input").asDouble(), c.expected) << c.set;
    }
    // Setting through a command clamps the same way as setting through a plug.
    ASSERT_EQ(run("setAttr a.input 1000"), "");
    EXPECT_EQ(run("getAttr a.input"), "100");
}

TEST_F(GraphTest, DependentsDirtyAndPreEvaluationSeeChangedInputs)
{
    MObject a = create("Doubler", "a");
    MObject b = create("Doubler", "b");
    run("connectAttr a.output b.input");
    Doubler::dependents.clear();
    plug(a, "input").setValue(2.0);
    // Set directly on a, dirtied through the connection on b.
    EXPECT_EQ(Doubler::dependents,
              (std::vector<std::string>{"input -> output pair", "input -> output pair"}));
    auto* nodeB = static_cast<Doubler*>(user(b));
    EXPECT_EQ(plug(b, "output").asDouble(), 8.0);
    // preEvaluation ran once before b computed, and at that moment b.input was still dirty.
    EXPECT_EQ(nodeB->preEvaluations, 1);
    EXPECT_TRUE(nodeB->inputWasDirty);
}

TEST_F(GraphTest, TimedContextsEvaluateInTheirOwnDataBlock)
{
    MObject a = create("Doubler", "a");
    plug(a, "input").setValue(3.0);
    EXPECT_EQ(plug(a, "output").asDouble(), 6.0);
    MDGContext later(MTime(5.0));
    // The timed context has its own data block, so output computes once more there; after that
    // both contexts are cached and the count stays at 2.
    EXPECT_EQ(plug(a, "output").asDouble(later), 6.0);
    EXPECT_EQ(computesOf("a.output"), 2) << "computed anew in the timed context";
    EXPECT_EQ(plug(a, "output").asDouble(later), 6.0);
    EXPECT_EQ(plug(a, "output").asDouble(), 6.0);
    EXPECT_EQ(computesOf("a.output"), 2);
    // forceCache with a context returns a block tied to that context; without one it returns the
    // normal block.
    MDataBlock block = user(a)->forceCache(later);
    EXPECT_FALSE(block.context().isNormal());
    EXPECT_TRUE(user(a)->forceCache().context().isNormal());
}

TEST_F(GraphTest, PlugHandlesAreCountedUntilGivenBack)
{
    MObject a = create("Doubler", "a");
    long before = host::outstandingPlugHandles();
    MPlug values = plug(a, "items").elementByLogicalIndex(0);
    MDataHandle handle = values.asMDataHandle();
    EXPECT_EQ(handle.child(Doubler::weight).asDouble(), 1.0);
    // asMDataHandle counts one outstanding handle until destructHandle gives it back.
    EXPECT_EQ(host::outstandingPlugHandles(), before + 1);
    values.destructHandle(handle);
    EXPECT_EQ(host::outstandingPlugHandles(), before);
}
