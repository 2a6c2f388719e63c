/*
 * Binds points to lattice fields built around splines, finding by a ray walk which lattice cell a
 * point projects into. Each binding records where the point lies along the spline (closest and
 * slid bone params), its offset and twist there, and then one of two things. Near the spline's
 * ends, or when the walk leaves the lattice, it holds a spline frame; otherwise it holds a radial
 * line, a cross section, (u, v) inside one cell and the offset to that cell point. Binding tables
 * are point-major, i * field_count + j, while cached position tables are field-major, j *
 * point_count + i. Every entry function prepares the fields for shared reads before the per-point
 * tasks run, and each task writes only its own point's entries.
 */
#include "bind.h"

#include "parallel.h"
#include "spline.h"
#include "spline_frames.h"
#include "volume_tree.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Fields that a binding can walk: built lattices on a spline.
int fields_valid(const Ostreval_Cylinder* fields, int count)
{
    // A null array fails even when count is zero; a non-null array with a count of zero or less
    // passes.
    if (fields == nullptr) return 0;
    for (int j = 0; j < count; ++j)
        if (!deform_field_valid(&fields[j]) || fields[j].spline == nullptr) return 0;
    return 1;
}

const double TWO_PI = 6.283185307179586;
const double INV_TWO_PI = 0.15915494309189535;
// A binding place this close to either end of the spline follows the spline frame.
const double END_PARAM_MARGIN = 0.001;
// Cap on cell-to-cell steps in walk_to_binding_cell; reaching it ends the walk with
// CELL_WALK_LIMIT_ERROR.
const int CELL_WALK_MAX_MOVES = 100;
// Ray-patch roots are accepted slightly outside the patch so hits on a shared edge are kept.
const double PATCH_MARGIN = 0.001;
// Wider v range, searched only to report where a ray that misses the patch meets its extension;
// such a result is never marked found.
const double PATCH_FALLBACK_LO = -1.0;
const double PATCH_FALLBACK_HI = 2.0;
// When the ray's z component is smaller than this in magnitude, intersect_ray_patch permutes axes
// so that a larger component stands in z.
const double RAY_ELIMINATION_MIN = 0.001;

// Maps any line index, negative ones included, into [0, radial_sections): with 8 sections, -1
// gives 7 and 8 gives 0. C++ % keeps the sign of the left operand, hence the correction.
int wrap_line(int line, int radial_sections)
{
    line %= radial_sections;
    return line < 0 ? line + radial_sections : line;
}

// Nodes are stored line by line, cross_sections per line, so node (cross, line) is at cross + line
// * cross_sections. Lines wrap around the cylinder, but cross sections are not range-checked here.
const C_BINDING* lattice_node(const Ostreval_Cylinder* field, int cross, int line)
{
    return &field->bindings[cross + wrap_line(line, field->radial_sections) * field->cross_sections];
}

// A node's current position is its base position moved by its offset.
void node_position(C_POINT* out, const C_BINDING* node)
{
    *out = node->base_position;
    add_vector_to_point(out, &node->base_position, &node->offset);
}

void zero_frame(C_FRAME* frame) { std::memset(frame, 0, sizeof(*frame)); }

// Coefficients of the two equations a*u*v + b*u + c*v + d = 0 that a patch point must satisfy to
// lie on the ray: one from the x/z components, one from the y/z components.
struct PatchSolveTerms {
    double a1, b1, c1, d1, a2, b2, c2, d2;
};

// u and the ray param of the patch point at v; valid when the point is on the patch
// (within the margin) and in front of the origin.
int patch_candidate(C_PATCH_INTERSECTION* out, const PatchSolveTerms* k, const C_POINT patch[4],
                    const C_POINT* origin, const C_VECTOR* direction, double v)
{
    out->v = v;
    out->u = compute_patch_u(v, k->a1, k->b1, k->c1, k->d1, k->a2, k->b2, k->c2, k->d2);
    C_POINT hit;
    get_patch_point(&hit, patch, out->u, out->v);
    out->t = get_ray_param(origin, direction, &hit);
    // v is not tested here because the root search has already limited it.
    return out->u > -PATCH_MARGIN && out->u < 1.0 + PATCH_MARGIN && out->t > 0.0;
}

// Point form of swap_vector_axes. Applying the same permutation to patch, origin and direction
// leaves u, v and the ray param unchanged.
void swap_point_axes(C_POINT* p, int mode)
{
    C_VECTOR v = {p->x, p->y, p->z};
    swap_vector_axes(&v, &v, mode);
    set_point(p, v.x, v.y, v.z);
}

// Shared input of an incremental rebind; bindings and cached_positions are its only outputs.
struct RebindTask {
    C_POINT_BINDING* bindings;
    const C_POINT_BINDING* old_bindings;
    const C_POINT* points;
    int point_count;
    const Ostreval_Cylinder* fields;
    int field_count;
    const C_AFFINE_TRANSFORMATION* matrix;
    const int16_t* rebind_flags;
    const C_POINT* old_points;
    C_POINT* cached_positions;
    const int32_t* field_influence;
};

// One point of an incremental rebind: writes only that point's row of bindings and its
// column of cached positions.
void rebind_point_task(int i, void* data, void*, ParallelForLockFn, ParallelForLockFn)
{
    const RebindTask* task = static_cast<const RebindTask*>(data);
    C_POINT q = task->points[i];
    transform_point(&q, task->matrix, &task->points[i]);
    // For an unmoved point, each field keeps its old binding unless the flag of its influence is
    // set; a flagged field is bound again without slide.
    if (points_equal(&task->points[i], &task->old_points[i])) {
        for (int j = 0; j < task->field_count; ++j) {
            const int index = get_binding_index(i, j, task->field_count);
            if (task->rebind_flags[task->field_influence[j]])
                bind_point_to_deform_field(&task->bindings[index], &q, &task->fields[j], 0.0);
            else
                task->bindings[index] = task->old_bindings[index];
        }
        return;
    }
    // A moved point is bound to every field afresh, and its cached position in every field row is
    // set to infinity.
    bind_point_to_deform_fields(task->bindings, i, &q, task->fields, task->field_count);
    fill_point_column_infinite(task->cached_positions, i, task->point_count, task->field_count);
}

// State of a parallel full bind. failed_index and code are shared by all tasks and change only
// under the mutex.
struct BindTask {
    C_POINT_BINDING* bindings;
    const C_POINT* points;
    const Ostreval_Cylinder* fields;
    int field_count;
    const C_AFFINE_TRANSFORMATION* matrix;
    int failed_index;  // the first failing point in point order, point_count when none
    int code;          // that point's code
};

// One point of a full bind. Every point is bound whatever the others do; of the failing
// points the first in point order gives the code, as a serial bind would report it.
void bind_point_task(int i, void* data, void* mutex, ParallelForLockFn lock, ParallelForLockFn unlock)
{
    BindTask* task = static_cast<BindTask*>(data);
    C_POINT q = task->points[i];
    transform_point(&q, task->matrix, &task->points[i]);
    const int code = bind_point_to_deform_fields(task->bindings, i, &q, task->fields, task->field_count);
    if (code == TENDRIX_NO_ERROR) return;
    lock(mutex);
    // Keeping the lowest index makes the reported code independent of the order in which tasks
    // finish.
    if (i < task->failed_index) {
        task->failed_index = i;
        task->code = code;
    }
    unlock(mutex);
}

}  // namespace

/* Tables and small helpers */

void fill_points_infinite(C_POINT* points, int count)
{
    // Null is ignored. Infinity marks entries that is_point_infinite recognises.
    if (points == nullptr) return;
    const double inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < count; ++i) set_point(&points[i], inf, inf, inf);
}

// A row is one field of a field-major table, covering entries row * count through row * count +
// count - 1.
void fill_point_row_infinite(C_POINT* table, int row, int count)
{
    if (table == nullptr || row < 0 || count < 0) return;
    fill_points_infinite(table + static_cast<ptrdiff_t>(row) * count, count);
}

// Touches first, first + step, ..., first + (count - 1) * step. With step = point_count this is
// one point's entry in every field row. There is no null or range check.
void fill_point_column_infinite(C_POINT* table, int first, int step, int count)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (int k = 0; k < count; ++k) set_point(&table[first + static_cast<ptrdiff_t>(k) * step], inf, inf, inf);
}

// A coordinate passes when it compares neither below nor above +infinity. That holds for +infinity
// and, since NaN fails both comparisons, for NaN; -infinity fails.
int is_point_infinite(const C_POINT* point)
{
    const double inf = std::numeric_limits<double>::infinity();
    return !(point->x < inf || point->x > inf) && !(point->y < inf || point->y > inf) &&
           !(point->z < inf || point->z > inf);
}

// Row-major index: point 2 with 3 fields, field 1, gives 2 * 3 + 1 = 7.
int get_binding_index(int a, int b, int n) { return a * n + b; }

// Makes a binding that follows the given spline frame: first cell, zero (u, v) and no lattice
// offset.
void init_frame_binding(C_POINT_BINDING* binding, const C_FRAME* frame)
{
    binding->frame = *frame;
    binding->radial_line = 0;
    binding->cross_section = 0;
    binding->u = 0.0;
    binding->v = 0.0;
    set_vector(&binding->lattice_offset, 0.0, 0.0, 0.0);
}

/* Binding */

int bind_point_to_deform_field(C_POINT_BINDING* binding, const C_POINT* point, const Ostreval_Cylinder* field,
                               double slide)
{
    if (binding == nullptr || point == nullptr || !fields_valid(field, 1)) return MISSING_DATA_ERROR;
    // A point that is not finite has nowhere to bind, and a lattice of one cross section has
    // no cell to walk; the binding is still left defined (the first cell, no offset).
    if (!point_is_finite(point) || field->cross_sections < 2) {
        std::memset(binding, 0, sizeof *binding);
        return PARAMETER_OUT_OF_RANGE_ERROR;
    }
    C_PIECEWISE_SPLINE* spline = field->spline;
    C_POINT local = *point;
    // The point is moved into the spline's local space before any spline query.
    transform_point(&local, &spline->inverse_world_matrix, point);

    const double closest_param = get_closest_spline_param(spline, &local);
    const double closest_bone = get_bone_param_from_spline_param(spline, closest_param);
    binding->closest_bone_param = closest_bone;
    // A slide past either end of the chain stays on the chain.
    binding->bone_param = clamp_double(closest_bone + slide, 0.0, spline->num_bones);

    // The slide is applied in bone params and converted back, so s is where the binding sits.
    // Example: closest bone 2.7, slide 0.5, 3 bones: 3.2 clamps to 3.0, and s is the spline param
    // of that end.
    const double s = get_spline_param_from_bone_param(spline, binding->bone_param);
    C_FRAME frame;
    C_POINT spline_point = local;
    get_spline_frame(&frame, spline, s);
    evaluate_spline_point(&spline_point, spline, s);
    // offset is measured from the spline point at the slid place, not from the closest one.
    subtract_points(&binding->offset, &local, &spline_point);

    // A failing query leaves its output unspecified: start from a defined twist.
    binding->twist = 0.0;
    get_deform_field_twist(&binding->twist, field, binding->bone_param, s);

    // Within 0.001 of either end, the binding takes the frame at s and returns without walking any
    // cell.
    if (s <= END_PARAM_MARGIN || s >= 1.0 - END_PARAM_MARGIN) {
        init_frame_binding(binding, &frame);
        return TENDRIX_NO_ERROR;
    }

    // The radial direction measured at the closest place, carried into the frame at the
    // binding's place (they differ only when the binding slides).
    C_FRAME closest_frame;
    C_POINT closest_point = local;
    get_spline_frame(&closest_frame, spline, closest_param);
    evaluate_spline_point(&closest_point, spline, closest_param);
    C_VECTOR radial, direction;
    subtract_points(&radial, &local, &closest_point);
    C_ROTATION_MATRIX to_frame, from_closest, from_closest_t, carry;
    rotation_matrix_from_frame(&to_frame, &frame);
    rotation_matrix_from_frame(&from_closest, &closest_frame);
    transpose_rotation_matrix(&from_closest_t, &from_closest);
    multiply_rotation_matrices(&carry, &to_frame, &from_closest_t);
    rotate_vector_internal(&direction, &carry, &radial);

    // The walk leaves the cell data as they are when it gives up: make them defined first.
    get_radial_position(&binding->radial_line, &binding->u, &direction, field, &frame);
    binding->cross_section = 0;
    binding->v = 0.0;
    // The walk casts a ray from the spline point along the carried direction. It may overwrite the
    // radial line, cross section, u and v, or replace them with a frame binding.
    walk_to_binding_cell(binding, field, s, &spline_point, &direction, &frame);

    // The lattice offset is recomputed from the cell found, then pushed outward by the arc gap.
    update_binding_lattice_offset(binding, field, &spline_point);
    add_arc_gap_to_binding(binding, field);
    return TENDRIX_NO_ERROR;
}

int bind_point_to_deform_fields(C_POINT_BINDING* bindings, int index, const C_POINT* point,
                                const Ostreval_Cylinder* fields, int field_count)
{
    // Point index uses row index of the table, one entry per field.
    for (int j = 0; j < field_count; ++j)
        bind_point_to_deform_field(&bindings[get_binding_index(index, j, field_count)], point, &fields[j], 0.0);
    return TENDRIX_NO_ERROR;
}

int bind_points_to_deform_fields(C_POINT_BINDING* bindings, const C_POINT* points, int point_count,
                                 const Ostreval_Cylinder* fields, int field_count,
                                 const C_AFFINE_TRANSFORMATION* matrix)
{
    // Negative counts are a range error. With no points nothing is read; with no fields, bindings
    // and fields are not needed.
    if (point_count < 0 || field_count < 0) return PARAMETER_OUT_OF_RANGE_ERROR;
    if (point_count > 0 && (points == nullptr || matrix == nullptr ||
                            (field_count > 0 && (bindings == nullptr || !fields_valid(fields, field_count)))))
        return MISSING_DATA_ERROR;
    // The tasks read the fields' caches at once: nothing may be left for them to build.
    for (int j = 0; j < field_count; ++j) prepare_deform_field_for_shared_reads(&fields[j]);
    // failed_index starts at point_count, so any failing point lowers it.
    BindTask task = {bindings, points, fields, field_count, matrix, point_count, TENDRIX_NO_ERROR};
    parallelFor(0, point_count, &task, bind_point_task);
    return task.code;
}

// Makes no argument checks. Unlike the parallel bind, it stops at the first failing point and
// leaves later points unbound.
int bind_points_to_deform_fields_serial(C_POINT_BINDING* bindings, const C_POINT* points, int point_count,
                                        const Ostreval_Cylinder* fields, int field_count,
                                        const C_AFFINE_TRANSFORMATION* matrix)
{
    for (int j = 0; j < field_count; ++j) prepare_deform_field_for_shared_reads(&fields[j]);
    for (int i = 0; i < point_count; ++i) {
        C_POINT q = points[i];
        transform_point(&q, matrix, &points[i]);
        const int code = bind_point_to_deform_fields(bindings, i, &q, fields, field_count);
        if (code != TENDRIX_NO_ERROR) return code;
    }
    return TENDRIX_NO_ERROR;
}

int rebind_points_to_deform_fields(C_POINT_BINDING* bindings, const C_POINT_BINDING* old_bindings,
                                   const C_POINT* points, int point_count, const Ostreval_Cylinder* fields,
                                   int field_count, const C_AFFINE_TRANSFORMATION* matrix,
                                   const int16_t* rebind_flags, const C_POINT* old_points,
                                   C_POINT* cached_positions, const int32_t* field_influence)
{
    if (point_count < 0 || field_count < 0) return PARAMETER_OUT_OF_RANGE_ERROR;
    if (point_count > 0 && field_count > 0 &&
        (bindings == nullptr || old_bindings == nullptr || points == nullptr || matrix == nullptr ||
         rebind_flags == nullptr || old_points == nullptr || cached_positions == nullptr ||
         field_influence == nullptr || !fields_valid(fields, field_count)))
        return MISSING_DATA_ERROR;
    for (int j = 0; j < field_count; ++j) prepare_deform_field_for_shared_reads(&fields[j]);
    RebindTask task = {bindings,      old_bindings, points,     point_count,      fields,         field_count,
                       matrix,        rebind_flags, old_points, cached_positions, field_influence};
    parallelFor(0, point_count, &task, rebind_point_task);
    // Runs after all tasks, so it cannot overlap their column writes. Every point's cached
    // position in a flagged field is cleared, whether or not the point moved.
    for (int j = 0; j < field_count; ++j)
        if (rebind_flags[field_influence[j]]) fill_point_row_infinite(cached_positions, j, point_count);
    return TENDRIX_NO_ERROR;
}

/* Radial position and cell offsets */

int get_radial_position(int* line, double* u, const C_VECTOR* direction, const Ostreval_Cylinder* field,
                        const C_FRAME* frame)
{
    double theta = std::atan2(dot_product(direction, &frame->binormal), dot_product(direction, &frame->normal));
    if (theta < 0.0) theta += TWO_PI;
    const double w = theta * INV_TWO_PI * field->radial_sections;
    // A direction that is not finite (frames of a spline whose frame data are not) has no line.
    if (!std::isfinite(w)) {
        *line = 0;
        *u = 0.0;
        return PARAMETER_OUT_OF_RANGE_ERROR;
    }
    const double whole = std::trunc(w);
    int l = static_cast<int>(whole);
    if (l >= field->radial_sections) l -= field->radial_sections;
    *line = l;
    *u = w - whole;
    return TENDRIX_NO_ERROR;
}

// Blends the node offsets at the cell's four corners, (cross, line) through (cross + 1, line + 1),
// by u and v.
void interpolate_cell_offsets(C_VECTOR* out, const Ostreval_Cylinder* field, int line, int cross, double u, double v)
{
    const C_VECTOR* o1 = &lattice_node(field, cross, line)->offset;
    const C_VECTOR* o2 = &lattice_node(field, cross, line + 1)->offset;
    const C_VECTOR* o3 = &lattice_node(field, cross + 1, line)->offset;
    const C_VECTOR* o4 = &lattice_node(field, cross + 1, line + 1)->offset;
    bilerp_vector(out, o1, o3, o2, o4, u, v);
}

// Base positions are blended only along the line (v, between cross and cross + 1); the spread
// across lines comes from the blended offsets.
void get_cell_point(C_POINT* out, const Ostreval_Cylinder* field, int line, int cross, double u, double v)
{
    C_VECTOR offset;
    lerp_point(out, &lattice_node(field, cross, line)->base_position,
               &lattice_node(field, cross + 1, line)->base_position, v);
    interpolate_cell_offsets(&offset, field, line, cross, u, v);
    add_vector_to_point(out, out, &offset);
}

// Distance between the point at fraction u of the chord joining two adjacent lines on a circle of
// this radius and the circle point at the same fraction of the angle. It is zero at u = 0 and u =
// 1; with 4 sections, radius 1 and u = 0.5 it is 1 - cos(pi / 4), about 0.293.
double get_arc_gap(double u, double radius, int radial_sections)
{
    const double alpha = TWO_PI / radial_sections;
    C_POINT start, end, chord, circle;
    set_point(&start, radius, 0.0, 0.0);
    set_point(&end, radius * std::cos(alpha), radius * std::sin(alpha), 0.0);
    lerp_point(&chord, &start, &end, u);
    set_point(&circle, radius * std::cos(u * alpha), radius * std::sin(u * alpha), 0.0);
    return get_point_distance(&circle, &chord);
}

int update_binding_lattice_offset(C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                  const C_POINT* spline_point)
{
    C_POINT cell_point = *spline_point;
    get_cell_point(&cell_point, field, binding->radial_line, binding->cross_section, binding->u, binding->v);
    subtract_points(&binding->lattice_offset, &cell_point, spline_point);
    return TENDRIX_NO_ERROR;
}

void add_arc_gap_to_binding(C_POINT_BINDING* binding, const Ostreval_Cylinder* field)
{
    const double length = vector_length(&binding->lattice_offset);
    if (length == 0.0) return;  // no direction to push along
    C_VECTOR push;
    // Scaling by gap / length lengthens the offset by exactly the gap: a length of 2 and a gap of
    // 0.3 give a factor of 1.15.
    scale_vector(&push, &binding->lattice_offset,
                 get_arc_gap(binding->u, field->radius, field->radial_sections) / length);
    add_vectors(&binding->lattice_offset, &binding->lattice_offset, &push);
}

/* Cell walk */

int find_start_cross_section(int* out, const C_BINDING* line_nodes, int count, double spline_param)
{
    // Takes the nodes of one line in cross order, each with its closest_param, and needs count >=
    // 2. A param below node 1 gives cell 0; a param in [node c, node c + 1) gives cell c for c up
    // to count - 3; anything else gives the last cell, count - 2. Example: with params 0, 0.3,
    // 0.6, 1.0, s = 0.45 gives 1 and s = 0.8 gives 2.
    if (spline_param < line_nodes[1].closest_param) {
        *out = 0;
        return TENDRIX_NO_ERROR;
    }
    for (int c = 0; c <= count - 3; ++c) {
        if (line_nodes[c].closest_param <= spline_param && spline_param < line_nodes[c + 1].closest_param) {
            *out = c;
            return TENDRIX_NO_ERROR;
        }
    }
    *out = count - 2;
    return TENDRIX_NO_ERROR;
}

int find_start_cross_section_on_line(int* out, const Ostreval_Cylinder* field, int line, double spline_param)
{
    const int m = field->cross_sections;
    // Within the end margin, or outside [0, 1], the first or last cell is taken without searching.
    if (doubles_within(spline_param, 0.0, END_PARAM_MARGIN) || spline_param < 0.0) {
        *out = 0;
        return TENDRIX_NO_ERROR;
    }
    if (doubles_within(spline_param, 1.0, END_PARAM_MARGIN) || spline_param > 1.0) {
        *out = m - 2;
        return TENDRIX_NO_ERROR;
    }
    // Node (0, line) starts the contiguous run of that line's nodes.
    return find_start_cross_section(out, lattice_node(field, 0, line), m, spline_param);
}

// Corners go around the cell: c0 (cross, line), c1 (cross, line + 1), c2 (cross + 1, line + 1), c3
// (cross + 1, line). Edge e runs from corner e to corner e + 1: e0 is the cross side, e1 the line
// + 1 side, e2 the cross + 1 side and e3 the line side.
int get_cell_corners(C_QUAD* out, const Ostreval_Cylinder* field, int cross, int line)
{
    node_position(&out->c0, lattice_node(field, cross, line));
    node_position(&out->c1, lattice_node(field, cross, line + 1));
    node_position(&out->c2, lattice_node(field, cross + 1, line + 1));
    node_position(&out->c3, lattice_node(field, cross + 1, line));
    return TENDRIX_NO_ERROR;
}

// Ordered for get_patch_point's weights: patch[0] sits at (u, v) = (0, 0), patch[1] at (0, 1),
// patch[2] at (1, 0) and patch[3] at (1, 1). So u runs from line to line + 1, and v from cross to
// cross + 1.
void get_cell_patch(C_POINT patch[4], const Ostreval_Cylinder* field, int cross, int line)
{
    node_position(&patch[0], lattice_node(field, cross, line));
    node_position(&patch[1], lattice_node(field, cross + 1, line));
    node_position(&patch[2], lattice_node(field, cross, line + 1));
    node_position(&patch[3], lattice_node(field, cross + 1, line + 1));
}

int classify_point_against_cell(int* code, const Ostreval_Cylinder*, const C_QUAD* corners, const C_POINT* point)
{
    C_POINT flat[5] = {corners->c0, corners->c1, corners->c2, corners->c3, *point};
    // The corners and the point are flattened onto the quad's plane, so the side tests are
    // two-dimensional.
    flatten_points_to_quad(flat, 5, corners);
    int passes = 0;  // bit e set when the point is on the left of edge e (or on it)
    for (int e = 0; e < 4; ++e)
        if (point_left_of_line_2d(&flat[e], &flat[(e + 1) % 4], &flat[4], 0.0)) passes |= 1 << e;
    // Indexed by the pass bits (e0 | e1 << 1 | e2 << 2 | e3 << 3); patterns that name no
    // neighbour cannot be told.
    static const int CODES[16] = {
        CELL_UNKNOWN, CELL_UNKNOWN, CELL_UNKNOWN, 5,  // 0-3: only e0 and e1 pass -> 5
        CELL_UNKNOWN, CELL_UNKNOWN, 7,            6,  // 6: e1, e2 -> 7; 7: e0, e1, e2 -> 6
        CELL_UNKNOWN, 3,            CELL_UNKNOWN, 4,  // 9: e0, e3 -> 3; 11: e0, e1, e3 -> 4
        1,            2,            0,            CELL_INSIDE};  // 12: e2, e3; 13: e0, e2, e3; 14: all but e0
    *code = CODES[passes];
    return TENDRIX_NO_ERROR;
}

int step_cell(int* cross_out, int* line_out, const Ostreval_Cylinder* field, int cross, int line, int code)
{
    // Codes 0 to 7 step to the eight neighbours, going round from the previous cross section (0)
    // through line + 1 (2), the next cross section (4) and line - 1 (6). The last two entries stay
    // in place.
    static const int CROSS_STEP[10] = {-1, -1, 0, 1, 1, 1, 0, -1, 0, 0};
    static const int LINE_STEP[10] = {0, 1, 1, 1, 0, -1, -1, -1, 0, 0};
    // Out-of-range codes are read as CELL_UNKNOWN. Only the line wraps; cross may leave [0,
    // cross_sections - 2], and the caller checks it.
    const int k = code >= 0 && code <= CELL_UNKNOWN ? code : CELL_UNKNOWN;
    *cross_out = cross + CROSS_STEP[k];
    *line_out = wrap_line(line + LINE_STEP[k], field->radial_sections);
    return TENDRIX_NO_ERROR;
}

int locate_point_in_cell(int* code, const Ostreval_Cylinder* field, int cross, int line, const C_POINT* origin,
                         const C_VECTOR* direction)
{
    // Finds where the ray meets the plane of the cell's corners, then which side of the cell that
    // point lies on.
    C_QUAD corners;
    C_PLANE plane;
    C_POINT hit = *origin;
    int status = get_cell_corners(&corners, field, cross, line);
    if (status == TENDRIX_NO_ERROR) status = quad_plane(&plane, &corners);
    if (status != TENDRIX_NO_ERROR) return status;
    status = intersect_ray_plane(&hit, &plane, origin, direction);
    // A plane or crossing failure is passed back with code untouched.
    if (status != TENDRIX_NO_ERROR) return status;
    classify_point_against_cell(code, field, &corners, &hit);
    // Only CELL_UNKNOWN is an error; CELL_INSIDE is reported as success.
    return *code == CELL_UNKNOWN ? POINT_OUTSIDE_CELL_ERROR : TENDRIX_NO_ERROR;
}

int walk_to_binding_cell(C_POINT_BINDING* binding, const Ostreval_Cylinder* field, double spline_param,
                         const C_POINT* origin, const C_VECTOR* direction, const C_FRAME* frame)
{
    const int m = field->cross_sections;
    int line = binding->radial_line;
    int cross = 0;
    // Starts at the cell whose cross-section params bracket the spline param on the binding's
    // radial line.
    find_start_cross_section_on_line(&cross, field, line, spline_param);
    binding->cross_section = cross;

    C_POINT patch[4];
    C_PATCH_INTERSECTION hit;
    get_cell_patch(patch, field, cross, line);
    intersect_ray_patch(&hit, patch, origin, direction);
    // A cell binding has no frame of its own; a frame binding made below replaces it.
    zero_frame(&binding->frame);

    int code = 0;
    int moves = 0;
    while (!hit.found) {
        // located starts as the last code, so a failed locate keeps stepping the same way. A code
        // that moves nowhere retries the same cell until the move cap.
        int located = code;
        const int status = locate_point_in_cell(&located, field, cross, line, origin, direction);
        // A plane or crossing that cannot be formed keeps the direction of the last move.
        if (status == TENDRIX_NO_ERROR || status == POINT_OUTSIDE_CELL_ERROR) code = located;
        step_cell(&cross, &line, field, cross, line, code);
        if (cross < 0 || cross > m - 2) {
            // Beyond the lattice's ends: follow the spline frame instead.
            init_frame_binding(binding, frame);
            return TENDRIX_NO_ERROR;
        }
        binding->cross_section = cross;
        binding->radial_line = line;
        get_cell_patch(patch, field, cross, line);
        intersect_ray_patch(&hit, patch, origin, direction);
        // After 100 moves the walk stops with the last cell stored, and u and v as the caller left
        // them.
        if (++moves == CELL_WALK_MAX_MOVES) return CELL_WALK_LIMIT_ERROR;
    }
    // Clamping pulls hits accepted inside the margin back onto the cell's own edges.
    binding->u = clamp_double(hit.u, 0.0, 1.0);
    binding->v = clamp_double(hit.v, 0.0, 1.0);
    return TENDRIX_NO_ERROR;
}

/* Bilinear patch */

void get_patch_point(C_POINT* out, const C_POINT patch[4], double u, double v)
{
    // Bilinear weights; at (u, v) = (0.5, 0.5) each corner counts a quarter.
    const double w0 = (1.0 - u) * (1.0 - v), w1 = (1.0 - u) * v, w2 = u * (1.0 - v), w3 = u * v;
    set_point(out, w0 * patch[0].x + w1 * patch[1].x + w2 * patch[2].x + w3 * patch[3].x,
              w0 * patch[0].y + w1 * patch[1].y + w2 * patch[2].y + w3 * patch[3].y,
              w0 * patch[0].z + w1 * patch[1].z + w2 * patch[2].z + w3 * patch[3].z);
}

// The partial derivative in u is the two u edges blended by v; get_patch_dv does the same for v
// with the v edges blended by u.
void get_patch_du(C_VECTOR* out, const C_POINT patch[4], double v)
{
    C_VECTOR a, b;
    subtract_points(&a, &patch[2], &patch[0]);
    subtract_points(&b, &patch[3], &patch[1]);
    lerp_vector(out, &a, &b, v);
}

void get_patch_dv(C_VECTOR* out, const C_POINT patch[4], double u)
{
    C_VECTOR a, b;
    subtract_points(&a, &patch[1], &patch[0]);
    subtract_points(&b, &patch[3], &patch[2]);
    lerp_vector(out, &a, &b, u);
}

// The result is not normalised, and its length is zero where the two derivatives are parallel.
void get_patch_normal(C_VECTOR* out, const C_POINT patch[4], double u, double v)
{
    C_VECTOR du, dv;
    get_patch_du(&du, patch, v);
    get_patch_dv(&dv, patch, u);
    cross_product(out, &du, &dv);
}

double compute_patch_u(double v, double a1, double b1, double c1, double d1, double a2, double b2, double c2,
                       double d2)
{
    // Both equations have the form u * (a v + b) = -(c v + d). u is taken from their difference,
    // or from the second alone, whichever denominator is larger in magnitude, so the division is
    // never by the smaller one.
    const double difference = v * (a2 - a1) + b2 - b1;
    const double second = v * a2 + b2;
    if (std::fabs(difference) > std::fabs(second)) return (v * (c1 - c2) + d1 - d2) / difference;
    return -(v * c2 + d2) / second;
}

double get_ray_param(const C_POINT* origin, const C_VECTOR* direction, const C_POINT* point)
{
    // Solves along the axis where the direction is largest, dividing by its component of greatest
    // magnitude; the point is taken to lie on the ray.
    const double ax = std::fabs(direction->x), ay = std::fabs(direction->y), az = std::fabs(direction->z);
    if (ax >= ay && ax >= az) return (point->x - origin->x) / direction->x;
    if (ay >= az) return (point->y - origin->y) / direction->y;
    return (point->z - origin->z) / direction->z;
}

void solve_quadratic_in_range(int* count, double roots[2], double a, double b, double c, double lo, double hi)
{
    *count = 0;
    if (a == 0.0) {
        if (b != 0.0) {
            const double r = -c / b;
            if (r > lo && r < hi) roots[(*count)++] = r;
        }
        return;
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant > 0.0) {
        const double q = -0.5 * (b + (b < 0.0 ? -1.0 : 1.0) * std::sqrt(discriminant));
        const double r0 = c / q, r1 = q / a;
        if (r0 > lo && r0 < hi) roots[(*count)++] = r0;
        if (r1 > lo && r1 < hi) roots[(*count)++] = r1;
    } else if (discriminant == 0.0) {
        const double r = -b / (2.0 * a);
        if (r > lo && r < hi) roots[(*count)++] = r;
    }
}

void swap_vector_axes(C_VECTOR* out, const C_VECTOR* in, int mode)
{
    // A nonzero mode exchanges y and z; zero exchanges x and z. in may equal out because it is
    // copied first.
    const C_VECTOR v = *in;
    if (mode)
        set_vector(out, v.x, v.z, v.y);
    else
        set_vector(out, v.z, v.y, v.x);
}

int intersect_ray_patch(C_PATCH_INTERSECTION* out, const C_POINT patch[4], const C_POINT* origin,
                        const C_VECTOR* direction)
{
    C_POINT q[4] = {patch[0], patch[1], patch[2], patch[3]};
    C_POINT o = *origin;
    C_VECTOR r = *direction;
    // Eliminating the ray param divides by r.z in effect: bring a usable component there.
    if (std::fabs(r.z) < RAY_ELIMINATION_MIN) {
        // Whichever of x and y is larger in magnitude is moved into z.
        const int mode = std::fabs(r.x) > std::fabs(r.y) ? 0 : 1;
        for (C_POINT& corner : q) swap_point_axes(&corner, mode);
        swap_point_axes(&o, mode);
        swap_vector_axes(&r, &r, mode);
    }

    // The patch is written as P(u, v) = a u v + b u + c v + d, with b the u edge, c the v edge and
    // a the twist term.
    C_VECTOR a, b, c, d;
    set_vector(&a, q[3].x - q[2].x - q[1].x + q[0].x, q[3].y - q[2].y - q[1].y + q[0].y,
               q[3].z - q[2].z - q[1].z + q[0].z);
    subtract_points(&b, &q[2], &q[0]);
    subtract_points(&c, &q[1], &q[0]);
    set_vector(&d, q[0].x, q[0].y, q[0].z);

    PatchSolveTerms k;
    // Crossing P - o with the ray in the x/z and y/z components removes the ray param, leaving two
    // bilinear equations in u and v.
    k.a1 = a.x * r.z - a.z * r.x;
    k.b1 = b.x * r.z - b.z * r.x;
    k.c1 = c.x * r.z - c.z * r.x;
    k.d1 = (d.x - o.x) * r.z - (d.z - o.z) * r.x;
    k.a2 = a.y * r.z - a.z * r.y;
    k.b2 = b.y * r.z - b.z * r.y;
    k.c2 = c.y * r.z - c.z * r.y;
    k.d2 = (d.y - o.y) * r.z - (d.z - o.z) * r.y;

    // Eliminating u between the two equations gives qa v^2 + qb v + qc = 0.
    const double qa = k.a2 * k.c1 - k.a1 * k.c2;
    const double qb = k.a2 * k.d1 - k.a1 * k.d2 + k.b2 * k.c1 - k.b1 * k.c2;
    const double qc = k.b2 * k.d1 - k.b1 * k.d2;

    out->found = 0;
    out->u = out->v = out->t = 0.0;
    int count = 0;
    double roots[2];
    // v roots are accepted slightly outside [0, 1]; see PATCH_MARGIN.
    solve_quadratic_in_range(&count, roots, qa, qb, qc, -PATCH_MARGIN, 1.0 + PATCH_MARGIN);
    if (count == 0) {
        // Nothing on the patch: report the nearest solution so the caller can see where it lies.
        solve_quadratic_in_range(&count, roots, qa, qb, qc, PATCH_FALLBACK_LO, PATCH_FALLBACK_HI);
        if (count > 0) patch_candidate(out, &k, q, &o, &r, roots[0]);
        out->found = 0;
        return TENDRIX_NO_ERROR;
    }
    // A single root counts only if its u is on the patch and it lies in front of the origin.
    if (count == 1) {
        out->found = patch_candidate(out, &k, q, &o, &r, roots[0]);
        return TENDRIX_NO_ERROR;
    }
    C_PATCH_INTERSECTION first, second;
    // Both roots are evaluated. When the first is not valid, the second alone decides found.
    const int first_valid = patch_candidate(&first, &k, q, &o, &r, roots[0]);
    const int second_valid = patch_candidate(&second, &k, q, &o, &r, roots[1]);
    if (first_valid) {
        *out = first;
        if (second.t >= 0.0 && second.t <= first.t) *out = second;
        out->found = 1;
    } else {
        *out = second;
        out->found = second_valid;
    }
    return TENDRIX_NO_ERROR;
}
