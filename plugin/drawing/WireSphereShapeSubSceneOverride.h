#pragma once
// The Viewport 2.0 drawing shared by the joint and bone-CV shapes: the shared wire sphere
// scaled by the shape's radius, a snap point at its centre, and (joint only) the axis lines.
// The radius is cached: a set value is pushed in by the shape, a connected one is read from
// the plug at the next matrix update.
#include "plugin/drawing/ViewportResources.h"

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxSubSceneOverride.h>
#include <maya/MString.h>

class WireSphereShapeSubSceneOverride : public MHWRender::MPxSubSceneOverride {
public:
    // What tells the two shapes apart.
    struct Style {
        const char* linesItem;
        const char* axesItem;  // null: no axis lines
        const char* snapPointItem;
        MColor snapPointColor;
        double defaultRadius;
    };

    ~WireSphereShapeSubSceneOverride() override;

    MHWRender::DrawAPI supportedDrawAPIs() const override;
    bool requiresUpdate(const MHWRender::MSubSceneContainer& container,
                        const MHWRender::MFrameContext& frameContext) const override;
    void update(MHWRender::MSubSceneContainer& container, const MHWRender::MFrameContext& frameContext) override;
    bool furtherUpdateRequired(const MHWRender::MFrameContext& frameContext) override;
    bool areUIDrawablesDirty() const override;
    bool hasUIDrawables() const override;

    // The radius pushed by the shape's internal-value setter, and its reset when the plug is
    // dirtied through a connection.
    void pushRadius(double value);
    void forgetRadius();

    mutable MDagPath path;
    MObject node;
    double radius;
    bool radiusKnown = false;
    mutable ShapeDrawState drawState;

protected:
    WireSphereShapeSubSceneOverride(const MObject& obj, const Style& style, const MObject& radiusAttribute);

private:
    MHWRender::MRenderItem* ensureItem(MHWRender::MSubSceneContainer& container, const char* name,
                                       MHWRender::MGeometry::Primitive primitive,
                                       MHWRender::MShaderInstance* shader, MHWRender::MVertexBufferArray* buffers,
                                       MHWRender::MIndexBuffer* indices, const MBoundingBox& box);

    const Style& style_;
    MObject radiusAttribute_;
};
