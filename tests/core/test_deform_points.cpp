// Deforming bound points: the bind-pose round trip, twisted and rescaled fields, transform
// influences, cached positions and the weighted sum.
#include "bound_field_fixtures.h"
#include "deform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using fixtures::point;
using fixtures::TestField;
using fixtures::vector;

// Used to build infinite twists and bone params, and partly infinite cached positions.
const double INF = std::numeric_limits<double>::infinity();

// Compares x, y and z only; w is ignored.
void expect_point_near(const C_POINT& a, const C_POINT& b, double tol, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Zeroes everything, then sets entries 0, 4 and 8, the diagonal of the nine-entry matrix, to 1
// before adding the shift. translation(0, 0, 0) serves as the identity throughout.
C_AFFINE_TRANSFORMATION translation(double x, double y, double z)
{
    C_AFFINE_TRANSFORMATION m;
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 3; ++i) m.matrix.matrix[4 * i] = 1.0;
    m.translation = vector(x, y, z);
    return m;
}

// A quarter turn about +z: (x, y, z) -> (-y, x, z).
C_AFFINE_TRANSFORMATION quarter_turn_z()
{
    C_AFFINE_TRANSFORMATION m = translation(0, 0, 0);
    m.matrix.matrix[0] = m.matrix.matrix[4] = 0.0;
    m.matrix.matrix[1] = -1.0;
    m.matrix.matrix[3] = 1.0;
    return m;
}

// A deform-field influence with every other field zeroed: no cached positions, marked rebuilt, and
// an identity field transformation.
C_INFLUENCE field_influence(Ostreval_Cylinder* field)
{
    C_INFLUENCE inf;
    std::memset(&inf, 0, sizeof inf);
    inf.type = INFLUENCE_DEFORM_FIELD;
    inf.field = field;
    inf.rebuilt = 1;
    inf.field_transformation = translation(0, 0, 0);
    return inf;
}

// A transform influence that carries a point from the bind transformation to the current one; the
// blending test shows the effect, with (1, 0, 0) under a quarter-turn bind and a (1, 0, 0) shift
// ending at (1, 1, 0).
C_INFLUENCE transform_influence(const C_AFFINE_TRANSFORMATION& bind, const C_AFFINE_TRANSFORMATION& current)
{
    C_INFLUENCE inf;
    std::memset(&inf, 0, sizeof inf);
    inf.type = INFLUENCE_TRANSFORM;
    inf.bind_transformation = bind;
    inf.transformation = current;
    return inf;
}

// Points all along a chain: spline point plus an offset across the frame, and beyond both ends.
std::vector<C_POINT> points_around(C_PIECEWISE_SPLINE* spline, double distance)
{
    // s advances in exact steps of 1/16, so the loop runs 17 times including s = 1. Five angles at
    // each step give 85 points, and the two below bring the total to 87.
    std::vector<C_POINT> out;
    for (double s = 0.0; s <= 1.0; s += 1.0 / 16) {
        C_POINT p;
        C_FRAME f;
        get_spline_point(&p, spline, s);
        get_spline_frame(&f, spline, s);
        for (int k = 0; k < 5; ++k) {
            // Angles 0, 1.3, 2.6, 3.9 and 5.2 radians.
            const double a = 1.3 * k;
            C_POINT q = p;
            // q = p + distance * (cos a * normal + sin a * binormal).
            for (const auto& axis : {std::make_pair(&f.normal, std::cos(a)), std::make_pair(&f.binormal, std::sin(a))}) {
                C_VECTOR v;
                scale_vector(&v, axis.first, distance * axis.second);
                add_vector_to_point(&q, &q, &v);
            }
            out.push_back(q);
        }
    }
    C_POINT end, before, after;
    get_spline_point(&end, spline, 1.0);
    // One point placed before the chain's start and one past its end, so that both bind to frames.
    make_point(&before, -0.7, 0.2, 0.4);
    make_point(&after, end.x + 0.3, end.y + 0.5, end.z - 0.2);
    out.push_back(before);
    out.push_back(after);
    return out;
}

// Binding a point and deforming it with the same field must return it within 1e-9, for lattice and
// frame bindings alike, at two radii per chain, and with the field moved along with the points.
TEST(DeformBoundPoint, BindPoseRoundTrip)
{
    struct Case {
        const char* name;
        TestField* field;
        double distance;
    };
    TestField straight(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    TestField bent(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 24, 8);
    ASSERT_EQ(straight.code, 0);
    ASSERT_EQ(bent.code, 0);
    const Case cases[] = {{"straight, inside", &straight, 0.7}, {"straight, outside", &straight, 2.6},
                          {"bent, inside", &bent, 0.6}, {"bent, outside", &bent, 1.9}};
    for (const Case& c : cases) {
        for (const double shift : {0.0, 7.5}) {
            std::vector<C_POINT> points = points_around(&c.field->chain.spline, c.distance);
            c.field->translate(shift, -2, shift / 3);
            int lattice = 0, frame = 0;
            for (size_t i = 0; i < points.size(); ++i) {
                C_POINT world = points[i], back;
                world.x += shift;
                world.y -= 2;
                world.z += shift / 3;
                C_POINT_BINDING b;
                // The 0.0 passed last is the same in every bind call in this file.
                ASSERT_EQ(bind_point_to_deform_field(&b, &world, &c.field->field, 0.0), 0);
                (is_lattice_binding(&b) ? lattice : frame)++;
                ASSERT_EQ(deform_bound_point(&back, &b, &c.field->field), 0);
                expect_point_near(back, world, 1e-9, std::string(c.name) + " point " + std::to_string(i));
            }
            EXPECT_GT(lattice, 0) << c.name;
            EXPECT_GE(frame, 4) << c.name;  // both ends and beyond them
        }
    }
}

// Bindings a caller made by hand: a cell the field does not have, or a twist that is not a
// number, is refused instead of indexing past the lattice or turning NaN into a line.
TEST(DeformBoundPoint, BindingsOutsideTheFieldAreRefused)
{
    TestField straight(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    ASSERT_EQ(straight.code, 0);
    C_POINT p = fixtures::point(1.5, 0.5, 0.2), out = fixtures::point(7, 7, 7);
    C_POINT_BINDING bound;
    ASSERT_EQ(bind_point_to_deform_field(&bound, &p, &straight.field, 0.0), 0);
    ASSERT_TRUE(is_lattice_binding(&bound));
    struct Case {
        int radial_line;
        int cross_section;
        double twist;
        int code;
    };
    for (const Case& c : {Case{4, 0, 0.0, PARAMETER_OUT_OF_RANGE_ERROR}, Case{-1, 0, 0.0, PARAMETER_OUT_OF_RANGE_ERROR},
                          Case{0, 7, 0.0, PARAMETER_OUT_OF_RANGE_ERROR}, Case{0, -2, 0.0, PARAMETER_OUT_OF_RANGE_ERROR},
                          Case{0, 3, std::nan(""), PARAMETER_OUT_OF_RANGE_ERROR},
                          Case{0, 3, HUGE_VAL, PARAMETER_OUT_OF_RANGE_ERROR}, Case{3, 6, 0.0, TENDRIX_NO_ERROR}}) {
        // Each case starts from a real lattice binding and changes only the cell and twist.
        C_POINT_BINDING b = bound;
        b.radial_line = c.radial_line;
        b.cross_section = c.cross_section;
        b.twist = c.twist;
        EXPECT_EQ(deform_bound_point(&out, &b, &straight.field), c.code)
            << c.radial_line << " " << c.cross_section << " " << c.twist;
    }

    // A point that is not finite is not bound; its binding is left defined all the same.
    for (const double nowhere : {std::nan(""), HUGE_VAL}) {
        const C_POINT q = fixtures::point(nowhere, 0.5, 0.2);
        C_POINT_BINDING b = bound;
        // b starts as a copy of a lattice binding, and the failed bind still leaves it in a state
        // that deforms without error.
        EXPECT_EQ(bind_point_to_deform_field(&b, &q, &straight.field, 0.0), PARAMETER_OUT_OF_RANGE_ERROR);
        EXPECT_EQ(deform_bound_point(&out, &b, &straight.field), TENDRIX_NO_ERROR);
    }
}

TEST(DeformBoundPoint, TwistedFieldTurnsPointsByTheTwist)
{
    // Every case runs once for each twist interpolation type.
    for (const int type : {TWIST_INTERPOLATION_SPLINE, TWIST_INTERPOLATION_LINEAR}) {
        TestField bind(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4, type);
        // Twist runs from 0 at the start to a quarter turn at the end, so the middle of the
        // length-3 chain, x = 1.5, has an eighth turn.
        TestField end_twist(fixtures::straight3(), fixtures::straight_chain_cvs(M_PI / 2), 2.0, 8, 4, type);
        const double h = M_PI / 2;
        // Both joints carry a quarter turn, so the twist is a quarter turn everywhere along the
        // chain.
        TestField even_twist(fixtures::straight3(),
                             {fixtures::joint(0.0, vector(1, 0, 0), vector(0, 1, 0), h),
                              fixtures::joint(1.0, vector(1, 0, 0), vector(0, 1, 0), h)},
                             2.0, 8, 4, type);
        ASSERT_EQ(bind.code, 0);
        ASSERT_EQ(end_twist.code, 0);
        ASSERT_EQ(even_twist.code, 0);
        // Lattice bindings read the cell at the twisted radial position; the turn's angle goes
        // through the fast arc cosine, hence the slightly unequal y and z.
        const struct {
            const char* name;
            TestField* current;
            C_POINT p, expected;
            double tol;
        } cases[] = {
            {"lattice, an eighth turn", &end_twist, point(1.5, 0.5, 0), point(1.5, 0.35354, 0.35357), 2e-5},
            {"frame at the end, a quarter turn", &end_twist, point(3.5, 0.5, 0), point(3.5, 0, 0.5), 1e-9},
            {"lattice, a quarter turn", &even_twist, point(1.5, 0.5, 0), point(1.5, 0, 0.5), 1e-4},
            {"frame near the start, a quarter turn", &even_twist, point(0.0015, 0.5, 0), point(0.0015, 0, 0.5), 1e-9},
            {"frame at bone param 0 never twists", &even_twist, point(-0.5, 0.5, 0), point(-0.5, 0.5, 0), 1e-9},
            {"on the spline itself", &even_twist, point(1.5, 0, 0), point(1.5, 0, 0), 1e-9},
        };
        for (const auto& c : cases) {
            C_POINT_BINDING b;
            C_POINT out;
            ASSERT_EQ(bind_point_to_deform_field(&b, &c.p, &bind.field, 0.0), 0);
            ASSERT_EQ(deform_bound_point(&out, &b, &c.current->field), 0);
            expect_point_near(out, c.expected, c.tol, std::string(c.name) + " type " + std::to_string(type));
        }
    }
}

TEST(DeformBoundPoint, TwistedRadialPosition)
{
    TestField f(fixtures::straight3(), fixtures::straight_chain_cvs(M_PI / 2), 2.0, 8, 4);
    ASSERT_EQ(f.code, 0);
    double twist = 0.0;
    // Halfway along a chain whose twist goes from 0 to a quarter turn, the twist is pi / 4.
    ASSERT_EQ(get_deform_field_twist(&twist, &f.field, 0.5, 0.5), 0);
    ASSERT_NEAR(twist, M_PI / 4, 1e-6);
    // (bind twist, line, u) -> (line, u); a quarter of a line's step is pi / 8 here.
    const struct {
        double bind_twist;
        int line;
        double u;
        int out_line;
        double out_u;
    } cases[] = {
        {twist, 2, 0.3, 2, 0.3},                  // no change
        {twist - 2 * M_PI, 2, 0.3, 2, 0.3},       // a full turn changes nothing
        {twist + 4 * M_PI, 2, 0.3, 2, 0.3},
        {0.0, 2, 0.3, 2, 0.8},                    // half a line on
        {0.0, 2, 0.7, 3, 0.2},                    // carried into the next line
        {0.0, 3, 0.7, 0, 0.2},                    // and around past line 0
        {M_PI / 2, 2, 0.3, 1, 0.8},               // half a line back
        {twist - M_PI, 1, 0.25, 3, 0.25},         // half a turn
    };
    for (const auto& c : cases) {
        int line = -1;
        double u = -1.0;
        // Bind twists that differ by whole turns, -2 pi and +4 pi here, must give the same line
        // and u.
        EXPECT_EQ(get_twisted_radial_position(&line, &u, 0.5, 0.5, c.bind_twist, c.line, c.u, &f.field, 1, 1), 0);
        EXPECT_EQ(line, c.out_line) << c.bind_twist << " " << c.line << " " << c.u;
        EXPECT_NEAR(u, c.out_u, 1e-6) << c.bind_twist << " " << c.line << " " << c.u;
    }
}

TEST(DeformBoundPoint, CellOffsetParallelToTheBoundOneKeepsTheOffset)
{
    TestField bind(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    // Same chain and lattice as bind, but placed at radius 3 instead of 2.
    TestField wider(fixtures::straight3(), fixtures::straight_chain_cvs(), 3.0, 8, 4);
    TestField reversed(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    ASSERT_EQ(bind.code, 0);
    ASSERT_EQ(wider.code, 0);
    ASSERT_EQ(reversed.code, 0);
    // Every node offset of this lattice is negated, which points each cell the opposite way.
    for (int k = 0; k < get_lattice_node_count(&reversed.field); ++k)
        scale_vector(&reversed.field.bindings[k].offset, &reversed.field.bindings[k].offset, -1.0);

    const C_POINT p = point(1.5, 0.5, 0.5);
    C_POINT_BINDING b;
    ASSERT_EQ(bind_point_to_deform_field(&b, &p, &bind.field, 0.0), 0);
    ASSERT_TRUE(is_lattice_binding(&b));
    C_POINT out;
    ASSERT_EQ(deform_bound_point(&out, &b, &wider.field), 0);
    // The point's offset is parallel to the cell's offset, so widening the lattice leaves the
    // point where it was.
    expect_point_near(out, p, 1e-12, "wider lattice");
    // Reversed, the offset's small share along the chain (the bone param's round trip
    // through the length caches) flips too.
    ASSERT_EQ(deform_bound_point(&out, &b, &reversed.field), 0);
    expect_point_near(out, point(1.5, -0.5, -0.5), 1e-7, "reversed lattice");
}

TEST(DeformBoundPoint, BulgeScalesTheOffset)
{
    TestField bind(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    // Bulge 2 at both joints doubles every offset from the spline.
    TestField bulged(fixtures::straight3(),
                     {fixtures::joint(0.0, vector(1, 0, 0), vector(0, 1, 0), 0.0, 2.0),
                      fixtures::joint(1.0, vector(1, 0, 0), vector(0, 1, 0), 0.0, 2.0)},
                     2.0, 8, 4);
    ASSERT_EQ(bind.code, 0);
    ASSERT_EQ(bulged.code, 0);
    for (const C_POINT& p : {point(1.5, 0.5, 0.25), point(-0.5, 0.5, 0)}) {
        C_POINT_BINDING b;
        C_POINT out;
        ASSERT_EQ(bind_point_to_deform_field(&b, &p, &bind.field, 0.0), 0);
        ASSERT_EQ(deform_bound_point(&out, &b, &bulged.field), 0);
        // Lattice point (1.5, 0.5, 0.25) gives (1.5, 1, 0.5). Frame point (-0.5, 0.5, 0) lies
        // before the start, where the distance along x is scaled too, giving (-1, 1, 0).
        expect_point_near(out, point(std::min(p.x, 0.0) * 2 + std::max(p.x, 0.0), p.y * 2, p.z * 2), 1e-7, "bulge");
    }
}

TEST(DeformBoundPoint, FailingTwistQueryMeansNoTwist)
{
    // Linear twist with the end's joint adjustment gone: inside the chain the twist query
    // fails and writes nothing.
    TestField broken(fixtures::straight3(), fixtures::straight_chain_cvs(M_PI / 2), 2.0, 8, 4,
                     TWIST_INTERPOLATION_LINEAR);
    TestField bind(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    ASSERT_EQ(broken.code, 0);
    ASSERT_EQ(bind.code, 0);
    // Drops the adjustment at the end joint, which is what makes the twist query below fail.
    broken.chain.spline.num_joint_frame_adjustments = 1;
    double twist = 0.0;
    ASSERT_NE(get_deform_field_twist(&twist, &broken.field, 0.5, 0.5), 0);

    for (const C_POINT& p : {point(1.5, 0.5, 0.25), point(2.9985, 0.25, 0.5)}) {
        C_POINT_BINDING b;
        // Fills the binding with a nonzero byte pattern first, so the check below shows that the
        // bind writes a twist of 0 rather than leaving the field as it was.
        std::memset(&b, 0xA5, sizeof b);
        ASSERT_EQ(bind_point_to_deform_field(&b, &p, &broken.field, 0.0), 0);
        EXPECT_EQ(b.twist, 0.0);
        // Bound where the twist is known, deformed where it is not: no twist change.
        C_POINT out;
        // Rebinding b to the untwisted field overwrites the binding checked above.
        ASSERT_EQ(bind_point_to_deform_field(&b, &p, &bind.field, 0.0), 0);
        ASSERT_EQ(deform_bound_point(&out, &b, &broken.field), 0);
        expect_point_near(out, p, 1e-9, "untwisted");
    }
}

TEST(TwistedFrame, TurnsAboutTheTangentExceptAtBoneParamZero)
{
    TestField f(fixtures::straight3(), fixtures::straight_chain_cvs(M_PI / 2), 2.0, 8, 4);
    ASSERT_EQ(f.code, 0);
    C_FRAME frame;
    // Twist pi / 4 at the middle, minus an offset of pi / 4 - pi / 2: a quarter turn.
    ASSERT_EQ(get_twisted_frame(&frame, &f.field, 0.5, 0.5, -M_PI / 4), 0);
    EXPECT_NEAR(frame.normal.y, 0.0, 1e-9);
    EXPECT_NEAR(frame.normal.z, 1.0, 1e-9);
    EXPECT_NEAR(frame.binormal.y, -1.0, 1e-9);
    // At bone param 0 even a twist offset of 1 radian leaves the normal on +y.
    ASSERT_EQ(get_twisted_frame(&frame, &f.field, 0.0, 0.0, 1.0), 0);
    EXPECT_NEAR(frame.normal.y, 1.0, 1e-12);
}

// A twist that is not a number, on the frame query or on a frame binding near the chain's
// end, is refused: the frame stays the untwisted spline frame and no NaN point comes out.
TEST(TwistedFrame, TwistsThatAreNotFiniteAreRefused)
{
    TestField f(fixtures::straight3(), fixtures::straight_chain_cvs(M_PI / 2), 2.0, 8, 4);
    ASSERT_EQ(f.code, 0);
    const C_POINT near_end = fixtures::point(2.999, 0.0, 0.5);
    C_POINT_BINDING bound;
    ASSERT_EQ(bind_point_to_deform_field(&bound, &near_end, &f.field, 0.0), 0);
    ASSERT_FALSE(is_lattice_binding(&bound));
    // NaN and both infinities are each refused.
    for (const double twist : {std::nan(""), INF, -INF}) {
        C_FRAME frame;
        EXPECT_EQ(get_twisted_frame(&frame, &f.field, 0.5, 0.5, twist), PARAMETER_OUT_OF_RANGE_ERROR) << twist;
        EXPECT_NEAR(frame.normal.y, 1.0, 1e-9) << twist;
        EXPECT_NEAR(frame.binormal.z, 1.0, 1e-9) << twist;

        C_POINT_BINDING b = bound;
        b.twist = twist;
        C_POINT out = fixtures::point(7, 7, 7);
        // A refused frame binding leaves the output point at its (7, 7, 7) starting value.
        EXPECT_EQ(deform_bound_point(&out, &b, &f.field), PARAMETER_OUT_OF_RANGE_ERROR) << twist;
        expect_point_near(out, fixtures::point(7, 7, 7), 0.0, "left as it was");
    }
}

TEST(DeformPoints, TransformInfluencesBlendByWeight)
{
    // Bind transformation first (a quarter turn), then the current one (a shift).
    const C_INFLUENCE influences[2] = {transform_influence(quarter_turn_z(), translation(1, 0, 0)),
                                       transform_influence(translation(0, 0, 0), translation(0, 0, 2))};
    // Each case is a weighted sum of the two influences' results for the point (1, 0, 0): (1, 1,
    // 0) from the first and (1, 0, 2) from the second.
    const struct {
        double w0, w1;
        C_POINT expected;
    } cases[] = {
        {1.0, 0.0, point(1, 1, 0)},  // (1, 0, 0) turned to (0, 1, 0), then shifted
        {0.25, 0.75, point(1, 0.25, 1.5)},
        {1e-6, 1.0, point(1, 0, 2)},  // at the threshold: nothing
        {2e-6, 0.0, point(2e-6, 2e-6, 0)},
        {0.0, 0.0, point(0, 0, 0)},   // no weight: the origin
        {0.25, 0.25, point(0.5, 0.25, 0.5)},  // not renormalised
    };
    for (const auto& c : cases) {
        const C_POINT in[1] = {point(1, 0, 0)};
        // The (9, 9, 9) start shows that the output is written even when no influence contributes.
        C_POINT out[1] = {point(9, 9, 9)};
        const double weights[2] = {c.w0, c.w1};
        // No bindings and no cache are needed when no influence is a field. Every call here passes
        // the number of field influences after the influence count, 0 in this one.
        ASSERT_EQ(deform_points_with_influences(out, in, nullptr, influences, 1, 2, 0, weights, nullptr), 0);
        expect_point_near(out[0], c.expected, 1e-15, std::to_string(c.w0) + " " + std::to_string(c.w1));
    }
}

TEST(DeformPoints, CachedPositionsStandInForTheFieldAndOtherTypesAreSkipped)
{
    // Both field influences have no field at all: only their cached positions can serve.
    C_INFLUENCE influences[3] = {field_influence(nullptr), transform_influence(translation(0, 0, 0), translation(0, 0, 0)),
                                 field_influence(nullptr)};
    influences[0].use_cached_positions = 1;
    influences[0].rebuilt = 0;
    influences[0].field_transformation = translation(0, 0, 1);
    // A type that is neither a field nor a transform adds nothing, yet still takes its weight
    // slot.
    influences[1].type = 2;  // contributes nothing and is not a field
    influences[2].use_cached_positions = 1;
    // Field-major: field 0 for points 0 and 1, then field 1.
    C_POINT cached[4] = {point(1, 0, 0), point(5, INF, INF), point(0, 2, 0), point(0, 0, 3)};
    const C_POINT in[2] = {point(0, 0, 0), point(0, 0, 0)};
    C_POINT out[2];
    // Three weights per point, in influence order: point 0 takes the first three, point 1 the last
    // three.
    const double weights[6] = {0.5, 1.0, 0.5, 0.5, 1.0, 0.5};
    ASSERT_EQ(deform_points_with_influences(out, in, nullptr, influences, 2, 3, 2, weights, cached), 0);
    // Point 0: 0.5 * ((1, 0, 0) moved by the field transformation to (1, 0, 1)), plus 1 * nothing
    // from the other type, plus 0.5 * (0, 2, 0) from the second field's cache, gives (0.5, 1,
    // 0.5).
    expect_point_near(out[0], point(0.5, 1, 0.5), 1e-15, "point 0");
    // A partly infinite entry still counts as a cached position: the missing field is never
    // reached, and the entry's infinity carries through.
    EXPECT_FALSE(std::isfinite(out[1].y));
}

TEST(DeformPoints, FieldInfluenceFillsTheCacheBeforePlacement)
{
    TestField bind(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    TestField current(fixtures::straight3(), fixtures::straight_chain_cvs(M_PI / 2), 2.0, 8, 4);
    ASSERT_EQ(bind.code, 0);
    ASSERT_EQ(current.code, 0);
    const C_POINT in[2] = {point(1.5, 0.5, 0), point(3.5, 0.5, 0)};
    C_POINT_BINDING bindings[2];
    const C_AFFINE_TRANSFORMATION identity = translation(0, 0, 0);
    // Binds both points against the untwisted field with an identity transformation; the deformed
    // points below are the exact results against the twisted one.
    ASSERT_EQ(bind_points_to_deform_fields(bindings, in, 2, &bind.field, 1, &identity), 0);
    C_POINT deformed[2];
    for (int i = 0; i < 2; ++i) ASSERT_EQ(deform_bound_point(&deformed[i], &bindings[i], &current.field), 0);

    // Not rebuilt and told to use cached positions, with a field transformation that lifts placed
    // points by 1 in z.
    C_INFLUENCE inf = field_influence(&current.field);
    inf.rebuilt = 0;
    inf.use_cached_positions = 1;
    inf.field_transformation = translation(0, 0, 1);
    const double weights[2] = {1.0, 1.0};
    C_POINT cached[2], out[2];
    // An infinite entry marks a cache slot as empty.
    fill_points_infinite(cached, 2);
    ASSERT_EQ(deform_points_with_influences(out, in, bindings, &inf, 2, 1, 1, weights, cached), 0);
    for (int i = 0; i < 2; ++i) {
        // The cache receives the deformed point before the field transformation, and the output
        // gets it lifted by 1 in z.
        expect_point_near(cached[i], deformed[i], 0.0, "cache holds the unplaced point");
        expect_point_near(out[i], point(deformed[i].x, deformed[i].y, deformed[i].z + 1), 1e-15, "placed");
    }

    // A second run reads the cache; a rebuilt field is used as it stands.
    cached[0] = point(7, 7, 7);
    ASSERT_EQ(deform_points_with_influences(out, in, bindings, &inf, 2, 1, 1, weights, cached), 0);
    expect_point_near(out[0], point(7, 7, 8), 0.0, "from the cache");
    inf.rebuilt = 1;
    inf.use_cached_positions = 0;
    ASSERT_EQ(deform_points_with_influences(out, in, bindings, &inf, 2, 1, 1, weights, cached), 0);
    expect_point_near(out[0], deformed[0], 0.0, "rebuilt");
    expect_point_near(cached[0], deformed[0], 0.0, "cache refreshed");
}

TEST(DeformPoints, FailingPointStopsAndReportsItsCode)
{
    TestField bind(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    ASSERT_EQ(bind.code, 0);
    // A field whose bulge curve has no segments cannot place any point.
    Ostreval_Cylinder broken = bind.field;
    // A shallow copy that borrows the bind field's curves; only its segment count is changed, so
    // the curves are still freed once by bind.
    broken.bulge_spline.num_beziers = 0;
    const C_POINT in[2] = {point(1.5, 0.5, 0), point(2, 0, 0.5)};
    C_POINT_BINDING bindings[2];
    const C_AFFINE_TRANSFORMATION identity = translation(0, 0, 0);
    ASSERT_EQ(bind_points_to_deform_fields(bindings, in, 2, &bind.field, 1, &identity), 0);
    C_POINT single;
    EXPECT_EQ(deform_bound_point(&single, &bindings[0], &broken), CONVERGENCE_ERROR);

    // An identity transform, then the failing field, then a large shift.
    const C_INFLUENCE influences[3] = {transform_influence(identity, identity), field_influence(&broken),
                                       transform_influence(identity, translation(5, 5, 5))};
    const double weights[6] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    C_POINT cached[2], out[2];
    fill_points_infinite(cached, 2);
    EXPECT_EQ(deform_points_with_influences(out, in, bindings, influences, 2, 3, 1, weights, cached),
              CONVERGENCE_ERROR);
    for (int i = 0; i < 2; ++i) {
        // Only the first influence's 0.5 * point is in the output; the failing field stops the
        // point before the (5, 5, 5) shift is added.
        expect_point_near(out[i], point(in[i].x * 0.5, in[i].y * 0.5, in[i].z * 0.5), 0.0, "earlier influences only");
        // A failing field writes nothing into the cache.
        EXPECT_TRUE(is_point_infinite(&cached[i]));
    }
}

TEST(FrameDataSpans, JointsAndTheCvsBetweenThem)
{
    // Joint, CV, CV, joint, CV, joint.
    C_FRAME_DATA fd[6];
    std::memset(fd, 0, sizeof fd);
    const int joints[6] = {1, 0, 0, 1, 0, 1};
    for (int i = 0; i < 6; ++i) fd[i].is_joint = joints[i];
    // A param's whole part picks the joint: 1.7 gives the second joint, at index 3, and 2.0 the
    // third, at index 5. Params past the last joint stay on it.
    EXPECT_EQ(get_joint_frame_data_index(fd, 6, 0.0), 0);
    EXPECT_EQ(get_joint_frame_data_index(fd, 6, 1.7), 3);
    EXPECT_EQ(get_joint_frame_data_index(fd, 6, 2.0), 5);
    EXPECT_EQ(get_joint_frame_data_index(fd, 6, 9.0), 5);  // past the last joint
    // A slice holding only CVs has no joint, which is reported as -1.
    EXPECT_EQ(get_joint_frame_data_index(fd + 1, 2, 0.0), -1);
    // The number of CVs between a joint and the next joint: 2 after index 0, 1 after index 3, none
    // after the last.
    EXPECT_EQ(count_cvs_after(fd, 6, 0), 2);
    EXPECT_EQ(count_cvs_after(fd, 6, 3), 1);
    EXPECT_EQ(count_cvs_after(fd, 6, 5), 0);

    // One bone with a bone CV at its middle.
    std::vector<C_FRAME_DATA> cvs = fixtures::straight_chain_cvs();
    C_FRAME_DATA middle = fixtures::joint(0.5, vector(1, 0, 0), vector(0, 1, 0));
    middle.is_joint = 0;
    middle.use_transform_twist = 0;
    cvs.insert(cvs.begin() + 1, middle);
    fixtures::TestSpline chain(fixtures::straight3(), cvs);
    ASSERT_EQ(chain.code, 0);
    C_POINT_BINDING b;
    std::memset(&b, 0, sizeof b);
    // Bone params 0.25 and 0.45 lie before the bone CV at 0.5 and fall in span 0; 0.75 lies after
    // it and falls in span 1.
    for (const auto& c : {std::make_pair(0.25, 0), std::make_pair(0.45, 0), std::make_pair(0.75, 1)}) {
        b.bone_param = c.first;
        // Three frame data: the two joints and the inserted bone CV.
        EXPECT_EQ(get_binding_cv_span(&b, &chain.spline, chain.spline.frame_data_list, 3), c.second) << c.first;
    }
}

}  // namespace

namespace {

// The bent chain with its turn widened and its last bone lengthened: arc lengths change, so
// the field's twist and bulge curves move along it.
std::vector<C_CUBIC_BEZIER> posed_bent_chain_beziers()
{
    return {fixtures::straight_bezier(point(0, 0, 0), point(3, 0, 0)),
            fixtures::bezier(point(3, 0, 0), point(3.7, 0, 0), point(4.3, 0.5, 0.2), point(4.3, 1.3, 0.3)),
            fixtures::straight_bezier(point(4.3, 1.3, 0.3), point(4.1, 4.6, 0.5))};
}

std::vector<C_FRAME_DATA> twisted_bulged_cvs()
{
    // Sets twist and bulge on the first three frame data so that both curves change along the
    // chain.
    std::vector<C_FRAME_DATA> cvs = fixtures::bent_chain_cvs();
    cvs[0].bulge = 0.9;
    cvs[1].twist = 0.7;
    cvs[1].bulge = 1.35;
    cvs[2].twist = -1.9;
    cvs[2].bulge = 1.1;
    return cvs;
}

}  // namespace

// Compares the tabled deformation with the exact one for 4000 scattered points, bound to the bent
// chain and deformed by the posed, twisted and bulged one.
TEST(DeformTables, TabledPointsStayWithin1e9OfTheRadiusOfTheExactPath)
{
    const double radius = 1.5;
    // Twist from the curves and twist linear between the frame data; points bound in the
    // lattice and, past either end, to frames.
    for (const int type : {TWIST_INTERPOLATION_SPLINE, TWIST_INTERPOLATION_LINEAR}) {
        SCOPED_TRACE(type == TWIST_INTERPOLATION_LINEAR ? "Linear twist" : "Spline twist");
        TestField bind(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), radius, 24, 8, type);
        TestField current(posed_bent_chain_beziers(), twisted_bulged_cvs(), radius, 24, 8, type);
        ASSERT_EQ(bind.code, 0);
        ASSERT_EQ(current.code, 0);
        C_DEFORM_TABLES tables;
        init_deform_tables(&tables);
        const Ostreval_Cylinder* field = &current.field;
        // One table per field; usable means the tables can serve this field instead of the exact
        // path.
        ASSERT_EQ(update_deform_tables(&tables, &field, 1), 0);
        ASSERT_EQ(tables.tables[0].usable, 1);

        int lattice = 0, frames = 0, points = 0;
        double worst = 0.0;
        for (int i = 0; i < 4000; ++i) {
            // Round the whole chain, inside and outside the lattice, past both ends too.
            const double s = -0.05 + 1.1 * ((i * 7919) % 4000) / 4000.0, a = 2.399963 * i;
            // r runs from 0.1 to 2.3, inside and outside the radius of 1.5.
            const double r = 0.1 + 2.2 * ((i * 104729) % 1000) / 1000.0;
            C_POINT p = point(0, 0, 0), c;
            C_FRAME f;
            // Past an end, the point is pushed along the end tangent by 4 * (s - u): s = 1.05
            // gives 0.2 past the end.
            const double u = std::min(1.0, std::max(0.0, s));
            get_spline_point(&c, bind.field.spline, u);
            get_spline_frame(&f, bind.field.spline, u);
            p = point(c.x + f.tangent.x * (s - u) * 4 + r * (std::cos(a) * f.normal.x + std::sin(a) * f.binormal.x),
                      c.y + f.tangent.y * (s - u) * 4 + r * (std::cos(a) * f.normal.y + std::sin(a) * f.binormal.y),
                      c.z + f.tangent.z * (s - u) * 4 + r * (std::cos(a) * f.normal.z + std::sin(a) * f.binormal.z));
            C_POINT_BINDING b;
            ASSERT_EQ(bind_point_to_deform_field(&b, &p, &bind.field, 0.0), 0);
            C_POINT exact, tabled;
            const int code = deform_bound_point(&exact, &b, &current.field);
            // Both paths must give the same code; points that fail on both are skipped.
            ASSERT_EQ(deform_bound_point_tabled(&tabled, &b, &current.field, &tables.tables[0]), code) << i;
            if (code != 0) continue;
            ++points;
            (is_lattice_binding(&b) ? lattice : frames) += 1;
            worst = std::max(worst, std::sqrt(point_distance_squared(&exact, &tabled)));
            ASSERT_LE(std::sqrt(point_distance_squared(&exact, &tabled)), 1e-9 * radius) << i;
        }
        // More than half the successful points must be lattice bindings, at least one a frame
        // binding, and more than 3000 of the 4000 must succeed.
        EXPECT_GT(lattice, points / 2);
        EXPECT_GT(frames, 0);
        EXPECT_GT(points, 3000);
        // Stores the worst distance in the test's recorded properties for reporting.
        RecordProperty(type == TWIST_INTERPOLATION_LINEAR ? "worst_distance_linear" : "worst_distance",
                       std::to_string(worst));

        // A field whose curves did not change keeps its tables.
        const double* kept = tables.tables[0].intervals[0].bulge;
        ASSERT_EQ(update_deform_tables(&tables, &field, 1), 0);
        EXPECT_EQ(tables.tables[0].intervals[0].bulge, kept);
        free_deform_tables(&tables);
    }
}

TEST(DeformTables, ChainsWithBoneCvsOnEveryBoneAreTabledAsTheExactPath)
{
    // Two bone CVs on each bone: each curve has more segments than the knots of a curve
    // whose segments share their ends, so the knot list must make room for every end.
    std::vector<C_FRAME_DATA> cvs = twisted_bulged_cvs();
    const double h = std::sqrt(0.5);
    const struct {
        size_t at;
        double param, twist, bulge;
        C_VECTOR tangent, normal;
    } added[] = {{1, 0.15, 0.2, 1.2, vector(1, 0, 0), vector(0, 1, 0)},
                 {2, 0.35, 0.5, 0.8, vector(1, 0, 0), vector(0, 1, 0)},
                 {4, 0.65, -0.4, 1.4, vector(h, h, 0), vector(-h, h, 0)},
                 {5, 0.85, -1.2, 0.7, vector(0, 1, 0), vector(-1, 0, 0)}};
    // Each insert shifts the entries after it, so every position counts the CVs already inserted.
    for (const auto& a : added) {
        C_FRAME_DATA cv = fixtures::joint(a.param, a.tangent, a.normal, a.twist, a.bulge);
        cv.is_joint = 0;
        cv.use_transform_twist = 0;
        cvs.insert(cvs.begin() + static_cast<std::ptrdiff_t>(a.at), cv);
    }
    TestField current(posed_bent_chain_beziers(), cvs, 1.5, 16, 8);
    ASSERT_EQ(current.code, 0);
    // Checks that the bone CVs gave the bulge curve at least four segments.
    ASSERT_GE(current.field.bulge_spline.num_beziers, 4);
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    const Ostreval_Cylinder* field = &current.field;
    ASSERT_EQ(update_deform_tables(&tables, &field, 1), 0);
    EXPECT_EQ(tables.tables[0].usable, 1);
    for (const C_POINT& p : {point(1.0, 0.3, 0.2), point(3.5, 0.4, 0.3), point(4.2, 3.0, -0.4)}) {
        C_POINT_BINDING b;
        ASSERT_EQ(bind_point_to_deform_field(&b, &p, &current.field, 0.0), 0);
        C_POINT exact = point(0, 0, 0), tabled = point(0, 0, 0);
        const int code = deform_bound_point(&exact, &b, &current.field);
        ASSERT_EQ(deform_bound_point_tabled(&tabled, &b, &current.field, &tables.tables[0]), code);
        EXPECT_LE(std::sqrt(point_distance_squared(&exact, &tabled)), 1e-9 * 1.5) << p.x;
    }
    free_deform_tables(&tables);
}

TEST(DeformTables, ChangingTheTwistInterpolationRebuildsTheTables)
{
    TestField spline_twist(posed_bent_chain_beziers(), twisted_bulged_cvs(), 1.5, 16, 8);
    ASSERT_EQ(spline_twist.code, 0);
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    const Ostreval_Cylinder* field = &spline_twist.field;
    ASSERT_EQ(update_deform_tables(&tables, &field, 1), 0);
    // The tables record which twist interpolation they were built for.
    ASSERT_EQ(tables.tables[0].linear_twist, 0);
    // The same curves read with Linear twist: the tables must not keep serving curve twist.
    spline_twist.field.twist_interpolation_type = TWIST_INTERPOLATION_LINEAR;
    ASSERT_EQ(update_deform_tables(&tables, &field, 1), 0);
    EXPECT_EQ(tables.tables[0].linear_twist, 1);
    C_POINT_BINDING b;
    const C_POINT p = point(3.5, 0.4, 0.3);
    ASSERT_EQ(bind_point_to_deform_field(&b, &p, &spline_twist.field, 0.0), 0);
    C_POINT exact = point(0, 0, 0), tabled = point(0, 0, 0);
    ASSERT_EQ(deform_bound_point(&exact, &b, &spline_twist.field), 0);
    ASSERT_EQ(deform_bound_point_tabled(&tabled, &b, &spline_twist.field, &tables.tables[0]), 0);
    EXPECT_LE(std::sqrt(point_distance_squared(&exact, &tabled)), 1e-9 * 1.5);
    free_deform_tables(&tables);
}

TEST(DeformTables, FieldsTheTablesCannotServeTakeTheExactPath)
{
    TestField folded(fixtures::bent_chain_beziers(), twisted_bulged_cvs(), 1.5, 16, 8);
    ASSERT_EQ(folded.code, 0);
    // A bulge curve whose x runs back on itself near its start has no single y per arc length.
    C_CUBIC_BEZIER* first = &folded.field.bulge_spline.beziers[0];
    // Putting the second control point's x behind the first folds the start of the bulge curve
    // back on itself.
    first->p2.x = first->p1.x - 0.5;
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    const Ostreval_Cylinder* field = &folded.field;
    ASSERT_EQ(update_deform_tables(&tables, &field, 1), 0);
    // The tables report that they cannot serve the folded field.
    EXPECT_EQ(tables.tables[0].usable, 0);
    C_POINT_BINDING b;
    const C_POINT p = point(3.5, 0.4, 0.3);
    ASSERT_EQ(bind_point_to_deform_field(&b, &p, &folded.field, 0.0), 0);
    C_POINT exact = point(0, 0, 0), tabled = point(0, 0, 0);
    const int code = deform_bound_point(&exact, &b, &folded.field);
    ASSERT_EQ(deform_bound_point_tabled(&tabled, &b, &folded.field, &tables.tables[0]), code);
    // With unusable tables the tabled call takes the exact path, so the results must be bitwise
    // equal.
    EXPECT_EQ(exact.x, tabled.x);
    EXPECT_EQ(exact.y, tabled.y);
    EXPECT_EQ(exact.z, tabled.z);
    free_deform_tables(&tables);
}

TEST(DeformTables, WeightedDeformationWithTablesMatchesTheExactOne)
{
    TestField bind(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 24, 8);
    TestField current(posed_bent_chain_beziers(), twisted_bulged_cvs(), 1.5, 24, 8);
    ASSERT_EQ(bind.code, 0);
    ASSERT_EQ(current.code, 0);
    const int n = 3000;
    std::vector<C_POINT> points;
    for (int i = 0; i < n; ++i) {
        // Points at radius 0.8 about the x axis, from x = 0.2 to 3.8, turning 0.7 radians per
        // point.
        const double x = 0.2 + 3.6 * i / n, a = 0.7 * i;
        points.push_back(point(x, 0.8 * std::cos(a), 0.8 * std::sin(a)));
    }
    // The same bind field twice, giving two bindings per point.
    Ostreval_Cylinder bind_fields[2] = {bind.field, bind.field};
    std::vector<C_POINT_BINDING> bindings(2 * n);
    const C_AFFINE_TRANSFORMATION identity = translation(0, 0, 0);
    ASSERT_EQ(bind_points_to_deform_fields(bindings.data(), points.data(), n, bind_fields, 2, &identity), 0);
    C_INFLUENCE influences[2];
    std::memset(influences, 0, sizeof influences);
    for (C_INFLUENCE& inf : influences) {
        inf.type = INFLUENCE_DEFORM_FIELD;
        inf.field = &current.field;
        inf.rebuilt = 1;
    }
    std::vector<double> weights(2 * n);
    // Weights per point are 1 - f and f with f = (i % 10) / 10: point 13 gets 0.7 and 0.3.
    for (int i = 0; i < n; ++i) weights[2 * i] = 1.0 - (weights[2 * i + 1] = (i % 10) / 10.0);
    std::vector<C_POINT> cached(2 * n), exact(n), tabled(n);
    fill_points_infinite(cached.data(), 2 * n);
    // Null tables take the exact path; the run below with tables takes the tabled one, reusing the
    // cache this run has just filled.
    ASSERT_EQ(deform_points_with_tables(exact.data(), points.data(), bindings.data(), influences, n, 2, 2,
                                        weights.data(), cached.data(), nullptr),
              0);
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    ASSERT_EQ(deform_points_with_tables(tabled.data(), points.data(), bindings.data(), influences, n, 2, 2,
                                        weights.data(), cached.data(), &tables),
              0);
    // One table per field influence, even though both influences share one field.
    ASSERT_EQ(tables.count, 2);
    for (int i = 0; i < n; ++i)
        ASSERT_LE(std::sqrt(point_distance_squared(&exact[i], &tabled[i])), 1.5e-9) << i;
    free_deform_tables(&tables);
}

namespace {

// A binding a caller made by hand, changed in one way from a real one.
struct BindingChange {
    const char* name;
    void (*apply)(C_POINT_BINDING*);
};

// Against the 24-section, 8-line lattices used below: radial lines run 0 to 7 and cells 0 to 22,
// so 8 and 23 lie one past the last.
const BindingChange BINDING_CHANGES[] = {
    {"as bound", [](C_POINT_BINDING*) {}},
    {"bone param NaN", [](C_POINT_BINDING* b) { b->bone_param = std::nan(""); }},
    {"bone param +inf", [](C_POINT_BINDING* b) { b->bone_param = INF; }},
    {"bone param -inf", [](C_POINT_BINDING* b) { b->bone_param = -INF; }},
    {"bone param far past the end", [](C_POINT_BINDING* b) { b->bone_param = 1e300; }},
    {"twist NaN", [](C_POINT_BINDING* b) { b->twist = std::nan(""); }},
    {"twist many turns back", [](C_POINT_BINDING* b) { b->twist = -1e6; }},
    {"twist too large for a fraction of a turn", [](C_POINT_BINDING* b) { b->twist = 1e17; }},
    {"radial line past the last", [](C_POINT_BINDING* b) { b->radial_line = 8; }},
    {"cross section past the last cell", [](C_POINT_BINDING* b) { b->cross_section = 23; }},
};

// Looks a change up by name; a name not in the table fails the test instead of leaving the binding
// unchanged.
void apply_change(const char* name, C_POINT_BINDING* b)
{
    for (const BindingChange& change : BINDING_CHANGES)
        if (std::string(change.name) == name) return change.apply(b);
    FAIL() << "no binding change " << name;
}

}  // namespace

// The tabled path answers a hand-made binding as the exact path does: the same code, the
// same point, and nothing written when it refuses; alone and beside a sound binding.
TEST(DeformTables, HandMadeBindingsTakeTheTablesAsTheExactPath)
{
    const double radius = 1.5;
    TestField bind(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), radius, 24, 8);
    TestField current(posed_bent_chain_beziers(), twisted_bulged_cvs(), radius, 24, 8);
    ASSERT_EQ(bind.code, 0);
    ASSERT_EQ(current.code, 0);
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    const Ostreval_Cylinder* field = &current.field;
    ASSERT_EQ(update_deform_tables(&tables, &field, 1), 0);
    const C_DEFORM_FIELD_TABLE* table = &tables.tables[0];
    C_POINT_BINDING sound;
    const C_POINT inside = point(3.6, 0.5, 0.3);
    ASSERT_EQ(bind_point_to_deform_field(&sound, &inside, &bind.field, 0.0), 0);
    ASSERT_TRUE(is_lattice_binding(&sound));
    C_POINT sound_exact;
    ASSERT_EQ(deform_bound_point(&sound_exact, &sound, &current.field), 0);

    for (const BindingChange& change : BINDING_CHANGES) {
        SCOPED_TRACE(change.name);
        C_POINT_BINDING b = sound;
        change.apply(&b);
        // (7, 7, 7) marks an output that was not written.
        const C_POINT untouched = point(7, 7, 7);
        C_POINT exact = untouched, alone = untouched;
        const int code = deform_bound_point(&exact, &b, &current.field);
        ASSERT_EQ(deform_bound_point_tabled(&alone, &b, &current.field, table), code);
        C_POINT pair[2] = {untouched, untouched};
        int codes[2] = {-1, -1};
        // The sound binding goes first in the pair, so a refusal in the second slot must not
        // disturb the first.
        deform_bound_point_pair_tabled(pair, codes, &sound, &b, &current.field, table);
        EXPECT_EQ(codes[0], 0);
        EXPECT_EQ(codes[1], code);
        expect_point_near(pair[0], sound_exact, 1e-9 * radius, "the sound binding beside it");
        if (code != 0) {
            expect_point_near(alone, untouched, 0.0, "refused alone");
            expect_point_near(pair[1], untouched, 0.0, "refused in a pair");
            continue;
        }
        ASSERT_TRUE(point_is_finite(&exact));
        expect_point_near(alone, exact, 1e-9 * radius, "alone");
        expect_point_near(pair[1], exact, 1e-9 * radius, "in a pair");
    }
    free_deform_tables(&tables);
}

// Points deformed two at a time come out as one at a time: outputs, cached positions and
// codes, with a failing point beside a sound one, weights under the threshold, cached
// positions standing in, transform influences, frame bindings and an odd point count.
TEST(DeformTables, PairsOfPointsDeformAsSinglePoints)
{
    TestField bind(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 24, 8);
    TestField current(posed_bent_chain_beziers(), twisted_bulged_cvs(), 1.5, 24, 8);
    ASSERT_EQ(bind.code, 0);
    ASSERT_EQ(current.code, 0);
    std::vector<C_POINT> in = points_around(bind.field.spline, 0.8);
    // points_around gives 87 points, an odd count, so the pair loop leaves one point over for a
    // single call.
    if (in.size() % 2 == 0) in.pop_back();
    const int n = static_cast<int>(in.size());
    Ostreval_Cylinder bind_fields[2] = {bind.field, bind.field};
    std::vector<C_POINT_BINDING> bindings(2 * n);
    const C_AFFINE_TRANSFORMATION identity = translation(0, 0, 0);
    ASSERT_EQ(bind_points_to_deform_fields(bindings.data(), in.data(), n, bind_fields, 2, &identity), 0);
    bool frames = false;
    for (const C_POINT_BINDING& b : bindings) frames = frames || !is_lattice_binding(&b);
    ASSERT_TRUE(frames);
    // Failing points: in the first field beside a sound point, in the second after the first
    // has been added, both of a pair; and a bone param that is not a number.
    apply_change("radial line past the last", &bindings[2 * 29]);
    apply_change("twist NaN", &bindings[2 * 31 + 1]);
    apply_change("cross section past the last cell", &bindings[2 * 42]);
    apply_change("cross section past the last cell", &bindings[2 * 43]);
    apply_change("bone param NaN", &bindings[2 * 26]);

    // Two field influences on the posed field with a transform between them; the second field
    // reads cached positions and lifts them by 1 in z.
    C_INFLUENCE influences[3] = {field_influence(&current.field), transform_influence(quarter_turn_z(), translation(1, 0, 0)),
                                 field_influence(&current.field)};
    influences[2].use_cached_positions = 1;
    influences[2].rebuilt = 0;
    influences[2].field_transformation = translation(0, 0, 1);
    std::vector<double> weights(3 * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < 3; ++j) weights[3 * i + j] = (i + j) % 5 == 0 ? 1e-7 : 0.2 + 0.1 * j;
    std::vector<C_POINT> start_cache(2 * n);
    fill_points_infinite(start_cache.data(), 2 * n);
    // Every third point starts with a cached position for the second field, in the second half of
    // the field-major cache.
    for (int i = 0; i < n; i += 3) start_cache[n + i] = point(i, -i, 0.5 * i);

    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    // Prepares the tables for the influences once, before any point is deformed.
    ASSERT_NE(prepare_deform_points(influences, 3, &tables), nullptr);
    struct Run {
        std::vector<C_POINT> out, cached;
        std::vector<int> codes;
    };
    // Each run starts from the same outputs (9, 9, 9), the same cache and codes of -1, so any
    // difference comes from the way the points are deformed.
    auto task_for = [&](Run* run) {
        run->out.assign(n, point(9, 9, 9));
        run->cached = start_cache;
        run->codes.assign(n, -1);
        return C_DEFORM_POINTS_TASK{run->out.data(), in.data(), bindings.data(), influences, n, 3, 2,
                                    weights.data(), run->cached.data(), 0, &tables};
    };
    Run single, paired, parallel;
    const C_DEFORM_POINTS_TASK one = task_for(&single);
    // The reference run: one point at a time, keeping each point's code.
    for (int i = 0; i < n; ++i) single.codes[i] = deform_point_with_influences(&one, i);
    const C_DEFORM_POINTS_TASK two = task_for(&paired);
    // Pairs (0, 1), (2, 3) and so on up to (84, 85); point 86 is left for the single call below.
    for (int i = 0; i + 1 < n; i += 2) deform_point_pair_with_influences(&two, i, &paired.codes[i]);
    paired.codes[n - 1] = deform_point_with_influences(&two, n - 1);
    task_for(&parallel);
    // The whole-array call gives back one code, the out-of-range error raised by the failing
    // bindings.
    EXPECT_EQ(deform_points_with_tables(parallel.out.data(), in.data(), bindings.data(), influences, n, 3, 2,
                                        weights.data(), parallel.cached.data(), &tables),
              PARAMETER_OUT_OF_RANGE_ERROR);

    // These four points carry the out-of-range changes made above.
    for (int i : {29, 31, 42, 43}) EXPECT_EQ(single.codes[i], PARAMETER_OUT_OF_RANGE_ERROR) << i;
    for (const Run* run : {&paired, &parallel}) {
        SCOPED_TRACE(run == &paired ? "pairs" : "parallel loop");
        if (run == &paired) {
            // Only the pair run has per-point codes to compare.
            EXPECT_EQ(paired.codes, single.codes);
        }
        for (int i = 0; i < n; ++i) expect_point_near(run->out[i], single.out[i], 1e-12, std::to_string(i));
        for (int i = 0; i < 2 * n; ++i) {
            // Cache entries still empty after the single run must stay empty in the other runs;
            // filled ones must agree to 1e-12.
            if (is_point_infinite(&single.cached[i])) {
                EXPECT_TRUE(is_point_infinite(&run->cached[i])) << i;
                continue;
            }
            expect_point_near(run->cached[i], single.cached[i], 1e-12, "cached " + std::to_string(i));
        }
    }
    free_deform_tables(&tables);
}
