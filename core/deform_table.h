#pragma once
// Tables of what the deformation of a bound point reads at its bone parameter and does not
// owe to the point itself: the field's twist and bulge over the spline's arc length, the gap
// between a lattice circle and its chords, and the per-bone arc-length fractions. They are
// built once per field (again only when the field's curves, radius or radial count change),
// held outside the field record, and read with cubic Hermite interpolation that stays within
// a few 1e-11 of the exact evaluation.
#include "deform_field.h"
#include "records.h"

// Twist and bulge of one field over one arc-length interval between curve knots:
// samples + 1 entries of value and slope each, evenly spaced in arc length.
struct C_CURVE_TABLE_INTERVAL {
    double x0;
    double step;      // arc length between samples
    double inv_step;
    int32_t samples;
    double* twist;    // (value, slope) pairs
    double* bulge;    // (value, slope) pairs
};

// One field's tables. usable = 0 sends every point of the field down the exact path.
struct C_DEFORM_FIELD_TABLE {
    int32_t built;   // the inputs below are those of the last build, usable or not
    int32_t usable;
    // What the tables were built from, so that an unchanged field keeps them.
    int32_t radial_sections;
    double radius;
    int32_t twist_type;
    int32_t curve_beziers[3];
    C_CUBIC_BEZIER* curves[3];  // copies of the bulge, joint-twist and attribute-twist segments
    // Twist and bulge over [x_lo, x_hi], the arc lengths all three curves cover.
    double x_lo;
    double x_hi;
    int32_t interval_count;
    double* knots;  // interval_count + 1 arc lengths
    C_CURVE_TABLE_INTERVAL* intervals;
    // The arc gap over u in [0, 1], as (value, slope) pairs.
    int32_t gap_samples;
    double gap_step;  // 1 / gap_samples
    double* gap;
    // Per bone of the current spline: the arc-length fractions of its start and end;
    // refreshed on every deformation (they cost a few lookups).
    int32_t bones;
    double* bone_fractions;  // 2 per bone
    double total_length;     // the spline's, from its length cache
    // Per segment of the current spline, 1 / its length, and 1 / the segment count, so that
    // the per-point parameter lookup multiplies where it would divide.
    int32_t segments;
    double* inverse_segment_lengths;
    double inverse_segment_count;
    // Linear twist: the twist comes from the frame data, whose params' bone params are
    // refreshed with the bones; the curve tables then hold the bulge alone (twist 0).
    int32_t linear_twist;
    int32_t frames;
    double* frame_bone_params;  // one per frame data of the current spline
    // The spline has every cache the tabled path reads (point, length and reverse length
    // caches, points taken from the cache); otherwise its points take the exact path.
    int32_t spline_ready;
};

// One table per deform-field influence, owned by whoever deforms with them (a deformer's
// cache) and reused across deformations.
struct C_DEFORM_TABLES {
    int32_t count;
    C_DEFORM_FIELD_TABLE* tables;
};

void init_deform_tables(C_DEFORM_TABLES* tables);
void free_deform_tables(C_DEFORM_TABLES* tables);
// Makes table k hold the tables of fields[k] for each of field_count fields, rebuilding only
// those whose inputs changed; the builds run through the parallel loop. 0, or 1 when memory
// runs out (the tables then send every point down the exact path).
int update_deform_tables(C_DEFORM_TABLES* tables, const Ostreval_Cylinder* const* fields, int field_count);
void free_deform_field_table(C_DEFORM_FIELD_TABLE* table);

// The per-point lookups below inline into the deform's per-point steps.
#define DEFORM_TABLE_LOOKUP inline __attribute__((always_inline))

// Spline param of a bone param on the table's spline: the arithmetic of
// get_spline_param_from_bone_param with the per-bone fractions looked up.
double table_spline_param(const C_DEFORM_FIELD_TABLE* table, C_PIECEWISE_SPLINE* spline, double bone_param);
// Cubic Hermite interpolation at r in [0, 1] of the (value, slope) pairs at pair[0..1] and
// pair[2..3], step apart.
DEFORM_TABLE_LOOKUP double deform_table_hermite(const double* pair, double step, double r)
{
    const double r2 = r * r, r3 = r2 * r;
    return (2.0 * r3 - 3.0 * r2 + 1.0) * pair[0] + (r3 - 2.0 * r2 + r) * step * pair[1] +
           (3.0 * r2 - 2.0 * r3) * pair[2] + (r3 - r2) * step * pair[3];
}

// Twist and bulge at arc length x; 0 when x lies outside the tables (the exact path then
// answers), 1 when found.
DEFORM_TABLE_LOOKUP int table_twist_and_bulge(const C_DEFORM_FIELD_TABLE* table, double x, double* twist, double* bulge)
{
    if (!(x >= table->x_lo && x <= table->x_hi)) return 0;
    int k = 0;
    while (k + 1 < table->interval_count && x > table->knots[k + 1]) ++k;
    const C_CURVE_TABLE_INTERVAL* interval = &table->intervals[k];
    const double scaled = (x - interval->x0) * interval->inv_step;
    int j = static_cast<int>(scaled);
    if (j < 0) j = 0;
    if (j > interval->samples - 1) j = interval->samples - 1;
    // The Hermite basis once for both curves.
    const double r = scaled - j, r2 = r * r, r3 = r2 * r, step = interval->step;
    const double h00 = 2.0 * r3 - 3.0 * r2 + 1.0, h10 = (r3 - 2.0 * r2 + r) * step, h01 = 3.0 * r2 - 2.0 * r3,
                 h11 = (r3 - r2) * step;
    const double* t = &interval->twist[2 * j];
    const double* b = &interval->bulge[2 * j];
    *twist = h00 * t[0] + h10 * t[1] + h01 * t[2] + h11 * t[3];
    *bulge = h00 * b[0] + h10 * b[1] + h01 * b[2] + h11 * b[3];
    return 1;
}

// get_arc_gap(u, radius, radial_sections) of the table's field, u in [0, 1].
DEFORM_TABLE_LOOKUP double table_arc_gap(const C_DEFORM_FIELD_TABLE* table, double u)
{
    const int samples = table->gap_samples;
    const double scaled = u * samples;
    int j = static_cast<int>(scaled);
    if (j < 0) j = 0;
    if (j > samples - 1) j = samples - 1;
    return deform_table_hermite(&table->gap[2 * j], table->gap_step, scaled - j);
}
