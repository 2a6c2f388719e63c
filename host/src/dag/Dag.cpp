// The DAG: parents and children, paths, world matrices, MDagPath and MFnDagNode.
#include "dag/Dag.h"
#include "dag/Camera.h"
#include "dag/Joint.h"

#include "dag/DagCommand.h"
#include "dag/RotationConstraint.h"

#include "graph/GraphData.h"

#include <host/Scene.h>

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxTransform.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace host {

// ---------------------------------------------------------------------------------------
// Attributes of the host's node kinds.

namespace {

// Any access other than Input makes the attribute read-only and unstored, and Hidden also hides
// it. Keyability is applied in every case. The attribute is added to the class being built, which
// the registration functions set up with a HostClassScope.
MObject finish(const MObject& attribute, Access access, bool keyable)
{
    MFnAttribute fn(attribute);
    if (access != Access::Input) {
        fn.setWritable(false);
        fn.setStorable(false);
    }
    if (access == Access::Hidden) fn.setHidden(true);
    fn.setKeyable(keyable);
    MPxNode::addAttribute(attribute);
    return attribute;
}

}  // namespace

// Numeric attributes take their default value from `value`.
MObject addNumber(const char* longName, const char* shortName, MFnNumericData::Type type, double value, Access access,
                  bool keyable)
{
    MFnNumericAttribute fn;
    return finish(fn.create(longName, shortName, type, value), access, keyable);
}

MObject addUnit(const char* longName, const char* shortName, MFnUnitAttribute::Type type, double value, Access access,
                bool keyable)
{
    MFnUnitAttribute fn;
    return finish(fn.create(longName, shortName, type, value), access, keyable);
}

// Each child gets the same default. Child names are the parent's names plus X/Y/Z and x/y/z unless
// explicit names are given; for example "targetTranslate"/"tt" gives targetTranslateX/ttx.
// `children` must hold three objects and receives them, so the caller can adjust a child
// afterwards.
MObject addTriple(const char* longName, const char* shortName, Component component, double value, MObject* children,
                  Access access, bool keyable, const char* const* childLongNames, const char* const* childShortNames)
{
    static const char* const kLong[3] = {"X", "Y", "Z"};
    static const char* const kShort[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        const std::string l = childLongNames ? std::string(childLongNames[i]) : std::string(longName) + kLong[i];
        const std::string s = childShortNames ? std::string(childShortNames[i]) : std::string(shortName) + kShort[i];
        switch (component) {
        case Component::Distance:
            children[i] = addUnit(l.c_str(), s.c_str(), MFnUnitAttribute::kDistance, value, access, keyable);
            break;
        case Component::Angle:
            children[i] = addUnit(l.c_str(), s.c_str(), MFnUnitAttribute::kAngle, value, access, keyable);
            break;
        case Component::Double:
            children[i] = addNumber(l.c_str(), s.c_str(), MFnNumericData::kDouble, value, access, keyable);
            break;
        }
    }
    MFnNumericAttribute fn;
    return finish(fn.create(longName, shortName, children[0], children[1], children[2]), access, keyable);
}

// Matrix attributes are never keyable. The array form serves the world and parent matrices, which
// are read at element 0.
MObject addMatrix(const char* longName, const char* shortName, Access access, bool array)
{
    MFnMatrixAttribute fn;
    MObject a = fn.create(longName, shortName);
    fn.setArray(array);
    return finish(a, access, false);
}

MObject addTyped(const char* longName, const char* shortName, MFnData::Type type, Access access, bool array)
{
    MFnTypedAttribute fn;
    MObject a = fn.create(longName, shortName, type);
    fn.setArray(array);
    return finish(a, access, false);
}

// Field values are the list positions, so {"Normal", "Template", "Reference"} gives 0, 1 and 2,
// matching the cases read back in getDrawOverrideInfo.
MObject addEnum(const char* longName, const char* shortName, const std::vector<std::string>& fields, short value,
                Access access)
{
    MFnEnumAttribute fn;
    MObject a = fn.create(longName, shortName, value);
    for (size_t i = 0; i < fields.size(); ++i) fn.addField(fields[i].c_str(), static_cast<short>(i));
    return finish(a, access, false);
}

// The path holds index 0 at each array level of the attribute. A non-array attribute gets no
// indices, and an unknown attribute gets a null attribute with no indices.
PlugPath firstElementPath(const MObject& attribute)
{
    std::shared_ptr<AttributeImpl> a = attributeOf(attribute);
    return PlugPath{a, std::vector<int>(static_cast<size_t>(a ? a->arrayDepth() : 0), 0)};
}

// ---------------------------------------------------------------------------------------
// Structure. The links live beside the graph's nodes, keyed by node; an entry whose node
// died (another node may have taken its address) is started afresh. A node object that goes
// takes its entry with it, and its parent's link to it: the weak links would otherwise keep
// the memory of every node ever deleted.

namespace {

// Every link is weak, so the table never keeps a node alive. `self` tells a live entry from one
// left behind at an address that a new node now uses.
struct Links {
    std::weak_ptr<NodeImpl> self;
    std::weak_ptr<NodeImpl> parent;
    std::vector<std::weak_ptr<NodeImpl>> children;
};

// The table is reached only through this function, so it exists on first use.
std::unordered_map<const NodeImpl*, Links>& linkTable()
{
    // Never destroyed: nodes left at exit unlink themselves.
    static auto* table = new std::unordered_map<const NodeImpl*, Links>;
    return *table;
}

// The method drops the node's entry, then removes every expired link from its parent's child list.
// A link to this node is among those only once the node's last shared owner is gone.
void forgetLinks(const NodeImpl& node)
{
    auto& table = linkTable();
    const auto entry = table.find(&node);
    if (entry == table.end()) return;
    const std::shared_ptr<NodeImpl> parent = entry->second.parent.lock();
    table.erase(entry);
    const auto above = parent ? table.find(parent.get()) : table.end();
    if (above == table.end()) return;
    auto& siblings = above->second.children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [](const std::weak_ptr<NodeImpl>& w) { return w.expired(); }),
                   siblings.end());
}

// operator[] creates an empty entry on first use. An entry whose `self` no longer locks to this
// node is replaced by a fresh one. shared_from_this requires the node to be owned by a shared_ptr.
Links& linksOf(const NodeImpl& node)
{
    Links& links = linkTable()[&node];
    if (links.self.lock().get() != &node) {
        links = Links();
        links.self = const_cast<NodeImpl&>(node).shared_from_this();
    }
    return links;
}

}  // namespace

bool isDagNode(const NodeImpl& node) { return MFn::isA(node.cls->apiType, MFn::kDagNode); }

bool isTransformNode(const NodeImpl& node) { return MFn::isA(node.cls->apiType, MFn::kTransform); }

bool isShapeNode(const NodeImpl& node) { return MFn::isA(node.cls->apiType, MFn::kShape); }

// A parent that has left the scene is reported as no parent, and non-DAG nodes have none.
std::shared_ptr<NodeImpl> dagParent(const NodeImpl& node)
{
    if (!isDagNode(node)) return nullptr;
    std::shared_ptr<NodeImpl> parent = linksOf(node).parent.lock();
    return parent && parent->inScene ? parent : nullptr;
}

// A child is listed only while it is in the scene and its own parent link still points back here,
// which skips stale entries. The order is the order of insertion by setDagParent.
std::vector<std::shared_ptr<NodeImpl>> dagChildren(const NodeImpl& node)
{
    std::vector<std::shared_ptr<NodeImpl>> result;
    if (!isDagNode(node)) return result;
    for (const auto& weak : linksOf(node).children) {
        std::shared_ptr<NodeImpl> child = weak.lock();
        if (child && child->inScene && linksOf(*child).parent.lock().get() == &node) result.push_back(child);
    }
    return result;
}

// The test uses the raw parent link, so a node whose parent is outside the scene is not listed
// here, although dagParent reports no parent for it.
std::vector<std::shared_ptr<NodeImpl>> worldChildren()
{
    std::vector<std::shared_ptr<NodeImpl>> result;
    for (const auto& node : allNodes()) {
        if (isDagNode(*node) && !linksOf(*node).parent.lock()) result.push_back(node);
    }
    return result;
}

// The node is unlinked from its old parent and linked under the new one at `index`; a null parent
// moves it to the world. childRemoved is sent only when the old parent and the node are both in
// the scene.
MStatus setDagParent(NodeImpl& node, NodeImpl* parent, int index)
{
    if (!isDagNode(node)) return MStatus(MS::kInvalidParameter, "not a DAG node");
    if (parent) {
        if (!isDagNode(*parent) || isShapeNode(*parent)) {
            return MStatus(MS::kInvalidParameter, "the parent must be a transform");
        }
        // The walk starts at the new parent itself, so parenting a node to itself is refused as
        // well as parenting it to any of its descendants.
        for (const NodeImpl* up = parent; up; up = linksOf(*up).parent.lock().get()) {
            if (up == &node) return MStatus(MS::kInvalidParameter, "a node cannot be parented below itself");
        }
    }
    Links& links = linksOf(node);
    std::shared_ptr<NodeImpl> old = links.parent.lock();
    if (old && old->inScene && node.inScene) {
        MDagPath childPath = MDagPath::getAPathTo(node.object());
        MDagPath parentPath = MDagPath::getAPathTo(old->object());
        sendChildRemoved(childPath, parentPath);
    }
    if (old) {
        auto& siblings = linksOf(*old).children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&node](const std::weak_ptr<NodeImpl>& w) { return w.lock().get() == &node; }),
                       siblings.end());
    }
    links.parent.reset();
    if (parent) {
        links.parent = parent->shared_from_this();
        auto& siblings = linksOf(*parent).children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [](const std::weak_ptr<NodeImpl>& w) { return w.expired(); }),
                       siblings.end());
        // Expired links are pruned before the index is checked, so it counts the remaining
        // entries. A negative index or one past the end appends: with three siblings, an index of
        // 5 becomes 3.
        if (index < 0 || static_cast<size_t>(index) > siblings.size()) index = static_cast<int>(siblings.size());
        siblings.insert(siblings.begin() + index, node.shared_from_this());
    }
    // Siblings never share a name: a node moved next to its namesake takes a number.
    makeNameFree(node);
    // The node's world matrices follow its new parent.
    if (node.inScene) propagateChange(node, PlugPath{attributeOf(dagAttributes().parentMatrix), {-1}}, true);
    return MS::kSuccess;
}

// The index is among the siblings as dagChildren or worldChildren lists them, or -1 when the node
// is not found there.
int dagChildIndex(const NodeImpl& node)
{
    std::shared_ptr<NodeImpl> parent = dagParent(node);
    std::vector<std::shared_ptr<NodeImpl>> siblings = parent ? dagChildren(*parent) : worldChildren();
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == &node) return static_cast<int>(i);
    }
    return -1;
}

// The chain runs root first and ends with the node. Because it climbs through dagParent, it stops
// at a parent outside the scene.
std::vector<std::shared_ptr<NodeImpl>> dagChain(const NodeImpl& node)
{
    std::vector<std::shared_ptr<NodeImpl>> chain;
    for (std::shared_ptr<NodeImpl> n = const_cast<NodeImpl&>(node).shared_from_this(); n; n = dagParent(*n)) {
        chain.push_back(n);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// For example, the default perspective camera's shape gives "|persp|perspShape".
std::string dagFullPathName(const NodeImpl& node)
{
    std::string path;
    for (const auto& n : dagChain(node)) path += "|" + n->name;
    return path;
}

// The method grows the name from the node upward and returns the first suffix that findNodes
// resolves to exactly one node. With two nodes named "shape1" under "a" and "b", it returns
// "a|shape1". If no suffix is unique, it returns the whole chain with a leading "|".
std::string dagPartialPathName(const NodeImpl& node)
{
    const std::vector<std::shared_ptr<NodeImpl>> chain = dagChain(node);
    std::string path;
    for (size_t k = chain.size(); k-- > 0;) {
        path = path.empty() ? chain[k]->name : chain[k]->name + "|" + path;
        if (findNodes(path).size() == 1) return path;
    }
    return "|" + path;
}

// A shape created with no parent gets a new transform made first to hold it. If the shape then
// fails, that transform is removed and destroyed. `created` receives the new transform or stays
// empty, and `status` is set on every return.
std::shared_ptr<NodeImpl> createDagNode(const std::shared_ptr<NodeClass>& cls, const std::string& name,
                                        NodeImpl* parent, MStatus* status, std::shared_ptr<NodeImpl>* created)
{
    auto fail = [status](MStatus s) -> std::shared_ptr<NodeImpl> {
        if (status) *status = s;
        return nullptr;
    };
    if (created) created->reset();
    if (!cls) return fail(MStatus(MS::kInvalidParameter, "unknown node type"));
    if (!MFn::isA(cls->apiType, MFn::kDagNode)) return fail(MStatus(MS::kInvalidParameter, "not a DAG node type"));
    if (parent && (!isDagNode(*parent) || isShapeNode(*parent) || !parent->inScene)) {
        return fail(MStatus(MS::kInvalidParameter, "the parent must be a transform in the scene"));
    }
    std::shared_ptr<NodeImpl> transform;
    if (!parent && MFn::isA(cls->apiType, MFn::kShape)) {
        MStatus s;
        transform = createNode(findClass("transform"), "transform1", &s);
        if (!transform) return fail(s);
        parent = transform.get();
    }
    MStatus s;
    std::shared_ptr<NodeImpl> node = createNode(cls, name, &s);
    if (!node) {
        if (transform) {
            removeFromScene(*transform);
            transform->destroy();
            forgetDestroyedNodes();
        }
        return fail(s);
    }
    if (parent) setDagParent(*node, parent);
    if (created) *created = transform;
    if (status) *status = MS::kSuccess;
    return node;
}

// ---------------------------------------------------------------------------------------
// Matrices.

namespace {

// Attributes are compared by their shared implementation, so different MObject handles to one
// attribute match. A null implementation never matches.
bool isAttribute(const std::shared_ptr<AttributeImpl>& a, const MObject& attribute)
{
    return a && a.get() == attributeOf(attribute).get();
}

// Writes element 0 of an array matrix output (or the plain output) and marks it clean.
void writeMatrix(NodeImpl& node, MDataBlock& block, const MObject& attribute, const MMatrix& m)
{
    MPlug plug(node.object(), attribute);
    if (plug.isArray()) {
        MPlug element = plug.elementByLogicalIndex(0);
        MDataHandle handle = block.outputValue(element);
        handle.set(m);
        handle.setClean();
        block.setClean(element);
    } else {
        MDataHandle handle = block.outputValue(plug);
        handle.set(m);
        handle.setClean();
    }
    block.setClean(plug);
}

// Element 0 is read for array attributes, matching writeMatrix.
MMatrix readMatrix(MDataBlock& block, NodeImpl& node, const MObject& attribute)
{
    MPlug plug(node.object(), attribute);
    if (plug.isArray()) plug = plug.elementByLogicalIndex(0);
    return block.inputValue(plug).asMatrix();
}

}  // namespace

// The method evaluates element 0 of worldMatrix in the block for `context`. It returns identity
// for non-DAG nodes, nodes with no user object, or a slot that is missing after evaluation.
MMatrix worldMatrixOf(NodeImpl& node, const MDGContext& context)
{
    if (!isDagNode(node) || !node.user) return MMatrix();
    Block& block = node.block(context);
    PlugPath path = firstElementPath(dagAttributes().worldMatrix);
    evaluate(node, block, path);
    std::shared_ptr<Slot> slot = block.find(path);
    return slot ? slot->value.matrix : MMatrix();
}

// Asking for either member of a pair computes and cleans both. World is local times parent in the
// row-vector order: a local translation of (1,0,0) under a parent at (0,2,0) gives a world
// translation of (1,2,0). A null `local` gives identity, so a shape's world equals its parent's.
// Other plugs return kUnknownParameter.
MStatus computeDagPlug(NodeImpl& node, const MPlug& plug, MDataBlock& block, const std::function<MMatrix()>& local)
{
    const DagAttributes& d = dagAttributes();
    std::shared_ptr<AttributeImpl> a = attributeOf(plug.attribute());
    if (isAttribute(a, d.matrix) || isAttribute(a, d.inverseMatrix)) {
        const MMatrix m = local ? local() : MMatrix();
        writeMatrix(node, block, d.matrix, m);
        writeMatrix(node, block, d.inverseMatrix, m.inverse());
        return MS::kSuccess;
    }
    if (isAttribute(a, d.parentMatrix) || isAttribute(a, d.parentInverseMatrix)) {
        std::shared_ptr<NodeImpl> parent = dagParent(node);
        const MMatrix m = parent ? worldMatrixOf(*parent, block.context()) : MMatrix();
        writeMatrix(node, block, d.parentMatrix, m);
        writeMatrix(node, block, d.parentInverseMatrix, m.inverse());
        return MS::kSuccess;
    }
    if (isAttribute(a, d.worldMatrix) || isAttribute(a, d.worldInverseMatrix)) {
        const MMatrix m = readMatrix(block, node, d.matrix);
        bool inherits = true;
        // Only transforms have inheritsTransform. With it off, the world matrix is just the local
        // one.
        if (isTransformNode(node)) inherits = block.inputValue(transformAttributes().inheritsTransform).asBool();
        const MMatrix world = inherits ? m * readMatrix(block, node, d.parentMatrix) : m;
        writeMatrix(node, block, d.worldMatrix, world);
        writeMatrix(node, block, d.worldInverseMatrix, world.inverse());
        return MS::kSuccess;
    }
    return MS::kUnknownParameter;
}

// Every transform channel is read from the block. rotateOrder selects the Euler order of rotate,
// and rotateAxis becomes the rotate orientation, both in transform space.
MMatrix plainLocalMatrix(MDataBlock& block)
{
    const TransformAttributes& t = transformAttributes();
    auto triple = [&block](const MObject& compound) { return block.inputValue(compound).asVector(); };
    MPxTransformationMatrix xform;
    const short order = block.inputValue(t.rotateOrder).asShort();
    xform.translateTo(triple(t.translate));
    xform.rotateTo(MEulerRotation(triple(t.rotate), static_cast<MEulerRotation::RotationOrder>(order)));
    xform.scaleTo(triple(t.scale));
    xform.shearTo(triple(t.shear));
    xform.setScalePivot(MPoint(triple(t.scalePivot)), MSpace::kTransform, false);
    xform.setScalePivotTranslation(triple(t.scalePivotTranslate));
    xform.setRotatePivot(MPoint(triple(t.rotatePivot)), MSpace::kTransform, false);
    xform.setRotatePivotTranslation(triple(t.rotatePivotTranslate));
    xform.setRotateOrientation(MEulerRotation(triple(t.rotateAxis)).asQuaternion(), MSpace::kTransform, false);
    return xform.asMatrix();
}

// ---------------------------------------------------------------------------------------
// The DAG node kind.

namespace {

DagAttributes& dagStorage()
{
    static DagAttributes attributes;
    return attributes;
}

// Only the attribute is compared; the element indices are ignored.
bool hasPlug(const std::vector<PlugPath>& plugs, const MObject& attribute)
{
    const AttributeImpl* a = attributeOf(attribute).get();
    return std::any_of(plugs.begin(), plugs.end(), [a](const PlugPath& p) { return p.attr.get() == a; });
}

// A new entry gets -1 at each array level, the same form as the {-1} parent-matrix paths in this
// file use.
void addPlug(std::vector<PlugPath>& plugs, const MObject& attribute)
{
    if (hasPlug(plugs, attribute)) return;
    std::shared_ptr<AttributeImpl> a = attributeOf(attribute);
    plugs.push_back(PlugPath{a, std::vector<int>(static_cast<size_t>(a->arrayDepth()), -1)});
}

}  // namespace

const DagAttributes& dagAttributes() { return dagStorage(); }

void dagCreated(NodeImpl& node)
{
    // Nothing has computed the matrices yet: the first read must.
    const DagAttributes& d = dagAttributes();
    for (const MObject* a : {&d.matrix, &d.inverseMatrix, &d.worldMatrix, &d.worldInverseMatrix, &d.parentMatrix,
                             &d.parentInverseMatrix}) {
        auto root = node.normal.roots.find(attributeOf(*a).get());
        if (root != node.normal.roots.end()) root->second->markSubtree(true);
    }
}

// When the world matrix is affected, each live child is told its parentMatrix changed, which
// carries dirtiness down the hierarchy. A local-matrix change first widens `affected` to the
// inverse and world matrices.
void dagDirtied(NodeImpl& node, const PlugPath& changed, std::vector<PlugPath>& affected,
                std::vector<std::pair<std::shared_ptr<NodeImpl>, PlugPath>>& followers)
{
    (void)changed;
    const DagAttributes& d = dagAttributes();
    // A plug-in attribute that affects the local matrix affects the world matrices too.
    if (hasPlug(affected, d.matrix)) {
        addPlug(affected, d.inverseMatrix);
        addPlug(affected, d.worldMatrix);
        addPlug(affected, d.worldInverseMatrix);
    }
    if (!hasPlug(affected, d.worldMatrix)) return;
    std::shared_ptr<AttributeImpl> parentMatrix = attributeOf(d.parentMatrix);
    for (const auto& child : dagChildren(node)) followers.emplace_back(child, PlugPath{parentMatrix, {-1}});
}

// Transforms build their local matrix from their channels; every other DAG node uses identity.
MStatus dagCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block)
{
    if (isTransformNode(node)) return computeDagPlug(node, plug, block, [&block]() { return plainLocalMatrix(block); });
    return computeDagPlug(node, plug, block, nullptr);
}

// When `takenAlong` is set, no childRemoved message is sent. Otherwise one is sent for the node's
// parent, if it has one in the scene.
void dagDeleting(NodeImpl& node, MDGModifier&, bool takenAlong)
{
    if (takenAlong) return;
    if (std::shared_ptr<NodeImpl> parent = dagParent(node)) {
        MDagPath childPath = MDagPath::getAPathTo(node.object());
        MDagPath parentPath = MDagPath::getAPathTo(parent->object());
        sendChildRemoved(childPath, parentPath);
    }
}

// The static flag makes repeated calls do nothing. The naming, parent and forget hooks are
// installed before any class exists. The DAG base is registered before the kinds that inherit from
// it, and the transform class it returns is the base for the constraints and joints.
void registerDagClasses()
{
    static bool done = false;
    if (done) return;
    done = true;
    setPathNamer([](const NodeImpl& node) { return isDagNode(node) ? dagFullPathName(node) : std::string(); });
    setParentFinder([](const NodeImpl& node) -> const NodeImpl* {
        return isDagNode(node) ? linksOf(node).parent.lock().get() : nullptr;
    });
    setNodeForgetter(forgetLinks);

    auto dag = std::make_shared<NodeClass>();
    dag->typeName = "dagNode";
    dag->apiType = MFn::kDagNode;
    {
        HostClassScope scope(dag.get());
        DagAttributes& d = dagStorage();
        d.visibility = addNumber("visibility", "v", MFnNumericData::kBoolean, 1.0, Access::Input, true);
        d.intermediateObject = addNumber("intermediateObject", "io", MFnNumericData::kBoolean, 0.0);
        d.templated = addNumber("template", "tmp", MFnNumericData::kBoolean, 0.0);
        d.overrideDisplayType = addEnum("overrideDisplayType", "ovdt", {"Normal", "Template", "Reference"}, 0);
        d.overrideEnabled = addNumber("overrideEnabled", "ove", MFnNumericData::kBoolean, 0.0);
        d.overrideVisibility = addNumber("overrideVisibility", "ovv", MFnNumericData::kBoolean, 1.0);
        // The three override attributes were already added by addNumber and addEnum; this only
        // groups them under drawOverride.
        MFnCompoundAttribute compound;
        d.drawOverride = compound.create("drawOverride", "do");
        compound.addChild(d.overrideDisplayType);
        compound.addChild(d.overrideEnabled);
        compound.addChild(d.overrideVisibility);
        MPxNode::addAttribute(d.drawOverride);
        d.matrix = addMatrix("matrix", "m", Access::Output);
        d.inverseMatrix = addMatrix("inverseMatrix", "im", Access::Output);
        d.worldMatrix = addMatrix("worldMatrix", "wm", Access::Output, true);
        d.worldInverseMatrix = addMatrix("worldInverseMatrix", "wim", Access::Output, true);
        d.parentMatrix = addMatrix("parentMatrix", "pm", Access::Output, true);
        d.parentInverseMatrix = addMatrix("parentInverseMatrix", "pim", Access::Output, true);
        // A change to the local matrix dirties the inverse and world matrices, and a change to the
        // parent matrix dirties the world matrices and the parent inverse.
        for (const MObject* out : {&d.inverseMatrix, &d.worldMatrix, &d.worldInverseMatrix}) {
            MPxNode::attributeAffects(d.matrix, *out);
        }
        for (const MObject* out : {&d.worldMatrix, &d.worldInverseMatrix, &d.parentInverseMatrix}) {
            MPxNode::attributeAffects(d.parentMatrix, *out);
        }
    }
    dag->hooks.created = dagCreated;
    dag->hooks.dirtied = dagDirtied;
    dag->hooks.compute = dagCompute;
    dag->hooks.deleting = dagDeleting;
    dag->hooks.below = dagChildren;
    registerHostClass(dag);

    const std::shared_ptr<NodeClass> transform = registerTransformClasses(dag);
    registerOrientConstraintClass(transform);
    registerAimConstraintClass(transform);
    registerJointClass(transform);
    registerLocatorClass(dag);
    registerMeshClasses(dag);
    registerCameraClass(dag);
    registerDeformerClass();
    registerMeshCommands();
    registerDeformerCommand();
    registerConstraintCommands();
    registerJointCommand();
}

namespace {
// libhost builds its node kinds when it loads, before any plug-in registers a type.
const bool kDagClassesReady = (registerDagClasses(), true);
}  // namespace

// ---------------------------------------------------------------------------------------
// Writes that go through validateAndSetValue.

namespace {

// The set holds the attributes whose writes must go through validateAndSetValue; they are looked
// up by their implementation pointer.
std::unordered_set<const AttributeImpl*>& validated()
{
    static std::unordered_set<const AttributeImpl*> set;
    return set;
}

}  // namespace

bool mustValidate(const AttributeImpl* attribute) { return validated().count(attribute) != 0; }

void addMustValidate(const AttributeImpl* attribute)
{
    // A null attribute is ignored.
    if (attribute) validated().insert(attribute);
}

}  // namespace host

using host::NodeImpl;

// ---------------------------------------------------------------------------------------
// MDagPath

struct MDagPathAccess {
    // This gives host code the path's node list, which is stored root first.
    static std::vector<MObject>& nodes(MDagPath& path) { return path.nodes_; }
    static const std::vector<MObject>& nodes(const MDagPath& path) { return path.nodes_; }
};

namespace {

// The value is returned whether or not a status pointer was given, so callers can return it
// directly.
MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

// The last node is the one the path ends at. An empty path or an object with no node gives null.
std::shared_ptr<NodeImpl> lastNode(const MDagPath& path)
{
    const auto& nodes = MDagPathAccess::nodes(path);
    return nodes.empty() ? nullptr : host::nodeOf(nodes.back());
}

bool plugBool(NodeImpl& node, const MObject& attribute)
{
    return MPlug(node.object(), attribute).asBool();
}

short plugShort(NodeImpl& node, const MObject& attribute)
{
    return MPlug(node.object(), attribute).asShort();
}

MStatus invalidPath(MStatus* status) { return setStatus(status, MStatus(MS::kInvalidParameter, "invalid DAG path")); }

}  // namespace

// There is one path per node: the root-first chain. On failure the path is left empty.
MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path)
{
    std::shared_ptr<NodeImpl> impl = host::nodeOf(node);
    if (!impl || !impl->inScene || !host::isDagNode(*impl)) {
        path.nodes_.clear();
        return MStatus(MS::kInvalidParameter, "not a DAG node in the scene");
    }
    path.nodes_.clear();
    for (const auto& n : host::dagChain(*impl)) path.nodes_.push_back(n->object());
    return MS::kSuccess;
}

MDagPath MDagPath::getAPathTo(const MObject& node, MStatus* ReturnStatus)
{
    MDagPath path;
    setStatus(ReturnStatus, getAPathTo(node, path));
    return path;
}

// The path stays valid only while each node is alive, in the scene and backed by a user object,
// and each node's current parent is the entry before it (none for the first). Reparenting any node
// in the path therefore invalidates it. The status is success even when the result is false.
bool MDagPath::isValid(MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, MS::kSuccess);
    if (nodes_.empty()) return false;
    std::shared_ptr<NodeImpl> above;
    for (const MObject& object : nodes_) {
        std::shared_ptr<NodeImpl> node = host::nodeOf(object);
        if (!node || !node->inScene || !node->user) return false;
        if (host::dagParent(*node) != above) return false;
        above = node;
    }
    return true;
}

MObject MDagPath::node(MStatus* ReturnStatus) const
{
    if (nodes_.empty()) {
        invalidPath(ReturnStatus);
        return MObject();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return nodes_.back();
}

// The nearest transform from the end is returned: for a transform path its own node, for a shape
// path its parent.
MObject MDagPath::transform(MStatus* ReturnStatus) const
{
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        if (it->hasFn(MFn::kTransform)) {
            setStatus(ReturnStatus, MS::kSuccess);
            return *it;
        }
    }
    invalidPath(ReturnStatus);
    return MObject();
}

unsigned int MDagPath::length(MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, MS::kSuccess);
    return static_cast<unsigned int>(nodes_.size());
}

// Popping more nodes than the path holds fails and leaves the path unchanged; pop(0) changes
// nothing.
MStatus MDagPath::pop(unsigned int num)
{
    if (num > nodes_.size()) return MStatus(MS::kInvalidParameter, "the path is shorter");
    nodes_.resize(nodes_.size() - num);
    return MS::kSuccess;
}

// Only a current child of the last node can be pushed, and an empty path accepts nothing.
MStatus MDagPath::push(const MObject& child)
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(child);
    std::shared_ptr<NodeImpl> last = lastNode(*this);
    if (!node || !last || host::dagParent(*node) != last) {
        return MStatus(MS::kInvalidParameter, "not a child of the path's last node");
    }
    nodes_.push_back(child);
    return MS::kSuccess;
}

unsigned int MDagPath::childCount(MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> last = lastNode(*this);
    if (!last) {
        invalidPath(ReturnStatus);
        return 0;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return static_cast<unsigned int>(host::dagChildren(*last).size());
}

MObject MDagPath::child(unsigned int i, MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> last = lastNode(*this);
    std::vector<std::shared_ptr<NodeImpl>> children = last ? host::dagChildren(*last) : decltype(children)();
    if (i >= children.size()) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "no such child"));
        return MObject();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return children[i]->object();
}

MStatus MDagPath::numberOfShapesDirectlyBelow(unsigned int& num) const
{
    num = 0;
    std::shared_ptr<NodeImpl> last = lastNode(*this);
    if (!last) return MStatus(MS::kInvalidParameter, "invalid DAG path");
    for (const auto& child : host::dagChildren(*last)) num += host::isShapeNode(*child) ? 1 : 0;
    return MS::kSuccess;
}

// A path already ending at a shape is unchanged. A transform needs exactly one shape child: none
// or two shapes fail and leave the path as it was.
MStatus MDagPath::extendToShape()
{
    std::shared_ptr<NodeImpl> last = lastNode(*this);
    if (!last) return MStatus(MS::kInvalidParameter, "invalid DAG path");
    if (host::isShapeNode(*last)) return MS::kSuccess;
    std::shared_ptr<NodeImpl> shape;
    for (const auto& child : host::dagChildren(*last)) {
        if (!host::isShapeNode(*child)) continue;
        if (shape) return MStatus(MS::kFailure, "more than one shape below the transform");
        shape = child;
    }
    if (!shape) return MStatus(MS::kFailure, "no shape below the transform");
    nodes_.push_back(shape->object());
    return MS::kSuccess;
}

// Instancing is refused by addChild, so every node has only instance 0.
unsigned int MDagPath::instanceNumber(MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, MS::kSuccess);
    return 0;
}

MFn::Type MDagPath::apiType(MStatus* ReturnStatus) const
{
    if (nodes_.empty()) {
        invalidPath(ReturnStatus);
        return MFn::kInvalid;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return nodes_.back().apiType();
}

bool MDagPath::hasFn(MFn::Type type, MStatus* ReturnStatus) const
{
    if (nodes_.empty()) {
        invalidPath(ReturnStatus);
        return false;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return nodes_.back().hasFn(type);
}

// The matrix is the world matrix of the last node; for a shape it equals its transform's.
MMatrix MDagPath::inclusiveMatrix(MStatus* ReturnStatus) const
{
    if (!isValid()) {
        invalidPath(ReturnStatus);
        return MMatrix();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return host::worldMatrixOf(*lastNode(*this), MDGContext::fsNormal);
}

// For a transform this is the parent's world matrix, or identity under the world. For a shape it
// is the shape's own world matrix, which equals its parent's because its local matrix is identity.
MMatrix MDagPath::exclusiveMatrix(MStatus* ReturnStatus) const
{
    if (!isValid()) {
        invalidPath(ReturnStatus);
        return MMatrix();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    std::shared_ptr<NodeImpl> last = lastNode(*this);
    if (!host::isTransformNode(*last)) return host::worldMatrixOf(*last, MDGContext::fsNormal);
    std::shared_ptr<NodeImpl> parent = host::dagParent(*last);
    return parent ? host::worldMatrixOf(*parent, MDGContext::fsNormal) : MMatrix();
}

MMatrix MDagPath::inclusiveMatrixInverse(MStatus* ReturnStatus) const
{
    return inclusiveMatrix(ReturnStatus).inverse();
}

MMatrix MDagPath::exclusiveMatrixInverse(MStatus* ReturnStatus) const
{
    return exclusiveMatrix(ReturnStatus).inverse();
}

// The name is built from the stored objects, not the current hierarchy; a node that no longer
// exists adds an empty segment.
MString MDagPath::fullPathName(MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> last = lastNode(*this);
    if (!last) {
        invalidPath(ReturnStatus);
        return MString();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    std::string path;
    for (const MObject& object : nodes_) {
        std::shared_ptr<NodeImpl> node = host::nodeOf(object);
        path += "|" + (node ? node->name : std::string());
    }
    return MString(path.c_str());
}

MString MDagPath::partialPathName(MStatus* ReturnStatus) const
{
    // The shortest end of the path that names no other node.
    std::shared_ptr<NodeImpl> last = lastNode(*this);
    if (!last) {
        invalidPath(ReturnStatus);
        return MString();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return MString(host::dagPartialPathName(*last).c_str());
}

// The path is hidden if any node in it is invisible or intermediate, or has overrides enabled with
// override visibility off.
bool MDagPath::isVisible(MStatus* ReturnStatus) const
{
    if (!isValid()) {
        invalidPath(ReturnStatus);
        return false;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    const host::DagAttributes& d = host::dagAttributes();
    for (const MObject& object : nodes_) {
        NodeImpl& node = *host::nodeOf(object);
        if (!plugBool(node, d.visibility) || plugBool(node, d.intermediateObject)) return false;
        if (plugBool(node, d.overrideEnabled) && !plugBool(node, d.overrideVisibility)) return false;
    }
    return true;
}

// Template set on any node turns a normal display type into template. An invalid path returns the
// default info.
MDAGDrawOverrideInfo MDagPath::getDrawOverrideInfo() const
{
    MDAGDrawOverrideInfo info;
    if (!isValid()) return info;
    const host::DagAttributes& d = host::dagAttributes();
    bool templated = false;
    for (const MObject& object : nodes_) {
        NodeImpl& node = *host::nodeOf(object);
        templated = templated || plugBool(node, d.templated);
        if (info.fOverrideEnabled || !plugBool(node, d.overrideEnabled)) continue;
        // The topmost node that enables overrides decides them for its whole subtree.
        info.fOverrideEnabled = true;
        info.fEnableVisible = plugBool(node, d.overrideVisibility);
        switch (plugShort(node, d.overrideDisplayType)) {
        case 1: info.fDisplayType = MDAGDrawOverrideInfo::kDisplayTypeTemplate; break;
        case 2: info.fDisplayType = MDAGDrawOverrideInfo::kDisplayTypeReference; break;
        default: info.fDisplayType = MDAGDrawOverrideInfo::kDisplayTypeNormal; break;
        }
    }
    if (templated && info.fDisplayType == MDAGDrawOverrideInfo::kDisplayTypeNormal) {
        info.fDisplayType = MDAGDrawOverrideInfo::kDisplayTypeTemplate;
    }
    return info;
}

bool MDagPath::isTemplated(MStatus* ReturnStatus) const
{
    if (!isValid()) {
        invalidPath(ReturnStatus);
        return false;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return getDrawOverrideInfo().fDisplayType == MDAGDrawOverrideInfo::kDisplayTypeTemplate;
}

// Paths are equal when they list the same objects in the same order.
bool MDagPath::operator==(const MDagPath& other) const { return nodes_ == other.nodes_; }

// ---------------------------------------------------------------------------------------
// MFnDagNode

MFnDagNode::MFnDagNode(const MObject& node, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(node)); }

MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(path)); }

// An object the function set's type does not fit leaves the set empty and returns
// kInvalidParameter.
MStatus MFnDagNode::setObject(const MObject& object)
{
    if (!object.hasFn(type())) {
        object_ = MObject();
        return MS::kInvalidParameter;
    }
    object_ = object;
    return MS::kSuccess;
}

MStatus MFnDagNode::setObject(const MDagPath& path) { return setObject(path.node()); }

MObject MFnDagNode::create(const MString& type, const MObject& parent, MStatus* ReturnStatus)
{
    return create(type, MString(), parent, ReturnStatus);
}

namespace {

// The function set is bound to the node just made, but the returned object is the transform made
// for a parentless shape, or the node itself when none was made. A parent object with no node
// behind it is refused before anything is created.
MObject createUnder(MFnDagNode& fn, const std::shared_ptr<host::NodeClass>& cls, const MString& name,
                    const MObject& parent, MStatus* ReturnStatus)
{
    NodeImpl* parentNode = nullptr;
    std::shared_ptr<NodeImpl> keep;
    if (!parent.isNull()) {
        keep = host::nodeOf(parent);
        if (!keep) {
            setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, "the parent is not a node"));
            return MObject();
        }
        parentNode = keep.get();
    }
    std::shared_ptr<NodeImpl> transform;
    MStatus status;
    std::shared_ptr<NodeImpl> node = host::createDagNode(cls, name.str(), parentNode, &status, &transform);
    setStatus(ReturnStatus, status);
    if (!node) return MObject();
    fn.setObject(node->object());
    return transform ? transform->object() : node->object();
}

}  // namespace

MObject MFnDagNode::create(const MString& type, const MString& name, const MObject& parent, MStatus* ReturnStatus)
{
    return createUnder(*this, host::findClass(type.str()), name, parent, ReturnStatus);
}

MObject MFnDagNode::create(const MTypeId& typeId, const MObject& parent, MStatus* ReturnStatus)
{
    return create(typeId, MString(), parent, ReturnStatus);
}

MObject MFnDagNode::create(const MTypeId& typeId, const MString& name, const MObject& parent, MStatus* ReturnStatus)
{
    return createUnder(*this, host::findClass(typeId), name, parent, ReturnStatus);
}

// Every existing node reports one parent, including those under the world.
unsigned int MFnDagNode::parentCount(MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    setStatus(ReturnStatus, node ? MS::kSuccess : MS::kInvalidParameter);
    // A node under the world has the world as its one parent.
    return node ? 1u : 0u;
}

// Only index 0 exists. A node under the world returns a null object with success.
MObject MFnDagNode::parent(unsigned int i, MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    if (!node || i != 0) {
        setStatus(ReturnStatus, MS::kInvalidParameter);
        return MObject();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    std::shared_ptr<NodeImpl> parent = host::dagParent(*node);
    return parent ? parent->object() : MObject();
}

unsigned int MFnDagNode::childCount(MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    setStatus(ReturnStatus, node ? MS::kSuccess : MS::kInvalidParameter);
    return node ? static_cast<unsigned int>(host::dagChildren(*node).size()) : 0u;
}

MObject MFnDagNode::child(unsigned int i, MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    std::vector<std::shared_ptr<NodeImpl>> children = node ? host::dagChildren(*node) : decltype(children)();
    if (i >= children.size()) {
        setStatus(ReturnStatus, MS::kInvalidParameter);
        return MObject();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return children[i]->object();
}

// kNextPos appends as -1. A child that already has a parent is refused when existing parents are
// to be kept, because that would need instancing.
MStatus MFnDagNode::addChild(MObject& child, unsigned int index, bool keepExistingParents)
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    std::shared_ptr<NodeImpl> c = host::nodeOf(child);
    if (!node || !c) return MS::kInvalidParameter;
    if (keepExistingParents && host::dagParent(*c)) {
        return MStatus(MS::kInvalidParameter, "instancing is not supported");
    }
    return host::setDagParent(*c, node.get(), index == kNextPos ? -1 : static_cast<int>(index));
}

// The child moves to the world, and only if this node is its current parent.
MStatus MFnDagNode::removeChild(MObject& child)
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    std::shared_ptr<NodeImpl> c = host::nodeOf(child);
    if (!node || !c || host::dagParent(*c) != node) return MS::kInvalidParameter;
    return host::setDagParent(*c, nullptr);
}

bool MFnDagNode::isChildOf(const MObject& node, MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> self = host::nodeOf(object_);
    std::shared_ptr<NodeImpl> other = host::nodeOf(node);
    setStatus(ReturnStatus, self ? MS::kSuccess : MS::kInvalidParameter);
    return self && other && host::dagParent(*self) == other;
}

bool MFnDagNode::isParentOf(const MObject& node, MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> self = host::nodeOf(object_);
    std::shared_ptr<NodeImpl> other = host::nodeOf(node);
    setStatus(ReturnStatus, self ? MS::kSuccess : MS::kInvalidParameter);
    return self && other && host::dagParent(*other) == self;
}

MStatus MFnDagNode::getPath(MDagPath& path) const { return MDagPath::getAPathTo(object_, path); }

MDagPath MFnDagNode::dagPath(MStatus* ReturnStatus) const { return MDagPath::getAPathTo(object_, ReturnStatus); }

MString MFnDagNode::fullPathName(MStatus* ReturnStatus) const { return dagPath(ReturnStatus).fullPathName(); }

MString MFnDagNode::partialPathName(MStatus* ReturnStatus) const { return dagPath(ReturnStatus).partialPathName(); }

// The local matrix plug is read, so it is computed from the node's channels when dirty.
MMatrix MFnDagNode::transformationMatrix(MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    if (!node || !node->user) {
        setStatus(ReturnStatus, MS::kInvalidParameter);
        return MMatrix();
    }
    setStatus(ReturnStatus, MS::kSuccess);
    MMatrix m;
    MPlug(object_, host::dagAttributes().matrix).getValue(m);
    return m;
}

bool MFnDagNode::isIntermediateObject(MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    setStatus(ReturnStatus, node ? MS::kSuccess : MS::kInvalidParameter);
    return node && plugBool(*node, host::dagAttributes().intermediateObject);
}

MStatus MFnDagNode::setIntermediateObject(bool isIntermediate)
{
    if (!host::nodeOf(object_)) return MS::kInvalidParameter;
    MPlug plug(object_, host::dagAttributes().intermediateObject);
    return plug.setValue(isIntermediate);
}

// The box comes from the first source that applies: a locator, then a transform (each only if
// bounded), then the points of an outMesh attribute. Any other node, or a node whose user object
// reports itself unbounded, gives an empty box.
MBoundingBox MFnDagNode::boundingBox(MStatus* ReturnStatus) const
{
    std::shared_ptr<NodeImpl> node = host::nodeOf(object_);
    MBoundingBox box;
    if (!node || !node->user) {
        setStatus(ReturnStatus, MS::kInvalidParameter);
        return box;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    if (auto* locator = dynamic_cast<MPxLocatorNode*>(node->user.get())) {
        return locator->isBounded() ? locator->boundingBox() : box;
    }
    if (auto* transform = dynamic_cast<MPxTransform*>(node->user.get())) {
        return transform->isBounded() ? transform->boundingBox() : box;
    }
    if (std::shared_ptr<host::AttributeImpl> out = node->cls->findAttribute("outMesh")) {
        MObject data = MPlug(object_, MObject(out)).asMObject();
        if (auto* geometry = dynamic_cast<host::GeometryDataImpl*>(data.impl().get())) {
            for (unsigned int i = 0; i < geometry->points.length(); ++i) box.expand(geometry->points[i]);
        }
    }
    return box;
}
