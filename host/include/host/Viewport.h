#pragma once
// Host stand-in: the viewport as tests drive it. The renderer exists, and has a draw API and
// a shader manager, as set here (all on when a session starts). A frame gives every DAG shape
// whose node type carries a registered "drawdb/subscene/..." classification its override
// (made once per node, destroyed when the node goes, its classification is deregistered or
// the session ends), asks it requiresUpdate and calls update when it answers true, then
// draws every enabled item: the item's shader callbacks run around its draw, and the draw is
// recorded with its vertices placed in the world.
#include <maya/MColor.h>
#include <maya/MFrameContext.h>
#include <maya/MHWGeometry.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPxSubSceneOverride.h>
#include <maya/MSelectionMask.h>
#include <maya/MStateManager.h>
#include <maya/MViewport2Renderer.h>

#include <cstddef>
#include <string>
#include <vector>

namespace host {
namespace viewport {

// ---- Host state (reset by every session start) ----
void setRendererAvailable(bool available);
void setDrawAPI(MHWRender::DrawAPI api);
void setShaderManagerAvailable(bool available);
// What the frame context's objectTypeExclusions answers.
void setObjectTypeExclusions(MUint64 exclusions);
// A node's display status (dormant unless set).
void setDisplayStatus(const MObject& node, MHWRender::DisplayStatus status);
// The wireframe colour of a display status (see host/README.md for the defaults).
void setWireframeColor(MHWRender::DisplayStatus status, const MColor& color);

// ---- Frames ----
struct DrawnItem {
    std::string node;  // the shape's name
    std::string name;  // the item's name
    MHWRender::MGeometry::Primitive primitive;
    MHWRender::MShaderInstance* shader;
    bool depthTest;  // the depth test during the draw (after the pre-draw callback)
    MSelectionMask selectionMask;
    // Vertices in index order, placed by the item matrix (once per instance when the item
    // has instances).
    std::vector<MPoint> points;
    // How many of the points each placement gave, in order (one entry without instances).
    std::vector<std::size_t> placementSizes;
    // Per-vertex colours of the "colors" stream, in the same order (empty without one).
    std::vector<MColor> colors;
};

struct FrameReport {
    std::size_t updates = 0;  // overrides whose update ran
    std::vector<DrawnItem> drawn;
};

FrameReport drawFrame();

// The override that draws the node and its items (null when it has none).
MHWRender::MPxSubSceneOverride* overrideFor(const MObject& node);
const MHWRender::MSubSceneContainer* containerFor(const MObject& node);
std::size_t liveOverrideCount();
// Whether the node's override draws it in this viewport (a renderer with a draw API the
// override supports); the renderer leaves such nodes out of legacy drawing.
bool drawnByOverride(const MObject& node);
// The frame context's object-type exclusions.
MUint64 objectTypeExclusions();

// ---- Resource counts (leaks show here) ----
std::size_t liveShaderInstances();
std::size_t liveVertexBuffers();
std::size_t liveIndexBuffers();
std::size_t liveDepthStencilStates();
// The depth-stencil state current in the frame's state manager, outside any draw.
const MHWRender::MDepthStencilState* currentDepthStencilState();

// Destroys every override and resets the state above.
void resetViewport();

}  // namespace viewport
}  // namespace host
