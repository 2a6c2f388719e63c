#pragma once
// Host stand-in, internal: the dependency graph. Attributes, node classes, node instances,
// their data (a tree of slots per node that mirrors the attribute tree, with sparse arrays),
// connections, dirty propagation and evaluation on pull. Shared by the graph, plug, data
// block, message and command sources of libhost; not part of the public API.
#include <host/Object.h>
#include <maya/MDGContext.h>
#include <maya/MFn.h>
#include <maya/MFnData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class MDGModifier;
class MDataBlock;
class MPlug;
class MPxData;
class MDataHandle;

namespace host {

struct NodeType;
struct PlugPath;
class NodeImpl;
class NodeClass;

// ---------------------------------------------------------------------------------------
// Data objects (the values of typed and generic attributes).

class DataImpl : public ObjectImpl {
public:
    virtual MFnData::Type dataType() const = 0;
    // A new object with the same value (what a value moving between plugs becomes).
    virtual std::shared_ptr<DataImpl> clone() const = 0;
};

// Copies a data object for storage in another plug; null stays null.
MObject copyData(const MObject& data);

// ---------------------------------------------------------------------------------------
// Attributes.

enum class AttrKind { Numeric, Unit, Enum, Matrix, Typed, Generic, Compound, Message };

struct Value {
    double number = 0.0;
    MMatrix matrix;
    MObject data;
};

class AttributeImpl : public ObjectImpl {
public:
    AttributeImpl(AttrKind kind, std::string longName, std::string shortName)
        : kind(kind), longName(std::move(longName)), shortName(std::move(shortName))
    {
    }
    MFn::Type apiType() const override;

    AttrKind kind;
    std::string longName;
    std::string shortName;
    int numericType = 0;  // MFnNumericData::Type (numeric kinds)
    int unitType = 0;     // MFnUnitAttribute::Type
    MFnData::Type dataType = MFnData::kInvalid;  // typed kind
    MTypeId pluginTypeId;                        // typed kind with MFnData::kPlugin
    std::vector<MFnData::Type> acceptedData;     // generic kind
    std::vector<MTypeId> acceptedPluginData;     // generic kind
    std::vector<std::pair<std::string, short>> enumFields;

    bool storable = true;
    bool keyable = false;
    bool writable = true;
    bool readable = true;
    bool connectable = true;
    bool array = false;
    bool usesArrayDataBuilder = false;
    int disconnectBehavior = 2;  // MFnAttribute::kNothing
    bool internal = false;
    bool affectsAppearance = false;
    bool channelBox = false;
    bool hidden = false;
    bool cached = true;
    bool indexMatters = true;

    Value defaultValue;
    bool hasMin = false, hasMax = false, hasSoftMin = false, hasSoftMax = false;
    double min = 0.0, max = 0.0, softMin = 0.0, softMax = 0.0;

    std::vector<std::shared_ptr<AttributeImpl>> children;
    AttributeImpl* parent = nullptr;  // the compound this attribute is a child of
    std::weak_ptr<AttributeImpl> parentRef;
    // The node class the attribute was added to (null until added).
    NodeClass* owner = nullptr;

    bool isCompound() const { return !children.empty() || kind == AttrKind::Compound; }
    // Whether the attribute holds a single number (numeric, unit or enum without children).
    bool isScalar() const
    {
        return children.empty() && (kind == AttrKind::Numeric || kind == AttrKind::Unit || kind == AttrKind::Enum);
    }
    int childIndex(const AttributeImpl* child) const;
    // Root first, this attribute last.
    std::vector<const AttributeImpl*> chain() const;
    // Number of array attributes in the chain (this one included).
    int arrayDepth() const;
    double clamp(double value) const;
};

std::shared_ptr<AttributeImpl> attributeOf(const MObject& attribute);

// ---------------------------------------------------------------------------------------
// Node classes: the attributes and affects relations of one node type.

// What a host node kind (DAG nodes, transforms, deformers) adds to the graph's own work;
// inherited with the kind's attributes.
struct NodeKindHooks {
    // After the creator, before postConstructor.
    void (*created)(NodeImpl& node) = nullptr;
    // A change of `changed` is about to dirty `affected`: the kind may narrow or widen them,
    // and name plugs of other nodes that follow without a connection (a DAG child's
    // parentMatrix).
    void (*dirtied)(NodeImpl& node, const PlugPath& changed, std::vector<PlugPath>& affected,
                    std::vector<std::pair<std::shared_ptr<NodeImpl>, PlugPath>>& followers) = nullptr;
    // Computes a plug of the kind that the node's own compute does not know.
    MStatus (*compute)(NodeImpl& node, const MPlug& plug, MDataBlock& block) = nullptr;
    // The node is being deleted through the modifier (before the about-to-delete messages);
    // `takenAlong`: it goes because a node above it does.
    void (*deleting)(NodeImpl& node, MDGModifier& modifier, bool takenAlong) = nullptr;
    // The nodes that go with it (a DAG node's children). Each is deleted, with what it takes
    // along, before the node itself.
    std::vector<std::shared_ptr<NodeImpl>> (*below)(const NodeImpl& node) = nullptr;
};

class NodeClass {
public:
    std::string typeName;
    MTypeId typeId;
    int kind = MPxNode::kDependNode;
    MFn::Type apiType = MFn::kDependencyNode;
    std::weak_ptr<NodeType> type;  // the registration entry (plug-in classes)
    // Builds the user object of a node (registered creator, or the host's own); what the
    // creator returned, checked before use.
    std::function<void*()> create;

    // Attributes in the order they were added (children and compounds alike).
    std::vector<std::shared_ptr<AttributeImpl>> attributes;
    std::unordered_map<const AttributeImpl*, std::vector<const AttributeImpl*>> affects;
    // Called on the set path before the internal-value hook; returns true when the node
    // stored the value itself (transforms route writes through their own validation).
    bool (*setHook)(MPxNode& node, const MPlug& plug, const MDataHandle& handle, MStatus& status) = nullptr;
    NodeKindHooks hooks;

    MStatus addAttribute(const std::shared_ptr<AttributeImpl>& attribute);
    void addAffects(const AttributeImpl* when, const AttributeImpl* affected);
    bool hasAttribute(const AttributeImpl* attribute) const;
    std::shared_ptr<AttributeImpl> findAttribute(const std::string& name) const;
    // Attributes whose values the class computes (some attribute affects them).
    bool isAffected(const AttributeImpl* attribute) const;
    // Copies the attributes and affects of a base class (host base node kinds).
    void inheritFrom(const NodeClass& base);

private:
    std::unordered_map<const AttributeImpl*, bool> affected_;
};

// The class of a registered node type (built when its initialize runs).
std::shared_ptr<NodeClass> classForType(const std::shared_ptr<NodeType>& type);
std::shared_ptr<NodeClass> findClass(const std::string& typeName);
std::shared_ptr<NodeClass> findClass(MTypeId id);
// Host-defined node types (built-in nodes and the base attributes of node kinds).
void registerHostClass(const std::shared_ptr<NodeClass>& cls);
// The class MPxNode::addAttribute and attributeAffects write to right now.
NodeClass* initializingClass();
// While alive, makes `cls` the class being initialized (host classes declare their
// attributes through the same calls as plug-in classes).
class HostClassScope {
public:
    explicit HostClassScope(NodeClass* cls);
    ~HostClassScope();
    HostClassScope(const HostClassScope&) = delete;
    HostClassScope& operator=(const HostClassScope&) = delete;

private:
    NodeClass* previous_;
};
// Plug-in classes of this node kind start with the attributes and affects of `base`
// (the host's deformer, transform and locator attributes).
void setKindBaseClass(int kind, const std::shared_ptr<NodeClass>& base);

// ---------------------------------------------------------------------------------------
// Plug paths: an attribute and one logical index per array attribute of its chain
// (root first); -1 stands for "no index" (the whole array, or an unplaced plug).

struct PlugPath {
    std::shared_ptr<AttributeImpl> attr;
    std::vector<int> indices;

    bool isNull() const { return !attr; }
    // Whether every index is given, except possibly the attribute's own (an array plug).
    bool isPlaced() const;
    // An element of an array attribute (its own index given).
    bool isElement() const { return attr && attr->array && !indices.empty() && indices.back() >= 0; }
    bool isArrayPlug() const { return attr && attr->array && !indices.empty() && indices.back() < 0; }
    // Whether `inner` lies in the subtree of this plug (or is this plug).
    bool contains(const PlugPath& inner) const;
    bool operator==(const PlugPath& other) const { return attr == other.attr && indices == other.indices; }
    bool operator!=(const PlugPath& other) const { return !(*this == other); }
    std::string key() const;
};

// ---------------------------------------------------------------------------------------
// Data storage.

struct Slot {
    std::shared_ptr<AttributeImpl> attr;
    bool isArray = false;  // the whole array of an array attribute
    bool dirty = false;
    // The stamp of the propagation that last dirtied everything downstream of this plug; a
    // later change may stop here while the stamp is current (GraphEval.cpp) and the
    // slot has stayed dirty. Zero: nothing known.
    uint64_t walked = 0;
    Value value;                                 // scalar, matrix and data attributes
    std::vector<std::shared_ptr<Slot>> children;  // compounds, by child position
    std::vector<std::pair<int, std::shared_ptr<Slot>>> elements;  // arrays
    bool sorted = true;  // elements in ascending logical order (builders keep their order)
    double cache3[3] = {0.0, 0.0, 0.0};  // what asDouble3 hands out
    float cacheF3[3] = {0.0f, 0.0f, 0.0f};

    std::shared_ptr<Slot> element(int logical) const;
    // The element, created with default values when missing.
    std::shared_ptr<Slot> addElement(int logical, bool* created = nullptr);
    bool removeElement(int logical);
    void markSubtree(bool dirtyFlag);
    // A copy of the slot tree; data objects are shared (values replace them, never edit).
    std::shared_ptr<Slot> deepCopy() const;
};

// A new slot with the attribute's default value (an empty array for array attributes
// unless `element` is true: then one element's value).
std::shared_ptr<Slot> makeSlot(const std::shared_ptr<AttributeImpl>& attr, bool element = false);
// The number a numeric attribute of this MFnNumericData type can hold (integers truncate).
double roundToNumericType(int numericType, double value);

// Copies the value of one slot into another of the same attribute shape (array elements
// replaced). With `cloneData` data objects are copied (a value moving to another plug),
// otherwise shared.
void copySlotValue(const Slot& source, Slot& destination, bool cloneData = false);

// One data block: the values of every attribute of a node in one context.
struct Block {
    MDGContext context;
    std::unordered_map<const AttributeImpl*, std::shared_ptr<Slot>> roots;

    // The slot a placed plug addresses; null when an element on the way is missing.
    std::shared_ptr<Slot> find(const PlugPath& path) const;
    // The slot, with missing elements created (report each new element through `added`).
    std::shared_ptr<Slot> findOrCreate(const PlugPath& path, std::vector<PlugPath>* added = nullptr);
    // The deepest existing slot on the way to the plug (the plug's own when it exists).
    std::shared_ptr<Slot> nearest(const PlugPath& path) const;
};

// ---------------------------------------------------------------------------------------
// Connections.

struct Connection {
    std::weak_ptr<NodeImpl> source;
    PlugPath sourcePath;
    std::weak_ptr<NodeImpl> destination;
    PlugPath destinationPath;
};

// ---------------------------------------------------------------------------------------
// Nodes.

class NodeImpl : public ObjectImpl, public std::enable_shared_from_this<NodeImpl> {
public:
    NodeImpl(std::shared_ptr<NodeClass> cls, std::string name);
    ~NodeImpl() override;

    MFn::Type apiType() const override;
    bool isValid() const override { return inScene && user != nullptr; }

    std::shared_ptr<NodeClass> cls;
    std::string name;
    std::unique_ptr<MPxNode> user;
    bool inScene = false;
    // Made by the host with every scene (the default cameras); nodeNames leaves it out.
    bool isDefault = false;
    bool existWithoutOutConnections = true;
    // Undo records that keep the node for a possible undo while it is out of the scene.
    int holds = 0;
    // Other names of plugs of this node (a constraint's "<target>W0" for target[0]'s weight),
    // understood where a plug is named by text after the attribute names.
    std::vector<std::pair<std::string, PlugPath>> aliases;
    // Plugs locked against change (setAttr -lock); a lock covers the plug's subtree.
    std::vector<PlugPath> locked;

    Block normal;
    std::vector<std::unique_ptr<Block>> otherContexts;  // one per timed context

    std::vector<std::shared_ptr<Connection>> incoming;
    std::vector<std::shared_ptr<Connection>> outgoing;

    // Plugs being computed right now (a re-entrant read of one of them reads its value).
    std::vector<std::string> computing;
    // Attributes dirtied since the node last evaluated (what preEvaluation is told), each
    // once: thousands of element writes between two evaluations name a handful of them.
    std::vector<std::shared_ptr<AttributeImpl>> dirtiedSinceEvaluation;
    // What dirty propagation has carried into this node's plugs: within the node (changed
    // attribute, dirtied attribute) and from other nodes' plugs (followers). A plug cleaned
    // while one it was dirtied from stays dirty voids every propagation stamp.
    std::vector<std::pair<const AttributeImpl*, const AttributeImpl*>> dirtyEdges;
    struct DirtyFollow {
        std::weak_ptr<NodeImpl> source;
        const AttributeImpl* sourceAttr;
        const AttributeImpl* target;
    };
    std::vector<DirtyFollow> dirtyFollows;

    MObject object() { return MObject(shared_from_this()); }
    Block& block(const MDGContext& context);
    // Destroys the user object and the data (the node left the scene for good).
    void destroy();
};

std::shared_ptr<NodeImpl> nodeOf(const MObject& node);
// The plug an alias of the node names; null when it has no such alias.
const PlugPath* findAlias(const NodeImpl& node, const std::string& name);

// The plug-in node object behind a user node (set when the host builds the node).
NodeImpl* implOf(const MPxNode* node);
void bindUserNode(MPxNode* node, NodeImpl* impl);
// Whether the address is a live user node object that no node owns yet.
bool isUnboundNode(const void* address);

// ---------------------------------------------------------------------------------------
// The scene: nodes by unique name.

// Names are the scene's, but DAG nodes under different parents may share one: a short name
// or partial path ("b", "a|b") then matches several nodes and the full path ("|a|b") one.
// Every node a name or DAG path matches, in creation order.
std::vector<std::shared_ptr<NodeImpl>> findNodes(const std::string& name);
// The node of a name or DAG path; null when none or several match.
std::shared_ptr<NodeImpl> findNode(const std::string& name);
// The host's error for a name that matches no node or `matches` > 1 of them.
std::string unmatchedName(const std::string& name, size_t matches);
// What gives a DAG node's full path name (set by the DAG; empty for other nodes), and its
// parent (null under the world or for other nodes, in the scene or not).
void setPathNamer(std::string (*fullPathName)(const NodeImpl&));
void setParentFinder(const NodeImpl* (*parentOf)(const NodeImpl&));
// What drops the DAG's record of a node as the node object goes (set by the DAG).
void setNodeForgetter(void (*forget)(const NodeImpl&));
// Letters, digits and "_", not starting with a digit; a trailing "#" asks for a number.
bool isValidNodeName(const std::string& name);
std::vector<std::shared_ptr<NodeImpl>> allNodes();
// Nodes out of the scene that something (the undo queue) still keeps alive.
std::vector<std::shared_ptr<NodeImpl>> heldNodes();
// The plug-in whose node type the node is of; empty for the host's own types.
std::string pluginOfNode(const NodeImpl& node);
// A unique name from `wanted`: "name#" gives name and the first free number; a taken name
// has its trailing number raised (or "1" added) until it is free. New nodes get a name no
// node has.
std::string uniqueName(const std::string& wanted);
// The same for a node being renamed or put back: a DAG node's name need only differ from
// its siblings' and from the names of nodes outside the DAG.
std::string uniqueNameFor(const NodeImpl& node, const std::string& wanted);
// Renames the node as uniqueNameFor does when its name clashes (it moved in the DAG).
void makeNameFree(NodeImpl& node);
// Creates a node of the class (creator, then postConstructor); the name defaults to the
// type name with a lower-case first letter and a number.
std::shared_ptr<NodeImpl> createNode(const std::shared_ptr<NodeClass>& cls, const std::string& name, MStatus* status);
MStatus renameNode(NodeImpl& node, const std::string& name);
// Takes the node out of the scene (disconnects it first) and puts it back.
void removeFromScene(NodeImpl& node);
void restoreToScene(NodeImpl& node);
// Destroys every node (session end).
void clearScene();
// Drops destroyed nodes from the scene's list.
void forgetDestroyedNodes();

// ---------------------------------------------------------------------------------------
// Evaluation and change.

// Brings the plug's subtree up to date in the block's context (pulls connections and
// computes dirty plugs).
void evaluate(NodeImpl& node, Block& block, const PlugPath& path);
// The set path of a plug write: clamp, setInternalValue, store, messages, dirty.
MStatus setPlugValue(NodeImpl& node, const PlugPath& path, const std::shared_ptr<Slot>& value);
// Marks the plug as changed: dependents dirty, dirty messages, dirty through connections.
void propagateChange(NodeImpl& node, const PlugPath& path, bool fromConnection);
// Told of every slot made clean (Slot::markSubtree does it): a clean that leaves an upstream
// plug dirty means already-dirty plugs can no longer stop propagation.
void noteCleaned(const Slot& slot);
// Creates the element (and missing elements on the way), with element-added messages;
// with `propagate` a new element dirties what its array affects.
std::shared_ptr<Slot> ensurePlug(NodeImpl& node, const PlugPath& path, bool propagate = true);
MStatus removeElement(NodeImpl& node, const PlugPath& path);
// Hands the values of internal attributes in the plug's subtree to the node's
// setInternalValue, as a set would: what an undo puts back reaches a node that keeps its own
// copy of them.
void deliverInternalValues(NodeImpl& node, const PlugPath& path);

MStatus connect(NodeImpl& source, const PlugPath& sourcePath, NodeImpl& destination, const PlugPath& destinationPath);
MStatus disconnect(NodeImpl& source, const PlugPath& sourcePath, NodeImpl& destination, const PlugPath& destinationPath,
                   bool* elementRemoved = nullptr);
// As disconnect; without `applyBehavior` the destination's disconnect behaviour is not
// applied (the element is going away anyway).
MStatus disconnectPlugs(NodeImpl& source, const PlugPath& sourcePath, NodeImpl& destination,
                        const PlugPath& destinationPath, bool applyBehavior, bool* elementRemoved);
std::shared_ptr<Connection> incomingConnection(const NodeImpl& node, const PlugPath& path);

MPlug makePlug(NodeImpl& node, const PlugPath& path);
PlugPath pathOf(const MPlug& plug);
NodeImpl* nodeOfPlug(const MPlug& plug);

// ---------------------------------------------------------------------------------------
// Messages (Messages.cpp).

void sendAttributeChanged(NodeImpl& node, int message, const MPlug& plug, const MPlug& otherPlug);
void sendDirtyPlug(NodeImpl& node, const MPlug& plug);
void sendAboutToDelete(NodeImpl& node, MDGModifier& modifier);
void sendEvent(const std::string& event);
// Tells the command callbacks that a command is about to run, giving them its text.
void sendCommand(const std::function<std::string()>& text);
void clearCallbacks();

// One change of an MDGModifier, done and undone with it.
struct ModifierOp {
    virtual ~ModifierOp() = default;
    virtual MStatus doIt(MDGModifier& modifier) = 0;
    virtual MStatus undoIt() = 0;
};
// Queues a change of another part of the host (an MDagModifier reparenting).
void addModifierOp(MDGModifier& modifier, std::unique_ptr<ModifierOp> op);

// ---------------------------------------------------------------------------------------
// Locks (Plug.cpp).

// Whether the plug is locked: it or a plug above it (a compound parent, an element) is.
bool isPlugLocked(const NodeImpl& node, const PlugPath& path);
// Whether a write of the plug would change a locked plug: it, one above or one inside it is.
bool touchesLockedPlug(const NodeImpl& node, const PlugPath& path);
// Locks or unlocks the plug itself (not what is above or inside it).
void setPlugLocked(NodeImpl& node, const PlugPath& path, bool locked);
// Queues a lock change, undone with the modifier.
void queueLock(MDGModifier& modifier, const std::shared_ptr<NodeImpl>& node, const PlugPath& path, bool locked);

// A record that kept a node out of the scene lets go; the node is destroyed when nothing
// keeps it any more and it is still out of the scene.
void releaseHold(NodeImpl& node);

}  // namespace host

// Host-side access to the private parts of the API classes.
#include <maya/MDataHandle.h>
#include <maya/MPlug.h>

struct MPlugAccess {
    static MPlug make(const MObject& node, const std::shared_ptr<host::AttributeImpl>& attr, std::vector<int> indices)
    {
        MPlug plug;
        plug.node_ = node;
        plug.attr_ = attr;
        plug.indices_ = std::move(indices);
        return plug;
    }
    static host::PlugPath path(const MPlug& plug) { return host::PlugPath{plug.attr_, plug.indices_}; }
    static const MObject& node(const MPlug& plug) { return plug.node_; }
};

struct MDataHandleAccess {
    static MDataHandle make(const std::shared_ptr<host::Slot>& slot, bool standalone = false)
    {
        MDataHandle handle;
        handle.slot_ = slot;
        handle.standalone_ = standalone;
        return handle;
    }
    static const std::shared_ptr<host::Slot>& slot(const MDataHandle& handle) { return handle.slot_; }
    static bool standalone(const MDataHandle& handle) { return handle.standalone_; }
    static void reset(MDataHandle& handle)
    {
        handle.slot_.reset();
        handle.standalone_ = false;
    }
};
