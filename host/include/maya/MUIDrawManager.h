#pragma once
// Host stand-in: what a tool context may draw through in Viewport 2.0 while it handles an
// event. Nothing is drawn through it here yet.
namespace MHWRender {

class MUIDrawManager {
public:
    MUIDrawManager() = default;
    MUIDrawManager(const MUIDrawManager&) = delete;
    MUIDrawManager& operator=(const MUIDrawManager&) = delete;
};

}  // namespace MHWRender
