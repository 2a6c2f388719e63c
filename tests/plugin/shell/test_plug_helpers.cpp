/*
 * Checks two plug helpers on a node registered only for these tests. sortedArrayElements lists an
 * array attribute's elements by logical index, and plugMatchesAny tells whether a plug's
 * attribute, or its parent compound's attribute, is in a list. PlugHelperNode's initialize builds
 * a double array, two three-child compounds and a plain double through the attribute helpers,
 * stopping at the first failure. The fixture registers the node and creates one instance per test,
 * and both tests reach it through fn.
 */
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/PlugHelpers.h"

#include <host/Session.h>
#include <maya/MArrayDataBuilder.h>
#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxNode.h>

#include <gtest/gtest.h>

namespace {

class PlugHelperNode : public MPxNode {
public:
    static void* creator() { return new PlugHelperNode(); }
    static MStatus initialize()
    {
        // Each failing status is returned at once, so no later attribute is added after a failure.
        MStatus status = createDoubleAttribute(values, addAttribute, "values", "v", 0.0, AttrADBArrayInput());
        if (!status) return status;
        status = createDistance3Attribute(position, positionX, positionY, positionZ, addAttribute, "restPosition",
                                          "rep", AttrInput());
        if (!status) return status;
        status = createAngle3Attribute(turn, turnX, turnY, turnZ, addAttribute, "turn", "tu", AttrInput());
        if (!status) return status;
        return createDoubleAttribute(weight, addAttribute, "weight", "wt", 0.0, AttrInput());
    }
    // Attribute handles filled by initialize and shared by every instance of the node.
    static MObject values, position, positionX, positionY, positionZ, turn, turnX, turnY, turnZ, weight;
};
MObject PlugHelperNode::values, PlugHelperNode::position, PlugHelperNode::positionX, PlugHelperNode::positionY,
    PlugHelperNode::positionZ, PlugHelperNode::turn, PlugHelperNode::turnX, PlugHelperNode::turnY,
    PlugHelperNode::turnZ, PlugHelperNode::weight;

class PlugHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        MFnPlugin plugin(host::pluginObject("plugHelperTests"));
        ASSERT_TRUE(plugin.registerNode("plugHelperNode", MTypeId(0x7F000, 3), PlugHelperNode::creator,
                                        PlugHelperNode::initialize));
        node = fn.create("plugHelperNode");
        ASSERT_FALSE(node.isNull());
    }

    host::Session session;
    MFnDependencyNode fn;
    MObject node;
};

TEST_F(PlugHelpers, ArrayElementsComeInLogicalIndexOrder)
{
    // forceCache gives the node's data block, so the array can be built directly without any
    // connection.
    MDataBlock block = fn.userNode()->forceCache();
    MArrayDataHandle output = block.outputArrayValue(PlugHelperNode::values);
    MArrayDataBuilder builder = output.builder();
    // Built out of order, so the physical order is 7, 2, 5.
    for (int logical : {7, 2, 5}) builder.addElement(static_cast<unsigned int>(logical)).set(logical * 10.0);
    ASSERT_TRUE(output.set(builder));

    MArrayDataHandle input = block.inputArrayValue(PlugHelperNode::values);
    // Physical element 0 holds logical index 7, which shows the handle keeps build order.
    ASSERT_TRUE(input.jumpToArrayElement(0));
    ASSERT_EQ(input.elementIndex(), 7u);

    // Nine default entries would remain if the helper appended instead of replacing.
    std::vector<SortedArrayElement> elements(9);  // replaced, not appended to
    sortedArrayElements(elements, input);
    ASSERT_EQ(elements.size(), 3u);
    const int expected[] = {2, 5, 7};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(elements[i].logicalIndex, expected[i]);
        // Each handle reads the value stored at its logical index, that index times 10.
        EXPECT_EQ(elements[i].handle.asDouble(), expected[i] * 10.0);
    }

}

TEST_F(PlugHelpers, APlugMatchesItsAttributeOrItsParentsAttribute)
{
    const MObject positionAndWeight[] = {PlugHelperNode::position, PlugHelperNode::weight};
    const MObject valuesOnly[] = {PlugHelperNode::values};
    const MObject positionX[] = {PlugHelperNode::positionX};
    // A plug matches when its own attribute or its parent's attribute is listed. A listed child
    // does not cover its parent, an element of values matches values, and a count of zero matches
    // nothing even with a non-empty list.
    const struct {
        MPlug plug;
        const MObject* attributes;
        unsigned int count;
        bool matches;
    } cases[] = {
        {fn.findPlug(PlugHelperNode::weight), positionAndWeight, 2, true},
        {fn.findPlug(PlugHelperNode::position), positionAndWeight, 2, true},
        {fn.findPlug(PlugHelperNode::positionY), positionAndWeight, 2, true},  // child of a listed compound
        {fn.findPlug(PlugHelperNode::turnY), positionAndWeight, 2, false},     // parent not listed
        {fn.findPlug(PlugHelperNode::turn), positionAndWeight, 2, false},
        {fn.findPlug(PlugHelperNode::position), positionX, 1, false},          // a child does not match its parent
        {fn.findPlug(PlugHelperNode::values).elementByLogicalIndex(3), valuesOnly, 1, true},
        {fn.findPlug(PlugHelperNode::weight), positionAndWeight, 0, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(plugMatchesAny(cases[i].plug, cases[i].attributes, cases[i].count), cases[i].matches)
            << "case " << i << ": " << cases[i].plug.name();
}

}  // namespace
