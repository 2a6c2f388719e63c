#pragma once
// What the shape overrides share, process-wide: the shape-to-override registry, constant
// geometry (wire sphere, axes, socket box, radius ring, snap point) built at plug-in load,
// solid-colour shaders cached per colour, the depth-test-off callbacks that make every shape
// draw over the scene, the shape draw colour, and the draw-state record with its change test.
#include <maya/MColor.h>
#include <maya/MDAGDrawOverrideInfo.h>
#include <maya/MDagPath.h>
#include <maya/MFrameContext.h>
#include <maya/MHWGeometry.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MShaderManager.h>

namespace MHWRender {
class MDrawContext;
class MPxSubSceneOverride;
class MRenderItemList;
}  // namespace MHWRender

// The state every shape override keeps for the shared change test. The four flags are
// sticky: drawStateChanged only sets them, the override's update clears each one after
// applying it.
struct ShapeDrawState {
    MMatrix matrix;
    MColor color{0.0f, 0.0f, 0.0f, 1.0f};
    bool visible = true;
    bool excluded = false;
    bool rebindMode = false;
    MDAGDrawOverrideInfo drawOverrideInfo;
    bool colorChanged = true;
    bool visibilityChanged = true;
    bool matrixChanged = true;
    bool displayTypeChanged = true;
};

// Bit of the frame context's object-type exclusions that hides joints, and so every shape.
constexpr MUint64 kJointsExclusionBit = 0x40;

// ---- Shape-to-override registry ----
void registerShapeOverride(const MObject& shape, MHWRender::MPxSubSceneOverride* drawer);
// Erases the shape's entry, whichever override it names (the shape is going).
void unregisterShapeOverride(const MObject& shape);
// Erases the shape's entry only while it names `drawer` (an override is going: a newer
// override registered for the same shape stays reachable).
void unregisterShapeOverride(const MObject& shape, const MHWRender::MPxSubSceneOverride* drawer);
MHWRender::MPxSubSceneOverride* findShapeOverride(const MObject& shape);

// ---- Shared resources: built at plug-in load (when a viewport is there), released at unload ----
void createSharedDrawResources();
void releaseSharedDrawResources();

MHWRender::MVertexBufferArray* wireSphereBuffers();
MHWRender::MIndexBuffer* wireSphereIndices();
MHWRender::MVertexBufferArray* axesBuffers();
MHWRender::MIndexBuffer* axesIndices();
MHWRender::MVertexBufferArray* socketBoxBuffers();
MHWRender::MIndexBuffer* socketBoxIndices();
MHWRender::MVertexBufferArray* radiusRingBuffers();
MHWRender::MIndexBuffer* radiusRingIndices();
MHWRender::MVertexBufferArray* snapPointBuffers();
MHWRender::MIndexBuffer* snapPointIndices();
MHWRender::MShaderInstance* getAxesShader();

// Three circles of `n` segments each (XY, YZ and XZ planes): 3n vertices and 3n segments.
void fillWireSphereBuffers(float (*vertices)[3], unsigned int (*pairs)[2], double radius, int n);

// The stock solid shader of the colour (alpha ignored), made once per colour; null without a
// shader manager.
MHWRender::MShaderInstance* getSolidColorShader(const MColor& color);
// Dark red for a dormant shape while rebind mode is on, else the host's wireframe colour.
MColor shapeDrawColor(const MDagPath& path);
// The host's shader manager; shows why when there is none.
const MHWRender::MShaderManager* getShaderManager();

void markDrawStateDirty(ShapeDrawState& state);
bool drawStateChanged(ShapeDrawState& state, const MHWRender::MFrameContext& frameContext, const MDagPath& path);

void disableDepthTestPreDraw(MHWRender::MDrawContext& context, const MHWRender::MRenderItemList& renderItemList,
                             MHWRender::MShaderInstance* shaderInstance);
void restoreDepthTestPostDraw(MHWRender::MDrawContext& context, const MHWRender::MRenderItemList& renderItemList,
                              MHWRender::MShaderInstance* shaderInstance);
