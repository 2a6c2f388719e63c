/*
 * Implements the wire-sphere override shared by the joint and bone-CV shapes, with a Style
 * choosing item names, snap colour, default radius and whether axes exist. The constructor
 * registers the override under its node, and the destructor removes only its own entry.
 * requiresUpdate resolves the DAG path lazily and raises every flag when the container is empty;
 * otherwise it defers to drawStateChanged. update creates any missing render items from the shared
 * geometry, then applies each raised flag and clears it, reading a not-yet-known radius from the
 * plug during the matrix step.
 */
#include "plugin/drawing/WireSphereShapeSubSceneOverride.h"

#include "plugin/shell/ProcessFlags.h"

#include <maya/MFrameContext.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionMask.h>
#include <maya/MTransformationMatrix.h>

using namespace MHWRender;

namespace {

// The bounds of the unit sphere before scaling; the axes span from the origin to 1 on each axis.
const MBoundingBox kUnitBox(MPoint(-1.0, -1.0, -1.0), MPoint(1.0, 1.0, 1.0));
const MBoundingBox kAxesBox(MPoint(0.0, 0.0, 0.0), MPoint(1.0, 1.0, 1.0));

}  // namespace

WireSphereShapeSubSceneOverride::WireSphereShapeSubSceneOverride(const MObject& obj, const Style& style,
                                                                 const MObject& radiusAttribute)
    : MPxSubSceneOverride(obj), node(obj), radius(style.defaultRadius), style_(style),
      radiusAttribute_(radiusAttribute)
{
    registerShapeOverride(node, this);
}

WireSphereShapeSubSceneOverride::~WireSphereShapeSubSceneOverride() { unregisterShapeOverride(node, this); }

DrawAPI WireSphereShapeSubSceneOverride::supportedDrawAPIs() const { return kAllDevices; }
bool WireSphereShapeSubSceneOverride::furtherUpdateRequired(const MFrameContext&) { return false; }
bool WireSphereShapeSubSceneOverride::areUIDrawablesDirty() const { return false; }
bool WireSphereShapeSubSceneOverride::hasUIDrawables() const { return false; }

void WireSphereShapeSubSceneOverride::pushRadius(double value)
{
    radius = value;
    radiusKnown = true;
    // Raising the matrix flag makes the next update rebuild the item matrices with the new radius.
    drawState.matrixChanged = true;
}

void WireSphereShapeSubSceneOverride::forgetRadius()
{
    // The default only lasts until the next matrix update, which reads the plug because
    // radiusKnown is false.
    radius = style_.defaultRadius;
    radiusKnown = false;
    drawState.matrixChanged = true;
}

bool WireSphereShapeSubSceneOverride::requiresUpdate(const MSubSceneContainer& container,
                                                     const MFrameContext& frameContext) const
{
    // The path is resolved on the first call or once it becomes invalid; it is mutable because
    // this method is const.
    if (!path.isValid()) path = MDagPath::getAPathTo(node);
    // An empty container means no items exist yet, so every flag is raised and update builds and
    // applies everything.
    if (container.count() == 0) {
        markDrawStateDirty(drawState);
        return true;
    }
    return drawStateChanged(drawState, frameContext, path);
}

MRenderItem* WireSphereShapeSubSceneOverride::ensureItem(MSubSceneContainer& container, const char* name,
                                                         MGeometry::Primitive primitive, MShaderInstance* shader,
                                                         MVertexBufferArray* buffers, MIndexBuffer* indices,
                                                         const MBoundingBox& box)
{
    // An existing item is returned unchanged: shader and geometry are set only when the item is
    // created, and later changes are made by the caller.
    MRenderItem* item = container.find(name);
    if (item) return item;
    item = MRenderItem::Create(name, MRenderItem::DecorationItem, primitive);
    item->setDrawMode(MGeometry::kAll);
    item->depthPriority(MRenderItem::sActiveWireDepthPriority);
    item->setShader(shader);
    item->setWantSubSceneConsolidation(true);
    container.add(item);
    // Without shared geometry (no viewport at resource creation), the item is added with no
    // geometry.
    if (buffers && indices) setGeometryForRenderItem(*item, *buffers, *indices, &box);
    return item;
}

void WireSphereShapeSubSceneOverride::update(MSubSceneContainer& container, const MFrameContext& frameContext)
{
    // The shader is only used for a new item, and drawState.color may still be the default black
    // then; the colour step below sets the real one.
    MRenderItem* lines = ensureItem(container, style_.linesItem, MGeometry::kLines,
                                    getSolidColorShader(drawState.color), wireSphereBuffers(), wireSphereIndices(),
                                    kUnitBox);
    // The axes item exists only when the style names one; items[] can then hold null, which the
    // loops below skip.
    MRenderItem* axes = style_.axesItem ? ensureItem(container, style_.axesItem, MGeometry::kLines, getAxesShader(),
                                                     axesBuffers(), axesIndices(), kAxesBox)
                                        : nullptr;
    MRenderItem* snapPoint = ensureItem(container, style_.snapPointItem, MGeometry::kPoints,
                                        getSolidColorShader(style_.snapPointColor), snapPointBuffers(),
                                        snapPointIndices(), kUnitBox);
    MRenderItem* items[] = {lines, axes, snapPoint};

    if (drawState.matrixChanged) {
        drawState.matrix = path.inclusiveMatrix();
        if (!radiusKnown) {
            radius = MPlug(node, radiusAttribute_).asDouble();
            radiusKnown = true;
        }
        // A uniform radius scale is applied in local space before the shape's world matrix: a
        // radius of 2 turns the unit sphere into one of radius 2 round the shape's origin, while
        // the snap point stays at the centre.
        const double scale[3] = {radius, radius, radius};
        MTransformationMatrix scaling;
        scaling.setScale(scale, MSpace::kTransform);
        const MMatrix itemMatrix = scaling.asMatrix() * drawState.matrix;
        for (MRenderItem* item : items)
            if (item) item->setMatrix(&itemMatrix);
        drawState.matrixChanged = false;
    }
    if (drawState.colorChanged) {
        drawState.color = shapeDrawColor(path);
        lines->setShader(getSolidColorShader(drawState.color));
        drawState.colorChanged = false;
        // The rebind mode is recorded so that drawStateChanged can notice the next switch.
        drawState.rebindMode = getRebindMode();
    }
    if (drawState.visibilityChanged) {
        drawState.excluded = (frameContext.objectTypeExclusions() & kJointsExclusionBit) != 0;
        // While excluded, visibility is not read again, so the stored value is the last one seen
        // before exclusion.
        if (!drawState.excluded) drawState.visible = path.isVisible();
        const bool enabled = drawState.visible && !drawState.excluded;
        for (MRenderItem* item : items)
            if (item) item->enable(enabled);
        drawState.visibilityChanged = false;
    }
    if (drawState.displayTypeChanged) {
        MSelectionMask jointsMask;
        MSelectionMask snapMask;
        drawState.drawOverrideInfo = path.getDrawOverrideInfo();
        // Only the normal display type gets selection masks; any other display type leaves the
        // default masks in place on every item.
        if (drawState.drawOverrideInfo.fDisplayType == MDAGDrawOverrideInfo::kDisplayTypeNormal) {
            jointsMask = MSelectionMask(MSelectionMask::kSelectJoints);
            snapMask = MSelectionMask(MSelectionMask::kSelectJoints);
            // The snap point also takes point-snapping selection, in addition to joints.
            snapMask.addMask(MSelectionMask::kSelectPointsForGravity);
        }
        lines->setSelectionMask(jointsMask);
        if (axes) axes->setSelectionMask(jointsMask);
        snapPoint->setSelectionMask(snapMask);
        drawState.displayTypeChanged = false;
    }
}
