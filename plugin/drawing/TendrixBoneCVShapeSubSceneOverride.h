/*
 * Declares the bone CV override, whose private constructor leaves creator as the public way to
 * build one.
 */
#pragma once
// Viewport 2.0 drawing of TendrixBoneCVShape.
#include "plugin/drawing/WireSphereShapeSubSceneOverride.h"

class TendrixBoneCVShapeSubSceneOverride : public WireSphereShapeSubSceneOverride {
public:
    static MHWRender::MPxSubSceneOverride* creator(const MObject& obj);

private:
    explicit TendrixBoneCVShapeSubSceneOverride(const MObject& obj);
};
