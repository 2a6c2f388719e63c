#pragma once
// Host stand-in: the Viewport 2.0 frame being drawn, as handed to tool contexts and draw
// code: what it tells about the view, such as the object types it hides.
#include <cstdint>

typedef std::uint64_t MUint64;

namespace MHWRender {

class MFrameContext {
public:
    // Object types the view hides (bits of objectTypeExclusions).
    enum ObjectTypeExclusions : MUint64 {
        kExcludeNone = 0,
        kExcludeNurbsCurves = 1 << 0,
        kExcludeNurbsSurfaces = 1 << 1,
        kExcludeMeshes = 1 << 2,
        kExcludePlanes = 1 << 3,
        kExcludeLights = 1 << 4,
        kExcludeCameras = 1 << 5,
        kExcludeJoints = 1 << 6,
        kExcludeIkHandles = 1 << 7,
        kExcludeLocators = 1 << 12
    };

    explicit MFrameContext(MUint64 exclusions = kExcludeNone) : exclusions_(exclusions) {}
    virtual ~MFrameContext() = default;
    MFrameContext(const MFrameContext&) = delete;
    MFrameContext& operator=(const MFrameContext&) = delete;

    MUint64 objectTypeExclusions() const { return exclusions_; }

private:
    MUint64 exclusions_;
};

}  // namespace MHWRender
