/*
 * Builds and queries the deform field record: a lattice of nodes set in rings around a spline,
 * plus three auxiliary curves (bulge, joint twist, attribute twist) whose x is arc length along
 * the spline and whose y is the value there. build_deform_field_lattice stores the sizes,
 * allocates the nodes, builds the three curves from the spline's frame data and then places each
 * cross section. If any step fails, it resets the record to its initial state. Node arrays use one
 * layout throughout: cross section c on radial line l is stored at index c + l * cross_sections.
 * Twist queries either interpolate the spline's joint adjustments and frame data linearly, or read
 * the two twist curves at the point's arc length.
 */
#include "deform_field.h"

#include "parallel.h"
#include "spline.h"
#include "spline_fit.h"
#include "spline_frames.h"
#include "vecmath.h"
#include "volume_tree.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Radial line l of radial_sections sits at angle l / radial_sections * TWO_PI, so 4 lines sit at
// 0, π/2, π and 3π/2 about the section's frame.
const double TWO_PI = 6.283185307179586;
// x tolerance when a twist or bulge curve is solved for an arc length.
const double CURVE_X_TOLERANCE = 1e-6;
// A prefix that does not fit here with two more spaces is cut short by snprintf.
enum { DUMP_PREFIX_SIZE = 500 };

// A spline with no frame data list counts as having none, whatever num_frame_data holds, so the
// curve builders never index a null list.
int frame_data_count(const C_PIECEWISE_SPLINE* spline)
{
    return spline->frame_data_list == nullptr ? 0 : spline->num_frame_data;
}

// Likewise, a null adjustment list counts as zero adjustments, whatever
// num_joint_frame_adjustments says.
int joint_adjustment_count(const C_PIECEWISE_SPLINE* spline)
{
    return spline->joint_frame_adjustments == nullptr ? 0 : spline->num_joint_frame_adjustments;
}

// A point of an auxiliary curve: x the arc length at a frame-data param, y the value.
void set_curve_point(C_POINT* out, const C_PIECEWISE_SPLINE* spline, double param, double y)
{
    // x comes from the cached length lookup, which is the same lookup get_twist_from_curves uses
    // when cached_length is set, so a curve point and a query at the same param meet at the same
    // x.
    make_point(out, get_spline_length_at_param_cached(spline, param), y, 0.0);
}

// Returns the record to the state init_deform_field leaves it in, releasing what it owns.
void discard_deform_field(Ostreval_Cylinder* field)
{
    free_deform_field(field);
    // With the counts at zero, lattice_size_valid fails, so get_lattice_node_count gives 0 and
    // deform_field_valid rejects the record.
    field->cross_sections = 0;
    field->radial_sections = 0;
}

// parallelFor callback: each index touches only its own node, so the tasks need no locking and
// ignore the lock functions.
void closest_param_task(int index, void* user_data, void*, ParallelForLockFn, ParallelForLockFn)
{
    update_lattice_node_closest_param(&static_cast<Ostreval_Cylinder*>(user_data)->bindings[index]);
}

// Every diagnostic line is flushed at once, so output written before a crash is already in the
// stream.
void print_point_line(FILE* stream, const char* prefix, int index, const char* label, double x, double y,
                      double z)
{
    std::fprintf(stream, "%s    binding %d %s: %0.12f %0.12f %0.12f\n", prefix, index, label, x, y, z);
    std::fflush(stream);
}

void print_value_line(FILE* stream, const char* prefix, int index, const char* label, double value)
{
    std::fprintf(stream, "%s    binding %d %s: %f\n", prefix, index, label, value);
    std::fflush(stream);
}

void print_vector_line(FILE* stream, const char* prefix, int index, const char* label, const C_VECTOR* v)
{
    print_point_line(stream, prefix, index, label, v->x, v->y, v->z);
}

void print_curve(FILE* stream, const char* prefix, const char* nested, const char* name,
                 const C_PIECEWISE_SPLINE* curve)
{
    std::fprintf(stream, "%s%s:\n", prefix, name);
    std::fflush(stream);
    print_spline(stream, curve, nested);
}

}  // namespace

/* Record life */

void init_deform_field(Ostreval_Cylinder* field)
{
    // The record holds no lattice until build_deform_field_lattice runs; radius and
    // twist_interpolation_type are not set here.
    field->spline = nullptr;
    field->cross_sections = 0;
    field->radial_sections = 0;
    field->bindings = nullptr;
    init_spline(&field->bulge_spline);
    init_spline(&field->joint_twist_spline);
    init_spline(&field->attr_twist_spline);
}

int alloc_deform_field_bindings(Ostreval_Cylinder* field)
{
    // The count comes from the sizes already in the record, so they must be set first;
    // build_deform_field_lattice stores them before calling this.
    const size_t count = static_cast<size_t>(get_lattice_node_count(field));
    field->bindings = static_cast<C_BINDING*>(std::malloc(count * sizeof(C_BINDING)));
    return field->bindings == nullptr ? MEMORY_ALLOCATION_ERROR : TENDRIX_NO_ERROR;
}

void free_deform_field_bindings(Ostreval_Cylinder* field)
{
    // A null record is allowed and does nothing.
    if (field == nullptr) return;
    std::free(field->bindings);
    field->bindings = nullptr;
}

void free_deform_field(Ostreval_Cylinder* field)
{
    if (field == nullptr) return;
    free_deform_field_bindings(field);
    free_spline(&field->bulge_spline);
    free_spline(&field->joint_twist_spline);
    free_spline(&field->attr_twist_spline);
    field->spline = nullptr;
    std::fflush(stdout);
}

/* Lattice nodes */

int prepare_deform_field_for_shared_reads(const Ostreval_Cylinder* field)
{
    // The curves are the field's own; readers only ever fill their caches, never change them.
    Ostreval_Cylinder* readable = const_cast<Ostreval_Cylinder*>(field);
    // The three curves and the main spline are prepared before concurrent readers start. Only the
    // main spline's code is returned, and a field without a spline counts as success.
    prepare_spline_for_shared_reads(&readable->bulge_spline);
    prepare_spline_for_shared_reads(&readable->joint_twist_spline);
    prepare_spline_for_shared_reads(&readable->attr_twist_spline);
    return field->spline != NULL ? prepare_spline_for_shared_reads(field->spline) : TENDRIX_NO_ERROR;
}

int lattice_size_valid(int64_t cross_sections, int64_t radial_sections)
{
    // The sizes are widened to 64 bits so their product cannot overflow before the limit check;
    // for example, 100000 × 100000 = 1e10 is compared exactly.
    return cross_sections >= 1 && radial_sections >= 1 && cross_sections * radial_sections <= MAX_LATTICE_NODES;
}

int deform_field_valid(const Ostreval_Cylinder* field)
{
    return field != nullptr && field->bindings != nullptr &&
           lattice_size_valid(field->cross_sections, field->radial_sections);
}

int get_lattice_node_count(const Ostreval_Cylinder* field)
{
    // Only ever large for a record that no build made; such a record has no nodes to count.
    if (!lattice_size_valid(field->cross_sections, field->radial_sections)) return 0;
    // Node i belongs to cross section i % cross_sections on radial line i / cross_sections.
    return field->cross_sections * field->radial_sections;
}

void get_lattice_node_position(C_POINT* out, const C_BINDING* node)
{
    // A node's current position is its spline point moved by its offset, so changing the offset
    // moves the node without touching the base.
    add_vector_to_point(out, &node->base_position, &node->offset);
}

int update_lattice_node_closest_param(C_BINDING* node)
{
    C_POINT position;
    position.w = 1.0;
    get_lattice_node_position(&position, node);
    // The param is found for the node's current position, not its base, so it must be recomputed
    // after the offset changes.
    node->closest_param = get_closest_spline_param(node->spline, &position);
    return TENDRIX_NO_ERROR;
}

// Returns the stored value only: it is 0 until update_lattice_node_closest_param runs, which is
// the case for sections placed at explicit params.
double get_lattice_node_closest_param(const C_BINDING* node) { return node->closest_param; }

namespace {

// The node's offsets at `angle` about its frame; the frame and radius are set.
void set_lattice_node_offsets(C_BINDING* node, double radius, double angle)
{
    C_VECTOR normal_part, binormal_part, direction;
    // direction = cos(angle)·normal + sin(angle)·binormal, so angle 0 points along the normal and
    // π/2 along the binormal; offset is that direction times radius.
    scale_vector(&normal_part, &node->frame.normal, std::cos(angle));
    scale_vector(&binormal_part, &node->frame.binormal, std::sin(angle));
    add_vectors(&direction, &normal_part, &binormal_part);
    scale_vector(&node->offset, &direction, radius);
    node->original_offset = node->offset;
    // A zero radius has no length to divide by; its unit radial direction is still known.
    if (radius == 0.0)
        node->normalized_original_offset = direction;
    else
        scale_vector(&node->normalized_original_offset, &node->original_offset, 1.0 / radius);
}

}  // namespace

void init_lattice_node(C_BINDING* node, C_PIECEWISE_SPLINE* spline, double radius, double bone_param,
                       double spline_param, double angle)
{
    // Frame and base position are both read at spline_param; bone_param is only stored.
    // closest_param is reset to 0 and is filled later by the even-placement pass.
    node->base_param = spline_param;
    node->bone_param = bone_param;
    get_spline_frame(&node->frame, spline, spline_param);
    node->spline = spline;
    node->base_position.w = 1.0;
    evaluate_spline_point(&node->base_position, spline, spline_param);
    set_lattice_node_offsets(node, radius, angle);
    node->closest_param = 0.0;
}

/* Lattice build */

void place_cross_section(Ostreval_Cylinder* field, double radius, double bone_param, int cross_index)
{
    // Sections are given in bone params; the spline itself is evaluated at the matching spline
    // param.
    const double spline_param = get_spline_param_from_bone_param(field->spline, bone_param);
    const int n = field->cross_sections;
    C_BINDING* first = &field->bindings[cross_index];
    init_lattice_node(first, field->spline, radius, bone_param, spline_param, 0.0);
    // The nodes of a section share its spline point and frame: only their angle differs.
    for (int l = 1; l < field->radial_sections; ++l) {
        C_BINDING* node = &field->bindings[cross_index + l * n];
        *node = *first;
        // The copy brings over the frame, base point and params; only the offsets change. With 4
        // lines, l = 1 gives angle 0.25 · 2π = π/2.
        set_lattice_node_offsets(node, radius, static_cast<double>(l) / field->radial_sections * TWO_PI);
    }
}

int place_cross_sections_evenly(Ostreval_Cylinder* field, C_PIECEWISE_SPLINE* spline, double radius,
                                int cross_sections)
{
    // One length fraction per bone, so the spline's num_bones must be at least 1, which
    // build_deform_field_lattice checks.
    double* fractions = static_cast<double*>(std::malloc(static_cast<size_t>(spline->num_bones) * sizeof(double)));
    if (fractions == nullptr) return MEMORY_ALLOCATION_ERROR;
    get_bone_length_fractions(fractions, spline);
    // cross_sections is at least 2 here. With 5 sections the step is 0.25, giving fractions 0,
    // 0.25, 0.5, 0.75 and 1, so the first and last sections sit at the two ends of the length.
    const double step = 1.0 / (cross_sections - 1);
    for (int k = 0; k < cross_sections; ++k)
        place_cross_section(field, radius, get_bone_param_from_length_fraction(spline, k * step, fractions), k);
    std::free(fractions);
    // Runs only after every node is placed, since each task reads its node's final offset.
    parallelFor(0, get_lattice_node_count(field), field, closest_param_task);
    return TENDRIX_NO_ERROR;
}

// bone_params must hold cross_sections values. The spline argument goes unused, and no closest
// params are computed, so they stay 0.
int place_cross_sections_at_params(Ostreval_Cylinder* field, C_PIECEWISE_SPLINE*, double radius, int cross_sections,
                                   const double* bone_params)
{
    for (int k = 0; k < cross_sections; ++k) place_cross_section(field, radius, bone_params[k], k);
    return TENDRIX_NO_ERROR;
}

int build_deform_field_lattice(Ostreval_Cylinder* field, C_PIECEWISE_SPLINE* spline, double radius,
                               int cross_sections, int radial_sections, int evenly_spaced,
                               const double* section_bone_params)
{
    // Only a null record returns without touching anything; every other failure passes through the
    // discard below.
    if (field == nullptr) return MISSING_DATA_ERROR;
    // The inputs are stored before validation; on failure, discard_deform_field zeroes the counts
    // and clears the spline again.
    field->cross_sections = cross_sections;
    field->radial_sections = radial_sections;
    field->radius = radius;
    field->spline = spline;

    int code = TENDRIX_NO_ERROR;
    // Missing inputs are reported before bad ranges. Even spacing also needs at least two sections
    // (its step divides by cross_sections - 1), plus at least one bone and bone start params.
    if (spline == nullptr || (!evenly_spaced && section_bone_params == nullptr))
        code = MISSING_DATA_ERROR;
    else if (!lattice_size_valid(cross_sections, radial_sections) ||
             (evenly_spaced && (cross_sections < 2 || spline->num_bones < 1 || spline->bone_start_params == nullptr)))
        code = PARAMETER_OUT_OF_RANGE_ERROR;
    // Each step runs only if every earlier one succeeded, so the first failure's code is the one
    // returned.
    if (code == TENDRIX_NO_ERROR) code = alloc_deform_field_bindings(field);
    if (code == TENDRIX_NO_ERROR) code = build_bulge_spline(&field->bulge_spline, spline);
    if (code == TENDRIX_NO_ERROR) code = build_joint_twist_spline(&field->joint_twist_spline, spline);
    if (code == TENDRIX_NO_ERROR) code = build_attr_twist_spline(&field->attr_twist_spline, spline);
    if (code == TENDRIX_NO_ERROR)
        code = evenly_spaced ? place_cross_sections_evenly(field, spline, radius, cross_sections)
                             : place_cross_sections_at_params(field, spline, radius, cross_sections,
                                                              section_bone_params);
    // A failed build leaves nothing half-made behind: the record holds no arrays.
    if (code != TENDRIX_NO_ERROR) discard_deform_field(field);
    return code;
}

void get_cross_section_bone_params(double* out, const Ostreval_Cylinder* field)
{
    if (out == nullptr || !deform_field_valid(field)) return;
    for (int c = 0; c < field->cross_sections; ++c) out[c] = field->bindings[c].bone_param;
}

/* Auxiliary curves */

int build_bulge_spline(C_PIECEWISE_SPLINE* curve, const C_PIECEWISE_SPLINE* spline)
{
    const int count = frame_data_count(spline);
    // At least one point is allocated so malloc is never asked for zero bytes; with no frame data
    // the curve is built from zero points.
    C_POINT* points = static_cast<C_POINT*>(std::malloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(C_POINT)));
    if (points == nullptr) return MEMORY_ALLOCATION_ERROR;
    for (int i = 0; i < count; ++i) {
        const C_FRAME_DATA* fd = &spline->frame_data_list[i];
        // One curve point per frame data: x is the arc length at its param and y its bulge.
        set_curve_point(&points[i], spline, fd->param, fd->bulge);
    }
    const int code = init_spline_through_points(curve, points, count);
    std::free(points);
    return code;
}

int build_joint_twist_spline(C_PIECEWISE_SPLINE* curve, const C_PIECEWISE_SPLINE* spline)
{
    // The first frame data owns adjustment 0; each later one with use_transform_twist set
    // owns the next adjustment in turn.
    const int frames = frame_data_count(spline);
    const int adjustments = joint_adjustment_count(spline);
    C_POINT* points =
        static_cast<C_POINT*>(std::malloc(static_cast<size_t>(adjustments > 0 ? adjustments : 1) * sizeof(C_POINT)));
    if (points == nullptr) return MEMORY_ALLOCATION_ERROR;
    int count = 0;
    // Stops when frames or adjustments run out. For frames whose use_transform_twist flags are
    // [any, 0, 1, 1] and 3 adjustments, frame 0 takes adjustment 0, frame 2 takes 1 and frame 3
    // takes 2.
    for (int i = 0; i < frames && count < adjustments; ++i) {
        const C_FRAME_DATA* fd = &spline->frame_data_list[i];
        if (i > 0 && !fd->use_transform_twist) continue;
        set_curve_point(&points[count], spline, fd->param, spline->joint_frame_adjustments[count]);
        ++count;
    }
    const int code = init_spline_through_points(curve, points, count);
    std::free(points);
    return code;
}

int build_attr_twist_spline(C_PIECEWISE_SPLINE* curve, const C_PIECEWISE_SPLINE* spline)
{
    const int count = frame_data_count(spline);
    C_POINT* points = static_cast<C_POINT*>(std::malloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(C_POINT)));
    if (points == nullptr) return MEMORY_ALLOCATION_ERROR;
    for (int i = 0; i < count; ++i) {
        const C_FRAME_DATA* fd = &spline->frame_data_list[i];
        // Same layout as the bulge curve, with the frame data's twist as y.
        set_curve_point(&points[i], spline, fd->param, fd->twist);
    }
    const int code = init_spline_through_points(curve, points, count);
    std::free(points);
    return code;
}

namespace {

// get_joint_adjustment_twist, with the bone parameter of every frame data's param given
// (null: computed here).
int joint_adjustment_twist(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double spline_param,
                           const double* frame_bone_params)
{
    const int adjustments = joint_adjustment_count(spline);
    // The ends are handled first: param 0 gives no twist and param 1 gives the last adjustment, so
    // an empty adjustment list fails only there.
    if (doubles_equal(spline_param, 0.0)) {
        *out = 0.0;
        return TENDRIX_NO_ERROR;
    }
    if (doubles_equal(spline_param, 1.0)) {
        if (adjustments < 1) return PARAMETER_OUT_OF_RANGE_ERROR;
        *out = spline->joint_frame_adjustments[adjustments - 1];
        return TENDRIX_NO_ERROR;
    }
    const int frames = frame_data_count(spline);
    // A bracket needs two frame data, so fewer than two cannot be interpolated.
    if (frames < 2) return PARAMETER_OUT_OF_RANGE_ERROR;

    const C_FRAME_DATA* fd = spline->frame_data_list;
    int previous = 0;
    int previous_position = 0;
    int position = 0;
    // Walks only frames with use_transform_twist set. position counts the adjustments owned so
    // far, matching build_joint_twist_spline, and previous is the last owning frame; frames that
    // own nothing fall inside a bracket.
    for (int k = 1; k < frames; ++k) {
        if (!fd[k].use_transform_twist) continue;
        ++position;
        // No further adjustment exists for this frame, so no later bracket can be formed.
        if (position >= adjustments) break;
        // The bracket is chosen by spline param, but the interpolation below uses bone param. With
        // bone params 1 and 2 and bone_param 1.25, t is 0.25.
        if (fd[previous].param <= spline_param && spline_param <= fd[k].param) {
            // frame_bone_params is indexed by frame data index, so it needs one entry per frame
            // data, not one per adjustment.
            const double b_previous = frame_bone_params ? frame_bone_params[previous]
                                                        : get_bone_param_from_spline_param(spline, fd[previous].param);
            const double b_current =
                frame_bone_params ? frame_bone_params[k] : get_bone_param_from_spline_param(spline, fd[k].param);
            const double t = (bone_param - b_previous) / (b_current - b_previous);
            *out = lerp(spline->joint_frame_adjustments[previous_position], spline->joint_frame_adjustments[position],
                        t);
            return TENDRIX_NO_ERROR;
        }
        previous = k;
        previous_position = position;
    }
    // Reached when spline_param falls in no bracket or when no later frame owns an adjustment.
    return PARAMETER_OUT_OF_RANGE_ERROR;
}

}  // namespace

/* Twist queries */

int get_joint_adjustment_twist(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double spline_param)
{
    // Without precomputed bone params, each call converts the bracket's frame params itself.
    return joint_adjustment_twist(out, spline, bone_param, spline_param, NULL);
}

int get_frame_data_twist(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double spline_param)
{
    return get_frame_data_twist_with_bone_params(out, spline, bone_param, spline_param, NULL);
}

int get_frame_data_twist_with_bone_params(double* out, C_PIECEWISE_SPLINE* spline, double bone_param,
                                          double spline_param, const double* frame_bone_params)
{
    // out first takes the joint adjustment, then the frame data twist is added to it. If the
    // second call fails, out keeps only the first part, but the code returned is nonzero.
    int code = joint_adjustment_twist(out, spline, bone_param, spline_param, frame_bone_params);
    if (code != TENDRIX_NO_ERROR) return code;
    double twist = 0.0;
    code = get_twist_at_param_with_bone_params(&twist, spline, bone_param, spline_param, frame_bone_params);
    if (code != TENDRIX_NO_ERROR) return code;
    *out += twist;
    return TENDRIX_NO_ERROR;
}

int get_twist_from_curves(double* out, C_PIECEWISE_SPLINE* spline, C_PIECEWISE_SPLINE* joint_twist_curve,
                          C_PIECEWISE_SPLINE* attr_twist_curve, double spline_param, int cached_points,
                          int cached_length)
{
    *out = 0.0;
    // Both curves use arc length as x, so the query is first turned into that length, either
    // exactly or through the cache.
    const double x = cached_length ? get_spline_length_at_param_cached(spline, spline_param)
                                   : get_spline_length_at_param(spline, spline_param);
    C_PIECEWISE_SPLINE* curves[] = {joint_twist_curve, attr_twist_curve};
    for (C_PIECEWISE_SPLINE* curve : curves) {
        double u = 0.0;
        // Each curve is solved for the param whose x equals the length, within CURVE_X_TOLERANCE,
        // and its y there is added. The first failure returns with out holding a partial sum.
        const int code = get_spline_param_at_x(&u, curve, x, CURVE_X_TOLERANCE);
        if (code != TENDRIX_NO_ERROR) return code;
        C_POINT point;
        point.w = 1.0;
        if (cached_points)
            evaluate_spline_point(&point, curve, u);
        else
            get_spline_point_exact(&point, curve, u);
        *out += point.y;
    }
    return TENDRIX_NO_ERROR;
}

int sum_twist_curves_at_param(double* out, C_PIECEWISE_SPLINE* spline, C_PIECEWISE_SPLINE* joint_twist_curve,
                              C_PIECEWISE_SPLINE* attr_twist_curve, double spline_param)
{
    // The shared-read form: both points and lengths come from the caches.
    return get_twist_from_curves(out, spline, joint_twist_curve, attr_twist_curve, spline_param, 1, 1);
}

int get_deform_field_twist_with_options(double* out, const Ostreval_Cylinder* field, double bone_param,
                                        double spline_param, int cached_points, int cached_length)
{
    // Only the linear path uses bone_param; the curve path reads the twist by arc length alone.
    if (field->twist_interpolation_type == TWIST_INTERPOLATION_LINEAR)
        return get_frame_data_twist(out, field->spline, bone_param, spline_param);
    // The curves are only read here: the field stays unchanged.
    Ostreval_Cylinder* readable = const_cast<Ostreval_Cylinder*>(field);
    return get_twist_from_curves(out, field->spline, &readable->joint_twist_spline, &readable->attr_twist_spline,
                                 spline_param, cached_points, cached_length);
}

int get_deform_field_twist(double* out, const Ostreval_Cylinder* field, double bone_param, double spline_param)
{
    // The checks live here: the _with_options form assumes a field with a spline that has
    // segments.
    if (out == nullptr || field == nullptr || !spline_has_segments(field->spline)) return MISSING_DATA_ERROR;
    return get_deform_field_twist_with_options(out, field, bone_param, spline_param, 1, 1);
}

/* Diagnostics */

void print_deform_field(FILE* stream, const Ostreval_Cylinder* field, const char* prefix)
{
    char nested[DUMP_PREFIX_SIZE];
    // Nested listings are indented two spaces deeper than the given prefix.
    std::snprintf(nested, sizeof nested, "%s  ", prefix);

    std::fprintf(stream, "%sradial sections: %d\n", prefix, field->radial_sections);
    std::fflush(stream);
    std::fprintf(stream, "%scross sections: %d\n", prefix, field->cross_sections);
    std::fflush(stream);
    std::fprintf(stream, "%sradius: %f\n", prefix, field->radius);
    std::fflush(stream);
    std::fprintf(stream, "%stwist interpolation type: %d\n", prefix, field->twist_interpolation_type);
    std::fflush(stream);
    std::fprintf(stream, "%sspline:\n", prefix);
    std::fflush(stream);
    if (field->spline != nullptr) print_spline(stream, field->spline, nested);
    print_curve(stream, prefix, nested, "bulge_spline", &field->bulge_spline);
    print_curve(stream, prefix, nested, "joint_twist_spline", &field->joint_twist_spline);
    print_curve(stream, prefix, nested, "attr_twist_spline", &field->attr_twist_spline);

    std::fprintf(stream, "%sbindings:\n", prefix);
    std::fflush(stream);
    // Nodes are listed line by line, and within each line by cross section, using the index c + l
    // * cross_sections.
    if (field->bindings == nullptr) return;
    for (int l = 0; l < field->radial_sections; ++l) {
        std::fprintf(stream, "%s  line %d\n", prefix, l);
        std::fflush(stream);
        for (int c = 0; c < field->cross_sections; ++c) {
            const int i = c + l * field->cross_sections;
            const C_BINDING* node = &field->bindings[i];
            const C_POINT* base = &node->base_position;
            print_point_line(stream, prefix, i, "base_position", base->x, base->y, base->z);
            print_value_line(stream, prefix, i, "base_param", node->base_param);
            print_vector_line(stream, prefix, i, "offset", &node->offset);
            print_vector_line(stream, prefix, i, "original_offset", &node->original_offset);
            print_vector_line(stream, prefix, i, "normalized_original_offset", &node->normalized_original_offset);
            print_value_line(stream, prefix, i, "closest_param", node->closest_param);
            print_vector_line(stream, prefix, i, "frame tangent", &node->frame.tangent);
            print_vector_line(stream, prefix, i, "frame normal", &node->frame.normal);
            print_vector_line(stream, prefix, i, "frame binormal", &node->frame.binormal);
            print_value_line(stream, prefix, i, "frame spline_param", node->frame.spline_param);
        }
    }
}
