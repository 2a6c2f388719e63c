#include "deform.h"

#include "bind.h"
#include "parallel.h"
#include "spline.h"
#include "spline_fit.h"
#include "spline_frames.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-point steps of the tabled path inline into the single and the pair functions, so
// that the two points' steps of a pair sit side by side in one stretch of code.
#define DEFORM_STEP inline __attribute__((always_inline))

namespace {

const double INV_TWO_PI = 0.15915494309189535;
// 2^52: every double at least this large is a whole number.
const double WHOLE_DOUBLES = 4503599627370496.0;
// Fewer points than this deform on the exact path when the caller keeps no tables.
const int TABLE_MIN_POINTS = 2048;
// Influences beyond this many fields deform on the exact path.
const int TABLE_MAX_FIELDS = 256;
const double CURVE_X_TOLERANCE = 1e-6;

double spline_param_at_bone_param(C_PIECEWISE_SPLINE* spline, double bone_param, int cached_length)
{
    return cached_length ? get_spline_param_from_bone_param(spline, bone_param)
                         : get_spline_param_from_bone_param_exact(spline, bone_param);
}

void spline_point_at(C_POINT* out, C_PIECEWISE_SPLINE* spline, double u, int cached_points)
{
    if (cached_points)
        evaluate_spline_point(out, spline, u);
    else
        get_spline_point_exact(out, spline, u);
}

int frame_data_count_of(const C_PIECEWISE_SPLINE* spline)
{
    return spline->frame_data_list != NULL && spline->num_frame_data > 0 ? spline->num_frame_data : 0;
}

int bone_param_twists(double bone_param) { return bone_param > 0.0 && !doubles_equal(bone_param, 0.0); }

inline double dot3(const C_VECTOR& a, const C_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline C_VECTOR cross3(const C_VECTOR& a, const C_VECTOR& b)
{
    return C_VECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline C_VECTOR scaled3(const C_VECTOR& v, double k) { return C_VECTOR{v.x * k, v.y * k, v.z * k}; }

// q = R(to) * R(from)^T * v: v keeps its coordinates, read in frame from, written in frame to.
void carry_between_frames(C_VECTOR* out, const C_FRAME* to, const C_FRAME* from, const C_VECTOR* v)
{
    const double t = dot3(from->tangent, *v), n = dot3(from->normal, *v), b = dot3(from->binormal, *v);
    out->x = to->tangent.x * t + to->normal.x * n + to->binormal.x * b;
    out->y = to->tangent.y * t + to->normal.y * n + to->binormal.y * b;
    out->z = to->tangent.z * t + to->normal.z * n + to->binormal.z * b;
}

// The radial position of a lattice binding in a field twisted by `twist` where it was bound
// at bind_twist: the twist change in turns, as lines and a fraction, added to (line, u).
void twisted_position(int* line_out, double* u_out, double twist, double bind_twist, int line, double u,
                      int radial_sections)
{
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
}

// The lattice binding's new offset once its cell point is known: d runs from the spline
// point to the cell point, gap is the arc gap at the twisted position. The point's offset
// turns the way the bound lattice offset turns into d (about their common normal, by the
// angle between them: rotation by dot and cross product, no angle taken) and keeps its
// distance to the lattice surface.
inline bool near_zero(double x) { return !(std::fabs(x) >= TENDRIX_EPSILON); }

// std::sqrt's value without its errno path: the library call it keeps for negative inputs
// makes every floating-point value live across it spill on the per-point path.
inline double root(double x)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
    return std::sqrt(x);
#endif
}

DEFORM_STEP void turn_with_cell(C_VECTOR* out, const C_POINT_BINDING* binding, const C_VECTOR& d, double gap)
{
    const C_VECTOR& bound = binding->lattice_offset;
    const C_VECTOR& offset = binding->offset;
    const C_VECTOR normal = cross3(bound, d);
    if (near_zero(normal.x) && near_zero(normal.y) && near_zero(normal.z)) {
        // The cell's offset did not turn: the point keeps its offset, or flips with it.
        *out = dot3(d, bound) > 0.0 ? offset : scaled3(offset, -1.0);
        return;
    }
    // d pushed out to the circle (as the bound offset was) only grows: the angle it makes
    // with the bound offset, and so the turn, are those of d itself.
    const double d_length = root(dot3(d, d));
    const double bound_length = root(dot3(bound, bound));
    const double offset_length = root(dot3(offset, offset));
    // One division for the cosine and the sine's three terms: the divider is the per-point
    // loop's narrowest unit.
    const double inverse_lengths = 1.0 / (bound_length * d_length);
    const double cosine = dot3(bound, d) * inverse_lengths;
    C_VECTOR turned = offset;
    if (cosine > -1.0 && cosine < 1.0) {
        // offset cos + (axis x offset) sin + axis (axis . offset)(1 - cos), with
        // axis = normal / |normal| and sin = |normal| / lengths.
        const C_VECTOR side = cross3(normal, offset);
        const double along = dot3(normal, offset) * (1.0 - cosine) / dot3(normal, normal);
        turned = C_VECTOR{offset.x * cosine + side.x * inverse_lengths + normal.x * along,
                          offset.y * cosine + side.y * inverse_lengths + normal.y * along,
                          offset.z * cosine + side.z * inverse_lengths + normal.z * along};
    }
    // A turn keeps the offset's length: it becomes its distance to the lattice surface.
    *out = scaled3(turned, (d_length + gap + offset_length - bound_length) / offset_length);
}

// The spline param of a bone param: get_spline_param_from_bone_param's arithmetic with the
// per-bone fractions from the table and the segment search inlined.
inline double tabled_spline_param(const C_DEFORM_FIELD_TABLE* table, const C_PIECEWISE_SPLINE* spline,
                                  double total, double bone_param)
{
    const int bones = table->bones;
    // As clamp_double: a bone param that is not a number reads bone 0.
    const double clamped = !(bone_param >= 0.0) ? 0.0 : bone_param > bones ? bones : bone_param;
    const int b = static_cast<int>(clamped);
    if (b >= bones) return 1.0;
    const double f = clamped - b;
    const double a = table->bone_fractions[2 * b], e = table->bone_fractions[2 * b + 1];
    const double length = ((e - a) * f + a) * total;
    double sum = 0.0;
    const int n = spline->num_beziers;
    for (int i = 0; i < n; ++i) {
        const C_CUBIC_BEZIER* segment = &spline->beziers[i];
        const double segment_length = segment->length_;
        if (segment_length > length - sum) {
            const double* cache = segment->reverse_length_cache;
            const int last = segment->reverse_length_cache_size - 1;
            const double g = (length - sum) * table->inverse_segment_lengths[i];
            double t;
            if (!(g > 0.0))
                t = cache[0];
            else if (g >= 1.0 || near_zero(g - 1.0))
                t = cache[last];
            else {
                const double scaled = g * last;
                const int k = static_cast<int>(scaled);
                t = (cache[k + 1] - cache[k]) * (scaled - k) + cache[k];
            }
            return (i + t) * table->inverse_segment_count;
        }
        sum += segment_length;
    }
    return 1.0;
}

inline double cached_length_at(const C_PIECEWISE_SPLINE* spline, double u)
{
    const int size = spline->length_cache_size;
    const double* cache = spline->length_cache;
    if (u >= 1.0 || near_zero(u - 1.0) || size == 1) return cache[size - 1];
    if (!(u > 0.0)) u = 0.0;
    const double scaled = u * (size - 1);
    const int i = static_cast<int>(scaled);
    return (cache[i + 1] - cache[i]) * (scaled - i) + cache[i];
}

inline C_POINT cached_point_at(const C_PIECEWISE_SPLINE* spline, double u)
{
    const int size = spline->point_cache_size;
    const C_POINT* cache = spline->point_cache;
    if (u >= 1.0 || near_zero(u - 1.0)) return cache[size - 1];
    if (!(u > 0.0)) u = 0.0;
    const double scaled = u * (size - 1);
    const int i = static_cast<int>(scaled);
    const double r = scaled - i;
    const C_POINT& a = cache[i];
    const C_POINT& b = cache[i + 1];
    return C_POINT{(b.x - a.x) * r + a.x, (b.y - a.y) * r + a.y, (b.z - a.z) * r + a.z, 1.0};
}

// get_cell_point for a line already in range.
inline C_POINT cell_point_at(const Ostreval_Cylinder* field, int line, int cross, double u, double v)
{
    const int crosses = field->cross_sections;
    const int next_line = line + 1 == field->radial_sections ? 0 : line + 1;
    const C_BINDING* n1 = &field->bindings[cross + line * crosses];
    const C_BINDING* n3 = n1 + 1;
    const C_BINDING* n2 = &field->bindings[cross + next_line * crosses];
    const C_BINDING* n4 = n2 + 1;
    const double wa = (1.0 - u) * (1.0 - v), wb = (1.0 - u) * v, wc = u * (1.0 - v), wd = u * v;
    const C_POINT& p = n1->base_position;
    const C_POINT& q = n3->base_position;
    return C_POINT{(q.x - p.x) * v + p.x + n1->offset.x * wa + n3->offset.x * wb + n2->offset.x * wc + n4->offset.x * wd,
                   (q.y - p.y) * v + p.y + n1->offset.y * wa + n3->offset.y * wb + n2->offset.y * wc + n4->offset.y * wd,
                   (q.z - p.z) * v + p.z + n1->offset.z * wa + n3->offset.z * wb + n2->offset.z * wc + n4->offset.z * wd,
                   1.0};
}

void add_weighted(C_POINT* out, const C_POINT* p, double w)
{
    out->x += p->x * w;
    out->y += p->y * w;
    out->z += p->z * w;
}

// Task index i deforms points 2i and 2i + 1 side by side (the last alone when the count is odd).
void deform_points_task(int index, void* data, void* mutex, ParallelForLockFn lock, ParallelForLockFn unlock)
{
    C_DEFORM_POINTS_TASK* task = static_cast<C_DEFORM_POINTS_TASK*>(data);
    const int first = 2 * index;
    int codes[2] = {TENDRIX_NO_ERROR, TENDRIX_NO_ERROR};
    if (first + 1 < task->point_count)
        deform_point_pair_with_influences(task, first, codes);
    else
        codes[0] = deform_point_with_influences(task, first);
    const int code = codes[0] != TENDRIX_NO_ERROR ? codes[0] : codes[1];
    if (code == TENDRIX_NO_ERROR) return;
    lock(mutex);
    task->code = code;
    unlock(mutex);
}

}  // namespace

/* Single points */

int is_lattice_binding(const C_POINT_BINDING* binding)
{
    if (binding == nullptr) return 0;
    const C_VECTOR zero = {0.0, 0.0, 0.0};
    return vectors_equal(&binding->frame.tangent, &zero);
}

int get_twisted_frame(C_FRAME* out, const Ostreval_Cylinder* field, double spline_param, double bone_param,
                      double twist_offset)
{
    if (out == nullptr || field == nullptr || !spline_has_segments(field->spline)) return MISSING_DATA_ERROR;
    get_spline_frame(out, field->spline, spline_param);
    if (!bone_param_twists(bone_param)) return TENDRIX_NO_ERROR;
    // A failing query leaves its output unspecified: start from "no twist change".
    double twist = twist_offset;
    get_deform_field_twist(&twist, field, bone_param, spline_param);
    // A NaN or infinite twist (a binding or frame data a foreign caller made) has no angle to
    // turn by: the frame stays the spline's, untwisted, and the twist is refused.
    const double turn = twist - twist_offset;
    if (!std::isfinite(turn)) return PARAMETER_OUT_OF_RANGE_ERROR;
    C_VECTOR axis = out->tangent;
    rotate_frame_about_axis(out, out, &axis, turn);
    return TENDRIX_NO_ERROR;
}

int deform_frame_binding_offset(C_VECTOR* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                double spline_param)
{
    C_FRAME frame;
    const int code = get_twisted_frame(&frame, field, spline_param, binding->bone_param, binding->twist);
    if (code != TENDRIX_NO_ERROR) return code;
    carry_between_frames(out, &frame, &binding->frame, &binding->offset);
    return TENDRIX_NO_ERROR;
}

int get_twisted_radial_position(int* line_out, double* u_out, double bone_param, double spline_param,
                                double bind_twist, int line, double u, const Ostreval_Cylinder* field,
                                int cached_points, int cached_length)
{
    double twist = bind_twist;
    get_deform_field_twist_with_options(&twist, field, bone_param, spline_param, cached_points, cached_length);
    // A NaN or infinite twist (from frame data a foreign caller made) names no radial line.
    if (!std::isfinite(twist - bind_twist)) return PARAMETER_OUT_OF_RANGE_ERROR;
    twisted_position(line_out, u_out, twist, bind_twist, line, u, field->radial_sections);
    return TENDRIX_NO_ERROR;
}

int deform_lattice_binding_offset(C_VECTOR* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                  double spline_param, int cached_points, int cached_length)
{
    int line = 0;
    double h = 0.0;
    const int placed =
        get_twisted_radial_position(&line, &h, binding->bone_param, spline_param, binding->twist, binding->radial_line,
                                binding->u, field, cached_points, cached_length);
    if (placed != TENDRIX_NO_ERROR) return placed;

    C_POINT cell_point, spline_point;
    get_cell_point(&cell_point, field, line, binding->cross_section, h, binding->v);
    spline_point_at(&spline_point, field->spline, spline_param, cached_points);
    const C_VECTOR d = {cell_point.x - spline_point.x, cell_point.y - spline_point.y, cell_point.z - spline_point.z};
    turn_with_cell(out, binding, d, get_arc_gap(h, field->radius, field->radial_sections));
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
    const int placed = is_lattice_binding(binding)
                           ? deform_lattice_binding_offset(&offset, binding, field, s, cached_points, cached_length)
                           : deform_frame_binding_offset(&offset, binding, field, s);
    if (placed != TENDRIX_NO_ERROR) return placed;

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

int binding_fits_field(const C_POINT_BINDING* binding, const Ostreval_Cylinder* field)
{
    // A lattice binding names a cell: a radial line and a cross section with one after it.
    return !is_lattice_binding(binding) ||
           (binding->radial_line >= 0 && binding->radial_line < field->radial_sections &&
            binding->cross_section >= 0 && binding->cross_section < field->cross_sections - 1);
}

int deform_bound_point(C_POINT* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field)
{
    if (out == nullptr || binding == nullptr || !deform_field_valid(field) || field->spline == nullptr)
        return MISSING_DATA_ERROR;
    if (!binding_fits_field(binding, field)) return PARAMETER_OUT_OF_RANGE_ERROR;
    return deform_bound_point_with_options(out, binding, field, 1, 1);
}

namespace {

// A Linear field's twist at bone param b and spline param s, from its frame data with their
// bone params looked up. false when the query fails: the exact path then decides what a
// failing query means.
bool tabled_linear_twist(const C_DEFORM_FIELD_TABLE* table, const Ostreval_Cylinder* field, double bone_param,
                         double s, double* twist)
{
    return table->frames == frame_data_count_of(field->spline) &&
           get_frame_data_twist_with_bone_params(twist, field->spline, bone_param, s, table->frame_bone_params) ==
               TENDRIX_NO_ERROR;
}

inline void map_to_world(C_POINT* out, const C_PIECEWISE_SPLINE* spline, const C_POINT& p, const C_VECTOR& offset,
                         double bulge)
{
    const double x = p.x + offset.x * bulge, y = p.y + offset.y * bulge, z = p.z + offset.z * bulge;
    const double* m = spline->world_matrix.matrix.matrix;
    const C_VECTOR& t = spline->world_matrix.translation;
    out->x = m[0] * x + m[1] * y + m[2] * z + t.x;
    out->y = m[3] * x + m[4] * y + m[5] * z + t.y;
    out->z = m[6] * x + m[7] * y + m[8] * z + t.z;
}

// A frame binding (a point past either end of the lattice) on the tables: the spline frame at
// its place, turned by the twist change, carries the bound offset.
int deform_frame_binding_tabled(C_POINT* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                                const C_DEFORM_FIELD_TABLE* table)
{
    C_PIECEWISE_SPLINE* spline = field->spline;
    const double s = tabled_spline_param(table, spline, table->total_length, binding->bone_param);
    double twist, bulge;
    if (!table_twist_and_bulge(table, cached_length_at(spline, s), &twist, &bulge) ||
        (table->linear_twist && !tabled_linear_twist(table, field, binding->bone_param, s, &twist)))
        return deform_bound_point(out, binding, field);
    C_FRAME frame;
    get_spline_frame(&frame, spline, s);
    if (bone_param_twists(binding->bone_param)) {
        C_VECTOR axis = frame.tangent;
        rotate_frame_about_axis(&frame, &frame, &axis, twist - binding->twist);
    }
    C_VECTOR offset;
    carry_between_frames(&offset, &frame, &binding->frame, &binding->offset);
    map_to_world(out, spline, cached_point_at(spline, s), offset, bulge);
    return TENDRIX_NO_ERROR;
}

// The tables serve the field's points (lattice bindings still check their own place).
inline bool table_serves(const C_DEFORM_FIELD_TABLE* table, const Ostreval_Cylinder* field)
{
    return table != NULL && table->usable && table->spline_ready && field != NULL && field->spline != NULL &&
           table->segments == field->spline->num_beziers;
}

inline bool is_lattice_tangent(const C_VECTOR& tangent)
{
    return near_zero(tangent.x) && near_zero(tangent.y) && near_zero(tangent.z);
}

// Where a lattice binding lies in the current field: its spline param, the bulge there, and
// its cell's twisted radial position (line and the fraction h across it).
struct LatticePlace {
    double s;
    double bulge;
    double h;
    int line;
};

// The first half of a lattice binding's deformation on the tables, the chain of dependent
// lookups from its bone param to its twisted radial position. false when the tables cannot
// place it: the exact path then answers for the binding.
DEFORM_STEP bool place_lattice_binding(LatticePlace* place, const C_POINT_BINDING* binding,
                                       const Ostreval_Cylinder* field, const C_DEFORM_FIELD_TABLE* table)
{
    const C_PIECEWISE_SPLINE* spline = field->spline;
    const double s = tabled_spline_param(table, spline, table->total_length, binding->bone_param);
    double twist, bulge;
    if (!table_twist_and_bulge(table, cached_length_at(spline, s), &twist, &bulge) ||
        (table->linear_twist && !tabled_linear_twist(table, field, binding->bone_param, s, &twist)))
        return false;
    const int radial_sections = field->radial_sections;
    const double change = (twist - binding->twist) * INV_TWO_PI;
    // binding_fits_field for a lattice binding, inline: a call on this path would make every
    // floating-point value live across it spill.
    if (!std::isfinite(change) || !(binding->radial_line >= 0 && binding->radial_line < radial_sections &&
                                    binding->cross_section >= 0 && binding->cross_section < field->cross_sections - 1))
        return false;
    // fmod(change, 1) without the library call: below 2^52 the whole part truncates exactly
    // through an integer, and from there on every double is whole.
    double turns =
        std::fabs(change) < WHOLE_DOUBLES ? change - static_cast<double>(static_cast<long long>(change)) : 0.0;
    if (turns < 0.0) turns += 1.0;
    const double lines = radial_sections * turns;
    const int whole = static_cast<int>(lines);
    // Past the cell's end the position carries into the next line, and past the last line
    // back to line 0: both without branches, which half the points would mispredict.
    const double h = lines - whole + binding->u;
    const int carry = h > 1.0;
    // line <= 2 radial_sections: turns may round up to a whole turn.
    int line = binding->radial_line + whole + carry;
    line = line >= radial_sections ? line - radial_sections : line;
    line = line >= radial_sections ? line - radial_sections : line;
    place->s = s;
    place->bulge = bulge;
    place->h = h - carry;
    place->line = line;
    return true;
}

// The second half: the cell point at the place, the offset turned with it, the point in the
// world.
DEFORM_STEP void finish_lattice_binding(C_POINT* out, const LatticePlace& place, const C_POINT_BINDING* binding,
                                        const Ostreval_Cylinder* field, const C_DEFORM_FIELD_TABLE* table)
{
    const C_PIECEWISE_SPLINE* spline = field->spline;
    const C_POINT cell = cell_point_at(field, place.line, binding->cross_section, place.h, binding->v);
    const C_POINT p = cached_point_at(spline, place.s);
    C_VECTOR offset;
    turn_with_cell(&offset, binding, C_VECTOR{cell.x - p.x, cell.y - p.y, cell.z - p.z},
                   table_arc_gap(table, place.h));
    map_to_world(out, spline, p, offset, place.bulge);
}

}  // namespace

int deform_bound_point_tabled(C_POINT* out, const C_POINT_BINDING* binding, const Ostreval_Cylinder* field,
                              const C_DEFORM_FIELD_TABLE* table)
{
    // Whatever the tables do not cover takes the exact path.
    if (!table_serves(table, field)) return deform_bound_point(out, binding, field);
    if (!is_lattice_tangent(binding->frame.tangent)) return deform_frame_binding_tabled(out, binding, field, table);
    LatticePlace place = {};
    if (!place_lattice_binding(&place, binding, field, table)) return deform_bound_point(out, binding, field);
    finish_lattice_binding(out, place, binding, field, table);
    return TENDRIX_NO_ERROR;
}

namespace {

// deform_bound_point_tabled for N bindings to one field side by side: all are placed, then
// all finished; when any cannot be, each takes deform_bound_point_tabled alone.
template <int N>
void deform_bound_points_side_by_side(C_POINT out[N], int codes[N], const C_POINT_BINDING* const bindings[N],
                                      const Ostreval_Cylinder* field, const C_DEFORM_FIELD_TABLE* table)
{
    bool lattice = table_serves(table, field);
    for (int k = 0; k < N; ++k) lattice = lattice && is_lattice_tangent(bindings[k]->frame.tangent);
    if (lattice) {
        LatticePlace places[N] = {};
        bool placed = true;
        for (int k = 0; k < N; ++k) placed = place_lattice_binding(&places[k], bindings[k], field, table) && placed;
        if (placed) {
            for (int k = 0; k < N; ++k) finish_lattice_binding(&out[k], places[k], bindings[k], field, table);
            for (int k = 0; k < N; ++k) codes[k] = TENDRIX_NO_ERROR;
            return;
        }
    }
    for (int k = 0; k < N; ++k) codes[k] = deform_bound_point_tabled(&out[k], bindings[k], field, table);
}

}  // namespace

void deform_bound_point_pair_tabled(C_POINT out[2], int codes[2], const C_POINT_BINDING* first,
                                    const C_POINT_BINDING* second, const Ostreval_Cylinder* field,
                                    const C_DEFORM_FIELD_TABLE* table)
{
    const C_POINT_BINDING* const bindings[2] = {first, second};
    deform_bound_points_side_by_side<2>(out, codes, bindings, field, table);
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

const int CACHE_LINE_BYTES = 64;

int deform_point_with_influences(const C_DEFORM_POINTS_TASK* task, int index)
{
    return deform_point_with_influences_at(task, index, &task->in[index], &task->out[index]);
}

int deform_point_with_influences_at(const C_DEFORM_POINTS_TASK* task, int index, const C_POINT* in_point,
                                    C_POINT* out)
{
    const C_POINT in = *in_point;  // out may share storage with in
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
                    transform_point_inline(&p, &influence->field_transformation, *cached);
                } else {
                    if (task->bindings == nullptr) return MISSING_DATA_ERROR;
                    const C_POINT_BINDING* binding =
                        &task->bindings[get_binding_index(index, field, task->field_count)];
                    const C_DEFORM_FIELD_TABLE* table =
                        task->tables != NULL && field < task->tables->count ? &task->tables->tables[field] : NULL;
                    const int code = deform_bound_point_tabled(&p, binding, influence->field, table);
                    if (code != TENDRIX_NO_ERROR) return code;
                    *cached = p;
                    if (!influence->rebuilt) transform_point_inline(&p, &influence->field_transformation, p);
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

namespace {

// N points from index on, each as deform_point_with_influences deforms it, influence by
// influence with the points side by side so that their lookups overlap. Two points gain
// most; four run short of registers.
template <int N>
void deform_points_side_by_side(const C_DEFORM_POINTS_TASK* task, int index, int codes[N])
{
    const int count = task->influence_count;
    C_POINT in[N];
    C_POINT* out[N];
    const double* weights[N];
    for (int k = 0; k < N; ++k) in[k] = task->in[index + k];  // out may share storage with in
    for (int k = 0; k < N; ++k) {
        out[k] = &task->out[index + k];
        weights[k] = task->weights + static_cast<ptrdiff_t>(index + k) * count;
        out[k]->x = out[k]->y = out[k]->z = 0.0;
        codes[k] = TENDRIX_NO_ERROR;
    }
    int field = 0;
    // A point whose influence failed takes no further ones; the others go on without it.
    for (int j = 0; j < count; ++j) {
        bool any = false;
        for (int k = 0; k < N; ++k) any = any || codes[k] == TENDRIX_NO_ERROR;
        if (!any) break;
        const C_INFLUENCE* influence = &task->influences[j];
        double w[N];
        bool takes[N], any_takes = false;
        C_POINT p[N];
        for (int k = 0; k < N; ++k) {
            w[k] = weights[k][j];
            takes[k] = codes[k] == TENDRIX_NO_ERROR && w[k] > MIN_INFLUENCE_WEIGHT;
            any_takes = any_takes || takes[k];
            p[k] = C_POINT{0.0, 0.0, 0.0, 1.0};
        }
        if (influence->type == INFLUENCE_DEFORM_FIELD) {
            C_POINT* cached[N];
            bool deform[N], all = true, some = false;
            for (int k = 0; k < N; ++k) {
                cached[k] = NULL;
                deform[k] = false;
                if (!takes[k]) continue;
                cached[k] = &task->cached_positions[static_cast<ptrdiff_t>(field) * task->point_count + index + k];
                if (influence->use_cached_positions && !is_point_infinite(cached[k]))
                    transform_point_inline(&p[k], &influence->field_transformation, *cached[k]);
                else if (task->bindings == nullptr)
                    codes[k] = MISSING_DATA_ERROR;
                else
                    deform[k] = true;
            }
            for (int k = 0; k < N; ++k) {
                all = all && deform[k];
                some = some || deform[k];
            }
            if (some) {
                const C_DEFORM_FIELD_TABLE* table =
                    task->tables != NULL && field < task->tables->count ? &task->tables->tables[field] : NULL;
                const C_POINT_BINDING* bindings[N];
                int deformed[N];
                for (int k = 0; k < N; ++k) {
                    bindings[k] = &task->bindings[get_binding_index(index + k, field, task->field_count)];
                    deformed[k] = TENDRIX_NO_ERROR;
                }
                if (all) {
                    deform_bound_points_side_by_side<N>(p, deformed, bindings, influence->field, table);
                } else {
                    for (int k = 0; k < N; ++k)
                        if (deform[k])
                            deformed[k] = deform_bound_point_tabled(&p[k], bindings[k], influence->field, table);
                }
                for (int k = 0; k < N; ++k) {
                    if (!deform[k]) continue;
                    if (deformed[k] != TENDRIX_NO_ERROR) {
                        codes[k] = deformed[k];
                        continue;
                    }
                    *cached[k] = p[k];
                    if (!influence->rebuilt) transform_point_inline(&p[k], &influence->field_transformation, p[k]);
                }
            }
            ++field;
        } else if (influence->type == INFLUENCE_TRANSFORM && any_takes) {
            C_AFFINE_TRANSFORMATION both;
            compose_affine_transformations(&both, &influence->bind_transformation, &influence->transformation);
            for (int k = 0; k < N; ++k)
                if (takes[k]) transform_point(&p[k], &both, &in[k]);
        }
        for (int k = 0; k < N; ++k)
            if (codes[k] == TENDRIX_NO_ERROR) add_weighted(out[k], &p[k], w[k]);
    }
}

}  // namespace

void deform_point_pair_with_influences(const C_DEFORM_POINTS_TASK* task, int index, int codes[2])
{
    // The next pair's bindings, asked for now. With one field a point's bindings are read in
    // address order, which the hardware prefetcher follows; with several, each point's row
    // spans many cache lines read field by field, every field's step jumping a row ahead and
    // back, and the second point's bindings missed the cache. Here rather than in the pair's
    // own steps, so that the one-field steps compile as they did.
    const int ahead = std::min(index + 2, task->point_count);
    const int ahead_end = std::min(ahead + 2, task->point_count);
    if (task->field_count > 1 && task->bindings != nullptr && ahead < ahead_end) {
        const ptrdiff_t row = task->field_count;
        const char* line = reinterpret_cast<const char*>(&task->bindings[ahead * row]);
        const char* end = reinterpret_cast<const char*>(&task->bindings[ahead_end * row]);
        for (; line < end; line += CACHE_LINE_BYTES) __builtin_prefetch(line, 0, 3);
    }
    deform_points_side_by_side<2>(task, index, codes);
}

int deform_points_with_influences(C_POINT* out, const C_POINT* in, const C_POINT_BINDING* bindings,
                                  const C_INFLUENCE* influences, int point_count, int influence_count,
                                  int field_count, const double* weights, C_POINT* cached_positions)
{
    if (point_count < 0 || influence_count < 0 || field_count < 0) return PARAMETER_OUT_OF_RANGE_ERROR;
    if (point_count > 0 &&
        (out == nullptr || in == nullptr || (influence_count > 0 && (influences == nullptr || weights == nullptr)) ||
         (field_count > 0 && cached_positions == nullptr)))
        return MISSING_DATA_ERROR;
    // Tables pay for themselves only over enough points; a caller that deforms again and
    // again keeps its own (deform_points_with_tables).
    if (point_count < TABLE_MIN_POINTS)
        return deform_points_with_tables(out, in, bindings, influences, point_count, influence_count, field_count,
                                         weights, cached_positions, NULL);
    C_DEFORM_TABLES tables;
    init_deform_tables(&tables);
    const int code = deform_points_with_tables(out, in, bindings, influences, point_count, influence_count,
                                               field_count, weights, cached_positions, &tables);
    free_deform_tables(&tables);
    return code;
}

const C_DEFORM_TABLES* prepare_deform_points(const C_INFLUENCE* influences, int influence_count,
                                             C_DEFORM_TABLES* tables)
{
    const Ostreval_Cylinder* fields[TABLE_MAX_FIELDS];
    int found = 0;
    bool complete = true;
    for (int j = 0; j < influence_count; ++j) {
        const C_INFLUENCE* influence = &influences[j];
        if (influence->type != INFLUENCE_DEFORM_FIELD) continue;
        if (influence->field)
            prepare_deform_field_for_shared_reads(influence->field);
        else
            complete = false;
        if (found < TABLE_MAX_FIELDS) fields[found] = influence->field;
        ++found;
    }
    if (tables == NULL || !complete || found > TABLE_MAX_FIELDS) return NULL;
    return update_deform_tables(tables, fields, found) == TENDRIX_NO_ERROR ? tables : NULL;
}

int deform_points_with_tables(C_POINT* out, const C_POINT* in, const C_POINT_BINDING* bindings,
                              const C_INFLUENCE* influences, int point_count, int influence_count, int field_count,
                              const double* weights, C_POINT* cached_positions, C_DEFORM_TABLES* tables)
{
    // The tasks read every field at once: nothing may be left for them to build, and each
    // field's tables are made (or found unchanged) before they start.
    const C_DEFORM_TABLES* usable = prepare_deform_points(influences, influence_count, tables);
    C_DEFORM_POINTS_TASK task = {out,         in,      bindings,         influences,       point_count, influence_count,
                                 field_count, weights, cached_positions, TENDRIX_NO_ERROR, usable};
    parallelFor(0, point_count / 2 + point_count % 2, &task, deform_points_task);
    return task.code;
}
