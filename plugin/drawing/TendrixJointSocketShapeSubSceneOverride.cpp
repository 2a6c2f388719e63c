/*
 * Draws the joint socket in Viewport 2.0 as one line item on the shared socket box geometry,
 * placed by a single matrix. Size and bone axis are cached: pushSize and pushBoneAxis store values
 * sent by the shape, and forgetSize and forgetBoneAxis mark them unknown. All four set
 * matrixChanged. update reads a plug only for a value marked unknown, then rebuilds the item
 * matrix from half the size, the axis rotation and the path's inclusive matrix. requiresUpdate
 * reads no plugs itself.
 */
#include "plugin/drawing/TendrixJointSocketShapeSubSceneOverride.h"

#include "plugin/shell/ProcessFlags.h"
#include "plugin/drawing/TendrixJointSocketShape.h"

#include <maya/MFrameContext.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionMask.h>
#include <maya/MTransformationMatrix.h>

#include <new>

using namespace MHWRender;

namespace {

const char* const kLinesItem = "TendrixJointSocketShapeLines";
// These mirror the defaults given to size and boneAxis in the shape's initialize.
constexpr double kDefaultSize = 2.0;
constexpr int kDefaultBoneAxis = 0;
// Each row of the table below turns the glyph's +X onto the listed axis. For +Z, a turn of -π/2
// about Y takes (1, 0, 0) to (0, 0, 1).
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// Euler angles (XYZ, radians) per bone axis: +X, +Y, +Z, -X, -Y, -Z.
const double kBoneAxisRotations[6][3] = {
    {0.0, 0.0, 0.0}, {0.0, 0.0, kHalfPi}, {0.0, -kHalfPi, 0.0}, {0.0, 0.0, kPi}, {0.0, 0.0, -kHalfPi}, {0.0, kHalfPi, 0.0}};

}  // namespace

MPxSubSceneOverride* TendrixJointSocketShapeSubSceneOverride::creator(const MObject& obj)
{
    return new (std::nothrow) TendrixJointSocketShapeSubSceneOverride(obj);
}

TendrixJointSocketShapeSubSceneOverride::TendrixJointSocketShapeSubSceneOverride(const MObject& obj)
    : MPxSubSceneOverride(obj), node(obj)
{
    // Registering under the node lets the shape push values to this override and make it forget
    // them.
    registerShapeOverride(node, this);
}

TendrixJointSocketShapeSubSceneOverride::~TendrixJointSocketShapeSubSceneOverride()
{
    unregisterShapeOverride(node, this);
}

DrawAPI TendrixJointSocketShapeSubSceneOverride::supportedDrawAPIs() const { return kAllDevices; }
bool TendrixJointSocketShapeSubSceneOverride::furtherUpdateRequired(const MFrameContext&) { return false; }
bool TendrixJointSocketShapeSubSceneOverride::areUIDrawablesDirty() const { return false; }
bool TendrixJointSocketShapeSubSceneOverride::hasUIDrawables() const { return false; }

void TendrixJointSocketShapeSubSceneOverride::pushSize(double value)
{
    size = value;
    sizeKnown = true;
    // Size and axis only affect the item matrix, so setting the matrix flag is enough for update
    // to apply them.
    drawState.matrixChanged = true;
}

void TendrixJointSocketShapeSubSceneOverride::pushBoneAxis(short value)
{
    boneAxis = value;
    boneAxisKnown = true;
    drawState.matrixChanged = true;
}

void TendrixJointSocketShapeSubSceneOverride::forgetSize()
{
    // The default is overwritten in update, which reads the plug while sizeKnown is false.
    size = kDefaultSize;
    sizeKnown = false;
    drawState.matrixChanged = true;
}

void TendrixJointSocketShapeSubSceneOverride::forgetBoneAxis()
{
    boneAxis = kDefaultBoneAxis;
    boneAxisKnown = false;
    drawState.matrixChanged = true;
}

bool TendrixJointSocketShapeSubSceneOverride::requiresUpdate(const MSubSceneContainer& container,
                                                             const MFrameContext& frameContext) const
{
    if (!path.isValid()) path = MDagPath::getAPathTo(node);
    // With no item yet, every part of the draw state is marked so the first update builds all of
    // it.
    if (container.count() == 0) {
        markDrawStateDirty(drawState);
        return true;
    }
    return drawStateChanged(drawState, frameContext, path);
}

void TendrixJointSocketShapeSubSceneOverride::update(MSubSceneContainer& container, const MFrameContext& frameContext)
{
    MRenderItem* lines = container.find(kLinesItem);
    if (!lines) {
        // The item is created once, as a line list with sub-scene consolidation allowed.
        lines = MRenderItem::Create(kLinesItem, MRenderItem::DecorationItem, MGeometry::kLines);
        lines->setDrawMode(MGeometry::kAll);
        lines->depthPriority(MRenderItem::sActiveWireDepthPriority);
        lines->setShader(getSolidColorShader(drawState.color));
        lines->setWantSubSceneConsolidation(true);
        container.add(lines);
        // The bounds span -1..1 on each axis, so scaling by half the size gives an edge length
        // equal to size; size 2.0 gives scale 1.0.
        const MBoundingBox box(MPoint(-1.0, -1.0, -1.0), MPoint(1.0, 1.0, 1.0));
        // Geometry is attached only when the shared socket buffers exist.
        if (socketBoxBuffers() && socketBoxIndices())
            setGeometryForRenderItem(*lines, *socketBoxBuffers(), *socketBoxIndices(), &box);
    }

    if (drawState.matrixChanged) {
        // The inclusive matrix places the glyph under the shape's world transform, and placement
        // multiplies on its left, so scale and axis rotation act in local space first.
        drawState.matrix = path.inclusiveMatrix();
        if (!sizeKnown) size = MPlug(node, TendrixJointSocketShape::size).asDouble();
        if (!boneAxisKnown) boneAxis = MPlug(node, TendrixJointSocketShape::boneAxis).asShort();
        // Both values are marked known afterwards, so later updates reuse them until a push or
        // forget arrives.
        sizeKnown = true;
        boneAxisKnown = true;
        const double half = size * 0.5;
        const double scale[3] = {half, half, half};
        MTransformationMatrix placement;
        placement.setScale(scale, MSpace::kTransform);
        // An axis outside 0..5 keeps the scale but gets no rotation, which leaves the glyph along
        // +X.
        if (boneAxis >= 0 && boneAxis <= 5) placement.setRotation(kBoneAxisRotations[boneAxis], MTransformationMatrix::kXYZ);
        const MMatrix itemMatrix = placement.asMatrix() * drawState.matrix;
        lines->setMatrix(&itemMatrix);
        drawState.matrixChanged = false;
    }
    // The colour comes from the path, and the rebind mode is recorded when it is applied.
    if (drawState.colorChanged) {
        drawState.color = shapeDrawColor(path);
        lines->setShader(getSolidColorShader(drawState.color));
        drawState.colorChanged = false;
        drawState.rebindMode = getRebindMode();
    }
    if (drawState.visibilityChanged) {
        // visible is refreshed only while joints are not excluded, and exclusion alone disables
        // the item.
        drawState.excluded = (frameContext.objectTypeExclusions() & kJointsExclusionBit) != 0;
        if (!drawState.excluded) drawState.visible = path.isVisible();
        lines->enable(drawState.visible && !drawState.excluded);
        drawState.visibilityChanged = false;
    }
    if (drawState.displayTypeChanged) {
        MSelectionMask mask;
        drawState.drawOverrideInfo = path.getDrawOverrideInfo();
        // Only the normal display type keeps joint selection, and other types get the
        // default-constructed mask.
        if (drawState.drawOverrideInfo.fDisplayType == MDAGDrawOverrideInfo::kDisplayTypeNormal)
            mask = MSelectionMask(MSelectionMask::kSelectJoints);
        lines->setSelectionMask(mask);
        drawState.displayTypeChanged = false;
    }
}
