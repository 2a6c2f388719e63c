#pragma once
// The bone shape in Viewport 2.0: a line strip through the world-space Bezier segments, built
// in buffers of its own, and the joint-chain radius as instances of the shared ring (three per
// segment). The override reads the shape's inputs itself on every requiresUpdate and rebuilds
// only what changed: the strip when a control point moves or the segment count changes, the
// ring instances when the segments, the radius or the ring switch change.
#include "plugin/drawing/ViewportResources.h"

#include "core/records.h"

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxSubSceneOverride.h>

#include <vector>

class TendrixBoneShapeSubSceneOverride : public MHWRender::MPxSubSceneOverride {
public:
    static MHWRender::MPxSubSceneOverride* creator(const MObject& obj);
    ~TendrixBoneShapeSubSceneOverride() override;

    MHWRender::DrawAPI supportedDrawAPIs() const override;
    bool requiresUpdate(const MHWRender::MSubSceneContainer& container,
                        const MHWRender::MFrameContext& frameContext) const override;
    void update(MHWRender::MSubSceneContainer& container, const MHWRender::MFrameContext& frameContext) override;
    bool furtherUpdateRequired(const MHWRender::MFrameContext& frameContext) override;
    bool areUIDrawablesDirty() const override;
    bool hasUIDrawables() const override;

    // Segments 0 .. n-1 of the shape's `beziers` plug, control points only.
    void readBeziersFromPlug(std::vector<C_CUBIC_BEZIER>& target) const;
    // Ten samples per segment and the end point into the own buffers, handed to the item.
    void buildBeziersLineStrip(MHWRender::MRenderItem& lineItem);

    mutable MDagPath path;
    MObject node;
    MHWRender::MVertexBuffer* positions = nullptr;
    MHWRender::MIndexBuffer* indices = nullptr;
    MHWRender::MVertexBufferArray* buffers = nullptr;
    mutable std::vector<C_CUBIC_BEZIER> beziers;
    std::vector<C_CUBIC_BEZIER> drawnBeziers;
    mutable double jointChainRadius = 0.0;
    mutable bool drawJointChainRadius = true;
    mutable bool beziersChanged = true;
    mutable bool ringsChanged = true;
    mutable ShapeDrawState drawState;

private:
    explicit TendrixBoneShapeSubSceneOverride(const MObject& obj);
};
