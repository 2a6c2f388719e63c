#include "deform/field/DeformFieldBuild.h"

#include "core/deform_field_curvature.h"
#include "core/deform_field_relax.h"
#include "core/vecmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

namespace {

// What each part of an evaluation costs on one core of the reference machine, per unit of the
// settings that multiply into it: measured with bench_field_budget under TENDRIX_THREADS=1 on
// a busy machine, so that a quiet one stays well within the budget. Most of a node's cost is
// the first touch of its memory.
const double kNodeSeconds = 9e-6;              // placing, relaxing and smoothing one node
const double kSpreadSeconds = 100e-9;          // one relaxation iteration of one node
const double kGainSeconds = 60e-9;             // one volumeGain iteration of one node
const double kGainPassSeconds = 1.5e-9;        // one threshold pass in one volumeGain iteration
const double kCurvaturePassSeconds = 2e-9;     // one volumeGainSpread pass of one node
const double kPublishedNodeSeconds = 6e-6;     // one node of the subdivided lattice
const double kBindScanSeconds = 2e-9;          // one published cross section one vertex passes
const double kVertexSeconds = 5e-6;            // binding and deforming one vertex
const double kNodeBytes = sizeof(C_BINDING);
const double kNodeScratchBytes = 64.0;         // the relaxation's per-node scratch
const double kVertexBytes = 1024.0;            // bindings and the deformer's tables
// Both fields of a chain read the socket's settings and rebuild together.
const double kFieldsPerEvaluation = 2.0;

// One part of the work: its seconds and the settings that multiply into it, named and valued
// as the table gives them.
void setTerm(DeformFieldWorkTerm* term, double seconds, const DeformFieldSettings& s,
             const DeformFieldSettingId* factors, int count)
{
    *term = DeformFieldWorkTerm{};
    term->seconds = seconds;
    for (int i = 0; i < count; ++i) {
        const DeformFieldSettingRow& row = deformFieldSetting(factors[i]);
        term->attributes[i] = row.longName;
        term->values[i] = deformFieldSettingValue(s, row);
    }
}

void setTerm(DeformFieldWorkTerm* term, double seconds, const DeformFieldSettings& s,
             std::initializer_list<DeformFieldSettingId> factors)
{
    setTerm(term, seconds, s, factors.begin(), static_cast<int>(factors.size()));
}

// A part of the work done at every node of the base lattice: the node count's factors (the
// radial samples and the density factor, which stands for the cross sections) come first.
void setNodeTerm(DeformFieldWorkTerm* term, double seconds, const DeformFieldSettings& s,
                 std::initializer_list<DeformFieldSettingId> more)
{
    DeformFieldSettingId factors[DEFORM_FIELD_MAX_WORK_FACTORS] = {DEFORM_FIELD_SETTING_RADIAL_SAMPLES,
                                                                   DEFORM_FIELD_SETTING_DENSITY_FACTOR};
    int count = 2;
    for (DeformFieldSettingId id : more) factors[count++] = id;
    setTerm(term, seconds, s, factors, count);
}

}  // namespace

DeformFieldWork deformFieldEvaluationWork(const DeformFieldSettings& s, int crossSections,
                                          DeformFieldWorkTerm* largest)
{
    // In doubles: the products of counts near their maximums do not fit in 32 bits.
    const double sections = crossSections > 1 ? crossSections : 1;
    const double radial = s.radialSamples;
    const double nodes = sections * radial;
    const bool subdivided = s.subdivisions > 1;
    const double published = static_cast<double>(publishedCrossSections(static_cast<int>(sections), s.subdivisions));
    const double publishedNodes = published * radial;
    const double fields = kFieldsPerEvaluation;
    const double vertices = kDeformFieldBudgetVertices;
    const double gain = s.volumeGain;

    DeformFieldWorkTerm terms[8];
    int count = 0;
    setNodeTerm(&terms[count++], fields * nodes * kNodeSeconds, s, {});
    setNodeTerm(&terms[count++], fields * nodes * s.spread * kSpreadSeconds, s, {DEFORM_FIELD_SETTING_SPREAD});
    if (gain > 0) {
        setNodeTerm(&terms[count++], fields * nodes * gain * kGainSeconds, s, {DEFORM_FIELD_SETTING_VOLUME_GAIN});
        setNodeTerm(&terms[count++], fields * nodes * gain * s.volumeGainThresholdSpread * kGainPassSeconds, s,
                    {DEFORM_FIELD_SETTING_VOLUME_GAIN, DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD});
        setNodeTerm(&terms[count++], fields * nodes * s.volumeGainSpread * kCurvaturePassSeconds, s,
                    {DEFORM_FIELD_SETTING_VOLUME_GAIN_SPREAD});
    }
    if (subdivided)
        setNodeTerm(&terms[count++], fields * publishedNodes * kPublishedNodeSeconds, s,
                    {DEFORM_FIELD_SETTING_SUBDIVISIONS});
    setTerm(&terms[count++], vertices * published * kBindScanSeconds, s,
            subdivided ? std::initializer_list<DeformFieldSettingId>{DEFORM_FIELD_SETTING_DENSITY_FACTOR,
                                                                     DEFORM_FIELD_SETTING_SUBDIVISIONS}
                       : std::initializer_list<DeformFieldSettingId>{DEFORM_FIELD_SETTING_DENSITY_FACTOR});
    setTerm(&terms[count++], vertices * kVertexSeconds, s, {});

    DeformFieldWork work = {0.0, 0.0};
    int heaviest = 0;
    for (int i = 0; i < count; ++i) {
        work.seconds += terms[i].seconds;
        if (terms[i].seconds > terms[heaviest].seconds) heaviest = i;
    }
    // The last fields stay held while their successors are built: without subdivision two old
    // fields, the lattice and its relaxed copy; with it the subdivided lattice as well.
    const double heldNodes = subdivided ? 2.0 * nodes + 3.0 * publishedNodes : 4.0 * nodes;
    work.bytes = heldNodes * kNodeBytes + nodes * kNodeScratchBytes + vertices * kVertexBytes;
    if (largest != nullptr) {
        *largest = terms[heaviest];
        if (work.bytes > kDeformFieldWorkBudget.bytes && work.seconds <= kDeformFieldWorkBudget.seconds)
            setNodeTerm(largest, work.seconds, s,
                        subdivided ? std::initializer_list<DeformFieldSettingId>{DEFORM_FIELD_SETTING_SUBDIVISIONS}
                                   : std::initializer_list<DeformFieldSettingId>{});
    }
    return work;
}

void clearDeformFieldRefusal(DeformFieldRefusedSetting* refused)
{
    *refused = DeformFieldRefusedSetting{};
}

bool deformFieldRefusalSet(const DeformFieldRefusedSetting& refused)
{
    return refused.attribute != nullptr || refused.work.attributes[0] != nullptr;
}

namespace {

// The setting that is above its work maximum, of several the one of the lowest refusal rank;
// null when none is.
const DeformFieldSettingRow* settingAboveItsMaximum(const DeformFieldSettings& s)
{
    const DeformFieldSettingRow* first = nullptr;
    for (const DeformFieldSettingRow& row : kDeformFieldSettings) {
        const bool over = deformFieldSettingValue(s, row) > row.workMaximum;
        if (over && (first == nullptr || row.refusalRank < first->refusalRank)) first = &row;
    }
    return first;
}

}  // namespace

bool deformFieldSettingRefused(const DeformFieldSettings& s, int crossSections, DeformFieldRefusedSetting* refused)
{
    clearDeformFieldRefusal(refused);
    if (const DeformFieldSettingRow* row = settingAboveItsMaximum(s)) {
        refused->attribute = row->longName;
        refused->value = deformFieldSettingValue(s, *row);
        refused->maximum = row->workMaximum;
        return true;
    }
    if (crossSections < 2) return false;
    // Within their own maximums, the settings can still multiply into too much work.
    DeformFieldWorkTerm largest;
    const DeformFieldWork work = deformFieldEvaluationWork(s, crossSections, &largest);
    if (work.seconds <= kDeformFieldWorkBudget.seconds && work.bytes <= kDeformFieldWorkBudget.bytes) return false;
    refused->work = largest;
    refused->crossSections = crossSections;
    refused->isBind = s.isBind;
    refused->overMemory = work.seconds <= kDeformFieldWorkBudget.seconds;
    refused->asked = work;
    return true;
}

void clampDeformFieldSettings(DeformFieldSettings* s)
{
    for (const DeformFieldSettingRow& row : kDeformFieldSettings) {
        if (!row.raisedAtCompute) continue;
        if (row.wholeValue != nullptr) raiseTo(&(s->*row.wholeValue), static_cast<int>(row.fieldMinimum));
        if (row.realValue != nullptr) raiseTo(&(s->*row.realValue), row.fieldMinimum);
    }
}

int bindModeSampleCount(double splineLength, double densityFactor, double radius)
{
    const double count = splineLength * kBindSectionsPerRadius * densityFactor / radius;
    if (!(count >= kMinFieldCrossSections)) return kMinFieldCrossSections;
    if (count > kMaxBindCrossSections) return kMaxBindCrossSections;
    return static_cast<int>(count);
}

int budgetedCrossSections(const DeformFieldSettings& settings, double splineLength, int bindDataSections,
                          DeformFieldSettings* budgeted)
{
    *budgeted = settings;
    const int densitySections =
        bindModeSampleCount(splineLength, settings.longitudinalDensityFactor, settings.radius);
    if (!settings.isBind && bindDataSections >= densitySections) return bindDataSections;
    budgeted->isBind = true;
    return densitySections;
}

int currentModeSampleCount(int bindParams, int subdivisions)
{
    if (bindParams < kMinFieldCrossSections) return 0;
    const int count = (bindParams - 1) / subdivisions + 1;
    return count < kMinFieldCrossSections ? 0 : count;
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
    DeformFieldSettings settings = {};
    settings.volumeGain = volume_gain;
    settings.volumeGainSpread = volume_gain_spread;
    settings.volumeGainThresholdSpread = volume_gain_threshold_spread;
    settings.radialSamples = radial_sections;
    settings.spread = spread;
    settings.subdivisions = subdivisions;
    settings.radius = radius;
    settings.longitudinalDensityFactor = deformFieldSetting(DEFORM_FIELD_SETTING_DENSITY_FACTOR).fieldMinimum;
    settings.isBind = evenly_spaced != 0;
    DeformFieldRefusedSetting refused;
    const int64_t published = publishedCrossSections(cross_sections, subdivisions);
    if (!lattice_size_valid(published, radial_sections) || cross_sections < 1 ||
        deformFieldSettingRefused(settings, cross_sections, &refused))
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
