/*
 * Builds the pose node's output. compute creates a new TendrixPoseData, fills it from the node's
 * inputs and sets it on outPose, which every input is declared to affect, so any input change
 * dirties the output. readValuesByLogicalIndex turns a sparse double array into an array indexed
 * by logical index, and the pose space node uses it for its pose values too.
 */
#include "deform/posespace/TendrixPose.h"

#include "deform/posespace/TendrixPoseData.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/Status.h"

#include <maya/MDataHandle.h>
#include <maya/MFnPluginData.h>

const MTypeId TendrixPose::id(0x111B88, 3);
const MString TendrixPose::typeName("TendrixPose");

MObject TendrixPose::poseName;
MObject TendrixPose::baseGeometry;
MObject TendrixPose::sculptedGeometry;
MObject TendrixPose::pose;
MObject TendrixPose::poseFrameInverseMatrix;
MObject TendrixPose::outPose;

void readValuesByLogicalIndex(MDoubleArray& out, MArrayDataHandle& elements)
{
    // Cleared first so that values from an earlier, longer array do not survive. The array then
    // grows to one past the highest logical index met, in whatever order the elements come.
    out.clear();
    for (unsigned int i = 0; i < elements.elementCount(); ++i) {
        // Walks the elements by physical position, and elementIndex then gives the logical index.
        // Example: elements at logical indices 0 and 3 holding 1.5 and 2.0 give an array of length
        // 4, with 1.5 at 0 and 2.0 at 3.
        elements.jumpToArrayElement(i);
        const unsigned int k = elements.elementIndex();
        if (k >= out.length()) out.setLength(k + 1);
        out[k] = elements.inputValue().asDouble();
    }
}

void* TendrixPose::creator() { return new TendrixPose(); }

MStatus TendrixPose::initialize()
{
    const AttrInput input;
    const AttrArrayInput arrayInput;
    const AttrOutput output;
    const AddAttributeFn add = MPxNode::addAttribute;

    TENDRIX_CHECK_STATUS(createStringAttribute(poseName, add, "poseName", "pn", "", input));
    TENDRIX_CHECK_STATUS(createGeometryAttribute(baseGeometry, add, "baseGeometry", "bg", input));
    TENDRIX_CHECK_STATUS(createGeometryAttribute(sculptedGeometry, add, "sculptedGeometry", "sg", input));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(pose, add, "pose", "p", 0.0, arrayInput));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(poseFrameInverseMatrix, add, "poseFrameInverseMatrix", "pfim", input));
    TENDRIX_CHECK_STATUS(createPoseDataAttribute(outPose, add, "outPose", "op", output));

    // Every input dirties outPose, so a change to the name, either geometry, the values or the
    // frame makes the next pull rebuild the whole data.
    const MObject inputs[] = {poseName, baseGeometry, sculptedGeometry, pose, poseFrameInverseMatrix};
    for (const MObject& in : inputs) TENDRIX_CHECK_STATUS(attributeAffects(in, outPose));
    return MS::kSuccess;
}

MStatus TendrixPose::compute(const MPlug& plug, MDataBlock& block)
{
    // Only outPose is computed here; any other plug gets kUnknownParameter.
    if (plug != outPose) return MS::kUnknownParameter;

    // Without the registered data type there is nothing to fill: fail rather than publish.
    MStatus status;
    MFnPluginData fn;
    MObject dataObject = fn.create(TendrixPoseData::id, &status);
    TENDRIX_CHECK_STATUS(status);
    TendrixPoseData* data = static_cast<TendrixPoseData*>(fn.data(&status));
    TENDRIX_CHECK_STATUS(status);
    if (data == nullptr) return MS::kFailure;

    data->poseName = block.inputValue(poseName).asString();
    // Records this node's name so that readers of the data can say which pose node published it.
    data->nodeName = name();
    data->baseGeometry = block.inputValue(baseGeometry).data();
    data->sculptedGeometry = block.inputValue(sculptedGeometry).data();
    MArrayDataHandle values = block.inputArrayValue(pose);
    // Values are placed by logical index, so a pose attribute with elements 0 and 2 gives a
    // three-element poseValues.
    readValuesByLogicalIndex(data->poseValues, values);
    data->poseFrameInverseMatrix = block.inputValue(poseFrameInverseMatrix).asMatrix();

    // The new data object replaces the output, and setClean keeps it from being computed again
    // until an input changes.
    MDataHandle out = block.outputValue(outPose);
    out.set(dataObject);
    out.setClean();
    return MS::kSuccess;
}
