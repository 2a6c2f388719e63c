#include "deform.h"

#include "parallel.h"
#include "spline.h"
#include "spline_fit.h"
#include "spline_frames.h"

#include <cmath>

namespace {

const double INV_TWO_PI = 0.15915494309189535;
const double CURVE_X_TOLERANCE = 1e-6;
// Weights at or below this skip all work for the influence.
const double MIN_INFLUENCE_WEIGHT = 1e-6;

double spline_param_at_bone_param(C_PIECEWISE_SPLINE* spline, double bone_param, int cached_length)
{
    return cached_length ? get_spline_param_from_bone_param(spline, bone_param)
                         : get_spline_param_from_bone_param_exact(spline, bone_param);
}

void spline_point_at(C_POINT* out, C_PIECEWISE_SPLINE* spline, double u, int cached_points)
{
    if (cached_points)
        get_spline_point(out, spline, u);
    else
        get_spline_point_exact(out, spline, u);
}

int bone_param_twists(double bone_param) { return bone_param > 0.0 && !doubles_equal(bone_param, 0.0); }

// q = R(to) * R(from)^T * v: v keeps its coordinates, read in frame from, written in frame to.
void carry_between_frames(C_VECTOR* out, const C_FRAME* to, const C_FRAME* from, const C_VECTOR* v)
{
    C_ROTATION_MATRIX to_m, from_m, from_t, carry;
    rotation_matrix_from_frame(&to_m, to);
    rotation_matrix_from_frame(&from_m, from);
    transpose_rotation_matrix(&from_t, &from_m);
    multiply_rotation_matrices(&carry, &to_m, &from_t);
    rotate_vector_internal(out, &carry, v);
}

void add_weighted(C_POINT* out, const C_POINT* p, double w)
{
    out->x += p->x * w;
    out->y += p->y * w;
    out->z += p->z * w;
}

void deform_points_task(int index, void* data, void* mutex, ParallelForLockFn lock, ParallelForLockFn unlock)
{
    C_DEFORM_POINTS_TASK* task = static_cast<C_DEFORM_POINTS_TASK*>(data);
    const int code = deform_point_with_influences(task, index);
    if (code == TENDRIX_NO_ERROR) return;
    lock(mutex);
    task->code = code;
    unlock(mutex);
}

}  // namespace

/* Single points */

int is_lattice_binding(const C_POINT_BINDING* binding)
{
    const C_VECTOR zero = {0.0, 0.0, 0.0};
    return vectors_equal(&binding->frame.tangent, &zero);
}

int get_twisted_frame(C_FRAME* out, const Ostreval_Cylinder* field, double spline_param, double bone_param,
                      double twist_offset)
{
    get_spline_frame(out, field->spline, spline_param);
    if (!bone_param_twists(bone_param)) return TENDRIX_NO_ERROR;
    // A failing query leaves its output unspecified: start from "no twist change".
    double twist = twist_offset;
    get_deform_field_twist(&twist, field, bone_param, spline_param);
    C_VECTOR axis = out->tangent;
    rotate_frame_about_axis(out, out, &axis, twist - twist_offset);
    return TENDRIX_NO_ERROR;
}

int deform_frame_binding_offset(C_VECTOR* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                double spline_param)
{
    C_FRAME frame;
    get_twisted_frame(&frame, field, spline_param, binding->bone_param, binding->twist);
    carry_between_frames(out, &frame, &binding->frame, &binding->offset);
    return TENDRIX_NO_ERROR;
}

int get_twisted_radial_position(int* line_out, double* u_out, double bone_param, double spline_param,
                                double bind_twist, int line, double u, const Ostreval_Cylinder* field,
                                int cached_points, int cached_length)
{
    const int radial_sections = field->radial_sections;
    double twist = bind_twist;
    get_deform_field_twist_with_options(&twist, field, bone_param, spline_param, cached_points, cached_length);
    double turns = std::fmod((twist - bind_twist) * INV_TWO_PI, 1.0);
    if (turns < 0.0) turns += 1.0;
    const double lines = radial_sections * turns;
    const double whole = std::trunc(lines);
    double h = lines - whole + u;
    int carry = 0;
    if (h > 1.0) {
        h -= 1.0;
        carry = 1;
    }
    *line_out = (line + carry + static_cast<int>(whole)) % radial_sections;
    *u_out = h;
    return TENDRIX_NO_ERROR;
}

int deform_lattice_binding_offset(C_VECTOR* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                  double spline_param, int cached_points, int cached_length)
{
    int line = 0;
    double h = 0.0;
    get_twisted_radial_position(&line, &h, binding->bone_param, spline_param, binding->twist, binding->radial_line,
                                binding->u, field, cached_points, cached_length);

    C_POINT cell_point, spline_point;
    get_cell_point(&cell_point, field, line, binding->cross_section, h, binding->v);
    spline_point_at(&spline_point, field->spline, spline_param, cached_points);
    C_VECTOR d, normal;
    subtract_points(&d, &cell_point, &spline_point);

    const C_VECTOR* bound = &binding->lattice_offset;
    const C_VECTOR zero = {0.0, 0.0, 0.0};
    cross_product(&normal, bound, &d);
    if (vectors_equal(&normal, &zero)) {
        // The cell's offset did not turn: the point keeps its offset, or flips with it.
        if (dot_product(&d, bound) > 0.0)
            *out = binding->offset;
        else
            scale_vector(out, &binding->offset, -1.0);
        return TENDRIX_NO_ERROR;
    }

    // Out to the circle, as the bound offset was; then turn and stretch the point's offset
    // the way the cell's offset turned and stretched.
    C_VECTOR push, axis, turned;
    normalize_vector(&push, &d);
    scale_vector(&push, &push, get_arc_gap(h, field->radius, field->radial_sections));
    add_vectors(&d, &d, &push);
    cross_product(&normal, bound, &d);
    normalize_vector(&axis, &normal);
    C_ROTATION_MATRIX rotation;
    axis_angle_rotation_matrix(&rotation, &axis, angle_between_vectors(bound, &d));
    rotate_vector_internal(&turned, &rotation, &binding->offset);
    normalize_vector(&turned, &turned);
    scale_vector(out, &turned, vector_length(&d) + vector_length(&binding->offset) - vector_length(bound));
    return TENDRIX_NO_ERROR;
}

int get_curve_y_at_param(double* out, double spline_param, C_PIECEWISE_SPLINE* spline, C_PIECEWISE_SPLINE* curve,
                         int cached_points, int cached_length)
{
    const double x = cached_length ? get_spline_length_at_param_cached(spline, spline_param)
                                   : get_spline_length_at_param(spline, spline_param);
    double curve_param = 0.0;
    const int code = get_spline_param_at_x(&curve_param, curve, x, CURVE_X_TOLERANCE);
    if (code != TENDRIX_NO_ERROR) return code;
    C_POINT p = {0.0, 0.0, 0.0, 1.0};
    spline_point_at(&p, curve, curve_param, cached_points);
    *out = p.y;
    return TENDRIX_NO_ERROR;
}

int deform_bound_point_with_options(C_POINT* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                    int cached_points, int cached_length)
{
    C_PIECEWISE_SPLINE* spline = field->spline;
    const double s = spline_param_at_bone_param(spline, binding->bone_param, cached_length);
    C_POINT spline_point = {0.0, 0.0, 0.0, 1.0};
    spline_point_at(&spline_point, spline, s, cached_points);

    C_VECTOR offset;
    if (is_lattice_binding(binding))
        deform_lattice_binding_offset(&offset, binding, field, s, cached_points, cached_length);
    else
        deform_frame_binding_offset(&offset, binding, field, s);

    double bulge = 1.0;
    const int code = get_curve_y_at_param(&bulge, s, spline,
                                          const_cast<C_PIECEWISE_SPLINE*>(&field->bulge_spline), cached_points,
                                          cached_length);
    if (code != TENDRIX_NO_ERROR) return code;
    scale_vector(&offset, &offset, bulge);

    add_vector_to_point(&spline_point, &spline_point, &offset);
    transform_point(out, &spline->world_matrix, &spline_point);
    return TENDRIX_NO_ERROR;
}

int deform_bound_point(C_POINT* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field)
{
    return deform_bound_point_with_options(out, binding, field, 1, 1);
}

/* Frame data spans */

int get_joint_frame_data_index(const C_FRAME_DATA* frame_data, int count, double x)
{
    const long joint = static_cast<long>(std::trunc(x));
    long seen = 0;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        if (!frame_data[i].is_joint) continue;
        if (seen == joint) return i;
        last = i;
        ++seen;
    }
    return last;
}

int count_cvs_after(const C_FRAME_DATA* frame_data, int count, int index)
{
    int n = 0;
    for (int i = index + 1; i < count && !frame_data[i].is_joint; ++i) ++n;
    return n;
}

int get_binding_cv_span(const C_POINT_BINDING* binding, C_PIECEWISE_SPLINE* spline, const C_FRAME_DATA* frame_data,
                        int count)
{
    const int j = get_joint_frame_data_index(frame_data, count, std::trunc(binding->bone_param));
    int k = j + 1;
    while (k < count && !frame_data[k].is_joint) ++k;
    for (int l = j; l <= k - 2; ++l)
        if (get_bone_param_from_spline_param(spline, frame_data[l + 1].param) >= binding->bone_param) return l;
    return k - 1;
}

/* Weighted deformation */

int deform_point_with_influences(const C_DEFORM_POINTS_TASK* task, int index)
{
    const C_POINT in = task->in[index];  // out may share storage with in
    C_POINT* out = &task->out[index];
    out->x = out->y = out->z = 0.0;
    const double* weights = task->weights + static_cast<ptrdiff_t>(index) * task->influence_count;
    int field = 0;
    for (int j = 0; j < task->influence_count; ++j) {
        const C_INFLUENCE* influence = &task->influences[j];
        const double w = weights[j];
        C_POINT p = {0.0, 0.0, 0.0, 1.0};
        if (influence->type == INFLUENCE_DEFORM_FIELD) {
            if (w > MIN_INFLUENCE_WEIGHT) {
                C_POINT* cached = &task->cached_positions[static_cast<ptrdiff_t>(field) * task->point_count + index];
                if (influence->use_cached_positions && !is_point_infinite(cached)) {
                    transform_point(&p, &influence->field_transformation, cached);
                } else {
                    const C_POINT_BINDING* binding =
                        &task->bindings[get_binding_index(index, field, task->field_count)];
                    const int code = deform_bound_point(&p, binding, influence->field);
                    if (code != TENDRIX_NO_ERROR) return code;
                    *cached = p;
                    if (!influence->rebuilt) transform_point(&p, &influence->field_transformation, &p);
                }
            }
            ++field;
        } else if (influence->type == INFLUENCE_TRANSFORM) {
            if (w > MIN_INFLUENCE_WEIGHT) {
                C_AFFINE_TRANSFORMATION both;
                compose_affine_transformations(&both, &influence->bind_transformation, &influence->transformation);
                transform_point(&p, &both, &in);
            }
        }
        add_weighted(out, &p, w);
    }
    return TENDRIX_NO_ERROR;
}

int deform_points_with_influences(C_POINT* out, const C_POINT* in, const C_POINT_BINDING* bindings,
                                  const C_INFLUENCE* influences, int point_count, int influence_count,
                                  int field_count, const double* weights, C_POINT* cached_positions)
{
    C_DEFORM_POINTS_TASK task = {out,         in,      bindings,         influences, point_count, influence_count,
                                 field_count, weights, cached_positions, TENDRIX_NO_ERROR};
    parallelFor(0, point_count, &task, deform_points_task);
    return task.code;
}
