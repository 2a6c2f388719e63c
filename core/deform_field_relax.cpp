/*
 * Relaxes a deform-field lattice into a separate destination and can subdivide one into a denser
 * lattice. relax_deform_field copies the source nodes, then runs three stages on the copy in a
 * fixed order: inverse-distance smoothing of each radial line's offsets, an optional pull of each
 * node back to its original offset length, and averaging across neighbouring radial lines that
 * keeps each offset's length. Node j of radial line l is stored at l * cross_sections + j, so each
 * per-line task handed to parallelFor writes its own disjoint block. subdivide_deform_field builds
 * the denser lattice and places its inserted nodes on a curve fitted through each source line.
 */
#include "deform_field_relax.h"

#include "bezier.h"
#include "parallel.h"
#include "spline_fit.h"
#include "vecmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Weight used by average_three_offsets to turn a sum of three offsets into their mean.
const double ONE_THIRD = 0.3333333333333333;
// Below these lengths a plane normal, or a node's displacement within its plane, has no
// direction to speak of.
const double PLANE_NORMAL_EPSILON = 1e-8;
const double PLANE_OFFSET_EPSILON = 1e-11;

// Read-only settings shared by every line task of smooth_radial_lines; table is indexed by cross
// section, and the same entries serve every radial line.
struct LineSmoothing {
    Ostreval_Cylinder* field;
    int iterations;
    double angle_limit;
    double cos_angle_limit;
    double falloff;
    const C_CROSS_SECTION_DISTANCES* table;
};

// Work shared by the subdivision tasks; slots holds cross_sections curve slots per radial line,
// and each task fits only into its own block, so no two tasks write the same slot.
struct Subdivision {
    Ostreval_Cylinder* destination;
    const Ostreval_Cylinder* source;
    int subdivisions;
    C_CUBIC_BEZIER* slots;
};

// One pass over a line: from reads, to is written (offsets only). A node whose neighbour
// sections coincide with its own has no usable inverse-distance weight and keeps its offset.
void smooth_line_pass(C_BINDING* to, const C_BINDING* from, int n, const LineSmoothing* s)
{
    // Nodes 1 and n - 2 lack a second neighbour on one side and become the midpoint of their two
    // neighbours. Nodes 0 and n - 1 are never written, so both buffers keep the end offsets they
    // started with. With n = 3 both statements write node 1 with the same value.
    C_VECTOR sum;
    add_vectors(&sum, &from[0].offset, &from[2].offset);
    scale_vector(&to[1].offset, &sum, 0.5);
    add_vectors(&sum, &from[n - 3].offset, &from[n - 1].offset);
    scale_vector(&to[n - 2].offset, &sum, 0.5);

    const C_CROSS_SECTION_DISTANCES* d = s->table;
    for (int j = 2; j <= n - 3; ++j) {
        // Table entry j holds the distances from section j back one and two sections, so these
        // four are node j's distances to j - 2, j - 1, j + 1 and j + 2 in that order; j + 2 <= n -
        // 1 keeps every lookup inside the table.
        const double distances[] = {d[j].d2, d[j].d1, d[j + 1].d1, d[j + 2].d2};
        const C_BINDING* neighbours[] = {&from[j - 2], &from[j - 1], &from[j + 1], &from[j + 2]};
        bool coincident = false;
        for (double distance : distances) coincident = coincident || doubles_equal(distance, 0.0);
        if (coincident) {
            to[j].offset = from[j].offset;
            continue;
        }
        C_VECTOR average = {0.0, 0.0, 0.0};
        double total = 0.0;
        // The node's own offset is left out of the average. With distances 1, 0.5, 0.5 and 1 the
        // weights are 1, 2, 2 and 1, total 6, so the result is (o[j-2] + 2 o[j-1] + 2 o[j+1] +
        // o[j+2]) / 6.
        for (int k = 0; k < 4; ++k) {
            const double weight = 1.0 / distances[k];
            C_VECTOR part;
            scale_vector(&part, &neighbours[k]->offset, weight);
            add_vectors(&average, &average, &part);
            total += weight;
        }
        scale_vector(&to[j].offset, &average, 1.0 / total);
        // The averaged offset is then kept within angle_limit of the node's
        // normalized_original_offset, with the excess beyond the limit softened by falloff.
        soft_limit_vector_angle(&to[j].offset, &from[j].normalized_original_offset, s->angle_limit,
                                s->cos_angle_limit, s->falloff);
    }
}

void smooth_line_task(int line, void* user_data, void*, ParallelForLockFn, ParallelForLockFn)
{
    const LineSmoothing* s = static_cast<const LineSmoothing*>(user_data);
    const int n = s->field->cross_sections;
    // Lines with fewer than 3 nodes have no interior node for the end rules, and zero passes would
    // change nothing.
    if (n < 3 || s->iterations < 1) return;
    C_BINDING* nodes = &s->field->bindings[line * n];
    C_BINDING* scratch = static_cast<C_BINDING*>(std::malloc(static_cast<size_t>(n) * sizeof(C_BINDING)));
    if (scratch == nullptr) return;  // the line stays as it was
    // The scratch copy starts equal to the line, so the nodes no pass writes (the two ends) hold
    // the same offsets in both buffers.
    std::memcpy(scratch, nodes, static_cast<size_t>(n) * sizeof(C_BINDING));

    // The two buffers take turns: each pass reads from and writes to, then they swap. After an odd
    // number of passes the result lies in scratch and must be copied back; after an even number it
    // is already in the field. With 1 pass, from ends as scratch; with 2, it ends as the field's
    // own nodes.
    C_BINDING* from = nodes;
    C_BINDING* to = scratch;
    for (int pass = 0; pass < s->iterations; ++pass) {
        smooth_line_pass(to, from, n, s);
        C_BINDING* swap = from;
        from = to;
        to = swap;
    }
    if (from == scratch)
        for (int j = 0; j < n; ++j) nodes[j].offset = scratch[j].offset;
    std::free(scratch);
}

void restore_radius_of_node(C_BINDING* node)
{
    // Moves the node so that its offset length returns to that of original_offset, while keeping
    // it in the plane through its current position that contains the tangent and its drift from
    // the originally placed point.
    C_POINT position, placed;
    position.w = placed.w = 1.0;
    get_lattice_node_position(&position, node);
    add_vector_to_point(&placed, &node->base_position, &node->original_offset);
    C_VECTOR displacement;
    subtract_points(&displacement, &position, &placed);
    // A node still at its original placement needs nothing.
    if (doubles_equal(vector_length(&displacement), 0.0)) return;

    C_PLANE plane;
    // The plane holds the tangent and the drift direction; when these are nearly parallel, the
    // normal is set to zero instead of being normalised.
    cross_product(&plane.normal, &node->frame.tangent, &displacement);
    if (doubles_within(vector_length(&plane.normal), 0.0, PLANE_NORMAL_EPSILON))
        set_vector(&plane.normal, 0.0, 0.0, 0.0);
    else
        normalize_vector(&plane.normal, &plane.normal);
    plane.point = position;

    // h is the base position's signed distance from the plane. Stepping from the base's projection
    // along the in-plane direction w by sqrt(r² - h²) reaches a point exactly r from the base:
    // with r = 2 and h = 1 the step is sqrt(3), and the distance is sqrt(1 + 3) = 2.
    const double h = plane_signed_distance(&plane, &node->base_position);
    const double r = vector_length(&node->original_offset);
    C_POINT projected_position, projected_base;
    projected_position.w = projected_base.w = 1.0;
    project_point_to_plane(&projected_position, &plane, &position);
    project_point_to_plane(&projected_base, &plane, &node->base_position);
    C_VECTOR w;
    subtract_points(&w, &projected_position, &projected_base);
    const double w_length = vector_length(&w);
    // With no in-plane direction from the base to the node there is nothing to step along, so the
    // offset stays.
    if (doubles_within(w_length, 0.0, PLANE_OFFSET_EPSILON)) return;

    C_POINT target = projected_base;
    // When the plane lies r or more from the base, no point in it reaches r. The nearest point,
    // the base's projection, is used instead.
    if (r > std::fabs(h)) {
        C_VECTOR radial;
        scale_vector(&radial, &w, std::sqrt(r * r - h * h) / w_length);
        add_vector_to_point(&target, &projected_base, &radial);
    }
    // Only the offset changes; base_position stays, so the new offset runs from the base to the
    // target.
    subtract_points(&node->offset, &target, &node->base_position);
}

void restore_radius_task(int index, void* user_data, void*, ParallelForLockFn, ParallelForLockFn)
{
    // One task per node; each writes only its own node, so no lock is needed.
    restore_radius_of_node(&static_cast<Ostreval_Cylinder*>(user_data)->bindings[index]);
}

// Fits a curve through the positions of count nodes; fit_code receives the fit's own code.
int fit_node_positions(C_CUBIC_BEZIER* beziers, const C_BINDING* nodes, int count, int* fit_code)
{
    // Only this allocation yields an error code. A failed fit is reported through fit_code, so a
    // caller can fall back without treating it as a memory failure.
    C_POINT* points = static_cast<C_POINT*>(std::malloc(static_cast<size_t>(count) * sizeof(C_POINT)));
    if (points == nullptr) return MEMORY_ALLOCATION_ERROR;
    for (int i = 0; i < count; ++i) {
        points[i].w = 1.0;
        get_lattice_node_position(&points[i], &nodes[i]);
    }
    *fit_code = fit_beziers_through_points(beziers, points, static_cast<int16_t>(count));
    std::free(points);
    return TENDRIX_NO_ERROR;
}

void subdivide_line_task(int line, void* user_data, void*, ParallelForLockFn, ParallelForLockFn)
{
    const Subdivision* s = static_cast<const Subdivision*>(user_data);
    const int n = s->source->cross_sections;
    const int m = s->destination->cross_sections;
    const int steps = s->subdivisions;
    const C_BINDING* from = &s->source->bindings[line * n];
    C_BINDING* to = &s->destination->bindings[line * m];
    // Each radial line owns n curve slots, starting at line * n.
    C_CUBIC_BEZIER* beziers = &s->slots[line * n];

    // Without a fitted curve (coincident end nodes, or no memory) the inserted nodes go on
    // the straight segment between their source nodes.
    int fit_code = 1;
    if (n >= 2 && steps > 1 && fit_node_positions(beziers, from, n, &fit_code) != TENDRIX_NO_ERROR) fit_code = 1;

    for (int i = 0; i < n; ++i) {
        // Source node i lands at i * steps with all of its fields, and the steps - 1 nodes after
        // it are built lattice nodes whose offsets are set below. With n = 4 and steps = 3 the
        // destination has 10 sections: the source nodes sit at 0, 3, 6 and 9, and nodes 1 and 2
        // take t = 1/3 and 2/3 of the first interval.
        to[i * steps] = from[i];
        // The last source node has no following interval, and with one subdivision there is
        // nothing to insert.
        if (i >= n - 1 || steps <= 1) continue;
        C_POINT start, end;
        start.w = end.w = 1.0;
        get_lattice_node_position(&start, &from[i]);
        get_lattice_node_position(&end, &from[i + 1]);
        for (int k = 1; k < steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            C_POINT p = start;
            if (fit_code == TENDRIX_NO_ERROR)
                get_bezier_point(&p, &beziers[i], t);
            else
                lerp_point(&p, &start, &end, t);
            C_BINDING* node = &to[i * steps + k];
            // The inserted node keeps the base position the lattice build gave it; only its offset
            // is set, so that it reaches p on the curve or chord.
            subtract_points(&node->offset, &p, &node->base_position);
        }
    }
}

}  // namespace

// Shrinks an excess angle x. For positive falloff, (1 - e^(-x·falloff)) / falloff stays below x
// and levels off at 1 / falloff: with falloff = 2 an excess of 1 becomes about 0.432, and no
// excess ever yields more than 0.5.
double soft_angle_limit_excess(double x, double falloff)
{
    // Without falloff the excess is not softened at all (the limit of the curve as it flattens).
    if (falloff == 0.0) return x;
    return (1.0 - std::exp(-x * falloff)) / falloff;
}

// Turns v about the axis normal to v and reference, so that their angle drops to limit plus the
// softened excess. cos_limit must be the cosine of limit, and the dot product reads as that
// angle's cosine only when reference has unit length.
void soft_limit_vector_angle(C_VECTOR* v, const C_VECTOR* reference, double limit, double cos_limit, double falloff)
{
    const double length = vector_length(v);
    if (!(length > 0.0)) return;  // no direction to limit
    C_VECTOR q;
    scale_vector(&q, v, 1.0 / length);
    const double c = dot_product(&q, reference);
    // A vector already within the limit is left as it is.
    if (c >= cos_limit) return;

    const double angle = fast_acos(c);
    C_VECTOR axis;
    cross_product(&axis, &q, reference);
    const double axis_length = vector_length(&axis);
    if (!(axis_length > 0.0)) return;  // opposite the reference: no single plane to turn in
    scale_vector(&axis, &axis, 1.0 / axis_length);
    const double allowed = limit + soft_angle_limit_excess(angle - limit, falloff);
    rotate_vector_about_axis(v, v, &axis, angle - allowed);
}

void average_three_offsets(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b, const C_VECTOR* c)
{
    C_VECTOR sum;
    add_vectors(&sum, a, b);
    add_vectors(&sum, &sum, c);
    scale_vector(out, &sum, ONE_THIRD);
}

// Discards the fit's own code; the result reports only whether the points could be allocated.
int fit_line_through_nodes(C_CUBIC_BEZIER* beziers, const C_BINDING* nodes, int count)
{
    int fit_code = 0;
    return fit_node_positions(beziers, nodes, count, &fit_code);
}

void compute_cross_section_distances(C_CROSS_SECTION_DISTANCES* table, const Ostreval_Cylinder* field)
{
    // Distances come from the first radial line's base positions only, for sections 2 onward;
    // entries 0 and 1 keep what the caller left there (zeros from relax_deform_field's calloc).
    const C_BINDING* line = field->bindings;
    for (int j = 2; j < field->cross_sections; ++j) {
        table[j].d1 = get_point_distance(&line[j].base_position, &line[j - 1].base_position);
        table[j].d2 = get_point_distance(&line[j].base_position, &line[j - 2].base_position);
    }
}

void smooth_radial_lines(Ostreval_Cylinder* destination, const Ostreval_Cylinder*, int iterations,
                         double angle_limit, double cos_angle_limit, double falloff,
                         const C_CROSS_SECTION_DISTANCES* table)
{
    LineSmoothing s = {destination, iterations, angle_limit, cos_angle_limit, falloff, table};
    // One task per radial line; the source argument takes no part.
    parallelFor(0, destination->radial_sections, &s, smooth_line_task);
}

void restore_lattice_radii(Ostreval_Cylinder* field)
{
    parallelFor(0, get_lattice_node_count(field), field, restore_radius_task);
}

void smooth_lattice_rings(Ostreval_Cylinder* field, int passes)
{
    const int count = get_lattice_node_count(field);
    const int n = field->cross_sections;
    const int rings = field->radial_sections;
    if (count < 1 || passes < 1) return;
    // Only the offsets take part, so each pass copies those rather than whole nodes.
    C_VECTOR* previous = static_cast<C_VECTOR*>(std::malloc(static_cast<size_t>(count) * sizeof(C_VECTOR)));
    C_VECTOR* before = static_cast<C_VECTOR*>(std::malloc(static_cast<size_t>(count) * sizeof(C_VECTOR)));
    double* lengths = static_cast<double*>(std::malloc(static_cast<size_t>(count) * sizeof(double)));
    if (previous == nullptr || before == nullptr || lengths == nullptr) {  // the rings stay as they are
        std::free(previous);
        std::free(before);
        std::free(lengths);
        return;
    }
    // Lengths are taken before ring smoothing, after radius restoring when that ran, so the ring
    // passes change only directions.
    for (int i = 0; i < count; ++i) {
        before[i] = field->bindings[i].offset;
        lengths[i] = vector_length(&before[i]);
    }

    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < count; ++i) previous[i] = field->bindings[i].offset;
        for (int l = 0; l < rings; ++l) {
            const int left = (l + rings - 1) % rings;
            const int right = (l + 1) % rings;
            for (int c = 0; c < n; ++c)
                average_three_offsets(&field->bindings[c + l * n].offset, &previous[c + left * n],
                                      &previous[c + l * n], &previous[c + right * n]);
        }
    }
    // Each node gets its length back; one whose smoothed offset vanished has no direction
    // left and keeps the offset it had.
    for (int i = 0; i < count; ++i) {
        C_VECTOR* offset = &field->bindings[i].offset;
        const double length = vector_length(offset);
        if (length > 0.0)
            scale_vector(offset, offset, lengths[i] / length);
        else
            *offset = before[i];
    }
    std::free(before);
    std::free(previous);
    std::free(lengths);
}

int relax_deform_field(Ostreval_Cylinder* destination, const Ostreval_Cylinder* source, int iterations,
                       int restore_radius, double angle_limit, double falloff)
{
    if (destination == nullptr || !deform_field_valid(source)) return MISSING_DATA_ERROR;
    const int count = get_lattice_node_count(source);
    // Each buffer gets at least one entry, so an empty lattice never asks calloc or malloc for
    // zero bytes.
    const size_t sections = static_cast<size_t>(source->cross_sections > 0 ? source->cross_sections : 1);
    C_CROSS_SECTION_DISTANCES* table =
        static_cast<C_CROSS_SECTION_DISTANCES*>(std::calloc(sections, sizeof(C_CROSS_SECTION_DISTANCES)));
    if (table == nullptr) return MEMORY_ALLOCATION_ERROR;
    C_BINDING* nodes = static_cast<C_BINDING*>(std::malloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(C_BINDING)));
    if (nodes == nullptr) {
        std::free(table);
        return MEMORY_ALLOCATION_ERROR;
    }
    // Taken only once nothing can fail, so a failed relaxation never leaves the destination
    // naming the source's curves.
    *destination = *source;
    // The copied record still points at the source's bindings; it is pointed at the fresh copy
    // before anything writes to it.
    destination->bindings = nodes;
    if (count > 0) std::memcpy(nodes, source->bindings, static_cast<size_t>(count) * sizeof(C_BINDING));

    // The distance table is filled only with at least 3 sections; the line pass reads it only for
    // interior nodes, which need at least 5.
    if (source->cross_sections > 2) compute_cross_section_distances(table, source);
    // Order matters: line smoothing, then radius restoring, then ring smoothing, whose length
    // restore keeps the lengths the earlier stages left.
    smooth_radial_lines(destination, source, iterations, angle_limit, std::cos(angle_limit), falloff, table);
    if (restore_radius) restore_lattice_radii(destination);
    smooth_lattice_rings(destination, RELAX_RING_SMOOTHING_PASSES);
    std::free(table);
    return TENDRIX_NO_ERROR;
}

int subdivide_deform_field(Ostreval_Cylinder* destination, const Ostreval_Cylinder* source, int subdivisions,
                           int evenly_spaced, const double* section_bone_params)
{
    if (destination == nullptr || !deform_field_valid(source)) return MISSING_DATA_ERROR;
    if (subdivisions < 1) return PARAMETER_OUT_OF_RANGE_ERROR;
    const int n = source->cross_sections;
    // Counted in 64 bits: a large subdivision count must be refused, not wrapped.
    const int64_t sections = static_cast<int64_t>(subdivisions) * (n - 1) + 1;
    if (!lattice_size_valid(sections, source->radial_sections)) return PARAMETER_OUT_OF_RANGE_ERROR;
    const int code = build_deform_field_lattice(destination, source->spline, source->radius,
                                                static_cast<int>(sections), source->radial_sections, evenly_spaced,
                                                section_bone_params);
    if (code != TENDRIX_NO_ERROR) return code;
    C_CUBIC_BEZIER* slots = static_cast<C_CUBIC_BEZIER*>(
        std::malloc(static_cast<size_t>(get_lattice_node_count(source)) * sizeof(C_CUBIC_BEZIER)));
    if (slots == nullptr) {
        // Sizes are zeroed after freeing, so the destination reports an empty lattice.
        free_deform_field(destination);
        destination->cross_sections = 0;
        destination->radial_sections = 0;
        return MEMORY_ALLOCATION_ERROR;
    }
    Subdivision s = {destination, source, subdivisions, slots};
    // One task per radial line, writing only that line's block of the destination and of slots.
    parallelFor(0, source->radial_sections, &s, subdivide_line_task);
    std::free(slots);
    return TENDRIX_NO_ERROR;
}
