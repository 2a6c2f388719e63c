/*
 * Builds and reads moving frames along a spline and maps between bone parameters and spline
 * parameters. Frames are carried from sample to sample by reflect_frame's two reflections, which
 * follow the tangent while approximating a rotation-minimizing frame. build_spline_frame_cache
 * samples evenly in u from the first frame data's frame, then computes the joint twist
 * adjustments, which read that cache through get_spline_frame, so the cache must exist first.
 * get_spline_frame answers between samples by one more reflection from the sample at or below u. A
 * bone parameter is a bone index plus a fraction measured in arc length between bone_start_params
 * entries, through the length cache when present and exact lengths otherwise.
 */
#include "spline_frames.h"

#include "bezier.h"
#include "owned_arrays.h"
#include "spline.h"
#include "vecmath.h"

#include <cmath>
#include <cstdlib>

namespace {

const double TWO_PI = 2.0 * M_PI;
// Below this angle (radians) a frame already follows its target tangent.
const double ALIGN_TOLERANCE = 1e-5;
// A frame-cache entry answers a lookup within this distance of its parameter.
const double FRAME_PARAM_TOLERANCE = 1e-11;
// Bone parameters are turned into spline parameters to this arc-length tolerance.
const double BONE_PARAM_TOLERANCE = 1e-11;

// v - (2/k)(e.v) e: the reflection of v in the plane normal to e, with k = e.e.
void reflect(C_VECTOR* out, const C_VECTOR* v, const C_VECTOR* e, double k)
{
    // Example: v = (1,1,0), e = (2,0,0), k = 4 give a scale of (2/4) * 2 = 1, so out = (-1,1,0).
    C_VECTOR d;
    scale_vector(&d, e, (2.0 / k) * dot_product(e, v));
    subtract_vectors(out, v, &d);
}

void unit_tangent(C_VECTOR* out, C_PIECEWISE_SPLINE* spline, double u)
{
    get_spline_tangent(out, spline, u);
    normalize_vector(out, out);
}

// Rotates every axis by angle about normalise(tangent x target) when the angle between them
// is at least the tolerance; the axes keep their lengths.
void turn_frame_towards(C_FRAME* frame, const C_VECTOR* target)
{
    const double angle = angle_between_vectors(&frame->tangent, target);
    // !(angle > 0.0) also stops a NaN angle, leaving that frame unturned.
    if (doubles_within(angle, 0.0, ALIGN_TOLERANCE) || !(angle > 0.0)) return;
    C_VECTOR axis;
    // The axis is perpendicular to both vectors, so the rotation carries the tangent onto target's
    // direction.
    cross_product(&axis, &frame->tangent, target);
    normalize_vector(&axis, &axis);
    C_ROTATION_MATRIX m;
    axis_angle_rotation_matrix(&m, &axis, angle);
    rotate_frame(frame, &m, frame);
}

// Present bones only: a NULL array is absent whatever num_bones says.
int bone_count(const C_PIECEWISE_SPLINE* spline)
{
    return spline->bone_start_params != NULL && spline->num_bones > 0 ? spline->num_bones : 0;
}

double length_fraction_cached(const C_PIECEWISE_SPLINE* spline, double u)
{
    // Called only where the length cache has been checked for, since its readers give 0 without
    // it.
    return get_spline_length_at_param_cached(spline, u) / get_spline_length(spline);
}

double length_fraction_exact(C_PIECEWISE_SPLINE* spline, double u) { return get_spline_length_fraction(spline, u); }

// Splits a clamped bone parameter into a bone index and its fraction; the index equals the
// bone count at the spline's end.
int split_bone_param(const C_PIECEWISE_SPLINE* spline, double bone_param, double* fraction)
{
    const int bones = bone_count(spline);
    // Example: three bones and bone_param 1.25 give bone 1 with fraction 0.25; bone_param 3 or
    // more gives index 3, fraction 0.
    bone_param = clamp_double(bone_param, 0.0, bones);
    double whole;
    *fraction = std::modf(bone_param, &whole);
    return static_cast<int>(whole);
}

}  // namespace

int reflect_frame(C_FRAME* out, const C_PIECEWISE_SPLINE*, const C_POINT* p0, const C_VECTOR* t0, const C_VECTOR* r0,
                  const C_POINT* p1, const C_VECTOR* t1)
{
    C_VECTOR e1, rl, tl, e2, r1;
    // The first reflection, in the plane bisecting p0 and p1, carries p0 onto p1 with r0 and t0;
    // k1 is their squared distance, so the points must differ.
    subtract_points(&e1, p1, p0);
    const double k1 = dot_product(&e1, &e1);
    reflect(&rl, r0, &e1, k1);
    reflect(&tl, t0, &e1, k1);
    int reversed = 0;
    // Equal tangents would make e2 zero and give no plane; reversing tl makes e2 = 2 t1, and the
    // return value 1 reports it.
    if (vectors_equal(&tl, t1)) {
        // The second reflection needs a plane: reverse the reflected tangent.
        scale_vector(&tl, &tl, -1.0);
        reversed = 1;
    }
    // The second reflection, in the plane normal to t1 - tl, turns tl onto t1 and settles the
    // normal's roll about it.
    subtract_vectors(&e2, t1, &tl);
    reflect(&r1, &rl, &e2, dot_product(&e2, &e2));
    const C_VECTOR t = *t1;
    out->tangent = t;
    out->normal = r1;
    cross_product(&out->binormal, &t, &r1);
    return reversed;
}

void build_rotation_minimizing_frames(C_FRAME* frames, C_PIECEWISE_SPLINE* spline, int count, const double* params,
                                      const C_FRAME* start)
{
    if (count < 1) return;
    frames[0] = *start;
    C_POINT p = {0.0, 0.0, 0.0, 1.0};
    // The normal comes from start, but the tangent from the spline at params[0]; start's own
    // tangent plays no part in later frames.
    C_VECTOR t, r = start->normal;
    // Points start at the origin with w = 1, which stays when evaluation leaves out untouched.
    evaluate_spline_point(&p, spline, params[0]);
    unit_tangent(&t, spline, params[0]);
    for (int i = 1; i < count; ++i) {
        C_POINT p1 = {0.0, 0.0, 0.0, 1.0};
        C_VECTOR t1;
        evaluate_spline_point(&p1, spline, params[i]);
        unit_tangent(&t1, spline, params[i]);
        reflect_frame(&frames[i], spline, &p, &t, &r, &p1, &t1);
        p = p1;
        t = t1;
        // Each frame is carried from the previous sample's point, tangent and normal, so frames
        // are built strictly in order.
        r = frames[i].normal;
    }
    // This overwrites start's spline_param in frames[0] as well.
    for (int i = 0; i < count; ++i) frames[i].spline_param = params[i];
}

void align_frame_to_tangent(C_FRAME* frame, const C_VECTOR* target)
{
    if (frame != NULL && target != NULL) turn_frame_towards(frame, target);
}

int build_spline_frame_cache(C_PIECEWISE_SPLINE* spline)
{
    if (spline->frame_data_list == NULL || spline->num_frame_data < 1) return MISSING_DATA_ERROR;
    if (spline->beziers == NULL || spline->num_beziers < 1) return MISSING_DATA_ERROR;
    C_FRAME start = spline->frame_data_list[0].frame;
    // n steps give n + 1 frames at u = i / n, both ends included.
    const int n = spline->num_beziers * SPLINE_FRAMES_PER_BEZIER;
    // The old cache goes first; on allocation failure the cache is left NULL.
    owned_array_free(spline->frame_cache);
    spline->frame_cache_size = n + 1;
    spline->frame_cache = static_cast<C_FRAME*>(owned_array_alloc(sizeof(C_FRAME) * (n + 1)));
    double* params = static_cast<double*>(malloc(sizeof(double) * (n + 1)));
    if (spline->frame_cache == NULL || params == NULL) {
        owned_array_free(spline->frame_cache);
        free(params);
        spline->frame_cache = NULL;
        return MEMORY_ALLOCATION_ERROR;
    }
    const double step = 1.0 / n;
    for (int i = 0; i <= n; ++i) params[i] = i * step;
    C_VECTOR tangent;
    // Turning the stored frame onto the first segment's start tangent makes frame 0 agree with the
    // curve.
    get_bezier_tangent(&tangent, &spline->beziers[0], 0.0);
    normalize_vector(&tangent, &tangent);
    align_frame_to_tangent(&start, &tangent);
    build_rotation_minimizing_frames(spline->frame_cache, spline, n + 1, params, &start);
    free(params);
    // The adjustments read the cache just built, so this call must come last; its code is the
    // result.
    return build_joint_frame_adjustments(spline);
}

void get_spline_frame(C_FRAME* out, C_PIECEWISE_SPLINE* spline, double u)
{
    const int m = spline->frame_cache_size;
    const C_FRAME* cache = spline->frame_cache;
    if (doubles_equal(u, 0.0)) {
        *out = cache[0];
        return;
    }
    if (doubles_equal(u, 1.0)) {
        *out = cache[m - 1];
        return;
    }
    // Needs a built cache. Example: 11 frames (10 steps) and u = 0.37 give i = 3; the sample at
    // 0.3 is not within tolerance, so the frame is reflected from it.
    int i = static_cast<int>(std::floor((m - 1) * u));
    if (i < 0) i = 0;
    if (i > m - 1) i = m - 1;
    if (doubles_within(cache[i].spline_param, u, FRAME_PARAM_TOLERANCE)) {
        *out = cache[i];
        return;
    }
    C_POINT p0 = {0.0, 0.0, 0.0, 1.0}, p1 = {0.0, 0.0, 0.0, 1.0};
    C_VECTOR t0, r0, t1;
    evaluate_spline_point(&p0, spline, cache[i].spline_param);
    unit_tangent(&t0, spline, cache[i].spline_param);
    // The cached normal is made unit before reflecting; the cached tangent is not used, the
    // spline's own is.
    normalize_vector(&r0, &cache[i].normal);
    evaluate_spline_point(&p1, spline, u);
    unit_tangent(&t1, spline, u);
    reflect_frame(out, spline, &p0, &t0, &r0, &p1, &t1);
    out->spline_param = u;
}

int build_joint_frame_adjustments(C_PIECEWISE_SPLINE* spline)
{
    const int n = spline->frame_data_list != NULL ? spline->num_frame_data : 0;
    const C_FRAME_DATA* fd = spline->frame_data_list;
    // One entry for the first frame data plus one per later frame data with use_transform_twist;
    // with no frame data there is still the one.
    int count = 1;
    for (int k = 1; k < n; ++k) {
        if (fd[k].use_transform_twist) ++count;
    }
    owned_array_free(spline->joint_frame_adjustments);
    spline->joint_frame_adjustments = static_cast<double*>(owned_array_alloc(sizeof(double) * count));
    if (spline->joint_frame_adjustments == NULL) {
        spline->num_joint_frame_adjustments = 0;
        return MEMORY_ALLOCATION_ERROR;
    }
    spline->num_joint_frame_adjustments = count;
    double* adj = spline->joint_frame_adjustments;
    adj[0] = 0.0;
    int j = 1;
    for (int k = 1; k < n; ++k) {
        if (!fd[k].use_transform_twist) continue;
        // An inheriting joint adds no twist, and the next entry unwinds against this 0.
        if (fd[k].inherit_twist) {
            adj[j] = 0.0;
        } else {
            C_FRAME s, f = fd[k].frame;
            get_spline_frame(&s, spline, fd[k].param);
            C_VECTOR t, normal, sn, sb;
            unit_tangent(&t, spline, fd[k].param);
            turn_frame_towards(&f, &t);
            normalize_vector(&normal, &f.normal);
            normalize_vector(&sb, &s.binormal);
            normalize_vector(&sn, &s.normal);
            // The roll is the angle of the joint frame's normal, once turned onto the spline
            // tangent, in the cached frame's normal-binormal plane. Example for the line below:
            // previous 3.0 and v = -3.0 give floor(-6 / 2pi + 0.5) = -1, so the entry is -3 + 2pi
            // = 3.283.
            double v = std::atan2(dot_product(&normal, &sb), dot_product(&normal, &sn));
            if (v > M_PI) v -= TWO_PI;
            if (v < -M_PI) v += TWO_PI;
            // The value by whole turns nearest to the previous entry keeps the twist continuous.
            adj[j] = v - TWO_PI * std::floor((v - adj[j - 1]) / TWO_PI + 0.5);
        }
        ++j;
    }
    return TENDRIX_NO_ERROR;
}

int get_joint_frame_data(C_FRAME_DATA** out, const C_PIECEWISE_SPLINE* spline, int n)
{
    const int count = spline->frame_data_list != NULL ? spline->num_frame_data : 0;
    if (count < 2) return FRAME_DATA_NOT_FOUND_ERROR;
    // n = 0 is always the first frame data; n >= 1 counts later entries marked is_joint, returning
    // a pointer into the list.
    if (n == 0) {
        *out = &spline->frame_data_list[0];
        return TENDRIX_NO_ERROR;
    }
    int seen = 0;
    for (int k = 1; k < count; ++k) {
        if (!spline->frame_data_list[k].is_joint) continue;
        if (++seen == n) {
            *out = &spline->frame_data_list[k];
            return TENDRIX_NO_ERROR;
        }
    }
    return FRAME_DATA_NOT_FOUND_ERROR;
}

void build_twisted_frames(C_FRAME* frames, C_PIECEWISE_SPLINE* spline, const C_FRAME* start, const C_FRAME* target,
                          double u0, double u1)
{
    const double c = spline->num_beziers * SPLINE_FRAMES_PER_BEZIER;
    // Example: c = 10, u0 = 0, u1 = 0.25 give ceil(3.5) = 4 frames at 0, 0.1, 0.2 and 0.3; the
    // last may pass u1 by less than 1 / c, and frames must hold count entries.
    const int count = static_cast<int>(std::ceil((u1 - u0) * c + 1.0));
    if (count < 1) return;
    double* params = static_cast<double*>(malloc(sizeof(double) * count));
    if (params == NULL) return;
    for (int i = 0; i < count; ++i) params[i] = i / c + u0;
    build_rotation_minimizing_frames(frames, spline, count, params, start);
    const C_FRAME* last = &frames[count - 1];
    const double g = angle_between_vectors(&target->normal, &last->normal);
    C_VECTOR cross;
    cross_product(&cross, &target->normal, &last->normal);
    // total is the roll bringing the last normal onto target's, its sign set by which side of
    // target's tangent the cross product falls.
    const double total = dot_product(&cross, &target->tangent) > 0.0 ? -g : g;
    const double l0 = get_spline_length_at_param_cached(spline, u0);
    const double l1 = get_spline_length_at_param_cached(spline, u1);
    for (int i = 0; i < count; ++i) {
        // Each frame takes its share of total by arc-length fraction between u0 and u1, read from
        // the length cache.
        const double f = inverse_lerp(l0, l1, get_spline_length_at_param_cached(spline, params[i]));
        twist_frame(&frames[i], lerp(0.0, total, f));
    }
    free(params);
}

void twist_frame(C_FRAME* frame, double angle)
{
    // The axis is copied first because the frame is both source and destination of the rotation.
    C_VECTOR axis = frame->tangent;
    rotate_frame_about_axis(frame, frame, &axis, angle);
}

// Shifts b by whole turns into [a - pi, a + pi). Example: a = 0, b = 4 give floor((4 + pi) / 2pi)
// = 1, so 4 - 2pi = -2.283.
double wrap_angle_near(double a, double b) { return b - TWO_PI * std::floor((b - a + M_PI) / TWO_PI); }

double get_spline_param_from_bone_param(C_PIECEWISE_SPLINE* spline, double bone_param)
{
    if (!spline_has_segments(spline)) return 0.0;
    // A spline made through the exported functions has neither a length cache nor reverse
    // length caches, and its caller cannot build the latter: it is answered exactly.
    if (spline->length_cache == NULL || !spline_reverse_caches_built(spline))
        return get_spline_param_from_bone_param_exact(spline, bone_param);
    double f;
    const int b = split_bone_param(spline, bone_param, &f);
    const int bones = bone_count(spline);
    // A spline without bones clamps any bone_param to 0, and index 0 is not below 0, so it answers
    // 1.
    if (b >= bones) return 1.0;
    const double a = length_fraction_cached(spline, spline->bone_start_params[b]);
    const double e = b + 1 < bones ? length_fraction_cached(spline, spline->bone_start_params[b + 1]) : 1.0;
    // Example: bone 0 spanning length fractions 0 to 0.4 and bone_param 0.5 ask for the parameter
    // at fraction 0.2 of the length.
    return get_spline_param_at_length_fraction(spline, (e - a) * f + a, BONE_PARAM_TOLERANCE);
}

double get_spline_param_from_bone_param_exact(C_PIECEWISE_SPLINE* spline, double bone_param)
{
    double f;
    const int b = split_bone_param(spline, bone_param, &f);
    const int bones = bone_count(spline);
    if (b >= bones) return 1.0;
    const double a = length_fraction_exact(spline, spline->bone_start_params[b]);
    const double e = b + 1 < bones ? length_fraction_exact(spline, spline->bone_start_params[b + 1]) : 1.0;
    const double total = get_spline_length_at_param(spline, 1.0);
    // The same fractions as the fast path, turned into an absolute length because the exact
    // inversion takes one.
    return get_spline_param_at_length_exact(spline, ((e - a) * f + a) * total, BONE_PARAM_TOLERANCE);
}

double get_bone_param_from_spline_param(C_PIECEWISE_SPLINE* spline, double u)
{
    // NaN names no place on the spline: it gets the neutral 0, as a spline without bones does.
    if (!spline_has_segments(spline) || std::isnan(u)) return 0.0;
    const int bones = bone_count(spline);
    if (bones < 1) return 0.0;
    u = clamp_double(u, 0.0, 1.0);
    // The end gives the bone count, matching split_bone_param's index at the spline's end.
    if (doubles_equal(u, 1.0)) return bones;
    if (doubles_equal(u, 0.0)) return 0.0;
    const double* starts = spline->bone_start_params;
    // Outside every bone the index stays 0 with the last bone's range.
    int b = 0;
    double start = starts[bones - 1];
    double end = 1.0;
    for (int i = 0; i < bones; ++i) {
        const double s = starts[i];
        const double e = i + 1 < bones ? starts[i + 1] : 1.0;
        // A u on a shared boundary belongs to the earlier bone.
        if (s <= u && u <= e) {
            b = i;
            start = s;
            end = e;
            break;
        }
    }
    if (spline->length_cache == NULL)
        return b + inverse_lerp(length_fraction_exact(spline, start), length_fraction_exact(spline, end),
                                length_fraction_exact(spline, u));
    // Example: bone 1 spanning length fractions 0.4 to 1 with u at fraction 0.7 gives 1 + 0.3 /
    // 0.6 = 1.5.
    return b + inverse_lerp(length_fraction_cached(spline, start), length_fraction_cached(spline, end),
                            length_fraction_cached(spline, u));
}

void get_bone_length_fractions(double* values, C_PIECEWISE_SPLINE* spline)
{
    const int bones = bone_count(spline);
    const double total = get_spline_length_at_param(spline, 1.0);
    for (int b = 0; b < bones; ++b)
        values[b] = get_spline_length_at_param(spline, spline->bone_start_params[b]) / total;
}

double get_bone_param_from_length_fraction(const C_PIECEWISE_SPLINE* spline, double x, const double* values)
{
    const int n = bone_count(spline);
    if (n < 1) return 0.0;
    // values are taken to ascend; x goes to the first bone whose next start lies beyond it.
    for (int b = 0; b < n - 1; ++b) {
        if (x < values[b + 1]) return (x - values[b]) / (values[b + 1] - values[b]) + b;
    }
    // Past every later start, x is placed in the last bone, which ends at fraction 1. Example:
    // values 0 and 0.4 with x = 0.7 give (0.7 - 0.4) / 0.6 + 1 = 1.5.
    return (x - values[n - 1]) / (1.0 - values[n - 1]) + n - 1;
}
