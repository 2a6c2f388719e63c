#pragma once
// Deform fields around the fixture chains, for the binding and deformation tests and the
// deformation benchmark. TestField owns its chain and its lattice.
#include "deform_field.h"
#include "spline_fixtures.h"

#include <cstring>
#include <vector>

namespace fixtures {

class TestField {
public:
    // An evenly spaced lattice around the chain; code holds the first failing step's code.
    TestField(const std::vector<C_CUBIC_BEZIER>& beziers, const std::vector<C_FRAME_DATA>& cvs, double radius,
              int cross_sections, int radial_sections, int twist_interpolation_type = TWIST_INTERPOLATION_SPLINE)
        : chain(beziers, cvs)
    {
        init_deform_field(&field);
        field.radius = radius;
        field.twist_interpolation_type = twist_interpolation_type;
        code = chain.code;
        if (code == 0)
            code = build_deform_field_lattice(&field, &chain.spline, radius, cross_sections, radial_sections, 1,
                                              nullptr);
    }
    ~TestField() { free_deform_field(&field); }
    TestField(const TestField&) = delete;
    TestField& operator=(const TestField&) = delete;

    // Places the chain in the world by a translation (its inverse goes along).
    void translate(double x, double y, double z)
    {
        chain.spline.world_matrix.translation = vector(x, y, z);
        chain.spline.inverse_world_matrix.translation = vector(-x, -y, -z);
    }

    TestSpline chain;
    Ostreval_Cylinder field;
    int code = 0;
};

// The straight chain of length 3 with a lattice of radius 2, 8 cross sections and 4 lines.
inline std::vector<C_CUBIC_BEZIER> straight3() { return straight_chain_beziers(3.0); }

}  // namespace fixtures
