/*
 * Defines the bone CV locator node: a radius attribute, a legacy draw, and two ways a radius
 * change reaches the Viewport 2.0 override found through the shape-to-override registry. A direct
 * set goes through setInternalValue, which pushes the new value to the override. A change through
 * a connection or animation dirties the plug, and the dirty-plug callback tells the override to
 * forget its value. The callback is added in postConstructor with this shape as client data, and
 * the destructor removes it.
 */
#include "plugin/drawing/TendrixBoneCVShape.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/drawing/LegacyDrawing.h"
#include "plugin/shell/ProcessFlags.h"
#include "plugin/shell/Status.h"
#include "plugin/drawing/TendrixBoneCVShapeSubSceneOverride.h"
#include "plugin/drawing/ViewportResources.h"

#include <maya/MDataBlock.h>
#include <maya/MMessage.h>
#include <maya/MNodeMessage.h>

const MTypeId TendrixBoneCVShape::id(0x111B73, 1);
const MString TendrixBoneCVShape::typeName("TendrixBoneCVShape");
const MString TendrixBoneCVShape::drawDbClassification("drawdb/subscene/TendrixBoneCVShape");
const MString TendrixBoneCVShape::drawRegistrantId("TendrixPlugin");

MObject TendrixBoneCVShape::radius;

namespace {

// A radius that changes through a connection or animation is read again at the next update.
void onShapeDirtyPlug(MObject&, MPlug& plug, void* clientData)
{
    // Every dirty plug on the node arrives here, but only radius concerns the override.
    if (plug != TendrixBoneCVShape::radius) return;
    auto* shape = static_cast<TendrixBoneCVShape*>(clientData);
    // The lookup may come back null, and then there is nothing to tell.
    auto* drawer = static_cast<TendrixBoneCVShapeSubSceneOverride*>(findShapeOverride(shape->thisMObject()));
    if (drawer) drawer->forgetRadius();
}

}  // namespace

void* TendrixBoneCVShape::creator() { return new TendrixBoneCVShape(); }

MStatus TendrixBoneCVShape::initialize()
{
    const AttrAppearanceInternalInput appearance;
    TENDRIX_CHECK_STATUS(createDistanceAttribute(radius, MPxNode::addAttribute, "radius", "rd", 0.3, appearance, 0.0));
    return MS::kSuccess;
}

TendrixBoneCVShape::~TendrixBoneCVShape()
{
    // The callback's client data is this shape, so it must be removed before the object goes away.
    // An id of 0 means it was never added.
    unregisterShapeOverride(thisMObject());
    if (dirtyPlugCallbackId != 0) MMessage::removeCallback(dirtyPlugCallbackId);
}

void TendrixBoneCVShape::postConstructor()
{
    // thisMObject can only be used from postConstructor on, which is why the callback is
    // registered here and not in the constructor.
    MObject node = thisMObject();
    dirtyPlugCallbackId = MNodeMessage::addNodeDirtyPlugCallback(node, onShapeDirtyPlug, this);
}

bool TendrixBoneCVShape::setInternalValue(const MPlug& plug, const MDataHandle& dataHandle)
{
    // The override is handed the value directly, and the base class still handles it afterwards.
    if (plug == radius) {
        auto* drawer = static_cast<TendrixBoneCVShapeSubSceneOverride*>(findShapeOverride(thisMObject()));
        if (drawer) drawer->pushRadius(dataHandle.asDouble());
    }
    return MPxLocatorNode::setInternalValue(plug, dataHandle);
}

void TendrixBoneCVShape::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                            M3dView::DisplayStatus status)
{
    // Nothing is drawn while the view hides joints.
    if ((view.objectDisplay() & M3dView::kDisplayJoints) == 0) return;
    // forceCache gives a data block outside compute, so the radius can be read for drawing.
    MDataBlock block = forceCache();
    const double size = block.inputValue(radius).asDouble();
    drawWireSphereLegacy(view, path, style, status, boneCVWireSphereGlyph(), size, getRebindMode());
}
