/*
 * Gathers the deformer's influences from the data block and deforms the iterator's points through
 * the deformer cache. gather_deformer_influences walks the influence array by logical index. It
 * fills one zeroed record and one spline slot per influence, and keeps shares of every field and
 * spline it points at. deformPointsWithCache reads the envelope, gathers, and reads the input
 * positions unless the cache already holds them. It then points a DeformerPass into the gathered
 * vectors, so these must outlive the deform, runs deformBoundMesh, puts non-finite results back at
 * the input and publishes the output.
 */
#include "deform/deformer/DeformPoints.h"

#include "plugin/shell/HostConversions.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Every byte is zeroed, so the field pointer, flags and transformations a caller leaves unset
// start at zero; only the type is written.
C_INFLUENCE emptyInfluence(short type)
{
    C_INFLUENCE influence;
    std::memset(&influence, 0, sizeof influence);
    influence.type = type;
    return influence;
}

// The usable deform-field data of one child of an influence element, or null.
TendrixDeformFieldData* fieldData(MDataHandle& element, const MObject& child)
{
    return dynamic_cast<TendrixDeformFieldData*>(element.child(child).asPluginData());
}

// Shares are pushed before any check, so everything the record points at stays alive through out
// even when a later step fails. The bind field is copied by value: bindFields[k] belongs to
// influence fieldInfluences[k].
int gatherFieldInfluence(GatheredInfluences* out, C_INFLUENCE* record, MDataHandle& element, int index,
                         const MObject* const* attributes, const DeformerBindCache* cache)
{
    const TendrixDeformFieldData* current = fieldData(element, *attributes[DEFORMER_DEFORM_FIELD_INF]);
    if (!current) return MISSING_DATA_ERROR;
    out->fieldShares.push_back(current->field);
    out->splineShares.push_back(current->spline);
    // Fills the slot the caller pushed for this influence, so splines stays indexed by influence.
    out->splines.back() = current->spline;
    if (current->invalid || !current->field) return INFLUENCE_COMPUTE_ERROR;
    record->field = current->field.get();
    record->rebuilt = current->rebuilt;
    record->field_transformation = current->placement;
    record->invalid = current->invalid;
    // Positions may be reused only when the field was not rebuilt and the cache holds this very
    // spline record at this index.
    record->use_cached_positions =
        current->rebuilt == 0 && deformerMayReuseCachedPositions(cache, index, current->spline.get()) ? 1 : 0;

    const TendrixDeformFieldData* bind = fieldData(element, *attributes[DEFORMER_BIND_DEFORM_FIELD_INF]);
    if (!bind) return MISSING_DATA_ERROR;
    out->fieldShares.push_back(bind->field);
    out->splineShares.push_back(bind->spline);
    if (bind->invalid || !bind->field) return INFLUENCE_COMPUTE_ERROR;
    out->bindFields.push_back(*bind->field);
    // The bind field and the current field must have the same counts of cross and radial sections.
    if (bind->field->cross_sections != current->field->cross_sections) return LONGITUDINAL_SAMPLES_MISMATCH_ERROR;
    if (bind->field->radial_sections != current->field->radial_sections) return RADIAL_SAMPLES_MISMATCH_ERROR;
    out->fieldInfluences.push_back(index);
    return TENDRIX_NO_ERROR;
}

// Puts every point of `out` that is not finite back where the input has it, so that no such
// point is published; how many there were, and the index of the first in *first (-1: none).
int keepNonFinitePointsAtInput(MPointArray& out, const MPointArray& input, int* first)
{
    *first = -1;
    int count = 0;
    // Points beyond the shorter array are left untouched.
    const unsigned int n = out.length() < input.length() ? out.length() : input.length();
    for (unsigned int i = 0; i < n; ++i) {
        const MPoint& p = out[i];
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) continue;
        out[i] = input[i];
        if (*first < 0) *first = static_cast<int>(i);
        ++count;
    }
    return count;
}

}  // namespace

int gather_deformer_influences(GatheredInfluences* out, MDataBlock& block, const MObject* const* attributes,
                               const DeformerBindCache* cache)
{
    *out = GatheredInfluences();
    MArrayDataHandle array = block.inputArrayValue(*attributes[DEFORMER_INFLUENCES]);
    // With elements at logical indices 0 and 2, count is 2 and jumping to index 1 fails, so the
    // influence at 2 is never read and MISSING_DATA_ERROR is returned.
    const int count = static_cast<int>(array.elementCount());
    // Reserved to the element count so the pushes below do not reallocate.
    out->records.reserve(static_cast<size_t>(count));
    out->splines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Influences are addressed by logical index; a gap in the indices is an influence
        // without data.
        if (!array.jumpToElement(static_cast<unsigned int>(i))) return MISSING_DATA_ERROR;
        MDataHandle element = array.inputValue();
        const short type = element.child(*attributes[DEFORMER_INFLUENCE_TYPE]).asShort();
        out->records.push_back(emptyInfluence(type));
        // Stays empty for transform influences.
        out->splines.emplace_back();
        C_INFLUENCE* record = &out->records.back();
        if (type == INFLUENCE_DEFORM_FIELD) {
            const int code = gatherFieldInfluence(out, record, element, i, attributes, cache);
            if (code != TENDRIX_NO_ERROR) return code;
        } else if (type == INFLUENCE_TRANSFORM) {
            toAffineTransformation(&record->bind_transformation,
                                   element.child(*attributes[DEFORMER_BIND_TRANSFORM_INF]).asMatrix());
            toAffineTransformation(&record->transformation,
                                   element.child(*attributes[DEFORMER_TRANSFORM_INF]).asMatrix());
        } else {
            // An influence that makes nothing of its points would pull them to the origin by
            // its weight: the evaluation is refused instead.
            MGlobal::displayError(MString("Unknown influence type ") + static_cast<int>(type) + " in TendrixDeformer.");
            return PARAMETER_OUT_OF_RANGE_ERROR;
        }
    }
    return TENDRIX_NO_ERROR;
}

int deformPointsWithCache(MDataBlock& block, MItGeometry& iter, const MMatrix& worldMatrix,
                          const MObject* const* attributes, int pointCount, int rebindMode, DeformerBindCache* cache,
                          int16_t* rebindFlags, int bindFieldsChanged, int geometryChanged, uint64_t inputGeneration,
                          const double* denseWeights, int weightColumns, int* bound, NonFinitePoints* nonFinite)
{
    *bound = 0;
    // The local record lets the count be written even when the caller passes no nonFinite.
    NonFinitePoints none;
    if (nonFinite == nullptr) nonFinite = &none;
    *nonFinite = NonFinitePoints();
    const double envelope = static_cast<double>(block.inputValue(*attributes[DEFORMER_ENVELOPE]).asFloat());
    // A zero, negative or NaN envelope returns success without touching the points.
    if (!(envelope > 0.0)) return TENDRIX_NO_ERROR;

    GatheredInfluences gathered;
    int code = gather_deformer_influences(&gathered, block, attributes, cache);
    if (code != TENDRIX_NO_ERROR) return code;
    // Rebind mode only gathers; nothing is deformed or published.
    if (rebindMode || gathered.records.empty()) return TENDRIX_NO_ERROR;

    // An input not dirtied since the cache read it is not copied again; otherwise the array
    // of an earlier evaluation is filled again: same size, no allocation.
    std::unique_ptr<MPointArray> positions;
    // When the cache holds this input, positions stays null and deformBoundMesh reads the cache's
    // own points.
    if (!deformerHoldsInput(cache, inputGeneration, pointCount)) {
        positions = takeDeformerPointArray(cache);
        iter.allPositions(*positions, MSpace::kObject);
        // The weight table has one row per point of the count it was built for.
        if (static_cast<int>(positions->length()) != pointCount) {
            // The array goes back to the cache as its spare for a later evaluation.
            giveBackDeformerPointArray(cache, positions);
            return PARAMETER_OUT_OF_RANGE_ERROR;
        }
    }

    DeformerPass pass;
    pass.influences = gathered.records.data();
    pass.influenceCount = static_cast<int>(gathered.records.size());
    pass.bindFields = gathered.bindFields.data();
    pass.fieldInfluences = gathered.fieldInfluences.data();
    pass.fieldCount = static_cast<int>(gathered.bindFields.size());
    pass.splines = &gathered.splines;
    pass.weights = denseWeights;
    // A negative width, as deform_points passes, means one column per gathered influence.
    pass.weightColumns = weightColumns < 0 ? pass.influenceCount : weightColumns;
    pass.rebindFlags = rebindFlags;
    pass.bindFieldsChanged = bindFieldsChanged;
    pass.geometryChanged = geometryChanged;
    pass.inputGeneration = inputGeneration;
    // Clamped to 1: an envelope of 1.5 deforms fully, 0.25 blends a quarter of the way.
    pass.envelope = envelope < 1.0 ? envelope : 1.0;
    toAffineTransformation(&pass.toWorld, worldMatrix);
    toAffineTransformation(&pass.toObject, worldMatrix.inverse());

    MPointArray& out = cache->output;
    // On success deformBoundMesh moves positions into the cache; on failure it is returned to the
    // cache as the spare.
    code = deformBoundMesh(cache, &pass, positions, out, bound);
    if (code != TENDRIX_NO_ERROR) {
        giveBackDeformerPointArray(cache, positions);
        return code;
    }
    // The deformation succeeded; its input now rests in the cache.
    if (cache->bindPoints)
        nonFinite->count = keepNonFinitePointsAtInput(out, *cache->bindPoints, &nonFinite->first);
    // An empty output is not written back.
    if (out.length() > 0) iter.setAllPositions(out, MSpace::kObject);
    return TENDRIX_NO_ERROR;
}

int deform_points(MDataBlock* block, MItGeometry* iter, const MMatrix* worldMatrix, const MObject* const* attributes,
                  int pointCount, int rebindMode, DeformerBindCache* cache, int16_t* rebindFlags,
                  int bindFieldsChanged, int geometryChanged, const double* denseWeights)
{
    // Only these pointers are checked; rebindFlags and denseWeights are passed on as given.
    if (block == nullptr || iter == nullptr || worldMatrix == nullptr || attributes == nullptr || cache == nullptr)
        return MISSING_DATA_ERROR;
    int bound = 0;
    // A generation of 0 makes deformerHoldsInput false, so the positions are always read from the
    // geometry.
    return deformPointsWithCache(*block, *iter, *worldMatrix, attributes, pointCount, rebindMode, cache, rebindFlags,
                                 bindFieldsChanged, geometryChanged, 0, denseWeights, -1, &bound, nullptr);
}
