/*
 * Tests read_bezier_array_handle, which turns a compound array attribute of four 3-double control
 * points per element into a buffer of C_CUBIC_BEZIER, and free_buffer, which releases that buffer.
 * BezierArrayNode declares the attribute. The fixture registers that node type and creates one
 * node, and read() writes segments into the node's data block through an array builder. read()
 * then passes the input array handle to the export while a LentArrayHandle for it is in scope. The
 * tests check the copied points, the cleared caches, the error codes and what happens to the out
 * pointer and count on refusal.
 */
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/drawing/BezierArrayHandle.h"

#include <host/Session.h>
#include <maya/MArrayDataBuilder.h>
#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxNode.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

using Segment = std::array<std::array<double, 3>, 4>;

class BezierArrayNode : public MPxNode {
public:
    static void* creator() { return new BezierArrayNode(); }
    // Builds the beziers compound from four distance-3 children. If any child cannot be created,
    // that status is returned before the compound is added.
    static MStatus initialize()
    {
        MObject x, y, z;
        const char* longNames[] = {"controlPoint1", "controlPoint2", "controlPoint3", "controlPoint4"};
        const char* shortNames[] = {"cp1", "cp2", "cp3", "cp4"};
        MFnCompoundAttribute compound;
        beziers = compound.create("beziers", "bz");
        for (int k = 0; k < 4; ++k) {
            MStatus status = createDistance3Attribute(controlPoints[k], x, y, z, addAttribute, longNames[k],
                                                      shortNames[k], AttrInput());
            if (!status) return status;
            compound.addChild(controlPoints[k]);
        }
        AttrADBArrayInput().apply(compound);
        return addAttribute(beziers);
    }
    // Set by initialize. read() and the tests use these objects to address the array and its
    // children.
    static MObject beziers;
    static MObject controlPoints[4];
};
MObject BezierArrayNode::beziers;
MObject BezierArrayNode::controlPoints[4];

class BezierArrayHandle : public ::testing::Test {
protected:
    void SetUp() override
    {
        MFnPlugin plugin(host::pluginObject("bezierArrayTests"));
        ASSERT_TRUE(plugin.registerNode("bezierArrayNode", MTypeId(0x7F000, 4), BezierArrayNode::creator,
                                        BezierArrayNode::initialize));
        // fn keeps the created node for read() and for tests that build their own handles.
        ASSERT_FALSE(fn.create("bezierArrayNode").isNull());
    }

    // Writes the segments as elements 0 .. n-1 (or at the logical indices given) and reads
    // them back through the export.
    int read(const std::vector<Segment>& segments, C_CUBIC_BEZIER** out, int* count,
             std::vector<unsigned int> indices = {})
    {
        // The same data block is written through its output array and then read back through its
        // input array for one attribute.
        MDataBlock block = fn.userNode()->forceCache();
        MArrayDataHandle output = block.outputArrayValue(BezierArrayNode::beziers);
        MArrayDataBuilder builder = output.builder();
        for (unsigned int i = 0; i < segments.size(); ++i) {
            // When indices is not empty, it must give one logical index per segment.
            MDataHandle element = builder.addElement(indices.empty() ? i : indices[i]);
            for (int k = 0; k < 4; ++k) {
                const auto& p = segments[i][k];
                element.child(BezierArrayNode::controlPoints[k]).set3Double(p[0], p[1], p[2]);
            }
        }
        output.set(builder);
        MArrayDataHandle input = block.inputArrayValue(BezierArrayNode::beziers);
        const MObject* cp = BezierArrayNode::controlPoints;
        // The handle is lent only for this call. Once lent goes out of scope, the export refuses
        // the same handle.
        const LentArrayHandle lent(&input);
        return read_bezier_array_handle(out, count, &input, &cp[0], &cp[1], &cp[2], &cp[3]);
    }

    host::Session session;
    MFnDependencyNode fn;
};

const Segment first = {{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}}};
// The second segment starts where the first ends, at (4,0,0).
const Segment second = {{{4, 0, 0}, {5, -2, 1}, {7, -2, 1}, {8, 0, 1}}};

TEST_F(BezierArrayHandle, ReadsEverySegmentWithClearedCaches)
{
    C_CUBIC_BEZIER* beziers = nullptr;
    int count = -1;
    ASSERT_EQ(read({first, second}, &beziers, &count), TENDRIX_NO_ERROR);
    ASSERT_EQ(count, 2);
    ASSERT_NE(beziers, nullptr);
    const Segment* segments[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        const C_POINT* points[] = {&beziers[i].p1, &beziers[i].p2, &beziers[i].p3, &beziers[i].p4};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(points[k]->x, (*segments[i])[k][0]);
            EXPECT_EQ(points[k]->y, (*segments[i])[k][1]);
            EXPECT_EQ(points[k]->z, (*segments[i])[k][2]);
        }
        // Each read segment starts with length 0 and an empty reverse-length cache.
        EXPECT_EQ(beziers[i].length_, 0.0);
        EXPECT_EQ(beziers[i].reverse_length_cache, nullptr);
        EXPECT_EQ(beziers[i].reverse_length_cache_size, 0);
    }
    free_buffer(beziers);
    // Passing null to free_buffer is allowed.
    free_buffer(nullptr);
}

TEST_F(BezierArrayHandle, RefusesEmptyArraysAndDegenerateSegments)
{
    Segment openEnd = second;
    // Repeating an end control point makes the segment degenerate, whether at the end (openEnd) or
    // at the start (openStart).
    openEnd[3] = openEnd[2];
    Segment openStart = first;
    openStart[1] = openStart[0];
    const struct {
        std::vector<Segment> segments;
        int code;
    } cases[] = {{{}, MISSING_DATA_ERROR},
                 {{first, openEnd}, DEGENERATE_SPLINE_ERROR},
                 {{openStart}, DEGENERATE_SPLINE_ERROR}};
    for (const auto& c : cases) {
        // The marker is never dereferenced; it only shows whether the export wrote the out
        // pointer.
        C_CUBIC_BEZIER* sentinel = reinterpret_cast<C_CUBIC_BEZIER*>(0x10);
        C_CUBIC_BEZIER* beziers = sentinel;
        int count = -1;
        EXPECT_EQ(read(c.segments, &beziers, &count), c.code);
        // Every refusal resets count to 0.
        EXPECT_EQ(count, 0);
        // An empty array leaves the out pointer alone; a degenerate one leaves it null.
        EXPECT_EQ(beziers, c.code == MISSING_DATA_ERROR ? sentinel : nullptr);
    }
}

// A sparse array (elements 0 and 2) is missing logical element 1: refused, never read twice.
TEST_F(BezierArrayHandle, RefusesSparseArraysAndMissingArguments)
{
    C_CUBIC_BEZIER* beziers = reinterpret_cast<C_CUBIC_BEZIER*>(0x10);
    int count = -1;
    // With logical indices 0 and 2, logical element 1 is missing; the out pointer is nulled and
    // count reset.
    EXPECT_EQ(read({first, second}, &beziers, &count, {0, 2}), MISSING_DATA_ERROR);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(beziers, nullptr);

    MDataBlock block = fn.userNode()->forceCache();
    MArrayDataHandle input = block.inputArrayValue(BezierArrayNode::beziers);
    const MObject* cp = BezierArrayNode::controlPoints;
    count = -1;
    // A null handle, a null out pointer, a null count or a null child attribute each return
    // MISSING_DATA_ERROR.
    EXPECT_EQ(read_bezier_array_handle(&beziers, &count, nullptr, &cp[0], &cp[1], &cp[2], &cp[3]), MISSING_DATA_ERROR);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(read_bezier_array_handle(nullptr, &count, &input, &cp[0], &cp[1], &cp[2], &cp[3]), MISSING_DATA_ERROR);
    EXPECT_EQ(read_bezier_array_handle(&beziers, nullptr, &input, &cp[0], &cp[1], &cp[2], &cp[3]), MISSING_DATA_ERROR);
    EXPECT_EQ(read_bezier_array_handle(&beziers, &count, &input, &cp[0], nullptr, &cp[2], &cp[3]), MISSING_DATA_ERROR);
    // A real handle that was not lent, and one lent no longer: refused unread like any address.
    EXPECT_EQ(read_bezier_array_handle(&beziers, &count, &input, &cp[0], &cp[1], &cp[2], &cp[3]), MISSING_DATA_ERROR);
    { const LentArrayHandle lent(&input); }
    EXPECT_EQ(read_bezier_array_handle(&beziers, &count, &input, &cp[0], &cp[1], &cp[2], &cp[3]), MISSING_DATA_ERROR);
}

// free_buffer releases what the library handed out, once; any other pointer is left alone.
TEST_F(BezierArrayHandle, FreeBufferReleasesOnlyWhatWasHandedOut)
{
    C_CUBIC_BEZIER* beziers = nullptr;
    int count = 0;
    ASSERT_EQ(read({first}, &beziers, &count), TENDRIX_NO_ERROR);
    double local = 1.0;
    // Neither a stack address nor a malloc'd block from outside the library is released, so the
    // test frees its own block.
    free_buffer(&local);
    void* foreign = std::malloc(16);
    free_buffer(foreign);
    std::free(foreign);
    free_buffer(beziers);
    // The second call on an already released buffer does nothing.
    free_buffer(beziers);  // released already
    EXPECT_EQ(local, 1.0);
}

}  // namespace
