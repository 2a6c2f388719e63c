/*
 * Tests the composed deform-field build: lattice placement, relaxation, optional curvature
 * correction (volume gain above zero) and optional subdivision. Its output is checked node for
 * node against the same core steps run by hand. The tests also check that bad radii and oversized
 * counts are refused before any building, always leaving an empty record the caller can release.
 * BuiltField owns each composed result and HandBuilt owns the hand-run intermediates. The
 * remaining tests cover the sample-count, settings-clamp, published-section and placement helpers.
 */
#include "deform/field/DeformFieldBuild.h"

#include "core/deform_field_curvature.h"
#include "core/deform_field_relax.h"
#include "core/spline_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using fixtures::TestSpline;

// A published field as the node holds it: released with free_deform_field, then free.
struct BuiltField {
    // Runs even after a failed build, because the tests expect the build to hand back a non-null
    // record with null bindings whenever it fails.
    ~BuiltField()
    {
        if (field != nullptr) {
            free_deform_field(field);
            std::free(field);
        }
    }
    Ostreval_Cylinder* field = nullptr;
};

// The same steps run by hand on the core, to compare the composed build against.
struct HandBuilt {
    // The constants match the composed calls below (radius 0.5, 6 radial lines, even spacing, 20
    // relaxation steps, correction arguments 4, 4, 1.0, 12.0), so exact equality of offsets is
    // expected. Correction edits relaxed in place; subdivision reads it into a separate record.
    HandBuilt(C_PIECEWISE_SPLINE* spline, int sections, int volumeGain, int subdivisions)
    {
        init_deform_field(&lattice);
        init_deform_field(&relaxed);
        init_deform_field(&subdivided);
        EXPECT_EQ(build_deform_field_lattice(&lattice, spline, 0.5, sections, 6, 1, nullptr), 0);
        EXPECT_EQ(relax_deform_field(&relaxed, &lattice, 20, 1, 0.261799388, 1.0), 0);
        if (volumeGain > 0) {
            EXPECT_EQ(correct_deform_field_curvature(&relaxed, volumeGain, 4, 4, 1.0, 12.0), 0);
        }
        published = &relaxed;
        if (subdivisions > 1) {
            EXPECT_EQ(subdivide_deform_field(&subdivided, &relaxed, subdivisions, 1, nullptr), 0);
            published = &subdivided;
        }
    }
    // All three records were initialised first, so subdivided can be released here even when no
    // subdivision ran.
    ~HandBuilt()
    {
        free_deform_field_bindings(&relaxed);
        free_deform_field(&lattice);
        free_deform_field(&subdivided);
    }
    Ostreval_Cylinder lattice, relaxed, subdivided;
    // Non-owning; points into relaxed or subdivided and is valid only while this object lives.
    Ostreval_Cylinder* published;
};

TEST(BuildDeformField, ComposesLatticeRelaxationCorrectionAndSubdivision)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    struct Case {
        int volumeGain;
        int subdivisions;
        int expectedSections;
    };
    // With more than one subdivision, each of the 11 gaps between 12 sections is split: 11 × 3 + 1
    // = 34 and 11 × 2 + 1 = 23.
    for (const Case& c : {Case{0, 1, 12}, Case{40, 1, 12}, Case{40, 3, 34}, Case{0, 2, 23}}) {
        const std::string at = "volume gain " + std::to_string(c.volumeGain) + ", subdivisions " +
                               std::to_string(c.subdivisions);
        BuiltField built;
        // The null pointer after the section params is the one argument HandBuilt does not mirror;
        // all others line up with its calls.
        ASSERT_EQ(build_deform_field(&built.field, &chain.spline, 0.5, 12, 6, 1, nullptr, nullptr, 20, c.volumeGain,
                                     4, 4, 1.0, 12.0, c.subdivisions, TWIST_INTERPOLATION_LINEAR),
                  0)
            << at;
        const Ostreval_Cylinder& f = *built.field;
        EXPECT_EQ(f.cross_sections, c.expectedSections) << at;
        EXPECT_EQ(f.radial_sections, 6) << at;
        EXPECT_EQ(f.spline, &chain.spline) << at;
        EXPECT_EQ(f.twist_interpolation_type, TWIST_INTERPOLATION_LINEAR) << at;
        ASSERT_NE(f.joint_twist_spline.beziers, nullptr) << at;

        // Built after the composed field so both runs start from the same spline state.
        HandBuilt hand(&chain.spline, 12, c.volumeGain, c.subdivisions);
        // Guards the loop below, which indexes the hand-built bindings with the composed field's
        // node count.
        ASSERT_EQ(hand.published->cross_sections, f.cross_sections) << at;
        for (int i = 0; i < get_lattice_node_count(&f); ++i) {
            EXPECT_EQ(f.bindings[i].offset.x, hand.published->bindings[i].offset.x) << at << " node " << i;
            EXPECT_EQ(f.bindings[i].offset.y, hand.published->bindings[i].offset.y) << at << " node " << i;
            EXPECT_EQ(f.bindings[i].offset.z, hand.published->bindings[i].offset.z) << at << " node " << i;
        }
        double twist = 0.0;
        // Only the return code is checked; the twist value itself is not compared.
        EXPECT_EQ(get_deform_field_twist(&twist, &f, 1.0, 0.5), 0) << at;
    }
}

TEST(BuildDeformField, CurvatureCorrectionChangesTheBentField)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    BuiltField plain, corrected;
    // The two builds differ only in volume gain (0 against 40), so any node movement comes from
    // curvature correction.
    ASSERT_EQ(build_deform_field(&plain.field, &chain.spline, 0.8, 40, 8, 1, nullptr, nullptr, 20, 0, 4, 4, 1.0,
                                 12.0, 1, 0),
              0);
    ASSERT_EQ(build_deform_field(&corrected.field, &chain.spline, 0.8, 40, 8, 1, nullptr, nullptr, 20, 40, 4, 4,
                                 1.0, 12.0, 1, 0),
              0);
    double moved = 0.0;
    for (int i = 0; i < get_lattice_node_count(plain.field); ++i) {
        const C_VECTOR& a = plain.field->bindings[i].offset;
        const C_VECTOR& b = corrected.field->bindings[i].offset;
        // Keeps the largest per-node sum of absolute coordinate differences.
        moved = std::max(moved, std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z));
    }
    EXPECT_GT(moved, 1e-6);
}

// Failures at each step leave a record the caller can release like a published one; the
// sanitizer build checks that nothing is freed twice, freed from garbage, or leaked.
TEST(BuildDeformField, FailuresLeaveAnEmptyRecordAndReleaseTheIntermediates)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    // Eight explicit section params, used only by the uneven-spacing case.
    const double params[8] = {0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 2};
    struct Case {
        const char* what;
        C_PIECEWISE_SPLINE* spline;
        int radial;
        int evenly;
        const double* sections;
        int subdivisions;
        int code;
    };
    for (const Case& c : {Case{"no spline", nullptr, 6, 1, nullptr, 1, MISSING_DATA_ERROR},
                          Case{"no radial lines", &chain.spline, 0, 1, nullptr, 1, PARAMETER_OUT_OF_RANGE_ERROR},
                          // The subdivision's own lattice needs the bind params it was not given.
                          Case{"subdivision without bind params", &chain.spline, 6, 0, params, 2,
                               MISSING_DATA_ERROR}}) {
        BuiltField built;
        EXPECT_EQ(build_deform_field(&built.field, c.spline, 0.5, 8, c.radial, c.evenly, c.sections, nullptr, 20, 40,
                                     4, 4, 1.0, 12.0, c.subdivisions, 0),
                  c.code)
            << c.what;
        // Stops before dereferencing the record if the build handed back none.
        ASSERT_NE(built.field, nullptr) << c.what;
        EXPECT_EQ(built.field->bindings, nullptr) << c.what;
        EXPECT_EQ(built.field->joint_twist_spline.beziers, nullptr) << c.what;
    }
}

// What the node refuses, the C-ABI build refuses before building anything: radii at which no
// lattice can be placed (26), and counts above the node's work maximums (3).
TEST(BuildDeformField, RadiiAndWorkTheNodeRefusesAreRefused)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double radius;
        int radial;
        int spread;
        int volumeGain;
        int thresholdSpread;
        int subdivisions;
        int code;
    };
    // Every non-finite or non-positive radius gives ZERO_RADIUS_ERROR. Each remaining case pushes
    // one count (spread, volume gain, threshold spread, radial lines, subdivisions) past its
    // maximum. Subdivisions of 64 appear in the next test as within the maximums, so 65 is the
    // smallest refused here.
    const Case cases[] = {
        {0.0, 6, 20, 40, 4, 1, ZERO_RADIUS_ERROR},
        {-1.0, 6, 20, 40, 4, 1, ZERO_RADIUS_ERROR},
        {std::nan(""), 6, 20, 40, 4, 1, ZERO_RADIUS_ERROR},
        {inf, 6, 20, 40, 4, 1, ZERO_RADIUS_ERROR},
        {-inf, 6, 20, 40, 4, 1, ZERO_RADIUS_ERROR},
        {0.5, 6, 2147483647, 40, 4, 1, PARAMETER_OUT_OF_RANGE_ERROR},
        {0.5, 6, 20, 2147483647, 4, 1, PARAMETER_OUT_OF_RANGE_ERROR},
        {0.5, 6, 20, 40, 1000000, 1, PARAMETER_OUT_OF_RANGE_ERROR},
        {0.5, 100000, 20, 40, 4, 1, PARAMETER_OUT_OF_RANGE_ERROR},
        {0.5, 6, 20, 40, 4, 65, PARAMETER_OUT_OF_RANGE_ERROR},
    };
    for (const Case& c : cases) {
        BuiltField built;
        EXPECT_EQ(build_deform_field(&built.field, &chain.spline, c.radius, 8, c.radial, 1, nullptr, nullptr, c.spread,
                                     c.volumeGain, 4, c.thresholdSpread, 1.0, 12.0, c.subdivisions, 0),
                  c.code)
            << "radius " << c.radius << ", radial " << c.radial << ", spread " << c.spread;
        ASSERT_NE(built.field, nullptr);
        EXPECT_EQ(built.field->bindings, nullptr);
        EXPECT_EQ(built.field->joint_twist_spline.beziers, nullptr);
    }
}

// Sizes whose products wrap in 32 bits (the base lattice, or the subdivided one), and sizes
// within every maximum that together are over the node's work budget.
TEST(BuildDeformField, LatticesBeyondTheNodeBoundAreRefused)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    struct Case {
        int sections;
        int radial;
        int subdivisions;
    };
    // 5120 × 838861 = 4,294,968,320, just past 2^32. For 16 sections and 286331154 subdivisions,
    // 286331154 × 15 + 1 = 4,294,967,311 sections, which also wraps. The last three cases stay
    // within each maximum.
    for (const Case& c : {Case{5120, 838861, 1}, Case{16, 8, 286331154}, Case{5120, 64, 52}, Case{2000, 256, 1},
                          Case{1000, 64, 64}}) {
        BuiltField built;
        EXPECT_EQ(build_deform_field(&built.field, &chain.spline, 0.5, c.sections, c.radial, 1, nullptr, nullptr, 20,
                                     40, 4, 4, 1.0, 12.0, c.subdivisions, 0),
                  PARAMETER_OUT_OF_RANGE_ERROR)
            << c.sections << " x " << c.radial << " / " << c.subdivisions;
        ASSERT_NE(built.field, nullptr);
        EXPECT_EQ(built.field->bindings, nullptr);
    }

    // The core's subdivision refuses on its own as well.
    HandBuilt field(&chain.spline, 16, 0, 1);
    Ostreval_Cylinder subdivided;
    init_deform_field(&subdivided);
    // The core's subdivision must refuse the wrapping count without allocating, so bindings stay
    // null.
    EXPECT_EQ(subdivide_deform_field(&subdivided, field.published, 286331154, 1, nullptr), PARAMETER_OUT_OF_RANGE_ERROR);
    EXPECT_EQ(subdivided.bindings, nullptr);
    // The result equals the 64-bit value, so publishedCrossSections does not wrap where the 32-bit
    // product would.
    EXPECT_EQ(publishedCrossSections(16, 286331154), 286331154LL * 15 + 1);
    EXPECT_EQ(publishedCrossSections(16, 1), 16);
}

TEST(BindModeSampleCount, FollowsLengthWithinBounds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double length, density, radius;
        int expected;
    };
    // The expected counts follow length × density / radius × 5, truncated: 3 × 1 / 1 × 5 = 15, and
    // 3 × 2 / 0.5 × 5 = 60. For 2.99, 14.95 becomes 14. Results are then held between 8 and 5120,
    // and NaN input falls to 8.
    for (const Case& c : {Case{3.0, 1.0, 1.0, 15}, Case{3.0, 2.0, 0.5, 60}, Case{2.99, 1.0, 1.0, 14},
                          Case{0.1, 1.0, 1.0, 8}, Case{1000.0, 1.0, 0.5, 5120},
                          // Tiny radii overflow an int before the bounds apply.
                          Case{3.0, 1.0, 1e-300, 5120}, Case{3.0, 1.0, -1e-300, 8}, Case{nan, 1.0, 1.0, 8},
                          Case{3.0, 1.0, nan, 8}}) {
        EXPECT_EQ(bindModeSampleCount(c.length, c.density, c.radius), c.expected)
            << c.length << " " << c.density << " " << c.radius;
    }
}

TEST(DeformFieldSettings, ValuesBelowTheLimitsAreRaisedToThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Field order, as the checks below read it: volume gain, volume gain spread, threshold spread,
    // radial samples, spread, subdivisions, radius, density factor, lower and upper thresholds.
    // The last two values are not checked.
    DeformFieldSettings s = {-1, -2, 0, 1, -5, 0, 0.0, nan, 0.5, -3.0, true, 7};
    clampDeformFieldSettings(&s);
    EXPECT_EQ(s.volumeGain, 0);
    EXPECT_EQ(s.volumeGainSpread, 0);
    EXPECT_EQ(s.volumeGainThresholdSpread, 3);
    EXPECT_EQ(s.radialSamples, 3);
    EXPECT_EQ(s.spread, -5);  // no limit
    EXPECT_EQ(s.subdivisions, 1);
    EXPECT_EQ(s.radius, 0.0);  // reported by the caller, not mended
    // A NaN density factor is raised to the 0.1 limit, since NaN compares below nothing.
    EXPECT_EQ(s.longitudinalDensityFactor, 0.1);
    EXPECT_EQ(s.lowerVolumeGainThreshold, 1.0);
    // An upper threshold of -3.0 also ends at 1.0, the same as the raised lower one.
    EXPECT_EQ(s.upperVolumeGainThreshold, 1.0);

    // Values at or above every limit must pass through unchanged.
    DeformFieldSettings within = {40, 4, 4, 8, 20, 2, 1.0, 1.0, 1.0, 12.0, false, 1};
    DeformFieldSettings kept = within;
    clampDeformFieldSettings(&kept);
    EXPECT_EQ(kept.volumeGain, within.volumeGain);
    EXPECT_EQ(kept.volumeGainSpread, within.volumeGainSpread);
    EXPECT_EQ(kept.volumeGainThresholdSpread, within.volumeGainThresholdSpread);
    EXPECT_EQ(kept.radialSamples, within.radialSamples);
    EXPECT_EQ(kept.subdivisions, within.subdivisions);
    EXPECT_EQ(kept.longitudinalDensityFactor, within.longitudinalDensityFactor);
    EXPECT_EQ(kept.lowerVolumeGainThreshold, within.lowerVolumeGainThreshold);
    EXPECT_EQ(kept.upperVolumeGainThreshold, within.upperVolumeGainThreshold);
}

TEST(DeformFieldPlacement, CarriesTheBuiltPlacementToTheCurrentOne)
{
    // Built under a quarter turn about z plus a shift; now under a different turn and shift.
    TestSpline built(fixtures::straight_chain_beziers(2.0), fixtures::straight_chain_cvs());
    TestSpline current(fixtures::straight_chain_beziers(2.0), fixtures::straight_chain_cvs());
    const C_AFFINE_TRANSFORMATION w1 = {{{0, -1, 0, 1, 0, 0, 0, 0, 1}}, {1, 2, 3}};
    const C_AFFINE_TRANSFORMATION w2 = {{{1, 0, 0, 0, 0, -1, 0, 1, 0}}, {-4, 0, 5}};
    built.spline.world_matrix = w1;
    // Each spline's inverse matrix is set from its own world matrix, so the placement sees a
    // consistent pair whichever it reads.
    invert_affine_transformation(&built.spline.inverse_world_matrix, &w1);
    current.spline.world_matrix = w2;
    invert_affine_transformation(&current.spline.inverse_world_matrix, &w2);

    C_AFFINE_TRANSFORMATION placement;
    // The expected placement carries a point from its built world position to its current one,
    // i.e. w2 applied after the inverse of w1.
    deformFieldPlacement(&placement, &built.spline, &current.spline);
    const C_POINT local = fixtures::point(0.5, -1.5, 2.0);
    C_POINT inBuilt, placed, inCurrent;
    transform_point(&inBuilt, &w1, &local);
    transform_point(&placed, &placement, &inBuilt);
    transform_point(&inCurrent, &w2, &local);
    // Only rounding separates the two paths, hence the 1e-12 tolerance.
    EXPECT_NEAR(placed.x, inCurrent.x, 1e-12);
    EXPECT_NEAR(placed.y, inCurrent.y, 1e-12);
    EXPECT_NEAR(placed.z, inCurrent.z, 1e-12);
}

}  // namespace
