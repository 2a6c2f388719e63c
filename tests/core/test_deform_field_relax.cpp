/*
 * Tests relaxation and subdivision of a deform-field lattice built along a fixture spline. A
 * lattice is relaxed into a copy, smoothed along its radial lines or around its rings, pulled back
 * to its radius, or subdivided into a denser lattice, and each result is compared with the source
 * or with hand-worked vectors. TestField owns a lattice and everything it points to. RelaxedField
 * holds a relaxed copy that borrows the source's spline and curves and frees only its own nodes,
 * so the source has to stay alive while the copy is read. Nodes are stored line by line: node c of
 * radial line l sits at index c + l * cross_sections.
 */
#include "deform_field_relax.h"

#include "core/spline_fixtures.h"
#include "spline_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fixtures::TestSpline;

// The deform-field node's relaxation settings.
const double ANGLE_LIMIT = 0.261799388;
// Falloff 1 makes the soft limit's extra turn approach at most 1 / 1 = 1 radian beyond the limit;
// see the SoftAngleLimit test.
const double FALLOFF = 1.0;

// Owns one lattice for a test's scope: built into after init, freed once on destruction. Copying
// is deleted so two holders never free the same nodes and curves.
struct TestField {
    TestField() { init_deform_field(&field); }
    ~TestField() { free_deform_field(&field); }
    TestField(const TestField&) = delete;
    TestField& operator=(const TestField&) = delete;
    Ostreval_Cylinder field;
};

// A relaxed copy shares its source's curves, so it releases only its nodes.
struct RelaxedField {
    // Declared after the TestField it copies in each test, so it is destroyed first, while the
    // borrowed curves still exist.
    RelaxedField() { init_deform_field(&field); }
    ~RelaxedField() { free_deform_field_bindings(&field); }
    RelaxedField(const RelaxedField&) = delete;
    RelaxedField& operator=(const RelaxedField&) = delete;
    Ostreval_Cylinder field;
};

// The node's world position, as computed by get_lattice_node_position; w is set to 1 first so the
// result is a point rather than a direction.
C_POINT position(const C_BINDING& node)
{
    C_POINT p;
    p.w = 1.0;
    get_lattice_node_position(&p, &node);
    return p;
}

bool finite(const C_VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double distance(const C_POINT& a, const C_POINT& b) { return get_point_distance(&a, &b); }

// Compares offsets node by node; the count assertion comes first so the loop cannot read past the
// end of the shorter lattice.
void expect_offsets_near(const Ostreval_Cylinder& a, const Ostreval_Cylinder& b, double tol)
{
    ASSERT_EQ(get_lattice_node_count(&a), get_lattice_node_count(&b));
    for (int i = 0; i < get_lattice_node_count(&a); ++i) {
        EXPECT_NEAR(a.bindings[i].offset.x, b.bindings[i].offset.x, tol) << "node " << i;
        EXPECT_NEAR(a.bindings[i].offset.y, b.bindings[i].offset.y, tol) << "node " << i;
        EXPECT_NEAR(a.bindings[i].offset.z, b.bindings[i].offset.z, tol) << "node " << i;
    }
}

// On a straight chain the relaxation has nothing to straighten, so every offset must come back
// within 1e-9, while the copy gets its own node array and keeps pointers to the source's spline,
// bulge and twist curves.
TEST(DeformFieldRelax, StraightLatticeStaysAndSharesCurves)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField lattice;
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 8, 8, 1, nullptr), 0);
    // Set after the build, so the check at the end shows that the relaxed copy carries the
    // source's setting over.
    lattice.field.twist_interpolation_type = TWIST_INTERPOLATION_LINEAR;
    RelaxedField relaxed;
    ASSERT_EQ(relax_deform_field(&relaxed.field, &lattice.field, 5, 1, ANGLE_LIMIT, FALLOFF), 0);
    EXPECT_NE(relaxed.field.bindings, lattice.field.bindings);
    EXPECT_EQ(relaxed.field.spline, lattice.field.spline);
    EXPECT_EQ(relaxed.field.radius, 2.0);
    EXPECT_EQ(relaxed.field.twist_interpolation_type, TWIST_INTERPOLATION_LINEAR);
    EXPECT_EQ(relaxed.field.bulge_spline.beziers, lattice.field.bulge_spline.beziers);
    EXPECT_EQ(relaxed.field.attr_twist_spline.beziers, lattice.field.attr_twist_spline.beziers);
    expect_offsets_near(relaxed.field, lattice.field, 1e-9);
}

// One pass of line smoothing, with the angle limit out of the way, puts each node inside the
// box of the neighbours it averages; the line's ends stay.
TEST(DeformFieldRelax, LineSmoothingMovesTowardsNeighbours)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField lattice;
    // Sixteen cross sections on each of four radial lines.
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 16, 4, 1, nullptr), 0);
    const int n = lattice.field.cross_sections;
    // The smoothing writes into this copy of the nodes, so the lattice's own nodes stay as the
    // before state that the checks below compare against.
    std::vector<C_BINDING> nodes(lattice.field.bindings, lattice.field.bindings + get_lattice_node_count(&lattice.field));
    Ostreval_Cylinder smoothed = lattice.field;  // borrows the lattice's curves, owns nothing
    smoothed.bindings = nodes.data();
    // One distance entry per cross section, filled from the unsmoothed lattice before the pass
    // reads it.
    std::vector<C_CROSS_SECTION_DISTANCES> table(static_cast<size_t>(n));
    compute_cross_section_distances(table.data(), &lattice.field);
    smooth_radial_lines(&smoothed, &lattice.field, 1, M_PI, -1.0, FALLOFF, table.data());

    for (int l = 0; l < 4; ++l) {
        // Line l's nodes are the n consecutive bindings that start at l * n.
        const C_BINDING* before = &lattice.field.bindings[l * n];
        const C_BINDING* after = &nodes[static_cast<size_t>(l * n)];
        // The first and last node of each line must be byte-for-byte unchanged.
        EXPECT_EQ(std::memcmp(&after[0], &before[0], sizeof(C_BINDING)), 0);
        EXPECT_EQ(std::memcmp(&after[n - 1], &before[n - 1], sizeof(C_BINDING)), 0);
        for (int j = 1; j < n - 1; ++j) {
            // Nodes next to an end average one neighbour on each side, and the others two. With n
            // = 16: node 1 uses nodes 0 to 2, node 5 uses nodes 3 to 7, and node 14 uses nodes 13
            // to 15. The node itself is skipped below.
            const int lo = j == 1 || j == n - 2 ? j - 1 : j - 2;
            const int hi = j == 1 || j == n - 2 ? j + 1 : j + 2;
            for (int axis = 0; axis < 3; ++axis) {
                double min = 1e300, max = -1e300;
                for (int k = lo; k <= hi; ++k) {
                    if (k == j) continue;
                    // Indexes x, y and z of the offset by axis number.
                    min = std::fmin(min, (&before[k].offset.x)[axis]);
                    max = std::fmax(max, (&before[k].offset.x)[axis]);
                }
                const double v = (&after[j].offset.x)[axis];
                // The 1e-12 slack absorbs rounding in the averaging.
                EXPECT_GE(v, min - 1e-12) << "line " << l << " node " << j << " axis " << axis;
                EXPECT_LE(v, max + 1e-12) << "line " << l << " node " << j << " axis " << axis;
            }
        }
    }
}

// A bent chain, 16 cross sections by 8 radial lines, relaxed with 10 passes.
TEST(DeformFieldRelax, BentLatticeStaysFiniteAtItsRadius)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField lattice;
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 16, 8, 1, nullptr), 0);
    RelaxedField relaxed;
    ASSERT_EQ(relax_deform_field(&relaxed.field, &lattice.field, 10, 1, ANGLE_LIMIT, FALLOFF), 0);
    int moved = 0;
    for (int i = 0; i < get_lattice_node_count(&relaxed.field); ++i) {
        const C_BINDING& node = relaxed.field.bindings[i];
        ASSERT_TRUE(finite(node.offset)) << i;
        // Radius restoration and ring smoothing both keep the placement distance.
        EXPECT_NEAR(vector_length(&node.offset), 2.0, 1e-9) << i;
        // At least one node must move by more than 1e-6, showing that the relaxation acts on a
        // bent lattice.
        if (distance(position(node), position(lattice.field.bindings[i])) > 1e-6) ++moved;
    }
    EXPECT_GT(moved, 0);
}

// Each case builds a vector in the y-z plane at a given angle from +y and length, applies the soft
// limit, and checks the resulting angle. Past the limit the excess e is mapped to (1 - exp(-e *
// falloff)) / falloff. With falloff 1 and an angle of 1 radian, the result is limit + 1 - exp(-(1
// - limit)); falloff 0 leaves the angle as it was.
TEST(DeformFieldRelax, SoftAngleLimit)
{
    const double limit = ANGLE_LIMIT;
    const C_VECTOR reference = {0, 1, 0};
    struct Case {
        const char* name;
        double angle;  // of the offset from the reference, turning towards +z
        double length;
        double falloff;
        double expected_angle;
    };
    const double beyond = 1.0;
    const Case cases[] = {
        {"inside the limit", 0.1, 2.0, FALLOFF, 0.1},
        {"at the limit", limit, 2.0, FALLOFF, limit},
        {"beyond the limit", beyond, 2.0, FALLOFF, limit + (1.0 - std::exp(-(beyond - limit))) / 1.0},
        {"steep falloff", beyond, 2.0, 4.0, limit + (1.0 - std::exp(-(beyond - limit) * 4.0)) / 4.0},
        {"no falloff", beyond, 2.0, 0.0, beyond},
        {"opposite the reference", M_PI, 2.0, FALLOFF, M_PI},
        {"no length", 1.0, 0.0, FALLOFF, -1.0},
    };
    for (const Case& c : cases) {
        // Exactly opposite the reference when the angle is a half turn.
        C_VECTOR v = {0.0, c.length * std::cos(c.angle), c.angle == M_PI ? 0.0 : c.length * std::sin(c.angle)};
        const C_VECTOR before = v;
        // Both the limit and its cosine are passed, so the two must describe the same angle.
        soft_limit_vector_angle(&v, &reference, limit, std::cos(limit), c.falloff);
        ASSERT_TRUE(finite(v)) << c.name;
        EXPECT_NEAR(vector_length(&v), c.length, 1e-12) << c.name;
        // A negative expected angle marks the zero-length case, which is checked only for being
        // finite and keeping length 0.
        if (c.expected_angle < 0.0) continue;
        EXPECT_NEAR(std::atan2(std::fabs(v.z), v.y), c.expected_angle, 1e-4) << c.name;  // through the fast arc cosine
        EXPECT_NEAR(v.x, 0.0, 1e-12) << c.name;
        // Vectors at or inside the limit must come back bit for bit, not merely near.
        if (c.expected_angle == c.angle) {
            EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0) << c.name;
        }
    }
    // With falloff 1 an excess of 100 gives 1 - exp(-100), which rounds to 1 within 1e-12.
    EXPECT_NEAR(soft_angle_limit_excess(100.0, FALLOFF), 1.0, 1e-12);  // the limit plus at most 1/falloff
}

TEST(DeformFieldRelax, RadiusRestoration)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField lattice;
    // Four cross sections on one radial line, so binding 1 is node 1 of that line.
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 4, 1, 1, nullptr), 0);
    // Node 1 of the single line sits at (0, 2, 0) from its base; the spline runs along +x.
    struct Case {
        const char* name;
        C_VECTOR offset;
        C_VECTOR expected;
    };
    // The slid case (1, 2, 0) keeps its direction and is brought back to length 2: dividing by its
    // length sqrt(5) and multiplying by 2 gives (s, 2s, 0).
    const double s = 2.0 / std::sqrt(1.0 + 4.0);
    const Case cases[] = {
        {"as placed", {0, 2, 0}, {0, 2, 0}},
        {"pushed out", {0, 3, 0}, {0, 2, 0}},
        {"pulled in", {0, 0.5, 0}, {0, 2, 0}},
        {"slid along the spline", {1, 2, 0}, {s, 2 * s, 0}},
        // Turned about the spline, in the plane of the tangent and its displacement: that
        // plane lies at the full radius from the base, so the node goes to the base's foot.
        {"swung around the spline", {0, 2, 2}, {0, 2, 0}},
        // Moved along a chord of its ring: within that plane it has not moved off its base's foot.
        {"along a chord", {0, 1, 1}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        // Each case overwrites node 1's offset before restoring, so no case depends on the one
        // before it.
        lattice.field.bindings[1].offset = c.offset;
        restore_lattice_radii(&lattice.field);
        const C_VECTOR& out = lattice.field.bindings[1].offset;
        EXPECT_NEAR(out.x, c.expected.x, 1e-12) << c.name;
        EXPECT_NEAR(out.y, c.expected.y, 1e-12) << c.name;
        EXPECT_NEAR(out.z, c.expected.z, 1e-12) << c.name;
    }
}

TEST(DeformFieldRelax, RingSmoothing)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField lattice;
    // Four cross sections by eight radial lines give the 32 nodes checked below; on a straight
    // chain the evenly placed rings are already smooth and must stay within 1e-12.
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 4, 8, 1, nullptr), 0);
    std::vector<C_BINDING> before(lattice.field.bindings, lattice.field.bindings + 32);
    smooth_lattice_rings(&lattice.field, RELAX_RING_SMOOTHING_PASSES);
    for (int i = 0; i < 32; ++i) {
        EXPECT_NEAR(lattice.field.bindings[i].offset.x, before[static_cast<size_t>(i)].offset.x, 1e-12) << i;
        EXPECT_NEAR(lattice.field.bindings[i].offset.y, before[static_cast<size_t>(i)].offset.y, 1e-12) << i;
        EXPECT_NEAR(lattice.field.bindings[i].offset.z, before[static_cast<size_t>(i)].offset.z, 1e-12) << i;
    }

    // Offsets of a ring that cancel out leave no direction to restore: the nodes keep theirs.
    TestField ring;
    // Two cross sections on three radial lines; binding c + 2 * l is cross section c of line l.
    // Each ring therefore holds (0, 1, 0), (0, -1, 0) and (0, 0, 0), which sum to zero.
    ASSERT_EQ(build_deform_field_lattice(&ring.field, &chain.spline, 2.0, 2, 3, 1, nullptr), 0);
    const C_VECTOR offsets[] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 0}};
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 2; ++c) ring.field.bindings[c + 2 * l].offset = offsets[l];
    smooth_lattice_rings(&ring.field, 1);
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(std::memcmp(&ring.field.bindings[c + 2 * l].offset, &offsets[l], sizeof(C_VECTOR)), 0);
}

TEST(DeformFieldRelax, CoincidentSectionsKeepTheLatticeFinite)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    // 0.5 appears three times and 1.0 twice, so several cross sections coincide and have zero
    // spacing between them.
    const double params[] = {0.0, 0.25, 0.5, 0.5, 0.5, 1.0, 1.0, 1.5, 2.0};
    TestField lattice;
    // The section params are given explicitly here instead of nullptr, with 0 in place of the 1
    // the other builds pass.
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 9, 4, 0, params), 0);
    RelaxedField relaxed;
    ASSERT_EQ(relax_deform_field(&relaxed.field, &lattice.field, 10, 1, ANGLE_LIMIT, FALLOFF), 0);
    for (int i = 0; i < get_lattice_node_count(&relaxed.field); ++i)
        EXPECT_TRUE(finite(relaxed.field.bindings[i].offset)) << i;
}

TEST(DeformFieldSubdivide, KeepsSourceNodesAndFollowsFittedLines)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField lattice;
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 9, 4, 1, nullptr), 0);
    RelaxedField relaxed;
    // The source is a relaxed copy, so its lines are no longer the plain build's lines.
    ASSERT_EQ(relax_deform_field(&relaxed.field, &lattice.field, 5, 1, ANGLE_LIMIT, FALLOFF), 0);

    // s is the number of intervals each source interval is split into.
    for (int s : {1, 4}) {
        TestField dense;
        ASSERT_EQ(subdivide_deform_field(&dense.field, &relaxed.field, s, 1, nullptr), 0) << s;
        // Nine cross sections have eight intervals, so s = 4 gives 4 * 8 + 1 = 33 cross sections
        // and s = 1 gives 9.
        const int m = s * 8 + 1;
        ASSERT_EQ(dense.field.cross_sections, m);
        TestField plain;
        ASSERT_EQ(build_deform_field_lattice(&plain.field, &chain.spline, 2.0, m, 4, 1, nullptr), 0);
        ASSERT_EQ(dense.field.radial_sections, 4);
        // The dense lattice has a bulge curve of its own rather than the relaxed copy's, and its
        // TestField frees it.
        EXPECT_NE(dense.field.bulge_spline.beziers, relaxed.field.bulge_spline.beziers);
        for (int l = 0; l < 4; ++l) {
            const C_BINDING* source = &relaxed.field.bindings[l * 9];
            std::vector<C_POINT> points;
            for (int i = 0; i < 9; ++i) points.push_back(position(source[i]));
            // Nine points on a line give eight fitted segments, one per source interval.
            std::vector<C_CUBIC_BEZIER> fitted(8);
            ASSERT_EQ(fit_beziers_through_points(fitted.data(), points.data(), 9), 0);
            for (int c = 0; c < m; ++c) {
                const C_BINDING& node = dense.field.bindings[c + l * m];
                const std::string at = "s " + std::to_string(s) + " line " + std::to_string(l) + " node " +
                                       std::to_string(c);
                // Every s-th dense node is a source node: with s = 4, dense node 8 is source node
                // 2, copied byte for byte.
                if (c % s == 0) {
                    EXPECT_EQ(std::memcmp(&node, &source[c / s], sizeof(C_BINDING)), 0) << at;
                    continue;
                }
                C_POINT expected;
                expected.w = 1.0;
                // Other nodes lie on fitted segment c / s at parameter (c % s) / s. For s = 4 and
                // c = 6, that is segment 1 at 0.5.
                get_bezier_point(&expected, &fitted[static_cast<size_t>(c / s)], (c % s) / static_cast<double>(s));
                EXPECT_LT(distance(position(node), expected), 1e-12) << at;
                // Everything else is what the build of the denser lattice gives the node.
                C_BINDING built = plain.field.bindings[c + l * m];
                // Only the offset may differ from the plain build's node, so it is copied over
                // before the byte compare.
                built.offset = node.offset;
                EXPECT_EQ(std::memcmp(&node, &built, sizeof(C_BINDING)), 0) << at;
            }
        }
    }
}

TEST(DeformFieldSubdivide, LineWithCoincidentEndNodesIsInterpolatedStraight)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField lattice;
    // Four cross sections on two radial lines.
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 4, 2, 1, nullptr), 0);
    // Node 1 of line 0 is moved onto node 0, so no curve can be fitted through line 0.
    C_BINDING* line = lattice.field.bindings;
    C_POINT first = position(line[0]);
    // Setting the offset to node 0's position minus node 1's base places node 1 exactly on node 0.
    subtract_points(&line[1].offset, &first, &line[1].base_position);

    TestField dense;
    ASSERT_EQ(subdivide_deform_field(&dense.field, &lattice.field, 2, 1, nullptr), 0);
    // Three intervals split in two give 2 * 3 + 1 = 7 cross sections.
    ASSERT_EQ(dense.field.cross_sections, 7);
    const C_POINT second = position(line[2]);
    C_POINT middle;
    lerp_point(&middle, &first, &second, 0.5);
    // Dense node 1 lies halfway between source nodes 0 and 1, which coincide, and dense node 3 is
    // source node 1. The midpoint check at dense node 3 uses source nodes 0 and 2, which holds
    // here only because node 1 sits on node 0.
    EXPECT_LT(distance(position(dense.field.bindings[1]), first), 1e-12);
    EXPECT_LT(distance(position(dense.field.bindings[3]), middle), 1e-12);
    // 7 cross sections times 2 lines gives 14 nodes.
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(finite(dense.field.bindings[i].offset)) << i;
}

TEST(DeformFieldSubdivide, FailuresLeaveNothingBehind)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField lattice;
    ASSERT_EQ(build_deform_field_lattice(&lattice.field, &chain.spline, 2.0, 4, 2, 1, nullptr), 0);
    // Zero and negative split counts are rejected before anything is allocated.
    for (int s : {0, -2}) {
        TestField dense;
        EXPECT_EQ(subdivide_deform_field(&dense.field, &lattice.field, s, 1, nullptr), PARAMETER_OUT_OF_RANGE_ERROR);
        EXPECT_EQ(dense.field.bindings, nullptr);
    }
    TestField dense;
    // The same call with 0 in place of 1 in the argument after the split count fails without
    // leaving nodes or a bulge curve behind.
    EXPECT_EQ(subdivide_deform_field(&dense.field, &lattice.field, 2, 0, nullptr), MISSING_DATA_ERROR);
    EXPECT_EQ(dense.field.bindings, nullptr);
    EXPECT_EQ(dense.field.bulge_spline.beziers, nullptr);
}

}  // namespace
