#pragma once
// Host stand-in: the context of one draw, with the state manager the draw runs under.
#include <maya/MFrameContext.h>
#include <maya/MStateManager.h>

namespace MHWRender {

class MDrawContext : public MFrameContext {
public:
    MDrawContext(MStateManager& stateManager, MUint64 exclusions = kExcludeNone)
        : MFrameContext(exclusions), stateManager_(&stateManager)
    {
    }

    MStateManager* getStateManager() const { return stateManager_; }

private:
    MStateManager* stateManager_;
};

}  // namespace MHWRender
