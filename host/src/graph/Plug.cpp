// MPlug: naming and navigation, reading (which evaluates) and writing (the set path).
#include "graph/Graph.h"
#include "graph/GraphData.h"

#include <host/Scene.h>
#include <maya/MAngle.h>
#include <maya/MDataHandle.h>
#include <maya/MDistance.h>
#include <maya/MFnStringData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <atomic>

using host::AttributeImpl;
using host::NodeImpl;
using host::PlugPath;
using host::Slot;

namespace {

// Counts standalone handles made by asMDataHandle that have not yet been returned through
// destructHandle; outstandingPlugHandles reports it.
std::atomic<long> liveHandles{0};

MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

}  // namespace

namespace host {
long outstandingPlugHandles() { return liveHandles.load(); }

// Locked when any stored lock path contains this path, so a lock on a parent or an array also
// covers its children and elements.
bool isPlugLocked(const NodeImpl& node, const PlugPath& path)
{
    for (const PlugPath& lock : node.locked) {
        if (lock.contains(path)) return true;
    }
    return false;
}

// Also true when the path contains a locked plug, so a write to a whole compound is refused if any
// one of its children is locked.
bool touchesLockedPlug(const NodeImpl& node, const PlugPath& path)
{
    for (const PlugPath& lock : node.locked) {
        if (lock.contains(path) || path.contains(lock)) return true;
    }
    return false;
}

// Keeps at most one entry per path: locking twice adds nothing and unlocking an unlocked path does
// nothing. Only the exact path is removed, so unlocking a child under a locked parent still leaves
// the child locked through isPlugLocked.
void setPlugLocked(NodeImpl& node, const PlugPath& path, bool locked)
{
    auto found = std::find(node.locked.begin(), node.locked.end(), path);
    if (locked && found == node.locked.end()) node.locked.push_back(path);
    if (!locked && found != node.locked.end()) node.locked.erase(found);
}

namespace {

// A lock change of one plug; undo puts the plug's own lock back as it was.
struct LockOp : ModifierOp {
    std::shared_ptr<NodeImpl> node;
    PlugPath path;
    bool locked = false;
    bool previous = false;
    MStatus doIt(MDGModifier&) override
    {
        // Records whether this exact path held its own lock, so undo restores that entry and
        // ignores any lock inherited from an ancestor.
        previous = std::find(node->locked.begin(), node->locked.end(), path) != node->locked.end();
        setPlugLocked(*node, path, locked);
        return MS::kSuccess;
    }
    MStatus undoIt() override
    {
        setPlugLocked(*node, path, previous);
        return MS::kSuccess;
    }
};

}  // namespace

// Only queues the change; the lock takes effect when the modifier runs doIt, and undoing the
// modifier reverses it.
void queueLock(MDGModifier& modifier, const std::shared_ptr<NodeImpl>& node, const PlugPath& path, bool locked)
{
    auto op = std::make_unique<LockOp>();
    op->node = node;
    op->path = path;
    op->locked = locked;
    addModifierOp(modifier, std::move(op));
}

}  // namespace host

// Results in a null plug (no attribute) when the node or attribute is missing or the node's class
// lacks the attribute. Each array level along the attribute's chain starts at -1, meaning no
// element chosen yet.
MPlug::MPlug(const MObject& node, const MObject& attribute)
{
    auto n = host::nodeOf(node);
    auto a = host::attributeOf(attribute);
    if (!n || !a || !n->cls->hasAttribute(a.get())) return;
    node_ = node;
    attr_ = a;
    indices_.assign(static_cast<size_t>(a->arrayDepth()), -1);
}

namespace {

// Null for a null MObject or one that is not a node.
NodeImpl* nodeImpl(const MObject& node) { return dynamic_cast<NodeImpl*>(node.impl().get()); }

// The plug's node and path when the plug can be read or written (placed, node alive).
struct Target {
    NodeImpl* node = nullptr;
    PlugPath path;
};

// The node is nulled when the object is not a node, its user is unset, or any index on the path is
// still -1. Callers test t.node alone.
Target target(const MObject& node, const std::shared_ptr<AttributeImpl>& attr, const std::vector<int>& indices)
{
    Target t;
    t.node = nodeImpl(node);
    t.path = PlugPath{attr, indices};
    if (!t.node || !t.node->user || !t.path.isPlaced()) t.node = nullptr;
    return t;
}

// The value of the plug, brought up to date; a missing element reads as the default.
std::shared_ptr<Slot> readSlot(const Target& t, const MDGContext& context)
{
    // Evaluates before looking up, so the slot found holds a value brought up to date for this
    // context.
    host::Block& block = t.node->block(context);
    host::evaluate(*t.node, block, t.path);
    std::shared_ptr<Slot> slot = block.find(t.path);
    // When nothing is stored, makeSlot gives a fresh default slot, marked as an element when the
    // path ends on one.
    return slot ? slot : host::makeSlot(t.path.attr, t.path.isElement());
}

}  // namespace

bool MPlug::isNull(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    return !attr_ || node_.isNull();
}

MObject MPlug::attribute(MStatus* status) const
{
    setStatus(status, attr_ ? MS::kSuccess : MS::kFailure);
    return attr_ ? MObject(attr_) : MObject();
}

MObject MPlug::node(MStatus* status) const
{
    setStatus(status, attr_ ? MS::kSuccess : MS::kFailure);
    return node_;
}

MString MPlug::name(MStatus* status) const { return partialName(true, false, false, false, true, false, status); }

// The three unnamed bools are accepted and ignored. Segments run from the root attribute down,
// each array segment getting its index from indices_ in the same order.
MString MPlug::partialName(bool includeNodeName, bool, bool, bool, bool useFullAttributePath, bool useLongNames,
                           MStatus* status) const
{
    if (!attr_) {
        setStatus(status, MS::kFailure);
        return MString();
    }
    setStatus(status, MS::kSuccess);
    std::vector<const AttributeImpl*> chain = attr_->chain();
    std::vector<std::string> segments;
    size_t lastIndexedAncestor = chain.size();  // none
    size_t arrayLevel = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        const AttributeImpl* a = chain[i];
        std::string s = useLongNames ? a->longName : a->shortName;
        bool isLast = i + 1 == chain.size();
        if (a->array) {
            // indices_ has one entry per array level in chain order; arrayLevel counts how many
            // have been used so far.
            int index = arrayLevel < indices_.size() ? indices_[arrayLevel] : -1;
            ++arrayLevel;
            // The index of an element on the way is always named, known or not.
            if (index >= 0 || !isLast) s += "[" + std::to_string(index) + "]";
            if (!isLast) lastIndexedAncestor = i;
        }
        segments.push_back(s);
    }
    std::string text;
    if (includeNodeName) {
        NodeImpl* n = nodeImpl(node_);
        text = (n ? n->name : std::string()) + ".";
    }
    // Example: attribute x under compound array pts, indices {3}, on node n gives "n.pts[3].x"
    // both ways. A deeper chain a.pts[3].b.x gives "n.a.pts[3].b.x" with the full path, but
    // "n.pts[3].x" otherwise.
    if (useFullAttributePath) {
        for (size_t i = 0; i < segments.size(); ++i) text += (i ? "." : "") + segments[i];
    } else if (lastIndexedAncestor < chain.size()) {
        text += segments[lastIndexedAncestor] + "." + segments.back();
    } else {
        text += segments.back();
    }
    return MString(text);
}

bool MPlug::isArray(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    // An array plug is one whose own, last, index is still -1; once that index is set the same
    // plug counts as an element.
    return attr_ && attr_->array && !indices_.empty() && indices_.back() < 0;
}

bool MPlug::isElement(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    return attr_ && attr_->array && !indices_.empty() && indices_.back() >= 0;
}

bool MPlug::isCompound(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    // An unplaced compound array reports as an array, not a compound, which is also why child
    // refuses it.
    return attr_ && attr_->isCompound() && !isArray();
}

bool MPlug::isChild(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    return attr_ && attr_->parent != nullptr;
}

bool MPlug::isConnected(MStatus* status) const { return isSource(status) || isDestination(status); }

bool MPlug::isSource(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    NodeImpl* n = nodeImpl(node_);
    if (!n) return false;
    // Connections compare whole paths, so an element plug matches neither a connection on its
    // array nor one on another index.
    PlugPath p{attr_, indices_};
    for (const auto& c : n->outgoing) {
        if (c->sourcePath == p) return true;
    }
    return false;
}

bool MPlug::isDestination(MStatus* status) const
{
    setStatus(status, MS::kSuccess);
    NodeImpl* n = nodeImpl(node_);
    return n && host::incomingConnection(*n, PlugPath{attr_, indices_}) != nullptr;
}

bool MPlug::isNetworked(MStatus* status) const { return isConnected(status); }

// Drops the child's own array level, if it has one, and keeps the indices of all levels above it.
// An expired parent reference gives a null plug and kFailure.
MPlug MPlug::parent(MStatus* status) const
{
    if (!attr_ || !attr_->parent) {
        setStatus(status, MS::kFailure);
        return MPlug();
    }
    MPlug p;
    p.node_ = node_;
    p.attr_ = attr_->parentRef.lock();
    p.indices_ = indices_;
    if (attr_->array && !p.indices_.empty()) p.indices_.pop_back();
    setStatus(status, p.attr_ ? MS::kSuccess : MS::kFailure);
    return p.attr_ ? p : MPlug();
}

// Children of an unplaced array need an element chosen first. A child that is itself an array gets
// a new -1 level.
MPlug MPlug::child(unsigned int index, MStatus* status) const
{
    if (!attr_ || index >= attr_->children.size() || isArray()) {
        setStatus(status, MS::kInvalidParameter);
        return MPlug();
    }
    MPlug c;
    c.node_ = node_;
    c.attr_ = attr_->children[index];
    c.indices_ = indices_;
    if (c.attr_->array) c.indices_.push_back(-1);
    setStatus(status, MS::kSuccess);
    return c;
}

MPlug MPlug::child(const MObject& attribute, MStatus* status) const
{
    // Both a null plug and an attribute that is not a child give -1 here, and so
    // kInvalidParameter.
    int index = attr_ ? attr_->childIndex(host::attributeOf(attribute).get()) : -1;
    if (index < 0) {
        setStatus(status, MS::kInvalidParameter);
        return MPlug();
    }
    return child(static_cast<unsigned int>(index), status);
}

unsigned int MPlug::numChildren(MStatus* status) const
{
    setStatus(status, attr_ ? MS::kSuccess : MS::kFailure);
    return attr_ ? static_cast<unsigned int>(attr_->children.size()) : 0;
}

MPlug MPlug::array(MStatus* status) const
{
    if (!isElement()) {
        setStatus(status, MS::kFailure);
        return MPlug();
    }
    MPlug a = *this;
    // The same plug with its own index set back to -1, i.e. its array plug.
    a.indices_.back() = -1;
    setStatus(status, MS::kSuccess);
    return a;
}

unsigned int MPlug::logicalIndex(MStatus* status) const
{
    if (!isElement()) {
        setStatus(status, MS::kFailure);
        return 0;
    }
    setStatus(status, MS::kSuccess);
    return static_cast<unsigned int>(indices_.back());
}

unsigned int MPlug::numElements(MStatus* status) const
{
    NodeImpl* n = nodeImpl(node_);
    if (!n || !isArray()) {
        setStatus(status, MS::kFailure);
        return 0;
    }
    setStatus(status, MS::kSuccess);
    // Reads the stored normal-context value without evaluating, so elements an upstream
    // computation would create are not counted until evaluateNumElements runs.
    std::shared_ptr<Slot> slot = n->normal.find(PlugPath{attr_, indices_});
    return slot ? static_cast<unsigned int>(slot->elements.size()) : 0;
}

unsigned int MPlug::evaluateNumElements(MStatus* status) const
{
    Target t = target(node_, attr_, indices_);
    // Evaluates the array in the normal context first; a dead or unplaced plug skips that step and
    // falls back to the stored count.
    if (t.node && isArray()) host::evaluate(*t.node, t.node->normal, t.path);
    return numElements(status);
}

MPlug MPlug::elementByLogicalIndex(unsigned int logicalIndex, MStatus* status) const
{
    if (!isArray()) {
        setStatus(status, MS::kFailure);
        return MPlug();
    }
    MPlug e = *this;
    // Any logical index is accepted whether or not an element exists there; reading a missing one
    // gives the default value.
    e.indices_.back() = static_cast<int>(logicalIndex);
    setStatus(status, MS::kSuccess);
    return e;
}

MPlug MPlug::elementByPhysicalIndex(unsigned int physicalIndex, MStatus* status) const
{
    NodeImpl* n = nodeImpl(node_);
    std::shared_ptr<Slot> slot = n && isArray() ? n->normal.find(PlugPath{attr_, indices_}) : nullptr;
    if (!slot || physicalIndex >= slot->elements.size()) {
        setStatus(status, MS::kFailure);
        return MPlug();
    }
    // elements holds (logical index, value) pairs in stored order, and physical index i is the
    // i-th pair. For example, with elements at 0, 5 and 9, physical 1 gives logical 5.
    return elementByLogicalIndex(static_cast<unsigned int>(slot->elements[physicalIndex].first), status);
}

int MPlug::getExistingArrayAttributeIndices(MIntArray& indices, MStatus* status) const
{
    indices.clear();
    NodeImpl* n = nodeImpl(node_);
    std::shared_ptr<Slot> slot = n && isArray() ? n->normal.find(PlugPath{attr_, indices_}) : nullptr;
    if (!slot) {
        // An array with nothing stored yet is success with zero indices; a plug that is not an
        // array fails.
        setStatus(status, isArray() ? MS::kSuccess : MS::kFailure);
        return 0;
    }
    for (const auto& e : slot->elements) indices.append(e.first);
    setStatus(status, MS::kSuccess);
    return static_cast<int>(indices.length());
}

bool MPlug::connectedTo(MPlugArray& plugs, bool asDestination, bool asSource, MStatus* status) const
{
    plugs.clear();
    NodeImpl* n = nodeImpl(node_);
    if (!n) {
        setStatus(status, MS::kFailure);
        return false;
    }
    setStatus(status, MS::kSuccess);
    PlugPath p{attr_, indices_};
    if (asDestination) {
        for (const auto& c : n->incoming) {
            auto source = c->source.lock();
            // Connections whose other node no longer exists are skipped.
            if (c->destinationPath == p && source) plugs.append(host::makePlug(*source, c->sourcePath));
        }
    }
    if (asSource) {
        for (const auto& c : n->outgoing) {
            auto destination = c->destination.lock();
            if (c->sourcePath == p && destination) plugs.append(host::makePlug(*destination, c->destinationPath));
        }
    }
    return plugs.length() > 0;
}

MPlug MPlug::source(MStatus* status) const
{
    MPlugArray plugs;
    connectedTo(plugs, true, false, status);
    // Only the first incoming connection is used; an unconnected plug gives a null plug, with
    // status still set to success.
    return plugs.length() ? plugs[0] : MPlug();
}

bool MPlug::destinations(MPlugArray& plugs, MStatus* status) const { return connectedTo(plugs, false, true, status); }

// ---------------------------------------------------------------------------------------
// Reading.

namespace {

template <class T, class F>
T readValue(const MPlug& plug, const MDGContext& context, MStatus* status, T fallback, F convert)
{
    // The handle owns a deep copy, so converting it cannot touch the node's data. It is given back
    // afterwards to keep liveHandles balanced. On failure asMDataHandle has already set status and
    // the fallback is returned.
    MDataHandle handle = plug.asMDataHandle(context, status);
    if (!handle.isValid()) return fallback;
    T value = convert(handle);
    plug.destructHandle(handle);
    return value;
}

}  // namespace

MDataHandle MPlug::asMDataHandle(MStatus* status) const { return asMDataHandle(MDGContext::fsNormal, status); }

MDataHandle MPlug::asMDataHandle(const MDGContext& context, MStatus* status) const
{
    Target t = target(node_, attr_, indices_);
    if (!t.node) {
        setStatus(status, MStatus(MS::kFailure, "the plug has no value to read"));
        return MDataHandle();
    }
    // deepCopy detaches the handle from the block, so later evaluation or writes do not change a
    // handle already handed out.
    std::shared_ptr<Slot> slot = readSlot(t, context)->deepCopy();
    setStatus(status, MS::kSuccess);
    ++liveHandles;
    // true marks the handle standalone, which is what destructHandle checks before taking it off
    // the liveHandles count.
    return MDataHandleAccess::make(slot, true);
}

void MPlug::destructHandle(MDataHandle& handle) const
{
    // Only standalone handles were counted, so any other handle passed in leaves the count
    // unchanged.
    if (MDataHandleAccess::standalone(handle)) --liveHandles;
    MDataHandleAccess::reset(handle);
}

double MPlug::asDouble(MStatus* status) const { return asDouble(MDGContext::fsNormal, status); }
double MPlug::asDouble(const MDGContext& context, MStatus* status) const
{
    return readValue<double>(*this, context, status, 0.0, [](const MDataHandle& h) { return h.asDouble(); });
}
float MPlug::asFloat(MStatus* status) const { return asFloat(MDGContext::fsNormal, status); }
float MPlug::asFloat(const MDGContext& context, MStatus* status) const
{
    return readValue<float>(*this, context, status, 0.0f, [](const MDataHandle& h) { return h.asFloat(); });
}
int MPlug::asInt(MStatus* status) const { return asInt(MDGContext::fsNormal, status); }
int MPlug::asInt(const MDGContext& context, MStatus* status) const
{
    return readValue<int>(*this, context, status, 0, [](const MDataHandle& h) { return h.asInt(); });
}
short MPlug::asShort(MStatus* status) const { return asShort(MDGContext::fsNormal, status); }
short MPlug::asShort(const MDGContext& context, MStatus* status) const
{
    return readValue<short>(*this, context, status, 0, [](const MDataHandle& h) { return h.asShort(); });
}
bool MPlug::asBool(MStatus* status) const { return asBool(MDGContext::fsNormal, status); }
bool MPlug::asBool(const MDGContext& context, MStatus* status) const
{
    return readValue<bool>(*this, context, status, false, [](const MDataHandle& h) { return h.asBool(); });
}
MString MPlug::asString(MStatus* status) const
{
    return readValue<MString>(*this, MDGContext::fsNormal, status, MString(),
                              [](const MDataHandle& h) { return h.asString(); });
}
MObject MPlug::asMObject(MStatus* status) const { return asMObject(MDGContext::fsNormal, status); }
MObject MPlug::asMObject(const MDGContext& context, MStatus* status) const
{
    return readValue<MObject>(*this, context, status, MObject(), [](const MDataHandle& h) { return h.data(); });
}
MDistance MPlug::asMDistance(MStatus* status) const
{
    return readValue<MDistance>(*this, MDGContext::fsNormal, status, MDistance(),
                                [](const MDataHandle& h) { return h.asDistance(); });
}
MAngle MPlug::asMAngle(MStatus* status) const
{
    return readValue<MAngle>(*this, MDGContext::fsNormal, status, MAngle(),
                             [](const MDataHandle& h) { return h.asAngle(); });
}

MStatus MPlug::getValue(double& value, const MDGContext& context) const
{
    MStatus s;
    value = asDouble(context, &s);
    return s;
}
MStatus MPlug::getValue(float& value, const MDGContext& context) const
{
    MStatus s;
    value = asFloat(context, &s);
    return s;
}
MStatus MPlug::getValue(int& value, const MDGContext& context) const
{
    MStatus s;
    value = asInt(context, &s);
    return s;
}
MStatus MPlug::getValue(short& value, const MDGContext& context) const
{
    MStatus s;
    value = asShort(context, &s);
    return s;
}
MStatus MPlug::getValue(bool& value, const MDGContext& context) const
{
    MStatus s;
    value = asBool(context, &s);
    return s;
}
MStatus MPlug::getValue(MString& value, const MDGContext& context) const
{
    MStatus s;
    // Reads through readValue directly so the given context is used, which asString does not take.
    value = readValue<MString>(*this, context, &s, MString(), [](const MDataHandle& h) { return h.asString(); });
    return s;
}
MStatus MPlug::getValue(MObject& value, const MDGContext& context) const
{
    MStatus s;
    value = asMObject(context, &s);
    return s;
}
MStatus MPlug::getValue(MMatrix& value, const MDGContext& context) const
{
    MStatus s;
    value = readValue<MMatrix>(*this, context, &s, MMatrix(), [](const MDataHandle& h) { return h.asMatrix(); });
    return s;
}

// ---------------------------------------------------------------------------------------
// Writing.

namespace {

template <class F>
MStatus writeValue(const MObject& node, const std::shared_ptr<AttributeImpl>& attr, const std::vector<int>& indices,
                   F fill)
{
    // Checks happen in order: a dead or unplaced plug fails first, then a whole array plug, then
    // any path overlapping a lock.
    Target t = target(node, attr, indices);
    if (!t.node) return MStatus(MS::kFailure, "the plug has no place to set");
    if (t.path.isArrayPlug()) return MStatus(MS::kInvalidParameter, "set an element of the array");
    if (host::touchesLockedPlug(*t.node, t.path)) return MStatus(MS::kFailure, "the attribute is locked");
    std::shared_ptr<Slot> value = host::makeSlot(attr, t.path.isElement());
    // Start from the current value so that a partial write (one number of a compound)
    // keeps the rest.
    if (std::shared_ptr<Slot> current = t.node->normal.find(t.path)) host::copySlotValue(*current, *value);
    // false: this handle is not standalone, so it is never added to liveHandles.
    MDataHandle handle = MDataHandleAccess::make(value, false);
    MStatus status = fill(handle);
    if (!status) return status;
    // Stores the value only when fill succeeded; a failed fill returns its status and leaves the
    // node unchanged.
    return host::setPlugValue(*t.node, t.path, value);
}

}  // namespace

MStatus MPlug::setValue(double value)
{
    return writeValue(node_, attr_, indices_, [value](MDataHandle& h) {
        h.set(value);
        return MStatus(MS::kSuccess);
    });
}
// Every numeric overload goes through setValue(double), so setValue(3) writes 3.0 and a bool
// writes 1.0 or 0.0.
MStatus MPlug::setValue(float value) { return setValue(static_cast<double>(value)); }
MStatus MPlug::setValue(int value) { return setValue(static_cast<double>(value)); }
MStatus MPlug::setValue(short value) { return setValue(static_cast<double>(value)); }
MStatus MPlug::setValue(bool value) { return setValue(value ? 1.0 : 0.0); }

MStatus MPlug::setValue(const MString& value)
{
    return writeValue(node_, attr_, indices_, [&value](MDataHandle& h) {
        h.set(value);
        return MStatus(MS::kSuccess);
    });
}

MStatus MPlug::setValue(const MObject& data)
{
    // Whatever host::copyData returns is what gets stored, and the handle's set call decides the
    // status.
    return writeValue(node_, attr_, indices_, [&data](MDataHandle& h) { return h.set(host::copyData(data)); });
}

MStatus MPlug::setValue(MPxData* data)
{
    std::shared_ptr<host::PluginDataImpl> owner = host::adoptPluginData(data);
    // When adoptPluginData gives no owner, a null MObject is written instead.
    return setValue(owner ? MObject(owner) : MObject());
}

MStatus MPlug::setValue(const MDataHandle& handle)
{
    return writeValue(node_, attr_, indices_, [&handle](MDataHandle& h) {
        // An invalid source handle gives kInvalidParameter and nothing is written.
        if (!handle.isValid()) return MStatus(MS::kInvalidParameter);
        h.copy(handle);
        return MStatus(MS::kSuccess);
    });
}

MStatus MPlug::setValue(const MMatrix& value)
{
    return writeValue(node_, attr_, indices_, [&value](MDataHandle& h) {
        h.set(value);
        return MStatus(MS::kSuccess);
    });
}

// Distances are written in centimeters and angles in radians, so 1 m writes 100.0 and 180 degrees
// writes pi.
MStatus MPlug::setMDistance(const MDistance& value) { return setValue(value.asCentimeters()); }
MStatus MPlug::setMAngle(const MAngle& value) { return setValue(value.asRadians()); }

bool MPlug::isLocked(MStatus* status) const
{
    NodeImpl* n = nodeImpl(node_);
    setStatus(status, n && attr_ ? MS::kSuccess : MS::kFailure);
    // Also true when the lock sits on an ancestor or on the array that holds this element.
    return n && attr_ && host::isPlugLocked(*n, PlugPath{attr_, indices_});
}

MStatus MPlug::setLocked(bool locked)
{
    NodeImpl* n = nodeImpl(node_);
    if (!n || !attr_) return MS::kFailure;
    // Applied at once and not undoable, unlike queueLock, which goes through a modifier.
    host::setPlugLocked(*n, PlugPath{attr_, indices_}, locked);
    return MS::kSuccess;
}

bool MPlug::operator==(const MPlug& other) const
{
    // Needs the same node, the same attribute and identical indices, so element 2 and the array
    // plug of the same attribute differ.
    return node_ == other.node_ && attr_ == other.attr_ && indices_ == other.indices_;
}

bool MPlug::operator==(const MObject& attribute) const
{
    // Compares the attribute only, ignoring the node and the indices, so every element of an array
    // plug matches its attribute.
    return attr_ && attr_.get() == attribute.impl().get();
}
