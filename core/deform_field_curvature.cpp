/*
 * Measures the spline's curvature along the deform field and relaxes each radial line on the inner
 * side of bends; it also finds fold-overs and self-crossings of a line.
 * correct_deform_field_curvature samples the curvature once, with one parallel task per interval
 * between cross sections. It then runs one parallel task per radial line over the shared,
 * read-only samples. Each line is corrected on a private copy of its nodes, and the copy's offsets
 * are written back only if the line finishes without error. The fold-over search works on a line's
 * node positions, either projected onto two axes or compared against the spline's own forward
 * direction.
 */
#include "deform_field_curvature.h"

#include "bezier.h"
#include "parallel.h"
#include "spline.h"
#include "vecmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const double ONE_THIRD = 0.3333333333333333;
const double ONE_ELEVENTH = 0.09090909090909091;
const double DEGREES_PER_RADIAN = 57.29577951308232;
// Fraction of an interval between two samples: sample k of an interval sits at fraction
// SAMPLE_STEP * k of its arc length.
const double SAMPLE_STEP = 0.1;
// A sample this close to either end of a Bezier that starts a bone blends with its neighbour.
const double JOINT_BLEND_START = 0.25;
const double JOINT_BLEND_END = 0.75;
// With fewer sections a line has too few interior nodes and bend-angle changes to correct, so the
// correction does nothing.
enum { MIN_CORRECTED_CROSS_SECTIONS = 4 };

// Shared input of the per-interval sampling tasks; each task writes only its own interval's slots.
struct CurvatureSampling {
    const Ostreval_Cylinder* field;
    C_CURVATURE_SAMPLE* samples;
};

// Shared input of the per-line correction tasks: the parameters passed through, plus samples that
// the tasks only read.
struct CurvatureCorrection {
    Ostreval_Cylinder* field;
    int iterations;
    int curvature_passes;
    int angle_change_passes;
    double lower_threshold;
    double upper_threshold;
    const C_CURVATURE_SAMPLE* samples;
};

// Per-line scratch memory of the correction, allocated in one block.
struct LineScratch {
    double* side_curvature;
    double* angles;
    double* changes;
    double* smoothed_changes;
    C_VECTOR* offsets;
    int* moved;
    int* next_moved;
    C_BINDING* nodes;
    C_SEGMENT* segments;
};

void node_position(C_POINT* out, const C_BINDING* node)
{
    out->w = 1.0;
    get_lattice_node_position(out, node);
}

// Normalizing a zero vector has no direction to give, so it is mapped to the zero vector instead.
void unit_or_zero(C_VECTOR* out, const C_VECTOR* v)
{
    if (doubles_equal(v->x, 0.0) && doubles_equal(v->y, 0.0) && doubles_equal(v->z, 0.0))
        set_vector(out, 0.0, 0.0, 0.0);
    else
        normalize_vector(out, v);
}

// Whether Bezier index e holds the start of a bone other than the first.
bool bezier_starts_bone(C_PIECEWISE_SPLINE* spline, int e)
{
    // The loop starts at b = 1 because the first bone's start is never treated as a joint.
    if (spline->bone_start_params == nullptr) return false;
    for (int b = 1; b < spline->num_bones; ++b) {
        C_BEZIER_AND_PARAM place;
        get_bezier_and_param(&place, spline, spline->bone_start_params[b]);
        if (place.bezier_index == e) return true;
    }
    return false;
}

// A curvature evaluation that fails counts as a straight stretch.
double curvature_or_zero(const C_CUBIC_BEZIER* bezier, double t)
{
    double k = 0.0;
    return get_bezier_curvature(&k, bezier, t) == TENDRIX_NO_ERROR ? k : 0.0;
}

// Samples curvature at an arc length; near a bone joint the curvature is blended across the joint
// so it does not jump there, while the direction still comes from the sample's own Bezier.
void sample_at_length(C_CURVATURE_SAMPLE* out, C_PIECEWISE_SPLINE* spline, double length)
{
    const double s = get_spline_param_at_length_fast(spline, length);
    C_BEZIER_AND_PARAM place;
    get_bezier_and_param(&place, spline, s);
    const int e = place.bezier_index;
    const double t = place.u;
    const int count = spline->num_beziers;
    const bool near_joint = (t < JOINT_BLEND_START || t > JOINT_BLEND_END) && bezier_starts_bone(spline, e);
    // Past the start blend zone the blend goes forward into the next Bezier; inside it, back from
    // the previous one.
    const int first = t >= JOINT_BLEND_START ? e : e - 1;
    // At either end of the spline there is no neighbour to blend with: the sample is the
    // Bezier's own.
    if (!near_joint || first < 0 || first + 1 >= count) {
        get_bezier_curvature_sample(out, place.bezier, t);
        return;
    }
    // Forward blending runs from t = 0.75 on this Bezier to t = 0 on the next; backward blending
    // runs from t = 1 on the previous Bezier to t = 0.25 on this one.
    const double t1 = t >= JOINT_BLEND_START ? JOINT_BLEND_END : 1.0;
    const double t2 = t >= JOINT_BLEND_START ? 0.0 : JOINT_BLEND_START;
    const double k1 = curvature_or_zero(&spline->beziers[first], t1);
    const double k2 = curvature_or_zero(&spline->beziers[first + 1], t2);
    // The weight is s placed between the two global params, e.g. count 4, first 2, t1 0.75, t2 0,
    // s 0.725: bounds 0.6875 and 0.75, w = 0.6.
    const double w = clamped_inverse_lerp((first + t1) / count, (first + 1 + t2) / count, s);
    out->curvature = lerp(k1, k2, w);
    C_VECTOR d2;
    get_bezier_second_derivative(&d2, place.bezier, t);
    unit_or_zero(&out->direction, &d2);
}

void sample_interval_task(int i, void* user_data, void*, ParallelForLockFn, ParallelForLockFn)
{
    const CurvatureSampling* s = static_cast<const CurvatureSampling*>(user_data);
    C_PIECEWISE_SPLINE* spline = s->field->spline;
    const C_BINDING* line = s->field->bindings;
    const double l0 = get_spline_length_at_param_cached(spline, line[i].base_param);
    const double l1 = get_spline_length_at_param_cached(spline, line[i + 1].base_param);
    for (int k = 0; k < CURVATURE_SAMPLES_PER_INTERVAL; ++k)
        sample_at_length(&s->samples[CURVATURE_SAMPLES_PER_INTERVAL * i + k], spline,
                         l0 + (l1 - l0) * (SAMPLE_STEP * k));
}

void correct_line_task(int line, void* user_data, void*, ParallelForLockFn, ParallelForLockFn)
{
    const CurvatureCorrection* c = static_cast<const CurvatureCorrection*>(user_data);
    correct_radial_line_curvature(c->field, line, c->iterations, c->curvature_passes, c->angle_change_passes,
                                  c->lower_threshold, c->upper_threshold, c->samples);
}

// One malloc for all per-line scratch, so a single free releases it; returns the block, or null
// with s left unusable.
void* alloc_line_scratch(LineScratch* s, int m)
{
    const size_t n = static_cast<size_t>(m);
    const size_t doubles = 4 * n * sizeof(double);
    const size_t vectors = n * sizeof(C_VECTOR);
    // Each moved list has room for n indices plus its -1 terminator.
    const size_t ints = 2 * (n + 1) * sizeof(int);
    const size_t nodes = n * sizeof(C_BINDING);
    const size_t segments = n * sizeof(C_SEGMENT);
    char* block = static_cast<char*>(std::malloc(doubles + vectors + ints + nodes + segments));
    if (block == nullptr) return nullptr;
    // Node and segment records first keeps every part aligned for its type.
    s->nodes = reinterpret_cast<C_BINDING*>(block);
    s->segments = reinterpret_cast<C_SEGMENT*>(block + nodes);
    s->offsets = reinterpret_cast<C_VECTOR*>(block + nodes + segments);
    double* values = reinterpret_cast<double*>(block + nodes + segments + vectors);
    s->side_curvature = values;
    s->angles = values + n;
    s->changes = values + 2 * n;
    s->smoothed_changes = values + 3 * n;
    s->moved = reinterpret_cast<int*>(block + nodes + segments + vectors + doubles);
    s->next_moved = s->moved + n + 1;
    return block;
}

// Where node k moves this iteration: towards M, the average of its neighbours weighted by the
// inverse distance of their sections, by the weight w.
void pull_node_towards_neighbours(C_VECTOR* out, const C_BINDING* nodes, int k, double w)
{
    C_POINT p, q, r;
    node_position(&p, &nodes[k - 1]);
    node_position(&q, &nodes[k]);
    node_position(&r, &nodes[k + 1]);
    // The weights use distances between section centres rather than between the nodes themselves.
    const double d1 = get_point_distance(&nodes[k - 1].base_position, &nodes[k].base_position);
    const double d2 = get_point_distance(&nodes[k + 1].base_position, &nodes[k].base_position);
    C_POINT m = p;
    if (doubles_equal(d1, 0.0)) {
        // the previous section sits on this one: m stays at its node
    } else if (doubles_equal(d2, 0.0)) {
        m = r;
    } else {
        C_POINT a, b;
        scale_point(&a, &p, 1.0 / d1);
        scale_point(&b, &r, 1.0 / d2);
        add_points(&m, &a, &b);
        // Inverse-distance mean: with d1 = 1 and d2 = 3, m = 0.75 p + 0.25 r, so the nearer
        // neighbour counts more.
        scale_point(&m, &m, 1.0 / (1.0 / d1 + 1.0 / d2));
    }
    C_VECTOR towards, step;
    subtract_points(&towards, &m, &q);
    scale_vector(&step, &towards, w);
    C_POINT moved;
    moved.w = 1.0;
    add_vector_to_point(&moved, &q, &step);
    // w = 0 keeps the node where it is and w = 1 puts it on m; the result is an offset from the
    // section's base position.
    subtract_points(out, &moved, &nodes[k].base_position);
}

// Bend angle between two consecutive segments; a segment of no length bends nothing.
double segment_bend_angle(const C_SEGMENT* a, const C_SEGMENT* b)
{
    C_VECTOR da, db;
    subtract_points(&da, &a->end, &a->start);
    subtract_points(&db, &b->end, &b->start);
    // The negated test also catches NaN lengths.
    if (!(vector_length(&da) > 0.0) || !(vector_length(&db) > 0.0)) return 0.0;
    return angle_between_vectors(&da, &db);
}

}  // namespace

/* Curvature sampling */

int get_bezier_curvature_sample(C_CURVATURE_SAMPLE* out, const C_CUBIC_BEZIER* bezier, double t)
{
    C_VECTOR d1, d2;
    get_bezier_tangent(&d1, bezier, t);
    get_bezier_second_derivative(&d2, bezier, t);
    const double speed = vector_length(&d1);
    if (doubles_equal(speed, 0.0)) {
        out->curvature = 0.0;
        set_vector(&out->direction, 0.0, 0.0, 0.0);
        return 1;
    }
    C_VECTOR cross;
    cross_product(&cross, &d1, &d2);
    // Curvature is |d1 x d2| / |d1|^3; the direction is the unit second derivative, not a normal
    // made from it.
    out->curvature = vector_length(&cross) / (speed * speed * speed);
    if (doubles_equal(out->curvature, 0.0))
        set_vector(&out->direction, 0.0, 0.0, 0.0);
    else
        normalize_vector(&out->direction, &d2);
    return 0;
}

int get_curvature_sample_count(const Ostreval_Cylinder* field)
{
    // One sample per step of every interval plus the spline's end, e.g. 5 cross sections give 4
    // intervals' worth plus 1.
    return CURVATURE_SAMPLES_PER_INTERVAL * (field->cross_sections - 1) + 1;
}

void sample_deform_field_curvature(C_CURVATURE_SAMPLE* samples, int sample_count, const Ostreval_Cylinder* field)
{
    CurvatureSampling s = {field, samples};
    parallelFor(0, field->cross_sections - 1, &s, sample_interval_task);
    C_PIECEWISE_SPLINE* spline = field->spline;
    // The final slot holds the very end of the last Bezier, which no interval task samples.
    get_bezier_curvature_sample(&samples[sample_count - 1], &spline->beziers[spline->num_beziers - 1], 1.0);
}

// Signed part of the bend along v: curvature 2 with direction (0,1,0) gives 2 for v = (0,3,0) and
// -2 for v = (0,-3,0).
double get_curvature_toward(double* out, const C_CURVATURE_SAMPLE* sample, const C_VECTOR* v)
{
    // A vanishing offset points nowhere, so no bend presses towards it.
    const double length = vector_length(v);
    *out = length > 0.0 ? sample->curvature * (dot_product(v, &sample->direction) / length) : 0.0;
    return *out;
}

// Averages the bend towards the node over 11 samples, 6 from the back half of interval j-1 and 5
// from the front of interval j, hence ONE_ELEVENTH; a positive result puts the node on the inner
// side.
int get_node_side_curvature(double* out, const C_BINDING* nodes, int, int j, int, const C_CURVATURE_SAMPLE* samples)
{
    double sum = 0.0;
    double part = 0.0;
    C_VECTOR v;
    const int before = CURVATURE_SAMPLES_PER_INTERVAL * (j - 1) + 5;
    for (int k = 0; k <= 5; ++k) {
        lerp_vector(&v, &nodes[j - 1].offset, &nodes[j].original_offset, 0.5 + SAMPLE_STEP * k);
        sum += get_curvature_toward(&part, &samples[before + k], &v);
    }
    const int after = CURVATURE_SAMPLES_PER_INTERVAL * j + 1;
    for (int k = 0; k < 5; ++k) {
        lerp_vector(&v, &nodes[j].offset, &nodes[j + 1].original_offset, SAMPLE_STEP * (k + 1));
        sum += get_curvature_toward(&part, &samples[after + k], &v);
    }
    *out = sum * ONE_ELEVENTH;
    return TENDRIX_NO_ERROR;
}

int compute_line_side_curvatures(double* out, const C_BINDING* nodes, int count, int line,
                                 const C_CURVATURE_SAMPLE* samples)
{
    // Only interior nodes get a value; the caller must set out[0] and out[count-1].
    for (int j = 1; j <= count - 2; ++j) get_node_side_curvature(&out[j], nodes, count, j, line, samples);
    return TENDRIX_NO_ERROR;
}

/* Line correction */

int smooth_value_range(double* dst, const double* src, int passes, int first, int last)
{
    // Box filter of width three over dst[first..last], with the range's ends kept; dst may equal
    // src, since each pass reads a snapshot.
    const int count = last - first + 1;
    if (count < 1) return TENDRIX_NO_ERROR;
    double* snapshot = static_cast<double*>(std::malloc(static_cast<size_t>(count) * sizeof(double)));
    if (snapshot == nullptr) return MEMORY_ALLOCATION_ERROR;
    std::memcpy(snapshot, &src[first], static_cast<size_t>(count) * sizeof(double));
    // memmove, since dst and src may be the same array.
    std::memmove(&dst[first], &src[first], static_cast<size_t>(count) * sizeof(double));
    for (int pass = 0; pass < passes; ++pass) {
        // Each later pass filters the previous pass's result: 0, 3, 0 gives a middle of 1 after
        // one pass.
        if (pass > 0) std::memcpy(snapshot, &dst[first], static_cast<size_t>(count) * sizeof(double));
        for (int j = 1; j < count - 1; ++j)
            dst[first + j] = (snapshot[j - 1] + snapshot[j] + snapshot[j + 1]) * ONE_THIRD;
    }
    std::free(snapshot);
    return TENDRIX_NO_ERROR;
}

int compute_bend_angle_changes(double* changes, double* angles, const C_SEGMENT* segments, int segment_count,
                               int all, const int* moved)
{
    // m is the node count; angles[i] is the bend at interior node i, between segments i-1 and i.
    const int m = segment_count + 1;
    if (all) {
        angles[0] = 0.0;
        angles[m - 1] = 0.0;
        for (int i = 1; i <= m - 2; ++i) angles[i] = segment_bend_angle(&segments[i - 1], &segments[i]);
    } else {
        // After the first iteration only the bends at listed nodes are recomputed, the rest keep
        // their values; list entries must lie in 1..m-2.
        for (const int* k = moved; *k >= 0; ++k) angles[*k] = segment_bend_angle(&segments[*k - 1], &segments[*k]);
    }
    for (int i = 0; i < m; ++i) changes[i] = 0.0;
    // changes[i] is the difference of neighbouring bends in degrees; only 1..m-3 have one and
    // every other slot is zero.
    for (int i = 1; i <= m - 3; ++i) changes[i] = std::fabs(angles[i] - angles[i + 1]) * DEGREES_PER_RADIAN;
    return TENDRIX_NO_ERROR;
}

double remap_clamped(double x, double a, double b, double lo, double hi)
{
    // Equal bounds make the ramp a step: everything above the bound gets the upper value.
    if (a == b) return x > a ? hi : lo;
    // Linear ramp from [a, b] onto [lo, hi], clamped: a 5, b 15, x 10 gives halfway between lo and
    // hi.
    return clamp_double((x - a) / (b - a) * (hi - lo) + lo, lo, hi);
}

void copy_line_offsets(C_VECTOR* out, const C_BINDING* nodes, int count)
{
    for (int i = 0; i < count; ++i) out[i] = nodes[i].offset;
}

void copy_radial_line(C_BINDING* out, const Ostreval_Cylinder* field, int line)
{
    std::memcpy(out, &field->bindings[line * field->cross_sections],
                static_cast<size_t>(field->cross_sections) * sizeof(C_BINDING));
}

int build_line_segments(C_SEGMENT* out, const C_BINDING* nodes, int count)
{
    for (int k = 0; k + 1 < count; ++k) {
        node_position(&out[k].start, &nodes[k]);
        node_position(&out[k].end, &nodes[k + 1]);
    }
    return TENDRIX_NO_ERROR;
}

int correct_radial_line_curvature(Ostreval_Cylinder* field, int line, int iterations, int curvature_passes,
                                  int angle_change_passes, double lower_threshold, double upper_threshold,
                                  const C_CURVATURE_SAMPLE* samples)
{
    const int m = field->cross_sections;
    if (m < MIN_CORRECTED_CROSS_SECTIONS) return TENDRIX_NO_ERROR;
    LineScratch s;
    void* block = alloc_line_scratch(&s, m);
    if (block == nullptr) return MEMORY_ALLOCATION_ERROR;  // the line keeps its offsets
    // The correction works on a copy, so the field's line is untouched until the end and after any
    // failure.
    copy_radial_line(s.nodes, field, line);

    double* k_side = s.side_curvature;
    for (int i = 0; i < m; ++i) k_side[i] = 0.0;
    compute_line_side_curvatures(k_side, s.nodes, m, line, samples);
    // Side curvature is smoothed once; it stays fixed for all iterations, as does the set of nodes
    // it lets move.
    int code = smooth_value_range(k_side, k_side, curvature_passes, 1, m - 2);

    // An empty list; the first iteration computes every bend and ignores it.
    s.moved[0] = -1;
    for (int iteration = 0; iteration < iterations && code == TENDRIX_NO_ERROR; ++iteration) {
        copy_line_offsets(s.offsets, s.nodes, m);
        build_line_segments(s.segments, s.nodes, m);
        compute_bend_angle_changes(s.changes, s.angles, s.segments, m - 1, iteration == 0, s.moved);
        code = smooth_value_range(s.smoothed_changes, s.changes, angle_change_passes, 1, m - 3);
        if (code != TENDRIX_NO_ERROR) break;
        // smooth_value_range writes only 1..m-3 of this uninitialised scratch, so the other slots
        // are set here.
        s.smoothed_changes[0] = s.smoothed_changes[m - 2] = s.smoothed_changes[m - 1] = 0.0;

        int moved_count = 0;
        for (int k = 1; k <= m - 2; ++k) {
            if (!(k_side[k] > 0.0)) continue;
            // The pull grows with both the inner-side curvature (capped at 1) and the smoothed
            // bend change, ramped between the two thresholds.
            const double w = std::fmin(k_side[k], 1.0) *
                             remap_clamped(s.smoothed_changes[k], lower_threshold, upper_threshold, 0.0, 1.0);
            pull_node_towards_neighbours(&s.offsets[k], s.nodes, k, w);
            s.next_moved[moved_count++] = k;
        }
        s.next_moved[moved_count] = -1;
        int* swap = s.moved;
        s.moved = s.next_moved;
        s.next_moved = swap;
        // New offsets are applied only after the sweep, so every pull in an iteration sees its
        // neighbours' positions from before it.
        for (int i = 0; i < m; ++i) s.nodes[i].offset = s.offsets[i];
    }

    if (code == TENDRIX_NO_ERROR) {
        C_BINDING* nodes = &field->bindings[line * m];
        for (int i = 0; i < m; ++i) nodes[i].offset = s.nodes[i].offset;
    }
    std::free(block);
    return code;
}

int correct_deform_field_curvature(Ostreval_Cylinder* field, int iterations, int curvature_passes,
                                   int angle_change_passes, double lower_threshold, double upper_threshold)
{
    if (field == nullptr) return MISSING_DATA_ERROR;
    // Nothing to correct is not an error.
    if (field->cross_sections < MIN_CORRECTED_CROSS_SECTIONS || field->bindings == nullptr) return TENDRIX_NO_ERROR;
    const int sample_count = get_curvature_sample_count(field);
    C_CURVATURE_SAMPLE* samples =
        static_cast<C_CURVATURE_SAMPLE*>(std::malloc(static_cast<size_t>(sample_count) * sizeof(C_CURVATURE_SAMPLE)));
    if (samples == nullptr) return MEMORY_ALLOCATION_ERROR;
    sample_deform_field_curvature(samples, sample_count, field);
    CurvatureCorrection c = {field,           iterations,      curvature_passes, angle_change_passes,
                             lower_threshold, upper_threshold, samples};
    // The line tasks' return codes are not collected: a line that fails keeps its offsets and this
    // still returns no error.
    parallelFor(0, field->radial_sections, &c, correct_line_task);
    std::free(samples);
    return TENDRIX_NO_ERROR;
}

/* Fold-over search */

int find_segment_intersections(C_SEGMENT_CROSSING* out, int* count_out, const C_SEGMENT* segments, int count)
{
    *count_out = 0;
    for (int i = 0; i < count; ++i) {
        // j starts at i + 2 because neighbouring segments share an endpoint, which would count as
        // a crossing.
        for (int j = i + 2; j < count; ++j) {
            C_INTERSECTION x;
            intersect_segments_2d(&x, &segments[i], &segments[j]);
            // Only intersection results of kind 1 are recorded.
            if (x.kind != 1) continue;
            // On overflow, out keeps the first MAX_SEGMENT_CROSSINGS crossings and *count_out says
            // how many.
            if (*count_out == MAX_SEGMENT_CROSSINGS) return SELF_INTERSECTION_LIMIT_ERROR;
            C_SEGMENT_CROSSING* crossing = &out[(*count_out)++];
            crossing->first = i;
            crossing->second = j;
            crossing->intersection = x;
        }
    }
    return TENDRIX_NO_ERROR;
}

void project_segment_2d(C_SEGMENT* out, const C_SEGMENT* segment, const C_VECTOR* axis1, const C_VECTOR* axis2)
{
    // The input is copied first so that out may be the same segment as the input.
    const C_SEGMENT in = *segment;
    const C_POINT* ends[] = {&in.start, &in.end};
    C_POINT* projected[] = {&out->start, &out->end};
    for (int e = 0; e < 2; ++e) {
        // Each end is read as a vector from the origin, and its two coordinates are its components
        // along axis1 and axis2.
        const C_VECTOR v = {ends[e]->x, ends[e]->y, ends[e]->z};
        make_point(projected[e], dot_product(&v, axis1), dot_product(&v, axis2), 0.0);
    }
}

int project_segments_2d(C_SEGMENT* out, const C_SEGMENT* segments, int count, const C_VECTOR* axis1,
                        const C_VECTOR* axis2)
{
    for (int i = 0; i < count; ++i) project_segment_2d(&out[i], &segments[i], axis1, axis2);
    return TENDRIX_NO_ERROR;
}

int project_line_segments_2d(C_SEGMENT* out, const C_BINDING* nodes, int count, const C_VECTOR* axis1,
                             const C_VECTOR* axis2)
{
    build_line_segments(out, nodes, count);
    // count nodes give count - 1 segments, built in out and then projected in place.
    return project_segments_2d(out, out, count - 1, axis1, axis2);
}

int find_line_self_intersections(C_SEGMENT_CROSSING* out, int* count_out, const C_BINDING* nodes, int count,
                                 const C_VECTOR* axis1, const C_VECTOR* axis2)
{
    *count_out = 0;
    if (count < 2) return TENDRIX_NO_ERROR;
    C_SEGMENT* segments = static_cast<C_SEGMENT*>(std::malloc(static_cast<size_t>(count - 1) * sizeof(C_SEGMENT)));
    if (segments == nullptr) return MEMORY_ALLOCATION_ERROR;
    project_line_segments_2d(segments, nodes, count, axis1, axis2);
    const int code = find_segment_intersections(out, count_out, segments, count - 1);
    std::free(segments);
    return code;
}

int init_index_pair_list(C_INDEX_PAIR_LIST* list, int n)
{
    // A run needs a backward step and a closing forward step, so count nodes (count - 1 steps)
    // hold at most count / 2 runs.
    const int room = n / 2;
    list->count = 0;
    list->pairs = nullptr;
    if (room < 1) return TENDRIX_NO_ERROR;
    list->pairs = static_cast<C_INDEX_PAIR*>(std::malloc(static_cast<size_t>(room) * sizeof(C_INDEX_PAIR)));
    return list->pairs == nullptr ? MEMORY_ALLOCATION_ERROR : TENDRIX_NO_ERROR;
}

void free_index_pair_list(C_INDEX_PAIR_LIST* list)
{
    std::free(list->pairs);
    list->pairs = nullptr;
    list->count = 0;
}

int find_fold_over_runs(C_INDEX_PAIR_LIST* list, const C_BINDING* nodes, int count)
{
    if (init_index_pair_list(list, count) != TENDRIX_NO_ERROR) return MEMORY_ALLOCATION_ERROR;
    int start = -1;
    // A step is backward when its node movement does not point along the base positions' advance
    // (dot product at most 0).
    for (int i = 0; i + 1 < count; ++i) {
        C_POINT a, b;
        node_position(&a, &nodes[i]);
        node_position(&b, &nodes[i + 1]);
        C_VECTOR along, forward;
        subtract_points(&along, &b, &a);
        subtract_points(&forward, &nodes[i + 1].base_position, &nodes[i].base_position);
        const double x = dot_product(&along, &forward);
        // A run opens at its first backward step and closes at the next forward step; a run still
        // open at the end is not recorded.
        if (start < 0 && x <= 0.0) {
            start = i;
        } else if (start >= 0 && x > 0.0) {
            // Steps +, -, -, + give the pair (1, 3): end is the index of the first forward step
            // after the run.
            list->pairs[list->count].start = static_cast<int16_t>(start);
            list->pairs[list->count].end = static_cast<int16_t>(i);
            ++list->count;
            start = -1;
        }
    }
    return TENDRIX_NO_ERROR;
}
