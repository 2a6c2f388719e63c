#pragma once
// The mesh deformer. Each influence is a deform field (a current and a bind field) or a
// transform (a current world matrix and the inverse of its world matrix at bind time); each
// vertex has one painted weight per influence. The points are bound once to the bind fields
// and rebound only when the geometry, a bind field, the influences or the mesh's world
// matrix change; every evaluation rebuilds each point as the weighted sum of what its
// influences make of it and blends the result by the envelope.
//
// The weights persist in artWeightList and live in the node's WeightStore, which Python
// reaches through the handle text published in deformerWeightStoreAddress. A weight for a
// vertex past the mesh is refused at its plug: the element the host makes for the plug keeps
// the default, and readers count the mesh's vertices, not the elements.
#include "deform/deformer/DeformerCache.h"
#include "deform/deformer/WeightPainting.h"
#include "plugin/shell/MessageThrottle.h"

#include <maya/MCallbackId.h>
#include <maya/MMatrix.h>
#include <maya/MMessage.h>
#include <maya/MNodeMessage.h>
#include <maya/MPxDeformerNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <vector>

class WeightStore;
struct NonFinitePoints;

class TendrixDeformer : public MPxDeformerNode {
public:
    static const MTypeId id;
    static const MString typeName;

    // Children of influences.
    static MObject deformFieldInf;
    static MObject bindDeformFieldInf;
    static MObject transformInf;
    static MObject bindTransformInf;
    static MObject influenceType;
    static MObject influenceHeld;
    static MObject influences;
    // Weights: artWeightList[vertex].artWeights[influence].
    static MObject artWeights;
    static MObject artWeightList;
    // Painting: the per-vertex values of the influence being painted, and which one.
    static MObject weightProxy;
    static MObject weightProxyChainIndex;
    static MObject deformerWeightStoreAddress;

    static void* creator();
    static MStatus initialize();

    TendrixDeformer();
    ~TendrixDeformer() override;

    void postConstructor() override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& dataHandle) override;
    MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix& worldMatrix,
                   unsigned int multiIndex) override;
    SchedulingType schedulingType() const override { return kParallel; }

    // A new influence count flags every influence for rebinding.
    void setInfluenceCount(int count);

    // Turns the current weightProxy into weight edits of the influence being painted; `from`
    // identifies the proxy value before this write (ProxyEditHistory::fingerprint).
    void applyWeightProxyEdit(uint64_t from);
    // Whether the next weightProxy write is an edit (the one after a new influence choice
    // only loads the proxy).
    bool proxyArmed() const { return proxyArmed_; }
    // How many proxy edits the deformer keeps for the undo and redo of their writes.
    size_t proxyEditCount() const { return proxyEdits_.size(); }

    WeightStore* weightStore() const { return weightStore_; }
    int influenceCount() const { return influenceCount_; }
    // Whether the next deform binds again from scratch or incrementally.
    bool bindFieldsChanged() const { return bindFieldsChanged_; }
    bool geometryChanged() const { return geometryChanged_; }
    const std::vector<int16_t>& rebindFlags() const { return rebindFlags_; }
    const DeformerBindCache& bindCache() const { return bindCache_; }

private:
    static void attributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& otherPlug,
                                 void* clientData);
    static void nodeDirty(MObject& node, MPlug& plug, void* clientData);

    // Weight painting's half of the attribute-changed callback.
    void paintAttributeSet(const MPlug& plug);
    // Painting that can have no effect is reported once until the host goes idle.
    void refusePainting(void (*display)(const MString&), const MString& message);
    static void onIdle(void* clientData);
    // The vertex count of the mesh the deformer deforms (read from its input geometry), or
    // what the last deform saw, or kMaxDeformerVertices when neither is known.
    int meshVertexCount() const;
    // meshVertexCount() for a weight of `vertex`, cached while the input geometry is clean.
    int meshVertexCountForWeights(int vertex) const;
    void loadWeightsFromAttributes(MDataBlock& block);
    void rebuildDenseWeights(MItGeometry& iter, int pointCount);
    void showFailure(int code);
    void reportInfluenceGap(MDataBlock& block);
    // Names the first vertex a deform left undeformed because it came out not finite,
    // throttled as a failure is.
    void reportNonFinitePoints(const NonFinitePoints& nonFinite);

    MCallbackId attributeChangedCallback_ = 0;
    MCallbackId nodeDirtyCallback_ = 0;
    MCallbackId idleCallback_ = 0;  // set by painting while its warning waits for idle
    bool proxyArmed_ = false;
    // The proxy as last written (its fingerprint), and the edits made through it, which the
    // undo and redo of the proxy writes that made them take back and make again.
    uint64_t proxyFingerprint_ = 0;
    ProxyEditHistory proxyEdits_;

    WeightStore* weightStore_ = nullptr;
    bool weightsLoaded_ = false;
    std::vector<int16_t> rebindFlags_ = std::vector<int16_t>(2, 0);
    bool bindFieldsChanged_ = false;
    bool geometryChanged_ = true;
    // Counts the dirtyings of the input geometry: the deform reads the input again only when
    // it has changed since the positions its cache holds (1 upwards; 0 means unknown).
    uint64_t inputGeneration_ = 1;
    mutable int meshVertexCount_ = 0;
    mutable uint64_t meshVertexCountGeneration_ = 0;
    int influenceCount_ = 0;
    // The world matrix the cached bindings were made under; bound_ is false until a deform has
    // bound any.
    MMatrix boundWorldMatrix_;
    bool bound_ = false;
    bool influenceCountKnown_ = false;

    std::vector<double> denseWeights_;
    bool denseWeightsBuilt_ = false;
    int denseRows_ = 0;
    int denseColumns_ = 0;
    std::vector<int> vertexIndices_;
    DeformerBindCache bindCache_;

    MessageThrottle throttle_;
    MessageThrottle nonFiniteThrottle_;
};
