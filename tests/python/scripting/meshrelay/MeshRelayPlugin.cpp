// A plug-in of another maker for the scripting tests: "meshRelay", a dependency node (no
// deformer, no DAG node) that hands its input mesh on unchanged, as a smooth or another
// plug-in's mesh node sits in a mesh's history.
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnData.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace {

// The macro shows the failing status's error text and returns that status from the enclosing
// function, so it only fits functions that return MStatus. The do/while(0) wrapper makes it a
// single statement.
#define RELAY_CHECK(call)                                        \
    do {                                                         \
        MStatus status_ = (call);                                \
        if (!status_) {                                          \
            MGlobal::displayError(status_.errorString());        \
            return status_;                                      \
        }                                                        \
    } while (0)

const MTypeId kRelayId(0x7f002, 1);

class MeshRelay : public MPxNode {
public:
    static MObject inMesh;
    static MObject outMesh;

    static void* creator() { return new MeshRelay(); }

    static MStatus initialize()
    {
        MStatus status;
        MFnTypedAttribute typed;
        inMesh = typed.create("inMesh", "i", MFnData::kMesh, MObject::kNullObj, &status);
        RELAY_CHECK(status);
        outMesh = typed.create("outMesh", "o", MFnData::kMesh, MObject::kNullObj, &status);
        RELAY_CHECK(status);
        // setWritable and setStorable act on the attribute the function set made last, outMesh.
        // Only the output is read-only and left out of saved files.
        RELAY_CHECK(typed.setWritable(false));
        RELAY_CHECK(typed.setStorable(false));
        RELAY_CHECK(addAttribute(inMesh));
        RELAY_CHECK(addAttribute(outMesh));
        // Dirtying inMesh marks outMesh dirty, so compute runs again when the incoming mesh
        // changes.
        RELAY_CHECK(attributeAffects(inMesh, outMesh));
        return MStatus::kSuccess;
    }

    MStatus compute(const MPlug& plug, MDataBlock& block) override
    {
        // Returning kUnknownParameter for any other plug tells Maya this node does not compute
        // that plug.
        if (plug != outMesh) return MStatus::kUnknownParameter;
        MStatus status;
        MDataHandle input = block.inputValue(inMesh, &status);
        RELAY_CHECK(status);
        MDataHandle output = block.outputValue(outMesh, &status);
        RELAY_CHECK(status);
        // The input data is copied as it is, so the mesh passes through unchanged.
        output.copy(input);
        // Marking the output clean records that outMesh is up to date until inMesh changes again.
        output.setClean();
        return MStatus::kSuccess;
    }
};

// These statics are empty until initialize assigns the created attributes.
MObject MeshRelay::inMesh;
MObject MeshRelay::outMesh;

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj)
{
    MFnPlugin plugin(obj, "Tendrix Tests", "1.0", "Any");
    RELAY_CHECK(plugin.registerNode("meshRelay", kRelayId, MeshRelay::creator, MeshRelay::initialize));
    return MStatus::kSuccess;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj)
{
    MFnPlugin plugin(obj);
    // The node is deregistered by the same id it was registered with.
    RELAY_CHECK(plugin.deregisterNode(kRelayId));
    return MStatus::kSuccess;
}
