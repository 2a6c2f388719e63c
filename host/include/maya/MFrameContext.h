#pragma once
// Host stand-in: the Viewport 2.0 frame being drawn, as handed to tool contexts and draw
// code.
namespace MHWRender {

class MFrameContext {
public:
    MFrameContext() = default;
    virtual ~MFrameContext() = default;
    MFrameContext(const MFrameContext&) = delete;
    MFrameContext& operator=(const MFrameContext&) = delete;
};

}  // namespace MHWRender
