#pragma once
// Building one deform field around a spline (lattice, relaxation, optional curvature correction,
// optional subdivision), and the pieces of the deform-field node's computation that need no
// host: the settings with their limits, the bind-mode cross-section count and the placement
// that carries an earlier field to where the spline is now.
#include "core/deform_field.h"
#include "core/export.h"
#include "core/records.h"
#include "plugin/shell/DeformFieldSettings.h"

// The settings' limits are the settings table's (DeformFieldSettings.h). The attributes carry
// the minimums; values that arrive through connections bypass those, so the computation raises
// them too. The work maximums stand above the attributes' soft ranges; they are checked when a
// joint socket's setting is set and when the field is computed, and a setting above its maximum
// is refused with a message that names it (at compute, the field published is then the invalid
// one):
// - spread and volumeGain are iteration counts over every lattice node;
// - volumeGainSpread and volumeGainThresholdSpread are smoothing passes, the latter run in every
//   volumeGain iteration;
// - radialSamples, deformFieldSubdivisions and the density factor multiply the node count.
// Each within its maximum, together they can still multiply into minutes of work: the budget
// below bounds what they ask for together.

// Seconds of one core and peak bytes.
struct DeformFieldWork {
    double seconds;
    double bytes;
};

// The budget of one evaluation of a chain's rig: both its fields (bind and current, which read
// the same socket settings) built, every vertex of a mesh of kDeformFieldBudgetVertices bound
// to the bind field, and the mesh deformed, on one core of the reference machine. Settings
// whose estimate (deformFieldEvaluationWork) is over it are refused as a setting above its
// maximum is.
constexpr DeformFieldWork kDeformFieldWorkBudget = {1.0, 256.0 * 1024.0 * 1024.0};
constexpr int kDeformFieldBudgetVertices = 10000;

// The settings that multiply into one part of an evaluation's work. The cross sections stand
// for the density factor in bind mode and for the bind field's layout otherwise.
enum { DEFORM_FIELD_MAX_WORK_FACTORS = 5 };
struct DeformFieldWorkTerm {
    const char* attributes[DEFORM_FIELD_MAX_WORK_FACTORS];  // null-terminated when shorter
    double values[DEFORM_FIELD_MAX_WORK_FACTORS];
    double seconds;
};

// The estimate of one evaluation with these settings (already clamped to their minimums) and
// crossSections sections before subdivision: the seconds and peak bytes it takes, measured
// term by term on the reference machine. `largest` (may be null) receives the term that takes
// the most seconds, or with the bytes over their budget and the seconds within theirs, the
// factors of the node count.
DeformFieldWork deformFieldEvaluationWork(const DeformFieldSettings& settings, int crossSections,
                                          DeformFieldWorkTerm* largest);

// Cross sections of a bind-mode field: five per radius of spline length, scaled by the density
// factor, within these bounds.
constexpr double kBindSectionsPerRadius = 5.0;
constexpr int kMinFieldCrossSections = 8;
constexpr int kMaxBindCrossSections = 5120;

// The relaxation every built field goes through.
constexpr int kRelaxRestoreRadius = 1;
constexpr double kRelaxAngleLimit = 0.261799388;  // 15 degrees
constexpr double kRelaxFalloff = 1.0;

// Settings refused for asking for more work than one evaluation may do: one setting above its
// hard maximum (attribute, value, maximum), or settings each within their maximums whose
// product is over the budget (work.attributes, with the estimate and the budget it is over).
struct DeformFieldRefusedSetting {
    const char* attribute;  // the node's attribute name; null otherwise
    double value;
    double maximum;
    DeformFieldWorkTerm work;  // work.attributes[0] null unless a product is refused
    int crossSections;
    bool isBind;
    bool overMemory;  // the bytes are over their budget, not the seconds
    DeformFieldWork asked;
};

// Clears a refusal: nothing refused.
void clearDeformFieldRefusal(DeformFieldRefusedSetting* refused);
// Whether anything was refused.
bool deformFieldRefusalSet(const DeformFieldRefusedSetting& refused);

// The first setting above its hard maximum, or, with crossSections sections before
// subdivision, settings whose product is over kDeformFieldWorkBudget (a count below 2 checks
// the settings alone). False, with `refused` cleared, when none is.
bool deformFieldSettingRefused(const DeformFieldSettings& settings, int crossSections,
                               DeformFieldRefusedSetting* refused);

// Whether a lattice can be placed at this radius: finite and above 0.
bool deformFieldRadiusValid(double radius);

// Raises every count and factor that is below its attribute's minimum to that minimum (NaN
// factors included). The radius is left alone: a zero radius is reported, not mended.
void clampDeformFieldSettings(DeformFieldSettings* settings);

// trunc(length * 5 * density / radius) within [8, 5120]; bounded before the conversion, so
// tiny radii and NaN give a count in range.
int bindModeSampleCount(double splineLength, double densityFactor, double radius);

// Cross sections of a current-pose field on bind data of `bindParams` params: every
// subdivisions-th param (subdivisions already clamped); 0 when that makes fewer than
// kMinFieldCrossSections.
int currentModeSampleCount(int bindParams, int subdivisions);

// The cross sections (before subdivision) that the work budget judges a field's settings by,
// the one choice of them that both the field's compute and the check made when a socket's
// setting is set use. A current field keeps the layout of its bind field, so it is held to what
// the settings ask of that bind field as well: the cross sections the density factor makes on a
// spline of `splineLength` (what a bind field of these settings would have), unless the field is
// a current one whose bind data holds as many or more (`bindDataSections`, the count its compute
// takes from the bind data; 0 where none is read). `budgeted` receives the settings to judge:
// `settings` with isBind set when the density factor's sections are taken, so that a refusal
// names the density factor, and cleared when the bind data's are.
int budgetedCrossSections(const DeformFieldSettings& settings, double splineLength, int bindDataSections,
                          DeformFieldSettings* budgeted);

// The transformation taking a field built around `builtOn` to where `current` is placed: first
// back into the spline's own space, then out into the current world placement.
void deformFieldPlacement(C_AFFINE_TRANSFORMATION* out, const C_PIECEWISE_SPLINE* builtOn,
                          const C_PIECEWISE_SPLINE* current);

// Cross sections of the published field: the built ones, or with subdivisions > 1 the
// subdivided count subdivisions * (crossSections - 1) + 1, in 64 bits.
int64_t publishedCrossSections(int crossSections, int subdivisions);

// Builds one field record into *out: the lattice, its relaxation, the curvature correction
// when volume_gain > 0 and the subdivision when subdivisions > 1 (with bind_params as the
// bone params of the subdivided cross sections). *out is malloc'ed and initialised first, so
// the caller may always release it with free_deform_field and free, whatever the code; on
// failure it holds nothing. 0; 1 when memory runs out; 39 without out; 26 for a radius that
// is 0, negative or not finite; 3 when a count is above the node's hard maximum above or the
// counts together are over the node's work budget; or the failing step's code.
TENDRIX_EXPORT int build_deform_field(Ostreval_Cylinder** out, C_PIECEWISE_SPLINE* spline, double radius,
                                      int cross_sections, int radial_sections, int evenly_spaced,
                                      const double* section_bone_params, const double* bind_params, int spread,
                                      int volume_gain, int volume_gain_spread, int volume_gain_threshold_spread,
                                      double lower_threshold, double upper_threshold, int subdivisions,
                                      int twist_interpolation_type);
