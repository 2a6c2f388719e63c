#pragma once
// Host stand-in: the renderer as tests, commands and tools drive it. A frame is drawn with
// OpenGL in an off-screen Mesa (OSMesa) context from a camera into an RGBA image: the scene's
// meshes shaded, every render item the viewport's frame driver collects, and the legacy draw
// of locator shapes that no sub-scene override draws. Cameras are `camera` shapes below a
// transform; every scene has the default cameras persp, top, front and side.
#include <maya/MColor.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {
namespace render {

// What every frame is cleared to (the legacy view's background colour).
MColor backgroundColor();

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // top row first, 4 bytes a pixel

    // The pixel's colour, each channel 0 to 1.
    MColor at(int x, int y) const;
};

struct FrameOptions {
    int width = 640;
    int height = 480;
    std::string camera = "persp";  // a camera shape or a transform above one
    bool wireframeOnShaded = false;
};

// Sizes a frame may have on a side.
constexpr int kMinImageSide = 1;
constexpr int kMaxImageSide = 8192;

// Draws one frame. Fails, with the reason in the status text and nothing drawn, on a size
// out of range, a name that is no camera, an OpenGL context OSMesa cannot make, or a scene
// with nothing to draw.
MStatus renderFrame(const FrameOptions& options, Image& image);

// Where a world point lands in a frame of the camera: pixel coordinates from the top left
// corner (x right, y down); false when the camera is unknown or the point lies behind it.
bool project(const std::string& camera, const MPoint& world, int width, int height, double& x, double& y);

// Moves the camera along its view (and sets an orthographic camera's width) so that the
// named objects, or everything drawn when none are named, fill the film gate. A transform
// stands for the shapes below it.
MStatus viewFit(const std::string& camera, const std::vector<std::string>& objects = {}, double fitFactor = 1.0);

// Writes the image as a PNG into a temporary file beside the path, checking every write,
// the flush to the disk and the close, and renames it into place only then: on failure the
// status says "could not write <path>: <reason>", the temporary file is removed and a picture
// already at the path is left as it was.
MStatus writePng(const Image& image, const std::string& path);

// The steps of writing a picture file a test can make fail.
enum class ImageWriteStep { kNone, kWrite, kFlush, kClose };
// Makes that step of the next picture write fail with the error number given (for tests, as
// a full disk would: ENOSPC).
void failNextImageWrite(ImageWriteStep step, int error);

// Makes the next context creation fail, as when OSMesa cannot make one (for tests).
void failNextContext();

}  // namespace render
}  // namespace host
