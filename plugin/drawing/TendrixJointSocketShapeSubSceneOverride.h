#pragma once
// Viewport 2.0 drawing of TendrixJointSocketShape: the shared socket box, scaled to half the
// shape's size and turned so that its open side faces along the bone axis. Size and axis are
// cached: set values are pushed in by the shape, connected ones are read from the plugs at
// the next matrix update.
#include "plugin/drawing/ViewportResources.h"

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPxSubSceneOverride.h>

class TendrixJointSocketShapeSubSceneOverride : public MHWRender::MPxSubSceneOverride {
public:
    static MHWRender::MPxSubSceneOverride* creator(const MObject& obj);
    ~TendrixJointSocketShapeSubSceneOverride() override;

    MHWRender::DrawAPI supportedDrawAPIs() const override;
    bool requiresUpdate(const MHWRender::MSubSceneContainer& container,
                        const MHWRender::MFrameContext& frameContext) const override;
    void update(MHWRender::MSubSceneContainer& container, const MHWRender::MFrameContext& frameContext) override;
    bool furtherUpdateRequired(const MHWRender::MFrameContext& frameContext) override;
    bool areUIDrawablesDirty() const override;
    bool hasUIDrawables() const override;

    void pushSize(double value);
    void pushBoneAxis(short value);
    void forgetSize();
    void forgetBoneAxis();

    mutable MDagPath path;
    MObject node;
    double size = 2.0;
    bool sizeKnown = false;
    int boneAxis = 0;
    bool boneAxisKnown = false;
    mutable ShapeDrawState drawState;

private:
    explicit TendrixJointSocketShapeSubSceneOverride(const MObject& obj);
};
