/*
 * Builds the joint's Viewport 2.0 override as a WireSphereShapeSubSceneOverride with a style that
 * names an axes item. The style's last value equals the radius attribute's 0.5 default.
 */
#include "plugin/drawing/TendrixJointShapeSubSceneOverride.h"

#include "plugin/drawing/TendrixJointShape.h"

#include <new>

namespace {

const WireSphereShapeSubSceneOverride::Style kJointStyle = {
    "TendrixJointShapeLines", "TendrixJointShapeAxes", "TendrixJointSnapPoint", MColor(1.0f, 0.0f, 0.0f, 1.0f), 0.5};

}  // namespace

MHWRender::MPxSubSceneOverride* TendrixJointShapeSubSceneOverride::creator(const MObject& obj)
{
    // Yields null rather than throwing if allocation fails.
    return new (std::nothrow) TendrixJointShapeSubSceneOverride(obj);
}

TendrixJointShapeSubSceneOverride::TendrixJointShapeSubSceneOverride(const MObject& obj)
    : WireSphereShapeSubSceneOverride(obj, kJointStyle, TendrixJointShape::radius)
{
}
