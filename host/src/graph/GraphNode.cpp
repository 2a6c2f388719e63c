// Node classes, node instances and the scene (nodes by unique name); MPxNode and
// MFnDependencyNode.
#include "graph/Graph.h"

#include <host/Registry.h>
#include <maya/MDataBlock.h>
#include <maya/MEvaluationNode.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxManipContainer.h>
#include <maya/MPxNode.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <unordered_set>

namespace host {

// ---------------------------------------------------------------------------------------
// Node classes.

MStatus NodeClass::addAttribute(const std::shared_ptr<AttributeImpl>& attribute)
{
    // A null pointer is rejected before anything else is looked at.
    if (!attribute) return MStatus(MS::kInvalidParameter, "not an attribute");
    // Presence is by object identity, not by name. A top-level attribute added twice is an error,
    // but a child already present is accepted quietly.
    if (hasAttribute(attribute.get())) {
        // A child added on its own before its compound is added again with it: nothing to do.
        return attribute->parent ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter, "attribute already added");
    }
    // Ownership is set on the first add, so an attribute owned by one node class cannot be added
    // to another. Inherited attributes keep their base class as owner.
    if (attribute->owner && attribute->owner != this) {
        return MStatus(MS::kInvalidParameter, "attribute belongs to another node type");
    }
    // All four long/short pairings are compared. For example, with an existing "translate"/"t", a
    // new attribute whose short name is "translate" is refused.
    for (const auto& existing : attributes) {
        if (existing->longName == attribute->longName || existing->shortName == attribute->shortName ||
            existing->longName == attribute->shortName || existing->shortName == attribute->longName) {
            return MStatus(MS::kInvalidParameter, "attribute name already in use");
        }
    }
    // The compound goes into the list before its children, so the attribute order is compound
    // first, then its children depth-first.
    attribute->owner = this;
    attributes.push_back(attribute);
    // Children not added on their own come with their compound.
    for (const auto& child : attribute->children) {
        if (!hasAttribute(child.get())) {
            // On a child's failure the compound and any children already added stay in the list.
            MStatus status = addAttribute(child);
            if (!status) return status;
        }
    }
    return MS::kSuccess;
}

// Edges are kept per source attribute without duplicates. affected_ records every target, and that
// is what isAffected and markComputed test.
void NodeClass::addAffects(const AttributeImpl* when, const AttributeImpl* affected)
{
    auto& list = affects[when];
    if (std::find(list.begin(), list.end(), affected) == list.end()) list.push_back(affected);
    affected_[affected] = true;
}

// A linear scan comparing raw pointers.
bool NodeClass::hasAttribute(const AttributeImpl* attribute) const
{
    return std::any_of(attributes.begin(), attributes.end(),
                       [attribute](const std::shared_ptr<AttributeImpl>& a) { return a.get() == attribute; });
}

// All long names are tried before any short name, so a long-name match wins over a short-name
// match on a different attribute.
std::shared_ptr<AttributeImpl> NodeClass::findAttribute(const std::string& name) const
{
    for (const auto& a : attributes) {
        if (a->longName == name) return a;
    }
    for (const auto& a : attributes) {
        if (a->shortName == name) return a;
    }
    return nullptr;
}

// True once the attribute has been the target of any addAffects call, whichever attribute drives
// it.
bool NodeClass::isAffected(const AttributeImpl* attribute) const
{
    return affected_.count(attribute) != 0;
}

// Inherited attributes are shared with the base class, not copied. Ones already present are
// skipped, and unlike addAttribute there is no name-clash check. Affects entries go through
// addAffects, so isAffected also covers the inherited outputs. The set hook and the hooks are
// replaced by the base's rather than merged.
void NodeClass::inheritFrom(const NodeClass& base)
{
    for (const auto& a : base.attributes) {
        if (!hasAttribute(a.get())) attributes.push_back(a);
    }
    for (const auto& entry : base.affects) {
        for (const AttributeImpl* affected : entry.second) addAffects(entry.first, affected);
    }
    setHook = base.setHook;
    hooks = base.hooks;
}

namespace {

// Shared by every lookup in this file. It is created on first use through classes().
struct ClassRegistry {
    // Plug-in classes by their registration entry (validated through the weak pointer).
    std::map<const NodeType*, std::shared_ptr<NodeClass>> plugin;
    // Classes registered with registerHostClass, in registration order. findClass returns the
    // first match.
    std::vector<std::shared_ptr<NodeClass>> hostClasses;
    // Base class per node kind. Its attributes and affects are copied into a plug-in class when
    // that class is built.
    std::map<int, std::shared_ptr<NodeClass>> kindBases;
};

ClassRegistry& classes()
{
    static ClassRegistry registry;
    return registry;
}

// Any kind not listed, including a plain dependency node, maps to kPluginDependNode.
MFn::Type pluginApiType(int kind)
{
    switch (kind) {
    case MPxNode::kLocatorNode: return MFn::kPluginLocatorNode;
    case MPxNode::kDeformerNode: return MFn::kPluginDeformerNode;
    case MPxNode::kManipContainer: return MFn::kPluginManipContainer;
    case MPxNode::kTransformNode: return MFn::kPluginTransformNode;
    case MPxNode::kConstraintNode: return MFn::kPluginConstraintNode;
    default: return MFn::kPluginDependNode;
    }
}

}  // namespace

// Classes are cached by the NodeType's address. The weak-pointer comparison detects a new type
// allocated at the address of a freed one; the stale class is then dropped and rebuilt.
std::shared_ptr<NodeClass> classForType(const std::shared_ptr<NodeType>& type)
{
    if (!type) return nullptr;
    auto& registry = classes().plugin;
    auto found = registry.find(type.get());
    if (found != registry.end()) {
        if (found->second->type.lock() == type) return found->second;
        registry.erase(found);  // an entry of a type registered earlier at the same address
    }
    auto cls = std::make_shared<NodeClass>();
    cls->typeName = type->name;
    cls->typeId = type->id;
    cls->kind = type->kind;
    cls->apiType = pluginApiType(type->kind);
    cls->type = type;
    std::weak_ptr<NodeType> weakType = type;
    // The creator holds only a weak pointer, so the class does not keep its type alive. Once the
    // type is gone it yields nullptr, and createNode reports that the creator returned nothing.
    cls->create = [weakType]() -> void* {
        std::shared_ptr<NodeType> t = weakType.lock();
        return t && t->creator ? t->creator() : nullptr;
    };
    // The kind base is applied only when the class is first built. A base set later with
    // setKindBaseClass does not reach classes already cached.
    auto base = classes().kindBases.find(type->kind);
    if (base != classes().kindBases.end()) cls->inheritFrom(*base->second);
    registry[type.get()] = cls;
    return cls;
}

// Host classes are searched first, so a host class shadows a plug-in type of the same name.
std::shared_ptr<NodeClass> findClass(const std::string& typeName)
{
    for (const auto& cls : classes().hostClasses) {
        if (cls->typeName == typeName) return cls;
    }
    std::shared_ptr<NodeType> type = findNodeType(typeName);
    return type ? classForType(type) : nullptr;
}

// Same order as the lookup by name: host classes first, then registered plug-in types.
std::shared_ptr<NodeClass> findClass(MTypeId id)
{
    for (const auto& cls : classes().hostClasses) {
        if (cls->typeId == id) return cls;
    }
    std::shared_ptr<NodeType> type = findNodeType(id);
    return type ? classForType(type) : nullptr;
}

void registerHostClass(const std::shared_ptr<NodeClass>& cls) { classes().hostClasses.push_back(cls); }

void setKindBaseClass(int kind, const std::shared_ptr<NodeClass>& base) { classes().kindBases[kind] = base; }

namespace {
// The host class whose attributes are being declared. HostClassScope sets and restores it.
NodeClass* hostInitializing = nullptr;
}

// Each scope saves the previous value and restores it on exit, so nested scopes unwind like a
// stack.
HostClassScope::HostClassScope(NodeClass* cls) : previous_(hostInitializing) { hostInitializing = cls; }
HostClassScope::~HostClassScope() { hostInitializing = previous_; }

// A host class being initialized takes precedence over any plug-in node type being initialized.
NodeClass* initializingClass()
{
    if (hostInitializing) return hostInitializing;
    std::shared_ptr<NodeType> type = initializingNodeType();
    return type ? classForType(type).get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Nodes.

namespace {

// Marks the values the class computes dirty (a new node, a new context).
void markComputed(const NodeClass& cls, Slot& slot)
{
    // Once a slot's attribute is computed, its whole subtree is marked dirty and the descent
    // stops. Otherwise the search continues into compound children and array elements.
    if (cls.isAffected(slot.attr.get())) {
        slot.markSubtree(true);
        return;
    }
    for (auto& child : slot.children) markComputed(cls, *child);
    for (auto& element : slot.elements) markComputed(cls, *element.second);
}

}  // namespace

// Only top-level attributes get root slots here; a child attribute is skipped when it has a
// parent.
NodeImpl::NodeImpl(std::shared_ptr<NodeClass> cls, std::string name) : cls(std::move(cls)), name(std::move(name))
{
    // Outputs have not been computed yet: the first read computes them.
    for (const auto& a : this->cls->attributes) {
        if (a->parent) continue;
        normal.roots[a.get()] = makeSlot(a);
        markComputed(*this->cls, *normal.roots[a.get()]);
    }
}

namespace {

// What the DAG keeps beside a node, dropped with the node (set by the DAG).
void (*g_nodeForgetter)(const NodeImpl&) = nullptr;

}  // namespace

// Releases the user node first, then lets the DAG drop what it keeps for this node.
NodeImpl::~NodeImpl()
{
    destroy();
    if (g_nodeForgetter) g_nodeForgetter(*this);
}

MFn::Type NodeImpl::apiType() const { return cls->apiType; }

// The user object is moved out before it is reset, so node->user is already empty while the
// MPxNode destructor runs. After this, forgetDestroyedNodes will drop the node.
void NodeImpl::destroy()
{
    inScene = false;
    std::unique_ptr<MPxNode> gone = std::move(user);
    gone.reset();
    otherContexts.clear();
    normal.roots.clear();
}

// The normal context always uses the normal block. Any other context is found by a linear search
// on equality and created on first request.
Block& NodeImpl::block(const MDGContext& context)
{
    if (context.isNormal()) return normal;
    for (auto& b : otherContexts) {
        if (b->context == context) return *b;
    }
    // A new context starts from the normal values; what the class computes and what
    // connections bring is evaluated anew in it.
    auto b = std::make_unique<Block>();
    b->context = context;
    // Each root is deep-copied, so writes in the new context do not touch the normal values.
    for (const auto& root : normal.roots) b->roots[root.first] = root.second->deepCopy();
    for (auto& root : b->roots) markComputed(*cls, *root.second);
    // The destination slot of each incoming connection, or the nearest existing ancestor slot, is
    // marked dirty. The connected value is then pulled again in this context.
    for (const auto& c : incoming) {
        if (std::shared_ptr<Slot> slot = b->nearest(c->destinationPath)) slot->markSubtree(true);
    }
    otherContexts.push_back(std::move(b));
    return *otherContexts.back();
}

// Null when the object's implementation is not a NodeImpl, for example an attribute object.
std::shared_ptr<NodeImpl> nodeOf(const MObject& node) { return std::dynamic_pointer_cast<NodeImpl>(node.impl()); }

// Aliases are searched in order and the first with that name wins.
const PlugPath* findAlias(const NodeImpl& node, const std::string& name)
{
    for (const auto& alias : node.aliases) {
        if (alias.first == name) return &alias.second;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// The scene.

namespace {

struct Scene {
    // Nodes removed from the scene stay here, with inScene false, until forgetDestroyedNodes or
    // clearScene drops them.
    std::vector<std::shared_ptr<NodeImpl>> nodes;  // in creation order
};

// Allocated on the heap and never freed, so the scene is not destroyed at exit.
Scene& scene()
{
    // Never destroyed: nodes left at exit would reach callbacks and links already gone.
    static Scene* s = new Scene;
    return *s;
}

// Lowercases only the first character and appends "1". For example, "Foo" becomes "foo1"; if that
// is taken, uniqueName strips the trailing digits and tries "foo1", "foo2" and so on.
std::string defaultName(const std::string& typeName)
{
    std::string name = typeName;
    if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name + "1";
}

// A name, or a name pattern ending in "#" (the next free number goes there).
bool validName(const std::string& wanted)
{
    // A trailing "#" is stripped before checking. "a#" passes; "#" alone, "1a" and "a-b" fail.
    std::string name = !wanted.empty() && wanted.back() == '#' ? wanted.substr(0, wanted.size() - 1) : wanted;
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Both are set by the DAG through setPathNamer and setParentFinder. While they are null, path
// lookups match nothing and DAG names never clash.
std::string (*g_pathName)(const NodeImpl&) = nullptr;
const NodeImpl* (*g_parentOf)(const NodeImpl&) = nullptr;

// The first in-scene node with exactly this name. It ignores DAG parents, so it is stricter than
// nameFreeFor.
std::shared_ptr<NodeImpl> nodeNamed(const std::string& name)
{
    for (const auto& node : scene().nodes) {
        if (node->inScene && node->name == name) return node;
    }
    return nullptr;
}

bool isDagKind(const NodeImpl& node) { return MFn::isA(node.cls->apiType, MFn::kDagNode); }

// Whether `other` holding a name keeps `node` from taking it: DAG nodes under different
// parents may share a name (their paths tell them apart); every other name is the scene's.
bool keepsNameFrom(const NodeImpl& other, const NodeImpl& node)
{
    // A node never blocks itself, so renaming a node to its own name is allowed.
    if (&other == &node) return false;
    if (!isDagKind(node) || !isDagKind(other)) return true;
    // With no parent finder set, two DAG nodes never block each other.
    return g_parentOf && g_parentOf(node) == g_parentOf(other);
}

// Nodes taken out of the scene do not hold their names.
bool nameFreeFor(const NodeImpl& node, const std::string& name)
{
    for (const auto& other : scene().nodes) {
        if (other->inScene && other->name == name && keepsNameFrom(*other, node)) return false;
    }
    return true;
}

// `wanted`, or its base with the first number for which `free` holds ("name#" always takes a
// number; a taken name has its trailing number raised, or "1" added).
template <class Free>
std::string firstFreeName(const std::string& wanted, Free free)
{
    // Worked cases: a free "pCube" is returned as it is. A taken "pCube3" gives base "pCube" and
    // tries pCube1, pCube2 and so on. "box#" skips the first check and gives the first free of
    // box1, box2 and so on. The loop runs until some candidate is free.
    const bool pattern = !wanted.empty() && wanted.back() == '#';
    if (!pattern && free(wanted)) return wanted;
    size_t end = pattern ? wanted.size() - 1 : wanted.size();
    while (!pattern && end > 0 && std::isdigit(static_cast<unsigned char>(wanted[end - 1]))) --end;
    std::string base = wanted.substr(0, end);
    for (unsigned long n = 1;; ++n) {
        std::string candidate = base + std::to_string(n);
        if (free(candidate)) return candidate;
    }
}

// Whether the full path ends with the partial path, at a name boundary.
bool endsWithPath(const std::string& full, const std::string& partial)
{
    // "|a|b|c" ends with "b|c" because a '|' comes before it. It does not end with "xb|c" or "|c|"
    // unless it is strictly longer and the character before the match is '|'.
    return full.size() > partial.size() && full.compare(full.size() - partial.size(), partial.size(), partial) == 0 &&
           full[full.size() - partial.size() - 1] == '|';
}

}  // namespace

bool isValidNodeName(const std::string& name) { return validName(name); }

void setPathNamer(std::string (*fullPathName)(const NodeImpl&)) { g_pathName = fullPathName; }

void setParentFinder(const NodeImpl* (*parentOf)(const NodeImpl&)) { g_parentOf = parentOf; }

void setNodeForgetter(void (*forget)(const NodeImpl&)) { g_nodeForgetter = forget; }

// The part after the last '|' is compared with node names first. A name ending in '|' has an empty
// last part and matches nothing. Without any '|', every node of that name matches, including DAG
// nodes under different parents.
std::vector<std::shared_ptr<NodeImpl>> findNodes(const std::string& name)
{
    std::vector<std::shared_ptr<NodeImpl>> found;
    const size_t bar = name.rfind('|');
    const std::string last = bar == std::string::npos ? name : name.substr(bar + 1);
    if (last.empty()) return found;
    for (const auto& node : scene().nodes) {
        if (!node->inScene || node->name != last) continue;
        if (bar == std::string::npos) {
            found.push_back(node);
            continue;
        }
        // A DAG path: "|a|b" from the world, or the partial "a|b" that any path may end with.
        const std::string full = g_pathName ? g_pathName(*node) : std::string();
        // A leading '|' needs the whole path to match; otherwise the path only has to end with the
        // name at a '|' boundary. Nodes with no path name never match a path.
        if (!full.empty() && (name[0] == '|' ? full == name : endsWithPath(full, name))) found.push_back(node);
    }
    return found;
}

// Returns null both when nothing matches and when the name is ambiguous. unmatchedName words the
// error from the match count.
std::shared_ptr<NodeImpl> findNode(const std::string& name)
{
    std::vector<std::shared_ptr<NodeImpl>> nodes = findNodes(name);
    return nodes.size() == 1 ? nodes[0] : nullptr;
}

std::string unmatchedName(const std::string& name, size_t matches)
{
    return (matches > 1 ? "More than one object matches name: " : "No object matches name: ") + name;
}

// In creation order, skipping nodes taken out of the scene.
std::vector<std::shared_ptr<NodeImpl>> allNodes()
{
    std::vector<std::shared_ptr<NodeImpl>> result;
    for (const auto& node : scene().nodes) {
        if (node->inScene) result.push_back(node);
    }
    return result;
}

// Nodes taken out of the scene whose user object is still alive; restoreToScene can put them back.
std::vector<std::shared_ptr<NodeImpl>> heldNodes()
{
    std::vector<std::shared_ptr<NodeImpl>> result;
    for (const auto& node : scene().nodes) {
        if (!node->inScene && node->user) result.push_back(node);
    }
    return result;
}

// Empty for host classes and for types no longer registered.
std::string pluginOfNode(const NodeImpl& node)
{
    std::shared_ptr<NodeType> type = node.cls ? node.cls->type.lock() : nullptr;
    return type ? type->plugin : std::string();
}

// Checks against every node in the scene whatever its DAG parent, unlike uniqueNameFor.
std::string uniqueName(const std::string& wanted)
{
    return firstFreeName(wanted, [](const std::string& name) { return !nodeNamed(name); });
}

std::string uniqueNameFor(const NodeImpl& node, const std::string& wanted)
{
    return firstFreeName(wanted, [&node](const std::string& name) { return nameFreeFor(node, name); });
}

// Renames the node only when another node now blocks its current name.
void makeNameFree(NodeImpl& node)
{
    if (node.inScene && !nameFreeFor(node, node.name)) node.name = uniqueNameFor(node, node.name);
}

// The name is chosen before the creator runs. On any failure the NodeImpl is dropped without
// entering the scene, and the status gets the reason.
std::shared_ptr<NodeImpl> createNode(const std::shared_ptr<NodeClass>& cls, const std::string& name, MStatus* status)
{
    auto fail = [status](MStatus s) -> std::shared_ptr<NodeImpl> {
        if (status) *status = s;
        return nullptr;
    };
    if (!cls || !cls->create) return fail(MStatus(MS::kInvalidParameter, "unknown node type"));
    if (!name.empty() && !validName(name)) return fail(MStatus(MS::kInvalidParameter, "invalid node name"));
    auto node = std::make_shared<NodeImpl>(cls, uniqueName(name.empty() ? defaultName(cls->typeName) : name));
    void* made = cls->create();
    if (!made) return fail(MStatus(MS::kFailure, "the node creator returned nothing"));
    // Only a live node object that no node owns yet can become this node's.
    if (!isUnboundNode(made)) return fail(MStatus(MS::kFailure, "the node creator returned no new node"));
    MPxNode* user = static_cast<MPxNode*>(made);
    // Here the object is a real, unowned node handed to the host, so it is deleted rather than
    // leaked.
    if (cls->kind == MPxNode::kManipContainer && !dynamic_cast<MPxManipContainer*>(user)) {
        delete user;  // handed over, and of no use
        return fail(MStatus(MS::kFailure, "the node creator returned no manipulator container"));
    }
    // The order matters: binding, ownership and the scene entry come first, then the created hook,
    // then postConstructor. postConstructor therefore sees a named node in the scene.
    bindUserNode(user, node.get());
    node->user.reset(user);
    node->inScene = true;
    scene().nodes.push_back(node);
    if (cls->hooks.created) cls->hooks.created(*node);
    user->postConstructor();
    if (status) *status = MS::kSuccess;
    return node;
}

// A pattern ending in "#" is accepted. The name actually given may differ from the one asked for,
// so callers read node.name afterwards.
MStatus renameNode(NodeImpl& node, const std::string& name)
{
    if (!validName(name)) return MStatus(MS::kInvalidParameter, "invalid node name");
    if (node.name == name) return MS::kSuccess;
    node.name = uniqueNameFor(node, name);
    return MS::kSuccess;
}

// Keeps the user object and the normal values, so the node can be restored; only the other-context
// blocks are dropped.
void removeFromScene(NodeImpl& node)
{
    node.inScene = false;
    node.otherContexts.clear();
}

// The node may come back under a new name if its old one was taken while it was out.
void restoreToScene(NodeImpl& node)
{
    if (node.inScene) return;
    node.name = uniqueNameFor(node, node.name);
    node.inScene = true;
}

// The swap empties the scene before any node is destroyed, so lookups made during destruction see
// no nodes. Connections are cleared on every node before any user object is destroyed. Node
// objects are freed when this local vector goes out of scope, unless someone else still holds
// them.
void clearScene()
{
    std::vector<std::shared_ptr<NodeImpl>> nodes;
    nodes.swap(scene().nodes);
    for (auto& node : nodes) {
        node->incoming.clear();
        node->outgoing.clear();
    }
    for (auto& node : nodes) node->destroy();
}

// Drops only nodes that are out of the scene and have no user object. Removed but held nodes stay,
// so they can be restored.
void forgetDestroyedNodes()
{
    auto& nodes = scene().nodes;
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [](const std::shared_ptr<NodeImpl>& n) { return !n->inScene && !n->user; }),
                nodes.end());
}

}  // namespace host

using host::NodeImpl;

// ---------------------------------------------------------------------------------------
// MPxNode

struct MPxNodeAccess {
    static void bind(MPxNode* node, NodeImpl* impl) { node->impl_ = impl; }
    // A null MPxNode gives a null implementation, so implOf can be called on anything.
    static NodeImpl* impl(const MPxNode* node) { return node ? node->impl_ : nullptr; }
};

namespace host {
NodeImpl* implOf(const MPxNode* node) { return MPxNodeAccess::impl(node); }
void bindUserNode(MPxNode* node, NodeImpl* impl) { MPxNodeAccess::bind(node, impl); }
}  // namespace host

namespace {

// Every user node object alive, so that the host takes only a real, unowned node from a
// creator (a creator may hand back an address that came from outside, as text).
struct LiveNodes {
    std::mutex mutex;
    // Addresses of every constructed MPxNode not yet destroyed. It is guarded by the mutex because
    // nodes may be constructed or destroyed on other threads.
    std::unordered_set<const void*> nodes;
};

LiveNodes& liveNodes()
{
    // Allocated on the heap and never freed, so MPxNode destructors run during static destruction
    // still find it.
    static LiveNodes* live = new LiveNodes();  // outlives nodes destroyed at exit
    return *live;
}

}  // namespace

namespace host {
// Membership is checked under the lock before the cast, so only a known MPxNode is read. A node
// already bound to a NodeImpl is refused.
bool isUnboundNode(const void* address)
{
    LiveNodes& live = liveNodes();
    std::lock_guard<std::mutex> lock(live.mutex);
    if (!live.nodes.count(address)) return false;
    return implOf(static_cast<const MPxNode*>(address)) == nullptr;
}
}  // namespace host

// Every MPxNode, including each derived node, records itself on construction.
MPxNode::MPxNode()
{
    LiveNodes& live = liveNodes();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.nodes.insert(this);
}

MPxNode::~MPxNode()
{
    LiveNodes& live = liveNodes();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.nodes.erase(this);
}

void MPxNode::postConstructor() {}

// The base class computes nothing and returns kUnknownParameter to report that.
MStatus MPxNode::compute(const MPlug&, MDataBlock&) { return MS::kUnknownParameter; }

bool MPxNode::setInternalValue(const MPlug&, const MDataHandle&) { return false; }

MStatus MPxNode::setDependentsDirty(const MPlug&, MPlugArray&) { return MS::kSuccess; }

MStatus MPxNode::preEvaluation(const MDGContext&, const MEvaluationNode&) { return MS::kSuccess; }

MPxNode::SchedulingType MPxNode::schedulingType() const { return kDefaultScheduling; }

// These accessors return empty or default values while the user node is not bound to a node.
MTypeId MPxNode::typeId() const { return impl_ ? impl_->cls->typeId : MTypeId(); }

MString MPxNode::typeName() const { return impl_ ? MString(impl_->cls->typeName) : MString(); }

MString MPxNode::name() const { return impl_ ? MString(impl_->name) : MString(); }

MPxNode::Type MPxNode::type() const { return impl_ ? static_cast<Type>(impl_->cls->kind) : kDependNode; }

MObject MPxNode::thisMObject() const { return impl_ ? impl_->object() : MObject(); }

// Creates the context's block on first use through NodeImpl::block.
MDataBlock MPxNode::forceCache(MDGContext& context)
{
    if (!impl_) return MDataBlock(nullptr, nullptr);
    return MDataBlock(impl_, &impl_->block(context));
}

MStatus MPxNode::setExistWithoutOutConnections(bool flag)
{
    if (!impl_) return MS::kFailure;
    impl_->existWithoutOutConnections = flag;
    return MS::kSuccess;
}

bool MPxNode::existWithoutOutConnections(MStatus* status) const
{
    if (status) *status = impl_ ? MS::kSuccess : MS::kFailure;
    // An unbound node reports true with a failure status.
    return impl_ ? impl_->existWithoutOutConnections : true;
}

MStatus MPxNode::addAttribute(const MObject& attribute)
{
    // Works only while a class is being initialized, whether through a host scope or a plug-in
    // initializer.
    host::NodeClass* cls = host::initializingClass();
    if (!cls) return MStatus(MS::kFailure, "no node type is being initialized");
    return cls->addAttribute(host::attributeOf(attribute));
}

MStatus MPxNode::attributeAffects(const MObject& whenChanges, const MObject& isAffected)
{
    host::NodeClass* cls = host::initializingClass();
    auto when = host::attributeOf(whenChanges);
    auto affected = host::attributeOf(isAffected);
    if (!cls) return MStatus(MS::kFailure, "no node type is being initialized");
    // Both attributes must already be in the class, whether added directly or inherited, before an
    // affects edge can be declared.
    if (!when || !affected || !cls->hasAttribute(when.get()) || !cls->hasAttribute(affected.get())) {
        return MStatus(MS::kInvalidParameter, "both attributes must be added to the node first");
    }
    cls->addAffects(when.get(), affected.get());
    return MS::kSuccess;
}

MStatus MPxNode::inheritAttributesFrom(const MString& parentClassName)
{
    host::NodeClass* cls = host::initializingClass();
    std::shared_ptr<host::NodeClass> base = host::findClass(parentClassName.str());
    // A class cannot inherit from itself, and an unknown parent name is rejected.
    if (!cls || !base || base.get() == cls) return MS::kInvalidParameter;
    cls->inheritFrom(*base);
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// MEvaluationNode

bool MEvaluationNode::dirtyPlugExists(const MObject& attribute, MStatus* status) const
{
    // The status is always success; an unknown attribute just gives false.
    if (status) *status = MS::kSuccess;
    auto wanted = host::attributeOf(attribute);
    if (!wanted) return false;
    for (const MObject& dirty : dirty_) {
        // Walks each dirty attribute up through its parents, so a dirty child counts for its
        // compound. For example, a dirty translateX matches a request for translate.
        for (const host::AttributeImpl* a = host::attributeOf(dirty).get(); a; a = a->parent) {
            if (a == wanted.get()) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// MFnDependencyNode

namespace {

MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

}  // namespace

MFnDependencyNode::MFnDependencyNode(const MObject& node, MStatus* status) { setStatus(status, setObject(node)); }

MObject MFnDependencyNode::create(const MString& typeName, MStatus* status)
{
    return create(typeName, MString(), status);
}

// An unknown type name makes createNode fail with "unknown node type". object_ is then reset to a
// null object.
MObject MFnDependencyNode::create(const MString& typeName, const MString& name, MStatus* status)
{
    std::shared_ptr<host::NodeClass> cls = host::findClass(typeName.str());
    std::shared_ptr<NodeImpl> node = host::createNode(cls, name.str(), status);
    object_ = node ? node->object() : MObject();
    return object_;
}

MObject MFnDependencyNode::create(const MTypeId& typeId, MStatus* status) { return create(typeId, MString(), status); }

MObject MFnDependencyNode::create(const MTypeId& typeId, const MString& name, MStatus* status)
{
    std::shared_ptr<host::NodeClass> cls = host::findClass(typeId);
    std::shared_ptr<NodeImpl> node = host::createNode(cls, name.str(), status);
    object_ = node ? node->object() : MObject();
    return object_;
}

MString MFnDependencyNode::name(MStatus* status) const
{
    auto node = host::nodeOf(object_);
    setStatus(status, node ? MS::kSuccess : MS::kInvalidParameter);
    return node ? MString(node->name) : MString();
}

// The second argument is ignored. The returned name is the one actually given, which may carry a
// number added to keep it unique.
MString MFnDependencyNode::setName(const MString& name, bool, MStatus* status)
{
    auto node = host::nodeOf(object_);
    if (!node) {
        setStatus(status, MS::kInvalidParameter);
        return MString();
    }
    setStatus(status, host::renameNode(*node, name.str()));
    return MString(node->name);
}

MTypeId MFnDependencyNode::typeId(MStatus* status) const
{
    auto node = host::nodeOf(object_);
    setStatus(status, node ? MS::kSuccess : MS::kInvalidParameter);
    return node ? node->cls->typeId : MTypeId();
}

MString MFnDependencyNode::typeName(MStatus* status) const
{
    auto node = host::nodeOf(object_);
    setStatus(status, node ? MS::kSuccess : MS::kInvalidParameter);
    return node ? MString(node->cls->typeName) : MString();
}

MPxNode* MFnDependencyNode::userNode(MStatus* status) const
{
    auto node = host::nodeOf(object_);
    MPxNode* user = node ? node->user.get() : nullptr;
    setStatus(status, user ? MS::kSuccess : MS::kInvalidParameter);
    return user;
}

// Aliases are consulted only when no attribute has that long or short name. A name matching
// neither gives kInvalidParameter and an empty plug.
MPlug MFnDependencyNode::findPlug(const MString& attributeName, bool, MStatus* status) const
{
    auto node = host::nodeOf(object_);
    std::shared_ptr<host::AttributeImpl> a = node ? node->cls->findAttribute(attributeName.str()) : nullptr;
    if (const host::PlugPath* alias = node && !a ? host::findAlias(*node, attributeName.str()) : nullptr) {
        setStatus(status, MS::kSuccess);
        return host::makePlug(*node, *alias);
    }
    setStatus(status, a ? MS::kSuccess : MS::kInvalidParameter);
    return a ? MPlug(object_, MObject(a)) : MPlug();
}

// The attribute must belong to this node's class; an attribute of another type is refused.
MPlug MFnDependencyNode::findPlug(const MObject& attribute, bool, MStatus* status) const
{
    auto node = host::nodeOf(object_);
    auto a = host::attributeOf(attribute);
    bool ok = node && a && node->cls->hasAttribute(a.get());
    setStatus(status, ok ? MS::kSuccess : MS::kInvalidParameter);
    return ok ? MPlug(object_, attribute) : MPlug();
}

unsigned int MFnDependencyNode::attributeCount(MStatus* status) const
{
    auto node = host::nodeOf(object_);
    setStatus(status, node ? MS::kSuccess : MS::kInvalidParameter);
    return node ? static_cast<unsigned int>(node->cls->attributes.size()) : 0;
}

// Indices follow the class's attribute order: compounds before their children, with inherited
// attributes after the ones the class already had.
MObject MFnDependencyNode::attribute(unsigned int index, MStatus* status) const
{
    auto node = host::nodeOf(object_);
    bool ok = node && index < node->cls->attributes.size();
    setStatus(status, ok ? MS::kSuccess : MS::kInvalidParameter);
    return ok ? MObject(node->cls->attributes[index]) : MObject();
}

MObject MFnDependencyNode::attribute(const MString& name, MStatus* status) const
{
    auto node = host::nodeOf(object_);
    std::shared_ptr<host::AttributeImpl> a = node ? node->cls->findAttribute(name.str()) : nullptr;
    setStatus(status, a ? MS::kSuccess : MS::kInvalidParameter);
    return a ? MObject(a) : MObject();
}

bool MFnDependencyNode::hasAttribute(const MString& name, MStatus* status) const
{
    auto node = host::nodeOf(object_);
    setStatus(status, node ? MS::kSuccess : MS::kInvalidParameter);
    return node && node->cls->findAttribute(name.str()) != nullptr;
}

// Plugs are deduplicated by path key, incoming first. A plug that is both a destination and a
// source appears once.
MStatus MFnDependencyNode::getConnections(MPlugArray& plugs) const
{
    auto node = host::nodeOf(object_);
    if (!node) return MS::kInvalidParameter;
    plugs.clear();
    std::vector<std::string> seen;
    auto add = [&](const host::PlugPath& path) {
        std::string key = path.key();
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
        seen.push_back(key);
        plugs.append(host::makePlug(*node, path));
    };
    for (const auto& c : node->incoming) add(c->destinationPath);
    for (const auto& c : node->outgoing) add(c->sourcePath);
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// The graph as a whole.

#include "commands/Command.h"
#include "commands/Selection.h"
#include "dag/Camera.h"

#include <host/Scene.h>
#include <host/Session.h>

namespace host {

// Default nodes are left out of the list.
std::vector<std::string> nodeNames()
{
    std::vector<std::string> names;
    for (const auto& node : allNodes())
        if (!node->isDefault) names.push_back(node->name);
    return names;
}

// An ambiguous or unknown name gives false.
bool isDefaultNode(const std::string& name)
{
    auto node = findNode(name);
    return node && node->isDefault;
}

// Undo is flushed first because queued commands may hold nodes. The selection is emptied before
// the scene is cleared, and callbacks are cleared after it, so nodes destroyed during the clear
// can still reach theirs.
void resetGraph()
{
    // Commands on the undo queue may hold nodes; nodes hold callbacks.
    flushUndoQueue();
    setUndoState(true);
    setUndoLength(50, true);
    clearActiveSelection();
    clearScene();
    clearCallbacks();
    createDefaultCameras();
    registerBuiltinCommands();
    // Commands from the API run through runCommand. The result text is copied only when the caller
    // passes somewhere to put it.
    setCommandExecutor([](const MString& command, MString* result, bool, bool undoEnabled) {
        CommandResult r;
        MStatus status = runCommand(command.str(), &r, undoEnabled);
        if (result) *result = MString(r.text());
        return status;
    });
}

}  // namespace host
