#pragma once
// Host stand-in: Viewport 2.0 geometry. Vertex and index buffers keep the data committed to
// them (the frame driver draws from it), buffer arrays name the streams of one geometry, and
// render items say how to draw a geometry: primitive, shader, matrix or instance matrices,
// selection mask, and whether they are enabled.
#include <maya/MBoundingBox.h>
#include <maya/MMatrix.h>
#include <maya/MSelectionMask.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <string>
#include <vector>

namespace MHWRender {

class MShaderInstance;

class MGeometry {
public:
    enum Primitive {
        kInvalidPrimitive = 0,
        kPoints = 1,
        kLines = 2,
        kLineStrip = 3,
        kTriangles = 4,
        kTriangleStrip = 5
    };
    enum DrawMode { kWireframe = 1, kShaded = 2, kTextured = 4, kBoundingBox = 8, kAll = 15 };
    enum Semantic { kInvalidSemantic = 0, kPosition = 1, kNormal = 2, kTexture = 3, kColor = 4 };
    enum DataType { kInvalidType = 0, kFloat = 1, kDouble = 2, kChar = 3, kUnsignedChar = 4, kInt16 = 5,
                    kUnsignedInt16 = 6, kInt32 = 7, kUnsignedInt32 = 8 };
};

class MVertexBufferDescriptor {
public:
    MVertexBufferDescriptor() = default;
    MVertexBufferDescriptor(const MString& name, MGeometry::Semantic semantic, MGeometry::DataType dataType,
                            int dimension)
        : name_(name), semantic_(semantic), dataType_(dataType), dimension_(dimension)
    {
    }

    MString name() const { return name_; }
    MGeometry::Semantic semantic() const { return semantic_; }
    MGeometry::DataType dataType() const { return dataType_; }
    int dimension() const { return dimension_; }

private:
    MString name_;
    MGeometry::Semantic semantic_ = MGeometry::kInvalidSemantic;
    MGeometry::DataType dataType_ = MGeometry::kInvalidType;
    int dimension_ = 0;
};

// Buffers: acquire hands out storage for `size` elements (vertices or indices), commit
// makes it the buffer's data. The stand-in supports float vertex data and unsigned 32-bit
// indices.
class MVertexBuffer {
public:
    explicit MVertexBuffer(const MVertexBufferDescriptor& descriptor);
    ~MVertexBuffer();
    MVertexBuffer(const MVertexBuffer&) = delete;
    MVertexBuffer& operator=(const MVertexBuffer&) = delete;

    const MVertexBufferDescriptor& descriptor() const { return descriptor_; }
    unsigned int vertexCount() const { return count_; }
    void* acquire(unsigned int size, bool writeOnly);
    void commit(void* buffer);
    // Stand-in: the committed floats, dimension per vertex.
    const std::vector<float>& data() const { return data_; }

private:
    MVertexBufferDescriptor descriptor_;
    std::vector<float> data_;
    std::vector<float> staging_;
    unsigned int count_ = 0;
    unsigned int stagingCount_ = 0;
};

class MIndexBuffer {
public:
    explicit MIndexBuffer(MGeometry::DataType type);
    ~MIndexBuffer();
    MIndexBuffer(const MIndexBuffer&) = delete;
    MIndexBuffer& operator=(const MIndexBuffer&) = delete;

    MGeometry::DataType dataType() const { return type_; }
    unsigned int size() const { return static_cast<unsigned int>(data_.size()); }
    void* acquire(unsigned int size, bool writeOnly);
    void commit(void* buffer);
    // Stand-in: the committed indices.
    const std::vector<unsigned int>& data() const { return data_; }

private:
    MGeometry::DataType type_;
    std::vector<unsigned int> data_;
    std::vector<unsigned int> staging_;
};

// The named streams of one geometry; the array does not own its buffers.
class MVertexBufferArray {
public:
    MVertexBufferArray() = default;
    MStatus addBuffer(const MString& name, MVertexBuffer* buffer);
    unsigned int count() const { return static_cast<unsigned int>(buffers_.size()); }
    MVertexBuffer* getBuffer(unsigned int index) const;
    MVertexBuffer* getBuffer(const MString& name) const;
    MString getName(unsigned int index) const;

private:
    std::vector<std::pair<MString, MVertexBuffer*>> buffers_;
};

class MRenderItem {
public:
    enum RenderItemType { MaterialSceneItem = 0, NonMaterialSceneItem = 1, DecorationItem = 2 };

    static unsigned int sDormantWireDepthPriority;
    static unsigned int sActiveWireDepthPriority;

    // The item belongs to whoever holds it: a sub-scene container deletes the items it holds.
    static MRenderItem* Create(const MString& name, RenderItemType type, MGeometry::Primitive primitive);
    static void Destroy(MRenderItem*& item);
    ~MRenderItem();

    MString name() const { return name_; }
    RenderItemType type() const { return type_; }
    MGeometry::Primitive primitive() const { return primitive_; }

    void setDrawMode(MGeometry::DrawMode mode) { drawMode_ = mode; }
    MGeometry::DrawMode drawMode() const { return drawMode_; }
    void depthPriority(unsigned int priority) { depthPriority_ = priority; }
    unsigned int depthPriority() const { return depthPriority_; }
    MStatus setShader(const MShaderInstance* shader);
    MShaderInstance* getShader() const { return shader_; }
    void setWantSubSceneConsolidation(bool want) { consolidation_ = want; }
    bool wantSubSceneConsolidation() const { return consolidation_; }
    MStatus setMatrix(const MMatrix* matrix);
    const MMatrix& matrix() const { return matrix_; }
    void enable(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    MStatus setSelectionMask(const MSelectionMask& mask);
    const MSelectionMask& selectionMask() const { return mask_; }

    // Stand-in inspection: the geometry and instances the owning override gave the item.
    const MVertexBufferArray* vertexBuffers() const { return hasGeometry_ ? &buffers_ : nullptr; }
    const MIndexBuffer* indexBuffer() const { return indices_; }
    const MBoundingBox* boundingBox() const { return hasBox_ ? &box_ : nullptr; }
    const std::vector<MMatrix>& instances() const { return instances_; }

private:
    friend class MPxSubSceneOverride;
    MRenderItem(const MString& name, RenderItemType type, MGeometry::Primitive primitive);

    MString name_;
    RenderItemType type_;
    MGeometry::Primitive primitive_;
    MGeometry::DrawMode drawMode_ = MGeometry::kAll;
    unsigned int depthPriority_ = 0;
    MShaderInstance* shader_ = nullptr;
    bool consolidation_ = false;
    MMatrix matrix_;
    bool enabled_ = true;
    MSelectionMask mask_;
    bool hasGeometry_ = false;
    MVertexBufferArray buffers_;
    const MIndexBuffer* indices_ = nullptr;
    bool hasBox_ = false;
    MBoundingBox box_;
    std::vector<MMatrix> instances_;
};

// The items a draw callback is called for.
class MRenderItemList {
public:
    int length() const { return static_cast<int>(items_.size()); }
    const MRenderItem* itemAt(int index) const { return items_[static_cast<size_t>(index)]; }
    void append(const MRenderItem* item) { items_.push_back(item); }

private:
    std::vector<const MRenderItem*> items_;
};

}  // namespace MHWRender
