// MSelectionList: nodes looked up by name, DAG path or pattern, plugs by name.
#include "commands/Command.h"
#include "dag/Dag.h"

#include <maya/MSelectionList.h>

using host::NodeImpl;

MStatus MSelectionList::add(const MString& name)
{
    // The name is matched as ls matches it: a pattern, or a short name or partial path that
    // several DAG nodes share, adds every node it matches.
    const std::string& text = name.str();
    const size_t dot = text.find('.');
    const std::string nodeName = text.substr(0, dot);
    std::vector<std::shared_ptr<NodeImpl>> nodes = host::nodesMatching(nodeName);
    if (nodes.empty()) return MStatus(MS::kInvalidParameter, "No object matches name: " + text);
    if (dot == std::string::npos) {
        for (const auto& node : nodes) {
            nodes_.push_back(node->object());
            plugs_.emplace_back();
        }
        return MS::kSuccess;
    }
    // A plug of each: all are found before any is added, so a failure adds nothing.
    std::vector<MPlug> plugs;
    for (const auto& node : nodes) {
        std::shared_ptr<NodeImpl> found;
        host::PlugPath path;
        const MStatus status = host::resolvePlug(host::commandNodeName(*node, true) + text.substr(dot), found, path);
        if (!status) return MStatus(MS::kInvalidParameter, "No object matches name: " + text);
        plugs.push_back(host::makePlug(*found, path));
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes_.push_back(nodes[i]->object());
        plugs_.push_back(plugs[i]);
    }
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
