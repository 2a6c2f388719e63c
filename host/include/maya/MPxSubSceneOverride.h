#pragma once
// Host stand-in: base class of the viewport's sub-scene overrides, one per drawn object. The
// frame driver asks requiresUpdate on every frame and calls update when it answers true; the
// override keeps its render items in the container, which owns them.
#include <maya/MBoundingBox.h>
#include <maya/MHWGeometry.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MViewport2Renderer.h>

#include <vector>

namespace MHWRender {

class MFrameContext;

class MSubSceneContainer {
public:
    MSubSceneContainer() = default;
    ~MSubSceneContainer();
    MSubSceneContainer(const MSubSceneContainer&) = delete;
    MSubSceneContainer& operator=(const MSubSceneContainer&) = delete;

    // Takes the item; fails for null or when an item of that name is already held.
    bool add(MRenderItem* item);
    // Deletes the item of that name.
    bool remove(const MString& name);
    MRenderItem* find(const MString& name) const;
    unsigned int count() const { return static_cast<unsigned int>(items_.size()); }
    void clear();
    // Stand-in: the items in the order they were added.
    const std::vector<MRenderItem*>& items() const { return items_; }

private:
    std::vector<MRenderItem*> items_;
};

class MPxSubSceneOverride {
public:
    explicit MPxSubSceneOverride(const MObject& obj);
    virtual ~MPxSubSceneOverride();

    MPxSubSceneOverride(const MPxSubSceneOverride&) = delete;
    MPxSubSceneOverride& operator=(const MPxSubSceneOverride&) = delete;

    virtual DrawAPI supportedDrawAPIs() const;
    virtual bool requiresUpdate(const MSubSceneContainer& container, const MFrameContext& frameContext) const = 0;
    virtual void update(MSubSceneContainer& container, const MFrameContext& frameContext) = 0;
    virtual bool furtherUpdateRequired(const MFrameContext& frameContext);
    virtual bool areUIDrawablesDirty() const;
    virtual bool hasUIDrawables() const;

protected:
    // The buffers must outlive the item's use of them; the box is copied.
    MStatus setGeometryForRenderItem(MRenderItem& renderItem, const MVertexBufferArray& vertexBuffers,
                                     const MIndexBuffer& indexBuffer, const MBoundingBox* objectBox);
    unsigned int addInstanceTransform(MRenderItem& renderItem, const MMatrix& transform);
    MStatus removeAllInstances(MRenderItem& renderItem);
};

}  // namespace MHWRender
