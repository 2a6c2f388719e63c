/*
 * Sub-scene override base: the given object is ignored, nothing is kept.
 */
#include <maya/MPxSubSceneOverride.h>

namespace MHWRender {

MPxSubSceneOverride::MPxSubSceneOverride(const MObject&) {}
MPxSubSceneOverride::~MPxSubSceneOverride() = default;

}  // namespace MHWRender
