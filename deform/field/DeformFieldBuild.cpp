#include "deform/field/DeformFieldBuild.h"

#include "core/deform_field_curvature.h"
#include "core/deform_field_relax.h"
#include "core/vecmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
void raiseTo(T* value, T minimum)
{
    // Written as a negated test so that a NaN is raised as well.
    if (!(*value >= minimum)) *value = minimum;
}

}  // namespace

int64_t publishedCrossSections(int crossSections, int subdivisions)
{
    if (subdivisions <= 1) return crossSections;
    return static_cast<int64_t>(subdivisions) * (static_cast<int64_t>(crossSections) - 1) + 1;
}

bool deformFieldRadiusValid(double radius) { return radius > 0.0 && std::isfinite(radius); }

bool deformFieldSettingRefused(const DeformFieldSettings& s, int crossSections, DeformFieldRefusedSetting* refused)
{
    *refused = DeformFieldRefusedSetting{nullptr, 0.0, 0.0};
    const DeformFieldRefusedSetting limits[] = {
        {"spread", static_cast<double>(s.spread), kDeformFieldMaxSpread},
        {"volumeGain", static_cast<double>(s.volumeGain), kDeformFieldMaxVolumeGain},
        {"volumeGainSpread", static_cast<double>(s.volumeGainSpread), kDeformFieldMaxVolumeGainSpread},
        {"volumeGainThresholdSpread", static_cast<double>(s.volumeGainThresholdSpread),
         kDeformFieldMaxVolumeGainThresholdSpread},
        {"radialSamples", static_cast<double>(s.radialSamples), kDeformFieldMaxRadialSamples},
        {"deformFieldSubdivisions", static_cast<double>(s.subdivisions), kDeformFieldMaxSubdivisions},
        {"longitudinalDensityFactor", s.longitudinalDensityFactor, kDeformFieldMaxDensityFactor},
    };
    for (const DeformFieldRefusedSetting& limit : limits) {
        if (limit.value > limit.maximum) {
            *refused = limit;
            return true;
        }
    }
    // Within their own maximums, the counts can still multiply into too large a lattice.
    const int64_t radial = s.radialSamples > 0 ? s.radialSamples : 1;
    const int64_t sections = crossSections > 1 ? crossSections : 1;
    if (sections * radial > kDeformFieldMaxLatticeNodes) {
        *refused = {"radialSamples", static_cast<double>(s.radialSamples),
                    static_cast<double>(kDeformFieldMaxLatticeNodes / sections)};
        return true;
    }
    if (publishedCrossSections(static_cast<int>(sections), s.subdivisions) * radial > kDeformFieldMaxLatticeNodes) {
        const int64_t fitting = sections > 1 ? (kDeformFieldMaxLatticeNodes / radial - 1) / (sections - 1) : 1;
        *refused = {"deformFieldSubdivisions", static_cast<double>(s.subdivisions), static_cast<double>(fitting)};
        return true;
    }
    return false;
}

void clampDeformFieldSettings(DeformFieldSettings* s)
{
    raiseTo(&s->radialSamples, kDeformFieldMinRadialSamples);
    raiseTo(&s->volumeGain, kDeformFieldMinVolumeGain);
    raiseTo(&s->volumeGainSpread, kDeformFieldMinVolumeGainSpread);
    raiseTo(&s->volumeGainThresholdSpread, kDeformFieldMinVolumeGainThresholdSpread);
    raiseTo(&s->subdivisions, kDeformFieldMinSubdivisions);
    raiseTo(&s->longitudinalDensityFactor, kDeformFieldMinDensityFactor);
    raiseTo(&s->lowerVolumeGainThreshold, kDeformFieldMinVolumeGainThreshold);
    raiseTo(&s->upperVolumeGainThreshold, kDeformFieldMinVolumeGainThreshold);
}

int bindModeSampleCount(double splineLength, double densityFactor, double radius)
{
    const double count = splineLength * kBindSectionsPerRadius * densityFactor / radius;
    if (!(count >= kMinFieldCrossSections)) return kMinFieldCrossSections;
    if (count > kMaxBindCrossSections) return kMaxBindCrossSections;
    return static_cast<int>(count);
}

void deformFieldPlacement(C_AFFINE_TRANSFORMATION* out, const C_PIECEWISE_SPLINE* builtOn,
                          const C_PIECEWISE_SPLINE* current)
{
    compose_affine_transformations(out, &builtOn->inverse_world_matrix, &current->world_matrix);
}

int build_deform_field(Ostreval_Cylinder** out, C_PIECEWISE_SPLINE* spline, double radius, int cross_sections,
                       int radial_sections, int evenly_spaced, const double* section_bone_params,
                       const double* bind_params, int spread, int volume_gain, int volume_gain_spread,
                       int volume_gain_threshold_spread, double lower_threshold, double upper_threshold,
                       int subdivisions, int twist_interpolation_type)
{
    if (out == nullptr) return MISSING_DATA_ERROR;
    *out = static_cast<Ostreval_Cylinder*>(std::malloc(sizeof(Ostreval_Cylinder)));
    if (*out == nullptr) return MEMORY_ALLOCATION_ERROR;
    // Initialised before anything can fail: the caller releases the record on every path.
    std::memset(*out, 0, sizeof(Ostreval_Cylinder));
    init_deform_field(*out);
    // What the node refuses is refused here too, before anything is built: no lattice can be
    // placed at this radius, or the counts ask for more work than one build may do. The
    // published lattice is checked up front, rather than after the base lattice was relaxed.
    if (!deformFieldRadiusValid(radius)) return ZERO_RADIUS_ERROR;
    if (spread > kDeformFieldMaxSpread || volume_gain > kDeformFieldMaxVolumeGain ||
        volume_gain_spread > kDeformFieldMaxVolumeGainSpread ||
        volume_gain_threshold_spread > kDeformFieldMaxVolumeGainThresholdSpread ||
        radial_sections > kDeformFieldMaxRadialSamples || subdivisions > kDeformFieldMaxSubdivisions)
        return PARAMETER_OUT_OF_RANGE_ERROR;
    const int64_t published = publishedCrossSections(cross_sections, subdivisions);
    if (!lattice_size_valid(published, radial_sections) ||
        published * radial_sections > kDeformFieldMaxLatticeNodes)
        return PARAMETER_OUT_OF_RANGE_ERROR;

    Ostreval_Cylinder lattice;
    Ostreval_Cylinder relaxed;
    Ostreval_Cylinder subdivided;
    init_deform_field(&lattice);
    init_deform_field(&relaxed);
    init_deform_field(&subdivided);

    // The relaxed record shares the lattice's auxiliary curves, so the lattice record releases
    // them and the relaxed one only its nodes. Each step leaves its own record empty on failure.
    int code = build_deform_field_lattice(&lattice, spline, radius, cross_sections, radial_sections,
                                          evenly_spaced, section_bone_params);
    if (code == TENDRIX_NO_ERROR)
        code = relax_deform_field(&relaxed, &lattice, spread, kRelaxRestoreRadius, kRelaxAngleLimit, kRelaxFalloff);
    if (code == TENDRIX_NO_ERROR && volume_gain > 0)
        code = correct_deform_field_curvature(&relaxed, volume_gain, volume_gain_spread,
                                              volume_gain_threshold_spread, lower_threshold, upper_threshold);
    const bool subdivide = subdivisions > 1;
    if (code == TENDRIX_NO_ERROR && subdivide)
        code = subdivide_deform_field(&subdivided, &relaxed, subdivisions, evenly_spaced, bind_params);

    if (code != TENDRIX_NO_ERROR) {
        free_deform_field_bindings(&relaxed);
        free_deform_field(&lattice);
        return code;
    }

    **out = subdivide ? subdivided : relaxed;
    (*out)->twist_interpolation_type = twist_interpolation_type;

    free_deform_field_bindings(&lattice);
    if (subdivide) {
        free_deform_field_bindings(&relaxed);
        free_deform_field(&lattice);
    }
    return TENDRIX_NO_ERROR;
}
