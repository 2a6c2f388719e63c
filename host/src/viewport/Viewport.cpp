// The viewport: the renderer and its shader manager, display status and wireframe colours,
// sub-scene overrides with their containers, and the frame driver that runs them.
#include "graph/Graph.h"
#include "viewport/ViewportInternal.h"

#include <host/Registry.h>
#include <host/Viewport.h>
#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObjectHandle.h>
#include <maya/MShaderManager.h>
#include <maya/MStateManager.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace MHWRender {

// Builds the host's single renderer and shader manager (their constructors are private).
struct RendererAccess {
    // A function-local static, so the one renderer is built on first use and every later call
    // returns the same object; shaderManager below works the same way.
    static MRenderer& renderer()
    {
        static MRenderer r;
        return r;
    }
    static MShaderManager& shaderManager()
    {
        static MShaderManager m;
        return m;
    }
};

}  // namespace MHWRender

using namespace MHWRender;

namespace {

// A node type gets a sub-scene override only when its classification starts with this prefix;
// overrideClassification checks it.
const MString kDrawClassificationPrefix("drawdb/subscene/");

// One entry per scene node that has an override. The handle tells whether the node still exists,
// node is compared for identity, and classification lets destroyOverrides pick out entries. The
// entry owns the drawer through a raw pointer that destroy deletes, and owns the container through
// the unique_ptr.
struct DrawnOverride {
    MObjectHandle handle;
    MObject node;
    std::string classification;
    MPxSubSceneOverride* drawer = nullptr;
    std::unique_ptr<MSubSceneContainer> container;
};

// These colours are used when the state is built and again by resetViewport. wireframeColor falls
// back to the kDormant entry for a status that has no colour here, such as kNoStatus.
std::map<int, MColor> defaultWireframeColors()
{
    return {{kDormant, MColor(0.0f, 0.0f, 0.4f, 1.0f)},      {kActive, MColor(1.0f, 1.0f, 1.0f, 1.0f)},
            {kLead, MColor(0.26f, 1.0f, 0.64f, 1.0f)},       {kHilite, MColor(0.0f, 1.0f, 1.0f, 1.0f)},
            {kTemplate, MColor(0.47f, 0.47f, 0.47f, 1.0f)}, {kActiveTemplate, MColor(1.0f, 0.47f, 0.47f, 1.0f)},
            {kLive, MColor(0.0f, 0.5f, 0.0f, 1.0f)}};
}

// Two locks: `mutex` guards the settings and is taken briefly, also by the renderer calls a
// plug-in makes; `frameMutex` guards the overrides and is held through a frame, which runs
// plug-in code. The frame takes `mutex` only for moments and never holds it while plug-in
// code runs, so a plug-in may hold a lock of its own while it calls the renderer.
struct ViewportState {
    std::recursive_mutex mutex;
    std::recursive_mutex frameMutex;
    bool rendererAvailable = true;
    DrawAPI drawAPI = kOpenGLCoreProfile;
    bool shaderManagerAvailable = true;
    MUint64 exclusions = MFrameContext::kExcludeNone;
    // Each node has at most one entry: setDisplayStatus overwrites a match in place before
    // appending. Lookups are linear and compare MObjects.
    std::vector<std::pair<MObject, DisplayStatus>> statuses;
    std::map<int, MColor> colors = defaultWireframeColors();
    std::vector<DrawnOverride> overrides;
    // This manager is replaced on resetViewport. drawFrame copies the raw pointer once per frame
    // and keeps using that copy.
    std::unique_ptr<MStateManager> stateManager{new MStateManager()};
};

ViewportState& state()
{
    // Never destroyed: overrides left at exit hold plug-in objects.
    static ViewportState* s = new ViewportState;
    return *s;
}

// Both members are left empty afterwards, so a second call on the same entry deletes nothing.
void destroy(DrawnOverride& entry)
{
    // The override goes first: its destructor may still look at its items.
    delete entry.drawer;
    entry.drawer = nullptr;
    entry.container.reset();
}

// The survivors keep their relative order, so the update and draw passes still run in creation
// order. For example, with [A, B, C] and only B doomed, overrides becomes [A, C] and going holds
// [B]. The lock covers only the split. When drawFrame or resetViewport call this while already
// holding frameMutex, the deletions still run under their lock.
void destroyWhere(const std::function<bool(const DrawnOverride&)>& doomed)
{
    ViewportState& s = state();
    std::vector<DrawnOverride> going;
    {
        std::lock_guard<std::recursive_mutex> lock(s.frameMutex);
        auto keep = std::stable_partition(s.overrides.begin(), s.overrides.end(),
                                          [&](const DrawnOverride& e) { return !doomed(e); });
        std::move(keep, s.overrides.end(), std::back_inserter(going));
        s.overrides.erase(keep, s.overrides.end());
    }
    for (DrawnOverride& entry : going) destroy(entry);
}

// Takes no lock of its own and returns the first entry whose node compares equal. drawFrame never
// creates a second entry for a node that already has one.
DrawnOverride* findEntry(const MObject& node)
{
    for (DrawnOverride& e : state().overrides)
        if (e.node == node) return &e;
    return nullptr;
}

// The override classification of a node's type, empty when it has none.
std::string overrideClassification(const MObject& node)
{
    MFnDependencyNode fn(node);
    // The node's type is looked up by its type name in the host registry. A type that is not found
    // has no override.
    auto type = host::findNodeType(fn.typeName().asChar());
    if (!type) return std::string();
    const std::string& c = type->classification;
    const std::string prefix = kDrawClassificationPrefix.asChar();
    if (c.compare(0, prefix.size(), prefix) != 0) return std::string();
    // Both checks must pass. For example, a classification of prefix + "x" is returned only if a
    // sub-scene override was registered under that exact string. Otherwise the node is left
    // without an override, and drawFrame tries it again on the next frame.
    return host::findSubSceneOverride(c) ? c : std::string();
}

// Expands indexed vertices into a flat list with one point per index, each multiplied by the
// matrix. Indices at or past the vertex count are skipped, so the result can be shorter than the
// index list. For dim 3, index 2 reads floats 6 to 8. With dim 1 or 2, the missing coordinates are
// 0.
std::vector<MPoint> placed(const MVertexBuffer* positions, const MIndexBuffer* indices, const MMatrix& matrix)
{
    std::vector<MPoint> points;
    if (!positions || !indices) return points;
    const int dim = positions->descriptor().dimension();
    const std::vector<float>& v = positions->data();
    for (unsigned int index : indices->data()) {
        if (index >= positions->vertexCount()) continue;
        const size_t at = static_cast<size_t>(index) * static_cast<size_t>(dim);
        MPoint p(v[at], dim > 1 ? v[at + 1] : 0.0f, dim > 2 ? v[at + 2] : 0.0f);
        points.push_back(p * matrix);
    }
    return points;
}

// Works only with four-component colour streams; any other dimension gives an empty list.
// Out-of-range indices are skipped, as in placed.
std::vector<MColor> colorsOf(const MVertexBuffer* colors, const MIndexBuffer* indices)
{
    std::vector<MColor> out;
    if (!colors || !indices || colors->descriptor().dimension() != 4) return out;
    const std::vector<float>& v = colors->data();
    for (unsigned int index : indices->data()) {
        if (index >= colors->vertexCount()) continue;
        const size_t at = static_cast<size_t>(index) * 4;
        out.emplace_back(v[at], v[at + 1], v[at + 2], v[at + 3]);
    }
    return out;
}

// Returns the first buffer with the semantic, in the order the array holds them, which is the
// order of addBuffer.
MVertexBuffer* streamOf(const MVertexBufferArray& buffers, MGeometry::Semantic semantic)
{
    for (unsigned int i = 0; i < buffers.count(); ++i) {
        MVertexBuffer* b = buffers.getBuffer(i);
        if (b && b->descriptor().semantic() == semantic) return b;
    }
    return nullptr;
}

// Records the item into the report instead of rasterising it. An item without vertex buffers or an
// index buffer is skipped before either callback runs.
void drawItem(const std::string& nodeName, const MRenderItem& item, MStateManager& stateManager, MUint64 exclusions,
              host::viewport::FrameReport& report)
{
    const MVertexBufferArray* buffers = item.vertexBuffers();
    if (!buffers || !item.indexBuffer()) return;
    MDrawContext context(stateManager, exclusions);
    MRenderItemList list;
    list.append(&item);
    MShaderInstance* shader = item.getShader();
    // The pre-draw callback runs before the depth state is read, so a state it sets on the manager
    // shows in the record. The post-draw callback runs only after the record is pushed.
    if (shader && shader->preDrawCallback()) shader->preDrawCallback()(context, list, shader);

    host::viewport::DrawnItem drawn;
    drawn.node = nodeName;
    drawn.name = item.name().asChar();
    drawn.primitive = item.primitive();
    drawn.shader = shader;
    drawn.depthTest = stateManager.getDepthStencilState()->desc().depthEnable;
    drawn.selectionMask = item.selectionMask();
    const MVertexBuffer* positions = streamOf(*buffers, MGeometry::kPosition);
    const MVertexBuffer* colors = streamOf(*buffers, MGeometry::kColor);
    // An item with no instance transforms is placed once at its own matrix. Otherwise only the
    // instance transforms are used, and the item matrix is ignored.
    const std::vector<MMatrix> placements =
        item.instances().empty() ? std::vector<MMatrix>{item.matrix()} : item.instances();
    for (const MMatrix& m : placements) {
        std::vector<MPoint> p = placed(positions, item.indexBuffer(), m);
        // placementSizes lets a reader split the flat point list back into its placements. The
        // colour list is appended once per placement, just like the points.
        drawn.placementSizes.push_back(p.size());
        drawn.points.insert(drawn.points.end(), p.begin(), p.end());
        std::vector<MColor> c = colorsOf(colors, item.indexBuffer());
        drawn.colors.insert(drawn.colors.end(), c.begin(), c.end());
    }
    report.drawn.push_back(std::move(drawn));

    if (shader && shader->postDrawCallback()) shader->postDrawCallback()(context, list, shader);
}

}  // namespace

// ---- Renderer ----

namespace MHWRender {

// Returns null while setRendererAvailable(false) is in effect; the bool argument is ignored.
MRenderer* MRenderer::theRenderer(bool)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().rendererAvailable ? &RendererAccess::renderer() : nullptr;
}

DrawAPI MRenderer::drawAPI() const
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().drawAPI;
}

// Returns null while setShaderManagerAvailable(false) is in effect.
const MShaderManager* MRenderer::getShaderManager() const
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().shaderManagerAvailable ? &RendererAccess::shaderManager() : nullptr;
}

// ---- Display status ----

DisplayStatus MGeometryUtilities::displayStatus(const MDagPath& path, MStatus* returnStatus)
{
    // An invalid path yields kNoStatus and kInvalidParameter.
    if (!path.isValid()) {
        if (returnStatus) *returnStatus = MS::kInvalidParameter;
        return kNoStatus;
    }
    if (returnStatus) *returnStatus = MS::kSuccess;
    const MObject node = path.node();
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    // A status set through setDisplayStatus takes precedence. Without one, a template display type
    // maps to kTemplate and everything else to kDormant.
    for (const auto& entry : state().statuses)
        if (entry.first == node) return entry.second;
    return path.getDrawOverrideInfo().fDisplayType == MDAGDrawOverrideInfo::kDisplayTypeTemplate ? kTemplate
                                                                                                  : kDormant;
}

MColor MGeometryUtilities::wireframeColor(const MDagPath& path)
{
    // displayStatus takes and releases the lock before this function takes it again.
    const DisplayStatus status = displayStatus(path);
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    auto it = state().colors.find(status);
    if (it != state().colors.end()) return it->second;
    // kDormant is among the defaults, and setWireframeColor only sets entries, so this fallback
    // finds it.
    return state().colors[kDormant];
}

// ---- Sub-scene overrides ----

MSubSceneContainer::~MSubSceneContainer() { clear(); }

// Null items and duplicate names are refused, so names stay unique within a container. An accepted
// item becomes owned by the container and is deleted by remove or clear. A refused item is not
// stored.
bool MSubSceneContainer::add(MRenderItem* item)
{
    if (!item || find(item->name())) return false;
    items_.push_back(item);
    return true;
}

// Names are unique, so at most one item matches; it is deleted before it is erased.
bool MSubSceneContainer::remove(const MString& name)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if ((*it)->name() == name) {
            delete *it;
            items_.erase(it);
            return true;
        }
    }
    return false;
}

MRenderItem* MSubSceneContainer::find(const MString& name) const
{
    for (MRenderItem* item : items_)
        if (item->name() == name) return item;
    return nullptr;
}

void MSubSceneContainer::clear()
{
    for (MRenderItem* item : items_) delete item;
    items_.clear();
}

MPxSubSceneOverride::MPxSubSceneOverride(const MObject&) {}
MPxSubSceneOverride::~MPxSubSceneOverride() = default;

DrawAPI MPxSubSceneOverride::supportedDrawAPIs() const { return kOpenGL; }
bool MPxSubSceneOverride::furtherUpdateRequired(const MFrameContext&) { return false; }
bool MPxSubSceneOverride::areUIDrawablesDirty() const { return true; }
bool MPxSubSceneOverride::hasUIDrawables() const { return false; }

// The vertex buffer array is copied, but it holds buffer pointers, so the buffers themselves are
// shared. Only the index buffer's address is stored, so that buffer must stay alive as long as the
// item can be drawn.
MStatus MPxSubSceneOverride::setGeometryForRenderItem(MRenderItem& renderItem, const MVertexBufferArray& vertexBuffers,
                                                      const MIndexBuffer& indexBuffer, const MBoundingBox* objectBox)
{
    renderItem.hasGeometry_ = true;
    renderItem.buffers_ = vertexBuffers;
    renderItem.indices_ = &indexBuffer;
    renderItem.hasBox_ = objectBox != nullptr;
    if (objectBox) renderItem.box_ = *objectBox;
    return MS::kSuccess;
}

// Returns the new count, which is the 1-based position of this transform: the first call returns
// 1.
unsigned int MPxSubSceneOverride::addInstanceTransform(MRenderItem& renderItem, const MMatrix& transform)
{
    renderItem.instances_.push_back(transform);
    return static_cast<unsigned int>(renderItem.instances_.size());
}

MStatus MPxSubSceneOverride::removeAllInstances(MRenderItem& renderItem)
{
    renderItem.instances_.clear();
    return MS::kSuccess;
}

}  // namespace MHWRender

// ---- Frame driver ----

namespace host {
namespace viewport {

void setRendererAvailable(bool available)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().rendererAvailable = available;
}

void setDrawAPI(DrawAPI api)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().drawAPI = api;
}

void setShaderManagerAvailable(bool available)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().shaderManagerAvailable = available;
}

void setObjectTypeExclusions(MUint64 exclusions)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().exclusions = exclusions;
}

// Replaces the node's existing status, or appends one if it has none.
void setDisplayStatus(const MObject& node, DisplayStatus status)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    for (auto& entry : state().statuses) {
        if (entry.first == node) {
            entry.second = status;
            return;
        }
    }
    state().statuses.emplace_back(node, status);
}

void setWireframeColor(DisplayStatus status, const MColor& color)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().colors[status] = color;
}

// Order matters here. Overrides are pruned first, then the frame stops early if no renderer is
// available or the API is kNone. The settings are snapshotted under the short lock. Overrides are
// then created for new nodes, every override is updated, and only after that is anything drawn.
// frameMutex is held throughout, so overrides cannot be destroyed mid-frame.
FrameReport drawFrame()
{
    ViewportState& s = state();
    std::lock_guard<std::recursive_mutex> frameLock(s.frameMutex);
    FrameReport report;
    // Overrides of nodes that left the scene go before anything is drawn.
    std::vector<MObject> scene;
    for (const auto& node : allNodes()) scene.push_back(node->object());
    destroyWhere([&](const DrawnOverride& e) {
        return !e.handle.isAlive() || std::find(scene.begin(), scene.end(), e.node) == scene.end();
    });
    // Pruning has already happened, so even a frame that draws nothing still removes overrides of
    // deleted nodes.
    if (!MRenderer::theRenderer(false) || MRenderer::theRenderer(false)->drawAPI() == kNone) return report;
    MUint64 exclusions;
    DrawAPI drawAPI;
    MStateManager* stateManager;
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        exclusions = s.exclusions;
        drawAPI = s.drawAPI;
        stateManager = s.stateManager.get();
    }

    for (const MObject& node : scene) {
        MDagPath path;
        // Nodes without a DAG path, and nodes that already have an override, are skipped.
        if (!MDagPath::getAPathTo(node, path) || findEntry(node)) continue;
        const std::string classification = overrideClassification(node);
        if (classification.empty()) continue;
        auto entry = host::findSubSceneOverride(classification);
        // overrideClassification already confirmed that a creator entry exists. If the creator is
        // missing or returns null, no entry is made, and the node is tried again next frame.
        MPxSubSceneOverride* drawer = entry->creator ? entry->creator(node) : nullptr;
        if (!drawer) continue;
        DrawnOverride made;
        made.handle = MObjectHandle(node);
        made.node = node;
        made.classification = classification;
        made.drawer = drawer;
        made.container.reset(new MSubSceneContainer());
        // New overrides are appended, so the existing ones keep their order.
        s.overrides.push_back(std::move(made));
    }

    const MFrameContext frame(exclusions);
    for (DrawnOverride& e : s.overrides) {
        // Overrides whose supported APIs share no bit with the current API are neither updated nor
        // drawn.
        if ((e.drawer->supportedDrawAPIs() & drawAPI) == 0) continue;
        if (e.drawer->requiresUpdate(*e.container, frame)) {
            e.drawer->update(*e.container, frame);
            ++report.updates;
        }
    }
    for (DrawnOverride& e : s.overrides) {
        if ((e.drawer->supportedDrawAPIs() & drawAPI) == 0) continue;
        const std::string name = MFnDependencyNode(e.node).name().asChar();
        for (const MRenderItem* item : e.container->items())
            if (item->isEnabled()) drawItem(name, *item, *stateManager, exclusions, report);
    }
    return report;
}

// The lock covers only the lookup. The pointer stays valid until the override is destroyed by
// pruning, destroyOverrides or resetViewport.
MPxSubSceneOverride* overrideFor(const MObject& node)
{
    std::lock_guard<std::recursive_mutex> lock(state().frameMutex);
    DrawnOverride* e = findEntry(node);
    return e ? e->drawer : nullptr;
}

const MSubSceneContainer* containerFor(const MObject& node)
{
    std::lock_guard<std::recursive_mutex> lock(state().frameMutex);
    DrawnOverride* e = findEntry(node);
    return e ? e->container.get() : nullptr;
}

std::size_t liveOverrideCount()
{
    std::lock_guard<std::recursive_mutex> lock(state().frameMutex);
    return state().overrides.size();
}

// Returns true only once a frame has created the override, and only while a renderer is available,
// the API is not kNone, and the override supports that API.
bool drawnByOverride(const MObject& node)
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    const ViewportState& s = state();
    if (!s.rendererAvailable || s.drawAPI == kNone) return false;
    DrawnOverride* e = findEntry(node);
    return e && (e->drawer->supportedDrawAPIs() & s.drawAPI) != 0;
}

MUint64 objectTypeExclusions()
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().exclusions;
}

const MDepthStencilState* currentDepthStencilState()
{
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    return state().stateManager->getDepthStencilState();
}

// Only exact classification matches are destroyed.
void destroyOverrides(const std::string& classification)
{
    destroyWhere([&](const DrawnOverride& e) { return e.classification == classification; });
}

// frameMutex is taken before mutex, the same order drawFrame uses, and is held through the whole
// reset so no frame sees half-restored settings. The new state manager means a depth-stencil state
// set on the old one is no longer current.
void resetViewport()
{
    ViewportState& s = state();
    std::lock_guard<std::recursive_mutex> frameLock(s.frameMutex);
    destroyWhere([](const DrawnOverride&) { return true; });
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.rendererAvailable = true;
    s.drawAPI = kOpenGLCoreProfile;
    s.shaderManagerAvailable = true;
    s.exclusions = MFrameContext::kExcludeNone;
    s.statuses.clear();
    s.colors = defaultWireframeColors();
    s.stateManager.reset(new MStateManager());
}

}  // namespace viewport
}  // namespace host
