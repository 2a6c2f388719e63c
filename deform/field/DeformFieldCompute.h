#pragma once
// The deform-field node's computation: read the settings and the spline, pick the cross
// sections (spread along the spline in bind mode, taken from a bind field's params otherwise),
// reuse the last field when only the spline's world placement changed, or build a new one,
// and publish the field with its cross-section params, its twist at each joint and the
// spline's frame at each joint.
#include "core/deform_field.h"
#include "core/export.h"
#include "deform/field/DeformFieldBuild.h"
#include "deform/field/TendrixDeformFieldData.h"
#include "plugin/rig/SplineHelpers.h"

#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

// The last successful inputs of a node and the field built from them.
struct DeformFieldCache {
    int valid = 0;
    int volumeGain = 0;
    int volumeGainSpread = 0;
    int volumeGainThresholdSpread = 0;
    double radius = 0.0;
    short twistInterpolationType = 0;
    int sampleCount = 0;  // cross sections before subdivision
    int radialSamples = 0;
    double lowerVolumeGainThreshold = 0.0;
    double upperVolumeGainThreshold = 0.0;
    int spread = 0;
    double longitudinalDensityFactor = 0.0;
    SplinePtr spline;  // the spline the cached field was built on
    DeformFieldPtr field;
};

// Positions in the node's table of attribute handles handed to compute_deform_field.
enum DeformFieldAttributeIndex {
    DEFORM_FIELD_ATTR_VOLUME_GAIN = 0,
    DEFORM_FIELD_ATTR_VOLUME_GAIN_SPREAD = 1,
    DEFORM_FIELD_ATTR_VOLUME_GAIN_THRESHOLD_SPREAD = 2,
    DEFORM_FIELD_ATTR_RADIUS = 3,
    DEFORM_FIELD_ATTR_LONGITUDINAL_DENSITY_FACTOR = 4,
    DEFORM_FIELD_ATTR_RADIAL_SAMPLES = 5,
    DEFORM_FIELD_ATTR_LOWER_VOLUME_GAIN_THRESHOLD = 6,
    DEFORM_FIELD_ATTR_UPPER_VOLUME_GAIN_THRESHOLD = 7,
    DEFORM_FIELD_ATTR_IS_BIND = 8,
    DEFORM_FIELD_ATTR_SPREAD = 9,
    DEFORM_FIELD_ATTR_JOINT_TWIST_ADJUSTMENTS = 10,
    DEFORM_FIELD_ATTR_TWIST_INTERPOLATION_TYPE = 11,
    DEFORM_FIELD_ATTR_SUBDIVISIONS = 12,
    DEFORM_FIELD_ATTR_BIND_DATA = 13,
    DEFORM_FIELD_ATTR_DEFORM_FIELD_OUT = 14,
    DEFORM_FIELD_ATTR_BIND_DATA_OUT = 15,
    DEFORM_FIELD_ATTR_JOINT_RMFS = 16,
    DEFORM_FIELD_ATTR_SPLINE_IN = 17,
    DEFORM_FIELD_ATTRIBUTE_COUNT = 18
};

// The settings as they are set, before they are clamped. `valueOf(index)` gives the attribute
// at that DeformFieldAttributeIndex as an MPlug or as a data handle: the node's compute and the
// check made when a setting is set read the same settings the same way.
template <class ValueOf>
DeformFieldSettings readDeformFieldSettings(ValueOf valueOf)
{
    DeformFieldSettings s;
    s.volumeGain = valueOf(DEFORM_FIELD_ATTR_VOLUME_GAIN).asInt();
    s.volumeGainSpread = valueOf(DEFORM_FIELD_ATTR_VOLUME_GAIN_SPREAD).asInt();
    s.volumeGainThresholdSpread = valueOf(DEFORM_FIELD_ATTR_VOLUME_GAIN_THRESHOLD_SPREAD).asInt();
    s.radialSamples = valueOf(DEFORM_FIELD_ATTR_RADIAL_SAMPLES).asInt();
    s.spread = valueOf(DEFORM_FIELD_ATTR_SPREAD).asInt();
    s.subdivisions = valueOf(DEFORM_FIELD_ATTR_SUBDIVISIONS).asInt();
    s.radius = valueOf(DEFORM_FIELD_ATTR_RADIUS).asDouble();
    s.longitudinalDensityFactor = valueOf(DEFORM_FIELD_ATTR_LONGITUDINAL_DENSITY_FACTOR).asDouble();
    s.lowerVolumeGainThreshold = valueOf(DEFORM_FIELD_ATTR_LOWER_VOLUME_GAIN_THRESHOLD).asDouble();
    s.upperVolumeGainThreshold = valueOf(DEFORM_FIELD_ATTR_UPPER_VOLUME_GAIN_THRESHOLD).asDouble();
    s.isBind = valueOf(DEFORM_FIELD_ATTR_IS_BIND).asBool();
    s.twistInterpolationType = valueOf(DEFORM_FIELD_ATTR_TWIST_INTERPOLATION_TYPE).asShort();
    return s;
}

// Computes all four outputs of a deform-field node from its inputs; the table holds
// DEFORM_FIELD_ATTRIBUTE_COUNT attribute handles in the order of DeformFieldAttributeIndex.
// The plug and the name are not read. 0 on success, with the cache holding the published
// field. Otherwise the core's code (26 a radius of 0 or below or not finite, 39 no spline, 27
// bad bind data, 3 a setting above its hard maximum, 38 more sections than bones, 1, or a
// build or twist code); outputs written before the failure stay
// written and the cache is untouched.
TENDRIX_EXPORT int compute_deform_field(const MPlug* plug, MDataBlock* block, const MObject* const* attributes,
                                        DeformFieldCache* cache, MString name);

// compute_deform_field, telling which settings it refused when it returns 3 for a setting
// above its hard maximum or settings over the work budget (deformFieldRefusalSet is false
// otherwise). Nothing is published then.
int computeDeformFieldRefusing(MDataBlock* block, const MObject* const* attributes, DeformFieldCache* cache,
                               DeformFieldRefusedSetting* refused);

// What a failed compute publishes, whatever came before: an invalid field, empty bind data,
// no joint twists and no joint frames, all marked clean; the cache is reset.
void publishFailedDeformField(MDataBlock* block, const MObject* const* attributes, DeformFieldCache* cache);

// Forgets the cached field (its spline stays held).
TENDRIX_EXPORT void reset_deform_field_cache(DeformFieldCache* cache);

// Publishes an invalid deform-field value on `output`, marks it clean and resets the cache.
TENDRIX_EXPORT void output_invalid_deform_field(MDataBlock* block, const MObject* output, DeformFieldCache* cache);
