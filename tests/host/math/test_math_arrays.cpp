// The host's array classes: growth, editing, bounds and the point storage layout.
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// An empty fixture, so the typed suite below runs the same editing test once for each scalar array
// type in ScalarArrays.
template <class Array>
class ArrayEditing : public ::testing::Test {};

using ScalarArrays = ::testing::Types<MDoubleArray, MIntArray, MFloatArray>;
TYPED_TEST_SUITE(ArrayEditing, ScalarArrays);

TYPED_TEST(ArrayEditing, GrowsWithZerosAndEditsInPlace)
{
    // Three elements, each 7.
    TypeParam a(3, 7);
    ASSERT_EQ(a.length(), 3u);
    EXPECT_EQ(a[2], 7);

    // Growing fills new slots with zero; the shrink to 2 followed by the growth to 4 must zero
    // slots 2 and 3 rather than restore the 0 and 7 they held.
    a.setLength(5);
    EXPECT_EQ(a[3], 0);
    EXPECT_EQ(a[4], 0);
    a.setLength(2);
    a.setLength(4);
    EXPECT_EQ(a[2], 0) << "shrinking then growing must not bring old values back";

    // [7, 7, 0, 0] -> insert 5 at 1 -> [7, 5, 7, 0, 0] -> append 9 -> remove 0 -> [5, 7, 0, 0, 9]
    EXPECT_EQ(a.insert(5, 1), MStatus::kSuccess);
    EXPECT_EQ(a.append(9), MStatus::kSuccess);
    EXPECT_EQ(a.remove(0), MStatus::kSuccess);
    const int expected[] = {5, 7, 0, 0, 9};
    ASSERT_EQ(a.length(), 5u);
    for (unsigned int i = 0; i < 5; ++i) EXPECT_EQ(a[i], expected[i]) << "at " << i;

    // insert accepts an index equal to the length but not beyond it, while remove and set need an
    // index below the length; the three failing calls leave the length at 6.
    EXPECT_EQ(a.insert(1, a.length()), MStatus::kSuccess) << "insert at the end appends";
    EXPECT_EQ(a[5], 1);
    EXPECT_EQ(a.insert(1, a.length() + 1), MStatus::kFailure);
    EXPECT_EQ(a.remove(a.length()), MStatus::kFailure);
    EXPECT_EQ(a.set(3, a.length()), MStatus::kFailure);
    EXPECT_EQ(a.length(), 6u) << "failed edits leave the array alone";

    TypeParam b;
    b.copy(a);
    b[0] = 42;
    EXPECT_EQ(a[0], 5) << "copy is deep";
    // c is copy-constructed from b, so clearing c must leave b's six elements in place.
    TypeParam c = b;
    c.clear();
    EXPECT_EQ(c.length(), 0u);
    EXPECT_EQ(b.length(), 6u);
}

TEST(PointArray, StorageIsContiguousFourDoublePoints)
{
    // Points are stored as four doubles each (x, y, z, w) with no gaps, so the address of point
    // 0's x reads the array as 16 doubles: two origins, then (1,2,3,1) and (4,5,6,1), with w
    // defaulting to 1.
    MPointArray points(2);
    EXPECT_EQ(points[1], MPoint(0.0, 0.0, 0.0, 1.0)) << "new points are the origin with w = 1";
    points.append(1.0, 2.0, 3.0);
    points.append(MVector(4.0, 5.0, 6.0));

    double* raw = &points[0].x;
    const double expected[] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3, 1, 4, 5, 6, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[i], expected[i]) << "at " << i;

    // Offset 4 * 3 + 1 is point 3's y.
    raw[4 * 3 + 1] = -5.0;  // written through the raw storage, read back as a point
    EXPECT_EQ(points[3].y, -5.0);

    double out[4][4];
    points.get(out);
    EXPECT_EQ(out[3][1], -5.0);
    const MPointArray copied(out, 4);
    EXPECT_EQ(copied[2], MPoint(1.0, 2.0, 3.0));
}

TEST(VectorArrays, AppendAndGet)
{
    MVectorArray vectors(1, MVector(1.0, 2.0, 3.0));
    vectors.append(4.0, 5.0, 6.0);
    double out[2][3];
    vectors.get(out);
    EXPECT_EQ(out[0][2], 3.0);
    EXPECT_EQ(out[1][0], 4.0);

    MFloatPointArray floats;
    // Two floats leave z at 0 and w at 1; setLength(2) adds the origin as the second point.
    floats.append(1.0f, 2.0f);
    floats.setLength(2);
    EXPECT_EQ(floats[0], MFloatPoint(1.0f, 2.0f, 0.0f, 1.0f));
    EXPECT_EQ(floats[1], MFloatPoint::origin);
}

TEST(ArrayBounds, IndexingOutsideStopsWithAMessage)
{
    // The expected death messages are regular expressions, so the parentheses around the length
    // are escaped.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MDoubleArray values(2);
    EXPECT_DEATH(values[2] = 1.0, "MDoubleArray: index 2 out of range \\(length 2\\)");
    const MPointArray points;
    EXPECT_DEATH((void)points[0], "MPointArray: index 0 out of range");
}

TEST(ArrayPrinting, ListsElements)
{
    const double values[] = {1.0, 2.5};
    std::ostringstream os;
    // Elements print comma-separated inside brackets, and 1.0 prints as 1.
    os << MDoubleArray(values, 2);
    EXPECT_EQ(os.str(), "[1, 2.5]");
}

}  // namespace
