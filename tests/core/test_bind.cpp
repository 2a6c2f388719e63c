// Binding points to deform fields: frame and lattice bindings, the cell walk, whole tables
// and the incremental rebind.
#include "bind.h"
#include "bound_field_fixtures.h"
#include "owned_arrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using fixtures::point;
using fixtures::TestField;
using fixtures::vector;

// Default tolerance for binding values; exact or tighter checks are used where the value is exact.
const double TOL = 1e-6;

// Labelled variant used so a failing component names the quantity being checked.
void expect_vector_near(const C_VECTOR& a, const C_VECTOR& b, double tol, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The tests use an all-zero frame to tell a lattice binding from a frame binding, since frame
// bindings carry the spline's frame.
bool frame_is_zero(const C_FRAME& f)
{
    const C_VECTOR zero = {0, 0, 0};
    return vectors_equal(&f.tangent, &zero) && vectors_equal(&f.normal, &zero) && vectors_equal(&f.binormal, &zero);
}

// The comparison is byte-wise, so padding counts too; the pattern fills written before binding
// therefore show that a bind writes the whole record.
bool same_binding(const C_POINT_BINDING& a, const C_POINT_BINDING& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One expected lattice binding: the cell given by line and cross section, with u the fraction
// between neighbouring lines and v the fraction between neighbouring cross sections.
struct LatticeCase {
    const char* name;
    C_POINT p;
    int line, cross;
    double u, v;
    C_VECTOR lattice_offset;
};

// Straight chain along +x of length 3: cross sections at x = 3c/7, lines at +y, +z, -y, -z.
TEST(BindPoint, LatticeBindingsOnAStraightField)
{
    // The cases show 8 cross sections (x = 3c/7 for c = 0..7), 4 lines a quarter turn apart, and
    // lattice offsets of length 2.
    TestField f(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    ASSERT_EQ(f.code, 0);
    const double r = std::sqrt(2.0);
    const LatticeCase cases[] = {
        {"on line 0", point(1.5, 0.5, 0), 0, 3, 0.0, 0.5, vector(0, 2, 0)},
        {"between lines, pushed to the circle", point(1.5, 0.5, 0.5), 0, 3, 0.5, 0.5, vector(0, r, r)},
        {"on line 2", point(1.5, -0.5, 0), 2, 3, 0.0, 0.5, vector(0, -2, 0)},
        {"outside the lattice", point(2.5, 0, -3), 3, 5, 0.0, 2.5 * 7 / 3 - 5, vector(0, 0, -2)},
        {"angle just below a full turn", point(1.5, 0.5, -1e-12), 3, 3, 1.0, 0.5, vector(0, 2, 0)},
    };
    for (const LatticeCase& c : cases) {
        C_POINT_BINDING b;
        // The 0xA5 fill makes any field the bind leaves unwritten show up; frame_is_zero then
        // proves the frame was cleared.
        std::memset(&b, 0xA5, sizeof b);
        ASSERT_EQ(bind_point_to_deform_field(&b, &c.p, &f.field, 0.0), 0) << c.name;
        EXPECT_TRUE(frame_is_zero(b.frame)) << c.name;
        EXPECT_EQ(b.radial_line, c.line) << c.name;
        EXPECT_EQ(b.cross_section, c.cross) << c.name;
        EXPECT_NEAR(b.u, c.u, TOL) << c.name;
        EXPECT_NEAR(b.v, c.v, TOL) << c.name;
        // Bone params run 0 to 1 over the chain of length 3, so the expected param is x/3.
        EXPECT_NEAR(b.bone_param, c.p.x / 3, TOL) << c.name;
        EXPECT_EQ(b.bone_param, b.closest_bone_param) << c.name;
        EXPECT_NEAR(b.twist, 0.0, 1e-12) << c.name;
        // The offset is the point minus its spline point on the x axis, that is, (0, y, z).
        expect_vector_near(b.offset, vector(0, c.p.y, c.p.z), TOL, c.name);
        expect_vector_near(b.lattice_offset, c.lattice_offset, TOL, c.name);
    }
}

TEST(BindPoint, FrameBindingsNearAndBeyondTheEnds)
{
    TestField f(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    ASSERT_EQ(f.code, 0);
    // The field moves by (10, -2, 5), and the test points move by the same amount below, so the
    // local expectations still hold.
    f.translate(10, -2, 5);
    // The first two points lie inside the chain but beyond the 0.001 and 0.999 spline-param
    // limits, so they get frame bindings at their own param. The last two lie past the ends, so
    // their param clamps to 0 or 1, and the offset then keeps the part along the axis, for example
    // x = 3.5 gives 0.5 past the end at 3.
    const struct {
        C_POINT local;
        double bone_param;
        C_VECTOR offset;
    } cases[] = {
        {point(0.002, 0.5, 0), 0.002 / 3, vector(0, 0.5, 0)},  // spline param below 0.001
        {point(2.999, 0, 0.5), 2.999 / 3, vector(0, 0, 0.5)},  // spline param above 0.999
        {point(-1, 0.5, 0), 0.0, vector(-1, 0.5, 0)},
        {point(3.5, 0.5, 0.5), 1.0, vector(0.5, 0.5, 0.5)},
    };
    for (const auto& c : cases) {
        const C_POINT world = point(c.local.x + 10, c.local.y - 2, c.local.z + 5);
        C_POINT_BINDING b;
        std::memset(&b, 0xA5, sizeof b);
        ASSERT_EQ(bind_point_to_deform_field(&b, &world, &f.field, 0.0), 0);
        EXPECT_NEAR(b.bone_param, c.bone_param, TOL) << c.local.x;
        expect_vector_near(b.offset, c.offset, TOL, "offset");
        expect_vector_near(b.frame.tangent, vector(1, 0, 0), 1e-9, "tangent");
        expect_vector_near(b.frame.normal, vector(0, 1, 0), 1e-9, "normal");
        // Frame bindings leave every lattice field at exactly zero.
        EXPECT_EQ(b.radial_line, 0);
        EXPECT_EQ(b.cross_section, 0);
        EXPECT_EQ(b.u, 0.0);
        EXPECT_EQ(b.v, 0.0);
        expect_vector_near(b.lattice_offset, vector(0, 0, 0), 0.0, "lattice offset");
    }
}

TEST(BindPoint, SlideMovesTheBindingAndStaysOnTheChain)
{
    // Only finiteness of the twist is checked under linear interpolation, not its value.
    TestField f(fixtures::straight3(), fixtures::straight_chain_cvs(0.0), 2.0, 8, 4, TWIST_INTERPOLATION_LINEAR);
    ASSERT_EQ(f.code, 0);
    const C_POINT p = point(1.5, 0.5, 0);
    // Slide adds to the closest param: 0.5 + 0.25 = 0.75 puts the spline point at x = 2.25, so the
    // offset x is 1.5 - 2.25 = -0.75. Slides of 5 and -5 clamp to 1 and 0, where the point gets a
    // frame binding.
    const struct {
        double slide, bone_param;
        C_VECTOR offset;
        bool lattice;
    } cases[] = {
        {0.25, 0.75, vector(-0.75, 0.5, 0), true},
        {5.0, 1.0, vector(-1.5, 0.5, 0), false},  // past the end: the end of the chain
        {-5.0, 0.0, vector(1.5, 0.5, 0), false},  // before the start: the start
    };
    for (const auto& c : cases) {
        C_POINT_BINDING b;
        ASSERT_EQ(bind_point_to_deform_field(&b, &p, &f.field, c.slide), 0);
        // The closest param ignores slide: it stays at 1.5/3 = 0.5.
        EXPECT_NEAR(b.closest_bone_param, 0.5, TOL);
        EXPECT_NEAR(b.bone_param, c.bone_param, TOL) << c.slide;
        EXPECT_GE(b.bone_param, 0.0);
        EXPECT_LE(b.bone_param, f.chain.spline.num_bones);
        expect_vector_near(b.offset, c.offset, TOL, "offset");
        EXPECT_EQ(frame_is_zero(b.frame), c.lattice) << c.slide;
        EXPECT_TRUE(std::isfinite(b.twist));
    }
}

// A lattice placed at given params may have one cross section: it has no cell, so a point is
// refused rather than walked into a cell past the nodes' end, alone or in a whole table.
TEST(BindPoint, AFieldOfOneCrossSectionIsRefused)
{
    fixtures::TestSpline chain(fixtures::straight3(), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    // This field is built by hand rather than through TestField, so it is freed at the end of the
    // test.
    Ostreval_Cylinder field;
    init_deform_field(&field);
    const double bone_params[] = {0.5};
    ASSERT_EQ(build_deform_field_lattice(&field, &chain.spline, 2.0, 1, 4, 0, bone_params), 0);
    // A refused point must come back as an all-zero record.
    C_POINT_BINDING zero;
    std::memset(&zero, 0, sizeof zero);
    const C_POINT points[] = {point(1.5, 0.5, 0), point(1.0, -0.3, 0.4)};
    for (const C_POINT& p : points) {
        C_POINT_BINDING b;
        std::memset(&b, 0xA5, sizeof b);
        EXPECT_EQ(bind_point_to_deform_field(&b, &p, &field, 0.0), PARAMETER_OUT_OF_RANGE_ERROR) << p.x;
        EXPECT_TRUE(same_binding(b, zero)) << p.x;
    }
    std::vector<C_POINT_BINDING> table(2);
    std::memset(table.data(), 0xA5, table.size() * sizeof(C_POINT_BINDING));
    const C_AFFINE_TRANSFORMATION identity = chain.spline.world_matrix;
    // The whole-table path must refuse both points as well, leaving both records all zero.
    bind_points_to_deform_fields(table.data(), points, 2, &field, 1, &identity);
    for (const C_POINT_BINDING& b : table) EXPECT_TRUE(same_binding(b, zero));
    free_deform_field(&field);
}

TEST(BindPoint, BentFieldBindsEveryPointToACellItLiesIn)
{
    TestField f(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 16, 8);
    ASSERT_EQ(f.code, 0);
    // The points sit at radius 0.7 for x from 0.5 to 2.5 and eight angles 0.8 rad apart, inside
    // the lattice, so each must get a lattice binding.
    for (double x = 0.5; x < 3.0; x += 0.5) {
        for (int k = 0; k < 8; ++k) {
            const double a = k * 0.8;
            const C_POINT p = point(x, 0.7 * std::cos(a), 0.7 * std::sin(a));
            C_POINT_BINDING b;
            ASSERT_EQ(bind_point_to_deform_field(&b, &p, &f.field, 0.0), 0);
            ASSERT_TRUE(frame_is_zero(b.frame)) << x << " " << k;
            EXPECT_GE(b.cross_section, 0);
            // With 16 cross sections there are 15 cells between them, indexed 0 to 14.
            EXPECT_LE(b.cross_section, 14);
            EXPECT_GE(b.u, 0.0);
            EXPECT_LE(b.u, 1.0);
            EXPECT_GE(b.v, 0.0);
            EXPECT_LE(b.v, 1.0);
            // The cell point lies on the ray from the spline point through the point, and
            // the lattice offset runs along that ray, out past the cell point.
            C_POINT on_spline, cell;
            // The spline point is recovered as the point minus its offset.
            subtract_vector_from_point(&on_spline, &p, &b.offset);
            get_cell_point(&cell, &f.field, b.radial_line, b.cross_section, b.u, b.v);
            C_VECTOR towards, to_cell, c;
            subtract_points(&towards, &p, &on_spline);
            normalize_vector(&towards, &towards);
            subtract_points(&to_cell, &cell, &on_spline);
            // A zero cross product means the cell point lies on the line through the spline point
            // and the point.
            cross_product(&c, &to_cell, &towards);
            EXPECT_NEAR(vector_length(&c), 0.0, 1e-6) << x << " " << k;
            cross_product(&c, &b.lattice_offset, &towards);
            EXPECT_NEAR(vector_length(&c), 0.0, 1e-6) << x << " " << k;
            // The lattice offset's projection on the ray must reach at least as far as the cell
            // point.
            EXPECT_GE(dot_product(&b.lattice_offset, &towards), vector_length(&to_cell) - 1e-9) << x << " " << k;
        }
    }
}

class CellWalk : public testing::Test {
protected:
    CellWalk() : f(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4)
    {
        std::memset(&b, 0, sizeof b);
        frame.spline_param = 0.5;
        frame.tangent = vector(1, 0, 0);
        frame.normal = vector(0, 1, 0);
        frame.binormal = vector(0, 0, 1);
    }
    TestField f;
    C_POINT_BINDING b;
    C_FRAME frame;
};

TEST_F(CellWalk, MovesAlongTheSplineAndAroundIt)
{
    ASSERT_EQ(f.code, 0);
    // Started at spline param 0.2 (cell 1), the ray leaves the spline at x = 2.5 (cell 5).
    C_POINT origin = point(2.5, 0, 0);
    C_VECTOR up = vector(0, 1, 0.2);
    EXPECT_EQ(walk_to_binding_cell(&b, &f.field, 0.2, &origin, &up, &frame), 0);
    EXPECT_EQ(b.cross_section, 5);
    EXPECT_EQ(b.radial_line, 0);
    EXPECT_NEAR(b.v, 2.5 * 7 / 3 - 5, TOL);
    EXPECT_NEAR(b.u, 1.0 / 6, TOL);
    EXPECT_TRUE(frame_is_zero(b.frame));

    // Started on line 0, the ray crosses the chord of line 1 a third of the way along.
    origin = point(1.5, 0, 0);
    C_VECTOR back_up = vector(0, -0.5, 1);
    std::memset(&b, 0, sizeof b);
    // Spline param 0.5 starts the walk in cross section 3 (0.5*7 = 3.5), hence v = 0.5.
    EXPECT_EQ(walk_to_binding_cell(&b, &f.field, 0.5, &origin, &back_up, &frame), 0);
    EXPECT_EQ(b.radial_line, 1);
    EXPECT_EQ(b.cross_section, 3);
    EXPECT_NEAR(b.u, 1.0 / 3, TOL);
    EXPECT_NEAR(b.v, 0.5, TOL);
}

TEST_F(CellWalk, LeavingTheLatticeFallsBackToTheFrame)
{
    ASSERT_EQ(f.code, 0);
    const C_POINT origin = point(3.5, 0, 0);
    const C_VECTOR down = vector(0, -1, -0.2);
    // A non-zero line and u are preset so the reset to zero on the fallback can be seen.
    b.radial_line = 2;
    b.u = 0.7;
    // The start param 0.9995 is near the end and the origin lies past the chain's end at x = 3.
    EXPECT_EQ(walk_to_binding_cell(&b, &f.field, 0.9995, &origin, &down, &frame), 0);
    EXPECT_TRUE(frames_equal(&b.frame, &frame, 1));
    EXPECT_EQ(b.radial_line, 0);
    EXPECT_EQ(b.cross_section, 0);
    EXPECT_EQ(b.u, 0.0);
    EXPECT_EQ(b.v, 0.0);
}

TEST_F(CellWalk, GivesUpAtTheHundredthMove)
{
    ASSERT_EQ(f.code, 0);
    // The ray points away from line 0's cells while their plane lies behind it, inside
    // the cell: the walk stays put until it gives up.
    const C_POINT origin = point(1.5, 0, 0);
    const C_VECTOR away = vector(0, -1, -1);
    b.u = 0.25;
    EXPECT_EQ(walk_to_binding_cell(&b, &f.field, 0.5, &origin, &away, &frame), CELL_WALK_LIMIT_ERROR);
    EXPECT_EQ(b.cross_section, 3);
    EXPECT_EQ(b.radial_line, 0);
    EXPECT_EQ(b.u, 0.25);
    EXPECT_TRUE(frame_is_zero(b.frame));
}

TEST(BindPoints, WholeTableIsPointMajorAndMapsPointsOnce)
{
    TestField straight(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    TestField bent(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 16, 8);
    ASSERT_EQ(straight.code, 0);
    ASSERT_EQ(bent.code, 0);
    Ostreval_Cylinder fields[2] = {straight.field, bent.field};
    const C_POINT points[3] = {point(0.5, 1, 0), point(1.5, 0.2, -0.4), point(2.5, -0.3, 0.3)};
    C_AFFINE_TRANSFORMATION matrix;
    std::memset(&matrix, 0, sizeof matrix);
    matrix.matrix.matrix[1] = -1.0;  // a quarter turn about z, then a shift
    matrix.matrix.matrix[3] = 1.0;
    matrix.matrix.matrix[8] = 1.0;
    matrix.translation = vector(1, 0, 0);

    // Three points times two fields; the table is point-major, so point i and field j are at i*2 +
    // j.
    C_POINT_BINDING table[6];
    ASSERT_EQ(bind_points_to_deform_fields(table, points, 3, fields, 2, &matrix), 0);
    for (int i = 0; i < 3; ++i) {
        C_POINT q;
        // Expected bindings use the transformed point, so the table must bind the matrix applied
        // to each point.
        transform_point(&q, &matrix, &points[i]);
        for (int j = 0; j < 2; ++j) {
            C_POINT_BINDING expected;
            bind_point_to_deform_field(&expected, &q, &fields[j], 0.0);
            EXPECT_TRUE(same_binding(table[i * 2 + j], expected)) << i << " " << j;
        }
    }
}

// Points round and beyond the bent chain (some past its ends, so both binding kinds occur).
std::vector<C_POINT> points_round_the_bent_chain(int count)
{
    std::vector<C_POINT> points;
    for (int i = 0; i < count; ++i) {
        // x runs from -0.5 to just under 3.5, and r runs from 0.2 to 1.784 in steps chosen by
        // (i*37) % 100.
        const double x = -0.5 + 4.0 * i / count, a = 2.399963 * i, r = 0.2 + 1.6 * ((i * 37) % 100) / 100.0;
        points.push_back(point(x, r * std::cos(a), r * std::sin(a)));
    }
    return points;
}

TEST(BindPoints, ParallelBindEqualsTheSerialOne)
{
    TestField straight(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    TestField bent(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 16, 8);
    ASSERT_EQ(straight.code, 0);
    ASSERT_EQ(bent.code, 0);
    // The fields are in the opposite order from the previous test, with bent first.
    Ostreval_Cylinder fields[2] = {bent.field, straight.field};
    const std::vector<C_POINT> points = points_round_the_bent_chain(3000);
    const int n = static_cast<int>(points.size());
    C_AFFINE_TRANSFORMATION matrix;
    std::memset(&matrix, 0, sizeof matrix);
    for (int i = 0; i < 3; ++i) matrix.matrix.matrix[4 * i] = 1.0;
    matrix.translation = vector(0.1, -0.05, 0.02);
    std::vector<C_POINT_BINDING> parallel(2 * n), serial(2 * n);
    // Different fills mean byte equality only holds if both binds write every byte of every
    // record.
    std::memset(parallel.data(), 0xab, parallel.size() * sizeof(C_POINT_BINDING));
    std::memset(serial.data(), 0xcd, serial.size() * sizeof(C_POINT_BINDING));
    ASSERT_EQ(bind_points_to_deform_fields(parallel.data(), points.data(), n, fields, 2, &matrix), 0);
    ASSERT_EQ(bind_points_to_deform_fields_serial(serial.data(), points.data(), n, fields, 2, &matrix), 0);
    // The count must lie strictly between 0 and 2n, so both kinds of binding are compared.
    int frame_bindings = 0;
    for (int k = 0; k < 2 * n; ++k) {
        ASSERT_TRUE(same_binding(parallel[k], serial[k])) << k;
        frame_bindings += !frame_is_zero(serial[k].frame);
    }
    EXPECT_GT(frame_bindings, 0);
    EXPECT_LT(frame_bindings, 2 * n);
}

TEST(BindPoints, AMissingPointCacheIsBuiltOnceBeforeTheTasksRun)
{
    // The tasks would otherwise each find the cache missing and build it at once: one
    // thread's cache freed under another's reads. The table equals a bind with the cache.
    TestField with_cache(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 16, 8);
    TestField without(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 16, 8);
    ASSERT_EQ(with_cache.code, 0);
    ASSERT_EQ(without.code, 0);
    C_PIECEWISE_SPLINE* spline = without.field.spline;
    // The spline still asks for cached points, so the bind has to rebuild the cache it finds
    // missing.
    ASSERT_NE(spline->cache_points, 0);
    owned_array_free(spline->point_cache);
    spline->point_cache = nullptr;
    const std::vector<C_POINT> points = points_round_the_bent_chain(2000);
    const int n = static_cast<int>(points.size());
    C_AFFINE_TRANSFORMATION identity;
    std::memset(&identity, 0, sizeof identity);
    for (int i = 0; i < 3; ++i) identity.matrix.matrix[4 * i] = 1.0;
    std::vector<C_POINT_BINDING> a(n), b(n);
    ASSERT_EQ(bind_points_to_deform_fields(a.data(), points.data(), n, &without.field, 1, &identity), 0);
    // The parallel bind leaves the rebuilt cache in place.
    ASSERT_NE(spline->point_cache, nullptr);
    ASSERT_EQ(bind_points_to_deform_fields_serial(b.data(), points.data(), n, &with_cache.field, 1, &identity), 0);
    for (int k = 0; k < n; ++k) ASSERT_TRUE(same_binding(a[k], b[k])) << k;
}

// Three points, two fields: field 0 belongs to influence 0, field 1 to influence 2.
TEST(RebindPoints, OnlyMovedPointsAndFlaggedFieldsChange)
{
    TestField straight(fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 4);
    TestField bent(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs(), 1.5, 16, 8);
    ASSERT_EQ(straight.code, 0);
    ASSERT_EQ(bent.code, 0);
    Ostreval_Cylinder fields[2] = {straight.field, bent.field};
    // Field j reads its flag at field_influence[j], so field 1 reads flags[2], and flags[1]
    // belongs to no field.
    const int32_t field_influence[2] = {0, 2};
    C_AFFINE_TRANSFORMATION shift;
    std::memset(&shift, 0, sizeof shift);
    for (int i = 0; i < 3; ++i) shift.matrix.matrix[4 * i] = 1.0;
    shift.translation = vector(0.25, 0, 0);

    const C_POINT old_points[3] = {point(0.5, 1, 0), point(1.5, 0.2, -0.4), point(2.5, -0.3, 0.3)};
    C_POINT points[3] = {old_points[0], old_points[1], old_points[2]};
    points[1].y += 0.5;        // moved
    points[2].x += 0.5e-7;     // within the tolerance: unmoved

    // The old table carries marks a real rebind would never produce, so copies show.
    C_POINT_BINDING old_table[6];
    // A twist of 100 + k tags each old record, so a record copied rather than rebound can be
    // identified.
    for (int k = 0; k < 6; ++k) {
        std::memset(&old_table[k], 0, sizeof old_table[k]);
        old_table[k].twist = 100.0 + k;
    }
    const double inf = INFINITY;
    struct Flags {
        int16_t flags[3];
    } runs[] = {{{0, 0, 0}}, {{0, 1, 1}}, {{1, 0, 0}}};
    for (const Flags& run : runs) {
        C_POINT cached[6];
        // Each cached slot holds a distinct finite point, so cleared slots, which become infinite,
        // stand apart from untouched ones.
        for (int k = 0; k < 6; ++k) cached[k] = point(k, k, k);
        C_POINT_BINDING table[6];
        std::memset(table, 0, sizeof table);
        ASSERT_EQ(rebind_points_to_deform_fields(table, old_table, points, 3, fields, 2, &shift, run.flags, old_points,
                                                 cached, field_influence),
                  0);
        for (int i = 0; i < 3; ++i) {
            C_POINT q;
            transform_point(&q, &shift, &points[i]);
            for (int j = 0; j < 2; ++j) {
                // A record is rebound when its point moved, which here is only point 1, or when
                // its field's influence is flagged; otherwise the old record is copied.
                const bool rebinds = i == 1 || run.flags[field_influence[j]];
                C_POINT_BINDING expected = old_table[i * 2 + j];
                if (rebinds) bind_point_to_deform_field(&expected, &q, &fields[j], 0.0);
                EXPECT_TRUE(same_binding(table[i * 2 + j], expected)) << i << " " << j;
                // Cached positions are field-major: field j, point i at j * 3 + i.
                const bool cleared = i == 1 || run.flags[field_influence[j]];
                const C_POINT& c = cached[j * 3 + i];
                EXPECT_EQ(is_point_infinite(&c), cleared ? 1 : 0) << i << " " << j;
                // A cleared slot has x equal to infinity, and an untouched slot keeps its fill
                // value j*3 + i.
                EXPECT_EQ(c.x, cleared ? inf : j * 3 + i);
            }
        }
    }
}

}  // namespace
