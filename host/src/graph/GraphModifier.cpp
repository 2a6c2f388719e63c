// MDGModifier: graph changes done and undone together. Nodes it takes out of the scene
// (deleted, or created and undone) stay alive while it lives, so they can come back.
#include "graph/Graph.h"

#include <maya/MDGModifier.h>
#include <maya/MPlug.h>

namespace host {

// Takes one hold off the node and destroys it once nothing holds it and it is out of the scene.
// Only nodes with the user flag are destroyed; others just lose the hold. A count already at zero
// stays at zero.
void releaseHold(NodeImpl& node)
{
    if (node.holds > 0) --node.holds;
    if (node.holds == 0 && !node.inScene && node.user) {
        node.destroy();
        forgetDestroyedNodes();
    }
}

namespace {

// The node ends are weak, so a saved connection never keeps a node alive. Restoring or breaking
// skips any connection whose node has since been destroyed.
struct SavedConnection {
    std::weak_ptr<NodeImpl> source;
    PlugPath sourcePath;
    std::weak_ptr<NodeImpl> destination;
    PlugPath destinationPath;
};

// Gathers both incoming and outgoing connections. With `within`, a connection is kept when either
// of its ends lies inside that path, so connections on elements below a removed array element are
// included.
std::vector<SavedConnection> connectionsOf(NodeImpl& node, const PlugPath* within = nullptr)
{
    std::vector<SavedConnection> saved;
    for (const auto& list : {node.incoming, node.outgoing}) {
        for (const auto& c : list) {
            if (within && !within->contains(c->destinationPath) && !within->contains(c->sourcePath)) continue;
            saved.push_back(SavedConnection{c->source, c->sourcePath, c->destination, c->destinationPath});
        }
    }
    return saved;
}

// Breaks each saved connection whose two nodes still exist; connections to destroyed nodes are
// silently skipped.
void breakAll(const std::vector<SavedConnection>& saved)
{
    for (const auto& c : saved) {
        auto source = c.source.lock();
        auto destination = c.destination.lock();
        if (source && destination) disconnect(*source, c.sourcePath, *destination, c.destinationPath);
    }
}

// Reconnects in saved order; a connection is skipped if either of its nodes has been destroyed
// since it was saved.
void restoreAll(const std::vector<SavedConnection>& saved)
{
    for (const auto& c : saved) {
        auto source = c.source.lock();
        auto destination = c.destination.lock();
        if (source && destination) connect(*source, c.sourcePath, *destination, c.destinationPath);
    }
}

// A node that leaves the scene is held by the record that took it out.
struct Holder {
    std::shared_ptr<NodeImpl> node;
    bool holding = false;
    // Takes at most one hold per Holder: a second call while holding does nothing, so repeated
    // undo and redo never pile up holds.
    void hold()
    {
        if (!holding && node) {
            ++node->holds;
            holding = true;
        }
    }
    // Clearing `holding` before releaseHold keeps a second release from taking another hold off.
    // The release may destroy the node if it is out of the scene.
    void release()
    {
        if (holding && node) {
            holding = false;
            releaseHold(*node);
        }
    }
    // When the modifier is destroyed, every node still out of the scene because of this record
    // loses its last hold here and is destroyed.
    ~Holder() { release(); }
};

// queueCreate already holds the node and keeps it out of the scene, so doIt only has to bring it
// in and drop the hold; undo reverses both.
struct CreateOp : ModifierOp {
    Holder holder;
    MStatus doIt(MDGModifier&) override
    {
        // The node is restored before the hold is released; the other order would let releaseHold
        // destroy a node that is still out of the scene.
        restoreToScene(*holder.node);
        holder.release();
        return MS::kSuccess;
    }
    MStatus undoIt() override
    {
        // Connections made to the new node are broken before it leaves the scene and are not
        // saved, so a redo brings it back unconnected.
        breakAll(connectionsOf(*holder.node));
        holder.hold();
        removeFromScene(*holder.node);
        return MS::kSuccess;
    }
};

struct DeleteOp : ModifierOp {
    Holder holder;
    // Filled on each doIt, so a redo saves the connections as they are at that time.
    std::vector<SavedConnection> connections;
    // The deletions of the nodes it takes along (found once; a redo runs them again).
    std::vector<std::unique_ptr<DeleteOp>> along;
    // Set on the deletions created for nodes below; passed to the kind's deleting hook.
    bool takenAlong = false;
    // Set after the first complete doIt, so the nodes below are gathered and the kind's deleting
    // hook runs only once.
    bool kindHooked = false;
    // True only while this record has actually taken the node out, so undo restores nothing when
    // doIt returned early.
    bool removed = false;
    MStatus doIt(MDGModifier& modifier) override
    {
        NodeImpl& node = *holder.node;
        removed = false;
        // A node that an earlier deletion took along (a DAG child) is gone already.
        if (!node.inScene && node.holds > 0) return MS::kSuccess;
        // A node out of the scene with no holds cannot be deleted again.
        if (!node.inScene) return MStatus(MS::kInvalidParameter, "the node is not in the scene");
        // Each node the kind reports as below this one gets its own DeleteOp, marked as taken
        // along.
        if (!kindHooked && node.cls->hooks.below) {
            for (const auto& below : node.cls->hooks.below(node)) {
                auto op = std::make_unique<DeleteOp>();
                op->holder.node = below;
                op->takenAlong = true;
                along.push_back(std::move(op));
            }
        }
        // The nodes below leave first, while the nodes above them still place them: what they
        // fed keeps the value it had through them, whatever was read before.
        for (size_t i = 0; i < along.size(); ++i) {
            // A failure undoes the deletions below that already ran, in reverse, before reporting
            // the status.
            MStatus status = along[i]->doIt(modifier);
            if (!status) {
                while (i > 0) along[--i]->undoIt();
                return status;
            }
        }
        // What the node kind adds to the modifier is added once; a redo runs it again.
        if (node.cls->hooks.deleting && !kindHooked) node.cls->hooks.deleting(node, modifier, takenAlong);
        kindHooked = true;
        // The about-to-delete notice may add operations to the modifier; MDGModifier::doIt runs
        // those later in the same pass.
        sendAboutToDelete(node, modifier);
        // Connections are saved before they are broken so undo can remake exactly these.
        connections = connectionsOf(node);
        breakAll(connections);
        holder.hold();
        removeFromScene(node);
        removed = true;
        return MS::kSuccess;
    }
    MStatus undoIt() override
    {
        if (removed) {
            removed = false;
            // As in CreateOp, the node returns to the scene before the hold is released so it is
            // not destroyed. Connections are remade only after it is back.
            restoreToScene(*holder.node);
            holder.release();
            restoreAll(connections);
        }
        // The nodes below come back after this node and in reverse of their deletion order.
        for (auto op = along.rbegin(); op != along.rend(); ++op) (*op)->undoIt();
        return MS::kSuccess;
    }
};

// The outermost array element on the way to `path` that the node does not hold yet (a null
// path when all are there): what a connection or a set creates, and what its undo takes away.
PlugPath missingElement(NodeImpl& node, const PlugPath& path)
{
    // Walks parentRef upward and inserts at the front, so the chain runs from the outermost
    // attribute to `path.attr`.
    std::vector<std::shared_ptr<AttributeImpl>> chain;
    for (std::shared_ptr<AttributeImpl> a = path.attr; a; a = a->parentRef.lock()) chain.insert(chain.begin(), a);
    size_t depth = 0;
    for (const auto& a : chain) {
        if (!a->array) continue;
        // Each array attribute uses one index; a missing or negative index means that level is
        // unplaced, so the search stops. Example: attribute c under array b under array a with
        // indices [2,5] checks a[2] and then a[2].b[5], returning the first one the node does not
        // hold.
        if (depth >= path.indices.size() || path.indices[depth] < 0) break;
        PlugPath element{a, std::vector<int>(path.indices.begin(), path.indices.begin() + depth + 1)};
        if (!node.normal.find(element)) return element;
        ++depth;
    }
    return PlugPath();
}

struct ConnectOp : ModifierOp {
    std::shared_ptr<NodeImpl> source, destination;
    PlugPath sourcePath, destinationPath;
    // False makes this record a disconnection; undo then reconnects instead of disconnecting.
    bool connect = true;
    bool elementRemoved = false;
    // Copy of the destination's value taken just before disconnecting, put back on undo if the
    // disconnection removed the element.
    std::shared_ptr<Slot> removedValue;
    PlugPath createdElement;

    MStatus make() { return host::connect(*source, sourcePath, *destination, destinationPath); }
    MStatus breakIt()
    {
        std::shared_ptr<Slot> value = destination->normal.find(destinationPath);
        // The copy is deep, so later writes to the live slot do not change what undo restores.
        removedValue = value ? value->deepCopy() : nullptr;
        return host::disconnect(*source, sourcePath, *destination, destinationPath, &elementRemoved);
    }
    MStatus doIt(MDGModifier&) override
    {
        if (!connect) return breakIt();
        // The missing element is found before connecting, because the connection creates it.
        createdElement = missingElement(*destination, destinationPath);
        return make();
    }
    MStatus undoIt() override
    {
        if (connect) {
            MStatus status = disconnectPlugs(*source, sourcePath, *destination, destinationPath, false, nullptr);
            // An element the connection brought into being goes again.
            if (status && !createdElement.isNull()) status = removeElement(*destination, createdElement);
            return status;
        }
        // Reconnecting recreates a removed element, but not its value; the value copied by breakIt
        // is written into the new slot.
        MStatus status = make();
        if (status && elementRemoved && removedValue) {
            if (std::shared_ptr<Slot> slot = destination->normal.find(destinationPath)) copySlotValue(*removedValue, *slot);
        }
        return status;
    }
};

struct RenameOp : ModifierOp {
    std::shared_ptr<NodeImpl> node;
    std::string name, previous;
    MStatus doIt(MDGModifier&) override
    {
        // The previous name is read at each doIt, so a redo after an outside rename undoes back to
        // that newer name.
        previous = node->name;
        return renameNode(*node, name);
    }
    MStatus undoIt() override { return renameNode(*node, previous); }
};

struct SetValueOp : ModifierOp {
    std::shared_ptr<NodeImpl> node;
    PlugPath path;
    std::shared_ptr<Slot> value, previous;
    // Whether the plug had a value before this doIt; if not, undo removes what the set created
    // rather than writing an old value.
    bool existed = false;
    PlugPath createdElement;
    MStatus doIt(MDGModifier&) override
    {
        std::shared_ptr<Slot> current = node->normal.find(path);
        existed = current != nullptr;
        createdElement = missingElement(*node, path);
        previous = current ? current->deepCopy() : nullptr;
        return setPlugValue(*node, path, value);
    }
    MStatus undoIt() override
    {
        // Removes the outermost element the set created; when no element was missing, removes the
        // plug at `path` itself.
        if (!existed) return removeElement(*node, createdElement.isNull() ? path : createdElement);
        return setPlugValue(*node, path, previous);
    }
};

struct RemoveElementOp : ModifierOp {
    std::shared_ptr<NodeImpl> node;
    PlugPath path;
    std::shared_ptr<Slot> previous;
    std::vector<SavedConnection> connections;
    MStatus doIt(MDGModifier&) override
    {
        std::shared_ptr<Slot> current = node->normal.find(path);
        // Fails when the element does not exist, so an empty element is never queued for
        // restoring.
        if (!current) return MStatus(MS::kInvalidParameter, "no such element");
        previous = current->deepCopy();
        // Only connections touching the element or anything below it are saved.
        connections = connectionsOf(*node, &path);
        return removeElement(*node, path);
    }
    MStatus undoIt() override
    {
        // Recreates the element, writes the saved value back and delivers internal values, then
        // remakes its connections. A missing slot or value skips the writes but not the
        // connections.
        std::shared_ptr<Slot> slot = ensurePlug(*node, path);
        if (slot && previous) copySlotValue(*previous, *slot);
        if (slot && previous) deliverInternalValues(*node, path);
        restoreAll(connections);
        return MS::kSuccess;
    }
};

}  // namespace

// Pairs every incoming connection that overlaps `path`, either inside it or containing it, with
// plugs for both ends. Connections whose source node is destroyed are skipped.
std::vector<std::pair<MPlug, MPlug>> incomingPlugs(NodeImpl& node, const PlugPath& path)
{
    std::vector<std::pair<MPlug, MPlug>> plugs;
    for (const auto& c : node.incoming) {
        std::shared_ptr<NodeImpl> source = c->source.lock();
        if (!source || !(path.contains(c->destinationPath) || c->destinationPath.contains(path))) continue;
        plugs.emplace_back(makePlug(*source, c->sourcePath), makePlug(node, c->destinationPath));
    }
    return plugs;
}

}  // namespace host

using host::NodeImpl;
using host::PlugPath;

struct MDGModifierAccess {
    // Appends a record to `ops_` from code outside MDGModifier; records queued this way run like
    // those the members queue.
    static void add(MDGModifier& m, std::unique_ptr<host::ModifierOp> op) { m.ops_.push_back(std::move(op)); }
};

namespace host {
void addModifierOp(MDGModifier& modifier, std::unique_ptr<ModifierOp> op)
{
    MDGModifierAccess::add(modifier, std::move(op));
}
}  // namespace host

namespace {

// Fills `node` and `path` even when it returns false. Plugs of non-user nodes are rejected, and
// the result is false unless the path is placed.
bool plugTarget(const MPlug& plug, std::shared_ptr<NodeImpl>& node, PlugPath& path)
{
    NodeImpl* n = host::nodeOfPlug(plug);
    if (!n || !n->user) return false;
    node = n->shared_from_this();
    path = host::pathOf(plug);
    return path.isPlaced();
}

// Writes the status only when the caller passed a pointer, and returns it either way.
MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

MObject queueCreate(MDGModifier& modifier, const std::shared_ptr<host::NodeClass>& cls, MStatus* status)
{
    MStatus s;
    // The node is created at once with an empty name, so the returned MObject is valid before
    // doIt.
    std::shared_ptr<NodeImpl> node = host::createNode(cls, std::string(), &s);
    if (!node) {
        setStatus(status, s);
        return MObject();
    }
    // The node exists from now on but joins the scene when the modifier runs.
    auto op = std::make_unique<host::CreateOp>();
    op->holder.node = node;
    // The record holds the node from the start, so it stays alive out of the scene until doIt, and
    // is destroyed with the modifier if doIt never runs.
    op->holder.hold();
    host::removeFromScene(*node);
    MDGModifierAccess::add(modifier, std::move(op));
    setStatus(status, MS::kSuccess);
    return node->object();
}

}  // namespace

MDGModifier::MDGModifier() = default;

MDGModifier::~MDGModifier()
{
    // Later records first: a node created here outlives the records that use it.
    while (!ops_.empty()) ops_.pop_back();
}

MObject MDGModifier::createNode(const MString& typeName, MStatus* status)
{
    return queueCreate(*this, host::findClass(typeName.str()), status);
}

MObject MDGModifier::createNode(const MTypeId& typeId, MStatus* status)
{
    return queueCreate(*this, host::findClass(typeId), status);
}

MStatus MDGModifier::deleteNode(const MObject& node)
{
    std::shared_ptr<NodeImpl> n = host::nodeOf(node);
    // Only checks that this is a user node; whether it is in the scene is checked when the
    // modifier runs.
    if (!n || !n->user) return MStatus(MS::kInvalidParameter, "not a node");
    auto op = std::make_unique<host::DeleteOp>();
    op->holder.node = n;
    ops_.push_back(std::move(op));
    return MS::kSuccess;
}

MStatus MDGModifier::renameNode(const MObject& node, const MString& newName)
{
    std::shared_ptr<NodeImpl> n = host::nodeOf(node);
    if (!n || !n->user) return MStatus(MS::kInvalidParameter, "not a node");
    auto op = std::make_unique<host::RenameOp>();
    op->node = n;
    op->name = newName.str();
    ops_.push_back(std::move(op));
    return MS::kSuccess;
}

MStatus MDGModifier::connect(const MPlug& source, const MPlug& destination)
{
    auto op = std::make_unique<host::ConnectOp>();
    // Both plugs must be placed plugs of user nodes; a failing check drops the record without
    // queuing it.
    if (!plugTarget(source, op->source, op->sourcePath) || !plugTarget(destination, op->destination, op->destinationPath)) {
        return MStatus(MS::kInvalidParameter, "connections are made between placed plugs of nodes");
    }
    ops_.push_back(std::move(op));
    return MS::kSuccess;
}

MStatus MDGModifier::connect(const MObject& sourceNode, const MObject& sourceAttribute, const MObject& destinationNode,
                             const MObject& destinationAttribute)
{
    return connect(MPlug(sourceNode, sourceAttribute), MPlug(destinationNode, destinationAttribute));
}

MStatus MDGModifier::disconnect(const MPlug& source, const MPlug& destination)
{
    auto op = std::make_unique<host::ConnectOp>();
    op->connect = false;
    if (!plugTarget(source, op->source, op->sourcePath) || !plugTarget(destination, op->destination, op->destinationPath)) {
        return MStatus(MS::kInvalidParameter, "not a connection of placed plugs");
    }
    ops_.push_back(std::move(op));
    return MS::kSuccess;
}

MStatus MDGModifier::disconnect(const MObject& sourceNode, const MObject& sourceAttribute,
                                const MObject& destinationNode, const MObject& destinationAttribute)
{
    return disconnect(MPlug(sourceNode, sourceAttribute), MPlug(destinationNode, destinationAttribute));
}

MStatus MDGModifier::removeMultiInstance(const MPlug& plug, bool)
{
    auto op = std::make_unique<host::RemoveElementOp>();
    // Only placed array elements can be removed.
    if (!plugTarget(plug, op->node, op->path) || !op->path.isElement()) {
        return MStatus(MS::kInvalidParameter, "not an element of an array");
    }
    ops_.push_back(std::move(op));
    return MS::kSuccess;
}

namespace {

template <class F>
MStatus queueValue(MDGModifier& modifier, const MPlug& plug, F fill)
{
    auto op = std::make_unique<host::SetValueOp>();
    // Array plugs are rejected because they hold elements rather than a value of their own.
    if (!plugTarget(plug, op->node, op->path) || op->path.isArrayPlug()) {
        return MStatus(MS::kInvalidParameter, "not a plug that holds a value");
    }
    // The new value is built into its own slot now; the plug is only written when the modifier
    // runs.
    op->value = host::makeSlot(op->path.attr, op->path.isElement());
    MDataHandle handle = MDataHandleAccess::make(op->value);
    fill(handle);
    MDGModifierAccess::add(modifier, std::move(op));
    return MS::kSuccess;
}

}  // namespace

namespace host {
// Queues a set without the checks the member setters make; the caller's slot is shared as given.
void queueSetValue(MDGModifier& modifier, const std::shared_ptr<NodeImpl>& node, const PlugPath& path,
                   const std::shared_ptr<Slot>& value)
{
    auto op = std::make_unique<SetValueOp>();
    op->node = node;
    op->path = path;
    op->value = value;
    MDGModifierAccess::add(modifier, std::move(op));
}
}  // namespace host

MStatus MDGModifier::newPlugValue(const MPlug& plug, const MObject& value)
{
    // The data object is copied now, so later changes to `value` do not reach the queued set.
    return queueValue(*this, plug, [&value](MDataHandle& h) { h.set(host::copyData(value)); });
}
MStatus MDGModifier::newPlugValueDouble(const MPlug& plug, double value)
{
    return queueValue(*this, plug, [value](MDataHandle& h) { h.set(value); });
}
MStatus MDGModifier::newPlugValueFloat(const MPlug& plug, float value)
{
    return queueValue(*this, plug, [value](MDataHandle& h) { h.set(value); });
}
MStatus MDGModifier::newPlugValueInt(const MPlug& plug, int value)
{
    return queueValue(*this, plug, [value](MDataHandle& h) { h.set(value); });
}
MStatus MDGModifier::newPlugValueShort(const MPlug& plug, short value)
{
    return queueValue(*this, plug, [value](MDataHandle& h) { h.set(value); });
}
MStatus MDGModifier::newPlugValueBool(const MPlug& plug, bool value)
{
    return queueValue(*this, plug, [value](MDataHandle& h) { h.set(value); });
}
MStatus MDGModifier::newPlugValueString(const MPlug& plug, const MString& value)
{
    return queueValue(*this, plug, [&value](MDataHandle& h) { h.set(value); });
}

MStatus MDGModifier::doIt()
{
    // Operations added while running (about-to-delete callbacks adding deletions) run too.
    while (done_ < ops_.size()) {
        MStatus status = ops_[done_]->doIt(*this);
        if (!status) {
            ops_.erase(ops_.begin() + static_cast<long>(done_));
            return status;
        }
        ++done_;
    }
    return MS::kSuccess;
}

MStatus MDGModifier::undoIt()
{
    MStatus result;
    // Undoes in reverse order and keeps going past failures; the status returned is the last
    // failure met, which belongs to the earliest failing record. Afterwards `done_` is zero, so
    // doIt redoes everything.
    while (done_ > 0) {
        --done_;
        MStatus status = ops_[done_]->undoIt();
        if (!status) result = status;
    }
    return result;
}
