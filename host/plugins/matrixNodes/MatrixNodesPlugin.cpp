// The matrixNodes plug-in: the host's matrix utility nodes, loaded like any plug-in.
#include "ComposeMatrixNode.h"
#include "DecomposeMatrixNode.h"
#include "InverseMatrixNode.h"
#include "MatrixNodesStatus.h"
#include "MultMatrixNode.h"

#include <maya/MFnPlugin.h>

// Registers the four node types with their names, ids, creators and initializers. A failure
// returns at once and leaves the types already registered in place.
PLUGIN_EXPORT MStatus initializePlugin(MObject obj)
{
    // The last argument, "Any", is the required API version passed to MFnPlugin.
    MFnPlugin plugin(obj, "Tendrix", "1.0", "Any");
    MATRIX_NODES_CHECK(plugin.registerNode(DecomposeMatrixNode::typeName, DecomposeMatrixNode::id,
                                           DecomposeMatrixNode::creator, DecomposeMatrixNode::initialize));
    MATRIX_NODES_CHECK(plugin.registerNode(ComposeMatrixNode::typeName, ComposeMatrixNode::id,
                                           ComposeMatrixNode::creator, ComposeMatrixNode::initialize));
    MATRIX_NODES_CHECK(plugin.registerNode(InverseMatrixNode::typeName, InverseMatrixNode::id,
                                           InverseMatrixNode::creator, InverseMatrixNode::initialize));
    MATRIX_NODES_CHECK(plugin.registerNode(MultMatrixNode::typeName, MultMatrixNode::id, MultMatrixNode::creator,
                                           MultMatrixNode::initialize));
    return MS::kSuccess;
}

// Deregisters by id in the reverse order of registration. The first failure ends the function, and
// the remaining types stay registered.
PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj)
{
    MFnPlugin plugin(obj);
    MATRIX_NODES_CHECK(plugin.deregisterNode(MultMatrixNode::id));
    MATRIX_NODES_CHECK(plugin.deregisterNode(InverseMatrixNode::id));
    MATRIX_NODES_CHECK(plugin.deregisterNode(ComposeMatrixNode::id));
    MATRIX_NODES_CHECK(plugin.deregisterNode(DecomposeMatrixNode::id));
    return MS::kSuccess;
}
