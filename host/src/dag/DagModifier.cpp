// MDagModifier: DAG creation and reparenting as modifier changes.
#include "dag/Dag.h"
#include "dag/DagCommand.h"

#include <maya/MDagModifier.h>

using host::NodeImpl;

namespace {

// Stores value through status when a pointer is given, and returns value either way so callers can
// write both in one return.
MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

// Queued by reparentNode and run when the modifier executes; the old parent, sibling index and
// name are read in doIt, not when the move is queued, so undo goes back to where the node stood at
// that moment.
struct ReparentOp : host::ModifierOp {
    std::shared_ptr<NodeImpl> node;
    std::shared_ptr<NodeImpl> parent;  // null: the world
    std::shared_ptr<NodeImpl> previous;
    // Stays -1 until doIt has run.
    int previousIndex = -1;
    std::string previousName;

    MStatus doIt(MDGModifier&) override
    {
        previous = host::dagParent(*node);
        previousIndex = host::dagChildIndex(*node);
        previousName = node->name;
        return host::setDagParent(*node, parent.get());
    }
    MStatus undoIt() override
    {
        // A node that was under the world gets index -1 rather than its old place; only a node
        // that had a parent is put back at its former sibling index.
        MStatus status = host::setDagParent(*node, previous.get(), previous ? previousIndex : -1);
        // A name numbered on the move (a sibling had it) is given back with the old place.
        return status ? host::renameNode(*node, previousName) : status;
    }
};

// Checks both inputs before anything is queued. A shape given no parent gets a new transform above
// it, and the transform is returned: createNode("mesh", MObject()) yields the transform, with the
// mesh under it. Any other DAG node returns the node itself.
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
        // Qualified so the dependency-node creation of the base class runs, not the parent-taking
        // overload in this file.
        transform = modifier.MDGModifier::createNode("transform", ReturnStatus);
        // If the transform fails, ReturnStatus already holds the error from createNode, and no
        // shape is made.
        if (transform.isNull()) return MObject();
        parentNode = host::nodeOf(transform);
    }
    MObject node = modifier.MDGModifier::createNode(MString(cls->typeName.c_str()), ReturnStatus);
    if (node.isNull()) return MObject();
    // The move is queued as a ReparentOp on this same modifier, so undoing the modifier also
    // undoes the parenting.
    if (parentNode) modifier.reparentNode(node, parentNode->object());
    // Overwrites whatever the createNode calls left in ReturnStatus.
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

// Validates now but moves nothing; the change happens when the modifier runs. A null newParent
// means the world.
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
