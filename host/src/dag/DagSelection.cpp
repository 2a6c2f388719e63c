// MSelectionList: nodes looked up by name or DAG path, plugs by name.
#include "commands/Command.h"
#include "dag/Dag.h"

#include <maya/MSelectionList.h>

using host::NodeImpl;

MStatus MSelectionList::add(const MString& name)
{
    const std::string& text = name.str();
    std::shared_ptr<NodeImpl> node;
    if (text.find('.') != std::string::npos) {
        host::PlugPath path;
        const MStatus status = host::resolvePlug(text, node, path);
        if (!status) return status;
        nodes_.push_back(node->object());
        plugs_.push_back(host::makePlug(*node, path));
        return MS::kSuccess;
    }
    if (!text.empty() && text[0] == '|') {
        // A full path: its last name, found in the scene, must have this path.
        node = host::findNode(text.substr(text.rfind('|') + 1));
        if (node && host::dagFullPathName(*node) != text) node.reset();
    } else {
        node = host::findNode(text);
    }
    if (!node) return MStatus(MS::kInvalidParameter, "No object matches name: " + text);
    nodes_.push_back(node->object());
    plugs_.emplace_back();
    return MS::kSuccess;
}

MStatus MSelectionList::add(const MObject& node)
{
    if (!host::nodeOf(node)) return MS::kInvalidParameter;
    nodes_.push_back(node);
    plugs_.emplace_back();
    return MS::kSuccess;
}

MStatus MSelectionList::add(const MDagPath& path)
{
    MStatus status;
    MObject node = path.node(&status);
    return status ? add(node) : status;
}

unsigned int MSelectionList::length(MStatus* ReturnStatus) const
{
    if (ReturnStatus) *ReturnStatus = MS::kSuccess;
    return static_cast<unsigned int>(nodes_.size());
}

MStatus MSelectionList::clear()
{
    nodes_.clear();
    plugs_.clear();
    return MS::kSuccess;
}

MStatus MSelectionList::getDependNode(unsigned int index, MObject& node) const
{
    if (index >= nodes_.size()) return MS::kInvalidParameter;
    node = nodes_[index];
    return MS::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path) const
{
    if (index >= nodes_.size()) return MS::kInvalidParameter;
    return MDagPath::getAPathTo(nodes_[index], path);
}

MStatus MSelectionList::getPlug(unsigned int index, MPlug& plug) const
{
    if (index >= plugs_.size() || plugs_[index].isNull()) return MS::kInvalidParameter;
    plug = plugs_[index];
    return MS::kSuccess;
}
