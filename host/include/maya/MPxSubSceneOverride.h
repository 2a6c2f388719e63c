#pragma once
// Host stand-in: base class of the viewport's sub-scene overrides, one per drawn object.
#include <maya/MObject.h>

namespace MHWRender {

class MPxSubSceneOverride {
public:
    explicit MPxSubSceneOverride(const MObject& obj);
    virtual ~MPxSubSceneOverride();

    MPxSubSceneOverride(const MPxSubSceneOverride&) = delete;
    MPxSubSceneOverride& operator=(const MPxSubSceneOverride&) = delete;
};

}  // namespace MHWRender
