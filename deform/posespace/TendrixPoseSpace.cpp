/*
 * Implements the pose space node. compute dispatches on the requested plug. outPoseSpaceData is
 * rebuilt from the name, delta type, falloff, basis function and connected poses, while
 * outPoseValues is rebuilt from poseValues alone, so moving the pose values does not dirty the
 * pose space data or its pose copies. Each element of poses is read through elementPose, which
 * skips elements that hold no TendrixPoseData.
 */
#include "deform/posespace/TendrixPoseSpace.h"

#include "deform/posespace/TendrixPose.h"
#include "deform/posespace/TendrixPoseData.h"
#include "deform/posespace/TendrixPoseSpaceData.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/PlugHelpers.h"
#include "plugin/shell/Status.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnPluginData.h>

#include <vector>

const MTypeId TendrixPoseSpace::id(0x111B88, 2);
const MString TendrixPoseSpace::typeName("TendrixPoseSpace");

MObject TendrixPoseSpace::poseSpaceName;
MObject TendrixPoseSpace::deltaType;
MObject TendrixPoseSpace::falloff;
MObject TendrixPoseSpace::radialBasisFunction;
MObject TendrixPoseSpace::poses;
MObject TendrixPoseSpace::poseValues;
MObject TendrixPoseSpace::outPoseSpaceData;
MObject TendrixPoseSpace::outPoseValues;

namespace {

const double kDefaultFalloff = 0.5;
// A smaller falloff makes the basis functions degenerate.
const double kMinFalloff = 0.001;

// The pose of one element of `poses`, or null when the element holds no pose data.
const TendrixPoseData* elementPose(const MDataHandle& element)
{
    const MObject data = element.data();
    if (data.isNull()) return nullptr;
    MStatus status;
    MFnPluginData fn(data, &status);
    // A failed function set and data of another type both give null, so an element fed by some
    // other data type is skipped rather than misread through the cast below.
    if (!status || fn.typeId() != TendrixPoseData::id) return nullptr;
    // The pointer is used only while the element handle is current; computePoseSpaceData copies
    // the pose into a record at once.
    return static_cast<const TendrixPoseData*>(fn.constData());
}

}  // namespace

void* TendrixPoseSpace::creator() { return new TendrixPoseSpace(); }

MStatus TendrixPoseSpace::initialize()
{
    const AttrInput input;
    const AttrChannelBoxInput channelBoxInput;
    const AttrADBArrayInput arrayInput;
    const AttrADBArrayDeleteOnDisconnectInput poseArrayInput;
    const AttrOutput output;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(createStringAttribute(poseSpaceName, add, "poseSpaceName", "psn", "", input));
    TENDRIX_CHECK_STATUS(createIntAttribute(deltaType, add, "deltaType", "dt", 0, input));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(falloff, add, "falloff", "f", kDefaultFalloff, input, kMinFalloff));

    MStatus status;
    MFnEnumAttribute rbf;
    // The field values are the TendrixPoseSpaceData constants, so the short read in
    // computePoseSpaceData is stored without translation; default 0 is kGaussian, which matches
    // the data's own default.
    radialBasisFunction = rbf.create("radialBasisFunction", "rbf", 0, &status);
    TENDRIX_CHECK_STATUS(status);
    rbf.addField("Gaussian", TendrixPoseSpaceData::kGaussian);
    rbf.addField("Multiquadric", TendrixPoseSpaceData::kMultiquadric);
    rbf.addField("Inverse Multiquadric", TendrixPoseSpaceData::kInverseMultiquadric);
    rbf.addField("Thin Plate Spline", TendrixPoseSpaceData::kThinPlateSpline);
    channelBoxInput.apply(rbf);
    TENDRIX_CHECK_STATUS(addAttribute(radialBasisFunction));

    TENDRIX_CHECK_STATUS(createPoseDataAttribute(poses, add, "poses", "p", poseArrayInput));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(poseValues, add, "poseValues", "pv", 0.0, arrayInput));
    TENDRIX_CHECK_STATUS(createPoseSpaceDataAttribute(outPoseSpaceData, add, "outPoseSpaceData", "opsd", output));
    TENDRIX_CHECK_STATUS(createDoubleArrayAttribute(outPoseValues, add, "outPoseValues", "opv", MDoubleArray(), output));

    // Only the settings and poses affect outPoseSpaceData, and poseValues affects only
    // outPoseValues, so animating the pose values never forces the pose records to be rebuilt.
    const MObject settings[] = {poseSpaceName, deltaType, falloff, radialBasisFunction, poses};
    for (const MObject& in : settings) TENDRIX_CHECK_STATUS(attributeAffects(in, outPoseSpaceData));
    TENDRIX_CHECK_STATUS(attributeAffects(poseValues, outPoseValues));
    return MS::kSuccess;
}

MStatus TendrixPoseSpace::compute(const MPlug& plug, MDataBlock& block)
{
    if (plug == outPoseSpaceData) return computePoseSpaceData(block);
    if (plug == outPoseValues) return computePoseValues(block);
    return MS::kUnknownParameter;
}

MStatus TendrixPoseSpace::computePoseSpaceData(MDataBlock& block)
{
    MStatus status;
    MFnPluginData fn;
    // A new data object on each compute, so data already handed downstream is not changed in place
    // by this code.
    MObject dataObject = fn.create(TendrixPoseSpaceData::id, &status);
    TENDRIX_CHECK_STATUS(status);
    TendrixPoseSpaceData* data = static_cast<TendrixPoseSpaceData*>(fn.data(&status));
    TENDRIX_CHECK_STATUS(status);
    if (data == nullptr) return MS::kFailure;

    data->poseSpaceName = block.inputValue(poseSpaceName).asString();
    data->nodeName = name();
    data->deltaType = block.inputValue(deltaType).asInt();
    data->falloff = block.inputValue(falloff).asDouble();
    // The enum is read as a short and widened into the int32 field.
    data->radialBasisFunction = block.inputValue(radialBasisFunction).asShort();

    // Gaps in the logical indices close up. An element without pose data (set but never
    // connected, or fed by a pose that failed) is left out rather than handed on empty.
    MArrayDataHandle elements = block.inputArrayValue(poses);
    std::vector<SortedArrayElement> sorted;
    // Example: poses at logical indices 0, 2 and 5, with element 2 holding no pose data, give
    // poses [pose 0, pose 5], so positions in data->poses are not logical indices.
    sortedArrayElements(sorted, elements);
    data->poses.clear();
    // Reserved for the upper bound; the final size is smaller when elements are skipped.
    data->poses.reserve(sorted.size());
    for (const SortedArrayElement& element : sorted) {
        const TendrixPoseData* pose = elementPose(element.handle);
        // Each record is built through PoseRecord's explicit constructor, so the pose space keeps
        // its own copy of the pose's fields.
        if (pose != nullptr) data->poses.emplace_back(*pose);
    }

    MDataHandle out = block.outputValue(outPoseSpaceData);
    out.set(dataObject);
    out.setClean();
    return MS::kSuccess;
}

MStatus TendrixPoseSpace::computePoseValues(MDataBlock& block)
{
    MDoubleArray values;
    MArrayDataHandle elements = block.inputArrayValue(poseValues);
    // Same conversion as the pose node: value elements at logical indices 0 and 4 give a
    // five-element array.
    readValuesByLogicalIndex(values, elements);

    MStatus status;
    MFnDoubleArrayData fn;
    // Wrapped as double-array data, so a reader takes one array value instead of walking a multi
    // attribute.
    MObject dataObject = fn.create(values, &status);
    TENDRIX_CHECK_STATUS(status);
    MDataHandle out = block.outputValue(outPoseValues);
    out.set(dataObject);
    out.setClean();
    return MS::kSuccess;
}
