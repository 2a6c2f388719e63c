/*
 * Draws a bone in Viewport 2.0 from the Bezier segments on the shape's beziers plug.
 * requiresUpdate runs first: it reads the segments, radius and ring switch into mutable members,
 * and sets beziersChanged or ringsChanged when they differ from what was last drawn. update then
 * creates the two render items as needed and rebuilds the line strip in buffers of its own. It
 * also re-instances the shared ring geometry along the segments and applies the colour, visibility
 * and selection changes tracked in drawState.
 */
#include "plugin/drawing/TendrixBoneShapeSubSceneOverride.h"

#include "plugin/shell/ProcessFlags.h"
#include "plugin/drawing/TendrixBoneShape.h"

#include "core/bezier.h"
#include "core/vecmath.h"

#include <maya/MFrameContext.h>
#include <maya/MPlug.h>
#include <maya/MSelectionMask.h>

#include <new>

using namespace MHWRender;

namespace {

// Ten samples at steps of 0.1 cover t = 0 to 0.9 of each segment. The strip runs from segment k's
// t = 0.9 sample straight to segment k+1's t = 0 sample, and only the last segment's p4 is added
// at the end.
constexpr int kSamplesPerSegment = 10;
constexpr double kSampleStep = 0.1;
// Rings sit at t = 0, 1/3 and 2/3 of each segment, and none is placed at t = 1.
constexpr int kRingsPerSegment = 3;
constexpr double kRingStep = 0.3333333333333333;

// Row k lists the X, Y and Z children of control point k+1, in the same order as controlPoints and
// the p1..p4 fields.
const MObject* const controlPointChildren[4][3] = {
    {&TendrixBoneShape::controlPoint1X, &TendrixBoneShape::controlPoint1Y, &TendrixBoneShape::controlPoint1Z},
    {&TendrixBoneShape::controlPoint2X, &TendrixBoneShape::controlPoint2Y, &TendrixBoneShape::controlPoint2Z},
    {&TendrixBoneShape::controlPoint3X, &TendrixBoneShape::controlPoint3Y, &TendrixBoneShape::controlPoint3Z},
    {&TendrixBoneShape::controlPoint4X, &TendrixBoneShape::controlPoint4Y, &TendrixBoneShape::controlPoint4Z}};
const MObject* const controlPoints[4] = {&TendrixBoneShape::controlPoint1, &TendrixBoneShape::controlPoint2,
                                         &TendrixBoneShape::controlPoint3, &TendrixBoneShape::controlPoint4};

// Maps index 0..3 to p1..p4, so k must stay in that range.
C_POINT* controlPoint(C_CUBIC_BEZIER& b, int k)
{
    C_POINT* points[4] = {&b.p1, &b.p2, &b.p3, &b.p4};
    return points[k];
}

// Segments count as the same only when the counts match and every control point passes
// points_equal. A changed count alone is enough to trigger a rebuild.
bool sameSegments(const std::vector<C_CUBIC_BEZIER>& a, const std::vector<C_CUBIC_BEZIER>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!points_equal(&a[i].p1, &b[i].p1) || !points_equal(&a[i].p2, &b[i].p2) ||
            !points_equal(&a[i].p3, &b[i].p3) || !points_equal(&a[i].p4, &b[i].p4))
            return false;
    }
    return true;
}

// Every item made here is a line-strip decoration drawn in all display modes, coloured through the
// shared solid-colour shader.
MRenderItem* createItem(const MString& name, const MColor& color)
{
    MRenderItem* item = MRenderItem::Create(name, MRenderItem::DecorationItem, MGeometry::kLineStrip);
    item->setDrawMode(MGeometry::kAll);
    item->depthPriority(MRenderItem::sActiveWireDepthPriority);
    item->setShader(getSolidColorShader(color));
    return item;
}

// Narrows a point to the three floats per vertex that the position buffer holds.
void storeFloats(float* out, const C_POINT& p)
{
    out[0] = static_cast<float>(p.x);
    out[1] = static_cast<float>(p.y);
    out[2] = static_cast<float>(p.z);
}

}  // namespace

MPxSubSceneOverride* TendrixBoneShapeSubSceneOverride::creator(const MObject& obj)
{
    // Returns null instead of throwing when allocation fails.
    return new (std::nothrow) TendrixBoneShapeSubSceneOverride(obj);
}

TendrixBoneShapeSubSceneOverride::TendrixBoneShapeSubSceneOverride(const MObject& obj)
    : MPxSubSceneOverride(obj), node(obj)
{
    // Registering lets the shape find this override by its node.
    registerShapeOverride(node, this);
}

TendrixBoneShapeSubSceneOverride::~TendrixBoneShapeSubSceneOverride()
{
    // The buffers are only made in the first update, so they may still be null here, and delete on
    // null does nothing.
    delete buffers;
    delete positions;
    delete indices;
    unregisterShapeOverride(node, this);
}

DrawAPI TendrixBoneShapeSubSceneOverride::supportedDrawAPIs() const { return kAllDevices; }
bool TendrixBoneShapeSubSceneOverride::furtherUpdateRequired(const MFrameContext&) { return false; }
bool TendrixBoneShapeSubSceneOverride::areUIDrawablesDirty() const { return false; }
bool TendrixBoneShapeSubSceneOverride::hasUIDrawables() const { return false; }

void TendrixBoneShapeSubSceneOverride::readBeziersFromPlug(std::vector<C_CUBIC_BEZIER>& target) const
{
    const MPlug array(node, TendrixBoneShape::beziers);
    const unsigned int n = array.numElements();
    target.resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        const MPlug element = array.elementByLogicalIndex(i);
        init_bezier(&target[i]);
        for (int k = 0; k < 4; ++k) {
            const MPlug point = element.child(*controlPoints[k]);
            set_point(controlPoint(target[i], k), point.child(*controlPointChildren[k][0]).asDouble(),
                      point.child(*controlPointChildren[k][1]).asDouble(),
                      point.child(*controlPointChildren[k][2]).asDouble());
        }
    }
}

bool TendrixBoneShapeSubSceneOverride::requiresUpdate(const MSubSceneContainer& container,
                                                      const MFrameContext& frameContext) const
{
    // requiresUpdate is const, so the path and the values it reads go into mutable members. The
    // path is looked up again only when it stops being valid.
    if (!path.isValid()) path = MDagPath::getAPathTo(node);
    readBeziersFromPlug(beziers);
    const double radius = MPlug(node, TendrixBoneShape::jointChainRadius).asDouble();
    const bool rings = MPlug(node, TendrixBoneShape::drawJointChainRadius).asBool();

    // An empty container means no item exists yet. Everything is marked for building, and the
    // current radius and switch are recorded as the drawn ones.
    if (container.count() == 0) {
        beziersChanged = true;
        ringsChanged = true;
        jointChainRadius = radius;
        drawJointChainRadius = rings;
        markDrawStateDirty(drawState);
        return true;
    }
    // drawnBeziers holds what the strip was last built from, so any change in count or position
    // schedules a rebuild.
    if (!sameSegments(beziers, drawnBeziers)) beziersChanged = true;
    if (radius != jointChainRadius || rings != drawJointChainRadius) {
        ringsChanged = true;
        jointChainRadius = radius;
        drawJointChainRadius = rings;
    }
    // A draw-state change alone is also enough to ask for an update.
    const bool stateChanged = drawStateChanged(drawState, frameContext, path);
    return stateChanged || beziersChanged || ringsChanged;
}

void TendrixBoneShapeSubSceneOverride::buildBeziersLineStrip(MRenderItem& lineItem)
{
    // At least one segment is needed, since the last vertex comes from beziers[n - 1], and update
    // only calls this when n > 0. For n = 3, m = 31: vertices 0..29 are samples and vertex 30 is
    // the third segment's p4.
    const unsigned int n = static_cast<unsigned int>(beziers.size());
    const unsigned int m = n * kSamplesPerSegment + 1;
    // Both buffers are acquired write-only at size m, since every vertex and index is written
    // below.
    float* vertices = static_cast<float*>(positions->acquire(m, true));
    unsigned int* order = static_cast<unsigned int*>(indices->acquire(m, true));
    for (unsigned int k = 0; k < n; ++k) {
        for (int l = 0; l < kSamplesPerSegment; ++l) {
            const unsigned int v = k * kSamplesPerSegment + l;
            C_POINT p;
            get_bezier_point(&p, &beziers[k], l * kSampleStep);
            storeFloats(&vertices[3 * v], p);
            // Indices run 0..m-1 in order, so the strip visits the samples as they were generated.
            order[v] = v;
        }
    }
    storeFloats(&vertices[3 * (m - 1)], beziers[n - 1].p4);
    order[m - 1] = m - 1;
    // Both buffers are committed before setGeometryForRenderItem hands them to the item.
    positions->commit(vertices);
    indices->commit(order);
    setGeometryForRenderItem(lineItem, *buffers, *indices, nullptr);
    // Recording the drawn segments settles the change that requiresUpdate detected.
    beziersChanged = false;
    drawnBeziers = beziers;
}

void TendrixBoneShapeSubSceneOverride::update(MSubSceneContainer& container, const MFrameContext& frameContext)
{
    // Works from the segments read by the last requiresUpdate.
    const size_t n = beziers.size();

    MRenderItem* lines = container.find(TendrixBoneShape::beziersLinesItemName);
    if (!lines) {
        // The item gets an identity matrix because the vertex positions are used as they are.
        lines = createItem(TendrixBoneShape::beziersLinesItemName, drawState.color);
        const MMatrix identity;
        lines->setMatrix(&identity);
        container.add(lines);
    }
    // The buffers are made on the first update and reused after that: buffers holds positions
    // under the name "positions", and indices is passed beside it.
    if (!positions || !indices) {
        positions = new MVertexBuffer(MVertexBufferDescriptor("", MGeometry::kPosition, MGeometry::kFloat, 3));
        indices = new MIndexBuffer(MGeometry::kUnsignedInt32);
        buffers = new MVertexBufferArray();
        buffers->addBuffer("positions", positions);
    }
    // A new strip forces ringsChanged, because the rings must follow the segments. With no
    // segments neither flag is cleared, so both stay set until segments arrive.
    if (beziersChanged && n > 0) {
        ringsChanged = true;
        buildBeziersLineStrip(*lines);
    }

    MRenderItem* ring = container.find(TendrixBoneShape::radiusIndicatorItemName);
    if (ringsChanged && n > 0) {
        // An existing ring item keeps its geometry and only loses its instances. A new one gets
        // the shared ring geometry when it exists, and forces a visibility pass so it is enabled
        // or disabled like the strip.
        if (drawJointChainRadius) {
            if (ring) {
                removeAllInstances(*ring);
            } else {
                ring = createItem(TendrixBoneShape::radiusIndicatorItemName, drawState.color);
                container.add(ring);
                if (radiusRingBuffers() && radiusRingIndices())
                    setGeometryForRenderItem(*ring, *radiusRingBuffers(), *radiusRingIndices(), nullptr);
                drawState.visibilityChanged = true;
            }
            // There is one instance per ring position, so 3 segments give 9 instances, each from
            // radiusRingMatrix at t = 0, 1/3 or 2/3 with the current radius.
            for (size_t i = 0; i < n; ++i)
                for (int j = 0; j < kRingsPerSegment; ++j)
                    addInstanceTransform(*ring, radiusRingMatrix(beziers[i], j * kRingStep, jointChainRadius));
        } else if (ring) {
            container.remove(TendrixBoneShape::radiusIndicatorItemName);
            ring = nullptr;
        }
        ringsChanged = false;
    }

    // The colour is read from the path and applied to both items through one shader, and the
    // rebind mode is stored with it.
    if (drawState.colorChanged) {
        drawState.color = shapeDrawColor(path);
        MShaderInstance* shader = getSolidColorShader(drawState.color);
        lines->setShader(shader);
        if (ring) ring->setShader(shader);
        drawState.colorChanged = false;
        drawState.rebindMode = getRebindMode();
    }
    if (drawState.visibilityChanged) {
        // visible is refreshed only while joints are not excluded, so an excluded shape is
        // disabled whatever its last visibility was.
        drawState.excluded = (frameContext.objectTypeExclusions() & kJointsExclusionBit) != 0;
        if (!drawState.excluded) drawState.visible = path.isVisible();
        const bool enabled = drawState.visible && !drawState.excluded;
        lines->enable(enabled);
        if (ring) ring->enable(enabled);
        drawState.visibilityChanged = false;
    }
    if (drawState.displayTypeChanged) {
        MSelectionMask mask;
        drawState.drawOverrideInfo = path.getDrawOverrideInfo();
        // Only the normal display type makes the items selectable as joints, and other types keep
        // the default-constructed mask.
        if (drawState.drawOverrideInfo.fDisplayType == MDAGDrawOverrideInfo::kDisplayTypeNormal)
            mask = MSelectionMask(MSelectionMask::kSelectJoints);
        lines->setSelectionMask(mask);
        if (ring) ring->setSelectionMask(mask);
        drawState.displayTypeChanged = false;
    }
    // Both items are placed in world space: the shape's own matrix plays no part.
    drawState.matrixChanged = false;
}
