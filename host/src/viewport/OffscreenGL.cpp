// The renderer's off-screen OpenGL context (OSMesa) and its entry points.
#include "viewport/OffscreenGL.h"

#include <GL/osmesa.h>

#include <atomic>

namespace host {
namespace gl {

namespace {

// Depth bits asked of OSMesa for the context; the stencil and accumulation sizes are given as
// zero, so the renderer works with colour and depth only.
constexpr GLint kDepthBits = 24;

// The one state of the process, reached through process(): the context is made on the first frame
// that needs it and kept for later frames, and `loaded` records that the entry points were taken
// once.
struct Context {
    OSMesaContext context = nullptr;
    Functions functions;
    bool loaded = false;
    // What was current when the frame began.
    OSMesaContext previous = nullptr;
    void* previousPixels = nullptr;
    GLint previousWidth = 0;
    GLint previousHeight = 0;
};

// A function-local static, so the state is built on first use.
Context& process()
{
    static Context c;
    return c;
}

// Set by failNextContext and read with exchange in beginFrame, so one request fails exactly one
// frame.
std::atomic<bool> failNext{false};

// Every entry point from OSMesa's own table; false names the first one it does not have.
bool load(Functions& f, std::string* missing)
{
// Expanded once per entry of HOST_GL_FUNCTIONS: looks the name up in OSMesa, casts the result to
// that entry's pointer type and stops at the first name it cannot find.
#define HOST_GL_LOAD(name, result, arguments)                                           \
    f.name = reinterpret_cast<result(*) arguments>(OSMesaGetProcAddress(#name));        \
    if (!f.name) {                                                                      \
        *missing = #name;                                                               \
        return false;                                                                   \
    }
    HOST_GL_FUNCTIONS(HOST_GL_LOAD)
#undef HOST_GL_LOAD
    return true;
}

}  // namespace

void failNextContext() { failNext = true; }

const Functions* beginFrame(unsigned char* pixels, int width, int height, std::string* error)
{
    Context& c = process();
    // Checked before OSMesa is touched, so an injected failure neither makes nor switches a
    // context and needs no endFrame.
    if (failNext.exchange(false)) {
        *error = "OSMesa could not create an off-screen OpenGL context";
        return nullptr;
    }
    if (!c.context) {
        c.context = OSMesaCreateContextExt(OSMESA_RGBA, kDepthBits, 0, 0, nullptr);
        if (!c.context) {
            *error = "OSMesa could not create an off-screen OpenGL context";
            return nullptr;
        }
    }
    // Saves the context current on entry, with its buffer and size, for endFrame; our own context
    // counts as none, and a previous one whose buffer cannot be read is dropped, so endFrame then
    // releases instead of restoring.
    c.previous = OSMesaGetCurrentContext();
    if (c.previous == c.context) c.previous = nullptr;
    if (c.previous) {
        GLint format = 0;
        if (!OSMesaGetColorBuffer(c.previous, &c.previousWidth, &c.previousHeight, &format, &c.previousPixels))
            c.previous = nullptr;
    }
    // previous is already recorded here, so endFrame on this failure restores what the caller had
    // current.
    if (!OSMesaMakeCurrent(c.context, pixels, GL_UNSIGNED_BYTE, width, height)) {
        *error = "OSMesa could not make its context current on a " + std::to_string(width) + " x " +
                 std::to_string(height) + " image";
        endFrame();
        return nullptr;
    }
    // A Y_UP of 0 puts row 0 at the top, the top-row-first order the caller's pixels use.
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    // Looked up once, on the first frame that gets this far; a failure leaves loaded false, so the
    // next frame looks them up again.
    if (!c.loaded) {
        std::string missing;
        if (!load(c.functions, &missing)) {
            *error = "OSMesa has no OpenGL entry point " + missing;
            endFrame();
            return nullptr;
        }
        c.loaded = true;
    }
    return &c.functions;
}

// Restores the context beginFrame saved, or makes none current when there was none; clearing
// previous means a second call only releases.
void endFrame()
{
    Context& c = process();
    if (c.previous) {
        OSMesaMakeCurrent(c.previous, c.previousPixels, GL_UNSIGNED_BYTE, c.previousWidth, c.previousHeight);
    } else {
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    }
    c.previous = nullptr;
}

}  // namespace gl
}  // namespace host
