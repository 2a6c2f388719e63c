// Angles, distances, bounding boxes and colours.
#include <maya/MAngle.h>
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MDistance.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Units, ConvertThroughTheInternalUnits)
{
    EXPECT_DOUBLE_EQ(MAngle(180.0, MAngle::kDegrees).asRadians(), M_PI);
    EXPECT_DOUBLE_EQ(MAngle(M_PI / 2).asDegrees(), 90.0) << "radians by default";
    EXPECT_DOUBLE_EQ(MAngle(1.0, MAngle::kDegrees).asAngMinutes(), 60.0);
    EXPECT_DOUBLE_EQ(MDistance(2.0, MDistance::kMeters).asCentimeters(), 200.0);
    EXPECT_DOUBLE_EQ(MDistance(1.0, MDistance::kFeet).asInches(), 12.0);
    EXPECT_DOUBLE_EQ(MDistance(5.0).asMillimeters(), 50.0) << "centimetres by default";

    MStatus status;
    EXPECT_EQ(MAngle(1.0, MAngle::kInvalid).as(MAngle::kRadians, &status), 0.0);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    EXPECT_EQ(MDistance::setUIUnit(MDistance::kLast), MStatus::kInvalidParameter);

    EXPECT_EQ(MAngle::uiUnit(), MAngle::kDegrees);
    EXPECT_DOUBLE_EQ(MAngle::uiToInternal(90.0), M_PI / 2);
    EXPECT_EQ(MDistance::uiUnit(), MDistance::kCentimeters);
    ASSERT_EQ(MDistance::setUIUnit(MDistance::kMeters), MStatus::kSuccess);
    EXPECT_DOUBLE_EQ(MDistance::internalToUI(250.0), 2.5);
    MDistance::setUIUnit(MDistance::kCentimeters);
}

TEST(BoundingBox, GrowsFromEmptyAndTransformsItsCorners)
{
    MBoundingBox box;
    EXPECT_TRUE(box.isEmpty());
    EXPECT_FALSE(box.contains(MPoint::origin));
    EXPECT_EQ(box.width(), 0.0);

    box.expand(MPoint(1, 2, 3));
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box.min(), MPoint(1, 2, 3));
    EXPECT_EQ(box.max(), MPoint(1, 2, 3)) << "one point is a box of no size, not a box with the origin";
    box.expand(MPoint(-1, 4, 3));
    box.expand(MBoundingBox());
    EXPECT_EQ(box.min(), MPoint(-1, 2, 3));
    EXPECT_EQ(box.max(), MPoint(1, 4, 3));
    EXPECT_EQ(box.center(), MPoint(0, 3, 3));
    EXPECT_TRUE(box.contains(MPoint(0, 3, 3)));
    EXPECT_FALSE(box.contains(MPoint(0, 3, 3.1)));

    MBoundingBox cube(MPoint(1, 1, 1), MPoint(-1, -1, -1));
    cube.transformUsing(MQuaternion(M_PI / 4, MVector::zAxis).asMatrix());
    EXPECT_NEAR(cube.width(), 2.0 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(cube.depth(), 2.0, 1e-12);
    EXPECT_TRUE(cube.intersects(MBoundingBox(MPoint(1.4, 0, 0), MPoint(3, 1, 1))));
    EXPECT_FALSE(cube.intersects(MBoundingBox(MPoint(1.5, 0, 0), MPoint(3, 1, 1))));
    EXPECT_TRUE(cube.intersects(MBoundingBox(MPoint(1.5, 0, 0), MPoint(3, 1, 1)), 0.1));
}

TEST(Color, DefaultsToOpaqueBlack)
{
    EXPECT_EQ(MColor(), MColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(MColor(0.5f, 0.25f, 1.0f).a, 1.0f);
    EXPECT_NE(MColor(0.5f, 0.25f, 1.0f), MColor(0.5f, 0.25f, 1.0f, 0.5f));
}

}  // namespace
