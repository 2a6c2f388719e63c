/*
 * Tests the deform-field record's lifecycle, its lattice building, the twist lookup and the text
 * dump. Each test builds a spline from fixture Bezier segments and joint CVs through TestSpline
 * and checks its code. It then builds a lattice of cross_sections by radial_sections nodes into an
 * Ostreval_Cylinder. Nodes are stored line by line, so node c of radial line l sits at index c + l
 * * cross_sections. A record must be started with init_deform_field and released with
 * free_deform_field, and TestField pairs the two for most tests.
 */
#include "deform_field.h"

#include "core/spline_fixtures.h"
#include "spline_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using fixtures::TestSpline;

// The quarter turn, in radians, used both as the end twist put into the chain and as the twist
// expected at bone param 1.
const double HALF_PI = 1.5707963267948966;

// A field built around a spline; frees what it owns.
struct TestField {
    // Copying is deleted so that no record is ever freed by two owners.
    TestField() { init_deform_field(&field); }
    ~TestField() { free_deform_field(&field); }
    TestField(const TestField&) = delete;
    TestField& operator=(const TestField&) = delete;
    Ostreval_Cylinder field;
};

// Compares each component within tol and tags any failure with what, so a table row can be told
// apart from the others.
void expect_vector_near(const C_VECTOR& actual, double x, double y, double z, double tol, const std::string& what)
{
    EXPECT_NEAR(actual.x, x, tol) << what;
    EXPECT_NEAR(actual.y, y, tol) << what;
    EXPECT_NEAR(actual.z, z, tol) << what;
}

// Every owned pointer must be null: the bindings, the spline and the Bezier arrays of the three
// derived curves. It is used after frees and after failed builds.
void expect_holds_nothing(const Ostreval_Cylinder& field)
{
    EXPECT_EQ(field.bindings, nullptr);
    EXPECT_EQ(field.spline, nullptr);
    for (const C_PIECEWISE_SPLINE* curve : {&field.bulge_spline, &field.joint_twist_spline, &field.attr_twist_spline})
        EXPECT_EQ(curve->beziers, nullptr);
}

// This test drives the record by hand instead of through TestField, so that each step of the
// lifecycle can be checked on its own.
TEST(DeformFieldRecord, FreshRecordFreesNothingAndStaysReusable)
{
    Ostreval_Cylinder field;
    field.radius = 2.5;
    field.twist_interpolation_type = TWIST_INTERPOLATION_LINEAR;
    init_deform_field(&field);
    EXPECT_EQ(field.radius, 2.5);  // left as the caller set it
    EXPECT_EQ(field.twist_interpolation_type, TWIST_INTERPOLATION_LINEAR);
    free_deform_field(&field);
    // A second free on the same record must find nothing left to release.
    free_deform_field(&field);
    expect_holds_nothing(field);

    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    // Eight evenly spaced cross sections on each of four radial lines gives 8 * 4 = 32 nodes.
    ASSERT_EQ(build_deform_field_lattice(&field, &chain.spline, 2.0, 8, 4, 1, nullptr), 0);
    EXPECT_EQ(get_lattice_node_count(&field), 32);
    // Freeing only the bindings nulls them and leaves the rest for free_deform_field.
    free_deform_field_bindings(&field);
    EXPECT_EQ(field.bindings, nullptr);
    free_deform_field(&field);
    expect_holds_nothing(field);
}

TEST(DeformFieldLattice, StraightChainEvenlySpaced)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField f;
    // The straight chain runs 3 units along x. With radius 2 and 8 evenly spaced sections, section
    // c gets bone param c / 7 and sits at x = 3c / 7. For example, section 7 has bone param 1 and
    // x = 3.
    ASSERT_EQ(build_deform_field_lattice(&f.field, &chain.spline, 2.0, 8, 4, 1, nullptr), 0);
    EXPECT_EQ(f.field.cross_sections, 8);
    EXPECT_EQ(f.field.radial_sections, 4);
    EXPECT_EQ(f.field.radius, 2.0);
    EXPECT_EQ(f.field.spline, &chain.spline);

    const double offsets[4][3] = {{0, 2, 0}, {0, 0, 2}, {0, -2, 0}, {0, 0, -2}};
    double bone_params[8];
    get_cross_section_bone_params(bone_params, &f.field);
    for (int l = 0; l < 4; ++l) {
        double previous_closest = -1.0;
        for (int c = 0; c < 8; ++c) {
            const std::string at = "line " + std::to_string(l) + " section " + std::to_string(c);
            // Node c of line l is at index c + l * 8.
            const C_BINDING& node = f.field.bindings[c + l * 8];
            EXPECT_EQ(node.spline, &chain.spline);
            EXPECT_NEAR(node.bone_param, c / 7.0, 1e-12) << at;
            EXPECT_NEAR(bone_params[c], c / 7.0, 1e-12) << at;
            EXPECT_NEAR(node.base_param, c / 7.0, 1e-6) << at;
            EXPECT_NEAR(node.base_position.x, 3.0 * c / 7.0, 1e-6) << at;
            EXPECT_NEAR(node.base_position.y, 0.0, 1e-12) << at;
            EXPECT_NEAR(node.base_position.z, 0.0, 1e-12) << at;
            expect_vector_near(node.offset, offsets[l][0], offsets[l][1], offsets[l][2], 1e-12, at);
            expect_vector_near(node.original_offset, offsets[l][0], offsets[l][1], offsets[l][2], 1e-12, at);
            expect_vector_near(node.normalized_original_offset, offsets[l][0] / 2, offsets[l][1] / 2,
                               offsets[l][2] / 2, 1e-12, at);
            expect_vector_near(node.frame.tangent, 1, 0, 0, 1e-9, at);
            // The node lies off the spline, so its nearest spline point is its own section's.
            EXPECT_NEAR(node.closest_param, node.base_param, 1e-6) << at;
            // Closest params must rise strictly along each radial line, so no node is matched to
            // an earlier section than its predecessor.
            EXPECT_GT(node.closest_param, previous_closest) << at;
            previous_closest = node.closest_param;
        }
    }
}

TEST(DeformFieldLattice, SectionsAtGivenBoneParams)
{
    TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    const double params[] = {0.0, 0.5, 1.0, 1.25, 2.0};
    TestField f;
    // With evenly_spaced 0, the five sections take their bone params from params as given. Three
    // radial lines give angles 0, 120 and 240 degrees, and the radius is 0.5.
    ASSERT_EQ(build_deform_field_lattice(&f.field, &chain.spline, 0.5, 5, 3, 0, params), 0);
    for (int l = 0; l < 3; ++l) {
        for (int c = 0; c < 5; ++c) {
            const C_BINDING& node = f.field.bindings[c + l * 5];
            EXPECT_EQ(node.bone_param, params[c]);
            EXPECT_EQ(node.base_param, get_spline_param_from_bone_param(&chain.spline, params[c]));
            const double angle = l / 3.0 * 2.0 * M_PI;
            C_VECTOR expected = {0, 0, 0};
            // The expected offset is 0.5 * (cos(angle) * normal + sin(angle) * binormal), taken
            // from the node's own frame one component at a time.
            for (int i = 0; i < 3; ++i)
                (&expected.x)[i] = 0.5 * (std::cos(angle) * (&node.frame.normal.x)[i] +
                                          std::sin(angle) * (&node.frame.binormal.x)[i]);
            expect_vector_near(node.offset, expected.x, expected.y, expected.z, 1e-12, "node");
        }
    }
    // Bone param 1 is the second joint, in the middle of the turn.
    EXPECT_NEAR(f.field.bindings[2].base_param, 0.5, 1e-6);
    // At the middle of the turn the tangent points at 45 degrees between x and y.
    expect_vector_near(f.field.bindings[2].frame.tangent, std::sqrt(0.5), std::sqrt(0.5), 0, 1e-3, "turn");
}

TEST(DeformFieldLattice, FailedBuildLeavesNothingBehind)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    // Three CVs at one place with rising bulge: the bulge curve cannot be fitted.
    std::vector<C_FRAME_DATA> cvs = fixtures::straight_chain_cvs();
    // Three identical joints at param 0.5 are put right after the first CV; the next line gives
    // them bulges 1, 2 and 3.
    cvs.insert(cvs.begin() + 1, 3, fixtures::joint(0.5, fixtures::vector(1, 0, 0), fixtures::vector(0, 1, 0)));
    for (int i = 0; i < 3; ++i) cvs[1 + i].bulge = 1.0 + i;
    TestSpline stacked(fixtures::straight_chain_beziers(3.0), cvs);
    ASSERT_EQ(stacked.code, 0);

    struct Case {
        const char* name;
        C_PIECEWISE_SPLINE* spline;
        int cross_sections;
        int radial_sections;
        int evenly_spaced;
        bool with_params;
        int code;
    };
    const double params[] = {0.0, 1.0};
    // In the first wrapping case, 5120 * 838861 = 4294968320. That is 1024 past 2^32, so a 32-bit
    // count would wrap to 1024. The second case, 4097 * 4096 = 16781312, does not wrap.
    const Case cases[] = {
        {"bulge curve fails", &stacked.spline, 8, 4, 1, false, DEGENERATE_SPLINE_ERROR},
        {"even spacing of one section", &chain.spline, 1, 4, 1, false, PARAMETER_OUT_OF_RANGE_ERROR},
        {"no radial lines", &chain.spline, 2, 0, 0, true, PARAMETER_OUT_OF_RANGE_ERROR},
        {"no section params", &chain.spline, 2, 4, 0, false, MISSING_DATA_ERROR},
        // Node counts that wrap in 32 bits, or merely exceed the bound, are refused up front.
        {"node count past 2^32", &chain.spline, 5120, 838861, 1, false, PARAMETER_OUT_OF_RANGE_ERROR},
        {"node count past the bound", &chain.spline, 4097, 4096, 1, false, PARAMETER_OUT_OF_RANGE_ERROR},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one failure from affecting the next.
        TestField f;
        EXPECT_EQ(build_deform_field_lattice(&f.field, c.spline, 2.0, c.cross_sections, c.radial_sections,
                                             c.evenly_spaced, c.with_params ? params : nullptr),
                  c.code)
            << c.name;
        expect_holds_nothing(f.field);
        EXPECT_EQ(get_lattice_node_count(&f.field), 0) << c.name;
        // The record is reusable after the failure.
        EXPECT_EQ(build_deform_field_lattice(&f.field, &chain.spline, 2.0, 2, 4, 0, params), 0) << c.name;
    }
}

TEST(DeformFieldLattice, ZeroRadiusKeepsUnitDirections)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField f;
    // With radius 0, every offset is exactly zero; a tolerance of 0.0 is used for it.
    ASSERT_EQ(build_deform_field_lattice(&f.field, &chain.spline, 0.0, 8, 4, 1, nullptr), 0);
    const C_BINDING& node = f.field.bindings[8];  // line 1, towards the binormal
    expect_vector_near(node.offset, 0, 0, 0, 0.0, "offset");
    expect_vector_near(node.normalized_original_offset, 0, 0, 1, 1e-12, "direction");
}

// The end of the chain is twisted by a quarter turn, either by its twist attribute or by its
// joint's frame; both twist interpolations spread it evenly along the chain.
TEST(DeformFieldTwist, QuarterTurnAtTheEnd)
{
    struct Case {
        const char* name;
        double end_twist;
        double end_frame_twist;
        int interpolation;
    };
    const Case cases[] = {
        {"attribute, Spline", HALF_PI, 0.0, TWIST_INTERPOLATION_SPLINE},
        {"attribute, Linear", HALF_PI, 0.0, TWIST_INTERPOLATION_LINEAR},
        {"joint frame, Spline", 0.0, HALF_PI, TWIST_INTERPOLATION_SPLINE},
        {"joint frame, Linear", 0.0, HALF_PI, TWIST_INTERPOLATION_LINEAR},
    };
    for (const Case& c : cases) {
        TestSpline chain(fixtures::straight_chain_beziers(3.0),
                         fixtures::straight_chain_cvs(c.end_twist, c.end_frame_twist));
        ASSERT_EQ(chain.code, 0) << c.name;
        TestField f;
        // The same quarter turn, whether it comes from the attribute or from the joint frame, must
        // give twists of 0, pi/4 and pi/2 at bone params 0, 0.5 and 1.
        ASSERT_EQ(build_deform_field_lattice(&f.field, &chain.spline, 2.0, 8, 4, 1, nullptr), 0) << c.name;
        // The interpolation type is set after the build, so the twist lookup reads it when called
        // rather than at build time.
        f.field.twist_interpolation_type = c.interpolation;
        const double bone_params[] = {0.0, 0.5, 1.0};
        const double expected[] = {0.0, HALF_PI / 2, HALF_PI};
        for (int i = 0; i < 3; ++i) {
            const double s = get_spline_param_from_bone_param(&chain.spline, bone_params[i]);
            double twist = -1.0;
            ASSERT_EQ(get_deform_field_twist(&twist, &f.field, bone_params[i], s), 0) << c.name << " " << i;
            EXPECT_NEAR(twist, expected[i], 1e-4) << c.name << " at bone param " << bone_params[i];
            double exact = -1.0;
            // The variant with both options 0 must agree with the plain lookup within the same
            // 1e-4.
            ASSERT_EQ(get_deform_field_twist_with_options(&exact, &f.field, bone_params[i], s, 0, 0), 0);
            EXPECT_NEAR(exact, expected[i], 1e-4) << c.name << " exact, at bone param " << bone_params[i];
        }
    }
}

TEST(DeformFieldTwist, PlacesOutsideTheChainAreReported)
{
    // The chain's CVs start a fifth of the way along the spline.
    std::vector<C_FRAME_DATA> cvs = fixtures::straight_chain_cvs(HALF_PI);
    // The CV's own param and its frame's spline_param are moved together, so spline params below
    // 0.2 fall before the chain.
    cvs[0].param = cvs[0].frame.spline_param = 0.2;
    TestSpline chain(fixtures::straight_chain_beziers(3.0), cvs);
    ASSERT_EQ(chain.code, 0);
    TestField f;
    ASSERT_EQ(build_deform_field_lattice(&f.field, &chain.spline, 2.0, 8, 4, 1, nullptr), 0);
    struct Case {
        int interpolation;
        double spline_param;
        int code;
    };
    // Before the chain, spline interpolation fails to converge, while linear interpolation reports
    // the range. Inside the chain, at 0.6, the lookup succeeds.
    const Case cases[] = {
        {TWIST_INTERPOLATION_SPLINE, 0.1, CONVERGENCE_ERROR},
        {TWIST_INTERPOLATION_LINEAR, 0.1, PARAMETER_OUT_OF_RANGE_ERROR},
        // The joints' share is 0 at the very start, but the CVs' twist is not known there.
        {TWIST_INTERPOLATION_LINEAR, 0.0, PARAMETER_OUT_OF_RANGE_ERROR},
        {TWIST_INTERPOLATION_SPLINE, 0.6, 0},
    };
    for (const Case& c : cases) {
        f.field.twist_interpolation_type = c.interpolation;
        double twist = 0.0;
        // The bone param is derived from the spline param, so both arguments name the same place
        // on the chain.
        EXPECT_EQ(get_deform_field_twist(&twist, &f.field, get_bone_param_from_spline_param(&chain.spline, c.spline_param),
                                         c.spline_param),
                  c.code)
            << c.interpolation << " at " << c.spline_param;
    }
}

TEST(DeformFieldDump, WritesRecordAndNodes)
{
    TestSpline chain(fixtures::straight_chain_beziers(3.0), fixtures::straight_chain_cvs());
    ASSERT_EQ(chain.code, 0);
    TestField f;
    ASSERT_EQ(build_deform_field_lattice(&f.field, &chain.spline, 2.0, 2, 4, 1, nullptr), 0);
    // Type 1 is set only to see it printed as the number written.
    f.field.twist_interpolation_type = 1;
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    print_deform_field(stream, &f.field, "> ");
    // After writing, ftell gives the text's length; rewind then moves back to the start so fread
    // reads it all.
    std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    ASSERT_EQ(std::fread(&text[0], 1, text.size(), stream), text.size());
    std::fclose(stream);

    // rfind from position 0 returning 0 means the text starts with this header. Scalars are
    // printed with six decimals.
    EXPECT_EQ(text.rfind("> radial sections: 4\n> cross sections: 2\n> radius: 2.000000\n"
                         "> twist interpolation type: 1\n> spline:\n>   num_beziers: 1\n",
                         0),
              0u);
    for (const char* line : {"> bulge_spline:\n>   num_beziers: 1\n", "> joint_twist_spline:\n",
                             "> attr_twist_spline:\n", "> bindings:\n>   line 0\n",
                             ">     binding 0 base_position: 0.000000000000 0.000000000000 0.000000000000\n",
                             ">   line 3\n", ">     binding 3 offset: 0.000000000000 0.000000000000 2.000000000000\n",
                             ">     binding 3 frame spline_param: 1.000000\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

}  // namespace
