/*
 * Defines the joint locator node: one radius attribute, a legacy wire-sphere draw, and the routes
 * that keep the Viewport 2.0 override's radius current. setInternalValue pushes a directly set
 * value to the override found in the shape-to-override registry. The dirty-plug callback makes the
 * override forget its value when the radius changes through a connection or animation. The
 * callback is registered in postConstructor and removed in the destructor.
 */
#include "plugin/drawing/TendrixJointShape.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/drawing/LegacyDrawing.h"
#include "plugin/shell/ProcessFlags.h"
#include "plugin/shell/Status.h"
#include "plugin/drawing/TendrixJointShapeSubSceneOverride.h"
#include "plugin/drawing/ViewportResources.h"

#include <maya/MDataBlock.h>
#include <maya/MMessage.h>
#include <maya/MNodeMessage.h>

const MTypeId TendrixJointShape::id(0x111B62, 1);
const MString TendrixJointShape::typeName("TendrixJointShape");
const MString TendrixJointShape::drawDbClassification("drawdb/subscene/TendrixJointShape");
const MString TendrixJointShape::drawRegistrantId("TendrixPlugin");

MObject TendrixJointShape::radius;

namespace {

// A radius that changes through a connection or animation is read again at the next update.
void onShapeDirtyPlug(MObject&, MPlug& plug, void* clientData)
{
    // Every dirty plug on the node comes through here, and plugs other than radius return at once.
    if (plug != TendrixJointShape::radius) return;
    auto* shape = static_cast<TendrixJointShape*>(clientData);
    // When no override is registered for the node, the lookup yields null and nothing is done.
    auto* drawer = static_cast<TendrixJointShapeSubSceneOverride*>(findShapeOverride(shape->thisMObject()));
    if (drawer) drawer->forgetRadius();
}

}  // namespace

void* TendrixJointShape::creator() { return new TendrixJointShape(); }

MStatus TendrixJointShape::initialize()
{
    const AttrAppearanceInternalInput appearance;
    TENDRIX_CHECK_STATUS(createDistanceAttribute(radius, MPxNode::addAttribute, "radius", "rd", 0.5, appearance, 0.0));
    return MS::kSuccess;
}

TendrixJointShape::~TendrixJointShape()
{
    // Because the callback's client data is this shape, it is removed before the shape goes. An id
    // of 0 means it was never added.
    unregisterShapeOverride(thisMObject());
    if (dirtyPlugCallbackId != 0) MMessage::removeCallback(dirtyPlugCallbackId);
}

void TendrixJointShape::postConstructor()
{
    // thisMObject is only usable from postConstructor onward, hence the registration here.
    MObject node = thisMObject();
    dirtyPlugCallbackId = MNodeMessage::addNodeDirtyPlugCallback(node, onShapeDirtyPlug, this);
}

bool TendrixJointShape::setInternalValue(const MPlug& plug, const MDataHandle& dataHandle)
{
    // The override gets the new value straight away, and the base class still processes it
    // afterwards.
    if (plug == radius) {
        auto* drawer = static_cast<TendrixJointShapeSubSceneOverride*>(findShapeOverride(thisMObject()));
        if (drawer) drawer->pushRadius(dataHandle.asDouble());
    }
    return MPxLocatorNode::setInternalValue(plug, dataHandle);
}

void TendrixJointShape::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                            M3dView::DisplayStatus status)
{
    // The draw is skipped while the view hides joints.
    if ((view.objectDisplay() & M3dView::kDisplayJoints) == 0) return;
    // forceCache supplies a data block outside compute for reading the radius.
    MDataBlock block = forceCache();
    const double size = block.inputValue(radius).asDouble();
    drawWireSphereLegacy(view, path, style, status, jointWireSphereGlyph(), size, getRebindMode());
}
