// Helpers shared by the spline node and its readers: joint frames, bone start parameters and
// cache sizes.
#include "plugin/rig/SplineHelpers.h"

#include "core/owned_arrays.h"

#include "core/spline_test_support.h"
#include "spline.h"

#include <maya/MEulerRotation.h>
#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Row r of a Maya matrix is axis r, scale included.
MVector row(const MMatrix& m, unsigned int r) { return MVector(m(r, 0), m(r, 1), m(r, 2)); }
MVector asMVector(const C_VECTOR& v) { return MVector(v.x, v.y, v.z); }

TEST(SplineHelpers, FrameAxesFromJointForEveryBoneAxis)
{
    // A turned joint scaled by 2 and moved: its axes keep the scale, the translation plays no
    // part.
    MTransformationMatrix t;
    t.rotateTo(MEulerRotation(0.3, -0.7, 1.1));
    const double scale[3] = {2.0, 2.0, 2.0};
    t.setScale(scale, MSpace::kTransform);
    t.setTranslation(MVector(4, 5, 6), MSpace::kTransform);
    const MMatrix turned = t.asMatrix();

    struct Case {
        const char* name;
        MVector axis;
        int tangent, normal, binormal;  // row of J, negated when the sign is negative (1-based)
    };
    // The bone axis becomes the tangent and each triple stays right-handed, tangent × normal =
    // binormal: for +Y, Y × (-X) = Z; for -Z, (-Z) × Y = X.
    const Case cases[] = {
        {"+X", MVector(1, 0, 0), 1, 2, 3},   {"+Y", MVector(0, 1, 0), 2, -1, 3},
        {"+Z", MVector(0, 0, 1), 3, 2, -1},  {"-X", MVector(-1, 0, 0), -1, 2, -3},
        {"-Y", MVector(0, -1, 0), -2, 1, 3}, {"-Z", MVector(0, 0, -1), -3, 2, 1},
    };
    for (const MMatrix& joint : {MMatrix::identity, turned}) {
        for (const Case& c : cases) {
            auto expected = [&](int signedRow) {
                return row(joint, std::abs(signedRow) - 1) * (signedRow < 0 ? -1.0 : 1.0);
            };
            C_FRAME frame;
            // Preset so the check below shows the call leaves the parameter alone.
            frame.spline_param = 0.25;
            EXPECT_EQ(set_frame_axes_from_joint(&frame, &joint, &c.axis), 0);
            EXPECT_TRUE(asMVector(frame.tangent).isEquivalent(expected(c.tangent), 1e-12)) << c.name;
            EXPECT_TRUE(asMVector(frame.normal).isEquivalent(expected(c.normal), 1e-12)) << c.name;
            EXPECT_TRUE(asMVector(frame.binormal).isEquivalent(expected(c.binormal), 1e-12)) << c.name;
            EXPECT_EQ(frame.spline_param, 0.25) << c.name;
        }
    }
    C_FRAME frame;
    const MVector x(1, 0, 0);
    set_frame_axes_from_joint(&frame, &turned, &x);
    // The axes are not normalised: the joint's scale of 2 stays in their length.
    EXPECT_NEAR(asMVector(frame.normal).length(), 2.0, 1e-12);
}

C_FRAME_DATA record(bool joint, double param)
{
    // Zero-initialised, so every field but is_joint and param is 0.
    C_FRAME_DATA fd = {};
    fd.is_joint = joint ? 1 : 0;
    fd.param = param;
    return fd;
}

TEST(SplineHelpers, CollectJointParamsGivesOneStartPerBone)
{
    struct Case {
        const char* name;
        std::vector<C_FRAME_DATA> records;
        std::vector<double> params;
    };
    // Each bone starts at a joint and ends at the next, so n joints give n - 1 starts, the first n
    // - 1 joint parameters: joints at 0 and 0.5 followed by a bone CV give only {0}.
    const Case cases[] = {
        {"three joints", {record(true, 0.0), record(true, 0.5), record(true, 1.0)}, {0.0, 0.5}},
        {"joint, bone CV, joint", {record(true, 0.0), record(false, 0.5), record(true, 1.0)}, {0.0}},
        // More joint starts than bones: only as many as there are bones are written.
        {"last record not a joint", {record(true, 0.0), record(true, 0.5), record(false, 1.0)}, {0.0}},
        {"one joint", {record(true, 0.0), record(false, 1.0)}, {}},
        {"no joint", {record(false, 0.0), record(false, 1.0)}, {}},
        {"no records", {}, {}},
    };
    for (const Case& c : cases) {
        // Seeded with a non-null value so the null check below proves the function wrote the
        // pointer; the count of -1 does the same for the count.
        double* params = reinterpret_cast<double*>(&params);  // overwritten on success
        int count = -1;
        ASSERT_EQ(collectJointParams(&params, &count, c.records.data(), static_cast<int>(c.records.size())), 0)
            << c.name;
        ASSERT_EQ(count, static_cast<int>(c.params.size())) << c.name;
        if (count == 0) {
            EXPECT_EQ(params, nullptr) << c.name;
        }
        for (int i = 0; i < count; ++i) EXPECT_EQ(params[i], c.params[i]) << c.name;
        owned_array_free(params);
    }
    const std::vector<C_FRAME_DATA> mixed = {record(true, 0), record(false, 0.2), record(true, 0.5), record(true, 1)};
    // Three of the four records are joints.
    EXPECT_EQ(countJointFrameData(mixed.data(), 4), 3);
}

TEST(SplineHelpers, BuildSplineCachesSizesItsCachesByTheSegmentCount)
{
    const int counts[] = {1, 2, 3, 4, 5, 8, 9};
    // 64 times the segment count rounded up to a power of two, plus 1: 3 segments round to 4 and
    // give 257, 9 round to 16 and give 1025. The length cache holds 30 entries per segment.
    const int pointCacheSizes[] = {65, 129, 257, 257, 513, 513, 1025};
    for (int i = 0; i < 7; ++i) {
        const int n = counts[i];
        spline_test::Spline spline;
        std::vector<C_POINT> points;
        // n + 1 points on y = 0.1 x² give n segments.
        for (int k = 0; k <= n; ++k) points.push_back(spline_test::P(k, 0.1 * k * k));
        spline_test::set_polyline(spline.get(), points);
        // One joint frame record at parameter 0 with identity axes accompanies the segments into
        // the build.
        C_FRAME_DATA* fd = static_cast<C_FRAME_DATA*>(owned_array_calloc(1, sizeof(C_FRAME_DATA)));
        fd->is_joint = 1;
        fd->frame = C_FRAME{0.0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        spline->frame_data_list = fd;
        spline->num_frame_data = 1;

        ASSERT_EQ(buildSplineCaches(spline.get()), 0) << n;
        EXPECT_EQ(spline->point_cache_size, pointCacheSizes[i]) << n;
        EXPECT_EQ(spline->length_cache_size, 30 * n) << n;
        EXPECT_NE(spline->point_cache, nullptr);
        EXPECT_NE(spline->length_cache, nullptr);
        EXPECT_NE(spline->frame_cache, nullptr);
        // Each segment also gets its own reverse length cache.
        for (int b = 0; b < n; ++b) EXPECT_NE(spline->beziers[b].reverse_length_cache, nullptr);
    }
    spline_test::Spline empty;
    // A spline with no segments is refused.
    EXPECT_EQ(buildSplineCaches(empty.get()), MISSING_DATA_ERROR);
}

TEST(SplineHelpers, AdoptedSplineIsReleasedByItsLastOwner)
{
    C_PIECEWISE_SPLINE* record = static_cast<C_PIECEWISE_SPLINE*>(malloc(sizeof(C_PIECEWISE_SPLINE)));
    init_spline(record);
    spline_test::set_polyline(record, {spline_test::P(0, 0), spline_test::P(1, 0)});
    SplinePtr first = adoptSpline(record);
    // The copy shares ownership, so after first is reset second still holds the record with its
    // one segment.
    SplinePtr second = first;
    first.reset();
    EXPECT_EQ(second->num_beziers, 1);  // still alive; the sanitizer build sees the one release
    // Adopting null yields an empty pointer.
    EXPECT_FALSE(adoptSpline(nullptr));
}

}  // namespace
