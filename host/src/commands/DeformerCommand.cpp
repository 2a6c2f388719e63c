// The deformer command: "deformer -type <node type> [-name <name>] <geometry> ...". It
// creates a deformer of the type and puts it into the history of each mesh (a transform
// stands for its meshes): the head of every deformer chain is an intermediate original shape
// "<shape>Orig" below the mesh's transform, fed by the mesh's history (or holding the mesh
// as it is, when it has none). The first deformer on a mesh makes that shape and takes its
// worldMesh; a later one takes what fed the mesh (the last deformer of the chain). Its
// outputGeom[i] feeds the mesh's inMesh. The result is the deformer's name.
#include "commands/Command.h"
#include "dag/DagCommand.h"
#include "dag/Mesh.h"

#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MPxGeometryFilter.h>
#include <maya/MStringArray.h>

using host::NodeImpl;

namespace {

void error(const std::string& message) { MGlobal::displayError(MString(("deformer: " + message).c_str())); }

// The meshes a name stands for: a mesh shape, or the meshes below a transform that are not
// intermediate objects.
std::vector<std::shared_ptr<NodeImpl>> meshesNamed(const std::string& name)
{
    std::vector<std::shared_ptr<NodeImpl>> meshes;
    std::shared_ptr<NodeImpl> node = host::findNode(name);
    if (!node) return meshes;
    if (node->cls->apiType == MFn::kMesh) {
        meshes.push_back(node);
        return meshes;
    }
    for (const auto& child : host::dagChildren(*node)) {
        if (child->cls->apiType == MFn::kMesh && !MFnDagNode(child->object()).isIntermediateObject()) {
            meshes.push_back(child);
        }
    }
    return meshes;
}

// Whether the geometry arriving through `upstream` already starts at an original shape:
// followed back through deformers, element by element, to the intermediate mesh at its head.
bool startsAtOriginal(MPlug upstream)
{
    while (!upstream.isNull()) {
        std::shared_ptr<NodeImpl> node = host::nodeOf(upstream.node());
        if (!node) return false;
        if (node->cls->apiType == MFn::kMesh) return MFnDagNode(node->object()).isIntermediateObject();
        if (!MFn::isA(node->cls->apiType, MFn::kGeometryFilt) || !upstream.isElement()) return false;
        MPlug input = MPlug(node->object(), MPxGeometryFilter::input)
                          .elementByLogicalIndex(upstream.logicalIndex())
                          .child(MPxGeometryFilter::inputGeom);
        upstream = input.source();
    }
    return false;
}

class DeformerCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new DeformerCommand; }

    MStatus doIt(const MArgList& args) override
    {
        host::CommandFlags flags;
        if (!flags.parse(args, {{"typ", "type", 1}, {"n", "name", 1}}, "deformer")) return MS::kInvalidParameter;
        const std::string type = flags.text("type");
        std::shared_ptr<host::NodeClass> cls = host::findClass(type);
        if (!cls || !MFn::isA(cls->apiType, MFn::kGeometryFilt)) {
            error("Invalid deformer type: " + type);
            return MS::kInvalidParameter;
        }
        if (flags.objects.empty()) {
            error("No geometry given");
            return MS::kInvalidParameter;
        }
        std::vector<std::shared_ptr<NodeImpl>> meshes;
        for (const std::string& name : flags.objects) {
            std::vector<std::shared_ptr<NodeImpl>> found = meshesNamed(name);
            if (found.empty()) {
                error("No deformable geometry: " + name);
                return MS::kInvalidParameter;
            }
            meshes.insert(meshes.end(), found.begin(), found.end());
        }

        MStatus status;
        MObject deformer = modifier_.createNode(MString(type.c_str()), &status);
        if (!status) return status;
        if (flags.has("name")) modifier_.renameNode(deformer, MString(flags.text("name").c_str()));
        const host::MeshAttributes& m = host::meshAttributes();
        MPlug inputs(deformer, MPxGeometryFilter::input);
        MPlug outputs(deformer, MPxGeometryFilter::outputGeom);
        for (unsigned int i = 0; i < meshes.size(); ++i) {
            NodeImpl& mesh = *meshes[i];
            MPlug inMesh(mesh.object(), m.inMesh);
            MPlug input = inputs.elementByLogicalIndex(i).child(MPxGeometryFilter::inputGeom);
            MPlug upstream = inMesh.source();
            if (!upstream.isNull()) modifier_.disconnect(upstream, inMesh);
            if (startsAtOriginal(upstream)) {
                modifier_.connect(upstream, input);
            } else {
                std::shared_ptr<NodeImpl> original = makeOriginal(mesh, upstream.isNull(), &status);
                if (!original) {
                    made_.remove();  // the originals of the meshes before this one
                    return status;
                }
                if (upstream.isNull()) {
                    held_.emplace_back(inMesh, inMesh.asMObject());
                } else {
                    modifier_.connect(upstream, MPlug(original->object(), m.inMesh));
                }
                modifier_.connect(MPlug(original->object(), m.worldMesh).elementByLogicalIndex(0), input);
            }
            modifier_.connect(outputs.elementByLogicalIndex(i), inMesh);
        }
        status = modifier_.doIt();
        if (!status) {
            modifier_.undoIt();
            made_.remove();
            return status;
        }
        MStringArray result;
        result.append(MString(host::nodeOf(deformer)->name.c_str()));
        setResult(result);
        return MS::kSuccess;
    }
    MStatus undoIt() override
    {
        MStatus status = modifier_.undoIt();
        // A mesh without history holds its own mesh again, not the last deformed one.
        for (const auto& held : held_) {
            MPlug inMesh = held.first;
            inMesh.setValue(host::copyData(held.second));
        }
        MStatus removed = made_.remove();
        return status ? removed : status;
    }
    MStatus redoIt() override
    {
        MStatus status = made_.restore();
        return status ? modifier_.doIt() : status;
    }
    bool isUndoable() const override { return true; }

private:
    // The intermediate original shape beside the mesh below the same transform: holding a
    // copy of the mesh as it is now when it has no history, else fed by it (connected later).
    std::shared_ptr<NodeImpl> makeOriginal(NodeImpl& mesh, bool holdsCopy, MStatus* status)
    {
        std::shared_ptr<NodeImpl> parent = host::dagParent(mesh);
        std::shared_ptr<NodeImpl> original =
            host::createDagNode(host::findClass("mesh"), mesh.name + "Orig", parent.get(), status);
        if (!original) return nullptr;
        made_.add(original->object());
        if (holdsCopy) {
            std::shared_ptr<host::MeshDataImpl> current = host::meshOf(mesh.object());
            auto copy = current ? std::make_shared<host::MeshDataImpl>(*current) : std::make_shared<host::MeshDataImpl>();
            MPlug(original->object(), host::meshAttributes().inMesh).setValue(MObject(copy));
        }
        MFnDagNode(original->object()).setIntermediateObject(true);
        return original;
    }

    MDGModifier modifier_;
    host::MadeNodes made_;
    std::vector<std::pair<MPlug, MObject>> held_;  // inMesh of each mesh without history, and its mesh
};

}  // namespace

namespace host {

void registerDeformerCommand() { registerBuiltinCommand("deformer", {&DeformerCommand::creator, nullptr}); }

}  // namespace host
