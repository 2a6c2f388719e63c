/*
 * Builds the bone CV's Viewport 2.0 override as a WireSphereShapeSubSceneOverride given its style
 * and the shape's radius attribute. The style's last value equals that attribute's 0.3 default.
 */
#include "plugin/drawing/TendrixBoneCVShapeSubSceneOverride.h"

#include "plugin/drawing/TendrixBoneCVShape.h"

#include <new>

namespace {

// The bone CV has no axis lines in Viewport 2.0.
const WireSphereShapeSubSceneOverride::Style kBoneCVStyle = {
    "TendrixBoneCVShapeLines", nullptr, "TendrixBoneCVSnapPoint", MColor(0.0f, 0.0f, 0.0f, 1.0f), 0.3};

}  // namespace

MHWRender::MPxSubSceneOverride* TendrixBoneCVShapeSubSceneOverride::creator(const MObject& obj)
{
    // On allocation failure this returns null rather than throwing.
    return new (std::nothrow) TendrixBoneCVShapeSubSceneOverride(obj);
}

TendrixBoneCVShapeSubSceneOverride::TendrixBoneCVShapeSubSceneOverride(const MObject& obj)
    : WireSphereShapeSubSceneOverride(obj, kBoneCVStyle, TendrixBoneCVShape::radius)
{
}
