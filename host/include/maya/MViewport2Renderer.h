#pragma once
// Host stand-in: the Viewport 2.0 renderer, reached through MRenderer::theRenderer(). It
// answers null while the host runs without a viewport (see <host/Viewport.h>).
#include <maya/MStatus.h>

namespace MHWRender {

class MShaderManager;

enum DrawAPI {
    kNone = 0,
    kOpenGL = 1 << 0,
    kDirectX11 = 1 << 1,
    kOpenGLCoreProfile = 1 << 2,
    kAllDevices = kOpenGL | kDirectX11 | kOpenGLCoreProfile
};

class MRenderer {
public:
    static MRenderer* theRenderer(bool initializeRenderer = true);

    DrawAPI drawAPI() const;
    const MShaderManager* getShaderManager() const;

private:
    MRenderer() = default;
    friend struct RendererAccess;
};

}  // namespace MHWRender
