/*
 * Keeps one lookup table per deform field, so that twist, bulge and the arc gap between radial
 * lines can be read by cubic Hermite interpolation over sampled values and slopes instead of being
 * solved exactly. A table is rebuilt only when the field's radial count, radius, twist type or
 * curve control points differ from those it remembered, while spline length data and bone
 * fractions are refreshed on every update. Each sampled table starts coarse and doubles its
 * density until its midpoints agree with the exact values; a table that never does is marked not
 * usable. table_spline_param turns a bone param into a spline param using the refreshed fractions.
 */
#include "deform_table.h"

#include "bezier.h"
#include "bind.h"
#include "parallel.h"
#include "spline.h"
#include "spline_frames.h"
#include "vecmath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A full turn, divided by the radial count to give the angle between neighbouring radial lines.
const double TWO_PI = 6.283185307179586;
// Samples per interval start here and double until the midpoints agree with the exact
// values within the tolerance (an interval that never does sends its points down the
// exact path).
const int FIRST_SAMPLES = 32;
const int MAX_SAMPLES = 4096;
const double CURVE_TOLERANCE = 1e-11;  // radians of twist, bulge factor
const double GAP_TOLERANCE = 1e-13;    // relative to the radius
const int FIRST_GAP_SAMPLES = 128;
// A knot closer than this to the last kept knot is dropped, so near-equal segment ends do not
// produce near-empty intervals.
const double KNOT_MERGE = 1e-12;
// Bounds for curve_value's Newton search: it stops after this many steps, or once a step moves the
// parameter less than SOLVE_STEP.
const int SOLVE_ITERATIONS = 60;
const double SOLVE_STEP = 1e-15;

// The order fixes which curves a Linear field uses: with curve twist off, only index 0, the bulge,
// is built.
enum { CURVE_BULGE = 0, CURVE_JOINT_TWIST = 1, CURVE_ATTR_TWIST = 2, CURVE_COUNT = 3 };

const C_PIECEWISE_SPLINE* field_curve(const Ostreval_Cylinder* field, int which)
{
    return which == CURVE_BULGE ? &field->bulge_spline
                                : which == CURVE_JOINT_TWIST ? &field->joint_twist_spline : &field->attr_twist_spline;
}

// A y(x) Bezier segment in power form.
struct CurveSegment {
    // x(t) = ((ax t + bx) t + cx) t + dx, and likewise for y, so t = 0 gives p1 and t = 1 gives a
    // + b + c + d = p4.
    double ax, bx, cx, dx;
    double ay, by, cy, dy;
};

CurveSegment power_form(const C_CUBIC_BEZIER* b)
{
    CurveSegment s;
    s.ax = -b->p1.x + 3.0 * b->p2.x - 3.0 * b->p3.x + b->p4.x;
    s.bx = 3.0 * b->p1.x - 6.0 * b->p2.x + 3.0 * b->p3.x;
    s.cx = 3.0 * b->p2.x - 3.0 * b->p1.x;
    s.dx = b->p1.x;
    s.ay = -b->p1.y + 3.0 * b->p2.y - 3.0 * b->p3.y + b->p4.y;
    s.by = 3.0 * b->p1.y - 6.0 * b->p2.y + 3.0 * b->p3.y;
    s.cy = 3.0 * b->p2.y - 3.0 * b->p1.y;
    s.dy = b->p1.y;
    return s;
}

// x rises over the whole segment: its derivative, a quadratic, stays positive on [0, 1].
bool rises(const CurveSegment& s)
{
    // x'(t) = 3ax t² + 2bx t + cx. A quadratic that is positive at both ends and at its turning
    // point t = -bx / (3ax), when that point lies inside, is positive throughout; when the turning
    // point lies outside, x' is monotone on [0, 1] and the ends suffice. The negated comparisons
    // also reject NaN.
    const double d0 = s.cx, d1 = 3.0 * s.ax + 2.0 * s.bx + s.cx;
    if (!(d0 > 0.0) || !(d1 > 0.0)) return false;
    if (s.ax != 0.0) {
        const double t = -s.bx / (3.0 * s.ax);
        if (t > 0.0 && t < 1.0 && !((3.0 * s.ax * t + 2.0 * s.bx) * t + s.cx > 0.0)) return false;
    }
    return true;
}

// y and dy/dx at arc length x on a rising segment; *t is the start guess and the answer.
void curve_value(const CurveSegment& s, double x, double* t, double* y, double* slope)
{
    // A safeguarded Newton search for the u with x(u) = x. Since x rises, f < 0 means the root
    // lies above u, so [lo, hi] always brackets it. Starting from the previous answer lets a sweep
    // of rising x converge in few steps.
    double lo = 0.0, hi = 1.0, u = clamp_double(*t, 0.0, 1.0);
    for (int i = 0; i < SOLVE_ITERATIONS; ++i) {
        const double f = ((s.ax * u + s.bx) * u + s.cx) * u + s.dx - x;
        if (f < 0.0)
            lo = u;
        else
            hi = u;
        if (f == 0.0) break;
        // g is x'(u), which is positive on [0, 1] because rises was checked for every segment
        // used; the slope returned, y'(u) / x'(u), relies on the same.
        const double g = (3.0 * s.ax * u + 2.0 * s.bx) * u + s.cx;
        double next = u - f / g;
        // A Newton step that leaves the bracket halves it instead.
        if (!(next >= lo && next <= hi)) next = 0.5 * (lo + hi);
        const bool done = std::fabs(next - u) < SOLVE_STEP;
        u = next;
        if (done) break;
    }
    *t = u;
    *y = ((s.ay * u + s.by) * u + s.cy) * u + s.dy;
    *slope = ((3.0 * s.ay * u + 2.0 * s.by) * u + s.cy) / ((3.0 * s.ax * u + 2.0 * s.bx) * u + s.cx);
}

// pair points at sample j's value and slope, followed by sample j + 1's, which is the layout every
// table here stores.
inline double hermite(const double* pair, double step, double r) { return deform_table_hermite(pair, step, r); }

// The segments of the three curves covering one interval; without curve twist (a Linear
// field) only the bulge curve's.
struct IntervalSegments {
    CurveSegment curve[CURVE_COUNT];
    bool curve_twist;
};

// Shared by the interval tasks. Each task fills only its own interval, so only failed needs the
// lock.
struct IntervalBuild {
    C_DEFORM_FIELD_TABLE* table;
    const IntervalSegments* segments;
    int failed;  // written under the loop's lock
};

// Twist (joint plus attribute) and bulge with their slopes at x.
void exact_values(const IntervalSegments& seg, double x, double t[CURVE_COUNT], double out[4])
{
    // Curves left out for a Linear field stay 0, so its twist values and slopes are 0. t carries
    // each curve's last parameter into the next call as its start guess.
    double y[CURVE_COUNT] = {0.0, 0.0, 0.0}, m[CURVE_COUNT] = {0.0, 0.0, 0.0};
    for (int c = 0; c < (seg.curve_twist ? CURVE_COUNT : 1); ++c) curve_value(seg.curve[c], x, &t[c], &y[c], &m[c]);
    out[0] = y[CURVE_JOINT_TWIST] + y[CURVE_ATTR_TWIST];
    out[1] = m[CURVE_JOINT_TWIST] + m[CURVE_ATTR_TWIST];
    out[2] = y[CURVE_BULGE];
    out[3] = m[CURVE_BULGE];
}

// Fills interval k with as many samples as its midpoints need; false when none suffice.
bool fill_interval(C_CURVE_TABLE_INTERVAL* interval, const IntervalSegments& seg, double x0, double x1)
{
    // Tries 32, 64, … 4096 samples, eight densities in all. Each try frees the previous arrays; on
    // the first try these are the NULLs calloc left. When one allocation fails, the other array
    // may still be set, and free_intervals releases it.
    for (int samples = FIRST_SAMPLES; samples <= MAX_SAMPLES; samples *= 2) {
        free(interval->twist);
        free(interval->bulge);
        interval->twist = static_cast<double*>(malloc(sizeof(double) * 2 * (samples + 1)));
        interval->bulge = static_cast<double*>(malloc(sizeof(double) * 2 * (samples + 1)));
        if (!interval->twist || !interval->bulge) return false;
        interval->x0 = x0;
        interval->samples = samples;
        interval->step = (x1 - x0) / samples;
        interval->inv_step = 1.0 / interval->step;
        double t[CURVE_COUNT] = {0.0, 0.0, 0.0};
        for (int j = 0; j <= samples; ++j) {
            // The last sample uses x1 itself rather than x0 + samples * step, which rounding can
            // move off the knot.
            const double x = j == samples ? x1 : x0 + j * interval->step;
            double v[4];
            exact_values(seg, x, t, v);
            interval->twist[2 * j] = v[0];
            interval->twist[2 * j + 1] = v[1];
            interval->bulge[2 * j] = v[2];
            interval->bulge[2 * j + 1] = v[3];
        }
        bool close = true;
        // The midpoints sweep from x0 again, so the guesses restart at the segment start.
        for (int c = 0; c < CURVE_COUNT; ++c) t[c] = 0.0;
        for (int j = 0; j < samples && close; ++j) {
            const double x = x0 + (j + 0.5) * interval->step;
            double v[4];
            exact_values(seg, x, t, v);
            // Only values are checked at the midpoints, not slopes. The first midpoint off by more
            // than CURVE_TOLERANCE sends the loop on to twice the samples. If 4096 also fails, the
            // arrays keep those samples but false is returned.
            close = std::fabs(hermite(&interval->twist[2 * j], interval->step, 0.5) - v[0]) <= CURVE_TOLERANCE &&
                    std::fabs(hermite(&interval->bulge[2 * j], interval->step, 0.5) - v[2]) <= CURVE_TOLERANCE;
        }
        if (close) return true;
    }
    return false;
}

void interval_task(int k, void* data, void* mutex, ParallelForLockFn lock, ParallelForLockFn unlock)
{
    IntervalBuild* build = static_cast<IntervalBuild*>(data);
    C_DEFORM_FIELD_TABLE* table = build->table;
    if (fill_interval(&table->intervals[k], build->segments[k], table->knots[k], table->knots[k + 1])) return;
    // Only a failed interval takes the lock, and any single failure marks the whole build failed.
    lock(mutex);
    build->failed = 1;
    unlock(mutex);
}

// The arc gap and its slope at u (get_arc_gap's circle point minus chord point).
void gap_value(double u, double radius, int radial_sections, double* value, double* slope)
{
    // alpha is the angle between neighbouring radial lines. d is the point at fraction u along the
    // circle arc minus the point at u along the chord from (r, 0) to (r cos alpha, r sin alpha). e
    // is d's derivative in u, so d·e / |d| is the slope of the gap |d|.
    const double alpha = TWO_PI / radial_sections;
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    const double c = std::cos(u * alpha), s = std::sin(u * alpha);
    const double dx = radius * c - radius * (1.0 + u * (ca - 1.0)), dy = radius * s - radius * u * sa;
    const double ex = radius * (-alpha * s - (ca - 1.0)), ey = radius * (alpha * c - sa);
    *value = get_arc_gap(u, radius, radial_sections);
    // d vanishes at u = 0 and u = 1, where the gap grows out of the first end and shrinks into the
    // second, hence the sign of the fallback slope. The value itself comes from get_arc_gap, so
    // the stored samples match what build_gap_table checks against.
    const double length = std::sqrt(dx * dx + dy * dy);
    // At either end the gap closes: its slope is the length of the difference's derivative.
    if (length > 1e-300)
        *slope = (dx * ex + dy * ey) / length;
    else
        *slope = (u < 0.5 ? 1.0 : -1.0) * std::sqrt(ex * ex + ey * ey);
}

bool build_gap_table(C_DEFORM_FIELD_TABLE* table, double radius, int radial_sections)
{
    // Sampled over u in [0, 1] with 128 up to 4096 samples. The tolerance scales with radius, so a
    // radius of 2 allows 2e-13.
    for (int samples = FIRST_GAP_SAMPLES; samples <= MAX_SAMPLES; samples *= 2) {
        free(table->gap);
        table->gap = static_cast<double*>(malloc(sizeof(double) * 2 * (samples + 1)));
        // gap_samples stays 0 until a density passes, so a failed allocation leaves a table that
        // reports no gap samples.
        table->gap_samples = 0;
        if (!table->gap) return false;
        for (int j = 0; j <= samples; ++j)
            gap_value(static_cast<double>(j) / samples, radius, radial_sections, &table->gap[2 * j],
                      &table->gap[2 * j + 1]);
        bool close = true;
        const double step = 1.0 / samples;
        for (int j = 0; j < samples && close; ++j) {
            const double exact = get_arc_gap((j + 0.5) * step, radius, radial_sections);
            close = std::fabs(hermite(&table->gap[2 * j], step, 0.5) - exact) <= GAP_TOLERANCE * radius;
        }
        if (close) {
            table->gap_samples = samples;
            table->gap_step = step;
            return true;
        }
    }
    free(table->gap);
    table->gap = NULL;
    return false;
}

void free_intervals(C_DEFORM_FIELD_TABLE* table)
{
    // interval_count is set before intervals is allocated, so a failed calloc can leave a count
    // with a NULL array; this check keeps the loop off it.
    for (int k = 0; k < table->interval_count && table->intervals; ++k) {
        free(table->intervals[k].twist);
        free(table->intervals[k].bulge);
    }
    free(table->intervals);
    free(table->knots);
    table->intervals = NULL;
    table->knots = NULL;
    table->interval_count = 0;
}

bool same_inputs(const C_DEFORM_FIELD_TABLE* table, const Ostreval_Cylinder* field)
{
    // Radius is compared exactly, so any change in its value forces a rebuild.
    if (table->radial_sections != field->radial_sections || table->radius != field->radius ||
        table->twist_type != field->twist_interpolation_type)
        return false;
    for (int c = 0; c < CURVE_COUNT; ++c) {
        const C_PIECEWISE_SPLINE* curve = field_curve(field, c);
        const int n = curve->beziers ? curve->num_beziers : 0;
        if (table->curve_beziers[c] != n) return false;
        for (int i = 0; i < n; ++i) {
            const C_CUBIC_BEZIER& a = table->curves[c][i];
            const C_CUBIC_BEZIER& b = curve->beziers[i];
            // The four control points are compared bit by bit, so even 0.0 against -0.0 counts as
            // a change and triggers a rebuild; the length caches take no part.
            if (std::memcmp(&a.p1, &b.p1, sizeof(C_POINT) * 4) != 0) return false;
        }
    }
    return true;
}

bool remember_inputs(C_DEFORM_FIELD_TABLE* table, const Ostreval_Cylinder* field)
{
    table->radial_sections = field->radial_sections;
    table->radius = field->radius;
    table->twist_type = field->twist_interpolation_type;
    for (int c = 0; c < CURVE_COUNT; ++c) {
        const C_PIECEWISE_SPLINE* curve = field_curve(field, c);
        const int n = curve->beziers ? curve->num_beziers : 0;
        // Stored curves are replaced one at a time. After a failed allocation the earlier ones
        // stay, and update_field_table then frees the whole table.
        free(table->curves[c]);
        table->curves[c] = NULL;
        table->curve_beziers[c] = 0;
        if (n < 1) continue;
        table->curves[c] = static_cast<C_CUBIC_BEZIER*>(malloc(sizeof(C_CUBIC_BEZIER) * n));
        if (!table->curves[c]) return false;
        for (int i = 0; i < n; ++i) {
            table->curves[c][i] = curve->beziers[i];
            table->curves[c][i].reverse_length_cache = NULL;  // a copy of the points only
            table->curves[c][i].reverse_length_cache_size = 0;
        }
        table->curve_beziers[c] = n;
    }
    return true;
}

// The first segment holding x, as get_spline_param_at_x picks it; -1 when none does.
int segment_at(const C_PIECEWISE_SPLINE* curve, double x)
{
    // At a shared end the earlier segment wins. build_curve_tables asks only at interval middles,
    // which lie inside a single segment.
    for (int i = 0; i < curve->num_beziers; ++i)
        if (curve->beziers[i].p1.x <= x && x <= curve->beziers[i].p4.x) return i;
    return -1;
}

// The twist and bulge tables of a field; a Linear field's twist comes from its frame data
// (refresh_frames), so its tables hold the bulge alone. false leaves the table unusable.
bool build_curve_tables(C_DEFORM_FIELD_TABLE* table, const Ostreval_Cylinder* field)
{
    const bool curve_twist = field->twist_interpolation_type != TWIST_INTERPOLATION_LINEAR;
    const int curves = curve_twist ? CURVE_COUNT : 1;
    table->linear_twist = curve_twist ? 0 : 1;
    // lo and hi end as the x range that every used curve covers: the largest first start and the
    // smallest last end.
    double lo = -INFINITY, hi = INFINITY;
    int knot_room = 2;
    for (int c = 0; c < curves; ++c) {
        const C_PIECEWISE_SPLINE* curve = field_curve(field, c);
        if (!curve->beziers || curve->num_beziers < 1) return false;
        lo = std::max(lo, curve->beziers[0].p1.x);
        hi = std::min(hi, curve->beziers[curve->num_beziers - 1].p4.x);
        // Every segment may add both its ends: adjacent segments need not share their x.
        knot_room += 2 * curve->num_beziers;
        // Every segment must have rising x so that curve_value can solve for t; a single segment
        // that does not leaves no table.
        for (int i = 0; i < curve->num_beziers; ++i)
            if (!rises(power_form(&curve->beziers[i]))) return false;
    }
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return false;

    double* knots = static_cast<double*>(malloc(sizeof(double) * knot_room));
    if (!knots) return false;
    int count = 0;
    knots[count++] = lo;
    knots[count++] = hi;
    for (int c = 0; c < curves; ++c) {
        const C_PIECEWISE_SPLINE* curve = field_curve(field, c);
        for (int i = 0; i < curve->num_beziers; ++i)
            for (double x : {curve->beziers[i].p1.x, curve->beziers[i].p4.x})
                if (x > lo && x < hi) knots[count++] = x;
    }
    // Sorting and merging give the interval ends. With lo = 0, hi = 3 and interior ends 1, 1, 2
    // and 2, the sorted list 0, 1, 1, 2, 2, 3 merges to 0, 1, 2, 3, which is three intervals.
    std::sort(knots, knots + count);
    int kept = 1;
    for (int i = 1; i < count; ++i)
        if (knots[i] - knots[kept - 1] > KNOT_MERGE) knots[kept++] = knots[i];
    // hi may have been merged into a knot just below it, so the last kept knot is set to hi and
    // the table ends exactly there. If lo and hi merge, only one knot is kept and no interval
    // remains, which the check below rejects.
    knots[kept - 1] = hi;
    table->knots = knots;
    table->interval_count = kept - 1;
    table->x_lo = lo;
    table->x_hi = hi;
    table->intervals = static_cast<C_CURVE_TABLE_INTERVAL*>(calloc(table->interval_count, sizeof(C_CURVE_TABLE_INTERVAL)));
    IntervalSegments* segments =
        static_cast<IntervalSegments*>(malloc(sizeof(IntervalSegments) * table->interval_count));
    if (!table->intervals || !segments || table->interval_count < 1) {
        free(segments);
        return false;
    }
    for (int k = 0; k < table->interval_count; ++k) {
        const double middle = 0.5 * (knots[k] + knots[k + 1]);
        segments[k].curve_twist = curve_twist;
        for (int c = 0; c < curves; ++c) {
            const C_PIECEWISE_SPLINE* curve = field_curve(field, c);
            // Every knot is a segment end, so an interval's middle lies inside one segment of each
            // curve; -1 means a curve has a gap there.
            const int i = segment_at(curve, middle);
            if (i < 0) {
                free(segments);
                return false;
            }
            segments[k].curve[c] = power_form(&curve->beziers[i]);
        }
    }
    IntervalBuild build = {table, segments, 0};
    // One task per interval.
    parallelFor(0, table->interval_count, &build, interval_task);
    free(segments);
    return build.failed == 0;
}

// A Linear field's twist is linear in the bone param between frame data: the bone param of
// each frame data's param, what every point's twist query would work out again, is found once.
bool refresh_frames(C_DEFORM_FIELD_TABLE* table, C_PIECEWISE_SPLINE* spline)
{
    // Recomputed on every update, because the spline itself is not among the inputs same_inputs
    // compares. The array is reallocated only when the frame count changes; a failed allocation
    // leaves no frames and returns false.
    const int frames = spline->frame_data_list != NULL && spline->num_frame_data > 0 ? spline->num_frame_data : 0;
    if (frames != table->frames) {
        free(table->frame_bone_params);
        table->frame_bone_params = frames > 0 ? static_cast<double*>(malloc(sizeof(double) * frames)) : NULL;
        table->frames = table->frame_bone_params ? frames : 0;
        if (frames > 0 && !table->frame_bone_params) return false;
    }
    for (int i = 0; i < table->frames; ++i)
        table->frame_bone_params[i] = get_bone_param_from_spline_param(spline, spline->frame_data_list[i].param);
    return true;
}

void refresh_bones(C_DEFORM_FIELD_TABLE* table, C_PIECEWISE_SPLINE* spline)
{
    // bone_fractions holds, for each bone, the fractions of the spline's length at which it starts
    // and ends; the last bone ends at 1.
    const int bones = spline->bone_start_params != NULL && spline->num_bones > 0 ? spline->num_bones : 0;
    if (bones != table->bones) {
        free(table->bone_fractions);
        table->bone_fractions = bones > 0 ? static_cast<double*>(malloc(sizeof(double) * 2 * bones)) : NULL;
        table->bones = table->bone_fractions ? bones : 0;
        if (!table->bone_fractions) table->usable = 0;
    }
    const double total = get_spline_length(spline);
    table->total_length = total;
    // spline_ready is set only when the spline's point, length and per-segment reverse-length
    // caches exist and every length is positive; otherwise callers take the exact path.
    bool ready = spline->cache_points != 0 && spline->point_cache != NULL && spline->point_cache_size >= 2 &&
                 spline->length_cache != NULL && spline->length_cache_size >= 1 && spline->beziers != NULL &&
                 spline->num_beziers >= 1 && total > 0.0;
    for (int i = 0; ready && i < spline->num_beziers; ++i) {
        const C_CUBIC_BEZIER* b = &spline->beziers[i];
        ready = b->reverse_length_cache != NULL && b->reverse_length_cache_size >= 2 && b->length_ > 0.0;
    }
    const int segments = ready ? spline->num_beziers : 0;
    if (segments != table->segments) {
        free(table->inverse_segment_lengths);
        table->inverse_segment_lengths = segments > 0 ? static_cast<double*>(malloc(sizeof(double) * segments)) : NULL;
        table->segments = table->inverse_segment_lengths ? segments : 0;
    }
    if (table->segments != segments) ready = false;  // out of memory: the exact path
    for (int i = 0; i < table->segments; ++i) table->inverse_segment_lengths[i] = 1.0 / spline->beziers[i].length_;
    // With 4 segments this is 0.25; with no ready segments it is 0.
    table->inverse_segment_count = segments > 0 ? 1.0 / segments : 0.0;
    table->spline_ready = ready ? 1 : 0;
    // Only a Linear field uses frame bone params, and failing to store them makes the table not
    // usable.
    if (table->linear_twist && !refresh_frames(table, spline)) table->usable = 0;
    for (int b = 0; b < table->bones; ++b) {
        // As get_spline_param_from_bone_param computes them, so the params agree to the bit.
        table->bone_fractions[2 * b] = get_spline_length_at_param_cached(spline, spline->bone_start_params[b]) / total;
        table->bone_fractions[2 * b + 1] =
            b + 1 < bones ? get_spline_length_at_param_cached(spline, spline->bone_start_params[b + 1]) / total : 1.0;
    }
}

int update_field_table(C_DEFORM_FIELD_TABLE* table, const Ostreval_Cylinder* field)
{
    // Without a spline the table is only marked not usable; everything it holds is kept.
    if (!field->spline) {
        table->usable = 0;
        return TENDRIX_NO_ERROR;
    }
    // A table is rebuilt only when it was never built or its remembered inputs differ; otherwise
    // only the spline-dependent data below are refreshed.
    if (!(table->built && same_inputs(table, field))) {
        free_deform_field_table(table);
        if (!remember_inputs(table, field)) {
            free_deform_field_table(table);
            return MEMORY_ALLOCATION_ERROR;
        }
        // built is set before the tables are made, so a failed build, with its inputs kept, is not
        // retried for the same field.
        table->built = 1;
        table->usable = build_curve_tables(table, field) && build_gap_table(table, field->radius, field->radial_sections);
        if (!table->usable) {
            // Keep the inputs so that the same field is not tried again next time.
            free_intervals(table);
            free(table->gap);
            table->gap = NULL;
            table->gap_samples = 0;
        }
    }
    // Runs on every call, usable or not, because bone and segment data follow the spline, which
    // the remembered inputs do not cover.
    refresh_bones(table, field->spline);
    return TENDRIX_NO_ERROR;
}

}  // namespace

void init_deform_tables(C_DEFORM_TABLES* tables)
{
    tables->count = 0;
    tables->tables = NULL;
}

void free_deform_field_table(C_DEFORM_FIELD_TABLE* table)
{
    free_intervals(table);
    for (int c = 0; c < CURVE_COUNT; ++c) free(table->curves[c]);
    free(table->gap);
    free(table->bone_fractions);
    free(table->frame_bone_params);
    free(table->inverse_segment_lengths);
    // Zeroing also clears built and usable, so a freed table is rebuilt on its next update.
    std::memset(table, 0, sizeof *table);
}

void free_deform_tables(C_DEFORM_TABLES* tables)
{
    for (int k = 0; k < tables->count; ++k) free_deform_field_table(&tables->tables[k]);
    free(tables->tables);
    init_deform_tables(tables);
}

int update_deform_tables(C_DEFORM_TABLES* tables, const Ostreval_Cylinder* const* fields, int field_count)
{
    // A change in field count drops every table and starts afresh with calloc's zeroed records.
    // With the same count, each table stays paired with the field of the same index.
    if (field_count != tables->count) {
        free_deform_tables(tables);
        if (field_count <= 0) return TENDRIX_NO_ERROR;
        tables->tables = static_cast<C_DEFORM_FIELD_TABLE*>(calloc(field_count, sizeof(C_DEFORM_FIELD_TABLE)));
        if (!tables->tables) return MEMORY_ALLOCATION_ERROR;
        tables->count = field_count;
    }
    for (int k = 0; k < field_count; ++k) {
        const int code = update_field_table(&tables->tables[k], fields[k]);
        // The first failure returns at once, leaving the later tables as they were.
        if (code != TENDRIX_NO_ERROR) return code;
    }
    return TENDRIX_NO_ERROR;
}

double table_spline_param(const C_DEFORM_FIELD_TABLE* table, C_PIECEWISE_SPLINE* spline, double bone_param)
{
    const int bones = table->bones;
    // The integer part of the clamped bone param picks the bone, and the fraction places the point
    // between that bone's start and end fractions of the length. With fractions 0.4 and 1.0 for
    // bone 1, a bone param of 1.5 lands at 0.7 of the length.
    const double clamped = clamp_double(bone_param, 0.0, bones);
    double whole;
    const double f = std::modf(clamped, &whole);
    const int b = static_cast<int>(whole);
    // A bone param at or beyond the last bone, or any param when there are no bones, gives spline
    // param 1.
    if (b >= bones) return 1.0;
    const double a = table->bone_fractions[2 * b], e = table->bone_fractions[2 * b + 1];
    return get_spline_param_at_length_fast(spline, ((e - a) * f + a) * get_spline_length(spline));
}
