#pragma once
// The deform-field settings: the one table of the inputs a deform field is built from beside
// its spline, its bind data and its bind flag, with their names, kinds, defaults and limits,
// where the deform-field node creates each, and which of several is refused first.
//
// A deform-field node creates its settings from it. A joint socket carries the settings marked
// for it under the same names and feeds them to its chain's fields (Tendrixlib.scripts.fields
// connects them by name; a test holds its list to this table). What a build may ask for is
// bounded through it as well: the check made when a socket's setting is set and the field's
// compute hold the settings to the maximums and the direction of work given here, and the
// compute raises what arrives through connections to the minimums given here.
//
// Host-free, and whole in this header: the core's fuzzing build of the field's build reads it
// without the plug-in's sources.
#include <algorithm>
#include <cstring>
#include <limits>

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

// The rows of the table, in its order: the socket creates its settings in this order.
enum DeformFieldSettingId {
    DEFORM_FIELD_SETTING_SPREAD,
    DEFORM_FIELD_SETTING_RADIUS,
    DEFORM_FIELD_SETTING_DENSITY_FACTOR,
    DEFORM_FIELD_SETTING_RADIAL_SAMPLES,
    DEFORM_FIELD_SETTING_VOLUME_GAIN,
    DEFORM_FIELD_SETTING_VOLUME_GAIN_SPREAD,
    DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD,
    DEFORM_FIELD_SETTING_LOWER_VOLUME_GAIN_THRESHOLD,
    DEFORM_FIELD_SETTING_UPPER_VOLUME_GAIN_THRESHOLD,
    DEFORM_FIELD_SETTING_SUBDIVISIONS,
    DEFORM_FIELD_SETTING_TWIST_INTERPOLATION_TYPE,
    DEFORM_FIELD_SETTING_COUNT
};

enum class DeformFieldSettingKind {
    Int,                 // the host's 32-bit integer
    Distance,            // a distance (a double in internal units)
    Double,
    TwistInterpolation,  // enum: "Spline" 0, "Linear" 1
};

// The characteristics the attribute is created with (AttrCharacteristics.h).
enum class DeformFieldSettingFlags {
    Input,            // AttrInput
    ChannelBoxInput,  // AttrChannelBoxInput
};

// How the work of a build follows the setting.
enum class DeformFieldSettingWork {
    None,     // not at all
    Grows,    // it grows with the value
    Shrinks,  // it shrinks as the value grows (the radius: fewer cross sections)
};

// A limit that is not set.
constexpr double kDeformFieldSettingNoLimit = std::numeric_limits<double>::infinity();

// A row's place in an order that leaves some rows out.
constexpr int kDeformFieldSettingUnranked = -1;

struct DeformFieldSettingRow {
    DeformFieldSettingId id;
    const char* longName;
    const char* shortName;
    DeformFieldSettingKind kind;
    DeformFieldSettingFlags flags;
    // The setting's place, from 0, among the deform-field node's settings in the order the node
    // creates them (the interpolation leads there; the socket keeps the table's order).
    int fieldPlace;
    double defaultValue;
    // The deform-field node's attribute minimum, or none. Values below it arrive only through
    // connections; `raisedAtCompute` says whether the compute raises them to it (the radius is
    // not raised: a radius of 0 or below is reported).
    double fieldMinimum;
    bool raisedAtCompute;
    double fieldSoftMaximum;  // the top of the field node's slider, or none
    // The hard maximum of what one build may be asked for, or none: a value above it is
    // refused when it is set on a socket and when the field is computed.
    double workMaximum;
    // Of several settings above their work maximums, the one of the lowest rank is refused and
    // named; unranked without a work maximum.
    int refusalRank;
    DeformFieldSettingWork work;
    bool onSocket;         // carried by the joint socket, which feeds it to its fields
    double socketMinimum;  // the socket's attribute minimum, or none
    // Where a compute keeps the value: exactly one of the two for a setting of work or with a
    // minimum, neither for the twist interpolation.
    int DeformFieldSettings::*wholeValue;
    double DeformFieldSettings::*realValue;
};

inline constexpr DeformFieldSettingRow kDeformFieldSettings[DEFORM_FIELD_SETTING_COUNT] = {
    {DEFORM_FIELD_SETTING_SPREAD, "spread", "spd", DeformFieldSettingKind::Int, DeformFieldSettingFlags::Input, 1, 20.0,
     kDeformFieldSettingNoLimit, false, kDeformFieldSettingNoLimit, 1000.0, 0, DeformFieldSettingWork::Grows, true, 0.0,
     &DeformFieldSettings::spread, nullptr},
    {DEFORM_FIELD_SETTING_RADIUS, "radius", "rad", DeformFieldSettingKind::Distance, DeformFieldSettingFlags::Input, 2,
     1.0, 0.001, false, kDeformFieldSettingNoLimit, kDeformFieldSettingNoLimit, kDeformFieldSettingUnranked,
     DeformFieldSettingWork::Shrinks, true, 0.001, nullptr, &DeformFieldSettings::radius},
    {DEFORM_FIELD_SETTING_DENSITY_FACTOR, "longitudinalDensityFactor", "ldf", DeformFieldSettingKind::Double,
     DeformFieldSettingFlags::ChannelBoxInput, 3, 1.0, 0.1, true, 10.0, 100.0, 6, DeformFieldSettingWork::Grows, true,
     0.1, nullptr, &DeformFieldSettings::longitudinalDensityFactor},
    {DEFORM_FIELD_SETTING_RADIAL_SAMPLES, "radialSamples", "rsa", DeformFieldSettingKind::Int,
     DeformFieldSettingFlags::ChannelBoxInput, 4, 8.0, 3.0, true, 64.0, 256.0, 4, DeformFieldSettingWork::Grows, true,
     4.0, &DeformFieldSettings::radialSamples, nullptr},
    {DEFORM_FIELD_SETTING_VOLUME_GAIN, "volumeGain", "vg", DeformFieldSettingKind::Int, DeformFieldSettingFlags::Input,
     5, 40.0, 0.0, true, kDeformFieldSettingNoLimit, 1000.0, 1, DeformFieldSettingWork::Grows, true, 0.0,
     &DeformFieldSettings::volumeGain, nullptr},
    {DEFORM_FIELD_SETTING_VOLUME_GAIN_SPREAD, "volumeGainSpread", "vgs", DeformFieldSettingKind::Int,
     DeformFieldSettingFlags::Input, 6, 4.0, 0.0, true, kDeformFieldSettingNoLimit, 1000.0, 2,
     DeformFieldSettingWork::Grows, true, 0.0, &DeformFieldSettings::volumeGainSpread, nullptr},
    {DEFORM_FIELD_SETTING_VOLUME_GAIN_THRESHOLD_SPREAD, "volumeGainThresholdSpread", "vgts",
     DeformFieldSettingKind::Int, DeformFieldSettingFlags::Input, 7, 4.0, 3.0, true, kDeformFieldSettingNoLimit, 100.0,
     3, DeformFieldSettingWork::Grows, false, kDeformFieldSettingNoLimit,
     &DeformFieldSettings::volumeGainThresholdSpread, nullptr},
    {DEFORM_FIELD_SETTING_LOWER_VOLUME_GAIN_THRESHOLD, "lowerVolumeGainThreshold", "lvgt",
     DeformFieldSettingKind::Double, DeformFieldSettingFlags::Input, 8, 1.0, 1.0, true, kDeformFieldSettingNoLimit,
     kDeformFieldSettingNoLimit, kDeformFieldSettingUnranked, DeformFieldSettingWork::None, false,
     kDeformFieldSettingNoLimit, nullptr, &DeformFieldSettings::lowerVolumeGainThreshold},
    {DEFORM_FIELD_SETTING_UPPER_VOLUME_GAIN_THRESHOLD, "upperVolumeGainThreshold", "uvgt",
     DeformFieldSettingKind::Double, DeformFieldSettingFlags::Input, 9, 12.0, 1.0, true, kDeformFieldSettingNoLimit,
     kDeformFieldSettingNoLimit, kDeformFieldSettingUnranked, DeformFieldSettingWork::None, false,
     kDeformFieldSettingNoLimit, nullptr, &DeformFieldSettings::upperVolumeGainThreshold},
    {DEFORM_FIELD_SETTING_SUBDIVISIONS, "deformFieldSubdivisions", "dfsd", DeformFieldSettingKind::Int,
     DeformFieldSettingFlags::ChannelBoxInput, 10, 1.0, 1.0, true, 16.0, 64.0, 5, DeformFieldSettingWork::Grows, true,
     1.0, &DeformFieldSettings::subdivisions, nullptr},
    {DEFORM_FIELD_SETTING_TWIST_INTERPOLATION_TYPE, "twistInterpolationType", "twit",
     DeformFieldSettingKind::TwistInterpolation, DeformFieldSettingFlags::ChannelBoxInput, 0, 0.0,
     kDeformFieldSettingNoLimit, false, kDeformFieldSettingNoLimit, kDeformFieldSettingNoLimit,
     kDeformFieldSettingUnranked, DeformFieldSettingWork::None, true, kDeformFieldSettingNoLimit, nullptr, nullptr},
};

// The row of a setting.
constexpr const DeformFieldSettingRow& deformFieldSetting(DeformFieldSettingId id) { return kDeformFieldSettings[id]; }

// The setting the deform-field node creates at `place` (0 for its first) among its settings.
constexpr const DeformFieldSettingRow& deformFieldSettingAtFieldPlace(int place)
{
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        if (row.fieldPlace == place) return row;
    return kDeformFieldSettings[place];  // not reached: every place is held (checked below)
}

namespace deform_field_settings_detail {
constexpr bool rowsInOrder(int i = 0)
{
    return i == DEFORM_FIELD_SETTING_COUNT || (kDeformFieldSettings[i].id == i && rowsInOrder(i + 1));
}

// Whether the places 0 .. count - 1 of the column `rank` are each held by one row, and every
// other row is unranked.
constexpr bool ranksArePlaces(int DeformFieldSettingRow::*rank, int count)
{
    for (int place = 0; place < count; ++place) {
        int holders = 0;
        for (const DeformFieldSettingRow& row : kDeformFieldSettings) holders += row.*rank == place;
        if (holders != 1) return false;
    }
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        if (row.*rank != kDeformFieldSettingUnranked && (row.*rank < 0 || row.*rank >= count)) return false;
    return true;
}

// Whether exactly the settings with a work maximum are ranked for refusal.
constexpr bool refusalRanksFollowMaximums()
{
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        if ((row.workMaximum != kDeformFieldSettingNoLimit) != (row.refusalRank != kDeformFieldSettingUnranked))
            return false;
    return true;
}

// How many settings have a work maximum.
constexpr int settingsWithWorkMaximum()
{
    int count = 0;
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        count += row.workMaximum != kDeformFieldSettingNoLimit;
    return count;
}
}  // namespace deform_field_settings_detail
static_assert(deform_field_settings_detail::rowsInOrder(), "each row of the table sits at its id");
static_assert(deform_field_settings_detail::ranksArePlaces(&DeformFieldSettingRow::fieldPlace,
                                                           DEFORM_FIELD_SETTING_COUNT),
              "the deform-field node creates each setting at a place of its own");
static_assert(deform_field_settings_detail::refusalRanksFollowMaximums() &&
                  deform_field_settings_detail::ranksArePlaces(&DeformFieldSettingRow::refusalRank,
                                                               deform_field_settings_detail::settingsWithWorkMaximum()),
              "every setting with a work maximum has a refusal rank of its own, and no other setting has one");

// The row whose long name is `name`; null when no setting is called so.
inline const DeformFieldSettingRow* deformFieldSettingNamed(const char* name)
{
    for (const DeformFieldSettingRow& row : kDeformFieldSettings)
        if (std::strcmp(row.longName, name) == 0) return &row;
    return nullptr;
}

// The setting's value in `settings`; 0 for the twist interpolation, which the table does not
// place (a compute reads it as a short).
inline double deformFieldSettingValue(const DeformFieldSettings& settings, const DeformFieldSettingRow& row)
{
    if (row.wholeValue != nullptr) return static_cast<double>(settings.*row.wholeValue);
    if (row.realValue != nullptr) return settings.*row.realValue;
    return 0.0;
}

// Stores `value` as the setting in `settings`: a whole setting takes it truncated and held to
// the 32-bit range (NaN as the lowest).
inline void setDeformFieldSettingValue(DeformFieldSettings* settings, const DeformFieldSettingRow& row, double value)
{
    if (row.wholeValue != nullptr) {
        const double low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
        settings->*row.wholeValue = static_cast<int>(std::min(high, std::max(low, value)));
    } else if (row.realValue != nullptr) {
        settings->*row.realValue = value;
    }
}
