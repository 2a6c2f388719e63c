#include "volume_tree.h"

#include "spline_test_support.h"
#include "vecmath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace {

using spline_test::P;
using spline_test::Spline;
using spline_test::expect_point_near;

// The nearest point of the cache polyline by scanning every segment, ties to the earlier one.
double brute_force_closest_param(const C_PIECEWISE_SPLINE* spline, const C_POINT& p)
{
    const int n = spline->point_cache_size;
    int best = 0;
    double best_distance = DBL_MAX;
    for (int k = 0; k + 1 < n; ++k) {
        C_POINT q;
        closest_point_on_segment(&q, &spline->point_cache[k], &spline->point_cache[k + 1], &p);
        const double d = point_distance_squared(&q, &p);
        if (d < best_distance) {
            best_distance = d;
            best = k;
        }
    }
    const double f = clamped_segment_param(&spline->point_cache[best], &spline->point_cache[best + 1], &p);
    return lerp(static_cast<double>(best) / (n - 1), static_cast<double>(best + 1) / (n - 1), f);
}

void make_cached(C_PIECEWISE_SPLINE* spline, const std::vector<C_POINT>& control_points, int cache_size)
{
    spline_test::set_control_points(spline, control_points);
    spline->point_cache_size = cache_size;
    ASSERT_EQ(build_spline_point_cache(spline), 0);
}

TEST(VolumeTree, OneSegmentLayout)
{
    Spline s;
    make_cached(s.get(), spline_test::curved_segment(), 65);
    ASSERT_EQ(build_spline_volume_tree(s.get()), 0);
    ASSERT_EQ(s->volume_tree.tree_size, 3);
    const C_BOX_TREE_NODE* t = s->volume_tree.tree;
    const int expected[3][3] = {{0, 0, 64}, {1, 0, 32}, {2, 32, 64}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t[i].index, expected[i][0]);
        EXPECT_EQ(t[i].start_index, expected[i][1]);
        EXPECT_EQ(t[i].end_index, expected[i][2]);
    }
    C_ALIGNED_BOX leaf;
    compute_point_bounds(&leaf, s->point_cache + 32, 33);
    expect_point_near(t[2].box.min_point, leaf.min_point, 0.0);
    expect_point_near(t[2].box.max_point, leaf.max_point, 0.0);
    // The root's box is its leaves' union: the bounds of the whole cache.
    C_ALIGNED_BOX all;
    compute_point_bounds(&all, s->point_cache, 65);
    expect_point_near(t[0].box.min_point, all.min_point, 0.0);
    expect_point_near(t[0].box.max_point, all.max_point, 0.0);
    EXPECT_EQ(t[0].box.max_point.x, 6.0);

    struct Case {
        C_POINT query;
        double u;
    } cases[] = {
        {s->point_cache[32], 0.5},    // on the point two leaves share
        {P(-1, -3, 0), 0.0},          // before the start along the start tangent
        {P(7, 4, 0), 1.0},            // beyond the end along the end tangent
        {s->point_cache[10], 10.0 / 64},
    };
    for (const Case& c : cases) EXPECT_NEAR(get_closest_spline_param(s.get(), &c.query), c.u, 1e-15);
}

class ClosestParam : public testing::TestWithParam<int> {};

TEST_P(ClosestParam, EqualsABruteForceScan)
{
    // Any cache size is indexed: the layouts the spline node uses and odd ones.
    Spline s;
    make_cached(s.get(), spline_test::curved_two_segments(), GetParam());
    ASSERT_EQ(build_spline_volume_tree(s.get()), 0);
    const int leaves = (s->volume_tree.tree_size + 1) / 2;
    EXPECT_GE(leaves * VOLUME_TREE_LEAF_SEGMENTS, GetParam() - 1);
    EXPECT_EQ(s->volume_tree.tree[0].end_index, GetParam() - 1);

    std::mt19937 random(20240611u + GetParam());
    std::uniform_real_distribution<double> x(-3.0, 13.0), yz(-5.0, 7.0);
    for (int i = 0; i < 300; ++i) {
        const C_POINT p = P(x(random), yz(random), yz(random));
        ASSERT_NEAR(get_closest_spline_param(s.get(), &p), brute_force_closest_param(s.get(), p), 1e-12)
            << "query " << i;
    }
    // Queries right on the polyline, where neighbouring leaves tie.
    for (int k = 0; k < GetParam(); k += 7) {
        const C_POINT& p = s->point_cache[k];
        ASSERT_NEAR(get_closest_spline_param(s.get(), &p), brute_force_closest_param(s.get(), p), 1e-12) << k;
    }
}

TEST_P(ClosestParam, TreeAnswersExactlyAsTheScan)
{
    // Points around the curve at mesh-like distances, where neighbouring boxes overlap and
    // ties between leaves are common: the descent must keep the scan's earliest segment.
    Spline s;
    make_cached(s.get(), spline_test::curved_two_segments(), GetParam());
    ASSERT_EQ(build_spline_volume_tree(s.get()), 0);
    std::mt19937 random(77u + GetParam());
    std::uniform_real_distribution<double> param(0.0, 1.0), offset(-1.5, 1.5);
    for (int i = 0; i < 500; ++i) {
        C_POINT p;
        get_spline_point_exact(&p, s.get(), param(random));
        p.x += offset(random);
        p.y += offset(random);
        p.z += offset(random);
        ASSERT_EQ(get_closest_spline_param(s.get(), &p), get_closest_spline_param_by_scan(s.get(), &p)) << i;
    }
    for (int k = 0; k < GetParam(); k += 3) {
        const C_POINT& p = s->point_cache[k];
        ASSERT_EQ(get_closest_spline_param(s.get(), &p), get_closest_spline_param_by_scan(s.get(), &p)) << k;
    }
}

TEST(VolumeTree, TreeAnswersAsTheScanAtEveryScale)
{
    // The descent skips segments by bounds computed from their end points, with a margin for
    // rounding that grows with the coordinates: far from the origin, at tiny scales where
    // squared distances are subnormal and tie, and at huge ones, nothing it skips may be the
    // scan's answer.
    struct Case {
        double scale;
        double offset;
    } cases[] = {{1.0, 0.0}, {1.0, 1e6}, {1e-3, 1e9}, {1e-158, 0.0}, {1e-160, 1e-150}, {1e150, 0.0}};
    for (const Case& c : cases) {
        std::vector<C_POINT> control_points = spline_test::curved_two_segments();
        for (C_POINT& q : control_points) q = P(q.x * c.scale + c.offset, q.y * c.scale - c.offset, q.z * c.scale);
        Spline s;
        make_cached(s.get(), control_points, 257);
        ASSERT_EQ(build_spline_volume_tree(s.get()), 0);
        std::mt19937 random(11u);
        std::uniform_real_distribution<double> param(0.0, 1.0), offset(-1.5, 1.5);
        for (int i = 0; i < 300; ++i) {
            C_POINT p;
            get_spline_point_exact(&p, s.get(), param(random));
            p.x += offset(random) * c.scale;
            p.y += offset(random) * c.scale;
            p.z += offset(random) * c.scale;
            ASSERT_EQ(get_closest_spline_param(s.get(), &p), get_closest_spline_param_by_scan(s.get(), &p))
                << c.scale << " " << c.offset << " query " << i;
        }
        for (int k = 0; k < 257; k += 5) {
            const C_POINT& p = s->point_cache[k];
            ASSERT_EQ(get_closest_spline_param(s.get(), &p), get_closest_spline_param_by_scan(s.get(), &p))
                << c.scale << " " << c.offset << " point " << k;
        }
    }
}

TEST(VolumeTree, SegmentBoundIsTightAtTheMidpoint)
{
    // Two leaves of a hand-made cache. The second leaf's box holds the origin, so it is
    // searched first and finds (0, -2) at squared distance 4. The first leaf's segment
    // (-1, 2)-(1, 2) is as near at its midpoint, where its end points' lower bound
    // 5 - |ab|^2 / 4 = 4 is exact: skipping it would lose the earlier segment of the tie.
    std::vector<C_POINT> points = {P(-1, 2), P(1, 2)};
    for (int k = 1; k <= 30; ++k) points.push_back(P(1, 2 + k));
    for (const C_POINT& q : {P(10, 10), P(10, -10), P(0, -10), P(0, -2)}) points.push_back(q);
    while (points.size() < 65) points.push_back(P(-10.0 * (points.size() - 35), -2));
    Spline s;
    s->point_cache = static_cast<C_POINT*>(owned_array_alloc(sizeof(C_POINT) * points.size()));
    std::copy(points.begin(), points.end(), s->point_cache);
    s->point_cache_size = static_cast<int>(points.size());
    ASSERT_EQ(build_spline_volume_tree(s.get()), 0);
    ASSERT_EQ(s->volume_tree.tree_size, 3);
    struct Case {
        C_POINT query;
        double u;
    } cases[] = {
        {P(0, 0), 0.5 / 64},         // the tie: the earlier segment's midpoint
        {P(0, 0.25), 0.5 / 64},      // nearer the first leaf's segment
        {P(0, -0.25), 35.0 / 64},    // nearer the second leaf's corner
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_closest_spline_param(s.get(), &c.query), c.u) << c.query.y;
        EXPECT_EQ(get_closest_spline_param_by_scan(s.get(), &c.query), c.u) << c.query.y;
    }
}

INSTANTIATE_TEST_SUITE_P(CacheSizes, ClosestParam,
                         testing::Values(129, 257, 2, 20, 33, 34, 100, 150, 200, 1000, 1025, 4097));

TEST(VolumeTree, RefusesWhatItCannotIndex)
{
    // 257 segments give a cache of 1 + 64 * 512 points: past the 16-bit indices.
    Spline big;
    std::vector<C_POINT> points;
    for (int i = 0; i <= 257; ++i) points.push_back(P(i, (i % 2) * 0.5));
    spline_test::set_polyline(big.get(), points);
    big->point_cache_size = 1 + 64 * 512;
    ASSERT_EQ(build_spline_point_cache(big.get()), 0);
    EXPECT_EQ(build_spline_volume_tree(big.get()), PARAMETER_OUT_OF_RANGE_ERROR);
    EXPECT_EQ(big->volume_tree.tree, nullptr);
    const C_POINT p = P(3, 0);
    EXPECT_EQ(get_closest_spline_param(big.get(), &p), 0.0);  // no tree: the neutral answer

    // The largest cache it indexes.
    big->point_cache_size = VOLUME_TREE_MAX_POINTS;
    ASSERT_EQ(build_spline_point_cache(big.get()), 0);
    ASSERT_EQ(build_spline_volume_tree(big.get()), 0);
    EXPECT_EQ(big->volume_tree.tree[0].end_index, VOLUME_TREE_MAX_POINTS - 1);
    const C_POINT q = P(200.2, 0.6);
    EXPECT_NEAR(get_closest_spline_param(big.get(), &q), brute_force_closest_param(big.get(), q), 1e-12);

    Spline small;
    spline_test::set_control_points(small.get(), spline_test::curved_segment());
    EXPECT_EQ(build_spline_volume_tree(small.get()), MISSING_DATA_ERROR);  // no point cache
    small->point_cache = static_cast<C_POINT*>(owned_array_calloc(1, sizeof(C_POINT)));
    small->point_cache_size = 1;
    EXPECT_EQ(build_spline_volume_tree(small.get()), PARAMETER_OUT_OF_RANGE_ERROR);
}

// Far queries overflow every squared distance; they still find the nearest end, and queries
// that are not points at all get the neutral answer.
TEST(VolumeTree, FarAndNonFiniteQueries)
{
    Spline line;
    spline_test::set_polyline(line.get(), {P(0, 0, 0), P(4, 0, 0)});
    line->point_cache_size = 129;
    ASSERT_EQ(build_spline_point_cache(line.get()), 0);
    ASSERT_EQ(build_spline_volume_tree(line.get()), 0);
    const double inf = HUGE_VAL;
    const double nan = std::nan("");
    struct Case {
        C_POINT query;
        double u;
    } cases[] = {
        {P(1e308, 1e308, 1e308), 1.0},
        {P(-1e308, 1e308, -1e308), 0.0},
        {P(1e200, 0, 0), 1.0},
        {P(2, 1e308, 0), 0.5},
        {P(inf, 0, 0), 0.0},
        {P(nan, 1, 1), 0.0},
        {P(3, 0, 0), 0.75},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(get_closest_spline_param(line.get(), &c.query), c.u, 1e-12)
            << c.query.x << " " << c.query.y << " " << c.query.z;
}

TEST(VolumeTree, BoxDistances)
{
    const C_ALIGNED_BOX box{P(0, 0, 0), P(2, 4, 6)};
    struct Case {
        C_POINT p;
        C_POINT closest;
        C_POINT farthest;
    } cases[] = {
        {P(1, 1, 5), P(1, 1, 5), P(2, 4, 0)},     // inside: the farther bound per axis
        {P(1, 2, 3), P(1, 2, 3), P(2, 4, 6)},     // a tie takes the maximum
        {P(-1, 5, 3), P(0, 4, 3), P(2, 0, 6)},    // outside: the opposite bounds
        {P(3, -2, 9), P(2, 0, 6), P(0, 4, 0)},
    };
    for (const Case& c : cases) {
        C_POINT q;
        closest_point_in_box(&q, &c.p, &box);
        expect_point_near(q, c.closest, 0.0);
        EXPECT_EQ(box_distance_squared(&c.p, &box), point_distance_squared(&c.p, &c.closest));
        farthest_point_of_box(&q, &c.p, &box);
        expect_point_near(q, c.farthest, 0.0);
        EXPECT_EQ(box_farthest_distance_squared(&c.p, &box), point_distance_squared(&c.p, &c.farthest));
    }
    C_ALIGNED_BOX other{P(-1, 1, 1), P(1, 5, 2)}, u;
    union_boxes(&u, &box, &other);
    expect_point_near(u.min_point, P(-1, 0, 0), 0.0);
    expect_point_near(u.max_point, P(2, 5, 6), 0.0);
}

TEST(VolumeTree, PruningKeepsTheNearestLeaf)
{
    // Along a straight line a query near the start prunes everything past the second leaf.
    // Boxes that touch the bound exactly stay: node 2's nearest corner is node 1's farthest.
    Spline s;
    spline_test::set_polyline(s.get(), {P(0, 0), P(10, 0), P(20, 0), P(30, 0)});
    s->point_cache_size = 257;
    ASSERT_EQ(build_spline_point_cache(s.get()), 0);
    ASSERT_EQ(build_spline_volume_tree(s.get()), 0);
    ASSERT_EQ(s->volume_tree.tree_size, 15);
    unsigned char* flags = nullptr;
    ASSERT_EQ(alloc_prune_flags(&flags, &s->volume_tree), 0);
    const C_POINT p = P(2, 1);
    prune_box_tree(&s->volume_tree, &p, flags);
    const unsigned char expected[15] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(flags[i], expected[i]) << i;
    free(flags);
    EXPECT_NEAR(get_closest_spline_param(s.get(), &p), 2.0 / 30, 1e-12);
}

}  // namespace
