/*
 * Tests the curvature correction of a relaxed lattice, together with the helpers that find folds.
 * A RelaxedLattice builds an evenly spaced lattice around a fixture chain and relaxes it into a
 * second record with relax_deform_field. correct_deform_field_curvature then moves that record's
 * nodes in place. Folds of one radial line are counted in two ways: as runs from
 * find_fold_over_runs and as crossings of the node polyline projected onto the x/y plane. The
 * lower-level helpers (segment crossings, fold runs, value smoothing and clamped remapping) are
 * tested on hand-made data.
 */
#include "deform_field_curvature.h"

#include "core/spline_fixtures.h"
#include "deform_field_relax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fixtures::TestSpline;

// The angle limit passed to relax_deform_field for every RelaxedLattice.
const double ANGLE_LIMIT = 0.261799388;

struct TestField {
    // Init and free are paired so the lattice record is released when the test ends.
    TestField() { init_deform_field(&field); }
    ~TestField() { free_deform_field(&field); }
    TestField(const TestField&) = delete;
    TestField& operator=(const TestField&) = delete;
    Ostreval_Cylinder field;
};

// A lattice around a chain, relaxed as the deform-field node relaxes it. The relaxed record
// borrows the lattice's curves.
struct RelaxedLattice {
    RelaxedLattice(C_PIECEWISE_SPLINE* spline, int cross_sections, int radial_sections, int spread,
                   double radius = 2.0)
    {
        // The relaxed record is initialised before anything can fail, so the destructor can always
        // free its bindings. code keeps the first failing step's result, and relaxing runs only
        // after a successful build.
        init_deform_field(&relaxed);
        code = build_deform_field_lattice(&lattice.field, spline, radius, cross_sections, radial_sections, 1, nullptr);
        if (code == 0) code = relax_deform_field(&relaxed, &lattice.field, spread, 1, ANGLE_LIMIT, 1.0);
    }
    // Only the bindings are freed, because the curves belong to the lattice record. Once this body
    // has run, the members are destroyed in reverse order, so the lattice outlives this free.
    ~RelaxedLattice() { free_deform_field_bindings(&relaxed); }
    RelaxedLattice(const RelaxedLattice&) = delete;
    RelaxedLattice& operator=(const RelaxedLattice&) = delete;
    TestField lattice;
    Ostreval_Cylinder relaxed;
    int code;
};

C_POINT position(const C_BINDING& node)
{
    C_POINT p;
    // w is set to 1 before the position is filled in.
    p.w = 1.0;
    get_lattice_node_position(&p, &node);
    return p;
}

// Fails on NaN as well as on infinity, which is how a node lost to a zero division would show.
bool finite(const C_VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::vector<C_BINDING> nodes_of(const Ostreval_Cylinder& field)
{
    // The nodes are copied, so later checks can compare against the positions from before the
    // correction.
    return std::vector<C_BINDING>(field.bindings, field.bindings + get_lattice_node_count(&field));
}

// Fold-over runs and 2D crossings (in the chain's plane) of one radial line.
struct Folds {
    int runs;
    int crossings;
};

Folds folds_of_line(const Ostreval_Cylinder& field, int line)
{
    // A radial line's nodes are contiguous, starting at line * cross_sections.
    const C_BINDING* nodes = &field.bindings[line * field.cross_sections];
    C_INDEX_PAIR_LIST runs;
    EXPECT_EQ(find_fold_over_runs(&runs, nodes, field.cross_sections), 0);
    const int run_count = runs.count;
    // The run list is freed as soon as its count has been read.
    free_index_pair_list(&runs);
    std::vector<C_SEGMENT_CROSSING> crossings(MAX_SEGMENT_CROSSINGS);
    int crossing_count = 0;
    // The x and y axes project the nodes onto the plane of the fixture chains.
    const C_VECTOR x = {1, 0, 0}, y = {0, 1, 0};
    EXPECT_EQ(find_line_self_intersections(crossings.data(), &crossing_count, nodes, field.cross_sections, &x, &y), 0);
    return {run_count, crossing_count};
}

TEST(DeformFieldCurvature, StraightLatticeDoesNotMove)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    RelaxedLattice f(&chain.spline, 8, 4, 5);
    ASSERT_EQ(f.code, 0);
    const std::vector<C_BINDING> before = nodes_of(f.relaxed);
    // Nothing bends on a straight chain, so every node must stay byte-for-byte as it was.
    ASSERT_EQ(correct_deform_field_curvature(&f.relaxed, 5, 2, 2, 0.0, 1.0), 0);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::memcmp(&f.relaxed.bindings[i], &before[i], sizeof(C_BINDING)), 0) << i;
}

TEST(DeformFieldCurvature, NoIterationsMoveNothing)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    RelaxedLattice f(&chain.spline, 16, 4, 5);
    ASSERT_EQ(f.code, 0);
    const std::vector<C_BINDING> before = nodes_of(f.relaxed);
    ASSERT_EQ(correct_deform_field_curvature(&f.relaxed, 0, 2, 2, 0.0, 1.0), 0);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::memcmp(&f.relaxed.bindings[i], &before[i], sizeof(C_BINDING)), 0) << i;
}

// One iteration moves each node at most onto the inverse-distance average of its two
// neighbours, along the straight way there; the outside of the bend stays put. Equal
// thresholds turn the ramp into a step without losing a node to NaN.
TEST(DeformFieldCurvature, BentLatticeMovesNodesTowardsTheirNeighbours)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    struct Case {
        double lower;
        double upper;
    };
    // The weight (1/d2) / (1/d1 + 1/d2) pulls the target towards the nearer neighbour. For
    // example, d1 = 1 and d2 = 3 give 0.25, a quarter of the way from p to r.
    for (const Case& c : {Case{0.0, 5.0}, Case{1.0, 1.0}}) {
        RelaxedLattice f(&chain.spline, 16, 4, 2);
        ASSERT_EQ(f.code, 0);
        const int m = f.relaxed.cross_sections;
        const std::vector<C_BINDING> before = nodes_of(f.relaxed);
        ASSERT_EQ(correct_deform_field_curvature(&f.relaxed, 1, 1, 1, c.lower, c.upper), 0);
        int moved = 0;
        for (int l = 0; l < 4; ++l) {
            for (int k = 0; k < m; ++k) {
                const std::string at = "thresholds " + std::to_string(c.lower) + "/" + std::to_string(c.upper) +
                                       " line " + std::to_string(l) + " node " + std::to_string(k);
                const int i = k + l * m;
                const C_BINDING& node = f.relaxed.bindings[i];
                ASSERT_TRUE(finite(node.offset)) << at;
                C_POINT q = position(before[static_cast<size_t>(i)]);
                C_VECTOR step;
                const C_POINT now = position(node);
                subtract_points(&step, &now, &q);
                // Nodes that did not move are skipped; at least one node must have moved.
                if (vector_length(&step) < 1e-12) continue;
                ++moved;
                // The first and last node of each line must never move.
                ASSERT_TRUE(k > 0 && k < m - 1) << at;
                EXPECT_NE(l, 2) << at;  // line 2 runs along the outside of the turn
                const C_POINT p = position(before[static_cast<size_t>(i - 1)]);
                const C_POINT r = position(before[static_cast<size_t>(i + 1)]);
                const double d1 = get_point_distance(&before[static_cast<size_t>(i - 1)].base_position, &node.base_position);
                const double d2 = get_point_distance(&before[static_cast<size_t>(i + 1)].base_position, &node.base_position);
                C_POINT target;
                target.w = 1.0;
                lerp_point(&target, &p, &r, (1.0 / d2) / (1.0 / d1 + 1.0 / d2));
                C_VECTOR full, cross;
                subtract_points(&full, &target, &q);
                cross_product(&cross, &step, &full);
                // A near-zero cross product together with a positive dot product means the node
                // moved straight towards its target. The length check means it did not overshoot.
                EXPECT_LT(vector_length(&cross), 1e-9 * vector_length(&full)) << at;
                EXPECT_GT(dot_product(&step, &full), 0.0) << at;
                EXPECT_LE(vector_length(&step), vector_length(&full) + 1e-12) << at;
            }
        }
        EXPECT_GT(moved, 0) << c.lower << "/" << c.upper;
    }
}

// A tube wider than the turn's radius folds over on the inside of the turn; one pass of line
// smoothing leaves the fold in place, the correction takes it out.
TEST(DeformFieldCurvature, CorrectionUnfoldsTheInsideOfATightTurn)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    // Radius 1.6 with a spread of 1 folds the inside line both before and after relaxing; five
    // iterations of correction must then reduce both counts.
    RelaxedLattice f(&chain.spline, 16, 4, 1, 1.6);
    ASSERT_EQ(f.code, 0);
    const Folds raw = folds_of_line(f.lattice.field, 0);
    EXPECT_GT(raw.runs, 0);
    EXPECT_GT(raw.crossings, 0);
    const Folds relaxed = folds_of_line(f.relaxed, 0);
    ASSERT_GT(relaxed.runs, 0);
    ASSERT_GT(relaxed.crossings, 0);
    ASSERT_EQ(correct_deform_field_curvature(&f.relaxed, 5, 1, 1, 0.0, 10.0), 0);
    const Folds corrected = folds_of_line(f.relaxed, 0);
    EXPECT_LT(corrected.runs, relaxed.runs);
    EXPECT_LT(corrected.crossings, relaxed.crossings);
    // The outside of the turn never folds.
    EXPECT_EQ(folds_of_line(f.lattice.field, 2).runs, 0);
    EXPECT_EQ(folds_of_line(f.relaxed, 2).runs, 0);
}

TEST(DeformFieldFolds, SegmentCrossings)
{
    auto segment = [](double x0, double y0, double x1, double y1) {
        C_SEGMENT s;
        make_point(&s.start, x0, y0, 0.0);
        make_point(&s.end, x1, y1, 0.0);
        return s;
    };
    std::vector<C_SEGMENT_CROSSING> out(MAX_SEGMENT_CROSSINGS);
    int count = -1;

    // A polyline that doubles back across its own start: consecutive segments share their
    // ends and are never reported.
    const std::vector<C_SEGMENT> loop = {segment(0, 0, 2, 0), segment(2, 0, 2, 1), segment(2, 1, 1, 1),
                                         segment(1, 1, 1, -1)};
    // Segment 0, from (0,0) to (2,0), and segment 3, from (1,1) to (1,-1), cross at (1, 0). That
    // point is halfway along each, so s = t = 0.5.
    ASSERT_EQ(find_segment_intersections(out.data(), &count, loop.data(), 4), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0].first, 0);
    EXPECT_EQ(out[0].second, 3);
    EXPECT_EQ(out[0].intersection.kind, 1);
    EXPECT_DOUBLE_EQ(out[0].intersection.point.x, 1.0);
    EXPECT_DOUBLE_EQ(out[0].intersection.s, 0.5);
    EXPECT_DOUBLE_EQ(out[0].intersection.t, 0.5);

    // A comb of 102 teeth across one long segment: the first 100 crossings stay in the output.
    std::vector<C_SEGMENT> comb = {segment(0, 0, 200, 0), segment(0, 5, 0, 6)};
    // Tooth k is segment k + 2 at x = k + 0.5, so out[99] is tooth 99, segment 101. Segment 1 lies
    // clear of all of them.
    for (int k = 0; k < 102; ++k) comb.push_back(segment(k + 0.5, -1, k + 0.5, 1));
    ASSERT_EQ(find_segment_intersections(out.data(), &count, comb.data(), static_cast<int>(comb.size())),
              SELF_INTERSECTION_LIMIT_ERROR);
    // On overflow the call still fills the output up to the limit and sets count to it.
    EXPECT_EQ(count, MAX_SEGMENT_CROSSINGS);
    EXPECT_EQ(out[99].first, 0);
    EXPECT_EQ(out[99].second, 101);
}

TEST(DeformFieldFolds, FoldOverRuns)
{
    // Nodes on a line along +x (bases 0, 1, 2, ...), each shifted along x by its own amount.
    struct Case {
        const char* name;
        std::vector<double> shifts;
        std::vector<std::pair<int, int>> runs;
    };
    const Case cases[] = {
        {"all forward", {0, 0, 0, 0, 0}, {}},
        {"one backward segment", {0, 0, 1.5, 0, 0}, {{2, 3}}},
        {"a standing segment opens a run", {0, 0, 1.0, 0, 0, 0}, {{2, 3}}},
        {"two runs", {0, 1.5, 0, 0, 1.5, 0, 0}, {{1, 2}, {4, 5}}},
        {"open at the end", {0, 0, 0, 1.5, -1.0}, {}},
    };
    for (const Case& c : cases) {
        std::vector<C_BINDING> nodes(c.shifts.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            std::memset(&nodes[i], 0, sizeof(C_BINDING));
            // Node i sits at x = i + shift. For example, shifts {0, 0, 1.5, 0, 0} give 0, 1, 3.5,
            // 3, 4, and the step from node 2 to node 3 goes back by 0.5, giving run (2, 3).
            make_point(&nodes[i].base_position, static_cast<double>(i), 0, 0);
            set_vector(&nodes[i].offset, c.shifts[i], 1, 0);
        }
        C_INDEX_PAIR_LIST list;
        // In the open-at-the-end case, positions 0, 1, 2, 4.5, 3 go backwards only on the last
        // segment, and no run is reported for it.
        ASSERT_EQ(find_fold_over_runs(&list, nodes.data(), static_cast<int>(nodes.size())), 0) << c.name;
        ASSERT_EQ(list.count, static_cast<int>(c.runs.size())) << c.name;
        for (size_t k = 0; k < c.runs.size(); ++k) {
            EXPECT_EQ(list.pairs[k].start, c.runs[k].first) << c.name;
            EXPECT_EQ(list.pairs[k].end, c.runs[k].second) << c.name;
        }
        free_index_pair_list(&list);
    }
}

TEST(DeformFieldCurvature, ValueSmoothingAndRemap)
{
    const double src[] = {9, 0, 3, 0, 0, 9};
    double dst[6] = {-1, -1, -1, -1, -1, -1};
    // With zero passes the four values from index 1 are copied unchanged, and dst[0] stays
    // untouched.
    ASSERT_EQ(smooth_value_range(dst, src, 0, 1, 4), 0);
    EXPECT_EQ(std::memcmp(dst + 1, src + 1, 4 * sizeof(double)), 0);
    EXPECT_EQ(dst[0], -1.0);  // outside the range
    ASSERT_EQ(smooth_value_range(dst, src, 1, 1, 4), 0);
    // Each pass replaces every inner value with the mean of it and its two neighbours and keeps
    // the ends. For example, (0 + 3 + 0) / 3 = 1, and the 9s outside the range never enter.
    const double one_pass[] = {0, 1, 1, 0};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(dst[1 + j], one_pass[j], 1e-15) << j;
    ASSERT_EQ(smooth_value_range(dst, src, 2, 1, 4), 0);
    const double two_passes[] = {0, 2.0 / 3, 2.0 / 3, 0};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(dst[1 + j], two_passes[j], 1e-15) << j;

    EXPECT_EQ(remap_clamped(0.5, 0, 1, 0, 1), 0.5);
    EXPECT_EQ(remap_clamped(7, 0, 1, 0, 1), 1.0);
    EXPECT_EQ(remap_clamped(-7, 0, 1, 0, 1), 0.0);
    // With equal thresholds the remap becomes a step: 2 maps to 1 and 1 maps to 0, with no NaN
    // from the zero width.
    EXPECT_EQ(remap_clamped(2, 1, 1, 0, 1), 1.0);
    EXPECT_EQ(remap_clamped(1, 1, 1, 0, 1), 0.0);
}

}  // namespace
