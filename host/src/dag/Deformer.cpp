// Deformers: the host's deformer node kind, MPxGeometryFilter and MPxDeformerNode.
#include "dag/Dag.h"
#include "graph/GraphData.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnGenericAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MItGeometry.h>
#include <maya/MPlug.h>
#include <maya/MPxDeformerNode.h>

// Attribute objects shared by every deformer class, filled once by registerDeformerClass and used
// by compute and the hooks below to find plugs.
MObject MPxGeometryFilter::input;
MObject MPxGeometryFilter::inputGeom;
MObject MPxGeometryFilter::groupId;
MObject MPxGeometryFilter::outputGeom;
MObject MPxGeometryFilter::envelope;
MObject MPxDeformerNode::weightList;
MObject MPxDeformerNode::weights;

using host::NodeImpl;

namespace {

// One generic attribute that accepts mesh, NURBS curve, NURBS surface and lattice data, used for
// both the input and the output geometry.
MObject geometryAttribute(const char* longName, const char* shortName)
{
    MFnGenericAttribute fn;
    MObject a = fn.create(longName, shortName);
    for (MFnData::Type type : {MFnData::kMesh, MFnData::kNurbsCurve, MFnData::kNurbsSurface, MFnData::kLattice}) {
        fn.addDataAccept(type);
    }
    return a;
}

void deformerCreated(NodeImpl& node)
{
    // Nothing has deformed yet: the first read of an output computes it.
    auto root = node.normal.roots.find(host::attributeOf(MPxGeometryFilter::outputGeom).get());
    // A class with no root entry for outputGeom is left as it is.
    if (root != node.normal.roots.end()) root->second->markSubtree(true);
}

// The world matrix of the shape that outputGeom[index] feeds, following the outputs of
// further deformers.
MMatrix downstreamWorld(NodeImpl& node, int index, const MDGContext& context, int depth)
{
    const host::AttributeImpl* output = host::attributeOf(MPxGeometryFilter::outputGeom).get();
    const host::AttributeImpl* inputGeometry = host::attributeOf(MPxGeometryFilter::inputGeom).get();
    // The depth cap stops a long or circular chain of deformers; past 64 steps, or when no shape
    // is reached, the identity matrix is returned.
    if (depth > 64) return MMatrix();
    for (const auto& c : node.outgoing) {
        // Only connections leaving exactly outputGeom[index] are followed; those from other
        // elements or attributes are skipped.
        if (c->sourcePath.attr.get() != output || c->sourcePath.indices != std::vector<int>{index}) continue;
        std::shared_ptr<NodeImpl> destination = c->destination.lock();
        // Expired destinations and nodes not in the scene are ignored.
        if (!destination || !destination->inScene) continue;
        if (host::isShapeNode(*destination)) return host::worldMatrixOf(*destination, context);
        // The next deformer's inputGeometry sits under its input array, so its single index j
        // names the element whose outputGeom[j] is followed next.
        if (c->destinationPath.attr.get() == inputGeometry && c->destinationPath.indices.size() == 1) {
            return downstreamWorld(*destination, c->destinationPath.indices[0], context, depth + 1);
        }
    }
    return MMatrix();
}

// A change inside input[i] reaches outputGeom[i] alone.
void deformerDirtied(NodeImpl&, const host::PlugPath& changed, std::vector<host::PlugPath>& affected,
                     std::vector<std::pair<std::shared_ptr<NodeImpl>, host::PlugPath>>&)
{
    const host::AttributeImpl* input = host::attributeOf(MPxGeometryFilter::input).get();
    const host::AttributeImpl* output = host::attributeOf(MPxGeometryFilter::outputGeom).get();
    // Nothing is narrowed when the change has no attribute or index, or when its first index is
    // negative (not one element).
    if (!changed.attr || changed.indices.empty() || changed.indices[0] < 0) return;
    const host::AttributeImpl* root = changed.attr.get();
    while (root->parent) root = root->parent;
    if (root != input) return;
    for (host::PlugPath& p : affected) {
        // Only the whole-array entry is narrowed: a change to input[2].inputGeometry turns
        // outputGeom[-1] into outputGeom[2], so other outputs stay clean.
        if (p.attr.get() == output && p.indices == std::vector<int>{-1}) p.indices[0] = changed.indices[0];
    }
}

// A deleted deformer leaves the history as it found it: what fed input[i] feeds again what
// outputGeom[i] fed.
void deformerDeleting(NodeImpl& node, MDGModifier& modifier, bool)
{
    MPlug inputs(node.object(), MPxGeometryFilter::input);
    MPlug outputs(node.object(), MPxGeometryFilter::outputGeom);
    MIntArray indices;
    // Only input elements that exist are visited; output elements without a matching input are not
    // rewired.
    inputs.getExistingArrayAttributeIndices(indices);
    for (unsigned int i = 0; i < indices.length(); ++i) {
        const unsigned int index = static_cast<unsigned int>(indices[i]);
        MPlug source = inputs.elementByLogicalIndex(index).child(MPxGeometryFilter::inputGeom).source();
        MPlugArray destinations;
        outputs.elementByLogicalIndex(index).destinations(destinations);
        // An input element with nothing connected to its inputGeometry has no history to pass on,
        // so its outputs are left unconnected.
        if (source.isNull()) continue;
        // The connections go through the deletion's modifier, so they are undone together with the
        // deletion.
        for (unsigned int d = 0; d < destinations.length(); ++d) modifier.connect(source, destinations[d]);
    }
}

}  // namespace

namespace host {

void registerDeformerClass()
{
    auto cls = std::make_shared<NodeClass>();
    cls->typeName = "geometryFilter";
    cls->apiType = MFn::kWeightGeometryFilt;
    cls->kind = MPxNode::kDeformerNode;
    {
        // Attributes created and added while the scope lives belong to cls.
        HostClassScope scope(cls.get());
        MPxGeometryFilter::inputGeom = geometryAttribute("inputGeometry", "ig");
        // inputGeometry is added on its own before it becomes a child of the input compound.
        MPxNode::addAttribute(MPxGeometryFilter::inputGeom);
        MPxGeometryFilter::groupId = addNumber("groupId", "gi", MFnNumericData::kInt, 0.0);
        MFnCompoundAttribute compound;
        MPxGeometryFilter::input = compound.create("input", "ip");
        compound.addChild(MPxGeometryFilter::inputGeom);
        compound.addChild(MPxGeometryFilter::groupId);
        // input is an array of (inputGeometry, groupId) pairs; index i pairs with outputGeom[i].
        compound.setArray(true);
        MPxNode::addAttribute(MPxGeometryFilter::input);

        MPxGeometryFilter::outputGeom = geometryAttribute("outputGeometry", "og");
        MFnAttribute out(MPxGeometryFilter::outputGeom);
        out.setArray(true);
        // The output is computed only: it can't be set and isn't saved.
        out.setWritable(false);
        out.setStorable(false);
        MPxNode::addAttribute(MPxGeometryFilter::outputGeom);

        // Defaults to 1.0 with a soft range of 0 to 1; values outside it are not refused.
        MPxGeometryFilter::envelope = addNumber("envelope", "en", MFnNumericData::kFloat, 1.0, Access::Input, true);
        MFnNumericAttribute(MPxGeometryFilter::envelope).setSoftMin(0.0);
        MFnNumericAttribute(MPxGeometryFilter::envelope).setSoftMax(1.0);

        MFnNumericAttribute weight;
        // Each weight defaults to 1.0, the same value weightValue returns for a missing entry.
        MPxDeformerNode::weights = weight.create("weights", "w", MFnNumericData::kFloat, 1.0);
        weight.setArray(true);
        MPxNode::addAttribute(MPxDeformerNode::weights);
        MFnCompoundAttribute list;
        MPxDeformerNode::weightList = list.create("weightList", "wl");
        list.addChild(MPxDeformerNode::weights);
        list.setArray(true);
        MPxNode::addAttribute(MPxDeformerNode::weightList);

        // Any change to these three dirties outputGeom; deformerDirtied then narrows changes under
        // input to a single element.
        for (const MObject* in : {&MPxGeometryFilter::input, &MPxGeometryFilter::envelope, &MPxDeformerNode::weightList}) {
            MPxNode::attributeAffects(*in, MPxGeometryFilter::outputGeom);
        }
    }
    cls->hooks.created = deformerCreated;
    cls->hooks.deleting = deformerDeleting;
    cls->hooks.dirtied = deformerDirtied;
    // cls becomes the base class for the deformer node kind.
    setKindBaseClass(MPxNode::kDeformerNode, cls);
}

}  // namespace host

// ---------------------------------------------------------------------------------------
// MPxGeometryFilter

MPxGeometryFilter::MPxGeometryFilter() = default;
MPxGeometryFilter::~MPxGeometryFilter() = default;

MPxNode::Type MPxGeometryFilter::type() const { return kDeformerNode; }

// The default moves no points, so the output is an unchanged copy of the input.
MStatus MPxGeometryFilter::deform(MDataBlock&, MItGeometry&, const MMatrix&, unsigned int) { return MS::kSuccess; }

MStatus MPxGeometryFilter::compute(const MPlug& plug, MDataBlock& data)
{
    // Only outputGeom is computed; other plugs report kUnknownParameter.
    if (plug != outputGeom) return MS::kUnknownParameter;
    NodeImpl* impl = host::implOf(this);
    if (!impl) return MS::kFailure;

    std::vector<unsigned int> indices;
    // A request for one element computes that index alone; a request for the whole array computes
    // every index that input has.
    if (plug.isElement()) {
        indices.push_back(plug.logicalIndex());
    } else {
        MArrayDataHandle inputs = data.inputArrayValue(input);
        for (unsigned int i = 0; i < inputs.elementCount(); ++i) {
            inputs.jumpToArrayElement(i);
            indices.push_back(inputs.elementIndex());
        }
    }

    MStatus result = MS::kSuccess;
    MPlug outputs(thisMObject(), outputGeom);
    for (unsigned int index : indices) {
        MPlug element = outputs.elementByLogicalIndex(index);
        MDataHandle out = data.outputValue(element);
        // The input array handle is fetched again for each index, so each one starts from a fresh
        // position.
        MArrayDataHandle inputs = data.inputArrayValue(input);
        // With no input element at this index, the output is left unset but is still marked clean
        // below.
        if (inputs.jumpToElement(index)) {
            MDataHandle in = inputs.inputValue();
            MDataHandle geometry = in.child(inputGeom);
            // The group is passed on, but the MItGeometry constructor in this document ignores it
            // and walks every point.
            const unsigned int group = static_cast<unsigned int>(in.child(groupId).asInt());
            // A new data object: the deformer moves the copy's points, never the input's.
            out.set(host::copyData(geometry.data()));
            // Null when the input had no geometry or copyData produced none; deform is then not
            // called.
            if (!out.data().isNull()) {
                MItGeometry iter(out, group, false);
                // The matrix is that of the shape the output finally feeds, found through any
                // later deformers; with no such shape it is the identity.
                const MMatrix localToWorld = downstreamWorld(*impl, static_cast<int>(index), data.context(), 0);
                MStatus status = deform(data, iter, localToWorld, index);
                // A failing index does not stop the loop; the status of the last failure is
                // returned after every index has been done.
                if (!status) result = status;
            }
        }
        out.setClean();
        data.setClean(element);
    }
    // Cleaned only after a whole-array request, once each element has been.
    if (!plug.isElement()) data.setClean(outputs);
    return result;
}

// ---------------------------------------------------------------------------------------
// MPxDeformerNode

MPxDeformerNode::MPxDeformerNode() = default;
MPxDeformerNode::~MPxDeformerNode() = default;

float MPxDeformerNode::weightValue(MDataBlock& block, unsigned int multiIndex, unsigned int wtIndex)
{
    MArrayDataHandle lists = block.inputArrayValue(weightList);
    // A missing weight list for this geometry index means full weight, 1.0.
    if (!lists.jumpToElement(multiIndex)) return 1.0f;
    MArrayDataHandle values(lists.inputValue().child(weights));
    // A missing entry inside the list also gives 1.0; for example, with only weights[0] set, a
    // request for weight 5 returns 1.0.
    if (!values.jumpToElement(wtIndex)) return 1.0f;
    return values.inputValue().asFloat();
}
