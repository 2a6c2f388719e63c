#include "deform/field/DeformFieldCompute.h"

#include "core/spline.h"
#include "core/spline_frames.h"
#include "core/vecmath.h"
#include "deform/field/DeformFieldBuild.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/PlugHelpers.h"
#include "plugin/rig/TendrixSplineData.h"

#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnPluginData.h>
#include <maya/MMatrix.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

const MObject& attr(const MObject* const* attributes, DeformFieldAttributeIndex index) { return *attributes[index]; }

DeformFieldSettings readSettings(MDataBlock& block, const MObject* const* attributes)
{
    DeformFieldSettings s = readDeformFieldSettings(
        [&](DeformFieldAttributeIndex index) { return block.inputValue(attr(attributes, index)); });
    // Connections bypass the attributes' minimums.
    clampDeformFieldSettings(&s);
    return s;
}

// The cross sections of a current-pose field: every subdivisions-th bind param. 0, or 27 when
// the bind data cannot hold a field of at least eight sections.
int currentModeSections(std::vector<double>& sectionParams, std::vector<double>& bindParams, int* sampleCount,
                        MDataBlock& block, const MObject& bindData, int subdivisions)
{
    MFnDoubleArrayData fn(block.inputValue(bindData).data());
    const MDoubleArray values = fn.array();
    const int length = static_cast<int>(values.length());
    *sampleCount = currentModeSampleCount(length, subdivisions);
    if (*sampleCount == 0) return INVALID_BIND_DATA_ERROR;
    bindParams.resize(static_cast<size_t>(length));
    values.get(bindParams.data());
    sectionParams.resize(static_cast<size_t>(*sampleCount));
    const size_t step = static_cast<size_t>(subdivisions);
    for (size_t i = 0; i < sectionParams.size(); ++i) sectionParams[i] = bindParams[i * step];
    return TENDRIX_NO_ERROR;
}

bool settingsMatchCache(const DeformFieldCache& cache, const DeformFieldSettings& s, int sampleCount)
{
    return cache.volumeGain == s.volumeGain && cache.volumeGainSpread == s.volumeGainSpread &&
           cache.volumeGainThresholdSpread == s.volumeGainThresholdSpread && cache.radius == s.radius &&
           cache.twistInterpolationType == s.twistInterpolationType && cache.sampleCount == sampleCount &&
           cache.radialSamples == s.radialSamples && cache.lowerVolumeGainThreshold == s.lowerVolumeGainThreshold &&
           cache.upperVolumeGainThreshold == s.upperVolumeGainThreshold && cache.spread == s.spread &&
           cache.longitudinalDensityFactor == s.longitudinalDensityFactor;
}

// Whether the cached field can stand for a field built with these inputs on this spline: the
// same settings, the same shape and frame data (within SPLINE_REUSE_TOLERANCE), and the same
// cross sections, as many as a build would publish, at exactly the bind params. A cross section
// moves with its bind param by the length of its bone times the change: a tolerance on the
// params that kept a reused field within 1e-9 of a fresh build would have to shrink as the
// bones grow. An unchanged bind field publishes the same params to the last bit, so its
// current field is still reused.
bool cachedFieldFits(const DeformFieldCache& cache, const DeformFieldSettings& s, int sampleCount,
                     const C_PIECEWISE_SPLINE* spline, const std::vector<double>& bindParams)
{
    if (s.isBind || !cache.valid || !cache.spline || !cache.field) return false;
    if (!settingsMatchCache(cache, s, sampleCount)) return false;
    if (!splines_within(cache.spline.get(), spline, SPLINE_REUSE_TOLERANCE)) return false;
    // The subdivisions are not cached: the count of published cross sections tells them.
    const int sections = cache.field->cross_sections;
    if (sections != publishedCrossSections(sampleCount, s.subdivisions)) return false;
    if (static_cast<int>(bindParams.size()) < sections) return false;
    std::vector<double> cached(static_cast<size_t>(sections));
    get_cross_section_bone_params(cached.data(), cache.field.get());
    return std::equal(cached.begin(), cached.end(), bindParams.begin());
}

void storeInCache(DeformFieldCache* cache, const DeformFieldSettings& s, int sampleCount, const DeformFieldPtr& field,
                  const SplinePtr& spline)
{
    cache->valid = 1;
    cache->field = field;
    cache->spline = spline;
    cache->volumeGain = s.volumeGain;
    cache->volumeGainSpread = s.volumeGainSpread;
    cache->volumeGainThresholdSpread = s.volumeGainThresholdSpread;
    cache->radius = s.radius;
    cache->twistInterpolationType = s.twistInterpolationType;
    cache->sampleCount = sampleCount;
    cache->radialSamples = s.radialSamples;
    cache->lowerVolumeGainThreshold = s.lowerVolumeGainThreshold;
    cache->upperVolumeGainThreshold = s.upperVolumeGainThreshold;
    cache->spread = s.spread;
    cache->longitudinalDensityFactor = s.longitudinalDensityFactor;
}

MStatus publishField(MDataBlock& block, const MObject& output, const DeformFieldPtr& field, int rebuilt,
                     const C_AFFINE_TRANSFORMATION& placement, const SplinePtr& spline)
{
    MFnPluginData fn;
    MStatus status;
    MObject value = fn.create(TendrixDeformFieldData::id, &status);
    if (!status) return status;
    static_cast<TendrixDeformFieldData*>(fn.data())->setDeformField(field, rebuilt, placement, spline);
    MDataHandle handle = block.outputValue(output);
    status = handle.set(value);
    handle.setClean();
    return status;
}

void publishBindData(MDataBlock& block, const MObject& output, const Ostreval_Cylinder& field)
{
    MDoubleArray params(static_cast<unsigned int>(field.cross_sections));
    if (field.cross_sections > 0) get_cross_section_bone_params(&params[0], &field);
    MFnDoubleArrayData fn;
    MDataHandle handle = block.outputValue(output);
    handle.set(fn.create(params));
    handle.setClean();
}

// The field's twist at every joint of its spline. 0, or the twist query's code.
int publishJointTwists(MDataBlock& block, const MObject& output, const Ostreval_Cylinder& field)
{
    C_PIECEWISE_SPLINE* spline = field.spline;
    MArrayDataHandle array = block.outputArrayValue(output);
    MArrayDataBuilder builder(&block, output, 0);
    unsigned int index = 0;
    for (int i = 0; i < spline->num_frame_data; ++i) {
        const C_FRAME_DATA& cv = spline->frame_data_list[i];
        if (cv.is_joint == 0) continue;
        double twist = 0.0;
        const int code =
            get_deform_field_twist(&twist, &field, get_bone_param_from_spline_param(spline, cv.param), cv.param);
        if (code != TENDRIX_NO_ERROR) return code;
        MDataHandle element = builder.addElement(index++);
        element.set(twist);
        element.setClean();
    }
    array.set(builder);
    array.setAllClean();
    return TENDRIX_NO_ERROR;
}

// The spline's frame at every joint, in world space: placed by the spline's own world matrix
// and then, for a reused field, by the placement to where the current spline is.
void publishJointFrames(MDataBlock& block, const MObject& output, const Ostreval_Cylinder& field, int rebuilt,
                        const C_AFFINE_TRANSFORMATION& placement)
{
    C_PIECEWISE_SPLINE* spline = field.spline;
    MMatrix world = affineTransformationToMatrix(&spline->world_matrix);
    if (!rebuilt) world = world * affineTransformationToMatrix(&placement);
    MArrayDataHandle array = block.outputArrayValue(output);
    MArrayDataBuilder builder(&block, output, 0);
    unsigned int index = 0;
    for (int i = 0; i < spline->num_frame_data; ++i) {
        const C_FRAME_DATA& cv = spline->frame_data_list[i];
        if (cv.is_joint == 0) continue;
        C_FRAME frame;
        get_spline_frame(&frame, spline, cv.param);
        MDataHandle element = builder.addElement(index++);
        element.set(frameAxesToMatrix(&frame) * world);
        element.setClean();
    }
    array.set(builder);
    array.setAllClean();
}

int computeDeformField(MDataBlock& block, const MObject* const* attributes, DeformFieldCache* cache,
                       DeformFieldRefusedSetting* refused)
{
    const DeformFieldSettings s = readSettings(block, attributes);
    C_AFFINE_TRANSFORMATION placement;
    zero_affine_transformation(&placement);
    // No lattice can be placed at a radius of 0 or below, NaN or infinity.
    if (!deformFieldRadiusValid(s.radius)) return ZERO_RADIUS_ERROR;
    // Settings that ask for more work than one evaluation may do are refused before anything
    // is built or published: each on its own first, the lattice they make together once its
    // cross sections are known.
    if (deformFieldSettingRefused(s, 0, refused)) return PARAMETER_OUT_OF_RANGE_ERROR;

    SplinePtr spline;
    int code = copySplineFromData(spline, block, attr(attributes, DEFORM_FIELD_ATTR_SPLINE_IN));
    if (code != TENDRIX_NO_ERROR) return code;

    int sampleCount = 0;
    std::vector<double> sectionParams;
    std::vector<double> bindParams;
    if (s.isBind) {
        sampleCount = bindModeSampleCount(get_spline_length(spline.get()), s.longitudinalDensityFactor, s.radius);
    } else {
        code = currentModeSections(sectionParams, bindParams, &sampleCount, block,
                                   attr(attributes, DEFORM_FIELD_ATTR_BIND_DATA), s.subdivisions);
        if (code != TENDRIX_NO_ERROR) return code;
    }

    // A current field reads the same settings as its bind field and must keep its layout: it is
    // held to what the settings ask of the bind field as well, so that it is not built where the
    // bind field is refused. The check made when a socket's setting is set chooses alike.
    DeformFieldSettings budgeted;
    const int budgetedSections =
        budgetedCrossSections(s, get_spline_length(spline.get()), s.isBind ? 0 : sampleCount, &budgeted);
    if (deformFieldSettingRefused(budgeted, budgetedSections, refused)) return PARAMETER_OUT_OF_RANGE_ERROR;

    DeformFieldPtr field;
    int rebuilt = 0;
    if (cachedFieldFits(*cache, s, sampleCount, spline.get(), bindParams)) {
        deformFieldPlacement(&placement, cache->spline.get(), spline.get());
        field = cache->field;
        spline = cache->spline;
    } else {
        rebuilt = 1;
        if (!s.isBind &&
            std::trunc(sectionParams[static_cast<size_t>(sampleCount - 1)]) > spline.get()->num_bones)
            return BONE_COUNT_MISMATCH_ERROR;
        Ostreval_Cylinder* record = nullptr;
        code = build_deform_field(&record, spline.get(), s.radius, sampleCount, s.radialSamples, s.isBind ? 1 : 0,
                                  s.isBind ? nullptr : sectionParams.data(), s.isBind ? nullptr : bindParams.data(),
                                  s.spread, s.volumeGain, s.volumeGainSpread, s.volumeGainThresholdSpread,
                                  s.lowerVolumeGainThreshold, s.upperVolumeGainThreshold, s.subdivisions,
                                  s.twistInterpolationType);
        field = adoptDeformFieldRecord(record);
        if (code != TENDRIX_NO_ERROR) return code;
    }

    if (!publishField(block, attr(attributes, DEFORM_FIELD_ATTR_DEFORM_FIELD_OUT), field, rebuilt, placement, spline))
        return MEMORY_ALLOCATION_ERROR;
    publishBindData(block, attr(attributes, DEFORM_FIELD_ATTR_BIND_DATA_OUT), *field);
    code = publishJointTwists(block, attr(attributes, DEFORM_FIELD_ATTR_JOINT_TWIST_ADJUSTMENTS), *field);
    if (code != TENDRIX_NO_ERROR) return code;
    publishJointFrames(block, attr(attributes, DEFORM_FIELD_ATTR_JOINT_RMFS), *field, rebuilt, placement);

    storeInCache(cache, s, sampleCount, field, spline);
    return TENDRIX_NO_ERROR;
}

}  // namespace

int computeDeformFieldRefusing(MDataBlock* block, const MObject* const* attributes, DeformFieldCache* cache,
                               DeformFieldRefusedSetting* refused)
{
    DeformFieldRefusedSetting ignored;
    if (refused == nullptr) refused = &ignored;
    clearDeformFieldRefusal(refused);
    if (block == nullptr || attributes == nullptr || cache == nullptr) return MISSING_DATA_ERROR;
    try {
        return computeDeformField(*block, attributes, cache, refused);
    } catch (const std::bad_alloc&) {
        return MEMORY_ALLOCATION_ERROR;
    }
}

int compute_deform_field(const MPlug*, MDataBlock* block, const MObject* const* attributes, DeformFieldCache* cache,
                         MString)
{
    return computeDeformFieldRefusing(block, attributes, cache, nullptr);
}

void reset_deform_field_cache(DeformFieldCache* cache)
{
    if (cache == nullptr) return;
    cache->valid = 0;
    cache->field.reset();
}

void output_invalid_deform_field(MDataBlock* block, const MObject* output, DeformFieldCache* cache)
{
    if (block == nullptr || output == nullptr) {
        reset_deform_field_cache(cache);
        return;
    }
    MFnPluginData fn;
    MStatus status;
    MObject value = fn.create(TendrixDeformFieldData::id, &status);
    if (status) {
        static_cast<TendrixDeformFieldData*>(fn.data())->markInvalid();
        MDataHandle handle = block->outputValue(*output);
        handle.set(value);
        handle.setClean();
    }
    reset_deform_field_cache(cache);
}

void publishFailedDeformField(MDataBlock* block, const MObject* const* attributes, DeformFieldCache* cache)
{
    output_invalid_deform_field(block, &attr(attributes, DEFORM_FIELD_ATTR_DEFORM_FIELD_OUT), cache);
    MFnDoubleArrayData fn;
    MDataHandle bindData = block->outputValue(attr(attributes, DEFORM_FIELD_ATTR_BIND_DATA_OUT));
    bindData.set(fn.create(MDoubleArray()));
    bindData.setClean();
    for (const DeformFieldAttributeIndex index : {DEFORM_FIELD_ATTR_JOINT_TWIST_ADJUSTMENTS, DEFORM_FIELD_ATTR_JOINT_RMFS})
        publishEmptyArray(*block, attr(attributes, index));
}
