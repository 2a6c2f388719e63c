// Fuzz target for the C-ABI spline and deform-field entry points. From the input it makes a
// chain of up to four segments (coordinates may be huge, infinite or NaN), drives the spline
// functions on a record built only through the exported functions, then builds a small deform
// field on the same chain with every cache in place. Sizes stay small so that each run is
// quick; whatever the input, the functions must answer with codes and neutral values.
#include "core/tendrix.h"
#include "deform/field/DeformFieldBuild.h"
#include "spline_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    // An integer in [lo, hi].
    int between(int lo, int hi) { return lo + byte() % (hi - lo + 1); }
    // Mostly ordinary coordinates, sometimes values at the edges of the doubles.
    double real()
    {
        const uint8_t kind = byte();
        const double ordinary = static_cast<int8_t>(byte()) / 8.0;
        switch (kind) {
        case 250: return std::numeric_limits<double>::quiet_NaN();
        case 251: return HUGE_VAL;
        case 252: return -HUGE_VAL;
        case 253: return 1e308;
        case 254: return 1e-310;
        case 255: return ordinary * 1e150;
        default: return ordinary;
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

C_POINT point(Input& in)
{
    const double x = in.real(), y = in.real(), z = in.real();
    return fixtures::point(x, y, z);
}

// A spline made the way a script makes one: exported functions and fields set by hand.
void driveExportedSpline(Input& in, const std::vector<C_CUBIC_BEZIER>& beziers)
{
    C_PIECEWISE_SPLINE spline;
    init_spline(&spline);
    const int count = in.between(-1, static_cast<int>(beziers.size()));
    set_spline_beziers(&spline, beziers.data(), count);
    spline.cache_points = in.byte() & 1;
    spline.point_cache_size = in.between(0, 200);
    const int bones = in.between(0, 3);
    if (bones > 0) {
        spline.num_bones = bones;
        spline.bone_start_params = static_cast<double*>(owned_array_alloc(sizeof(double) * bones));
        for (int b = 0; b < bones; ++b) spline.bone_start_params[b] = in.real();
    }
    if (in.byte() & 1) build_spline_point_cache(&spline);
    if (in.byte() & 1) build_spline_length_cache(&spline);
    if (in.byte() & 1) build_spline_volume_tree(&spline);

    for (int k = 0; k < 4; ++k) {
        C_POINT out = fixtures::point(0, 0, 0);
        get_spline_point(&out, &spline, in.real());
        const C_POINT query = point(in);
        get_closest_spline_param(&spline, &query);
        get_spline_param_from_bone_param(&spline, in.real());
        get_bone_param_from_spline_param(&spline, in.real());
        get_spline_length(&spline);
    }
    free_spline(&spline);
}

// A chain with a joint at every segment end, its caches built, and a field around it.
void driveDeformField(Input& in, const std::vector<C_CUBIC_BEZIER>& beziers)
{
    std::vector<C_FRAME_DATA> cvs;
    const int n = static_cast<int>(beziers.size());
    for (int i = 0; i <= n; ++i)
        cvs.push_back(fixtures::joint(static_cast<double>(i) / n, fixtures::vector(1, 0, 0), fixtures::vector(0, 1, 0),
                                      in.real(), in.real()));
    fixtures::TestSpline chain(beziers, cvs);
    if (chain.code != TENDRIX_NO_ERROR) return;

    const int sections = in.between(0, 10);
    const int radial = in.between(0, 6);
    const int evenly = in.byte() & 1;
    const int subdivisions = in.between(0, 3);
    const int64_t published = std::max<int64_t>(publishedCrossSections(sections, subdivisions), sections);
    std::vector<double> params(static_cast<size_t>(std::max<int64_t>(published, 0) + 1));
    for (double& p : params) p = in.real();
    Ostreval_Cylinder* field = nullptr;
    build_deform_field(&field, &chain.spline, 0.05 + in.between(0, 40) / 8.0, sections, radial, evenly,
                       evenly ? nullptr : params.data(), params.data(), in.between(0, 2), in.between(0, 2),
                       in.between(0, 1), in.between(0, 4), 1.0, 12.0, subdivisions, in.between(0, 1));
    if (field != nullptr) {
        if (field->bindings != nullptr) {
            double twist = 0.0;
            get_deform_field_twist(&twist, field, in.real(), in.real());
            C_POINT_BINDING binding;
            const C_POINT p = point(in);
            if (bind_point_to_deform_field(&binding, &p, field, 0.0) == TENDRIX_NO_ERROR) {
                C_POINT out = fixtures::point(0, 0, 0);
                deform_bound_point(&out, &binding, field);
            }
        }
        free_deform_field(field);
        std::free(field);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const int segments = in.between(1, 4);
    std::vector<C_CUBIC_BEZIER> beziers;
    C_POINT start = point(in);
    for (int i = 0; i < segments; ++i) {
        C_POINT p2 = point(in), p3 = point(in), p4 = point(in);
        beziers.push_back(fixtures::bezier(start, p2, p3, p4));
        start = p4;
    }
    driveExportedSpline(in, beziers);
    driveDeformField(in, beziers);
    return 0;
}
