#pragma once
// Building one deform field around a spline (lattice, relaxation, optional curvature correction,
// optional subdivision), and the pieces of the deform-field node's computation that need no
// host: the settings with their limits, the bind-mode cross-section count and the placement
// that carries an earlier field to where the spline is now.
#include "core/deform_field.h"
#include "core/export.h"
#include "core/records.h"

// Limits of the deform-field node's settings. The attributes carry them as their minimums;
// values that arrive through connections bypass those, so the computation clamps to them too.
constexpr double kDeformFieldMinRadius = 0.001;
constexpr double kDeformFieldMinDensityFactor = 0.1;
constexpr int kDeformFieldMinRadialSamples = 3;
constexpr int kDeformFieldMinVolumeGain = 0;
constexpr int kDeformFieldMinVolumeGainSpread = 0;
constexpr int kDeformFieldMinVolumeGainThresholdSpread = 3;
constexpr double kDeformFieldMinVolumeGainThreshold = 1.0;
constexpr int kDeformFieldMinSubdivisions = 1;
// Soft maximums (the top of the sliders) of the settings that multiply the lattice's size;
// larger values can still be set, and a lattice beyond MAX_LATTICE_NODES is refused.
constexpr double kDeformFieldSoftMaxDensityFactor = 10.0;
constexpr int kDeformFieldSoftMaxRadialSamples = 64;
constexpr int kDeformFieldSoftMaxSubdivisions = 16;

// Cross sections of a bind-mode field: five per radius of spline length, scaled by the density
// factor, within these bounds.
constexpr double kBindSectionsPerRadius = 5.0;
constexpr int kMinFieldCrossSections = 8;
constexpr int kMaxBindCrossSections = 5120;

// The relaxation every built field goes through.
constexpr int kRelaxRestoreRadius = 1;
constexpr double kRelaxAngleLimit = 0.261799388;  // 15 degrees
constexpr double kRelaxFalloff = 1.0;

// The node's settings as one compute reads them.
struct DeformFieldSettings {
    int volumeGain;
    int volumeGainSpread;
    int volumeGainThresholdSpread;
    int radialSamples;
    int spread;
    int subdivisions;
    double radius;
    double longitudinalDensityFactor;
    double lowerVolumeGainThreshold;
    double upperVolumeGainThreshold;
    bool isBind;
    short twistInterpolationType;
};

// Raises every count and factor that is below its attribute's minimum to that minimum (NaN
// factors included). The radius is left alone: a zero radius is reported, not mended.
void clampDeformFieldSettings(DeformFieldSettings* settings);

// trunc(length * 5 * density / radius) within [8, 5120]; bounded before the conversion, so
// tiny radii and NaN give a count in range.
int bindModeSampleCount(double splineLength, double densityFactor, double radius);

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
// failure it holds nothing. 0; 1 when memory runs out; 39 without out; 3 when the published
// lattice would exceed MAX_LATTICE_NODES; or the failing step's code.
TENDRIX_EXPORT int build_deform_field(Ostreval_Cylinder** out, C_PIECEWISE_SPLINE* spline, double radius,
                                      int cross_sections, int radial_sections, int evenly_spaced,
                                      const double* section_bone_params, const double* bind_params, int spread,
                                      int volume_gain, int volume_gain_spread, int volume_gain_threshold_spread,
                                      double lower_threshold, double upper_threshold, int subdivisions,
                                      int twist_interpolation_type);
