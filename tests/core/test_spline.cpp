/*
 * Tests the piecewise cubic Bezier spline record. It covers ownership and freeing of its arrays,
 * mapping a spline parameter to a segment and local parameter, and the point cache with its build
 * on first use. It also covers the length cache and three ways of inverting arc length, equality
 * with and without a tolerance, deep copy and the debug print. The spline_test helpers build
 * splines from polylines or control points and build their caches, and Spline holds one record for
 * the length of a test. With cache_points set, readers build a missing cache when first used, and
 * the ownership tests check that a cache stays tied to the size the record names.
 */
#include "spline.h"

#include "bezier.h"
#include "spline_test_support.h"
#include "volume_tree.h"
#include "vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using spline_test::P;
using spline_test::Spline;
using spline_test::expect_point_near;

// Straight segments with handles at thirds measure their chord times this sum; for example, chords
// 1 and 3 give a total of 4 * WEIGHT_SUM.
const double WEIGHT_SUM = 0.9999999998;  // the stored Gauss weights' sum

TEST(SplineRecord, InitFreeAndFreeAgain)
{
    Spline s;
    spline_test::set_polyline(s.get(), {P(0, 0), P(1, 0), P(2, 0)});
    spline_test::build_caches(s.get());
    s->num_bones = 2;
    s->bone_start_params = static_cast<double*>(owned_array_alloc(2 * sizeof(double)));
    s->num_frame_data = 3;
    s->frame_data_list = static_cast<C_FRAME_DATA*>(owned_array_calloc(3, sizeof(C_FRAME_DATA)));
    // free_spline releases the segments, caches, bones and frame data and nulls their pointers. It
    // zeroes num_beziers but leaves the other counts as they were.
    free_spline(s.get());
    EXPECT_EQ(s->num_beziers, 0);
    EXPECT_EQ(s->beziers, nullptr);
    EXPECT_EQ(s->point_cache, nullptr);
    EXPECT_EQ(s->length_cache, nullptr);
    EXPECT_EQ(s->frame_data_list, nullptr);
    EXPECT_EQ(s->num_frame_data, 3);  // the other counts keep their values
    free_spline(s.get());               // harmless: nothing is left to free
    EXPECT_EQ(s->num_beziers, 0);
}

TEST(SplineRecord, SetBeziersCopiesTheRecords)
{
    C_CUBIC_BEZIER src[2];
    C_POINT a = P(0, 0), b = P(1, 1), c = P(2, 1), d = P(3, 0), e = P(4, 2), f = P(5, 3), g = P(6, 0);
    init_bezier_from_points(&src[0], &a, &b, &c, &d);
    init_bezier_from_points(&src[1], &d, &e, &f, &g);
    Spline s;
    // Changing src afterwards must not reach the spline, which shows set_spline_beziers copied the
    // records rather than keeping the pointer.
    ASSERT_EQ(set_spline_beziers(s.get(), src, 2), 0);
    EXPECT_EQ(s->num_beziers, 2);
    ASSERT_NE(s->beziers, src);
    src[1].p4.x = 100.0;  // the spline owns its own copy
    EXPECT_EQ(s->beziers[1].p4.x, 6.0);
    EXPECT_EQ(std::memcmp(&s->beziers[0], &src[0], sizeof(C_CUBIC_BEZIER)), 0);
}

TEST(SplineEvaluation, GlobalToLocalMapping)
{
    Spline one, four;
    spline_test::set_polyline(one.get(), {P(0, 0), P(1, 0)});
    spline_test::set_polyline(four.get(), {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)});
    struct Case {
        C_PIECEWISE_SPLINE* spline;
        double u;
        int index;
        double t;
    } cases[] = {
        {one.get(), 0.5, 0, 0.5},
        {four.get(), 0.0, 0, 0.0},
        {four.get(), 0.5, 2, 0.0},
        {four.get(), 0.6, 2, 0.4},
        {four.get(), 1.0, 3, 1.0},
        {four.get(), 1.0 - 0.5e-7, 3, 1.0},  // within the tolerance of the end
        {four.get(), 1.0000001, 3, 1.0},     // Newton's slight overshoot stays on the last segment
        {four.get(), 1.3, 3, 1.0},
        {four.get(), -0.1, 0, 0.0},
    };
    for (const Case& c : cases) {
        C_BEZIER_AND_PARAM out;
        EXPECT_EQ(get_bezier_and_param(&out, c.spline, c.u), c.index) << c.u;
        EXPECT_EQ(out.bezier_index, c.index);
        EXPECT_EQ(out.bezier, &c.spline->beziers[c.index]);
        EXPECT_NEAR(out.u, c.t, 1e-12) << c.u;
        // Mapping back must give u clamped into [0, 1].
        EXPECT_NEAR(get_spline_param_from_bezier_param(out.bezier_index, out.u, c.spline),
                    std::fmin(std::fmax(c.u, 0.0), 1.0), 1e-7);
    }
    C_POINT p;
    // u past the end clamps to the last control point, (4, 0).
    get_spline_point_exact(&p, four.get(), 1.5);
    expect_point_near(p, P(4, 0), 1e-15);
    C_VECTOR t;
    get_spline_tangent(&t, four.get(), 0.6);
    EXPECT_NEAR(t.x, 1.0, 1e-15);  // not normalised: 3 * (chord / 3) per segment
}

TEST(SplineEvaluation, PointCacheExplicitAndLazy)
{
    Spline exact, explicit_cache, lazy;
    for (Spline* s : {&exact, &explicit_cache, &lazy}) {
        spline_test::set_control_points(s->get(), spline_test::curved_two_segments());
        (*s)->point_cache_size = 129;
    }
    ASSERT_EQ(build_spline_point_cache(explicit_cache.get()), 0);
    // With 129 entries, entry i holds the exact point at u = i/128.
    for (int i = 0; i < 129; i += 16) {
        C_POINT expected;
        get_spline_point_exact(&expected, exact.get(), i / 128.0);
        expect_point_near(explicit_cache->point_cache[i], expected, 1e-14);
    }

    explicit_cache->cache_points = 1;
    lazy->cache_points = 1;
    ASSERT_EQ(lazy->point_cache, nullptr);
    for (double u : {0.0, 0.25, 0.3, 0.5, 0.77, 1.0, 1.0000001}) {
        C_POINT a, b, e;
        get_spline_point(&a, lazy.get(), u);  // builds the cache on first use
        get_spline_point(&b, explicit_cache.get(), u);
        get_spline_point(&e, exact.get(), u);
        // The lazily built cache must match the one built up front exactly.
        expect_point_near(a, b, 0.0);
        expect_point_near(a, e, 2e-3);  // chord error of one cache interval
    }
    ASSERT_NE(lazy->point_cache, nullptr);
    // Between two entries the point is their linear interpolation.
    C_POINT mid, expected;
    get_spline_point(&mid, lazy.get(), 10.5 / 128);
    lerp_point(&expected, &lazy->point_cache[10], &lazy->point_cache[11], 0.5);
    expect_point_near(mid, expected, 1e-15);
    // u at or past the end copies the last entry whole.
    C_POINT end;
    get_spline_point(&end, lazy.get(), 1.0000001);
    EXPECT_EQ(std::memcmp(&end, &lazy->point_cache[128], sizeof(C_POINT)), 0);
}

// build_spline_point_cache reports PARAMETER_OUT_OF_RANGE_ERROR and leaves the cache null. With no
// cache, get_spline_point gives the exact point even with cache_points set.
TEST(SplineEvaluation, PointCacheThatCannotBeBuiltFallsBackToExact)
{
    // Sizes 0 and 1 have no interval to interpolate in.
    for (int size : {0, 1}) {
        Spline s;
        spline_test::set_control_points(s.get(), spline_test::curved_segment());
        s->cache_points = 1;
        s->point_cache_size = size;
        EXPECT_EQ(build_spline_point_cache(s.get()), PARAMETER_OUT_OF_RANGE_ERROR);
        EXPECT_EQ(s->point_cache, nullptr);
        for (double u : {0.0, 0.4, 1.0}) {
            C_POINT cached, exact;
            get_spline_point(&cached, s.get(), u);
            get_spline_point_exact(&exact, s.get(), u);
            expect_point_near(cached, exact, 0.0);
        }
    }
    Spline empty;
    empty->point_cache_size = 65;
    // A spline with no segments is refused with MISSING_DATA_ERROR before any cache is made.
    EXPECT_EQ(build_spline_point_cache(empty.get()), MISSING_DATA_ERROR);
}

TEST(SplineLengths, LengthCache)
{
    Spline s;
    spline_test::set_control_points(s.get(), spline_test::curved_two_segments());
    build_spline_length_cache(s.get());
    ASSERT_NE(s->length_cache, nullptr);
    // The length cache has 60 entries at u = i/59; entry 0 is 0, and every entry equals the exact
    // length up to that parameter.
    ASSERT_EQ(s->length_cache_size, 60);
    EXPECT_EQ(s->length_cache[0], 0.0);
    for (int i = 1; i < 60; i += 7)
        EXPECT_EQ(s->length_cache[i], get_spline_length_at_param(s.get(), i / 59.0)) << i;
    const double total = get_bezier_length(&s->beziers[0]) + get_bezier_length(&s->beziers[1]);
    EXPECT_NEAR(get_spline_length(s.get()), total, 1e-13);
    // The first half of u is the first segment, which equals the single curved segment.
    EXPECT_NEAR(get_spline_length_at_param(s.get(), 0.5), spline_test::CURVED_SEGMENT_LENGTH, 1e-14);
    // Past the end the cached reader gives the total length.
    EXPECT_EQ(get_spline_length_at_param_cached(s.get(), 1.0000001), get_spline_length(s.get()));
    // Between two entries the cached length is their linear blend: 3.5/59 gives the mean of
    // entries 3 and 4.
    EXPECT_DOUBLE_EQ(get_spline_length_at_param_cached(s.get(), 3.5 / 59),
                     (s->length_cache[3] + s->length_cache[4]) / 2);
    // The cache interval around 0.5 straddles the segment boundary; 30/59 is an entry.
    EXPECT_NEAR(get_spline_length_fraction_cached(s.get(), 30.0 / 59),
                get_spline_length_fraction(s.get(), 30.0 / 59), 1e-13);
    EXPECT_NEAR(get_spline_length_fraction(s.get(), 0.5), spline_test::CURVED_SEGMENT_LENGTH / total, 1e-13);

    // An existing cache is never rebuilt, even when the segments changed since.
    double* before = s->length_cache;
    s->num_beziers = 1;
    build_spline_length_cache(s.get());
    EXPECT_EQ(s->length_cache, before);
    EXPECT_EQ(s->length_cache_size, 60);
    // Restores the count so that both segments' caches are freed with the spline.
    s->num_beziers = 2;

    Spline one;
    spline_test::set_control_points(one.get(), spline_test::curved_segment());
    build_spline_length_cache(one.get());
    EXPECT_EQ(get_spline_length(one.get()), spline_test::CURVED_SEGMENT_LENGTH);
}

TEST(SplineLengths, ReadersAreSafeWithoutALengthCache)
{
    // The length cache stays absent when its allocation fails; readers then give 0 and the
    // builders that return a code report it.
    Spline s;
    spline_test::set_control_points(s.get(), spline_test::curved_segment());
    // A size is named, but no cache was ever built. The readers give 0, and inverting any length
    // gives 1 because the target lies beyond a total of 0.
    s->length_cache_size = 30;
    EXPECT_EQ(get_spline_length(s.get()), 0.0);
    EXPECT_EQ(get_spline_length_at_param_cached(s.get(), 0.5), 0.0);
    EXPECT_EQ(get_spline_param_at_length(s.get(), 3.0, 1e-9), 1.0);
    EXPECT_EQ(build_spline_reverse_length_caches(s.get()), MEMORY_ALLOCATION_ERROR);
    // The reverse length builders need the length cache and leave the segment's reverse cache null
    // without it.
    EXPECT_EQ(build_bezier_reverse_length_cache(&s->beziers[0], s.get(), 0.0), MEMORY_ALLOCATION_ERROR);
    EXPECT_EQ(s->beziers[0].reverse_length_cache, nullptr);
}

struct InversionCase {
    const char* name;
    std::vector<C_POINT> control_points;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const InversionCase& c, std::ostream* os) { *os << c.name; }

class ArcLengthInversion : public testing::TestWithParam<InversionCase> {};

TEST_P(ArcLengthInversion, ThreeInversionsAgree)
{
    Spline s;
    spline_test::set_control_points(s.get(), GetParam().control_points);
    spline_test::build_caches(s.get());
    const double total = get_spline_length(s.get());
    // The tolerance scales with the total length, so every case asks for the same relative
    // precision.
    const double tol = total * 1e-10;
    for (int i = 0; i < s->num_beziers; ++i) {
        const C_CUBIC_BEZIER& b = s->beziers[i];
        // Each segment's reverse cache has 15 entries that rise strictly from 0 to 1.
        ASSERT_EQ(b.reverse_length_cache_size, 15);
        EXPECT_EQ(b.reverse_length_cache[0], 0.0);
        EXPECT_EQ(b.reverse_length_cache[14], 1.0);
        for (int k = 1; k < 15; ++k) EXPECT_GT(b.reverse_length_cache[k], b.reverse_length_cache[k - 1]);
    }

    for (double fraction : {0.05, 0.2, 0.45, 0.6, 0.83, 0.99}) {
        const double length = fraction * total;
        // On the length cache: its interpolated length at the result meets the target.
        const double u = get_spline_param_at_length(s.get(), length, tol);
        EXPECT_NEAR(get_spline_length_at_param_cached(s.get(), u), length, 4 * tol) << fraction;
        // On exact lengths.
        const double ue = get_spline_param_at_length_exact(s.get(), length, tol);
        EXPECT_NEAR(get_spline_length_at_param(s.get(), ue), length, 4 * tol) << fraction;
        // Through the reverse caches: close to the exact answer.
        const double uf = get_spline_param_at_length_fast(s.get(), length);
        // The fast inversion reads the reverse caches and may differ from the exact answer by up
        // to 2e-3.
        EXPECT_NEAR(uf, ue, 2e-3) << fraction;
        // The fraction form with a zero tolerance gives exactly the fast result for fraction *
        // total.
        EXPECT_EQ(get_spline_param_at_length_fraction(s.get(), fraction, 0.0), uf);
    }
    // Both tolerance-driven inversions clamp: the total or more gives 1, and 0 gives 0.
    for (auto inversion : {get_spline_param_at_length, get_spline_param_at_length_exact}) {
        EXPECT_EQ(inversion(s.get(), total, tol), 1.0);
        EXPECT_EQ(inversion(s.get(), total * 2, tol), 1.0);
        EXPECT_EQ(inversion(s.get(), 0.0, tol), 0.0);
    }
    EXPECT_EQ(get_spline_param_at_length_fast(s.get(), total * 2), 1.0);
    EXPECT_EQ(get_spline_param_at_length_fast(s.get(), 0.0), 0.0);
    // A length ending on a segment boundary continues into the next segment at 0.
    if (s->num_beziers == 2) {
        // The first segment's exact length lands on the start of the second segment, which is u =
        // 0.5 for two segments.
        EXPECT_EQ(get_spline_param_at_length_fast(s.get(), get_bezier_length(&s->beziers[0])), 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Splines, ArcLengthInversion,
    testing::Values(InversionCase{"straight", {P(0, 0), P(1.0 / 3, 0), P(2.0 / 3, 0), P(1, 0), P(2, 0), P(3, 0),
                                               P(4, 0)}},
                    InversionCase{"curved", spline_test::curved_two_segments()},
                    InversionCase{"curved_one_segment", spline_test::curved_segment()}),
    [](const testing::TestParamInfo<InversionCase>& info) { return info.param.name; });

TEST(SplineLengths, StraightSplineInvertsLinearly)
{
    // Segments of lengths 1 and 3 with handles at thirds: length grows linearly in each.
    Spline s;
    spline_test::set_polyline(s.get(), {P(0, 0), P(1, 0), P(4, 0)});
    spline_test::build_caches(s.get());
    EXPECT_NEAR(get_spline_length(s.get()), 4 * WEIGHT_SUM, 1e-14);
    struct Case {
        double length;
        double u;
    } cases[] = {{0.5, 0.25}, {1.0 + 1.5, 0.75}, {3.7, 0.5 + 0.5 * 2.7 / 3}};
    for (const Case& c : cases) {
        // Targets are scaled by WEIGHT_SUM because the measured lengths carry that factor.
        const double length = c.length * WEIGHT_SUM;
        EXPECT_NEAR(get_spline_param_at_length(s.get(), length, 1e-11), c.u, 1e-9) << c.length;
        EXPECT_NEAR(get_spline_param_at_length_exact(s.get(), length, 1e-11), c.u, 1e-9) << c.length;
        // The fast inversion is held to a looser bound than the two iterative ones.
        EXPECT_NEAR(get_spline_param_at_length_fast(s.get(), length), c.u, 1e-7) << c.length;
    }
}

TEST(SplineRecord, EqualityCompareSegmentsAndFrameData)
{
    auto make = [](Spline& s) {
        spline_test::set_control_points(s.get(), spline_test::curved_two_segments());
        s->num_frame_data = 2;
        s->frame_data_list = static_cast<C_FRAME_DATA*>(owned_array_calloc(2, sizeof(C_FRAME_DATA)));
        for (int i = 0; i < 2; ++i) {
            C_FRAME_DATA& fd = s->frame_data_list[i];
            fd.frame.tangent = C_VECTOR{1, 0, 0};
            fd.frame.normal = C_VECTOR{0, 1, 0};
            fd.frame.binormal = C_VECTOR{0, 0, 1};
            fd.param = i;
            fd.is_joint = 1;
        }
    };
    // equal: splines_equal; reusable: within the tolerance under which what was built on one
    // spline stands for the other.
    struct Case {
        const char* what;
        void (*change)(C_PIECEWISE_SPLINE*);
        int equal;
        int reusable;
    } cases[] = {
        {"nothing", [](C_PIECEWISE_SPLINE*) {}, 1, 1},
        {"control point by rounding", [](C_PIECEWISE_SPLINE* s) { s->beziers[1].p2.z += 1e-14; }, 1, 1},
        {"control point within 1e-7", [](C_PIECEWISE_SPLINE* s) { s->beziers[1].p2.z += 0.9e-7; }, 1, 0},
        {"control point by 2e-7", [](C_PIECEWISE_SPLINE* s) { s->beziers[1].p2.z += 2e-7; }, 0, 0},
        {"frame spline_param", [](C_PIECEWISE_SPLINE* s) { s->frame_data_list[1].frame.spline_param = 0.7; }, 1, 1},
        {"caches and bones", [](C_PIECEWISE_SPLINE* s) { s->cache_points = 1; s->num_bones = 4; }, 1, 1},
        {"twist", [](C_PIECEWISE_SPLINE* s) { s->frame_data_list[0].twist = 1e-6; }, 0, 0},
        {"twist within 1e-7", [](C_PIECEWISE_SPLINE* s) { s->frame_data_list[0].twist = 1e-9; }, 1, 0},
        {"binormal within 1e-7", [](C_PIECEWISE_SPLINE* s) { s->frame_data_list[1].frame.binormal.x = 1e-9; }, 1, 0},
        {"normal", [](C_PIECEWISE_SPLINE* s) { s->frame_data_list[0].frame.normal.y = 0.999; }, 0, 0},
        {"joint scale", [](C_PIECEWISE_SPLINE* s) { s->frame_data_list[0].joint_scale.matrix[4] = 2; }, 0, 0},
        {"flag", [](C_PIECEWISE_SPLINE* s) { s->frame_data_list[1].inherit_twist = 1; }, 0, 0},
        {"frame data count", [](C_PIECEWISE_SPLINE* s) { s->num_frame_data = 1; }, 0, 0},
        {"segment count", [](C_PIECEWISE_SPLINE* s) { s->num_beziers = 1; }, 0, 0},
    };
    for (const Case& c : cases) {
        Spline a, b;
        make(a);
        make(b);
        c.change(b.get());
        EXPECT_EQ(splines_equal(a.get(), b.get()), c.equal) << c.what;
        EXPECT_EQ(splines_within(a.get(), b.get(), SPLINE_REUSE_TOLERANCE), c.reusable) << c.what;
        if (b->num_beziers == 1) b->num_beziers = 2;  // so that every cache is released
    }
}

TEST(SplineRecord, FreedSplinesCompareAndPrintSafely)
{
    // free_spline keeps num_frame_data, num_bones and the tree size: readers must not walk them.
    Spline a, b;
    for (Spline* s : {&a, &b}) {
        spline_test::set_control_points(s->get(), spline_test::curved_segment());
        (*s)->num_frame_data = 3;
        (*s)->frame_data_list = static_cast<C_FRAME_DATA*>(owned_array_calloc(3, sizeof(C_FRAME_DATA)));
        (*s)->num_bones = 1;
        (*s)->bone_start_params = static_cast<double*>(owned_array_calloc(1, sizeof(double)));
        (*s)->volume_tree.tree_size = 3;
        (*s)->volume_tree.tree = static_cast<C_BOX_TREE_NODE*>(owned_array_calloc(3, sizeof(C_BOX_TREE_NODE)));
    }
    free_spline(a.get());
    // Only a is freed, and b still holds segments and frame data, so the two differ.
    EXPECT_EQ(splines_equal(a.get(), b.get()), 0);  // b still has segments and frame data
    free_spline(b.get());
    EXPECT_EQ(splines_equal(a.get(), b.get()), 1);
    b->num_frame_data = 7;  // a stale count of an absent array
    // The comparison ignores a count whose array is null.
    EXPECT_EQ(splines_equal(a.get(), b.get()), 1);

    FILE* stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    // The output is not checked; printing a freed spline must only complete without walking its
    // stale counts.
    print_spline(stream, a.get(), "> ");
    fclose(stream);
}

TEST(SplineRecord, CopyIsDeep)
{
    Spline src;
    spline_test::set_control_points(src.get(), spline_test::curved_two_segments());
    spline_test::build_caches(src.get());
    src->num_bones = 1;
    src->bone_start_params = static_cast<double*>(owned_array_calloc(1, sizeof(double)));
    src->world_matrix.translation.y = 3.0;

    // dst is a bare record rather than a Spline, so it is freed by hand below.
    C_PIECEWISE_SPLINE dst;
    ASSERT_EQ(copy_spline(&dst, src.get()), 0);
    EXPECT_EQ(dst.world_matrix.translation.y, 3.0);
    EXPECT_EQ(dst.point_cache_size, src->point_cache_size);
    ASSERT_NE(dst.beziers, src->beziers);
    ASSERT_NE(dst.point_cache, src->point_cache);
    ASSERT_NE(dst.length_cache, src->length_cache);
    ASSERT_NE(dst.beziers[1].reverse_length_cache, src->beziers[1].reverse_length_cache);
    // The reverse caches of the segments are copied too, with equal contents in new arrays.
    EXPECT_EQ(std::memcmp(dst.beziers[1].reverse_length_cache, src->beziers[1].reverse_length_cache,
                          15 * sizeof(double)),
              0);
    EXPECT_EQ(dst.frame_cache, nullptr);  // absent in the source, absent in the copy
    EXPECT_TRUE(splines_equal(&dst, src.get()));
    free_spline(src.get());
    // With the source freed, dst still measures its length from its own caches.
    EXPECT_NEAR(get_spline_length(&dst), spline_test::CURVED_SEGMENT_LENGTH + get_bezier_length(&dst.beziers[1]),
                1e-12);
    free_spline(&dst);

    Spline bare;
    // Copying into dst again after its free is allowed. A record with nothing set copies to null
    // arrays.
    ASSERT_EQ(copy_spline(&dst, bare.get()), 0);
    EXPECT_EQ(dst.beziers, nullptr);
    EXPECT_EQ(dst.length_cache, nullptr);
    free_spline(&dst);
}

std::string dump(const C_PIECEWISE_SPLINE* spline, const char* prefix)
{
    char* text = nullptr;
    size_t size = 0;
    // open_memstream collects what print_spline writes; text and size are valid only after fclose,
    // and the caller frees text.
    FILE* stream = open_memstream(&text, &size);
    print_spline(stream, spline, prefix);
    fclose(stream);
    std::string out(text, size);
    free(text);
    return out;
}

TEST(SplineRecord, DebugDump)
{
    Spline s;
    spline_test::set_control_points(s.get(), spline_test::curved_segment());
    // The stored segment length is printed as set, without being recomputed.
    s->beziers[0].length_ = 2.5;
    s->num_frame_data = 1;
    s->frame_data_list = static_cast<C_FRAME_DATA*>(owned_array_calloc(1, sizeof(C_FRAME_DATA)));
    s->frame_data_list[0].twist = 0.5;
    s->frame_data_list[0].is_joint = 1;
    s->frame_data_list[0].joint_scale.matrix[0] = 2.0;
    s->num_bones = 1;
    s->bone_start_params = static_cast<double*>(owned_array_calloc(1, sizeof(double)));
    s->num_joint_frame_adjustments = 1;
    s->joint_frame_adjustments = static_cast<double*>(owned_array_calloc(1, sizeof(double)));
    s->world_matrix.matrix.matrix[0] = 1.0;
    s->volume_tree.tree_size = 1;
    s->volume_tree.tree = static_cast<C_BOX_TREE_NODE*>(owned_array_calloc(1, sizeof(C_BOX_TREE_NODE)));
    s->volume_tree.tree[0].end_index = 64;

    const std::string out = dump(s.get(), "# ");
    const char* expected_lines[] = {
        "# num_beziers: 1\n",
        "#   bezier 0 p2: (1.000000 3.000000 0.000000)\n",
        "#   bezier 0 length: 2.500000\n",
        "# cache_points: 0\n# point_cache_size: 0\n# length_cache_size: 0\n# num_bones: 1\n",
        "# bone_start_params: 0.000000000000 \n# joint_frame_adjustments: 0.000000000000 \n",
        "# num_frame_data: 1\n",
        "#   frame 0 frame.binormal: 0.000000000000 0.000000000000 0.000000000000\n",
        "#   frame 0 frame.spline_param: 0.000000\n#   frame 0 twist: 0.500000\n",
        "#   frame 0 inherit_twist: 0\n#   frame 0 joint_scale: 2.000000000000 0.000000000000 0.000000000000\n"
        "#                         0.000000000000 0.000000000000 0.000000000000\n",
        "# world_matrix rotation_matrix: 1.000000000000 0.000000000000 0.000000000000\n"
        "#                               0.000000000000 0.000000000000 0.000000000000\n",
        "#                  translation: 0.000000000000 0.000000000000 0.000000000000\n"
        "# inverse_world_matrix rotation_matrix: ",
        "#                          translation: ",
        "# frame_cache_size: 0\n#   volume_tree.tree_size: 1\n"
        "#     volume_tree.tree[0].box.min_point: 0.000000 0.000000 0.000000\n",
        "#     spline->volume_tree.tree[0].box.end_index: 64\n",
    };
    size_t at = 0;
    // Each piece is searched from where the previous one was found, so the pieces must appear in
    // this order.
    for (const char* line : expected_lines) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << out;
        at = found;
    }
    // The dump must not print use_transform_twist at all.
    EXPECT_EQ(out.find("use_transform_twist"), std::string::npos);
}

}  // namespace

// A spline frees what the core allocated for it and lets go of what its caller set, whichever
// way each array came: a caller's bone list and frame data survive free_spline untouched.
TEST(SplineOwnership, FreeSplineLetsGoOfTheCallersArrays)
{
    double bones[2] = {0.0, 0.5};
    C_FRAME_DATA frames[1] = {};
    frames[0].twist = 0.25;
    Spline s;
    spline_test::set_polyline(s.get(), {P(0, 0), P(4, 0), P(8, 2)});
    s->point_cache_size = 65;
    ASSERT_EQ(build_spline_point_cache(s.get()), 0);
    ASSERT_EQ(build_spline_volume_tree(s.get()), 0);
    build_spline_length_cache(s.get());
    s->num_bones = 2;
    s->bone_start_params = bones;
    s->num_frame_data = 1;
    s->frame_data_list = frames;
    // owned_array_bytes is above zero for an array the core allocated and 0 for the caller's stack
    // array, which is how free_spline tells the two apart.
    EXPECT_GT(owned_array_bytes(s->beziers), 0u);
    EXPECT_EQ(owned_array_bytes(bones), 0u);
    free_spline(s.get());
    EXPECT_EQ(s->bone_start_params, nullptr);
    EXPECT_EQ(s->frame_data_list, nullptr);
    EXPECT_EQ(s->beziers, nullptr);
    // The pointers are nulled, but the caller's arrays keep their values.
    EXPECT_EQ(bones[1], 0.5);
    EXPECT_EQ(frames[0].twist, 0.25);
}

// Arrays set again replace the ones before them whole (the sanitizer build finds what is kept),
// and a cache built for another size than the record now names is built again before it is read.
TEST(SplineOwnership, ArraysSetAgainReplaceTheOldOnesAndCachesFollowTheirSize)
{
    struct Case {
        const char* name;
        int built;  // the cache size it was built with
        int named;  // point_cache_size when it is read
    };
    // built is the size the cache is first built with and named is the size set before reading.
    // 100001 goes past VOLUME_TREE_MAX_POINTS, and 2 is the smallest size with an interval.
    for (const Case& c : {Case{"same", 65, 65}, Case{"raised", 65, 129}, Case{"far raised", 65, 100001},
                          Case{"lowered", 129, 65}, Case{"to two", 65, 2}}) {
        Spline s;
        spline_test::set_polyline(s.get(), {P(0, 0), P(3, 0)});
        spline_test::set_polyline(s.get(), {P(0, 0), P(10, 0)});  // the first segments go
        s->cache_points = 1;
        s->point_cache_size = c.built;
        ASSERT_EQ(build_spline_point_cache(s.get()), 0) << c.name;
        ASSERT_EQ(build_spline_volume_tree(s.get()), 0) << c.name;
        ASSERT_EQ(build_spline_volume_tree(s.get()), 0) << c.name;  // the first tree goes
        s->point_cache_size = c.named;
        C_POINT out = P(-1, -1);
        // The segment runs from 0 to 10 with handles at thirds, so u = 0.37 lies at x = 3.7 at any
        // cache size.
        get_spline_point(&out, s.get(), 0.37);
        EXPECT_NEAR(out.x, 3.7, 1e-12) << c.name;
        // The read rebuilt the cache at the named size, so its bytes are exactly that many points.
        EXPECT_EQ(owned_array_bytes(s->point_cache), sizeof(C_POINT) * c.named) << c.name;
        // The old tree covered another cache: dropped, and the query refuses until it is built.
        const C_POINT near = P(9, 1);
        // The point (9, 1) lies closest to x = 9, which is u = 0.9 on this segment. A tree built
        // for another size is dropped, and the query then gives 0.
        const double before = get_closest_spline_param(s.get(), &near);
        if (c.built == c.named)
            EXPECT_NEAR(before, 0.9, 1e-12) << c.name;
        else
            EXPECT_EQ(before, 0.0) << c.name;
        // Above VOLUME_TREE_MAX_POINTS the tree is not rebuilt, so that case stops here.
        if (c.named <= VOLUME_TREE_MAX_POINTS) {
            ASSERT_EQ(build_spline_volume_tree(s.get()), 0) << c.name;
            EXPECT_NEAR(get_closest_spline_param(s.get(), &near), 0.9, 1e-12) << c.name;
        }
    }
}
