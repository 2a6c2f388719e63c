/*
 * Registers the bone CV node's attributes: radius with a lower bound of 0, twist as an angle,
 * bulge as a plain number, the cvSocket message link and the useTransformTwist switch. No
 * attribute affects another and nothing is computed, so the node's matrix stays the host's
 * standard one.
 */
#include "plugin/rig/TendrixBoneCV.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/Status.h"

#include <maya/MFnMessageAttribute.h>

const MTypeId TendrixBoneCV::id(0x111B71, 1);
const MString TendrixBoneCV::typeName("TendrixBoneCV");

MObject TendrixBoneCV::radius;
MObject TendrixBoneCV::twist;
MObject TendrixBoneCV::bulge;
MObject TendrixBoneCV::cvSocket;
MObject TendrixBoneCV::useTransformTwist;

void* TendrixBoneCV::creator() { return new TendrixBoneCV(); }

MStatus TendrixBoneCV::initialize()
{
    const AttrInput input;
    const AttrNonKeyableInput nonKeyableInput;
    const AttrChannelBoxInput channelBoxInput;
    const AddAttributeFn add = MPxNode::addAttribute;

    // A bone CV may have no thickness of its own, unlike a joint.
    TENDRIX_CHECK_STATUS(createDistanceAttribute(radius, add, "radius", "rd", 0.3, input, 0.0));
    TENDRIX_CHECK_STATUS(createAngleAttribute(twist, add, "twist", "tw", 0.0, input));
    TENDRIX_CHECK_STATUS(createDoubleAttribute(bulge, add, "bulge", "blg", 1.0, input));

    MStatus status;
    MFnMessageAttribute message;
    // The message attribute is built directly rather than through a helper, then given the
    // non-keyable input characteristics before it is added.
    cvSocket = message.create("cvSocket", "cvs", &status);
    TENDRIX_CHECK_STATUS(status);
    nonKeyableInput.apply(message);
    TENDRIX_CHECK_STATUS(addAttribute(cvSocket));

    TENDRIX_CHECK_STATUS(
        createBoolAttribute(useTransformTwist, add, "useTransformTwist", "utt", false, channelBoxInput));
    return MS::kSuccess;
}
