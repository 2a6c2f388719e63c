/*
 * Deformer that applies a compound array of pose spaces to one mesh. Each element carries pose
 * space data, current pose values and a rig-frame world matrix, and each element has one
 * PoseSpaceCache at the same index. deform rebuilds the vertex order map when the deformed point
 * count changes, then refreshes the caches in order. A refresh discards weights or deltas whose
 * settings or poses changed, recomputes missing deltas and solves missing weights. Only when every
 * refresh succeeds and the envelope is above 0 are the points moved. The triangle table is parsed
 * from internally stored text the first time a tangent-space pose space needs it, and is freed
 * when that text is set or the node is destroyed.
 */
#include "deform/posespace/TendrixPSDeformer.h"

#include "deform/posespace/TriangleMeshReader.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/GeometryHelpers.h"
#include "plugin/shell/HostConversions.h"
#include "plugin/shell/NumberText.h"
#include "plugin/shell/Status.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MItGeometry.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <cmath>

const MTypeId TendrixPSDeformer::id(0x111B88, 1);
const MString TendrixPSDeformer::typeName("TendrixPSDeformer");

MObject TendrixPSDeformer::triangleMeshData;
MObject TendrixPSDeformer::poseSpacesData;
MObject TendrixPSDeformer::poseSpacesPoseValues;
MObject TendrixPSDeformer::poseSpacesRigFrameWorldMatrix;
MObject TendrixPSDeformer::poseSpaces;

namespace {

// The values of a double-array handle; none when it holds no data.
MDoubleArray doubleArrayValue(const MDataHandle& handle)
{
    const MObject data = handle.data();
    // An element with no data gives an empty array, which updatePoseSpaceCache then reports as
    // empty pose values.
    if (data.isNull()) return MDoubleArray();
    MStatus status;
    MFnDoubleArrayData fn(data, &status);
    return status ? fn.array() : MDoubleArray();
}

// The record with its values padded with zeros to `length`; longer values stay as they are.
PoseRecord paddedPose(const PoseRecord& pose, unsigned int length)
{
    PoseRecord padded = pose;
    // With a current length of 3, values of length 2 are extended to 3; values of length 4 stay at
    // 4, and only the first 3 are checked later.
    if (padded.poseValues.length() < length) padded.poseValues.setLength(length);
    return padded;
}

bool samePose(const PoseRecord& a, const PoseRecord& b)
{
    // The pose's nodeName is not compared, so renaming a node keeps the pose's deltas.
    return a.poseName == b.poseName && a.baseGeometry == b.baseGeometry && a.sculptedGeometry == b.sculptedGeometry &&
           doubleArraysEqual(a.poseValues, b.poseValues) && a.poseFrameInverseMatrix == b.poseFrameInverseMatrix;
}

// Whether two falloffs differ; a NaN on either side counts as equal.
bool falloffDiffers(double a, double b) { return a < b || a > b; }

}  // namespace

void* TendrixPSDeformer::creator() { return new TendrixPSDeformer(); }

MStatus TendrixPSDeformer::initialize()
{
    const AttrInput input;
    const AttrInternalInput internalInput;
    const AttrArrayInput arrayInput;

    // Being internal, setting this text goes through setInternalValue.
    TENDRIX_CHECK_STATUS(createStringAttribute(triangleMeshData, addAttribute, "triangleMeshData", "tmd", "",
                                               internalInput));
    TENDRIX_CHECK_STATUS(createPoseSpaceDataAttribute(poseSpacesData, addAttribute, "poseSpacesData", "psd", input));
    TENDRIX_CHECK_STATUS(createDoubleArrayAttribute(poseSpacesPoseValues, addAttribute, "poseSpacesPoseValues",
                                                    "pspv", MDoubleArray(), input));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(poseSpacesRigFrameWorldMatrix, addAttribute,
                                               "poseSpacesRigFrameWorldMatrix", "psrfwm", input));

    MStatus status;
    MFnCompoundAttribute compound;
    poseSpaces = compound.create("poseSpaces", "ps", &status);
    TENDRIX_CHECK_STATUS(status);
    // The array flags make poseSpaces a multi whose elements each hold the three children.
    arrayInput.apply(compound);
    TENDRIX_CHECK_STATUS(compound.addChild(poseSpacesData));
    TENDRIX_CHECK_STATUS(compound.addChild(poseSpacesPoseValues));
    TENDRIX_CHECK_STATUS(compound.addChild(poseSpacesRigFrameWorldMatrix));
    TENDRIX_CHECK_STATUS(addAttribute(poseSpaces));

    // The compound and each of its children dirty the output geometry, so a change at any level
    // re-runs deform.
    for (const MObject* cause :
         {&triangleMeshData, &poseSpaces, &poseSpacesData, &poseSpacesPoseValues, &poseSpacesRigFrameWorldMatrix})
        TENDRIX_CHECK_STATUS(attributeAffects(*cause, outputGeom));
    return MS::kSuccess;
}

TendrixPSDeformer::~TendrixPSDeformer() { clearTriangleMeshData(); }

bool TendrixPSDeformer::setInternalValue(const MPlug& plug, const MDataHandle& dataHandle)
{
    // The table parsed from the old text is freed before the base class stores the new text.
    if (plug == triangleMeshData) clearTriangleMeshData();
    return MPxDeformerNode::setInternalValue(plug, dataHandle);
}

MStatus TendrixPSDeformer::deform(MDataBlock& block, MItGeometry& iter, const MMatrix& localToWorld,
                                  unsigned int multiIndex)
{
    mesh_.nodeName = name();
    // Only the first shape is deformed; returning success leaves any other shape untouched without
    // failing the evaluation.
    if (multiIndex != 0) {
        MGlobal::displayError(mesh_.nodeName + " cannot deform components of more than one shape.");
        return MS::kSuccess;
    }

    const int count = iter.exactCount();
    // The map is rebuilt only when the point count changes. The iterator is reset before the build
    // walks it and again afterwards, so the deform later starts at the first point.
    if (static_cast<uint64_t>(static_cast<int64_t>(count)) != deformedVertexCount_) {
        deformedVertexCount_ = static_cast<uint64_t>(static_cast<int64_t>(count));
        iter.reset();
        buildVertexOrderMap(mesh_.vertexOrderMap, mesh_.largestVertexIndex, iter, count);
        iter.reset();
    }

    const double envelopeValue = block.inputValue(envelope).asFloat();

    MArrayDataHandle elements = block.inputArrayValue(poseSpaces);
    const unsigned int elementCount = elements.elementCount();
    // Resizing keeps the caches at lower indices with their deltas and weights; new ones start at
    // the defaults.
    if (poseSpaceCaches_.size() != elementCount) poseSpaceCaches_.resize(elementCount);

    bool refreshed = true;
    // The loop stops at the first failed refresh, leaving later caches unrefreshed for this
    // deform.
    for (unsigned int i = 0; i < elementCount && refreshed; ++i) {
        elements.jumpToArrayElement(i);
        MDataHandle element = elements.inputValue();
        refreshed = updatePoseSpaceCache(poseSpaceCaches_[i], element, i, block);
    }

    // An envelope of 0 or any failed refresh leaves the points unmoved.
    if (envelopeValue > 0.0 && refreshed)
        deformWithPoseSpaces(mesh_, poseSpaceCaches_, iter, localToWorld, envelopeValue);
    return MS::kSuccess;
}

bool TendrixPSDeformer::updatePoseSpaceCache(PoseSpaceCache& cache, MDataHandle& element, unsigned int position,
                                             MDataBlock& block)
{
    // The matrix and the pose values are taken before any check, so the cache holds them even when
    // the refresh fails.
    cache.rigFrameWorldMatrix = element.child(poseSpacesRigFrameWorldMatrix).asMatrix();
    cache.currentPoseValues = doubleArrayValue(element.child(poseSpacesPoseValues));
    // Without its data a pose space has no settings or poses to refresh from; with it, every
    // message names the pose space.
    const TendrixPoseSpaceData* data =
        dynamic_cast<const TendrixPoseSpaceData*>(element.child(poseSpacesData).asPluginData());
    if (data != nullptr) {
        cache.poseSpaceName = data->poseSpaceName;
        // The node that feeds the element now: a renamed pose space node publishes no new data.
        const MString source = poseSpaceSourceName(position);
        // With nothing connected, the name recorded in the data is used instead.
        cache.nodeName = source.length() > 0 ? source : data->nodeName;
    }
    if (cache.currentPoseValues.length() == 0) {
        reportPoseSpaceError("poseValues attribute is empty for pose space: " + poseSpaceLabel(cache));
        return false;
    }
    if (data == nullptr) {
        MGlobal::displayError(mesh_.nodeName + " has no pose space data in pose space " +
                              numberText(position) + ".");
        return false;
    }
    // setAttr refuses what is not a number, but a connection or the API can bring one: it
    // would turn the kernel, and with it the mesh, to NaN.
    const int nonFinite = firstNonFiniteValue(cache.currentPoseValues, cache.currentPoseValues.length());
    if (nonFinite >= 0) {
        reportPoseSpaceError("Cannot compute " + mesh_.nodeName + ". Pose value " + numberText(nonFinite) +
                             " of pose space " + poseSpaceLabel(cache) + " is not a finite number.");
        return false;
    }
    if (!(std::isfinite(data->falloff) && data->falloff > 0.0)) {
        reportPoseSpaceError("Cannot compute " + mesh_.nodeName + ". The falloff of pose space " +
                             poseSpaceLabel(cache) + " is not a finite number above 0.");
        return false;
    }

    // A new delta type invalidates both deltas and weights. Falloff, basis function and pose count
    // affect only the weights, and a pose count change also resizes the pose and delta lists
    // together.
    if (data->deltaType != cache.deltaType) {
        cache.deltaType = data->deltaType;
        cache.discardWeights();
        cache.discardAllPoseDeltas();
    }
    if (falloffDiffers(data->falloff, cache.falloff)) {
        cache.falloff = data->falloff;
        cache.discardWeights();
    }
    if (data->radialBasisFunction != cache.radialBasisFunction) {
        cache.radialBasisFunction = data->radialBasisFunction;
        cache.discardWeights();
    }
    if (data->poses.size() != cache.poses.size()) {
        cache.resizePoses(data->poses.size());
        cache.discardWeights();
    }

    if (cache.deltaType == kTangentSpaceDeltas) {
        // The table is parsed only when none is loaded.
        if (mesh_.triangleCount == 0 && !loadTriangleMeshData(block)) return false;
        // The table has one entry per mesh vertex, so a table of 100 entries with 80 deformed
        // points means the membership leaves out vertices.
        if (mesh_.triangleCount > deformedVertexCount_) {
            MGlobal::displayError("Cannot compute " + mesh_.nodeName +
                                  ". The membership of pose deformers with tangent-space pose spaces must include "
                                  "all of the vertices of the mesh it is deforming.");
            return false;
        }
    }

    if (!updatePoses(cache, data->poses)) return false;
    // Weights are solved only when missing and with at least two poses; with fewer, the cache
    // keeps no weights and is not evaluated.
    if (!cache.hasRbfWeights() && cache.poses.size() >= 2)
        return solvePoseSpaceWeights(cache, mesh_.poseComponentCount);
    return true;
}

MString TendrixPSDeformer::poseSpaceSourceName(unsigned int position) const
{
    // The element is addressed by physical index, matching the order of jumpToArrayElement in
    // deform.
    MPlug element = MPlug(thisMObject(), poseSpaces).elementByPhysicalIndex(position);
    MPlugArray sources;
    // Only the incoming connection counts; with no source plug the name is empty and the caller
    // falls back.
    if (!element.child(poseSpacesData).connectedTo(sources, true, false) || sources.length() == 0) return MString();
    return MFnDependencyNode(sources[0].node()).name();
}

bool TendrixPSDeformer::updatePoses(PoseSpaceCache& cache, const std::vector<PoseRecord>& poses)
{
    const unsigned int length = cache.currentPoseValues.length();
    for (size_t i = 0; i < poses.size(); ++i) {
        // Padding to the current length lets a pose's values be compared with the stored, already
        // padded copy.
        PoseRecord pose = paddedPose(poses[i], length);
        const int nonFinite = firstNonFiniteValue(pose.poseValues, length);
        if (nonFinite >= 0) {
            reportPoseSpaceError("Cannot compute " + mesh_.nodeName + ". Pose value " + numberText(nonFinite) +
                                 " of pose " + poseLabel(pose) + " in pose space " + poseSpaceLabel(cache) +
                                 " is not a finite number.");
            return false;
        }
        // A changed pose replaces the stored one, drops its own deltas and the pose space's
        // weights; other poses keep their deltas.
        if (!samePose(pose, cache.poses[i])) {
            cache.poses[i] = pose;
            cache.discardPoseDeltas(i);
            cache.discardWeights();
        }
        // The node's name changes no delta.
        cache.poses[i].nodeName = pose.nodeName;
        // Deltas are computed only for poses without them, and the first failure ends the refresh.
        if (!cache.hasPoseDeltas(i) &&
            !computePoseDeltas(mesh_, &cache.poseDeltas[i], cache.poses[i], cache.deltaType))
            return false;
    }
    return true;
}

bool TendrixPSDeformer::loadTriangleMeshData(MDataBlock& block)
{
    // Any earlier table is freed before the new text is parsed, and each failure below frees the
    // partial result.
    clearTriangleMeshData();
    const MString text = block.inputValue(triangleMeshData).asString();
    if (!parseTriangleMeshData(mesh_.triangleTable, mesh_.triangleCount, text)) {
        clearTriangleMeshData();
        return false;
    }
    // Fewer entries than deformed points leaves some points without triangles.
    if (mesh_.triangleCount < deformedVertexCount_) {
        MGlobal::displayError(mesh_.nodeName +
                              " has invalid triangle mesh data. It lacks entries for some of the vertices it deforms.");
        clearTriangleMeshData();
        return false;
    }
    // Every triangle must name one of the table's own vertices: the frames address points by
    // these indices, and the table is used only while it covers the deformed points exactly.
    if (!checkTriangleTableIndices(mesh_.triangleTable, mesh_.triangleCount, mesh_.triangleCount)) {
        clearTriangleMeshData();
        return false;
    }
    return true;
}

// The deformer owns the table that mesh_ points at.
void TendrixPSDeformer::clearTriangleMeshData() { freeTriangleTable(mesh_.triangleTable, mesh_.triangleCount); }
