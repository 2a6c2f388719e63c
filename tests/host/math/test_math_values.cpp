// Angles, distances, bounding boxes and colours.
#include <maya/MAngle.h>
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MDistance.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(Units, ConvertThroughTheInternalUnits)
{
    // Angles are stored internally in radians and distances in centimetres, so each conversion
    // goes through that unit: 180 degrees becomes pi radians, and 2 metres becomes 200
    // centimetres.
    EXPECT_DOUBLE_EQ(MAngle(180.0, MAngle::kDegrees).asRadians(), M_PI);
    EXPECT_DOUBLE_EQ(MAngle(M_PI / 2).asDegrees(), 90.0) << "radians by default";
    EXPECT_DOUBLE_EQ(MAngle(1.0, MAngle::kDegrees).asAngMinutes(), 60.0);
    EXPECT_DOUBLE_EQ(MDistance(2.0, MDistance::kMeters).asCentimeters(), 200.0);
    EXPECT_DOUBLE_EQ(MDistance(1.0, MDistance::kFeet).asInches(), 12.0);
    EXPECT_DOUBLE_EQ(MDistance(5.0).asMillimeters(), 50.0) << "centimetres by default";

    MStatus status;
    // A unit of kInvalid makes the conversion return 0.0 and report kInvalidParameter through the
    // optional status argument, instead of producing a scaled value.
    EXPECT_EQ(MAngle(1.0, MAngle::kInvalid).as(MAngle::kRadians, &status), 0.0);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    EXPECT_EQ(MDistance::setUIUnit(MDistance::kLast), MStatus::kInvalidParameter);

    // Before the test changes anything, the UI units are degrees and centimetres, so a UI value of
    // 90 converts to pi/2 internal radians.
    EXPECT_EQ(MAngle::uiUnit(), MAngle::kDegrees);
    EXPECT_DOUBLE_EQ(MAngle::uiToInternal(90.0), M_PI / 2);
    EXPECT_EQ(MDistance::uiUnit(), MDistance::kCentimeters);
    // With the UI unit set to metres, 250 internal centimetres read as 2.5 UI units.
    ASSERT_EQ(MDistance::setUIUnit(MDistance::kMeters), MStatus::kSuccess);
    EXPECT_DOUBLE_EQ(MDistance::internalToUI(250.0), 2.5);
    // Restores the centimetre UI unit so that later tests see the default again; the status of
    // this call is not checked.
    MDistance::setUIUnit(MDistance::kCentimeters);
}

TEST(BoundingBox, GrowsFromEmptyAndTransformsItsCorners)
{
    // A default-constructed box is empty: it contains no point, not even the origin, and reports
    // zero width.
    MBoundingBox box;
    EXPECT_TRUE(box.isEmpty());
    EXPECT_FALSE(box.contains(MPoint::origin));
    EXPECT_EQ(box.width(), 0.0);

    box.expand(MPoint(1, 2, 3));
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box.min(), MPoint(1, 2, 3));
    EXPECT_EQ(box.max(), MPoint(1, 2, 3)) << "one point is a box of no size, not a box with the origin";
    box.expand(MPoint(-1, 4, 3));
    // Expanding by an empty box leaves the bounds unchanged, so min stays at (-1, 2, 3) and max at
    // (1, 4, 3).
    box.expand(MBoundingBox());
    EXPECT_EQ(box.min(), MPoint(-1, 2, 3));
    EXPECT_EQ(box.max(), MPoint(1, 4, 3));
    EXPECT_EQ(box.center(), MPoint(0, 3, 3));
    EXPECT_TRUE(box.contains(MPoint(0, 3, 3)));
    // The box has zero depth at z = 3, so moving a point by 0.1 in z takes it outside.
    EXPECT_FALSE(box.contains(MPoint(0, 3, 3.1)));

    // The corners are given as max and then min, yet the rotated widths below match a box spanning
    // -1 to 1 on each axis.
    MBoundingBox cube(MPoint(1, 1, 1), MPoint(-1, -1, -1));
    // A 45-degree turn about z moves the corners (+-1, +-1) to x = +-sqrt(2), so the recomputed
    // axis-aligned box is 2*sqrt(2) wide while its depth along z stays 2.
    cube.transformUsing(MQuaternion(M_PI / 4, MVector::zAxis).asMatrix());
    EXPECT_NEAR(cube.width(), 2.0 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(cube.depth(), 2.0, 1e-12);
    // The rotated box reaches x = sqrt(2), about 1.414, so it overlaps a box starting at 1.4 but
    // not one starting at 1.5. With a tolerance of 0.1 its reach becomes about 1.514 and the
    // second box counts as intersecting.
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

// Numbers as text (messages, command arguments from Python): the shortest %g form that reads
// back to the same double.
TEST(StringNumbers, ShortestFormThatReadsBack)
{
    // Each case pairs a double with its expected text. The cases include the smallest subnormal, a
    // 1e300 value, and the double nearest 0.1 + 0.2, which needs 17 digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},          {-0.75, "-0.75"},   {1.0 / 3.0, "0.3333333333333333"},
        {0.0001, "0.0001"},    {1e-05, "1e-05"},   {2.0, "2"},
        {1e300, "1e+300"},     {5e-324, "5e-324"}, {123456789012345680000.0, "1.2345678901234568e+20"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& c : cases) EXPECT_EQ(MString::formatDouble(c.value), c.text) << c.text;

    // No shorter form reads back, over values of every magnitude.
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        // Xorshift steps produce a repeatable stream of 64-bit patterns.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double value = 0.0;
        // Reinterpreting the raw bits as a double spreads the tested values over every exponent,
        // subnormals included. Patterns that decode to infinities or NaNs are skipped on the next
        // line.
        std::memcpy(&value, &state, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = MString::formatDouble(value);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // Integers below 1e15 are skipped because their trailing zeros count as digits. For
        // example, 1000 prints as "1000" with 4 digits, yet "%.3g" gives "1e+03", which reads back
        // to 1000. Such a value would wrongly trip the shorter-form check.
        if (value == std::floor(value) && std::fabs(value) < 1e15) continue;
        // Significant digits: those from the first one that is not 0.
        int digits = 0;
        // Only the mantissa before any 'e' is counted, and leading zeros are skipped. "0.0001"
        // counts 1 digit, while "0.3333333333333333" counts 16.
        for (char ch : text.substr(0, text.find('e')))
            if (std::isdigit(static_cast<unsigned char>(ch)) && (digits > 0 || ch != '0')) ++digits;
        if (digits > 1) {
            char shorter[400];
            // One significant digit fewer must no longer read back to the same value. For one
            // third, "%.15g" gives 0.333333333333333, which differs from the double. The buffer
            // leaves ample room for %g at these precisions.
            std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, value);
            ASSERT_NE(std::strtod(shorter, nullptr), value) << text;
        }
    }
}
