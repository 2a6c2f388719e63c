/*
 * Builds and reshapes the segment arrays of piecewise splines. fit_beziers_through_points solves a
 * tridiagonal system for handle vectors that give equal second derivatives at every join, taking
 * its two end handles from end_handle. fit_bezier_handles instead places handles for y(x) curves:
 * level at extremes, sloped between neighbours and damped near them so no handle overshoots.
 * split_spline cuts one segment with split_bezier and copies the rest as records without reverse
 * length caches. join_spline_pieces uses two such splits plus a bridging segment to stitch two
 * splines, releasing every intermediate piece before returning.
 */
#include "spline_fit.h"

#include "bezier.h"
#include "owned_arrays.h"
#include "spline.h"
#include "spline_frames.h"
#include "vecmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Handles of a straight segment, as stored (not exact thirds).
const double STRAIGHT_FIRST_HANDLE = 0.333333333;
const double STRAIGHT_SECOND_HANDLE = 0.666666666;
// A y(x) slope is damped near a neighbour's value; 2.5 pi makes the damping reach 1 at 40%
// of the way between the neighbours' values.
const double SLOPE_DAMPING_FREQUENCY = 7.853981633974483;
// LOW and HIGH bound the band of l = clamped_inverse_lerp(y0, y1, y) in which the full neighbour
// slope is kept; outside it the factor (1 - cos(2.5 pi l)) / 2 falls to 0 as l reaches 0 or 1.
// Example: l = 0.2 gives (1 - cos(pi / 2)) / 2 = 0.5, half the slope.
const double SLOPE_DAMPING_LOW = 0.4;
const double SLOPE_DAMPING_HIGH = 0.6;
// Cut points of a join are found to this fraction of the first spline's length.
const double JOIN_LENGTH_TOLERANCE = 1e-8;

// The handle vector at an end of the C2 fit from the end chord c1 and its neighbour c2: their
// blended direction mirrored about c1, a third of c1 long.
int end_handle(C_VECTOR* out, const C_VECTOR* c1, const C_VECTOR* c2)
{
    // c1 weighs twice c2 once both are unit, and the half turn about c1 flips the part across c1,
    // so the handle leans away from the coming bend. Example: c1 = (1,0,0), c2 = (0,1,0) give d =
    // (0.894, 0.447, 0), turned to (0.894, -0.447, 0), then scaled by 1/3.
    const double length = vector_length(c1);
    // A zero chord has no direction to normalise, so either one refuses the fit with 32.
    if (doubles_equal(length, 0.0) || doubles_equal(vector_length(c2), 0.0)) return DEGENERATE_SPLINE_ERROR;
    C_VECTOR d;
    blend_directions(&d, c1, c2, 2.0, 1.0);
    rotate_vector_half_turn(&d, &d, c1);
    scale_vector(out, &d, length * (1.0 / 3.0));
    return TENDRIX_NO_ERROR;
}

// Points of the y(x) fit are put in z = 0 whatever z the inputs carry.
C_POINT flat_point(double x, double y)
{
    C_POINT p;
    make_point(&p, x, y, 0.0);
    return p;
}

// Copies segments as records; the copies never share a reverse length cache with the source.
void copy_segment_records(C_CUBIC_BEZIER* dst, const C_CUBIC_BEZIER* src, int count)
{
    // A split at the first or last segment passes 0 here, leaving that part with only the cut
    // segment.
    if (count < 1) return;
    memcpy(dst, src, sizeof(C_CUBIC_BEZIER) * count);
    for (int i = 0; i < count; ++i) {
        // memcpy copied the cache pointers too; clearing them keeps the copy from pointing at the
        // source's caches.
        dst[i].reverse_length_cache = NULL;
        dst[i].reverse_length_cache_size = 0;
    }
}

}  // namespace

void straight_bezier(C_CUBIC_BEZIER* out, const C_POINT* points)
{
    C_POINT p2 = points[0], p3 = points[0];
    // Handles at about a third and two thirds of the chord keep the segment straight with nearly
    // even speed.
    lerp_point(&p2, &points[0], &points[1], STRAIGHT_FIRST_HANDLE);
    lerp_point(&p3, &points[0], &points[1], STRAIGHT_SECOND_HANDLE);
    make_bezier(out, &points[0], &p2, &p3, &points[1]);
}

// Needs at least three points: the handle follows the first chord, bent by the second.
int start_tangent_of_points(C_VECTOR* out, const C_POINT* points)
{
    C_VECTOR c1, c2;
    subtract_points(&c1, &points[1], &points[0]);
    subtract_points(&c2, &points[2], &points[1]);
    return end_handle(out, &c1, &c2);
}

int end_tangent_of_points(C_VECTOR* out, const C_POINT* points, int count)
{
    C_VECTOR c1, c2;
    // Chords point forwards towards the end; the fit subtracts this handle from the last point, so
    // the last segment's third control point lies behind it.
    subtract_points(&c1, &points[count - 1], &points[count - 2]);
    subtract_points(&c2, &points[count - 2], &points[count - 3]);
    return end_handle(out, &c1, &c2);
}

int fit_beziers_through_points(C_CUBIC_BEZIER* beziers, const C_POINT* points, int count)
{
    const int n = count;
    // count is also the number of handle vectors; the segments number count - 1.
    if (n < 2) return NOT_ENOUGH_CVS_ERROR;
    // A point at infinity (or NaN) has no curve through it.
    for (int i = 0; i < n; ++i)
        if (!point_is_finite(&points[i])) return DEGENERATE_SPLINE_ERROR;
    if (n == 2) {
        straight_bezier(beziers, points);
        return TENDRIX_NO_ERROR;
    }
    double* s = static_cast<double*>(malloc(sizeof(double) * n));
    C_VECTOR* q = static_cast<C_VECTOR*>(malloc(sizeof(C_VECTOR) * n));
    C_VECTOR* h = static_cast<C_VECTOR*>(malloc(sizeof(C_VECTOR) * n));
    if (s == NULL || q == NULL || h == NULL) {
        free(s);
        free(q);
        free(h);
        return MEMORY_ALLOCATION_ERROR;
    }
    // The end handles are fixed first: they are the known values at both ends of the system.
    int code = start_tangent_of_points(&h[0], points);
    if (code == TENDRIX_NO_ERROR) code = end_tangent_of_points(&h[n - 1], points, n);
    if (code != TENDRIX_NO_ERROR) {
        free(s);
        free(q);
        free(h);
        return code;
    }
    // Interior handles solve h[i-1] + 4 h[i] + h[i+1] = P[i+1] - P[i-1] (equal second
    // derivatives at every join) by forward elimination and back substitution.
    C_VECTOR d;
    // Each row is eliminated into h[i] = s[i] h[i+1] + q[i]; row 1 gives s[1] = -1/4 and q[1] =
    // (P[2] - P[0] - h[0]) / 4. Later rows give s[i] = -1 / (s[i-1] + 4): -0.25, -0.2667, -0.2679,
    // settling near -0.268, so each divisor stays near 3.73.
    s[1] = -0.25;
    subtract_points(&d, &points[2], &points[0]);
    subtract_vectors(&d, &d, &h[0]);
    scale_vector(&q[1], &d, 0.25);
    for (int i = 2; i <= n - 2; ++i) {
        s[i] = -1.0 / (s[i - 1] + 4.0);
        subtract_points(&d, &points[i + 1], &points[i - 1]);
        subtract_vectors(&d, &d, &q[i - 1]);
        scale_vector(&q[i], &d, -s[i]);
    }
    // Back substitution starts from the known h[n-1]; with three points the forward loop is empty
    // and only h[1] is solved.
    for (int i = n - 2; i >= 1; --i) {
        scale_vector(&h[i], &h[i + 1], s[i]);
        add_vectors(&h[i], &h[i], &q[i]);
    }
    // Segment i leaves P[i] along h[i] and reaches P[i+1] along h[i+1], so neighbours share a
    // handle vector at each join and the tangent stays continuous.
    for (int i = 0; i < n - 1; ++i) {
        C_CUBIC_BEZIER* b = &beziers[i];
        init_bezier(b);
        b->p1 = points[i];
        b->p4 = points[i + 1];
        b->p2 = points[i];
        b->p3 = points[i + 1];
        add_vector_to_point(&b->p2, &points[i], &h[i]);
        subtract_vector_from_point(&b->p3, &points[i + 1], &h[i + 1]);
    }
    free(s);
    free(q);
    free(h);
    return TENDRIX_NO_ERROR;
}

int fit_bezier_handles(C_CUBIC_BEZIER* beziers, const C_POINT* points, int count)
{
    if (count < 2) return NOT_ENOUGH_CVS_ERROR;
    if (count == 2) {
        straight_bezier(beziers, points);
        return TENDRIX_NO_ERROR;
    }
    const C_POINT* P = points;
    const int n = count - 1;
    // The first handle sits a third of the way along the first chord in both x and y.
    init_beziers(beziers, n);
    beziers[0].p1 = P[0];
    beziers[0].p1.z = 0.0;
    beziers[0].p2 = flat_point(lerp(P[0].x, P[1].x, 1.0 / 3.0), lerp(P[0].y, P[1].y, 1.0 / 3.0));
    for (int i = 1; i <= n - 1; ++i) {
        C_CUBIC_BEZIER* before = &beziers[i - 1];
        C_CUBIC_BEZIER* after = &beziers[i];
        // Both handles at P[i] start level, a third of the neighbouring x spans away, so a point
        // above or below both neighbours becomes a flat extreme.
        before->p3 = flat_point(lerp(P[i - 1].x, P[i].x, 2.0 / 3.0), P[i].y);
        before->p4 = flat_point(P[i].x, P[i].y);
        after->p1 = flat_point(P[i].x, P[i].y);
        after->p2 = flat_point(lerp(P[i].x, P[i + 1].x, 1.0 / 3.0), P[i].y);
        const double y0 = P[i - 1].y, y = P[i].y, y1 = P[i + 1].y;
        // Only a point strictly between its neighbours' y values gets a slope; an equal neighbour
        // counts as an extreme.
        const int between = (y0 < y && y < y1) || (y1 < y && y < y0);
        if (!between) continue;  // a local extreme or a level neighbour: level handles
        const double dx = P[i + 1].x - P[i - 1].x;
        // On this failure the segments before i are already written.
        if (dx == 0.0) return DEGENERATE_SPLINE_ERROR;
        double m = (y1 - y0) / dx;
        const double l = clamped_inverse_lerp(y0, y1, y);
        if (l < SLOPE_DAMPING_LOW)
            m *= (1.0 - std::cos(SLOPE_DAMPING_FREQUENCY * l)) / 2.0;
        else if (l > SLOPE_DAMPING_HIGH)
            m *= (1.0 - std::cos(SLOPE_DAMPING_FREQUENCY * (1.0 - l))) / 2.0;
        // Both handles lie on one line of slope m through P[i], so the tangent is continuous
        // across the join while the handles keep their thirds in x.
        after->p2.y = y + m * (after->p2.x - P[i].x);
        before->p3.y = y - m * (P[i].x - before->p3.x);
    }
    // The last segment mirrors the first: its handle two thirds along the last chord, its end the
    // last point in z = 0.
    beziers[n - 1].p3 = flat_point(lerp(P[n - 1].x, P[n].x, 2.0 / 3.0), lerp(P[n - 1].y, P[n].y, 2.0 / 3.0));
    beziers[n - 1].p4 = P[n];
    beziers[n - 1].p4.z = 0.0;
    return TENDRIX_NO_ERROR;
}

int init_spline_through_points(C_PIECEWISE_SPLINE* spline, const C_POINT* points, int count)
{
    // The spline is reset before any check; a failed fit leaves the allocated segments attached,
    // where free_spline releases them.
    init_spline(spline);
    // Fewer than two points make no segment.
    if (count < 2) return NOT_ENOUGH_CVS_ERROR;
    spline->beziers = static_cast<C_CUBIC_BEZIER*>(owned_array_alloc(sizeof(C_CUBIC_BEZIER) * (count - 1)));
    if (spline->beziers == NULL) return MEMORY_ALLOCATION_ERROR;
    init_beziers(spline->beziers, count - 1);
    spline->num_beziers = count - 1;
    return fit_bezier_handles(spline->beziers, points, count);
}

int get_spline_param_at_x(double* out, C_PIECEWISE_SPLINE* spline, double x, double tol)
{
    // Segments are picked by their end x values alone, so x is taken to grow through each; where
    // two share an end x the earlier one answers.
    if (spline->beziers == NULL || spline->num_beziers < 1) return CONVERGENCE_ERROR;
    for (int i = 0; i < spline->num_beziers; ++i) {
        const C_CUBIC_BEZIER* b = &spline->beziers[i];
        if (!(b->p1.x <= x && x <= b->p4.x)) continue;
        double t;
        const int code = solve_bezier_param_at_x(&t, b, x, tol);
        if (code != TENDRIX_NO_ERROR) return code;
        *out = (i + t) / spline->num_beziers;
        return TENDRIX_NO_ERROR;
    }
    return CONVERGENCE_ERROR;
}

int get_twist_at_param(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double u)
{
    return get_twist_at_param_with_bone_params(out, spline, bone_param, u, NULL);
}

int get_twist_at_param_with_bone_params(double* out, C_PIECEWISE_SPLINE* spline, double bone_param, double u,
                                        const double* frame_bone_params)
{
    // Frame data are walked in list order, so their params are taken to ascend.
    const C_FRAME_DATA* fd = spline->frame_data_list;
    const int n = fd != NULL ? spline->num_frame_data : 0;
    if (n < 1) return PARAMETER_OUT_OF_RANGE_ERROR;
    for (int i = 0; i < n; ++i) {
        if (doubles_equal(u, fd[i].param)) {
            *out = fd[i].twist;
            return TENDRIX_NO_ERROR;
        }
        if (u < fd[i].param) {
            if (i == 0) return PARAMETER_OUT_OF_RANGE_ERROR;
            // frame_bone_params runs parallel to frame_data_list; without it both bone params are
            // computed from the spline.
            const double b0 = frame_bone_params ? frame_bone_params[i - 1]
                                                : get_bone_param_from_spline_param(spline, fd[i - 1].param);
            const double b1 =
                frame_bone_params ? frame_bone_params[i] : get_bone_param_from_spline_param(spline, fd[i].param);
            *out = lerp(fd[i - 1].twist, fd[i].twist, inverse_lerp(b0, b1, bone_param));
            return TENDRIX_NO_ERROR;
        }
    }
    // u beyond the last frame data's param has no pair to interpolate.
    return PARAMETER_OUT_OF_RANGE_ERROR;
}

int split_spline(C_PIECEWISE_SPLINE* first, C_PIECEWISE_SPLINE* second, C_PIECEWISE_SPLINE* spline, double u)
{
    C_BEZIER_AND_PARAM local;
    const int k = get_bezier_and_param(&local, spline, u);
    const int n = spline->num_beziers;
    C_CUBIC_BEZIER left, right;
    split_bezier(local.bezier, local.u, &left, &right);
    // Example: four segments cut inside segment 2 give head 3 records (0, 1, left) and tail 2
    // (right, 3).
    C_CUBIC_BEZIER* head = static_cast<C_CUBIC_BEZIER*>(owned_array_alloc(sizeof(C_CUBIC_BEZIER) * (k + 1)));
    C_CUBIC_BEZIER* tail = static_cast<C_CUBIC_BEZIER*>(owned_array_alloc(sizeof(C_CUBIC_BEZIER) * (n - k)));
    if (head == NULL || tail == NULL) {
        owned_array_free(head);
        owned_array_free(tail);
        return MEMORY_ALLOCATION_ERROR;
    }
    copy_segment_records(head, spline->beziers, k);
    head[k] = left;
    tail[0] = right;
    copy_segment_records(tail + 1, spline->beziers + k + 1, n - k - 1);
    // Only arrays and counts are assigned; what first and second held before is overwritten, not
    // released.
    first->beziers = head;
    first->num_beziers = k + 1;
    second->beziers = tail;
    second->num_beziers = n - k;
    return TENDRIX_NO_ERROR;
}

int join_splines_with_bridge(C_PIECEWISE_SPLINE* out, C_PIECEWISE_SPLINE* first, C_PIECEWISE_SPLINE* second,
                             double gap, double tension)
{
    const double length = get_spline_length_at_param(first, 1.0);
    // Example: a first spline 10 long gives tol = 1e-7, so both cuts land within 1e-7 of their
    // lengths.
    const double tol = length * JOIN_LENGTH_TOLERANCE;
    // u1 leaves gap of length before first's end and u2 has covered gap of second; the bridge
    // spans the space between the cuts.
    const double u1 = get_spline_param_at_length_exact(first, length - gap, tol);
    const double u2 = get_spline_param_at_length_exact(second, gap, tol);
    return join_spline_pieces(out, first, second, u1, u2, gap * tension, gap * tension);
}

int join_spline_pieces(C_PIECEWISE_SPLINE* out, C_PIECEWISE_SPLINE* first, C_PIECEWISE_SPLINE* second, double u1,
                       double u2, double h1, double h2)
{
    C_PIECEWISE_SPLINE head, head_rest, tail_rest, tail;
    init_spline(&head);
    init_spline(&head_rest);
    init_spline(&tail_rest);
    init_spline(&tail);
    // The second split runs only after the first succeeded; the rest pieces are released either
    // way, since init_spline left them empty.
    int code = split_spline(&head, &head_rest, first, u1);
    if (code == TENDRIX_NO_ERROR) code = split_spline(&tail_rest, &tail, second, u2);
    free_spline(&head_rest);
    free_spline(&tail_rest);
    if (code != TENDRIX_NO_ERROR) {
        free_spline(&head);
        free_spline(&tail);
        return code;
    }

    const C_CUBIC_BEZIER* last = &head.beziers[head.num_beziers - 1];
    const C_CUBIC_BEZIER* next = &tail.beziers[0];
    C_POINT pe = last->p4, ps = next->p1, pe_handle = last->p4, ps_handle = next->p1;
    C_VECTOR te, ts;
    get_bezier_point(&pe, last, 1.0);
    get_bezier_point(&ps, next, 0.0);
    get_bezier_tangent(&te, last, 1.0);
    get_bezier_tangent(&ts, next, 0.0);
    // Unit tangents let h1 and h2 alone set the handle lengths; the bridge leaves head along its
    // end direction and enters tail along its start direction, keeping both joins
    // tangent-continuous.
    normalize_vector(&te, &te);
    normalize_vector(&ts, &ts);
    scale_vector(&te, &te, h1);
    scale_vector(&ts, &ts, h2);
    add_vector_to_point(&pe_handle, &pe, &te);
    subtract_vector_from_point(&ps_handle, &ps, &ts);
    C_CUBIC_BEZIER bridge;
    init_bezier_from_points(&bridge, &pe, &pe_handle, &ps_handle, &ps);

    const int total = head.num_beziers + 1 + tail.num_beziers;
    C_CUBIC_BEZIER* joined = static_cast<C_CUBIC_BEZIER*>(owned_array_alloc(sizeof(C_CUBIC_BEZIER) * total));
    if (joined == NULL) {
        free_spline(&head);
        free_spline(&tail);
        return MEMORY_ALLOCATION_ERROR;
    }
    // memcpy moves the records by value into joined, so releasing head's and tail's arrays below
    // leaves joined intact.
    memcpy(joined, head.beziers, sizeof(C_CUBIC_BEZIER) * head.num_beziers);
    joined[head.num_beziers] = bridge;
    memcpy(joined + head.num_beziers + 1, tail.beziers, sizeof(C_CUBIC_BEZIER) * tail.num_beziers);
    out->beziers = joined;
    out->num_beziers = total;
    // The pieces' segments carry no caches (split_spline copies records without them).
    free_spline(&head);
    free_spline(&tail);
    return TENDRIX_NO_ERROR;
}

// Both inputs are made unit before weighting, so only wa : wb sets the mix; the result is unit.
void blend_directions(C_VECTOR* out, const C_VECTOR* a, const C_VECTOR* b, double wa, double wb)
{
    C_VECTOR an, bn;
    normalize_vector(&an, a);
    normalize_vector(&bn, b);
    scale_vector(&an, &an, wa);
    scale_vector(&bn, &bn, wb);
    add_vectors(out, &an, &bn);
    normalize_vector(out, out);
}

// A half turn keeps v's part along the axis and reverses the part across it, mirroring v about the
// axis line.
void rotate_vector_half_turn(C_VECTOR* out, const C_VECTOR* v, const C_VECTOR* axis)
{
    rotate_vector_about_axis(out, v, axis, M_PI);
}

// 0 at x = 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends.
double smoothstep_cos(double x) { return (1.0 - std::cos(M_PI * x)) / 2.0; }
