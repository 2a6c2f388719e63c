/*
 * Defines the joint socket locator node with size and boneAxis attributes and a legacy draw. Its
 * Viewport 2.0 override, found through the shape-to-override registry, keeps cached copies of both
 * values. setInternalValue pushes a directly set value. The dirty-plug callback tells the override
 * to forget whichever value went dirty, so its next update reads the plug. The callback is added
 * in postConstructor with this shape as client data and removed in the destructor.
 */
#include "plugin/drawing/TendrixJointSocketShape.h"

#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/drawing/LegacyDrawing.h"
#include "plugin/shell/ProcessFlags.h"
#include "plugin/shell/Status.h"
#include "plugin/drawing/TendrixJointSocketShapeSubSceneOverride.h"
#include "plugin/drawing/ViewportResources.h"

#include <maya/MDataBlock.h>
#include <maya/MMessage.h>
#include <maya/MNodeMessage.h>

const MTypeId TendrixJointSocketShape::id(0x111B84, 1);
const MString TendrixJointSocketShape::typeName("TendrixJointSocketShape");
const MString TendrixJointSocketShape::drawDbClassification("drawdb/subscene/TendrixJointSocketShape");
const MString TendrixJointSocketShape::drawRegistrantId("TendrixPlugin");

MObject TendrixJointSocketShape::size;
MObject TendrixJointSocketShape::boneAxis;

namespace {

// Values that change through a connection or animation are read again at the next update.
void onShapeDirtyPlug(MObject&, MPlug& plug, void* clientData)
{
    // The override is looked up before the plug is checked, so every dirty plug costs a lookup,
    // and other plugs fall through both tests.
    auto* shape = static_cast<TendrixJointSocketShape*>(clientData);
    auto* drawer = static_cast<TendrixJointSocketShapeSubSceneOverride*>(findShapeOverride(shape->thisMObject()));
    if (!drawer) return;
    if (plug == TendrixJointSocketShape::size)
        drawer->forgetSize();
    else if (plug == TendrixJointSocketShape::boneAxis)
        drawer->forgetBoneAxis();
}

}  // namespace

void* TendrixJointSocketShape::creator() { return new TendrixJointSocketShape(); }

MStatus TendrixJointSocketShape::initialize()
{
    const AttrAppearanceInternalInput appearance;
    const AddAttributeFn add = MPxNode::addAttribute;
    TENDRIX_CHECK_STATUS(createDistanceAttribute(size, add, "size", "sz", 2.0, appearance, 0.0));
    // boneAxis defaults to 0, the first of the six axes the override knows. This default and
    // size's 2.0 are repeated as constants in the override.
    TENDRIX_CHECK_STATUS(createAxisEnumAttribute(boneAxis, add, "boneAxis", "ba", 0, appearance));
    return MS::kSuccess;
}

TendrixJointSocketShape::~TendrixJointSocketShape()
{
    unregisterShapeOverride(thisMObject());
    // The callback's client data is this shape, so it is removed here, and an id of 0 means it was
    // never added.
    if (dirtyPlugCallbackId != 0) MMessage::removeCallback(dirtyPlugCallbackId);
}

void TendrixJointSocketShape::postConstructor()
{
    // thisMObject can only be used from postConstructor on, so the callback is added here.
    MObject node = thisMObject();
    dirtyPlugCallbackId = MNodeMessage::addNodeDirtyPlugCallback(node, onShapeDirtyPlug, this);
}

bool TendrixJointSocketShape::setInternalValue(const MPlug& plug, const MDataHandle& dataHandle)
{
    // Each matching attribute sends its new value, read as a double for size or a short for
    // boneAxis. A null override simply skips the push.
    auto* drawer = static_cast<TendrixJointSocketShapeSubSceneOverride*>(findShapeOverride(thisMObject()));
    if (drawer) {
        if (plug == size) drawer->pushSize(dataHandle.asDouble());
        if (plug == boneAxis) drawer->pushBoneAxis(dataHandle.asShort());
    }
    return MPxLocatorNode::setInternalValue(plug, dataHandle);
}

void TendrixJointSocketShape::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                                   M3dView::DisplayStatus status)
{
    // Skipped while the view hides joints.
    if ((view.objectDisplay() & M3dView::kDisplayJoints) == 0) return;
    MDataBlock block = forceCache();
    // The glyph scale is half the size, the same halving the Viewport 2.0 override applies, so a
    // size of 2.0 gives scale 1.0.
    const double scale = block.inputValue(size).asDouble() * 0.5;
    const short axis = block.inputValue(boneAxis).asShort();
    drawSocketGlyphLegacy(view, path, style, status, getRebindMode(), scale, axis);
}
