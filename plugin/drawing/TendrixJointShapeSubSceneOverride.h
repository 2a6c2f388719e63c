/*
 * Declares the joint override, a wire-sphere override whose private constructor leaves creator as
 * the public way to build it.
 */
#pragma once
// Viewport 2.0 drawing of TendrixJointShape.
#include "plugin/drawing/WireSphereShapeSubSceneOverride.h"

class TendrixJointShapeSubSceneOverride : public WireSphereShapeSubSceneOverride {
public:
    static MHWRender::MPxSubSceneOverride* creator(const MObject& obj);

private:
    explicit TendrixJointShapeSubSceneOverride(const MObject& obj);
};
