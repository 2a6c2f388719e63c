// The graph's data, connections, dirty propagation and evaluation on pull.
//
// Every node holds a tree of slots per context: one per attribute, compounds with one slot
// per child, arrays with one slot per existing element. A slot's dirty flag says that its
// value must be brought up to date before it is read: through the incoming connection
// (pull the source, copy the value) or through the node's compute of that exact plug.
#include "graph/Graph.h"
#include "graph/GraphData.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEvaluationNode.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace host {

// ---------------------------------------------------------------------------------------
// Plug paths.

bool PlugPath::isPlaced() const
{
    // A path is placed when every array level except the last has a concrete index. A trailing -1
    // is allowed only when the attribute is itself an array; it then names the whole array plug.
    // Example: indices {3, -1} on an array child of an array compound are placed, while {-1} on a
    // non-array child of an array compound is not.
    if (!attr) return false;
    for (size_t i = 0; i + 1 < indices.size(); ++i) {
        if (indices[i] < 0) return false;
    }
    if (!indices.empty() && indices.back() < 0 && !attr->array) return false;
    return true;
}

// The inner attribute must be this attribute or one of its descendants, found by walking up parent
// links.
bool PlugPath::contains(const PlugPath& inner) const
{
    if (!attr || !inner.attr) return false;
    const AttributeImpl* a = inner.attr.get();
    while (a && a != attr.get()) a = a->parent;
    if (!a) return false;
    // Same array levels up to this plug's depth: given indices must match.
    for (size_t i = 0; i < indices.size() && i < inner.indices.size(); ++i) {
        // A -1 here matches any index, so w[-1] contains w[2].x while w[1] does not.
        if (indices[i] >= 0 && inner.indices[i] != indices[i]) return false;
    }
    return true;
}

std::string PlugPath::key() const
{
    // Example key: "weights[2][-1]". Keys identify plugs in the computing list and in the visited
    // set of a propagation.
    std::string k = attr ? attr->longName : std::string();
    for (int i : indices) k += "[" + std::to_string(i) + "]";
    return k;
}

// ---------------------------------------------------------------------------------------
// Slots.

std::shared_ptr<Slot> makeSlot(const std::shared_ptr<AttributeImpl>& attr, bool element)
{
    // The slot of an array attribute starts without elements; each element is built on demand with
    // element=true, which creates its children or its default value.
    auto slot = std::make_shared<Slot>();
    slot->attr = attr;
    if (attr->array && !element) {
        slot->isArray = true;
        return slot;
    }
    if (!attr->children.empty()) {
        for (const auto& child : attr->children) slot->children.push_back(makeSlot(child));
        return slot;
    }
    // Leaves start from the attribute's default; the data object is copied so that editing a
    // slot's data never changes the default.
    slot->value.number = attr->defaultValue.number;
    slot->value.matrix = attr->defaultValue.matrix;
    slot->value.data = copyData(attr->defaultValue.data);
    return slot;
}

std::shared_ptr<Slot> Slot::element(int logical) const
{
    // A sorted list is kept ascending by logical index and searched by binary search; an unsorted
    // list is scanned in insertion order.
    if (sorted) {
        auto it = std::lower_bound(elements.begin(), elements.end(), logical,
                                   [](const std::pair<int, std::shared_ptr<Slot>>& e, int l) { return e.first < l; });
        return it != elements.end() && it->first == logical ? it->second : nullptr;
    }
    for (const auto& e : elements) {
        if (e.first == logical) return e.second;
    }
    return nullptr;
}

std::shared_ptr<Slot> Slot::addElement(int logical, bool* created)
{
    if (created) *created = false;
    if (std::shared_ptr<Slot> existing = element(logical)) return existing;
    std::shared_ptr<Slot> slot = makeSlot(attr, true);
    // A new element takes the array's dirty flag, so an element added under a dirty array is
    // evaluated before it is read.
    slot->dirty = dirty;
    if (created) *created = true;
    // Inserting at the lower bound keeps the ascending order that element() relies on for sorted
    // lists.
    if (sorted) {
        auto it = std::lower_bound(elements.begin(), elements.end(), logical,
                                   [](const std::pair<int, std::shared_ptr<Slot>>& e, int l) { return e.first < l; });
        elements.insert(it, {logical, slot});
    } else {
        elements.emplace_back(logical, slot);
    }
    return slot;
}

bool Slot::removeElement(int logical)
{
    // A linear search whether or not the list is sorted; erasing keeps the order of the remaining
    // elements.
    for (auto it = elements.begin(); it != elements.end(); ++it) {
        if (it->first == logical) {
            elements.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

// Returns whether any flag changed. A cleaned slot forgets its propagation stamp.
bool markTree(Slot& slot, bool dirtyFlag)
{
    bool changed = slot.dirty != dirtyFlag;
    slot.dirty = dirtyFlag;
    if (!dirtyFlag) slot.walked = 0;
    // The call comes before "|| changed" so every child is visited; with changed first,
    // short-circuiting would skip the rest of the tree.
    for (auto& child : slot.children) changed = markTree(*child, dirtyFlag) || changed;
    for (auto& e : slot.elements) changed = markTree(*e.second, dirtyFlag) || changed;
    return changed;
}

}  // namespace

void Slot::markSubtree(bool dirtyFlag)
{
    // Only a clean that actually changed a flag is reported to noteCleaned, which may void the
    // propagation stamps; dirtying is never reported.
    if (markTree(*this, dirtyFlag) && !dirtyFlag) noteCleaned(*this);
}

std::shared_ptr<Slot> Slot::deepCopy() const
{
    auto copy = std::make_shared<Slot>();
    copy->attr = attr;
    copy->isArray = isArray;
    copy->dirty = dirty;
    copy->sorted = sorted;
    copy->value.number = value.number;
    copy->value.matrix = value.matrix;
    // Data objects are shared with the copy, not cloned; copySlotValue decides later whether to
    // clone.
    copy->value.data = value.data;
    for (const auto& child : children) copy->children.push_back(child->deepCopy());
    for (const auto& e : elements) copy->elements.emplace_back(e.first, e.second->deepCopy());
    return copy;
}

// The number a numeric attribute of this type can hold.
double roundToNumericType(int numericType, double value)
{
    switch (numericType) {
    // Example: 0.3 gives 1 as a boolean; integer types truncate toward zero, so 2.9 gives 2 and
    // -2.9 gives -2; floats lose precision to single.
    case MFnNumericData::kBoolean: return value != 0.0 ? 1.0 : 0.0;
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kLong:
    case MFnNumericData::kInt64: return static_cast<double>(static_cast<long long>(value));
    case MFnNumericData::kFloat: return static_cast<double>(static_cast<float>(value));
    // Other types, doubles among them, keep the value as it is.
    default: return value;
    }
}

namespace {

double convertNumber(const AttributeImpl& attr, double value) { return roundToNumericType(attr.numericType, value); }

}  // namespace

void copySlotValue(const Slot& source, Slot& destination, bool cloneData)
{
    // Copying a slot onto itself is skipped; the array branch would otherwise clear the elements
    // it is about to read.
    if (&source == &destination) return;
    if (destination.isArray) {
        // An array destination is rebuilt: its elements are dropped, and new ones are made from
        // the destination's attribute so they have its child layout, then filled recursively in
        // the source's order.
        destination.elements.clear();
        destination.sorted = source.sorted;
        for (const auto& e : source.elements) {
            std::shared_ptr<Slot> element = makeSlot(destination.attr, true);
            copySlotValue(*e.second, *element, cloneData);
            destination.elements.emplace_back(e.first, element);
        }
        return;
    }
    // Compounds copy child by child up to the shorter count; extra destination children keep their
    // values.
    size_t n = std::min(source.children.size(), destination.children.size());
    for (size_t i = 0; i < n; ++i) copySlotValue(*source.children[i], *destination.children[i], cloneData);
    // A compound holds no value of its own, so the copy ends with its children.
    if (!destination.children.empty()) return;
    // Numbers are converted to the destination's numeric type: 2.7 copied into an integer
    // attribute becomes 2.
    destination.value.number = destination.attr ? convertNumber(*destination.attr, source.value.number)
                                                : source.value.number;
    destination.value.matrix = source.value.matrix;
    // With cloneData the destination gets its own data copy, as connection pulls ask; without it
    // the two slots share the object.
    if (source.value.data != destination.value.data) {
        destination.value.data = cloneData ? copyData(source.value.data) : source.value.data;
    }
}

// ---------------------------------------------------------------------------------------
// Blocks.

namespace {

// Walks a placed path through the block. With `create`, missing elements are made and
// reported through `added`; `deepest` receives the last slot reached.
std::shared_ptr<Slot> walk(const Block& block, const PlugPath& path, bool create, std::vector<PlugPath>* added,
                           std::shared_ptr<Slot>* deepest = nullptr)
{
    if (!path.attr) return nullptr;
    // The chain runs from the root attribute down to the plug's attribute; each array attribute on
    // it takes the next index. Example: a[2].b[5].c has chain a, b, c and indices {2, 5}.
    std::vector<const AttributeImpl*> chain = path.attr->chain();
    auto root = block.roots.find(chain.front());
    if (root == block.roots.end()) return nullptr;
    std::shared_ptr<Slot> slot = root->second;
    if (deepest) *deepest = slot;
    size_t arrayLevel = 0;
    for (size_t level = 0; level < chain.size(); ++level) {
        const AttributeImpl* a = chain[level];
        if (level > 0) {
            // Child slots are in the parent attribute's child order, so childIndex locates the
            // slot.
            int index = chain[level - 1]->childIndex(a);
            if (index < 0 || static_cast<size_t>(index) >= slot->children.size()) return nullptr;
            slot = slot->children[index];
            if (deepest) *deepest = slot;
        }
        if (!a->array) continue;
        int logical = arrayLevel < path.indices.size() ? path.indices[arrayLevel] : -1;
        ++arrayLevel;
        if (logical < 0) {
            // The array plug itself; an unplaced level further up has no slot.
            return level + 1 == chain.size() ? slot : nullptr;
        }
        bool created = false;
        // A plain lookup stops at a missing element; with create it is added and takes its array's
        // dirty flag.
        std::shared_ptr<Slot> element = create ? slot->addElement(logical, &created) : slot->element(logical);
        if (!element) return nullptr;
        if (created && added) {
            // The recorded indices run only up to this array level, so the path names the new
            // element itself.
            std::vector<int> indices(path.indices.begin(), path.indices.begin() + static_cast<long>(arrayLevel));
            // Aliases the plug's attribute so that the ancestor stays reachable; the caller
            // swaps in the class's own handle.
            added->push_back(PlugPath{std::shared_ptr<AttributeImpl>(path.attr, const_cast<AttributeImpl*>(a)), indices});
        }
        slot = element;
        if (deepest) *deepest = slot;
    }
    return slot;
}

}  // namespace

std::shared_ptr<Slot> Block::find(const PlugPath& path) const { return walk(*this, path, false, nullptr); }

std::shared_ptr<Slot> Block::findOrCreate(const PlugPath& path, std::vector<PlugPath>* added)
{
    return walk(*this, path, true, added);
}

std::shared_ptr<Slot> Block::nearest(const PlugPath& path) const
{
    std::shared_ptr<Slot> deepest;
    std::shared_ptr<Slot> found = walk(*this, path, false, nullptr, &deepest);
    // When the full path has no slot, the deepest slot reached answers instead: a missing element
    // reports through its array slot.
    return found ? found : deepest;
}

// ---------------------------------------------------------------------------------------
// Plugs.

MPlug makePlug(NodeImpl& node, const PlugPath& path) { return MPlugAccess::make(node.object(), path.attr, path.indices); }

PlugPath pathOf(const MPlug& plug) { return MPlugAccess::path(plug); }

// Null when the plug's node is not a NodeImpl.
NodeImpl* nodeOfPlug(const MPlug& plug) { return dynamic_cast<NodeImpl*>(MPlugAccess::node(plug).impl().get()); }

namespace {

// Paths overlap when they name the same plug, or one is an ancestor of the other with matching
// fixed indices.
bool overlaps(const PlugPath& a, const PlugPath& b) { return a.contains(b) || b.contains(a); }

bool isDirty(const Block& block, const PlugPath& path)
{
    // A plug with no slot of its own reads the flag of its nearest existing ancestor.
    std::shared_ptr<Slot> slot = block.nearest(path);
    return slot && slot->dirty;
}

// The attribute's shared object, found through its chain root's class.
std::shared_ptr<AttributeImpl> sharedAttr(const NodeClass& cls, const AttributeImpl* a)
{
    // Maps a raw attribute pointer back to the class's shared pointer by linear search; null when
    // the class does not list it.
    for (const auto& candidate : cls.attributes) {
        if (candidate.get() == a) return candidate;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<Connection> incomingConnection(const NodeImpl& node, const PlugPath& path)
{
    for (const auto& c : node.incoming) {
        // Only an exact match counts; a connection into an ancestor or a descendant is not
        // returned.
        if (c->destinationPath == path) return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Propagation stamps.
//
// A change stops propagating at a connected plug that is already dirty when everything
// downstream of it is known to be dirty still: the plug was dirtied by a propagation whose
// stamp is current and has stayed dirty since. A clean that leaves one of the plugs a plug
// was dirtied from dirty (a compute that does not read an input, setClean on an output) may
// leave a clean plug below a dirty one: it voids every stamp, and the next change walks all.

namespace {

// Bumping this voids every slot's walked stamp at once. It starts at 1 so a cleaned slot's stamp
// of 0 never matches.
uint64_t currentStamp = 1;
// Nonzero while propagateChange runs; any clean made meanwhile voids the stamps at once.
int propagationDepth = 0;

// The attributes cleaned on one node while it evaluates or takes a value.
struct CleanLog {
    NodeImpl& node;
    // Whether the log is for the node's normal block; only cleans there can void stamps.
    bool normal;
    // The log open before this one, restored by the destructor so that nested evaluations form a
    // stack.
    CleanLog* outer;
    // Attributes cleaned while the log is open, each recorded once.
    std::vector<const AttributeImpl*> cleaned;

    CleanLog(NodeImpl& n, const Block& block);
    ~CleanLog();
};

// The innermost open log, into which noteCleaned records.
CleanLog* openLog = nullptr;

bool isWithin(const AttributeImpl* a, const AttributeImpl* outer)
{
    // True when a is outer itself or one of its descendants.
    for (; a; a = a->parent) {
        if (a == outer) return true;
    }
    return false;
}

bool related(const AttributeImpl* a, const AttributeImpl* b) { return isWithin(a, b) || isWithin(b, a); }

bool anyDirtyIn(const Slot& slot)
{
    // True when the slot or anything below it is dirty.
    if (slot.dirty) return true;
    for (const auto& child : slot.children) {
        if (anyDirtyIn(*child)) return true;
    }
    for (const auto& e : slot.elements) {
        if (anyDirtyIn(*e.second)) return true;
    }
    return false;
}

bool allDirtyIn(const Slot& slot)
{
    // True only when the slot and everything below it are dirty.
    if (!slot.dirty) return false;
    for (const auto& child : slot.children) {
        if (!allDirtyIn(*child)) return false;
    }
    for (const auto& e : slot.elements) {
        if (!allDirtyIn(*e.second)) return false;
    }
    return true;
}

// Whether any slot of the attribute (any element, any child) is dirty.
bool anyDirtyOf(const Slot& slot, const AttributeImpl* a)
{
    // The walk descends only into children on the way to the attribute, but into every element,
    // since all elements share one attribute.
    if (slot.attr.get() == a) return anyDirtyIn(slot);
    for (const auto& child : slot.children) {
        if (isWithin(a, child->attr.get()) && anyDirtyOf(*child, a)) return true;
    }
    for (const auto& e : slot.elements) {
        if (anyDirtyOf(*e.second, a)) return true;
    }
    return false;
}

bool anyDirtyOf(const Block& block, const AttributeImpl* a)
{
    const AttributeImpl* root = a;
    while (root->parent) root = root->parent;
    auto found = block.roots.find(root);
    return found != block.roots.end() && anyDirtyOf(*found->second, a);
}

// Whether a plug of the attribute, just cleaned, still has a dirty plug it is dirtied from.
bool leavesUpstreamDirty(const NodeImpl& node, const AttributeImpl* cleaned)
{
    // A plug is dirtied from three places: affects edges within the node, incoming connections and
    // follows from other nodes. Any of them still dirty means the clean left a clean plug below a
    // dirty one.
    for (const auto& edge : node.dirtyEdges) {
        if (related(edge.second, cleaned) && anyDirtyOf(node.normal, edge.first)) return true;
    }
    for (const auto& c : node.incoming) {
        if (!related(c->destinationPath.attr.get(), cleaned)) continue;
        std::shared_ptr<NodeImpl> source = c->source.lock();
        if (!source) continue;
        // nearest() lets a source element without a slot report its array's state.
        std::shared_ptr<Slot> slot = source->normal.nearest(c->sourcePath);
        if (slot && anyDirtyIn(*slot)) return true;
    }
    for (const auto& f : node.dirtyFollows) {
        if (!related(f.target, cleaned)) continue;
        std::shared_ptr<NodeImpl> source = f.source.lock();
        if (source && anyDirtyOf(source->normal, f.sourceAttr)) return true;
    }
    return false;
}

// Becomes the innermost log; normal is decided by comparing the block's address with the node's
// normal block.
CleanLog::CleanLog(NodeImpl& n, const Block& block) : node(n), normal(&block == &n.normal), outer(openLog)
{
    openLog = this;
}

CleanLog::~CleanLog()
{
    openLog = outer;
    // Cleans in other contexts leave the normal-block stamps alone.
    if (!normal) return;
    for (const AttributeImpl* a : cleaned) {
        if (leavesUpstreamDirty(node, a)) {
            // One such clean is enough: bumping the stamp voids every stamp, so the remaining
            // attributes need no check.
            ++currentStamp;
            return;
        }
    }
}

void noteEdge(NodeImpl& node, const AttributeImpl* from, const AttributeImpl* to)
{
    std::pair<const AttributeImpl*, const AttributeImpl*> edge{from, to};
    // Each from/to pair is kept once; leavesUpstreamDirty reads these edges.
    if (std::find(node.dirtyEdges.begin(), node.dirtyEdges.end(), edge) == node.dirtyEdges.end()) {
        node.dirtyEdges.push_back(edge);
    }
}

void noteFollow(NodeImpl& follower, NodeImpl& source, const AttributeImpl* from, const AttributeImpl* to)
{
    for (const auto& f : follower.dirtyFollows) {
        if (f.source.lock().get() == &source && f.sourceAttr == from && f.target == to) return;
    }
    // The source is stored through shared_from_this and read back with lock(), as the check above
    // does.
    follower.dirtyFollows.push_back({source.shared_from_this(), from, to});
}

// Whether a change reaching this plug may stop there (its downstream is dirty already).
bool settled(const NodeImpl& node, const PlugPath& path)
{
    std::shared_ptr<Slot> slot = node.normal.find(path);
    // Needs a slot stamped in the current stamp and dirty throughout; a clean since then (which
    // resets the stamp to 0) or any bump of currentStamp makes the change walk on.
    return slot && slot->walked == currentStamp && allDirtyIn(*slot);
}

void stampWalked(const NodeImpl& node, const PlugPath& path, uint64_t stamp)
{
    std::shared_ptr<Slot> slot = node.normal.find(path);
    // Only a dirty slot is stamped, so a slot cleaned in between stays unsettled.
    if (slot && slot->dirty) slot->walked = stamp;
}

}  // namespace

void noteCleaned(const Slot& slot)
{
    // Outside an evaluation or a set nothing says what the clean leaves behind.
    if (!openLog || propagationDepth > 0) {
        ++currentStamp;
        return;
    }
    const AttributeImpl* a = slot.attr.get();
    // Within one log each attribute is recorded once; the log's destructor decides whether the
    // cleans void the stamps.
    if (std::find(openLog->cleaned.begin(), openLog->cleaned.end(), a) == openLog->cleaned.end()) {
        openLog->cleaned.push_back(a);
    }
}

// ---------------------------------------------------------------------------------------
// Evaluation.

void evaluate(NodeImpl& node, Block& block, const PlugPath& path)
{
    // Nodes without a user object and paths without an attribute are not evaluated.
    if (!node.user || !path.attr) return;
    // Keeps the node alive through the user callbacks and the log's destructor, which reads the
    // node.
    std::shared_ptr<NodeImpl> keepLogged = node.shared_from_this();
    CleanLog log(node, block);
    // Values arriving through connections into (or around) the plug.
    std::vector<std::shared_ptr<Connection>> incoming = node.incoming;
    for (const auto& c : incoming) {
        // Connections into the plug, its ancestors or its descendants are pulled: evaluating a
        // compound pulls the connections into its children.
        if (!overlaps(c->destinationPath, path)) continue;
        std::shared_ptr<Slot> destination = block.find(c->destinationPath);
        // A connected element that has no slot yet gets one here.
        if (!destination) destination = block.findOrCreate(c->destinationPath);
        // A clean destination already holds the source's value.
        if (!destination || !destination->dirty) continue;
        std::shared_ptr<NodeImpl> source = c->source.lock();
        // A source that is gone or has no user object leaves the destination with its current
        // value, marked clean.
        if (!source || !source->user) {
            destination->markSubtree(false);
            continue;
        }
        // Clean first, so that a cycle of connections reads the value it holds.
        destination->markSubtree(false);
        // The source is evaluated in the same context as this block.
        Block& sourceBlock = source->block(block.context);
        evaluate(*source, sourceBlock, c->sourcePath);
        std::shared_ptr<Slot> value = sourceBlock.find(c->sourcePath);
        // A source without a slot supplies a freshly made default slot, so the destination
        // receives the attribute's default.
        if (!value) value = makeSlot(c->sourcePath.attr, c->sourcePath.isElement());
        copySlotValue(*value, *destination, true);
        // Cleaned again so the copied subtree, including elements that copySlotValue rebuilt, ends
        // clean.
        destination->markSubtree(false);
    }
    // After the pulls, a plug that is no longer dirty needs no compute, and a plug with an exact
    // incoming connection takes its value from that connection only.
    if (!isDirty(block, path)) return;
    if (incomingConnection(node, path)) return;
    std::string key = path.key();
    // Re-entry guard: a compute that reads its own plug, directly or through a cycle, does not
    // recurse and reads the value held now.
    if (std::find(node.computing.begin(), node.computing.end(), key) != node.computing.end()) return;

    std::shared_ptr<NodeImpl> keep = node.shared_from_this();
    // preEvaluation runs only in the normal context with dirtied attributes pending; the list is
    // cleared before the call so each dirtying is reported once.
    if (block.context.isNormal() && !node.dirtiedSinceEvaluation.empty()) {
        std::vector<MObject> dirtied;
        for (const auto& a : node.dirtiedSinceEvaluation) dirtied.push_back(MObject(a));
        node.dirtiedSinceEvaluation.clear();
        node.user->preEvaluation(block.context, MEvaluationNode(node.object(), std::move(dirtied)));
        // The callback may leave the node without a user object; evaluation stops then.
        if (!node.user) return;
    }
    node.computing.push_back(key);
    MDataBlock data(&node, &block);
    MStatus status = node.user ? node.user->compute(makePlug(node, path), data) : MStatus(MS::kFailure);
    // When the user compute answers kUnknownParameter, the class's compute hook, if any, gets the
    // plug.
    if (status == MS::kUnknownParameter && node.user && node.cls->hooks.compute) {
        status = node.cls->hooks.compute(node, makePlug(node, path), data);
    }
    // The key pushed above is removed by value, so nested computes of other plugs keep their
    // entries.
    node.computing.erase(std::find(node.computing.begin(), node.computing.end(), key));
    // A plug the node does not compute keeps the value it holds.
    if (status == MS::kUnknownParameter) {
        if (std::shared_ptr<Slot> slot = block.nearest(path)) {
            // Only an existing slot of the exact plug is cleaned; for a missing element nearest()
            // would return the array, whose other elements must stay dirty.
            if (slot == block.find(path)) slot->markSubtree(false);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Dirty propagation.

namespace {

// The plug of `affected` that a change of `changed` dirties: array levels shared with the
// changed plug keep its indices, every other array level is dirtied whole.
PlugPath affectedPath(const NodeClass& cls, const PlugPath& changed, const AttributeImpl* affected)
{
    // Example: a change of w[3].x with affected attribute y under the same array w gives w[3].y;
    // an affected array out elsewhere gives out[-1], the whole array.
    PlugPath result{sharedAttr(cls, affected), {}};
    std::vector<const AttributeImpl*> changedChain = changed.attr->chain();
    std::vector<const AttributeImpl*> chain = affected->chain();
    bool shared = true;
    size_t changedArrays = 0;
    for (size_t level = 0; level < chain.size(); ++level) {
        // Once the chains part, every later array level is taken whole.
        shared = shared && level < changedChain.size() && changedChain[level] == chain[level];
        if (!chain[level]->array) continue;
        int index = -1;
        if (shared && changedArrays < changed.indices.size()) index = changed.indices[changedArrays];
        result.indices.push_back(index);
        if (shared) ++changedArrays;
    }
    return result;
}

// Marks every existing slot the path stands for dirty (an index of -1 stands for every
// element); with `ancestors` the slots on the way are flagged too.
struct DirtyMark {
    const std::vector<const AttributeImpl*>& chain;
    const PlugPath& path;
    bool ancestors;

    void mark(Slot& slot, size_t level, size_t arrayLevel) const
    {
        const AttributeImpl* a = chain[level];
        const bool last = level + 1 == chain.size();
        if (!a->array) {
            descend(slot, level, arrayLevel);
            return;
        }
        const int logical = arrayLevel < path.indices.size() ? path.indices[arrayLevel] : -1;
        // A whole array at the end of the path dirties the array slot and every element.
        if (last && logical < 0) {
            slot.markSubtree(true);
            return;
        }
        // With ancestors the array slot itself is flagged, so nearest() answers dirty for an
        // element that has no slot yet.
        if (ancestors) slot.dirty = true;
        if (logical >= 0) {
            // A missing element has nothing to mark; when created it takes its array's flag.
            if (std::shared_ptr<Slot> e = slot.element(logical)) descend(*e, level, arrayLevel + 1);
            return;
        }
        for (auto& e : slot.elements) descend(*e.second, level, arrayLevel + 1);
    }

    void descend(Slot& inner, size_t level, size_t nextArrayLevel) const
    {
        // The end of the chain dirties the whole subtree of the reached slot.
        if (level + 1 == chain.size()) {
            inner.markSubtree(true);
            return;
        }
        if (ancestors) inner.dirty = true;
        // Moves into the slot of the next attribute in the chain.
        const int index = chain[level]->childIndex(chain[level + 1]);
        if (index >= 0 && static_cast<size_t>(index) < inner.children.size()) {
            mark(*inner.children[static_cast<size_t>(index)], level + 1, nextArrayLevel);
        }
    }
};

void markDirty(Block& block, const PlugPath& path, bool ancestors)
{
    const std::vector<const AttributeImpl*> chain = path.attr->chain();
    auto root = block.roots.find(chain.front());
    // A root that has no slot in the block leaves nothing to mark.
    if (root == block.roots.end()) return;
    // Propagation marks a node's own affected plugs with ancestors and the destinations of
    // connections and follows without.
    DirtyMark{chain, path, ancestors}.mark(*root->second, 0, 0);
}

void addDescendants(const AttributeImpl* a, std::vector<const AttributeImpl*>& out)
{
    // Depth first: each child comes before its own children.
    for (const auto& child : a->children) {
        out.push_back(child.get());
        addDescendants(child.get(), out);
    }
}

// Plugs a change has reached, by node (not by name: DAG nodes under different parents may
// share one) and plug path.
using VisitedPlugs = std::set<std::pair<const NodeImpl*, std::string>>;

void noteDirtied(NodeImpl& node, const PlugPath& path)
{
    std::vector<std::shared_ptr<AttributeImpl>>& dirtied = node.dirtiedSinceEvaluation;
    const AttributeImpl* a = path.attr.get();
    // Recorded once per attribute, whatever the indices; preEvaluation receives these.
    if (std::none_of(dirtied.begin(), dirtied.end(), [a](const std::shared_ptr<AttributeImpl>& d) { return d.get() == a; }))
        dirtied.push_back(path.attr);
}

void propagate(NodeImpl& node, const PlugPath& changed, VisitedPlugs& visited)
{
    // Cleared on every change that reaches the node, as also when elements are added or removed
    // and on disconnect.
    node.otherContexts.clear();
    noteDirtied(node, changed);

    // Affects of the plug, of its ancestors (a compound's affects reach its children) and of
    // its descendants (setting a compound sets its children).
    std::vector<const AttributeImpl*> sources;
    // Example: a change of t.x collects t.x, t, and any children of t.x.
    for (const AttributeImpl* a = changed.attr.get(); a; a = a->parent) sources.push_back(a);
    addDescendants(changed.attr.get(), sources);

    std::vector<PlugPath> affected;
    for (const AttributeImpl* source : sources) {
        auto found = node.cls->affects.find(source);
        if (found == node.cls->affects.end()) continue;
        for (const AttributeImpl* a : found->second) {
            PlugPath p = affectedPath(*node.cls, changed, a);
            if (!p.attr) continue;
            // The same plug reached from several sources is kept once.
            if (std::none_of(affected.begin(), affected.end(), [&p](const PlugPath& q) { return q == p; })) {
                affected.push_back(p);
            }
        }
    }

    if (node.user) {
        MPlugArray plugs;
        for (const auto& p : affected) plugs.append(makePlug(node, p));
        // The user may edit the list; the edited list replaces the computed one, and plugs it
        // names on other nodes are dropped.
        node.user->setDependentsDirty(makePlug(node, changed), plugs);
        affected.clear();
        for (unsigned int i = 0; i < plugs.length(); ++i) {
            if (nodeOfPlug(plugs[i]) != &node) continue;
            PlugPath p = pathOf(plugs[i]);
            if (p.attr && std::none_of(affected.begin(), affected.end(), [&p](const PlugPath& q) { return q == p; })) {
                affected.push_back(p);
            }
        }
    }

    std::vector<std::pair<std::shared_ptr<NodeImpl>, PlugPath>> followers;
    // The class hook may edit affected and name follower plugs on other nodes.
    if (node.cls->hooks.dirtied) node.cls->hooks.dirtied(node, changed, affected, followers);

    // The changed plug and each plug it newly dirties; connections leaving any of them, or
    // overlapping them, carry the change on.
    std::vector<PlugPath> outgoingFrom{changed};
    for (const auto& p : affected) {
        // The edge is recorded even when the plug was visited, so leavesUpstreamDirty knows every
        // source of a plug.
        noteEdge(node, changed.attr.get(), p.attr.get());
        // Each plug is dirtied and reported once per propagation, which also stops cycles.
        if (!visited.insert({&node, p.key()}).second) continue;
        markDirty(node.normal, p, true);
        noteDirtied(node, p);
        sendDirtyPlug(node, makePlug(node, p));
        outgoingFrom.push_back(p);
    }

    std::vector<std::shared_ptr<Connection>> outgoing = node.outgoing;
    for (const auto& c : outgoing) {
        if (std::none_of(outgoingFrom.begin(), outgoingFrom.end(),
                         [&c](const PlugPath& p) { return overlaps(p, c->sourcePath); })) {
            continue;
        }
        std::shared_ptr<NodeImpl> destination = c->destination.lock();
        // Destinations that are gone or not in the scene are skipped.
        if (!destination || !destination->inScene) continue;
        // Checked first: a rig's spline feeds hundreds of plugs that a change finds dirty.
        if (settled(*destination, c->destinationPath)) continue;
        if (!visited.insert({destination.get(), c->destinationPath.key()}).second) continue;
        // The stamp is taken before recursing: a clean during the recursion bumps currentStamp,
        // and stamping with the older value leaves the plug unsettled for the next change.
        const uint64_t stamp = currentStamp;
        markDirty(destination->normal, c->destinationPath, false);
        sendDirtyPlug(*destination, makePlug(*destination, c->destinationPath));
        propagate(*destination, c->destinationPath, visited);
        stampWalked(*destination, c->destinationPath, stamp);
    }
    for (const auto& f : followers) {
        if (!f.first || !f.first->inScene) continue;
        // Starting at 1 skips the changed plug itself, so only the plugs it dirtied are recorded
        // as follow sources.
        for (size_t i = 1; i < outgoingFrom.size(); ++i) {
            noteFollow(*f.first, node, outgoingFrom[i].attr.get(), f.second.attr.get());
        }
        // Follower plugs use the same settle, visit and stamp steps as connection destinations.
        if (settled(*f.first, f.second)) continue;
        if (!visited.insert({f.first.get(), f.second.key()}).second) continue;
        const uint64_t stamp = currentStamp;
        markDirty(f.first->normal, f.second, false);
        sendDirtyPlug(*f.first, makePlug(*f.first, f.second));
        propagate(*f.first, f.second, visited);
        stampWalked(*f.first, f.second, stamp);
    }
}

}  // namespace

void propagateChange(NodeImpl& node, const PlugPath& path, bool fromConnection)
{
    // A fresh visited set for each change, so a plug can be reached again by a later change.
    VisitedPlugs visited;
    ++propagationDepth;
    if (fromConnection) {
        // A new connection dirties and reports the destination plug itself before its affects;
        // marking it visited first keeps a cycle back to it from repeating that.
        visited.insert({&node, path.key()});
        markDirty(node.normal, path, false);
        sendDirtyPlug(node, makePlug(node, path));
    }
    propagate(node, path, visited);
    --propagationDepth;
}

// ---------------------------------------------------------------------------------------
// Changes through plugs.

std::shared_ptr<Slot> ensurePlug(NodeImpl& node, const PlugPath& path, bool propagate)
{
    std::vector<PlugPath> added;
    std::shared_ptr<Slot> slot = node.normal.findOrCreate(path, &added);
    // New elements change the node's layout, so the other-context state is cleared.
    if (!added.empty()) node.otherContexts.clear();
    for (auto& element : added) {
        // walk recorded an aliasing pointer; the class's own shared pointer replaces it, or null
        // when the class does not list the attribute.
        element.attr = sharedAttr(*node.cls, element.attr.get());
        sendAttributeChanged(node, MNodeMessage::kAttributeArrayAdded, makePlug(node, element), MPlug());
        if (!propagate) continue;
        PlugPath arrayPath = element;
        // Each added element propagates as a change of its whole array: adding w[4] propagates
        // w[-1].
        arrayPath.indices.back() = -1;
        propagateChange(node, arrayPath, false);
    }
    return slot;
}

namespace {

void clampSlot(Slot& slot)
{
    // Each scalar is converted to its numeric type, then clamped to its attribute's range, all
    // through the subtree.
    if (!slot.attr) return;
    if (slot.attr->isScalar()) slot.value.number = slot.attr->clamp(convertNumber(*slot.attr, slot.value.number));
    for (auto& child : slot.children) clampSlot(*child);
    for (auto& e : slot.elements) clampSlot(*e.second);
}

}  // namespace

MStatus setPlugValue(NodeImpl& node, const PlugPath& path, const std::shared_ptr<Slot>& value)
{
    // A node without a user object or an unplaced path cannot take a value.
    if (!node.user || !path.isPlaced()) return MStatus(MS::kInvalidParameter, "the plug has no place to set");
    if (path.attr->kind == AttrKind::Message) return MStatus(MS::kInvalidParameter, "message attributes hold no value");
    std::shared_ptr<NodeImpl> keep = node.shared_from_this();
    // Missing elements are created without propagation; one propagation follows the set.
    std::shared_ptr<Slot> target = ensurePlug(node, path, false);
    if (!target || !node.user) return MStatus(MS::kFailure, "the plug cannot hold a value");

    // A deep copy keeps clamping and the hooks away from the caller's slot; taking the target's
    // attribute makes clamping use its limits.
    std::shared_ptr<Slot> incoming = value->deepCopy();
    incoming->attr = target->attr;
    clampSlot(*incoming);
    MPlug plug = makePlug(node, path);
    MDataHandle handle = MDataHandleAccess::make(incoming);

    {
        // The log's scope ends before propagation, so its destructor judges only the cleans made
        // by the set.
        CleanLog log(node, node.normal);
        bool stored = false;
        MStatus status;
        // The class set hook goes first, then setInternalValue for internal attributes; either
        // storing the value means the slot is not written. A failing status from the hook returns
        // before any propagation.
        if (node.cls->setHook) stored = node.cls->setHook(*node.user, plug, handle, status);
        if (!stored && path.attr->internal) stored = node.user->setInternalValue(plug, handle);
        if (!status) return status;
        if (!stored) {
            // `target` may have been replaced by the hooks (an array set anew): look it up again.
            std::shared_ptr<Slot> current = node.normal.findOrCreate(path);
            if (current) {
                copySlotValue(*incoming, *current);
                current->markSubtree(false);
            }
        }
    }
    // The hooks may have left the node without a user object; the set then ends without
    // propagation.
    if (!node.user) return MS::kSuccess;
    // Dependents are dirtied before the attribute-set message goes out.
    propagateChange(node, path, false);
    sendAttributeChanged(node, MNodeMessage::kAttributeSet, plug, MPlug());
    return MS::kSuccess;
}

namespace {

void deliverSlotValues(NodeImpl& node, const PlugPath& path, const std::shared_ptr<Slot>& slot)
{
    if (!slot || !slot->attr || !node.user) return;
    // Elements are delivered under their logical index; the path must end with this array's level,
    // which the last index replaces.
    if (slot->isArray) {
        for (const auto& element : slot->elements) {
            PlugPath elementPath = path;
            elementPath.indices.back() = element.first;
            deliverSlotValues(node, elementPath, element.second);
        }
    } else if (!slot->children.empty()) {
        for (const auto& child : slot->children) {
            if (!child || !child->attr) continue;
            // Children go under the class's attribute with the same indices, and an array child
            // gains a -1 level for its own array.
            PlugPath childPath{sharedAttr(*node.cls, child->attr.get()), path.indices};
            if (child->attr->array) childPath.indices.push_back(-1);
            deliverSlotValues(node, childPath, child);
        }
    } else if (slot->attr->internal) {
        // Only internal leaves are handed to setInternalValue; other leaves are skipped.
        node.user->setInternalValue(makePlug(node, path), MDataHandleAccess::make(slot));
    }
}

}  // namespace

void deliverInternalValues(NodeImpl& node, const PlugPath& path)
{
    deliverSlotValues(node, path, node.normal.find(path));
}

MStatus removeElement(NodeImpl& node, const PlugPath& path)
{
    // Only a concrete element can be removed.
    if (!path.isElement() || !path.isPlaced()) return MStatus(MS::kInvalidParameter, "not an element");
    PlugPath arrayPath = path;
    arrayPath.indices.back() = -1;
    std::shared_ptr<Slot> array = node.normal.find(arrayPath);
    if (!array || !array->element(path.indices.back())) return MStatus(MS::kInvalidParameter, "no such element");
    std::shared_ptr<NodeImpl> keep = node.shared_from_this();
    // Connections of the element go with it.
    std::vector<std::shared_ptr<Connection>> in = node.incoming, out = node.outgoing;
    for (const auto& c : in) {
        if (!path.contains(c->destinationPath)) continue;
        // Incoming connections are broken without the disconnect behavior, so a kDelete
        // destination does not try to remove this element again and nothing is reset or
        // propagated.
        if (auto source = c->source.lock()) disconnectPlugs(*source, c->sourcePath, node, c->destinationPath, false, nullptr);
    }
    for (const auto& c : out) {
        if (!path.contains(c->sourcePath)) continue;
        // Outgoing connections apply the other node's disconnect behavior.
        if (auto destination = c->destination.lock()) disconnect(node, c->sourcePath, *destination, c->destinationPath);
    }
    // Looked up again, since the disconnects may have changed the node's slots.
    if (std::shared_ptr<Slot> a = node.normal.find(arrayPath)) a->removeElement(path.indices.back());
    node.otherContexts.clear();
    sendAttributeChanged(node, MNodeMessage::kAttributeArrayRemoved, makePlug(node, path), MPlug());
    // The removal propagates as a change of the whole array.
    propagateChange(node, arrayPath, false);
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// Connections.

namespace {

bool compatible(const AttributeImpl& source, const AttributeImpl& destination)
{
    auto numeric = [](const AttributeImpl& a) { return a.isScalar(); };
    // Numeric scalars connect to one another whatever their numeric types; copying converts the
    // values.
    if (numeric(source) && numeric(destination)) return true;
    if (source.kind == AttrKind::Message || destination.kind == AttrKind::Message) {
        // Message attributes connect only to message attributes.
        return source.kind == destination.kind;
    }
    if (source.isCompound() || destination.isCompound()) {
        // Compounds must have the same child count and pairwise compatible children.
        if (source.children.size() != destination.children.size()) return false;
        for (size_t i = 0; i < source.children.size(); ++i) {
            if (!compatible(*source.children[i], *destination.children[i])) return false;
        }
        return true;
    }
    // A generic attribute on either side accepts any other non-message, non-compound attribute.
    if (destination.kind == AttrKind::Generic || source.kind == AttrKind::Generic) return true;
    if (source.kind == AttrKind::Matrix || destination.kind == AttrKind::Matrix) {
        // A matrix attribute connects to a matrix attribute or feeds a typed matrix-data
        // destination.
        return source.kind == destination.kind ||
               (destination.kind == AttrKind::Typed && destination.dataType == MFnData::kMatrix);
    }
    if (source.kind == AttrKind::Typed && destination.kind == AttrKind::Typed) {
        if (source.dataType != destination.dataType) return false;
        // Typed attributes must hold the same data type; plug-in data must also share the type id.
        return source.dataType != MFnData::kPlugin || source.pluginTypeId == destination.pluginTypeId;
    }
    return false;
}

}  // namespace

MStatus connect(NodeImpl& source, const PlugPath& sourcePath, NodeImpl& destination, const PlugPath& destinationPath)
{
    if (!source.inScene || !destination.inScene) return MStatus(MS::kInvalidParameter, "node is not in the scene");
    // Both ends must be concrete plugs; whole array plugs are refused.
    if (!sourcePath.isPlaced() || !destinationPath.isPlaced() || sourcePath.isArrayPlug() ||
        destinationPath.isArrayPlug()) {
        return MStatus(MS::kInvalidParameter, "connections are made between placed plugs");
    }
    // On one node, a plug may not be connected to itself, an ancestor or a descendant.
    if (&source == &destination && overlaps(sourcePath, destinationPath)) {
        return MStatus(MS::kInvalidParameter, "a plug cannot be connected to itself");
    }
    const AttributeImpl& s = *sourcePath.attr;
    const AttributeImpl& d = *destinationPath.attr;
    if (!s.connectable || !s.readable) return MStatus(MS::kInvalidParameter, "the source cannot be connected");
    if (!d.connectable || !d.writable) return MStatus(MS::kInvalidParameter, "the destination cannot be connected");
    if (!compatible(s, d)) return MStatus(MS::kInvalidParameter, "the plugs hold different kinds of value");
    // A plug takes one incoming connection, counting ancestors and descendants: t is refused while
    // t.x is connected.
    for (const auto& c : destination.incoming) {
        if (overlaps(c->destinationPath, destinationPath)) {
            return MStatus(MS::kInvalidParameter, "the destination already has an incoming connection");
        }
    }
    std::shared_ptr<NodeImpl> keepSource = source.shared_from_this();
    std::shared_ptr<NodeImpl> keepDestination = destination.shared_from_this();
    // Both ends get slots before the connection exists, without propagation.
    ensurePlug(source, sourcePath, false);
    ensurePlug(destination, destinationPath, false);

    auto connection = std::make_shared<Connection>();
    connection->source = keepSource;
    connection->sourcePath = sourcePath;
    connection->destination = keepDestination;
    connection->destinationPath = destinationPath;
    source.outgoing.push_back(connection);
    destination.incoming.push_back(connection);

    // The new connection dirties the destination and everything downstream of it.
    propagateChange(destination, destinationPath, true);
    MPlug sourcePlug = makePlug(source, sourcePath);
    MPlug destinationPlug = makePlug(destination, destinationPath);
    sendAttributeChanged(source, MNodeMessage::kConnectionMade | MNodeMessage::kOtherPlugSet, sourcePlug,
                         destinationPlug);
    sendAttributeChanged(destination,
                         MNodeMessage::kConnectionMade | MNodeMessage::kIncomingDirection | MNodeMessage::kOtherPlugSet,
                         destinationPlug, sourcePlug);
    return MS::kSuccess;
}

MStatus disconnect(NodeImpl& source, const PlugPath& sourcePath, NodeImpl& destination,
                   const PlugPath& destinationPath, bool* elementRemoved)
{
    return disconnectPlugs(source, sourcePath, destination, destinationPath, true, elementRemoved);
}

MStatus disconnectPlugs(NodeImpl& source, const PlugPath& sourcePath, NodeImpl& destination,
                        const PlugPath& destinationPath, bool applyBehavior, bool* elementRemoved)
{
    if (elementRemoved) *elementRemoved = false;
    std::shared_ptr<Connection> connection;
    // The loop does not stop at a match, so the last matching connection is the one taken.
    for (const auto& c : destination.incoming) {
        if (c->destinationPath == destinationPath && c->sourcePath == sourcePath && c->source.lock().get() == &source) {
            connection = c;
        }
    }
    if (!connection) return MStatus(MS::kInvalidParameter, "the plugs are not connected");
    std::shared_ptr<NodeImpl> keepSource = source.shared_from_this();
    std::shared_ptr<NodeImpl> keepDestination = destination.shared_from_this();
    // The destination keeps the value it had through the connection.
    if (destination.user && source.user) evaluate(destination, destination.normal, destinationPath);
    auto drop = [&connection](std::vector<std::shared_ptr<Connection>>& list) {
        list.erase(std::remove(list.begin(), list.end(), connection), list.end());
    };
    drop(source.outgoing);
    drop(destination.incoming);
    destination.otherContexts.clear();

    MPlug sourcePlug = makePlug(source, sourcePath);
    MPlug destinationPlug = makePlug(destination, destinationPath);
    sendAttributeChanged(source, MNodeMessage::kConnectionBroken | MNodeMessage::kOtherPlugSet, sourcePlug,
                         destinationPlug);
    sendAttributeChanged(destination,
                         MNodeMessage::kConnectionBroken | MNodeMessage::kIncomingDirection | MNodeMessage::kOtherPlugSet,
                         destinationPlug, sourcePlug);

    const AttributeImpl& d = *destinationPath.attr;
    // Without the behavior nothing is reset, removed or propagated; removeElement propagates the
    // change itself.
    if (!applyBehavior) return MS::kSuccess;
    if (d.disconnectBehavior == MFnAttribute::kDelete && destinationPath.isElement()) {
        // Reported before the removal is attempted.
        if (elementRemoved) *elementRemoved = true;
        return removeElement(destination, destinationPath);
    }
    if (d.disconnectBehavior == MFnAttribute::kReset) {
        // A reset gives the destination a fresh default slot's values, clean; the log lets the
        // clean void stamps if it leaves an upstream plug dirty.
        CleanLog log(destination, destination.normal);
        if (std::shared_ptr<Slot> slot = destination.normal.find(destinationPath)) {
            copySlotValue(*makeSlot(destinationPath.attr, destinationPath.isElement()), *slot);
            slot->markSubtree(false);
        }
    }
    // The reset or the broken connection counts as a change of the destination plug.
    propagateChange(destination, destinationPath, false);
    return MS::kSuccess;
}

}  // namespace host
