/*
 * Keeps the drawing resources that every shape override shares for the whole process.
 * createSharedDrawResources builds constant line and point geometry once, the accessors hand it
 * out, and releaseSharedDrawResources deletes it. Solid-colour shaders are made on first request
 * and cached per RGB. Every stock shader here is fetched with the pre- and post-draw callbacks,
 * which swap the draw context's depth-stencil state for a depth-test-off state and then put the
 * previous one back. Overrides register themselves per shape in a locked map, and drawStateChanged
 * compares each frame with an override's ShapeDrawState to raise its sticky flags.
 */
#include "plugin/drawing/ViewportResources.h"

#include "plugin/shell/ProcessFlags.h"

#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MGlobal.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MObjectHandle.h>
#include <maya/MStateManager.h>
#include <maya/MViewport2Renderer.h>

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

using namespace MHWRender;

namespace {

// A full turn in radians, used to space circle vertices evenly.
constexpr double kTwoPi = 6.283185307179586;
constexpr int kWireSphereSegments = 12;
// There is one circle per plane, so three times the segment count; each vertex also starts one
// line segment, so the pair count is the same.
constexpr int kWireSphereVertices = 3 * kWireSphereSegments;
constexpr int kRadiusRingVertices = 16;
constexpr MShaderManager::MStockShader kSolidShader = MShaderManager::k3dSolidShader;
constexpr MShaderManager::MStockShader kColorStreamSolidShader = MShaderManager::k3dCPVSolidShader;
// shapeDrawColor returns this for dormant shapes while rebind mode is on.
const MColor kRebindDormantColor(0.66f, 0.0f, 0.0f, 1.0f);

// Hashes by the node behind the MObject through MObjectHandle, so two MObject copies of one node
// land in the same bucket; key equality is MObject's own operator==.
struct ObjectHash {
    size_t operator()(const MObject& object) const { return MObjectHandle(object).hashCode(); }
};

// Maps each shape node to the override currently drawing it; each of the four registry functions
// takes registryMutex.
std::unordered_map<MObject, MPxSubSceneOverride*, ObjectHash> shapeOverrideRegistry;
std::mutex registryMutex;

// Orders colours by red, then green, then blue, ignoring alpha, so colours that differ only in
// alpha share one cache entry; for example (0.5, 0.2, 0.9) sorts before (0.5, 0.3, 0.0) because
// red ties and 0.2 < 0.3.
struct ColorLess {
    bool operator()(const MColor& a, const MColor& b) const
    {
        if (a.r != b.r) return a.r < b.r;
        if (a.g != b.g) return a.g < b.g;
        return a.b < b.b;
    }
};

// Holds one shader per RGB, kept here until releaseSharedDrawResources gives each one back to the
// shader manager.
std::map<MColor, MShaderInstance*, ColorLess> solidColorShaderCache;
std::mutex shaderCacheMutex;

// One constant geometry: its streams, their array and its indices.
struct SharedGeometry {
    // All four pointers are null until built and again after releaseGeometry, and the accessors
    // return them as they are, so callers can get null when no viewport existed at creation.
    MVertexBuffer* positions = nullptr;
    MVertexBuffer* colors = nullptr;
    MIndexBuffer* indices = nullptr;
    MVertexBufferArray* buffers = nullptr;
};

SharedGeometry wireSphereGeometry;
SharedGeometry axesGeometry;
SharedGeometry socketBoxGeometry;
SharedGeometry radiusRingGeometry;
SharedGeometry snapPointGeometry;
MShaderInstance* axesShader = nullptr;
// Acquired once in createSharedDrawResources; the pre-draw callback installs it.
const MDepthStencilState* depthTestOffState = nullptr;
// The context's state from just before the last pre-draw callback, restored by the post-draw
// callback; every draw shares this one slot.
const MDepthStencilState* savedDepthStencilState = nullptr;

// True only in interactive or base-UI sessions, so batch sessions skip both creating and releasing
// resources.
bool viewportHostState()
{
    const MGlobal::MMayaState state = MGlobal::mayaState();
    return state == MGlobal::kInteractive || state == MGlobal::kBaseUIMode;
}

// The name is empty; the semantic and the float dimension decide how the stream is bound.
MVertexBuffer* makeStream(MGeometry::Semantic semantic, int dimension)
{
    return new MVertexBuffer(MVertexBufferDescriptor("", semantic, MGeometry::kFloat, dimension));
}

// Fills a stream with `count` vertices of the stream's dimension from `values`.
void fillStream(MVertexBuffer* stream, const float* values, unsigned int count)
{
    // acquire is asked for write-only space for count vertices; if it returns null, the stream
    // stays empty and nothing is committed.
    float* data = static_cast<float*>(stream->acquire(count, true));
    if (!data) return;
    // The float count is vertices times dimension: the 8 box corners in a 3-float stream take 24
    // floats.
    const unsigned int n = count * static_cast<unsigned int>(stream->descriptor().dimension());
    for (unsigned int i = 0; i < n; ++i) data[i] = values[i];
    stream->commit(data);
}

void fillIndices(MIndexBuffer* indices, const unsigned int* values, unsigned int count)
{
    unsigned int* data = static_cast<unsigned int*>(indices->acquire(count, true));
    if (!data) return;
    for (unsigned int i = 0; i < count; ++i) data[i] = values[i];
    indices->commit(data);
}

// Builds a geometry of positions (and colours when given) and indices.
void buildGeometry(SharedGeometry& geometry, const float* positions, unsigned int vertexCount,
                   const unsigned int* indices, unsigned int indexCount, const float* colors = nullptr)
{
    geometry.positions = makeStream(MGeometry::kPosition, 3);
    fillStream(geometry.positions, positions, vertexCount);
    // The array only collects the streams; releaseGeometry deletes the array and each stream
    // separately.
    geometry.buffers = new MVertexBufferArray();
    geometry.buffers->addBuffer("positions", geometry.positions);
    if (colors) {
        geometry.colors = makeStream(MGeometry::kColor, 4);
        fillStream(geometry.colors, colors, vertexCount);
        geometry.buffers->addBuffer("colors", geometry.colors);
    }
    // Uses 32-bit indices; for the kLines items each consecutive pair of indices is one segment.
    geometry.indices = new MIndexBuffer(MGeometry::kUnsignedInt32);
    fillIndices(geometry.indices, indices, indexCount);
}

void releaseGeometry(SharedGeometry& geometry)
{
    delete geometry.buffers;
    delete geometry.indices;
    delete geometry.positions;
    delete geometry.colors;
    // Resets every pointer to null, so a second release or a later accessor call finds nothing.
    geometry = SharedGeometry();
}

void buildWireSphere()
{
    // The stack arrays are sized from the constants: with 12 segments that is 36 vertices and 36
    // pairs, so 72 indices.
    float vertices[kWireSphereVertices][3];
    unsigned int pairs[kWireSphereVertices][2];
    fillWireSphereBuffers(vertices, pairs, 1.0, kWireSphereSegments);
    buildGeometry(wireSphereGeometry, &vertices[0][0], kWireSphereVertices, &pairs[0][0], 2 * kWireSphereVertices);
}

void buildAxes()
{
    // Three segments from the origin to unit X, Y and Z; the colours make them red, green and
    // blue, one RGBA per vertex.
    static const float positions[] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    static const float colors[] = {1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    static const unsigned int indices[] = {0, 1, 2, 3, 4, 5};
    buildGeometry(axesGeometry, positions, 6, indices, 6, colors);
}

void buildSocketBox()
{
    // The corners of the cube from -1 to 1: the first four at y = 1 and the next four at y = -1,
    // in the same x,z order.
    static const float positions[] = {1, 1,  1, 1, 1,  -1, -1, 1,  -1, -1, 1,  1,
                                      1, -1, 1, 1, -1, -1, -1, -1, -1, -1, -1, 1};
    // Draws both square rims but only two of the four verticals (2-6 and 3-7, both at x = -1), so
    // the +x face shows only its top and bottom edges.
    static const unsigned int indices[] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 2, 6, 3, 7};
    buildGeometry(socketBoxGeometry, positions, 8, indices, 20);
}

void buildRadiusRing()
{
    float positions[kRadiusRingVertices][3];
    unsigned int indices[kRadiusRingVertices + 1];
    for (int i = 0; i < kRadiusRingVertices; ++i) {
        // Puts a radius-1 ring in the YZ plane: vertex 4 has angle pi/2 and so lies at (0, 1, 0).
        const double angle = i * kTwoPi / kRadiusRingVertices;
        positions[i][0] = 0.0f;
        positions[i][1] = static_cast<float>(std::sin(angle));
        positions[i][2] = static_cast<float>(std::cos(angle));
        indices[i] = static_cast<unsigned int>(i);
    }
    // The extra index repeats vertex 0, giving 17 indices for 16 vertices, so a strip through them
    // ends where it began.
    indices[kRadiusRingVertices] = 0;
    buildGeometry(radiusRingGeometry, &positions[0][0], kRadiusRingVertices, indices, kRadiusRingVertices + 1);
}

void buildSnapPoint()
{
    static const float positions[] = {0, 0, 0};
    static const unsigned int indices[] = {0};
    buildGeometry(snapPointGeometry, positions, 1, indices, 1);
}

}  // namespace

// ---- Registry ----

void registerShapeOverride(const MObject& shape, MPxSubSceneOverride* drawer)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    // Erasing before inserting replaces the stored key as well as the value, so the entry always
    // names the newest shape object and override.
    shapeOverrideRegistry.erase(shape);
    shapeOverrideRegistry[shape] = drawer;
}

void unregisterShapeOverride(const MObject& shape)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    shapeOverrideRegistry.erase(shape);
}

void unregisterShapeOverride(const MObject& shape, const MPxSubSceneOverride* drawer)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = shapeOverrideRegistry.find(shape);
    if (it != shapeOverrideRegistry.end() && it->second == drawer) shapeOverrideRegistry.erase(it);
}

// Returns null when the shape has no registered override; nothing here keeps the returned override
// alive once the lock is released.
MPxSubSceneOverride* findShapeOverride(const MObject& shape)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = shapeOverrideRegistry.find(shape);
    return it == shapeOverrideRegistry.end() ? nullptr : it->second;
}

// ---- Shared resources ----

void fillWireSphereBuffers(float (*vertices)[3], unsigned int (*pairs)[2], double radius, int n)
{
    // c picks the plane (0 is XY, 1 is YZ, 2 is XZ), and vertex c*n+j sits j/n of a turn round its
    // circle; with n = 12, vertex 15 is circle 1 with j = 3, at (0, r, 0).
    for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < n; ++j) {
            const double theta = j * kTwoPi / n;
            const float s = static_cast<float>(radius * std::sin(theta));
            const float k = static_cast<float>(radius * std::cos(theta));
            float* v = vertices[c * n + j];
            if (c == 0) {
                v[0] = s, v[1] = k, v[2] = 0.0f;
            } else if (c == 1) {
                v[0] = 0.0f, v[1] = s, v[2] = k;
            } else {
                v[0] = s, v[1] = 0.0f, v[2] = k;
            }
            pairs[c * n + j][0] = static_cast<unsigned int>(c * n + j);
            // (j + 1) % n wraps the last segment back to the circle's first vertex: with n = 12,
            // pair 23 joins vertex 23 to vertex 12.
            pairs[c * n + j][1] = static_cast<unsigned int>(c * n + (j + 1) % n);
        }
    }
}

void createSharedDrawResources()
{
    MRenderer* renderer = MRenderer::theRenderer(false);
    // With no renderer, no draw API or a non-viewport session, every resource stays null.
    if (!renderer || renderer->drawAPI() == kNone || !viewportHostState()) return;

    buildWireSphere();
    MDepthStencilStateDesc depthTestOff;
    depthTestOff.depthEnable = false;
    depthTestOffState = MStateManager::acquireDepthStencilState(depthTestOff);

    buildAxes();
    if (const MShaderManager* manager = getShaderManager())
        axesShader = manager->getStockShader(kColorStreamSolidShader, disableDepthTestPreDraw, restoreDepthTestPostDraw);

    buildSocketBox();
    buildRadiusRing();
    buildSnapPoint();
}

void releaseSharedDrawResources()
{
    // Uses the same session test as creation, so resources are only released in the kind of
    // session that builds them.
    if (!viewportHostState()) return;

    releaseGeometry(wireSphereGeometry);
    if (depthTestOffState) MStateManager::releaseDepthStencilState(depthTestOffState);
    depthTestOffState = nullptr;
    {
        // The cache is emptied under its lock, and its shaders are given back after: the host
        // is never called with the lock held, since a frame may hold the host's own lock
        // while it asks for a shader.
        std::map<MColor, MShaderInstance*, ColorLess> released;
        {
            std::lock_guard<std::mutex> lock(shaderCacheMutex);
            released.swap(solidColorShaderCache);
        }
        if (!released.empty()) {
            if (const MShaderManager* manager = getShaderManager())
                for (auto& entry : released) manager->releaseShader(entry.second);
        }
    }
    releaseGeometry(axesGeometry);
    if (axesShader) {
        if (const MShaderManager* manager = getShaderManager()) manager->releaseShader(axesShader);
        axesShader = nullptr;
    }
    releaseGeometry(socketBoxGeometry);
    releaseGeometry(radiusRingGeometry);
    releaseGeometry(snapPointGeometry);
}

// Each accessor returns the current pointer: null before creation, after release, or when building
// was skipped.
MVertexBufferArray* wireSphereBuffers() { return wireSphereGeometry.buffers; }
MIndexBuffer* wireSphereIndices() { return wireSphereGeometry.indices; }
MVertexBufferArray* axesBuffers() { return axesGeometry.buffers; }
MIndexBuffer* axesIndices() { return axesGeometry.indices; }
MVertexBufferArray* socketBoxBuffers() { return socketBoxGeometry.buffers; }
MIndexBuffer* socketBoxIndices() { return socketBoxGeometry.indices; }
MVertexBufferArray* radiusRingBuffers() { return radiusRingGeometry.buffers; }
MIndexBuffer* radiusRingIndices() { return radiusRingGeometry.indices; }
MVertexBufferArray* snapPointBuffers() { return snapPointGeometry.buffers; }
MIndexBuffer* snapPointIndices() { return snapPointGeometry.indices; }
MShaderInstance* getAxesShader() { return axesShader; }

// ---- Shaders and colours ----

MShaderInstance* getSolidColorShader(const MColor& color)
{
    {
        // Fast path: a cached shader is returned under the lock without calling the host.
        std::lock_guard<std::mutex> lock(shaderCacheMutex);
        auto it = solidColorShaderCache.find(color);
        if (it != solidColorShaderCache.end()) return it->second;
    }
    // A missing shader is made without the cache's lock (the host takes its own locks
    // meanwhile). Of two made at once for one colour, the first stored is the colour's
    // shader and the other is given back.
    const MShaderManager* manager = getShaderManager();
    if (!manager) return nullptr;
    MShaderInstance* shader = manager->getStockShader(kSolidShader, disableDepthTestPreDraw, restoreDepthTestPostDraw);
    if (!shader) return nullptr;
    const float solidColor[4] = {color.r, color.g, color.b, 1.0f};
    // solidColor takes RGBA; alpha is forced to 1 because the cache key ignores it.
    shader->setParameter("solidColor", solidColor);
    MShaderInstance* stored = nullptr;
    {
        std::lock_guard<std::mutex> lock(shaderCacheMutex);
        stored = solidColorShaderCache.emplace(color, shader).first->second;
    }
    if (stored != shader) manager->releaseShader(shader);
    return stored;
}

MColor shapeDrawColor(const MDagPath& path)
{
    // The rebind colour applies only to dormant shapes; any other display status keeps the host's
    // wireframe colour.
    if (getRebindMode() && MGeometryUtilities::displayStatus(path) == kDormant) return kRebindDormantColor;
    return MGeometryUtilities::wireframeColor(path);
}

const MShaderManager* getShaderManager()
{
    // Each failure is reported to the user as an error and returns null, which callers treat as
    // having no shader.
    MRenderer* renderer = MRenderer::theRenderer(true);
    if (!renderer) {
        MGlobal::displayError("Tendrix error: unable to get Viewport 2 renderer");
        return nullptr;
    }
    const MShaderManager* manager = renderer->getShaderManager();
    if (!manager) MGlobal::displayError("Tendrix error: unable to get Viewport 2 shader manager");
    return manager;
}

void disableDepthTestPreDraw(MDrawContext& context, const MRenderItemList&, MShaderInstance*)
{
    MStateManager* stateManager = context.getStateManager();
    if (!stateManager) return;
    // The current state is saved before the swap; if the off state was never acquired, the current
    // state stays in place but is still saved for the post-draw call.
    savedDepthStencilState = stateManager->getDepthStencilState();
    if (depthTestOffState) stateManager->setDepthStencilState(depthTestOffState);
}

void restoreDepthTestPostDraw(MDrawContext& context, const MRenderItemList&, MShaderInstance*)
{
    MStateManager* stateManager = context.getStateManager();
    // Puts back the state saved by the last pre-draw call; it does nothing when no state was
    // saved.
    if (stateManager && savedDepthStencilState) stateManager->setDepthStencilState(savedDepthStencilState);
}

// ---- Draw state ----

void markDrawStateDirty(ShapeDrawState& state)
{
    // Raises all four flags, so the next update applies everything.
    state.colorChanged = true;
    state.visibilityChanged = true;
    state.matrixChanged = true;
    state.displayTypeChanged = true;
}

namespace {

// Shown again after hidden or excluded: everything is applied anew.
void markShownAgain(ShapeDrawState& state)
{
    // The caller has already raised the visibility flag.
    state.colorChanged = true;
    state.matrixChanged = true;
    state.displayTypeChanged = true;
}

}  // namespace

bool drawStateChanged(ShapeDrawState& state, const MFrameContext& frameContext, const MDagPath& path)
{
    // Exclusion is tested first: entering or leaving exclusion returns at once, and while excluded
    // nothing else is looked at.
    const bool excludedNow = (frameContext.objectTypeExclusions() & kJointsExclusionBit) != 0;
    if (excludedNow != state.excluded) {
        state.visibilityChanged = true;
        // Coming back into view raises every flag, because changes made while hidden were never
        // flagged.
        if (!excludedNow) markShownAgain(state);
        return true;
    }
    if (excludedNow) return false;

    // Visibility is handled the same way: a change returns at once, and a hidden shape skips the
    // remaining tests.
    const bool visibleNow = path.isVisible();
    if (visibleNow != state.visible) {
        state.visibilityChanged = true;
        if (visibleNow) markShownAgain(state);
        return true;
    }
    if (!visibleNow) return false;

    if (MGeometryUtilities::wireframeColor(path) != state.color || getRebindMode() != state.rebindMode)
        state.colorChanged = true;
    if (path.getDrawOverrideInfo().fDisplayType != state.drawOverrideInfo.fDisplayType)
        state.displayTypeChanged = true;
    if (path.inclusiveMatrix() != state.matrix) state.matrixChanged = true;
    // Flags still pending from earlier frames also count, because update clears each one only
    // after applying it.
    return state.colorChanged || state.matrixChanged || state.visibilityChanged || state.displayTypeChanged;
}
