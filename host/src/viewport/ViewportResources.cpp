// Viewport 2.0 resources: buffers, render items, shader instances and render states, and the
// counts that make their leaks visible.
#include <maya/MHWGeometry.h>
#include <maya/MShaderManager.h>
#include <maya/MStateManager.h>

#include <host/Viewport.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

namespace MHWRender {

// Shader instances belong to the shader manager and states to the state manager: what is
// never given back goes when the host does.
struct Tracked {
    // A release checks these sets, so a pointer that was never handed out or was already released
    // is not deleted.
    std::mutex mutex;
    std::set<MHWRender::MShaderInstance*> shaders;
    std::set<const MHWRender::MDepthStencilState*> states;
    ~Tracked();
};

}  // namespace MHWRender

namespace {

using MHWRender::Tracked;

// Incremented in the buffer constructors and decremented in their destructors. They are atomic so
// that buffers created and destroyed on different threads do not lose counts.
std::atomic<std::size_t> vertexBufferCount{0};
std::atomic<std::size_t> indexBufferCount{0};

// The destructor runs at exit and deletes whatever is still tracked then.
Tracked& tracked()
{
    static Tracked t;
    return t;
}

}  // namespace

namespace host {
namespace viewport {

std::size_t liveVertexBuffers() { return vertexBufferCount; }
std::size_t liveIndexBuffers() { return indexBufferCount; }
std::size_t liveShaderInstances()
{
    std::lock_guard<std::mutex> lock(tracked().mutex);
    return tracked().shaders.size();
}
std::size_t liveDepthStencilStates()
{
    std::lock_guard<std::mutex> lock(tracked().mutex);
    return tracked().states.size();
}

}  // namespace viewport
}  // namespace host

namespace MHWRender {

// ---- Buffers ----

MVertexBuffer::MVertexBuffer(const MVertexBufferDescriptor& descriptor) : descriptor_(descriptor) { ++vertexBufferCount; }
MVertexBuffer::~MVertexBuffer() { --vertexBufferCount; }

// size counts vertices, and the staging area holds size times dimension floats, all zero. For
// example, size 4 with dimension 3 gives 12 floats. Only float data with a positive dimension and
// a non-zero size is accepted. A second acquire discards the earlier staging data.
void* MVertexBuffer::acquire(unsigned int size, bool)
{
    if (descriptor_.dataType() != MGeometry::kFloat || descriptor_.dimension() <= 0 || size == 0) return nullptr;
    stagingCount_ = size;
    staging_.assign(static_cast<size_t>(size) * static_cast<size_t>(descriptor_.dimension()), 0.0f);
    return staging_.data();
}

void MVertexBuffer::commit(void* buffer)
{
    // Only the pointer returned by the latest acquire is accepted. Until then, data_ and count_
    // keep their previous values.
    if (buffer == nullptr || buffer != staging_.data()) return;
    data_.swap(staging_);
    staging_.clear();
    count_ = stagingCount_;
}

MIndexBuffer::MIndexBuffer(MGeometry::DataType type) : type_(type) { ++indexBufferCount; }
MIndexBuffer::~MIndexBuffer() { --indexBufferCount; }

void* MIndexBuffer::acquire(unsigned int size, bool)
{
    // Only 32-bit unsigned indices are accepted, and size counts indices.
    if (type_ != MGeometry::kUnsignedInt32 || size == 0) return nullptr;
    staging_.assign(size, 0u);
    return staging_.data();
}

void MIndexBuffer::commit(void* buffer)
{
    if (buffer == nullptr || buffer != staging_.data()) return;
    data_.swap(staging_);
    staging_.clear();
}

// Adding a buffer under a name already present replaces it in place. Otherwise it is appended.
// This order decides getBuffer(index) and the search order in streamOf.
MStatus MVertexBufferArray::addBuffer(const MString& name, MVertexBuffer* buffer)
{
    if (buffer == nullptr) return MS::kInvalidParameter;
    for (auto& entry : buffers_) {
        if (entry.first == name) {
            entry.second = buffer;
            return MS::kSuccess;
        }
    }
    buffers_.emplace_back(name, buffer);
    return MS::kSuccess;
}

MVertexBuffer* MVertexBufferArray::getBuffer(unsigned int index) const
{
    return index < buffers_.size() ? buffers_[index].second : nullptr;
}

MVertexBuffer* MVertexBufferArray::getBuffer(const MString& name) const
{
    for (const auto& entry : buffers_)
        if (entry.first == name) return entry.second;
    return nullptr;
}

MString MVertexBufferArray::getName(unsigned int index) const
{
    return index < buffers_.size() ? buffers_[index].first : MString();
}

// ---- Render items ----

unsigned int MRenderItem::sDormantWireDepthPriority = 3;
unsigned int MRenderItem::sActiveWireDepthPriority = 5;

MRenderItem::MRenderItem(const MString& name, RenderItemType type, MGeometry::Primitive primitive)
    : name_(name), type_(type), primitive_(primitive)
{
}

MRenderItem::~MRenderItem() = default;

MRenderItem* MRenderItem::Create(const MString& name, RenderItemType type, MGeometry::Primitive primitive)
{
    return new MRenderItem(name, type, primitive);
}

// Nulls the caller's pointer. An item added to a container must not be destroyed here as well,
// because the container deletes its items.
void MRenderItem::Destroy(MRenderItem*& item)
{
    delete item;
    item = nullptr;
}

MStatus MRenderItem::setShader(const MShaderInstance* shader)
{
    // The item only keeps the pointer. A shader released through the shader manager is deleted,
    // even if an item still points to it.
    shader_ = const_cast<MShaderInstance*>(shader);
    return MS::kSuccess;
}

MStatus MRenderItem::setMatrix(const MMatrix* matrix)
{
    // A null matrix resets the item to the identity matrix.
    matrix_ = matrix ? *matrix : MMatrix();
    return MS::kSuccess;
}

MStatus MRenderItem::setSelectionMask(const MSelectionMask& mask)
{
    mask_ = mask;
    return MS::kSuccess;
}

// ---- Shaders ----

MShaderInstance::MShaderInstance(int stockShader, DrawCallback preDraw, DrawCallback postDraw)
    : stockShader_(stockShader), preDraw_(preDraw), postDraw_(postDraw)
{
}

MShaderInstance::~MShaderInstance() = default;

MStatus MShaderInstance::setParameter(const MString& parameterName, const float* value)
{
    if (value == nullptr) return MS::kInvalidParameter;
    // "solidColor" copies four floats from value; any other name copies one.
    const size_t n = parameterName == "solidColor" ? 4 : 1;
    parameters_[parameterName.asChar()] = std::vector<float>(value, value + n);
    return MS::kSuccess;
}

MStatus MShaderInstance::setParameter(const MString& parameterName, float value)
{
    parameters_[parameterName.asChar()] = std::vector<float>(1, value);
    return MS::kSuccess;
}

std::vector<float> MShaderInstance::parameter(const std::string& name) const
{
    auto it = parameters_.find(name);
    return it == parameters_.end() ? std::vector<float>() : it->second;
}

MShaderInstance* MShaderManager::getStockShader(MStockShader shaderId, MShaderInstance::DrawCallback preCb,
                                                MShaderInstance::DrawCallback postCb) const
{
    // Only the two solid stock shaders are supported; any other id returns null. Each call creates
    // and tracks a new instance.
    if (shaderId != k3dSolidShader && shaderId != k3dCPVSolidShader) return nullptr;
    auto* shader = new MShaderInstance(shaderId, preCb, postCb);
    std::lock_guard<std::mutex> lock(tracked().mutex);
    tracked().shaders.insert(shader);
    return shader;
}

void MShaderManager::releaseShader(MShaderInstance* shader) const
{
    {
        std::lock_guard<std::mutex> lock(tracked().mutex);
        // Pointers that are not tracked are ignored, so releasing the same shader twice deletes it
        // only once.
        if (tracked().shaders.erase(shader) == 0) return;
    }
    delete shader;
}

// Deletes without checking the set; the Tracked destructor uses it on leftovers.
void MShaderManager::destroy(MShaderInstance* shader) { delete shader; }

// ---- States ----

const MDepthStencilState* MStateManager::acquireDepthStencilState(const MDepthStencilStateDesc& desc)
{
    auto* state = new MDepthStencilState(desc);
    std::lock_guard<std::mutex> lock(tracked().mutex);
    tracked().states.insert(state);
    return state;
}

MStatus MStateManager::releaseDepthStencilState(const MDepthStencilState* state)
{
    {
        std::lock_guard<std::mutex> lock(tracked().mutex);
        // An unknown or already released state gives kInvalidParameter and is not deleted.
        if (tracked().states.erase(state) == 0) return MS::kInvalidParameter;
    }
    delete state;
    return MS::kSuccess;
}

void MStateManager::destroy(const MDepthStencilState* state) { delete state; }

// One shared state with a default descriptor. It is not tracked, so releasing it returns
// kInvalidParameter.
const MDepthStencilState* MStateManager::defaultState()
{
    static const MDepthStencilState state{MDepthStencilStateDesc()};
    return &state;
}

MStateManager::MStateManager() : current_(nullptr) {}

MStatus MStateManager::setDepthStencilState(const MDepthStencilState* state)
{
    // A null state is refused, and the current state stays unchanged. The manager does not own the
    // state it points to.
    if (state == nullptr) return MS::kInvalidParameter;
    current_ = state;
    return MS::kSuccess;
}

const MDepthStencilState* MStateManager::getDepthStencilState() const
{
    return current_ ? current_ : defaultState();
}

}  // namespace MHWRender

namespace MHWRender {

Tracked::~Tracked()
{
    for (MHWRender::MShaderInstance* shader : shaders) MHWRender::MShaderManager::destroy(shader);
    for (const MHWRender::MDepthStencilState* state : states) MHWRender::MStateManager::destroy(state);
}

}  // namespace MHWRender
