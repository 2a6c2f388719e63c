// The most work the deform-field settings can ask of one evaluation: the example's rig with a
// cylinder of about 10,000 vertices, both fields set to a combination at the edge of the work
// budget, then one evaluation of the mesh: both fields built, every vertex bound, the mesh
// deformed. Reports the evaluation's seconds and the peak memory it added; the budget is 1 s
// and 256 MB on one core (run with TENDRIX_THREADS=1, as scripts/bench.sh does).
#include "deform/field/DeformFieldBuild.h"
#include "examples/RoadScene.h"

#include <host/Session.h>
#include <maya/MFnPluginData.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// 40 x 250 faces: 10,002 vertices.
const int AROUND = 40;
const int RINGS = 250;

// A size line of /proc/self/status ("VmHWM:", the peak resident memory since the last reset,
// or "VmRSS:", what is resident now) in bytes, or -1 when it cannot be read.
long long statusBytes(const char* key)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long long kilobytes = -1;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, key, length) == 0) kilobytes = std::atoll(line + length);
    std::fclose(status);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// Lowers the peak to what is resident now, so that the next peak is the evaluation's own.
void resetPeakResident()
{
    FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs == nullptr) return;
    std::fputs("5", refs);
    std::fclose(refs);
}

MStatus applySettings(const road::Scene& scene, const DeformFieldSettings& c)
{
    MStatus status;
    // The settings with a work maximum, the counts as whole numbers.
    for (const MObject* field : {&scene.bindField, &scene.currentField}) {
        for (const DeformFieldSettingRow& row : kDeformFieldSettings) {
            if (row.workMaximum == kDeformFieldSettingNoLimit) continue;
            MPlug plug(*field, TendrixDeformField::settings[row.id]);
            const double value = deformFieldSettingValue(c, row);
            status =
                row.kind == DeformFieldSettingKind::Int ? plug.setValue(static_cast<int>(value)) : plug.setValue(value);
            if (!status) return status;
        }
    }
    return status;
}

// A count's work maximum and a setting's minimum on the field node, from the settings table.
int maximumCount(DeformFieldSettingId id) { return static_cast<int>(deformFieldSetting(id).workMaximum); }
double fieldMinimum(DeformFieldSettingId id) { return deformFieldSetting(id).fieldMinimum; }

// The chain's length over the fields' radius, which with the density factor sets the bind
// field's cross sections.
const double kChainLength = road::kBoneLength * (road::kJoints - 1);
const double kFieldRadius = 1.0;

bool accepted(const DeformFieldSettings& s)
{
    DeformFieldRefusedSetting refused;
    return !deformFieldSettingRefused(s, bindModeSampleCount(kChainLength, s.longitudinalDensityFactor, kFieldRadius),
                                      &refused);
}

// The combination with its density factor (or, when even the smallest is refused, its radial
// samples) raised as far as the budget lets it: a combination at the budget's edge.
DeformFieldSettings atTheEdge(DeformFieldSettings c)
{
    c.longitudinalDensityFactor = fieldMinimum(DEFORM_FIELD_SETTING_DENSITY_FACTOR);
    if (!accepted(c)) {
        while (c.radialSamples > fieldMinimum(DEFORM_FIELD_SETTING_RADIAL_SAMPLES) && !accepted(c)) --c.radialSamples;
        return c;
    }
    double low = fieldMinimum(DEFORM_FIELD_SETTING_DENSITY_FACTOR),
           high = deformFieldSetting(DEFORM_FIELD_SETTING_DENSITY_FACTOR).workMaximum;
    c.longitudinalDensityFactor = high;
    if (accepted(c)) return c;
    for (int step = 0; step < 40; ++step) {
        c.longitudinalDensityFactor = 0.5 * (low + high);
        (accepted(c) ? low : high) = c.longitudinalDensityFactor;
    }
    c.longitudinalDensityFactor = low;
    return c;
}

void BM_WorstFieldSettings(benchmark::State& state, DeformFieldSettings combination)
{
    host::setEchoMessages(false);
    host::Session session;
    road::Scene scene;
    if (road::registerTypes("budgetbench") != MS::kSuccess ||
        road::buildScene(&scene, AROUND, RINGS) != MS::kSuccess) {
        state.SkipWithError("the rig could not be built");
        return;
    }
    scene.pose(1, 0.6);
    const MPointArray before = scene.points();
    if (!applySettings(scene, combination)) {
        state.SkipWithError("the settings could not be set");
        return;
    }
    double seconds = 0.0;
    long long peak = 0;
    bool flip = false;
    for (auto _ : state) {
        // Each iteration changes a setting both fields read, so both rebuild and the mesh rebinds.
        flip = !flip;
        MPlug(scene.bindField, TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIUS])
            .setValue(flip ? 1.0 : 1.0 - 1e-9);
        MPlug(scene.currentField, TendrixDeformField::settings[DEFORM_FIELD_SETTING_RADIUS])
            .setValue(flip ? 1.0 : 1.0 - 1e-9);
        const long long resident = statusBytes("VmRSS:");
        resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        const MPointArray points = scene.points();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(points.length());
        if (elapsed > seconds) seconds = elapsed;
        const long long added = statusBytes("VmHWM:") - resident;
        if (added > peak) peak = added;
    }
    state.counters["seconds"] = seconds;
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["vertices"] = before.length();
    const MObject* fields[] = {&scene.bindField, &scene.currentField};
    int crossSections = 0;
    for (const MObject* field : fields) {
        MObject value = MPlug(*field, TendrixDeformField::deformFieldOut).asMObject();
        const auto* data = dynamic_cast<const TendrixDeformFieldData*>(MFnPluginData(value).constData());
        // A refused combination leaves the field built with the scene's settings.
        if (data == nullptr || !data->field || data->invalid ||
            data->field->radial_sections != combination.radialSamples) {
            state.SkipWithError("the combination was refused");
            return;
        }
        crossSections = data->field->cross_sections;
    }
    state.counters["cross_sections"] = crossSections;
    state.counters["radialSamples"] = combination.radialSamples;
    state.counters["density"] = combination.longitudinalDensityFactor;
    const DeformFieldWork estimate = deformFieldEvaluationWork(
        combination, bindModeSampleCount(kChainLength, combination.longitudinalDensityFactor, kFieldRadius), nullptr);
    state.counters["estimate_seconds"] = estimate.seconds;
    state.counters["estimate_MB"] = estimate.bytes / (1024.0 * 1024.0);
    host::setEchoMessages(true);
}

// A bind field with these counts (volumeGain, volumeGainSpread, volumeGainThresholdSpread,
// radialSamples, spread, subdivisions) at the smallest density factor.
DeformFieldSettings counts(int gain, int gainSpread, int thresholdSpread, int radial, int spread, int subdivisions)
{
    return DeformFieldSettings{gain, gainSpread, thresholdSpread, radial, spread, subdivisions, kFieldRadius,
                               fieldMinimum(DEFORM_FIELD_SETTING_DENSITY_FACTOR), 1.0, 12.0, true, 0};
}

// Each direction the budget can be spent in: the count that multiplies the lattice, the
// relaxation, the volume correction, the subdivision, and every setting at its maximum.
const struct {
    const char* name;
    DeformFieldSettings settings;
} kDirections[] = {
    {"lattice", counts(0, 0, 3, maximumCount(DEFORM_FIELD_SETTING_RADIAL_SAMPLES), 0, 1)},
    {"relaxation", counts(0, 0, 3, 3, maximumCount(DEFORM_FIELD_SETTING_SPREAD), 1)},
    {"volume",
     counts(maximumCount(DEFORM_FIELD_SETTING_VOLUME_GAIN), maximumCount(DEFORM_FIELD_SETTING_VOLUME_GAIN_SPREAD),
            maximumCount(DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD), 3, 0, 1)},
    {"subdivision", counts(0, 0, 3, 3, 0, maximumCount(DEFORM_FIELD_SETTING_SUBDIVISIONS))},
    {"everything",
     counts(maximumCount(DEFORM_FIELD_SETTING_VOLUME_GAIN), maximumCount(DEFORM_FIELD_SETTING_VOLUME_GAIN_SPREAD),
            maximumCount(DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD),
            maximumCount(DEFORM_FIELD_SETTING_RADIAL_SAMPLES), maximumCount(DEFORM_FIELD_SETTING_SPREAD),
            maximumCount(DEFORM_FIELD_SETTING_SUBDIVISIONS))},
};

const bool kRegistered = [] {
    for (const auto& direction : kDirections)
        benchmark::RegisterBenchmark((std::string("BM_WorstFieldSettings/") + direction.name).c_str(),
                                     BM_WorstFieldSettings, atTheEdge(direction.settings))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    return true;
}();

}  // namespace
