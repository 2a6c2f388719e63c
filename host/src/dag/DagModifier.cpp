// MDagModifier: DAG creation and reparenting as modifier changes; the parent command.
#include "commands/Command.h"
#include "dag/Dag.h"
#include "dag/DagCommand.h"

#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>

using host::NodeImpl;

namespace {

MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

struct ReparentOp : host::ModifierOp {
    std::shared_ptr<NodeImpl> node;
    std::shared_ptr<NodeImpl> parent;  // null: the world
    std::shared_ptr<NodeImpl> previous;
    int previousIndex = -1;

    MStatus doIt(MDGModifier&) override
    {
        previous = host::dagParent(*node);
        previousIndex = host::dagChildIndex(*node);
        return host::setDagParent(*node, parent.get());
    }
    MStatus undoIt() override { return host::setDagParent(*node, previous.get(), previous ? previousIndex : -1); }
};

MObject create(MDagModifier& modifier, const std::shared_ptr<host::NodeClass>& cls, const MObject& parent,
               MStatus* ReturnStatus)
{
    if (!cls || !MFn::isA(cls->apiType, MFn::kDagNode)) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "not a DAG node type"));
        return MObject();
    }
    std::shared_ptr<NodeImpl> parentNode = host::nodeOf(parent);
    if (!parent.isNull() && (!parentNode || !host::isTransformNode(*parentNode))) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "the parent must be a transform"));
        return MObject();
    }
    MObject transform;
    if (!parentNode && MFn::isA(cls->apiType, MFn::kShape)) {
        transform = modifier.MDGModifier::createNode("transform", ReturnStatus);
        if (transform.isNull()) return MObject();
        parentNode = host::nodeOf(transform);
    }
    MObject node = modifier.MDGModifier::createNode(MString(cls->typeName.c_str()), ReturnStatus);
    if (node.isNull()) return MObject();
    if (parentNode) modifier.reparentNode(node, parentNode->object());
    setStatus(ReturnStatus, MS::kSuccess);
    return transform.isNull() ? node : transform;
}

}  // namespace

MObject MDagModifier::createNode(const MString& typeName, const MObject& parent, MStatus* ReturnStatus)
{
    return create(*this, host::findClass(typeName.str()), parent, ReturnStatus);
}

MObject MDagModifier::createNode(const MTypeId& typeId, const MObject& parent, MStatus* ReturnStatus)
{
    return create(*this, host::findClass(typeId), parent, ReturnStatus);
}

MStatus MDagModifier::reparentNode(const MObject& node, const MObject& newParent)
{
    std::shared_ptr<NodeImpl> n = host::nodeOf(node);
    std::shared_ptr<NodeImpl> p = host::nodeOf(newParent);
    if (!n || !host::isDagNode(*n) || (!newParent.isNull() && (!p || !host::isTransformNode(*p)))) {
        return MStatus(MS::kInvalidParameter, "a DAG node and a transform or the world are needed");
    }
    auto op = std::make_unique<ReparentOp>();
    op->node = n;
    op->parent = p;
    host::addModifierOp(*this, std::move(op));
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// "parent child... newParent" and "parent -w child...": the result is the moved nodes.

namespace {

class ParentCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new ParentCommand; }

    MStatus doIt(const MArgList& args) override
    {
        host::CommandFlags flags;
        if (!flags.parse(args, {{"w", "world", 0}}, "parent")) return MS::kInvalidParameter;
        const bool world = flags.has("world");
        std::vector<std::string> names = flags.objects;
        if (names.size() < (world ? 1u : 2u)) {
            MGlobal::displayError("parent: A child and a parent are needed");
            return MS::kInvalidParameter;
        }
        MObject parent;
        if (!world) {
            std::shared_ptr<NodeImpl> p = host::findNode(names.back());
            names.pop_back();
            if (!p) return fail("No object matches name: " + flags.objects.back());
            parent = p->object();
        }
        MStringArray moved;
        for (const std::string& name : names) {
            std::shared_ptr<NodeImpl> child = host::findNode(name);
            if (!child) return fail("No object matches name: " + name);
            MStatus status = modifier_.reparentNode(child->object(), parent);
            if (!status) return fail("Cannot parent " + name + ": " + status.errorString().str());
            moved.append(MString(name.c_str()));
        }
        MStatus status = modifier_.doIt();
        if (!status) {
            modifier_.undoIt();
            return fail(status.errorString().str());
        }
        setResult(moved);
        return MS::kSuccess;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }
    bool isUndoable() const override { return true; }

private:
    static MStatus fail(const std::string& message)
    {
        MGlobal::displayError(MString(("parent: " + message).c_str()));
        return MS::kInvalidParameter;
    }

    MDagModifier modifier_;
};

}  // namespace

namespace host {

void registerParentCommand() { registerBuiltinCommand("parent", {&ParentCommand::creator, nullptr}); }

}  // namespace host
