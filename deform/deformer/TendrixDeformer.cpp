#include "deform/deformer/TendrixDeformer.h"

#include "deform/deformer/DeformPoints.h"
#include "deform/deformer/WeightPainting.h"
#include "deform/deformer/WeightStore.h"
#include "plugin/shell/AttrCharacteristics.h"
#include "plugin/shell/AttributeHelpers.h"
#include "plugin/shell/NumberText.h"
#include "plugin/shell/ProcessFlags.h"
#include "plugin/shell/Status.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDGContext.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MFnMesh.h>
#include <maya/MItGeometry.h>
#include <maya/MPlug.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <utility>

const MTypeId TendrixDeformer::id(0x111B74, 1);
const MString TendrixDeformer::typeName("TendrixDeformer");

MObject TendrixDeformer::deformFieldInf;
MObject TendrixDeformer::bindDeformFieldInf;
MObject TendrixDeformer::transformInf;
MObject TendrixDeformer::bindTransformInf;
MObject TendrixDeformer::influenceType;
MObject TendrixDeformer::influenceHeld;
MObject TendrixDeformer::influences;
MObject TendrixDeformer::artWeights;
MObject TendrixDeformer::artWeightList;
MObject TendrixDeformer::weightProxy;
MObject TendrixDeformer::weightProxyChainIndex;
MObject TendrixDeformer::deformerWeightStoreAddress;

namespace {

// The attributes deform_points reads, in the order of its attribute table. The host's
// envelope exists once the host has loaded, which a function-local table waits for.
const MObject* const* attributeTable()
{
    static const MObject* const table[DEFORMER_ATTRIBUTE_COUNT] = {
        &TendrixDeformer::influences,       &TendrixDeformer::deformFieldInf,
        &TendrixDeformer::bindDeformFieldInf, &TendrixDeformer::transformInf,
        &TendrixDeformer::bindTransformInf, &TendrixDeformer::influenceType,
        &MPxGeometryFilter::envelope};
    return table;
}

MStatus createInfluenceTypeAttribute()
{
    MStatus status;
    MFnEnumAttribute fn;
    TendrixDeformer::influenceType = fn.create("influenceType", "inft", 0, &status);
    TENDRIX_CHECK_STATUS(status);
    fn.addField("Deform Field", 0);
    fn.addField("Transform", 1);
    AttrChannelBoxInput().apply(fn);
    return MPxNode::addAttribute(TendrixDeformer::influenceType);
}

// A compound of the given children, created and added after them.
MStatus createCompoundAttribute(MObject& attribute, const MString& longName, const MString& shortName,
                                const std::initializer_list<const MObject*>& children,
                                const AttrCharacteristics& characteristics)
{
    MStatus status;
    MFnCompoundAttribute fn;
    attribute = fn.create(longName, shortName, &status);
    TENDRIX_CHECK_STATUS(status);
    for (const MObject* child : children) TENDRIX_CHECK_STATUS(fn.addChild(*child));
    characteristics.apply(fn);
    return MPxNode::addAttribute(attribute);
}

// Exactly equal: bindings made under a matrix that differs in any digit would place the
// points elsewhere than a fresh bind.
bool sameMatrix(const MMatrix& a, const MMatrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a(r, c) != b(r, c)) return false;
    return true;
}

}  // namespace

void* TendrixDeformer::creator() { return new TendrixDeformer(); }

MStatus TendrixDeformer::initialize()
{
    const AttrInput input;
    const AttrNonPersistentInput nonPersistentInput;
    const AttrArrayInput arrayInput;
    const AttrADBArrayInput adbArrayInput;
    const AttrADBArrayInternalInput adbArrayInternalInput;
    const AttrOutput output;

    TENDRIX_CHECK_STATUS(
        createDeformFieldDataAttribute(deformFieldInf, addAttribute, "deformFieldInf", "dfi", nonPersistentInput));
    TENDRIX_CHECK_STATUS(createDeformFieldDataAttribute(bindDeformFieldInf, addAttribute, "bindDeformFieldInf",
                                                        "bdfi", nonPersistentInput));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(transformInf, addAttribute, "transformInf", "tfi", input));
    TENDRIX_CHECK_STATUS(createMatrixAttribute(bindTransformInf, addAttribute, "bindTransformInf", "btfi", input));
    TENDRIX_CHECK_STATUS(createInfluenceTypeAttribute());
    TENDRIX_CHECK_STATUS(createBoolAttribute(influenceHeld, addAttribute, "influenceHeld", "infh", false, input));
    TENDRIX_CHECK_STATUS(createCompoundAttribute(
        influences, "influences", "inf",
        {&deformFieldInf, &bindDeformFieldInf, &transformInf, &bindTransformInf, &influenceType, &influenceHeld},
        arrayInput));

    TENDRIX_CHECK_STATUS(
        createDoubleAttribute(artWeights, addAttribute, "artWeights", "aw", 0.0, adbArrayInternalInput));
    TENDRIX_CHECK_STATUS(createCompoundAttribute(artWeightList, "artWeightList", "awl", {&artWeights}, adbArrayInput));

    TENDRIX_CHECK_STATUS(
        createDoubleArrayAttribute(weightProxy, addAttribute, "weightProxy", "wp", MDoubleArray(1, 0.0), input));
    TENDRIX_CHECK_STATUS(
        createIntAttribute(weightProxyChainIndex, addAttribute, "weightProxyChainIndex", "wpci", 0, input));
    TENDRIX_CHECK_STATUS(createStringAttribute(deformerWeightStoreAddress, addAttribute, "deformerWeightStoreAddress",
                                               "dwsa", "0", output));

    attributeAffects(influences, outputGeom);
    attributeAffects(artWeightList, outputGeom);
    return MS::kSuccess;
}

TendrixDeformer::TendrixDeformer() : weightStore_(WeightStore::create()) { init_deformer_cache(&bindCache_); }

TendrixDeformer::~TendrixDeformer()
{
    for (MCallbackId* callback : {&attributeChangedCallback_, &nodeDirtyCallback_, &idleCallback_}) {
        if (*callback != 0) MMessage::removeCallback(*callback);
        *callback = 0;
    }
    free_deformer_cache(&bindCache_);
    WeightStore::destroy(weightStore_);
}

void TendrixDeformer::postConstructor()
{
    MObject node = thisMObject();
    attributeChangedCallback_ = MNodeMessage::addAttributeChangedCallback(node, attributeChanged, this);
    nodeDirtyCallback_ = MNodeMessage::addNodeDirtyPlugCallback(node, nodeDirty, this);

    // Published once: the store lives, under the same handle, as long as the node.
    MDataBlock block = forceCache();
    MDataHandle address = block.outputValue(deformerWeightStoreAddress);
    address.set(weightStore_->handleText());
    address.setClean();
    block.setClean(deformerWeightStoreAddress);
}

bool TendrixDeformer::setInternalValue(const MPlug& plug, const MDataHandle& dataHandle)
{
    if (plug == artWeights && plug.isElement()) {
        const int influence = static_cast<int>(plug.logicalIndex());
        const int vertex = static_cast<int>(plug.array().parent().logicalIndex());
        const double weight = dataHandle.asDouble();
        // A weight that is no number would turn the vertex into one: it is refused, and
        // neither the store nor the host keeps it.
        if (!std::isfinite(weight)) {
            MGlobal::displayError(name() + " cannot take a weight that is not a finite number (vertex " + vertex +
                                  ", influence " + influence + ").");
            return true;
        }
        // No mesh the deformer deforms has that vertex; refused the same way.
        if (vertex < 0 || vertex >= kMaxDeformerVertices) {
            MGlobal::displayError(name() + " cannot take a weight for vertex " + vertex + ": vertex ids run below " +
                                  kMaxDeformerVertices + ".");
            return true;
        }
        // Nor has its mesh: such an element would be read as a vertex by whoever counts
        // elements. Without a mesh yet (a scene loading sets weights before it connects the
        // geometry) every id the deformer can deform is taken.
        const int vertices = meshVertexCountForWeights(vertex);
        if (vertex >= vertices) {
            MGlobal::displayError(name() + " cannot take a weight for vertex " + vertex + ": its mesh has " +
                                  vertices + " vertices.");
            return true;
        }
        weightStore_->setWeight(vertex, influence, weight);
        weightsLoaded_ = true;
        return false;  // the host keeps the value too, for the scene file
    }
    return MPxDeformerNode::setInternalValue(plug, dataHandle);
}

void TendrixDeformer::setInfluenceCount(int count)
{
    if (count == influenceCount_) return;
    rebindFlags_.assign(static_cast<size_t>(count > 0 ? count : 0), 1);
    bindFieldsChanged_ = true;
    influenceCount_ = count;
}

void TendrixDeformer::attributeChanged(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug&,
                                       void* clientData)
{
    TendrixDeformer* self = static_cast<TendrixDeformer*>(clientData);
    if ((message & MNodeMessage::kAttributeSet) && (plug == weightProxyChainIndex || plug == weightProxy)) {
        self->paintAttributeSet(plug);
    }
    // The store follows the weight elements: one that goes (an undo of the write that made
    // it, removeMultiInstance) takes its weights out of the store with it.
    if ((message & MNodeMessage::kAttributeArrayRemoved) && plug.isElement()) {
        if (plug == artWeights) {
            self->weightStore_->removeWeight(static_cast<int>(plug.array().parent().logicalIndex()),
                                             static_cast<int>(plug.logicalIndex()));
        } else if (plug == artWeightList) {
            self->weightStore_->removeVertex(static_cast<int>(plug.logicalIndex()));
        }
    }
    if ((message & (MNodeMessage::kAttributeArrayAdded | MNodeMessage::kAttributeArrayRemoved)) &&
        plug == influences) {
        self->influenceCountKnown_ = true;
        self->setInfluenceCount(static_cast<int>(MPlug(self->thisMObject(), influences).numElements()));
    }
}

void TendrixDeformer::nodeDirty(MObject&, MPlug& plug, void* clientData)
{
    TendrixDeformer* self = static_cast<TendrixDeformer*>(clientData);
    if (plug == bindDeformFieldInf) {
        const unsigned int index = plug.parent().logicalIndex();
        if (index < self->rebindFlags_.size()) self->rebindFlags_[index] = 1;
        self->bindFieldsChanged_ = true;
    } else if (plug == inputGeom || plug == input) {
        self->geometryChanged_ = true;
        ++self->inputGeneration_;
    }
}

void TendrixDeformer::paintAttributeSet(const MPlug& plug)
{
    // The first proxy write after a new influence choice loads the proxy with that
    // influence's weights; only the writes after it are edits. The host's own writes while
    // it undoes or redoes are not edits either.
    if (plug == weightProxyChainIndex) {
        proxyArmed_ = false;
        return;
    }
    // The proxy value this write went from, and the one it went to.
    const uint64_t from = proxyFingerprint_;
    proxyFingerprint_ =
        ProxyEditHistory::fingerprint(MFnDoubleArrayData(MPlug(thisMObject(), weightProxy).asMObject()).array());
    if (MGlobal::isUndoing()) {
        proxyEdits_.undone(thisMObject(), from, proxyFingerprint_);
    } else if (MGlobal::isRedoing()) {
        proxyEdits_.redone(thisMObject(), from, proxyFingerprint_);
    } else if (!proxyArmed_) {
        proxyArmed_ = true;
    } else {
        applyWeightProxyEdit(from);
    }
}

void TendrixDeformer::applyWeightProxyEdit(uint64_t from)
{
    const MObject node = thisMObject();
    const int painted = MPlug(node, weightProxyChainIndex).asInt();
    if (painted < 0) {
        refusePainting(MGlobal::displayWarning, "There is currently no influence selected for painting. Any edits "
                                                "using the paint tool will have no effect!");
        return;
    }
    const MDoubleArray proxy = MFnDoubleArrayData(MPlug(node, weightProxy).asMObject()).array();
    // One value per vertex of the mesh: a longer proxy would write weights for vertices the
    // mesh does not have.
    const int vertices = meshVertexCount();
    if (static_cast<int64_t>(proxy.length()) > vertices) {
        MGlobal::displayError(MString("Cannot edit weights of ") + name() + ": weightProxy holds " +
                              static_cast<int>(proxy.length()) + " values, more than the " + vertices +
                              " vertices of its mesh.");
        setPaintingErrorOccurred();
        return;
    }

    const MPlug influencesPlug(node, influences);
    const int count = static_cast<int>(influencesPlug.numElements());
    setInfluenceCount(count);
    // An influence the deformer does not have has no weights to edit.
    if (painted >= count) {
        refusePainting(MGlobal::displayError, MString("Cannot edit weights of influence ") + painted + ". " +
                                                  name() + " has " + count + " influences.");
        return;
    }
    std::set<int> held;
    for (int i = 0; i < count; ++i) {
        const MPlug element = influencesPlug.elementByLogicalIndex(static_cast<unsigned int>(i));
        if (element.child(influenceHeld).asBool()) held.insert(i);
    }
    WeightChanges changes;
    paintWeightProxy(node, *weightStore_, proxy, painted, count, held, changes);
    // Kept for undo as a dab of the paint tool's stroke or as the edit of the command that
    // wrote the proxy.
    proxyEdits_.written(node, from, proxyFingerprint_, std::move(changes));
}

int TendrixDeformer::meshVertexCount() const
{
    MStatus status;
    const MPlug geometry =
        MPlug(thisMObject(), input).elementByLogicalIndex(0).child(inputGeom, &status);
    if (status) {
        const MObject data = geometry.asMObject(&status);
        if (status && !data.isNull()) {
            const int count = MFnMesh(data).numVertices(&status);
            if (status) return count;
        }
    }
    // No mesh to ask: the vertices the last deform saw, or any mesh the deformer can deform.
    const int seen = weightStore_->geometryVertexCount();
    return seen > 0 ? seen : kMaxDeformerVertices;
}

int TendrixDeformer::meshVertexCountForWeights(int vertex) const
{
    // Weights are written one plug at a time: the mesh is asked again only when its input
    // went dirty since, or before refusing a vertex.
    if (meshVertexCountGeneration_ != inputGeneration_ || vertex >= meshVertexCount_) {
        meshVertexCount_ = meshVertexCount();
        meshVertexCountGeneration_ = inputGeneration_;
    }
    return meshVertexCount_;
}

void TendrixDeformer::refusePainting(void (*display)(const MString&), const MString& message)
{
    if (idleCallback_ != 0) return;
    display(message);
    setPaintingErrorOccurred();
    idleCallback_ = MEventMessage::addEventCallback("idle", onIdle, this);
}

void TendrixDeformer::onIdle(void* clientData)
{
    TendrixDeformer* self = static_cast<TendrixDeformer*>(clientData);
    if (self->idleCallback_ == 0) return;
    MMessage::removeCallback(self->idleCallback_);
    self->idleCallback_ = 0;
}

void TendrixDeformer::loadWeightsFromAttributes(MDataBlock& block)
{
    MArrayDataHandle vertices = block.inputArrayValue(artWeightList);
    const unsigned int vertexCount = vertices.elementCount();
    for (unsigned int v = 0; v < vertexCount; ++v, vertices.next()) {
        const int vertex = static_cast<int>(vertices.elementIndex());
        MArrayDataHandle weights(vertices.inputValue().child(artWeights));
        const unsigned int weightCount = weights.elementCount();
        for (unsigned int w = 0; w < weightCount; ++w, weights.next())
            weightStore_->setWeight(vertex, static_cast<int>(weights.elementIndex()), weights.inputValue().asDouble());
    }
    weightsLoaded_ = true;
}

void TendrixDeformer::rebuildDenseWeights(MItGeometry& iter, int pointCount)
{
    vertexIndices_.clear();
    vertexIndices_.reserve(static_cast<size_t>(pointCount));
    for (iter.reset(); !iter.isDone() && static_cast<int>(vertexIndices_.size()) < pointCount; iter.next())
        vertexIndices_.push_back(iter.index());
    iter.reset();
    // One row per point, whatever the walk gave.
    while (static_cast<int>(vertexIndices_.size()) < pointCount)
        vertexIndices_.push_back(static_cast<int>(vertexIndices_.size()));

    buildDenseWeights(denseWeights_, *weightStore_, vertexIndices_, influenceCount_);
    denseWeightsBuilt_ = true;
    denseRows_ = pointCount;
    denseColumns_ = influenceCount_;
    // Positions cached under the old weights may belong to points that weighed nothing on
    // a field then and were never deformed by it since.
    clearDeformerCachedPositions(&bindCache_);
}

MStatus TendrixDeformer::deform(MDataBlock& block, MItGeometry& iter, const MMatrix& worldMatrix,
                                unsigned int multiIndex)
{
    if (multiIndex != 0) {
        MGlobal::displayError(name() + " cannot deform components of more than one mesh node.");
        return MS::kSuccess;
    }
    // The count the weight table and the rebind flags are laid out for is the one the
    // evaluation gathers, whatever messages arrived since the last deform.
    influenceCountKnown_ = true;
    setInfluenceCount(static_cast<int>(block.inputArrayValue(influences).elementCount()));

    if (weightStore_->vertexCount() == 0 || !weightsLoaded_) loadWeightsFromAttributes(block);

    // The points rest in the world where the mesh's world matrix puts them: under another
    // matrix every point is bound again, as a bind made now would bind it. The matrix comes
    // with the input geometry (the original shape under the mesh's transform), so a move of
    // the transform evaluates the deformer.
    if (bound_ && !sameMatrix(worldMatrix, boundWorldMatrix_)) {
        rebindFlags_.assign(rebindFlags_.size(), 1);
        bindFieldsChanged_ = true;
    }

    // Weights written while this evaluation runs (Python may write from another thread)
    // leave the store marked changed for the next one.
    const uint64_t weightsSeen = weightStore_->revision();
    const int count = iter.exactCount();
    if (count > kMaxDeformerVertices) {
        if (throttle_.noteRememberingShown(PARAMETER_OUT_OF_RANGE_ERROR))
            MGlobal::displayError(name() + " cannot deform a mesh of " + count + " vertices: at most " +
                                  kMaxDeformerVertices + ".");
        return MS::kFailure;
    }
    // The rows that Python may read by vertex id: the geometry's vertices.
    weightStore_->setGeometryVertexCount(count);
    if (!denseWeightsBuilt_ || count != denseRows_ || influenceCount_ != denseColumns_ || weightStore_->changed())
        rebuildDenseWeights(iter, count);

    int bound = 0;
    NonFinitePoints nonFinite;
    // Another context's input is read afresh and never taken for the normal one's.
    const uint64_t inputGeneration = block.context().isNormal() ? inputGeneration_ : 0;
    const int code = deformPointsWithCache(block, iter, worldMatrix, attributeTable(), count, getRebindMode() ? 1 : 0,
                                           &bindCache_, rebindFlags_.data(), bindFieldsChanged_ ? 1 : 0,
                                           geometryChanged_ ? 1 : 0, inputGeneration, denseWeights_.data(),
                                           denseColumns_, &bound, &nonFinite);
    if (code == TENDRIX_NO_ERROR) {
        reportNonFinitePoints(nonFinite);
        // An evaluation that made no bindings (envelope 0, rebind mode) leaves the requests
        // for them in place.
        if (bound) {
            bindFieldsChanged_ = geometryChanged_ = false;
            boundWorldMatrix_ = worldMatrix;
            bound_ = true;
        }
        weightStore_->clearChangedUnlessWrittenSince(weightsSeen);
        throttle_.noteRememberingShown(code);
        return MS::kSuccess;
    }
    if (code == MISSING_DATA_ERROR) reportInfluenceGap(block);
    if (throttle_.noteRememberingShown(code)) showFailure(code);
    return MS::kFailure;
}

void TendrixDeformer::reportNonFinitePoints(const NonFinitePoints& nonFinite)
{
    if (nonFinite.count == 0) {
        nonFiniteThrottle_.noteRememberingShown(TENDRIX_NO_ERROR);
        return;
    }
    if (!nonFiniteThrottle_.noteRememberingShown(PARAMETER_OUT_OF_RANGE_ERROR)) return;
    const int vertex = nonFinite.first < static_cast<int>(vertexIndices_.size())
                           ? vertexIndices_[static_cast<size_t>(nonFinite.first)]
                           : nonFinite.first;
    MString message = name() + " left vertex " + vertex;
    if (nonFinite.count > 1) message += MString(" and ") + (nonFinite.count - 1) + " other vertices";
    message += " undeformed: its weights move it to a point that is not finite.";
    MGlobal::displayError(message);
}

void TendrixDeformer::reportInfluenceGap(MDataBlock& block)
{
    // The mesh stays at rest whatever the pose until the gap is closed: said on every
    // evaluation, so that it never passes as a rig that does not move.
    MArrayDataHandle array = block.inputArrayValue(influences);
    const unsigned int count = array.elementCount();
    for (unsigned int i = 0; i < count; ++i) {
        if (array.jumpToElement(i)) continue;
        MGlobal::displayError(name() + " has no influence " + i + ": its influences are numbered from 0 without gaps.");
        return;
    }
}

void TendrixDeformer::showFailure(int code)
{
    const MString node = name();
    switch (code) {
    case DATA_PROPAGATION_ERROR:
        MGlobal::displayError(node + " can not deform as one or more of its deform field influences failed to "
                                     "propagate its data.");
        break;
    case INFLUENCE_COMPUTE_ERROR:
        MGlobal::displayError(node + " can not deform as one or more of its deform field influences failed to "
                                     "compute.");
        break;
    case LONGITUDINAL_SAMPLES_MISMATCH_ERROR:
        MGlobal::displayError(node + " has a deform field influence with a different number of longitudinal "
                                     "samples as its corresponding bind deform field.");
        break;
    case RADIAL_SAMPLES_MISMATCH_ERROR:
        MGlobal::displayError(node + " has a deform field influence with a different number of radial samples as "
                                     "its corresponding bind deform field.");
        break;
    default:
        MGlobal::displayError("Error computing " + node + ". Error code: " + numberText(code));
        break;
    }
}
