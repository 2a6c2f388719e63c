// The built-in commands the plug-in and its tests run: createNode, delete, setAttr,
// getAttr, connectAttr, disconnectAttr, removeMultiInstance, undo and redo. Plugs are named
// as in the command language: "node.attribute[3].child".
#include "commands/Command.h"
#include "commands/Selection.h"
#include "dag/Dag.h"
#include "graph/Graph.h"
#include "graph/GraphData.h"

#include <host/Registry.h>
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPxCommand.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace host {
// GraphModifier.cpp: queues a plug write with a value already made.
void queueSetValue(MDGModifier& modifier, const std::shared_ptr<NodeImpl>& node, const PlugPath& path,
                   const std::shared_ptr<Slot>& value);
// GraphModifier.cpp: the plugs connected into a plug (or inside it).
std::vector<std::pair<MPlug, MPlug>> incomingPlugs(NodeImpl& node, const PlugPath& path);
}  // namespace host

using host::AttributeImpl;
using host::AttrKind;
using host::NodeImpl;
using host::PlugPath;
using host::Slot;

namespace {

// Reports a failure the way every command here does, prefixed by the command's name, e.g.
// "setAttr: Invalid flag '-x'"; callers still return their own status afterwards.
void error(const std::string& command, const std::string& message)
{
    MGlobal::displayError(MString((command + ": " + message).c_str()));
}

// Looks among the direct children only, matching the long or the short name; null when none
// matches, which resolvePlug turns into "No object matches name".
std::shared_ptr<AttributeImpl> childNamed(const AttributeImpl& parent, const std::string& name)
{
    for (const auto& c : parent.children) {
        if (c->longName == name || c->shortName == name) return c;
    }
    return nullptr;
}

}  // namespace

// Resolves "node.attr[3].child" to the node and the plug path.
MStatus host::resolvePlug(const std::string& text, std::shared_ptr<NodeImpl>& node, PlugPath& path)
{
    // Only the text before the first dot names the node, so a node name cannot contain a dot,
    // while any number of attribute segments may follow.
    size_t dot = text.find('.');
    if (dot == std::string::npos) return MStatus(MS::kInvalidParameter, "No attribute named in '" + text + "'");
    std::vector<std::shared_ptr<NodeImpl>> nodes = host::findNodes(text.substr(0, dot));
    // Zero matches and several matches are both refused, so a plug must name exactly one node.
    if (nodes.size() != 1) return MStatus(MS::kInvalidParameter, host::unmatchedName(text, nodes.size()));
    node = nodes[0];
    // Example: "pCube1.items[3].weight" gives the segments ("items", 3) and ("weight", -1).
    std::vector<std::pair<std::string, int>> segments;  // name, index (-1 when none)
    std::string rest = text.substr(dot + 1);
    size_t start = 0;
    // The "<=" lets a trailing dot produce a last empty segment, which the empty-segment check
    // refuses; "node." fails the same way.
    while (start <= rest.size()) {
        size_t end = rest.find('.', start);
        std::string segment = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int index = -1;
        size_t bracket = segment.find('[');
        if (bracket != std::string::npos) {
            // An index must close its segment: "items[3]x" is refused.
            if (segment.back() != ']') return MStatus(MS::kInvalidParameter, "Invalid plug name: " + text);
            std::string digits = segment.substr(bracket + 1, segment.size() - bracket - 2);
            // Only plain decimal digits count as an index: "items[]" and "items[-1]" are both
            // invalid.
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
                return MStatus(MS::kInvalidParameter, "Invalid plug name: " + text);
            }
            index = std::atoi(digits.c_str());
            segment = segment.substr(0, bracket);
        }
        if (segment.empty()) return MStatus(MS::kInvalidParameter, "Invalid plug name: " + text);
        segments.emplace_back(segment, index);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // An alias is tried only for one bare word that is not an attribute of the node's class, so a
    // real attribute always wins over an alias with the same name.
    if (segments.size() == 1 && segments[0].second < 0 && !node->cls->findAttribute(segments[0].first)) {
        if (const PlugPath* alias = host::findAlias(*node, segments[0].first)) {
            path = *alias;
            return MS::kSuccess;
        }
    }
    std::shared_ptr<AttributeImpl> attr;
    std::vector<std::pair<const AttributeImpl*, int>> given;
    // Each segment after the first must be a child of the previous segment's attribute; an index
    // on an attribute that is not an array is refused rather than ignored.
    for (const auto& segment : segments) {
        attr = attr ? childNamed(*attr, segment.first) : node->cls->findAttribute(segment.first);
        if (!attr) return MStatus(MS::kInvalidParameter, "No object matches name: " + text);
        if (segment.second >= 0 && !attr->array) {
            return MStatus(MS::kInvalidParameter, "'" + segment.first + "' is not an array attribute");
        }
        given.emplace_back(attr.get(), segment.second);
    }
    path.attr = attr;
    path.indices.clear();
    // The path gets one index per array attribute in the last attribute's chain, not one per
    // segment written; an array whose index was not written gets -1, so "node.items.weight"
    // resolves to an unplaced path that callers refuse.
    for (const AttributeImpl* a : attr->chain()) {
        if (!a->array) continue;
        int index = -1;
        // Matching is by attribute identity; if two segments named the same attribute, the later
        // index would win.
        for (const auto& g : given) {
            if (g.first == a) index = g.second;
        }
        path.indices.push_back(index);
    }
    return MS::kSuccess;
}

namespace {

using host::resolvePlug;

// The name getAttr -type reports; for typed and generic attributes the data actually held by the
// slot, when one is given, decides before the declared data type.
std::string typeName(const AttributeImpl& a, const Slot* slot)
{
    switch (a.kind) {
    case AttrKind::Numeric:
        // A numeric compound is named by its base type and child count: k3Float with three
        // children gives "float3", k2Double gives "double2".
        if (!a.children.empty()) {
            bool floats = a.numericType == MFnNumericData::k2Float || a.numericType == MFnNumericData::k3Float;
            return (floats ? "float" : "double") + std::to_string(a.children.size());
        }
        switch (a.numericType) {
        case MFnNumericData::kBoolean: return "bool";
        case MFnNumericData::kByte:
        case MFnNumericData::kChar: return "byte";
        case MFnNumericData::kShort: return "short";
        case MFnNumericData::kLong: return "long";
        case MFnNumericData::kInt64: return "int64";
        case MFnNumericData::kFloat: return "float";
        default: return "double";
        }
    case AttrKind::Unit:
        return a.unitType == MFnUnitAttribute::kDistance ? "doubleLinear"
               : a.unitType == MFnUnitAttribute::kAngle  ? "doubleAngle"
                                                         : "time";
    case AttrKind::Enum: return "enum";
    case AttrKind::Matrix: return "matrix";
    case AttrKind::Compound: return "TdataCompound";
    case AttrKind::Message: return "message";
    case AttrKind::Typed:
    case AttrKind::Generic: {
        // Plug-in data reports its own type's name, or an empty string when it holds no value.
        auto* data = slot ? dynamic_cast<host::DataImpl*>(slot->value.data.impl().get()) : nullptr;
        MFnData::Type t = data ? data->dataType() : a.dataType;
        if (auto* plugin = data ? dynamic_cast<host::PluginDataImpl*>(data) : nullptr) {
            return plugin->value ? plugin->value->name().str() : std::string();
        }
        switch (t) {
        case MFnData::kString: return "string";
        case MFnData::kDoubleArray: return "doubleArray";
        case MFnData::kMatrix: return "matrix";
        case MFnData::kMesh: return "mesh";
        case MFnData::kNurbsCurve: return "nurbsCurve";
        case MFnData::kNurbsSurface: return "nurbsSurface";
        case MFnData::kLattice: return "lattice";
        case MFnData::kPlugin: {
            // With no data in the slot, a plug-in typed attribute is named through the data type
            // registered for its id; empty when that id is not registered.
            std::shared_ptr<host::DataType> type = host::findDataType(a.pluginTypeId);
            return type ? type->name : std::string();
        }
        default: return std::string();
        }
    }
    }
    // Reached only for a kind the switch does not list.
    return std::string();
}

// Enum and integer numeric types: getAttr reports their values as integers rather than doubles.
bool isIntegral(const AttributeImpl& a)
{
    if (a.kind == AttrKind::Enum) return true;
    if (a.kind != AttrKind::Numeric) return false;
    switch (a.numericType) {
    case MFnNumericData::kBoolean:
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kLong:
    case MFnNumericData::kInt64: return true;
    default: return false;
    }
}

// Appends a value to the result the way getAttr reports it.
MStatus appendValue(const Slot& slot, host::CommandResult& result)
{
    const AttributeImpl& a = *slot.attr;
    using Kind = host::CommandResult::Kind;
    // Collects numbers as ints while every value so far is integral; the first non-integral value
    // moves the ints gathered so far into doubles, and everything after it goes to doubles.
    // Example: 1, 2 then 0.5 gives the doubles 1, 2, 0.5.
    auto numbers = [&result](double v, bool integral) {
        if (integral && result.kind != Kind::Double) {
            result.kind = Kind::Int;
            result.ints.push_back(static_cast<int>(v));
        } else {
            if (result.kind == Kind::Int) {
                for (int i : result.ints) result.doubles.push_back(i);
                result.ints.clear();
            }
            result.kind = Kind::Double;
            result.doubles.push_back(v);
        }
    };
    // Every element of an array is appended into the one result, in the order the elements
    // container yields them, and the result is marked as an array even with one element.
    if (slot.isArray) {
        result.isArray = true;
        for (const auto& e : slot.elements) {
            MStatus s = appendValue(*e.second, result);
            if (!s) return s;
        }
        return MS::kSuccess;
    }
    // Angles and distances go out in UI units.
    if (a.isScalar()) {
        // A single number is converted from the internal unit before it is stored, so an angle
        // kept in radians comes out in the UI's angle unit.
        numbers(host::valueToUI(a, slot.value.number), isIntegral(a));
        return MS::kSuccess;
    }
    if (a.kind == AttrKind::Numeric && !a.children.empty()) {
        result.isArray = true;
        // Children of a numeric compound always go in as doubles, so even an integer compound
        // reports doubles.
        for (const auto& c : slot.children) numbers(host::valueToUI(*c->attr, c->value.number), false);
        return MS::kSuccess;
    }
    if (a.kind == AttrKind::Matrix) {
        result.isArray = true;
        // Row by row: element (r, c) is pushed at position 4r + c, the same order in which setAttr
        // reads sixteen values.
        for (unsigned int r = 0; r < 4; ++r) {
            for (unsigned int c = 0; c < 4; ++c) numbers(slot.value.matrix(r, c), false);
        }
        return MS::kSuccess;
    }
    if (auto* text = dynamic_cast<host::StringDataImpl*>(slot.value.data.impl().get())) {
        result.kind = Kind::String;
        result.strings.push_back(text->text);
        return MS::kSuccess;
    }
    if (auto* array = dynamic_cast<host::DoubleArrayDataImpl*>(slot.value.data.impl().get())) {
        result.isArray = true;
        result.kind = Kind::Double;
        for (unsigned int i = 0; i < array->values.length(); ++i) result.doubles.push_back(array->values[i]);
        return MS::kSuccess;
    }
    if (auto* matrix = dynamic_cast<host::MatrixDataImpl*>(slot.value.data.impl().get())) {
        result.isArray = true;
        for (unsigned int r = 0; r < 4; ++r) {
            for (unsigned int c = 0; c < 4; ++c) numbers(matrix->matrix(r, c), false);
        }
        return MS::kSuccess;
    }
    // A compound that is not numeric has no single value to report.
    if (a.kind == AttrKind::Compound) return MStatus(MS::kInvalidParameter, "cannot read a compound as one value");
    // A typed attribute with no data yet appends nothing and still succeeds, so getAttr reports an
    // empty result.
    if (a.kind == AttrKind::Typed && slot.value.data.isNull()) return MS::kSuccess;
    return MStatus(MS::kNotImplemented, "the value's data type cannot be shown");
}

// Turns the collected values into the command result: one value not marked as an array becomes a
// scalar, anything else an array of the result's kind; a result of none of the three kinds leaves
// the result cleared.
void setResultFrom(const host::CommandResult& result)
{
    using Kind = host::CommandResult::Kind;
    MPxCommand::clearResult();
    if (!result.isArray) {
        // Only a lone value flagged isBool is reported as a bool; in getAttr that holds only for a
        // single boolean attribute.
        if (result.kind == Kind::Int && result.ints.size() == 1 && result.isBool) return MPxCommand::setResult(result.ints[0] != 0);
        if (result.kind == Kind::Int && result.ints.size() == 1) return MPxCommand::setResult(result.ints[0]);
        if (result.kind == Kind::Double && result.doubles.size() == 1) return MPxCommand::setResult(result.doubles[0]);
        if (result.kind == Kind::String && result.strings.size() == 1) return MPxCommand::setResult(MString(result.strings[0]));
    }
    if (result.kind == Kind::Int) {
        MIntArray values;
        for (int v : result.ints) values.append(v);
        MPxCommand::setResult(values);
    } else if (result.kind == Kind::Double) {
        MDoubleArray values;
        for (double v : result.doubles) values.append(v);
        MPxCommand::setResult(values);
    } else if (result.kind == Kind::String) {
        MStringArray values;
        for (const auto& v : result.strings) values.append(MString(v));
        MPxCommand::setResult(values);
    }
}

// A word is a flag only when it is unquoted and its dash is followed by a letter, so "-5" and
// "-0.5" pass as negative values and a quoted "-name" passes as text.
bool isFlag(const MArgList& args, unsigned int i)
{
    if (args.isQuoted(i)) return false;
    std::string t = args.asString(i).str();
    return t.size() >= 2 && t[0] == '-' && std::isalpha(static_cast<unsigned char>(t[1]));
}

// Example: flagIs("-n", "n", "name") and flagIs("-name", "n", "name") both hold; no other
// abbreviation does.
bool flagIs(const std::string& text, const char* shortName, const char* longName)
{
    return text == std::string("-") + shortName || text == std::string("-") + longName;
}

using host::ModifierCommand;

// ---------------------------------------------------------------------------------------

class CreateNodeCommand : public ModifierCommand {
    // Set while reading -skipSelect; the creation then leaves the selection as it was.
    bool skipSelect_ = false;

public:
    static MPxCommand* creator() { return new CreateNodeCommand; }
    MStatus doIt(const MArgList& args) override
    {
        std::string type, name, parentName;
        for (unsigned int i = 0; i < args.length(); ++i) {
            std::string t = args.asString(i).str();
            // A value flag at the end of the arguments fails the length test and falls through to
            // the invalid-flag branch, so "createNode transform -n" reports "Invalid flag '-n'".
            if (isFlag(args, i) && flagIs(t, "n", "name") && i + 1 < args.length()) {
                name = args.asString(++i).str();
            } else if (isFlag(args, i) && flagIs(t, "p", "parent") && i + 1 < args.length()) {
                parentName = args.asString(++i).str();
            } else if (isFlag(args, i) && flagIs(t, "ss", "skipSelect")) {
                skipSelect_ = true;
            } else if (isFlag(args, i)) {
                error("createNode", "Invalid flag '" + t + "'");
                return MS::kInvalidParameter;
            } else if (type.empty()) {
                type = t;
            } else {
                error("createNode", "Too many arguments");
                return MS::kInvalidParameter;
            }
        }
        if (type.empty()) {
            error("createNode", "A node type is needed");
            return MS::kInvalidParameter;
        }
        // The name is checked before anything is queued, so a bad name leaves the modifier empty.
        if (!name.empty() && !host::isValidNodeName(name)) {
            error("createNode", "Invalid name '" + name + "'");
            return MS::kInvalidParameter;
        }
        MStatus status;
        std::shared_ptr<host::NodeClass> cls = host::findClass(type);
        MObject node;
        // A type with no registered class takes the dependency-node branch, where the modifier's
        // failure yields "Unknown object type".
        if (cls && MFn::isA(cls->apiType, MFn::kDagNode)) {
            // A DAG node goes below its parent; a shape without one below a new transform.
            MObject parent;
            if (!parentName.empty()) {
                std::vector<std::shared_ptr<NodeImpl>> parents = host::findNodes(parentName);
                if (parents.size() != 1) {
                    error("createNode", host::unmatchedName(parentName, parents.size()));
                    return MS::kInvalidParameter;
                }
                parent = parents[0]->object();
            } else if (MFn::isA(cls->apiType, MFn::kShape)) {
                // If the transform cannot be made, the shape is not attempted, since the next call
                // runs only on success.
                parent = modifier_.createNode(MString("transform"), MObject::kNullObj, &status);
            }
            // status still holds its default success when no transform was needed.
            if (status) node = modifier_.createNode(MString(type), parent, &status);
            if (!status) {
                error("createNode", status.errorString().str());
                return status;
            }
        } else {
            if (!parentName.empty()) {
                error("createNode", "Only DAG nodes have a parent");
                return MS::kInvalidParameter;
            }
            // The qualified call reaches MDGModifier's createNode, which takes no parent, for a
            // node outside the DAG.
            node = modifier_.MDGModifier::createNode(MString(type), &status);
        }
        // Only a failure from the non-DAG branch is still unreported here; DAG failures have
        // returned above.
        if (!status) {
            error("createNode", "Unknown object type: " + type);
            return status;
        }
        // The name goes on the created node itself; for a shape, the new transform above it keeps
        // its own name.
        if (!name.empty()) modifier_.renameNode(node, MString(name));
        // The new node becomes the selection (undone with the creation).
        if (!skipSelect_) host::queueSelection(modifier_, {host::nodeOf(node)});
        status = commit();
        if (!status) {
            error("createNode", status.errorString().str());
            return status;
        }
        // Reports the partial path, the shortest one that names the new node alone, rather than
        // the full path.
        setResult(MString(host::commandNodeName(*host::nodeOf(node), false)));
        return MS::kSuccess;
    }
};

class DeleteCommand : public ModifierCommand {
public:
    static MPxCommand* creator() { return new DeleteCommand; }
    MStatus doIt(const MArgList& args) override
    {
        // Each argument must name exactly one node: a name several nodes share, or a pattern
        // matching several, is refused before anything is queued.
        if (args.length() == 0) {
            error("delete", "No objects given");
            return MS::kInvalidParameter;
        }
        std::vector<std::shared_ptr<NodeImpl>> nodes;
        for (unsigned int i = 0; i < args.length(); ++i) {
            std::vector<std::shared_ptr<NodeImpl>> named = host::findNodes(args.asString(i).str());
            if (named.size() != 1) {
                error("delete", host::unmatchedName(args.asString(i).str(), named.size()));
                return MS::kInvalidParameter;
            }
            nodes.push_back(named[0]);
        }
        // The history is found while its connections are still there, and deleted after the
        // meshes it fed are gone, so that no deformer passes its input on to a dying mesh.
        const std::vector<std::shared_ptr<NodeImpl>> history = historyOf(nodes);
        // The named nodes go in the first commit; the history nodes are queued and committed only
        // when it succeeds, so a failed first step leaves the history untouched.
        for (const auto& node : nodes) modifier_.deleteNode(node->object());
        MStatus status = commit();
        if (!status) return status;
        for (const auto& node : history) modifier_.deleteNode(node->object());
        return commit();
    }

private:
    using NodeList = std::vector<std::shared_ptr<NodeImpl>>;

    // Compares by identity with a linear scan, done for each connection inspected.
    static bool contains(const NodeList& nodes, const NodeImpl* node)
    {
        return std::any_of(nodes.begin(), nodes.end(), [node](const auto& n) { return n.get() == node; });
    }

    // A node that may go with what it feeds: a dependency node (creation node, deformer,
    // weight store) or an intermediate shape (a deformer's original geometry).
    static bool isHistoryKind(NodeImpl& node)
    {
        // Default nodes and nodes outside the scene are never taken, whatever they feed; every
        // other non-DAG node qualifies, and among DAG nodes only intermediate shapes do.
        if (node.isDefault || !node.inScene) return false;
        if (!host::isDagNode(node)) return true;
        return host::isShapeNode(node) && host::isIntermediateObject(node);
    }

    // The nodes upstream of the meshes being deleted (named or below a named node) whose
    // every outgoing connection leads into what is being deleted.
    static NodeList historyOf(const NodeList& named)
    {
        // Phase one gathers the named nodes and all their DAG descendants, so deleting a transform
        // also counts the shapes below it as doomed.
        NodeList doomed;
        std::vector<NodeImpl*> stack;
        for (const auto& node : named) stack.push_back(node.get());
        while (!stack.empty()) {
            NodeImpl* node = stack.back();
            stack.pop_back();
            // A node reached twice, e.g. below two named ancestors, is counted once.
            if (contains(doomed, node)) continue;
            doomed.push_back(node->shared_from_this());
            if (host::isDagNode(*node)) {
                for (const auto& child : host::dagChildren(*node)) stack.push_back(child.get());
            }
        }
        NodeList history;
        std::vector<NodeImpl*> fed;  // meshes and history nodes whose sources are looked at
        for (const auto& node : doomed) {
            // Only meshes start the search; a doomed transform or curve does not pull in its own
            // sources.
            if (MFn::isA(node->cls->apiType, MFn::kMesh)) fed.push_back(node.get());
        }
        while (!fed.empty()) {
            NodeImpl* node = fed.back();
            fed.pop_back();
            // Example: a mesh is fed by a deformer whose input is an intermediate shape. The
            // deformer feeds only the mesh, so it joins; its sources are then looked at, and the
            // intermediate shape, feeding only the deformer, joins too. A deformer that also
            // drives a surviving mesh is kept, with everything above it.
            for (const auto& connection : node->incoming) {
                std::shared_ptr<NodeImpl> source = connection->source.lock();
                if (!source || contains(doomed, source.get()) || !isHistoryKind(*source)) continue;
                // A connection whose destination no longer exists counts as leading outside, so
                // its source is kept.
                const bool feedsOnlyDoomed =
                    std::all_of(source->outgoing.begin(), source->outgoing.end(), [&doomed](const auto& out) {
                        std::shared_ptr<NodeImpl> destination = out->destination.lock();
                        return destination && contains(doomed, destination.get());
                    });
                if (!feedsOnlyDoomed) continue;
                // Marking the source doomed before its own sources are examined lets a node
                // further up, whose outputs go into it, count those connections as leading into
                // what is deleted.
                doomed.push_back(source);
                history.push_back(source);
                fed.push_back(source.get());
            }
        }
        return history;
    }
};

class SetAttrCommand : public ModifierCommand {
public:
    static MPxCommand* creator() { return new SetAttrCommand; }
    MStatus doIt(const MArgList& args) override
    {
        // Flags may come anywhere; the first word that is not a flag is the plug and every later
        // one is a value.
        std::string type, plugName;
        std::vector<std::string> values;
        bool quotedValue = false;
        for (unsigned int i = 0; i < args.length(); ++i) {
            std::string t = args.asString(i).str();
            if (isFlag(args, i) && flagIs(t, "typ", "type") && i + 1 < args.length()) {
                type = args.asString(++i).str();
            } else if (isFlag(args, i) && flagIs(t, "l", "lock") && i + 1 < args.length()) {
                const std::string word = args.asString(++i).str();
                // The lock word is parsed into the member so queue can see it; "-lock off" sets
                // lock_ false and lockGiven_ true.
                if (!booleanWord(word, lock_)) {
                    error("setAttr", "Invalid value '" + word + "' for the flag -lock");
                    return MS::kInvalidParameter;
                }
                lockGiven_ = true;
            } else if (isFlag(args, i)) {
                error("setAttr", "Invalid flag '" + t + "'");
                return MS::kInvalidParameter;
            } else if (plugName.empty()) {
                plugName = t;
            } else {
                values.push_back(t);
                // One quoted value marks them all, so the string check in queue refuses the whole
                // set for any type but string.
                quotedValue = quotedValue || args.isQuoted(i);
            }
        }
        // "a.list[2:5]" sets elements 2 to 5 of an array of single values, one value each, as
        // one step.
        std::string base;
        int first = 0, last = 0;
        // Example: "a.list[2:5]" gives base "a.list", first 2 and last 5, which needs exactly four
        // values; element 4 gets values[2].
        if (elementRange(plugName, base, first, last)) {
            if (first > last) {
                error("setAttr", "Invalid element range in '" + plugName + "'");
                return MS::kInvalidParameter;
            }
            // last - first is not negative here, having passed the check above.
            if (values.size() != static_cast<size_t>(last - first) + 1) {
                error("setAttr", "One value per element of '" + plugName + "' is needed");
                return MS::kInvalidParameter;
            }
            for (int i = first; i <= last; ++i) {
                // All elements are queued into the one modifier and committed once, as a single
                // undo step; a queuing error returns before anything is committed.
                MStatus status = queue(base + "[" + std::to_string(i) + "]", type,
                                       {values[static_cast<size_t>(i - first)]}, quotedValue);
                if (!status) return status;
            }
            return commit();
        }
        // Only the lock changes when no value is given.
        if (values.empty() && lockGiven_) {
            std::shared_ptr<NodeImpl> node;
            PlugPath path;
            MStatus status = resolvePlug(plugName, node, path);
            if (!status) {
                error("setAttr", status.errorString().str());
                return status;
            }
            host::queueLock(modifier_, node, path, lock_);
            return commit();
        }
        MStatus status = queue(plugName, type, values, quotedValue);
        return status ? commit() : status;
    }

private:
    // Kept on the command between doIt and queue, since queue applies the unlock or lock around
    // each plug it sets.
    bool lockGiven_ = false;
    bool lock_ = false;

    // Accepts four spellings each way; any other word returns false and leaves value unchanged.
    static bool booleanWord(const std::string& word, bool& value)
    {
        if (word == "1" || word == "true" || word == "on" || word == "yes") return value = true, true;
        if (word == "0" || word == "false" || word == "off" || word == "no") return value = false, true;
        return false;
    }

    // Splits "plug[first:last]" into "plug" and the two indices; false for any other name.
    static bool elementRange(const std::string& plugName, std::string& base, int& first, int& last)
    {
        // The last bracket is taken, so "a.items[1].list[2:5]" ranges over the inner list with
        // "a.items[1].list" as base; the colon must come after that bracket.
        const size_t open = plugName.rfind('[');
        const size_t colon = plugName.find(':', open == std::string::npos ? 0 : open);
        if (open == std::string::npos || colon == std::string::npos || plugName.back() != ']') return false;
        const std::string from = plugName.substr(open + 1, colon - open - 1);
        // For "x[2:5]", from is "2" and to is "5"; the size - colon - 2 length leaves out the
        // closing bracket.
        const std::string to = plugName.substr(colon + 1, plugName.size() - colon - 2);
        auto digits = [](const std::string& t) {
            // Fewer than ten digits keep the atoi results within int.
            return !t.empty() && t.size() < 10 &&
                   std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        };
        if (!digits(from) || !digits(to)) return false;
        base = plugName.substr(0, open);
        first = std::atoi(from.c_str());
        last = std::atoi(to.c_str());
        return true;
    }

    // Whether a connection drives the plug or a part of it: into the plug itself, into a
    // compound or element above it (which drives each of its children), or into a child or
    // element below it (a compound cannot be set whole while one of its children is driven).
    static bool driven(const NodeImpl& node, const PlugPath& path)
    {
        // Containment is tested both ways: a connection into "n.c" drives its child "n.c.x", and a
        // connection into that child stops "n.c" from being set whole.
        return std::any_of(node.incoming.begin(), node.incoming.end(), [&path](const auto& connection) {
            return connection->destinationPath.contains(path) || path.contains(connection->destinationPath);
        });
    }

    // Adds the setting of one plug to the modifier; reports and returns the failure.
    MStatus queue(const std::string& plugName, const std::string& type, const std::vector<std::string>& values,
                  bool quotedValue)
    {
        std::shared_ptr<NodeImpl> node;
        PlugPath path;
        MStatus status = resolvePlug(plugName, node, path);
        if (!status) {
            error("setAttr", status.errorString().str());
            return status;
        }
        // The path must carry every array index and must not end on the array itself: "n.items" is
        // refused, "n.items[0]" accepted.
        if (!path.isPlaced() || path.isArrayPlug()) {
            error("setAttr", "Set an element of '" + plugName + "', not the whole array");
            return MS::kInvalidParameter;
        }
        // An unlock given with the value comes first, a lock after it.
        if (lockGiven_ && !lock_) host::queueLock(modifier_, node, path, false);
        bool locked = false;
        for (const PlugPath& lock : node->locked) {
            // A lock exactly on this plug that this command is removing is ignored; locks on an
            // ancestor or descendant of the plug still refuse the set.
            const bool unlocking = lock == path && lockGiven_ && !lock_;
            if (!unlocking && (lock.contains(path) || path.contains(lock))) locked = true;
        }
        // Not writable, locked and driven all share one message.
        if (!path.attr->writable || locked || driven(*node, path)) {
            error("setAttr", "The attribute '" + plugName + "' is locked or connected and cannot be modified.");
            return MS::kInvalidParameter;
        }
        // Starts from the plug's current value when it has one, so any part that fill does not
        // write keeps its value.
        std::shared_ptr<Slot> value = host::makeSlot(path.attr, path.isElement());
        if (std::shared_ptr<Slot> current = node->normal.find(path)) host::copySlotValue(*current, *value);
        // A quoted string is text, never a number: only a string attribute takes it.
        if (quotedValue && type != "string") {
            status = MStatus(MS::kInvalidParameter, "A number is needed, not a string");
        }
        // fill runs only when the quoted check passed, so either failure gets the one message
        // below.
        if (status) status = fill(*value, type, values);
        if (!status) {
            error("setAttr", status.errorString().str() + " for '" + plugName + "'");
            return status;
        }
        host::queueSetValue(modifier_, node, path, value);
        // The lock is queued after the value, so the write happens before the plug is locked.
        if (lockGiven_ && lock_) host::queueLock(modifier_, node, path, true);
        return MS::kSuccess;
    }

private:
    // Turns one word into a number; boolean words give 1 or 0, so they can also set numeric
    // attributes.
    static MStatus number(const std::string& text, double& value)
    {
        if (text == "true" || text == "on" || text == "yes") return value = 1.0, MStatus(MS::kSuccess);
        if (text == "false" || text == "off" || text == "no") return value = 0.0, MStatus(MS::kSuccess);
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        // "nan", "inf" and numbers beyond the doubles are refused, as a structured call's are.
        const bool whole = end && *end == '\0' && !text.empty();
        return whole && std::isfinite(value) ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter, "Invalid value '" + text + "'");
    }

    // Refuses a number the attribute's type cannot hold, rather than storing it wrapped
    // (integers) or infinite (floats).
    static MStatus fits(const AttributeImpl& a, double value, const std::string& text)
    {
        // The default bound is the whole double range, so doubles, booleans, unit attributes and
        // unlisted types accept any finite value.
        double low = -std::numeric_limits<double>::max(), high = std::numeric_limits<double>::max();
        const char* type = "double";
        if (a.kind == AttrKind::Enum) {
            // Enums take the range of short, -32768 to 32767.
            low = std::numeric_limits<short>::min(), high = std::numeric_limits<short>::max(), type = "enum";
        } else if (a.kind == AttrKind::Numeric) {
            switch (a.numericType) {
            case MFnNumericData::kByte:
            case MFnNumericData::kChar:
                // Bytes and chars accept -128 to 255, covering both the signed and the unsigned
                // reading.
                low = std::numeric_limits<signed char>::min(), high = std::numeric_limits<unsigned char>::max();
                type = "byte";
                break;
            case MFnNumericData::kShort:
            case MFnNumericData::k2Short:
            case MFnNumericData::k3Short:
                low = std::numeric_limits<short>::min(), high = std::numeric_limits<short>::max(), type = "short";
                break;
            case MFnNumericData::kLong:
            case MFnNumericData::k2Long:
            case MFnNumericData::k3Long:
                low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max(), type = "long";
                break;
            case MFnNumericData::kInt64:
                // Doubles beyond 2^63 cannot be held, the first above the range included.
                low = -9223372036854775808.0, high = 9223372036854774784.0, type = "int64";
                break;
            case MFnNumericData::kFloat:
            case MFnNumericData::k2Float:
            case MFnNumericData::k3Float:
                low = -std::numeric_limits<float>::max(), high = std::numeric_limits<float>::max(), type = "float";
                break;
            default: break;
            }
        }
        // fill calls this after the UI conversion, so the bound applies to the value that would be
        // stored.
        if (value >= low && value <= high) return MS::kSuccess;
        return MStatus(MS::kInvalidParameter,
                       "The value " + text + " is out of range for an attribute of type " + type);
    }

    // Whether a typed or generic attribute holds data of this type.
    static bool takes(const AttributeImpl& a, MFnData::Type type)
    {
        // A typed attribute takes only its own data type, a generic one any type in its accepted
        // list, and other kinds none.
        if (a.kind == AttrKind::Typed) return a.dataType == type;
        if (a.kind != AttrKind::Generic) return false;
        return std::find(a.acceptedData.begin(), a.acceptedData.end(), type) != a.acceptedData.end();
    }

    static MStatus fill(Slot& slot, const std::string& type, const std::vector<std::string>& values)
    {
        const AttributeImpl& a = *slot.attr;
        // Types are tried in order, string, doubleArray, matrix, then plain numbers; a type the
        // attribute does not take fails with a message naming that type.
        if (type == "string") {
            if (!takes(a, MFnData::kString)) return MStatus(MS::kInvalidParameter, "The attribute is not of type string");
            if (values.size() != 1) return MStatus(MS::kInvalidParameter, "One string is needed");
            slot.value.data = MObject(std::make_shared<host::StringDataImpl>(values[0]));
            return MS::kSuccess;
        }
        if (type == "doubleArray") {
            if (!takes(a, MFnData::kDoubleArray)) {
                return MStatus(MS::kInvalidParameter, "The attribute is not of type doubleArray");
            }
            double count = 0.0;
            // The first value is the count: "3 1 2 4" makes a three-element array, while "2 1 2 4"
            // is refused since three values follow.
            if (values.empty() || !number(values[0], count) || count != static_cast<double>(values.size() - 1)) {
                return MStatus(MS::kInvalidParameter, "A count and that many values are needed");
            }
            MDoubleArray array;
            for (size_t i = 1; i < values.size(); ++i) {
                double v = 0.0;
                MStatus s = number(values[i], v);
                if (!s) return s;
                array.append(v);
            }
            slot.value.data = MObject(std::make_shared<host::DoubleArrayDataImpl>(array));
            return MS::kSuccess;
        }
        // "-type matrix" needs a matrix attribute or one taking matrix data; a matrix attribute
        // also accepts sixteen values with no type given.
        if (type == "matrix" && a.kind != AttrKind::Matrix && !takes(a, MFnData::kMatrix)) {
            return MStatus(MS::kInvalidParameter, "The attribute is not of type matrix");
        }
        if (type == "matrix" || a.kind == AttrKind::Matrix) {
            if (values.size() != 16) return MStatus(MS::kInvalidParameter, "Sixteen values are needed");
            MMatrix m;
            for (unsigned int i = 0; i < 16; ++i) {
                double v = 0.0;
                MStatus s = number(values[i], v);
                if (!s) return s;
                // Row-major: the fifth value (i = 4) goes to row 1, column 0.
                m(i / 4, i % 4) = v;
            }
            if (a.kind == AttrKind::Matrix) slot.value.matrix = m;
            else slot.value.data = MObject(std::make_shared<host::MatrixDataImpl>(m));
            return MS::kSuccess;
        }
        // These four names are accepted without checking them against the attribute, whose own
        // kind alone decides how the values are read.
        if (!type.empty() && type != "double" && type != "double3" && type != "float3" && type != "long") {
            return MStatus(MS::kInvalidParameter, "Unsupported data type '" + type + "'");
        }
        // Angles and distances come in UI units.
        if (a.isScalar()) {
            // The value is converted from UI units first, then checked against the range of the
            // attribute's own type.
            if (values.size() != 1) return MStatus(MS::kInvalidParameter, "One value is needed");
            double v = 0.0;
            MStatus s = number(values[0], v);
            if (s) v = host::valueFromUI(a, v);
            if (s) s = fits(a, v, values[0]);
            if (s) slot.value.number = v;
            return s;
        }
        if (a.kind == AttrKind::Numeric && !a.children.empty()) {
            // All children are set at once: a three-child compound takes exactly three values.
            if (values.size() != slot.children.size()) return MStatus(MS::kInvalidParameter, "One value per child is needed");
            for (size_t i = 0; i < values.size(); ++i) {
                double v = 0.0;
                MStatus s = number(values[i], v);
                // Each child is converted with its own unit, so a compound of angles takes angles
                // in UI units.
                if (s) v = host::valueFromUI(*slot.children[i]->attr, v);
                if (s) s = fits(*slot.children[i]->attr, v, values[i]);
                if (!s) return s;
                slot.children[i]->value.number = v;
            }
            return MS::kSuccess;
        }
        // Reached by typed or generic attributes given plain numbers, by message attributes and by
        // non-numeric compounds.
        return MStatus(MS::kInvalidParameter, "This attribute cannot be set from the command line");
    }
};

class GetAttrCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new GetAttrCommand; }
    MStatus doIt(const MArgList& args) override
    {
        // The last word that is not a flag is taken as the plug; with none, resolvePlug fails for
        // lack of a dot.
        bool wantType = false, wantSize = false, wantLock = false, wantIndices = false;
        std::string plugName;
        for (unsigned int i = 0; i < args.length(); ++i) {
            std::string t = args.asString(i).str();
            if (isFlag(args, i) && flagIs(t, "typ", "type")) {
                wantType = true;
            } else if (isFlag(args, i) && flagIs(t, "l", "lock")) {
                wantLock = true;
            } else if (isFlag(args, i) && flagIs(t, "s", "size")) {
                wantSize = true;
            } else if (isFlag(args, i) && flagIs(t, "mi", "multiIndices")) {
                wantIndices = true;
            } else if (isFlag(args, i)) {
                error("getAttr", "Invalid flag '" + t + "'");
                return MS::kInvalidParameter;
            } else {
                plugName = t;
            }
        }
        // At most one query flag may be given; with none, the value is read.
        if (int(wantType) + int(wantSize) + int(wantLock) + int(wantIndices) > 1) {
            error("getAttr", "Flags -type, -size, -lock and -multiIndices cannot be combined");
            return MS::kInvalidParameter;
        }
        std::shared_ptr<NodeImpl> node;
        PlugPath path;
        MStatus status = resolvePlug(plugName, node, path);
        if (!status) {
            error("getAttr", status.errorString().str());
            return status;
        }
        // Every array on the way needs an index, but the path may still end on an array itself,
        // which -size and -multiIndices rely on.
        if (!path.isPlaced()) {
            error("getAttr", "The plug '" + plugName + "' needs the index of every array on its way");
            return MS::kInvalidParameter;
        }
        if (wantLock) {
            // The lock query needs no evaluation and answers as a bool.
            setResult(host::isPlugLocked(*node, path));
            return MS::kSuccess;
        }
        if (wantIndices) {
            if (!path.isArrayPlug()) {
                error("getAttr", "The attribute '" + plugName + "' is not a multi");
                return MS::kInvalidParameter;
            }
            // The logical indices in use, in ascending order.
            host::evaluate(*node, node->normal, path);
            std::shared_ptr<Slot> slot = node->normal.find(path);
            std::vector<int> indices;
            if (slot) {
                for (const auto& element : slot->elements) indices.push_back(element.first);
            }
            // Sorted so the answer does not depend on the order the slot keeps its elements in.
            std::sort(indices.begin(), indices.end());
            MIntArray result;
            for (int index : indices) result.append(index);
            setResult(result);
            return MS::kSuccess;
        }
        if (wantSize) {
            host::evaluate(*node, node->normal, path);
            std::shared_ptr<Slot> slot = node->normal.find(path);
            // A plug that is not an array reports 1.
            setResult(static_cast<int>(slot && slot->isArray ? slot->elements.size() : 1));
            return MS::kSuccess;
        }
        if (wantType) {
            // Asking for the type of an element brings it into being.
            std::shared_ptr<Slot> slot = path.isArrayPlug() ? node->normal.find(path) : host::ensurePlug(*node, path);
            setResult(MString(typeName(*path.attr, slot.get())));
            return MS::kSuccess;
        }
        // Evaluated so driven and computed values are current; a plug with no stored slot reports
        // a fresh slot's default value.
        host::evaluate(*node, node->normal, path);
        std::shared_ptr<Slot> slot = node->normal.find(path);
        if (!slot) slot = host::makeSlot(path.attr, path.isElement());
        host::CommandResult result;
        status = appendValue(*slot, result);
        if (!status) {
            error("getAttr", status.errorString().str());
            return status;
        }
        // Only a single boolean, never an array of them, becomes a bool result.
        result.isBool = !result.isArray && path.attr->kind == AttrKind::Numeric &&
                        path.attr->numericType == MFnNumericData::kBoolean;
        setResultFrom(result);
        return MS::kSuccess;
    }
};

class ConnectAttrCommand : public ModifierCommand {
public:
    // One class serves both commands; connect_ picks what doIt does and which name its messages
    // carry.
    static MPxCommand* creator() { return new ConnectAttrCommand(true); }
    static MPxCommand* disconnectCreator() { return new ConnectAttrCommand(false); }
    explicit ConnectAttrCommand(bool connect) : connect_(connect) {}

    MStatus doIt(const MArgList& args) override
    {
        const char* name = connect_ ? "connectAttr" : "disconnectAttr";
        bool force = false;
        std::vector<std::string> plugs;
        for (unsigned int i = 0; i < args.length(); ++i) {
            std::string t = args.asString(i).str();
            // disconnectAttr reads -force as well, where it has no effect.
            if (isFlag(args, i) && flagIs(t, "f", "force")) {
                force = true;
            } else if (isFlag(args, i)) {
                error(name, "Invalid flag '" + t + "'");
                return MS::kInvalidParameter;
            } else {
                plugs.push_back(t);
            }
        }
        if (plugs.size() != 2) {
            error(name, "Two plugs are needed");
            return MS::kInvalidParameter;
        }
        std::shared_ptr<NodeImpl> source, destination;
        PlugPath sourcePath, destinationPath;
        MStatus status = resolvePlug(plugs[0], source, sourcePath);
        // The destination is resolved only when the source was.
        if (status) status = resolvePlug(plugs[1], destination, destinationPath);
        if (!status) {
            error(name, status.errorString().str());
            return status;
        }
        MPlug sourcePlug = host::makePlug(*source, sourcePath);
        MPlug destinationPlug = host::makePlug(*destination, destinationPath);
        // Making or breaking a connection changes the destination, so a locked one refuses both.
        if (host::touchesLockedPlug(*destination, destinationPath)) {
            error(name, std::string(connect_ ? "Connection" : "Disconnection") + " not made: '" + plugs[0] + "' -> '" +
                            plugs[1] + "'. Destination is locked.");
            return MS::kInvalidParameter;
        }
        if (connect_) {
            if (force) {
                // With -force every connection into the destination or inside it is broken in the
                // same modifier, so the replacement is one step that undo reverses whole.
                for (const auto& existing : host::incomingPlugs(*destination, destinationPath)) {
                    modifier_.disconnect(existing.first, existing.second);
                }
            }
            modifier_.connect(sourcePlug, destinationPlug);
        } else {
            modifier_.disconnect(sourcePlug, destinationPlug);
        }
        // On a failure commit has undone everything it did, including forced disconnections, so
        // the scene is as before.
        status = commit();
        if (!status) {
            error(name, "Cannot " + std::string(connect_ ? "connect " : "disconnect ") + plugs[0] +
                            (connect_ ? " to " : " from ") + plugs[1] + ": " + status.errorString().str());
        }
        return status;
    }

private:
    bool connect_;
};

class RemoveMultiInstanceCommand : public ModifierCommand {
public:
    static MPxCommand* creator() { return new RemoveMultiInstanceCommand; }
    MStatus doIt(const MArgList& args) override
    {
        std::string plugName;
        for (unsigned int i = 0; i < args.length(); ++i) {
            std::string t = args.asString(i).str();
            if (isFlag(args, i) && flagIs(t, "b", "break")) {
                // The value that follows -break is skipped unread.
                ++i;  // connections of the element always go with it
            } else if (isFlag(args, i)) {
                error("removeMultiInstance", "Invalid flag '" + t + "'");
                return MS::kInvalidParameter;
            } else {
                plugName = t;
            }
        }
        std::shared_ptr<NodeImpl> node;
        PlugPath path;
        MStatus status = resolvePlug(plugName, node, path);
        // The plug must be an element with every index given and must already have a slot in the
        // node's normal values; "n.items" or a missing "n.items[9]" is refused.
        if (status && (!path.isElement() || !path.isPlaced() || !node->normal.find(path))) {
            status = MStatus(MS::kInvalidParameter, "No element '" + plugName + "' to remove");
        }
        // The true argument makes the element's connections go with it.
        if (status) status = modifier_.removeMultiInstance(host::makePlug(*node, path), true);
        if (status) status = commit();
        if (!status) error("removeMultiInstance", status.errorString().str());
        return status;
    }
};

class UndoCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new UndoCommand; }
    // Takes one step of the undo queue; neither this command nor redo overrides isUndoable, which
    // MPxCommand leaves false.
    MStatus doIt(const MArgList&) override { return host::undoLast(); }
};

class RedoCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new RedoCommand; }
    MStatus doIt(const MArgList&) override { return host::redoLast(); }
};

// The flags of the commands above, as their syntaxes declare them (the commands read their
// own arguments; the syntax tells callers which flags stand alone).
MSyntax createNodeSyntax()
{
    // createNode's -n and -p each take a string, -ss takes none.
    MSyntax syntax;
    syntax.addFlag("-n", "-name", MSyntax::kString);
    syntax.addFlag("-p", "-parent", MSyntax::kString);
    syntax.addFlag("-ss", "-skipSelect");
    return syntax;
}

MSyntax getAttrSyntax()
{
    MSyntax syntax;
    // getAttr's query flags all stand alone.
    syntax.addFlag("-typ", "-type");
    syntax.addFlag("-s", "-size");
    syntax.addFlag("-l", "-lock");
    syntax.addFlag("-mi", "-multiIndices");
    return syntax;
}

MSyntax setAttrSyntax()
{
    MSyntax syntax;
    syntax.addFlag("-typ", "-type", MSyntax::kString);
    // -lock is declared with a boolean, so callers know the next word is its value.
    syntax.addFlag("-l", "-lock", MSyntax::kBoolean);
    return syntax;
}

MSyntax connectAttrSyntax()
{
    MSyntax syntax;
    syntax.addFlag("-f", "-force");
    return syntax;
}

MSyntax removeMultiInstanceSyntax()
{
    MSyntax syntax;
    // -break is declared with a boolean value, which doIt skips.
    syntax.addFlag("-b", "-break", MSyntax::kBoolean);
    return syntax;
}

}  // namespace

namespace host {

void registerBuiltinCommands()
{
    registerBuiltinCommand("createNode", {&CreateNodeCommand::creator, &createNodeSyntax});
    // delete, disconnectAttr, undo and redo are registered with no syntax.
    registerBuiltinCommand("delete", {&DeleteCommand::creator, nullptr});
    registerBuiltinCommand("setAttr", {&SetAttrCommand::creator, &setAttrSyntax});
    registerBuiltinCommand("getAttr", {&GetAttrCommand::creator, &getAttrSyntax});
    registerBuiltinCommand("connectAttr", {&ConnectAttrCommand::creator, &connectAttrSyntax});
    registerBuiltinCommand("disconnectAttr", {&ConnectAttrCommand::disconnectCreator, nullptr});
    registerBuiltinCommand("removeMultiInstance", {&RemoveMultiInstanceCommand::creator, &removeMultiInstanceSyntax});
    registerBuiltinCommand("undo", {&UndoCommand::creator, nullptr});
    registerBuiltinCommand("redo", {&RedoCommand::creator, nullptr});
    // The commands of the other areas register after these nine.
    registerPluginCommands();
    registerSceneCommands();
    registerDagCommands();
    registerUndoCommands();
}

}  // namespace host
