// Commands on the scene as a whole: objExists, ls, rename, nodeType, listConnections,
// select, currentUnit and refresh; and the naming helpers the built-in commands share.
#include "commands/Command.h"
#include "commands/Selection.h"
#include "dag/Dag.h"
#include "graph/Graph.h"

#include <maya/MAngle.h>
#include <maya/MArgDatabase.h>
#include <maya/MDistance.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <algorithm>
#include <utility>

namespace host {

// ---------------------------------------------------------------------------------------
// Shared helpers.

MStatus ModifierCommand::undoIt() { return modifier_.undoIt(); }
MStatus ModifierCommand::redoIt() { return modifier_.doIt(); }

// Applies every change queued on modifier_; if any step fails, the part already applied is undone,
// so a failed command leaves the scene as it was and returns the failing status. undoIt and redoIt
// then replay this same modifier.
MStatus ModifierCommand::commit()
{
    MStatus status = modifier_.doIt();
    if (!status) modifier_.undoIt();
    return status;
}

// Returns a node only when the name resolves to exactly one node. For zero or several matches it
// prints the message unmatchedName builds from the count and returns null, so callers only need to
// return kInvalidParameter.
std::shared_ptr<NodeImpl> requireNode(const std::string& name)
{
    std::vector<std::shared_ptr<NodeImpl>> nodes = findNodes(name);
    if (nodes.size() == 1) return nodes[0];
    MGlobal::displayError(MString(unmatchedName(name, nodes.size())));
    return nullptr;
}

std::string commandNodeName(NodeImpl& node, bool fullPath)
{
    // Non-DAG nodes have no path and always use their plain name.
    if (!isDagNode(node)) return node.name;
    return fullPath ? dagFullPathName(node) : dagPartialPathName(node);
}

bool isIntermediateObject(NodeImpl& node)
{
    // A non-DAG node is never intermediate; for a DAG node the answer is read from the
    // intermediateObject plug on that node.
    return isDagNode(node) && MPlug(node.object(), dagAttributes().intermediateObject).asBool();
}

// Builds "node.attr[i]" text for a plug. The parts are the array attributes along the attribute's
// chain plus the last attribute, joined by dots, with the node named by its partial path.
std::string commandPlugName(NodeImpl& node, const PlugPath& path)
{
    std::string name;
    size_t index = 0;
    std::vector<const AttributeImpl*> chain = path.attr->chain();
    for (size_t i = 0; i < chain.size(); ++i) {
        const AttributeImpl* a = chain[i];
        const bool last = i + 1 == chain.size();
        // Non-array compound parents add nothing to the name; the last attribute is always kept
        // even when it is no array.
        if (!a->array && !last) continue;
        if (!name.empty()) name += ".";
        name += a->longName;
        if (a->array) {
            // index counts only array attributes, since each array uses the next entry of
            // path.indices. A missing or negative index drops the brackets. Example: chain a
            // (array), b (plain compound), c with indices {3} gives "a[3].c".
            const int logical = index < path.indices.size() ? path.indices[index] : -1;
            ++index;
            if (logical >= 0) name += "[" + std::to_string(logical) + "]";
        }
    }
    return commandNodeName(node, false) + "." + name;
}

namespace {

// The host type names of the node kinds (the types a node of a kind also is).
const char* kindTypeName(MFn::Type type)
{
    // Only these kinds have a host type name; every other kind gives null and is skipped by
    // inheritedTypes.
    switch (type) {
    case MFn::kDagNode: return "dagNode";
    case MFn::kTransform: return "transform";
    case MFn::kJoint: return "joint";
    case MFn::kConstraint: return "constraint";
    case MFn::kShape: return "shape";
    case MFn::kLocator: return "locator";
    case MFn::kMesh: return "mesh";
    case MFn::kGeometryFilt: return "geometryFilter";
    case MFn::kWeightGeometryFilt: return "weightGeometryFilter";
    default: return nullptr;
    }
}

}  // namespace

// Walks from the class's apiType up through MFn::parentType until kInvalid. Each named kind is
// inserted at the front, so the list runs from most general to most specific.
std::vector<std::string> inheritedTypes(const NodeImpl& node)
{
    std::vector<std::string> types;
    for (MFn::Type t = node.cls->apiType; t != MFn::kInvalid; t = MFn::parentType(t)) {
        if (const char* name = kindTypeName(t)) types.insert(types.begin(), name);
    }
    // The class's own type name ends the list unless the walk already put it last. For example, a
    // walk giving "dagNode", "shape", "mesh" for a "mesh" class gets no second "mesh", while a
    // plug-in class whose name is not in the table gets it appended.
    if (types.empty() || types.back() != node.cls->typeName) types.push_back(node.cls->typeName);
    return types;
}

bool isOfType(const NodeImpl& node, const std::string& type)
{
    // Exact, case-sensitive match against the whole inherited list, so "dagNode" matches any node
    // whose kind walk reaches kDagNode.
    const std::vector<std::string> types = inheritedTypes(node);
    return std::find(types.begin(), types.end(), type) != types.end();
}

// '?' matches any one character and '*' any run, including an empty one. The pattern must cover
// the whole text, not just part of it.
bool matchesWildcard(const std::string& pattern, const std::string& text)
{
    // Iterative glob match with backtracking to the last "*".
    size_t p = 0, t = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Records where the star is and the text position it starts from, first trying to let
            // it match nothing.
            star = p++;
            resume = t;
        } else if (star != std::string::npos) {
            // On a mismatch after a star, the star takes one more text character and matching
            // resumes just after it. Example: "a*c" against "abc": 'a' matches, '*' is recorded,
            // 'c' fails on 'b', the star takes 'b', then 'c' matches.
            p = star + 1;
            t = ++resume;
        } else {
            // A mismatch before any star cannot be recovered.
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Only trailing stars may be left over in the pattern; they match the empty end of the text.
    return p == pattern.size();
}

std::vector<std::shared_ptr<NodeImpl>> nodesMatching(const std::string& pattern)
{
    // A name without wildcards uses the ordinary lookup, so it can still resolve partial paths
    // exactly.
    if (pattern.find_first_of("*?") == std::string::npos) return findNodes(pattern);
    // A partial path pattern ("a|b*") matches the end of a full path, as a partial path does.
    const bool path = pattern.find('|') != std::string::npos;
    // A pattern that starts with '|' is absolute and must match the full path from the root.
    // Otherwise "*|" is prefixed, so "a|b*" matches "|root|a|bx".
    const std::string wanted = path && pattern[0] != '|' ? "*|" + pattern : pattern;
    std::vector<std::shared_ptr<NodeImpl>> nodes;
    for (const auto& node : allNodes()) {
        // Patterns without '|' are compared with the node's plain name only, never with a path.
        std::string name = path ? commandNodeName(*node, true) : node->name;
        if (matchesWildcard(wanted, name)) nodes.push_back(node);
    }
    return nodes;
}

}  // namespace host

using host::NodeImpl;

namespace {

void fail(const std::string& command, const std::string& message)
{
    // Errors are prefixed with the command name, as in "rename: Invalid name 'x'".
    MGlobal::displayError(MString(command + ": " + message));
}

MStatus parse(const MSyntax& syntax, const MArgList& args, MArgDatabase& db, MStringArray& objects)
{
    MStatus status;
    // The objects are read only when parsing succeeds. A failing status is returned as is, so
    // callers can return it directly.
    db = MArgDatabase(syntax, args, &status);
    if (status) db.getObjects(objects);
    return status;
}

bool flagOn(const MArgDatabase& db, const char* flag, bool fallback)
{
    // An absent flag gives the fallback. A present flag gives its boolean argument, or the
    // fallback if that argument cannot be read.
    if (!db.isFlagSet(flag)) return fallback;
    bool value = fallback;
    db.getFlagArgument(flag, 0, value);
    return value;
}

// ---------------------------------------------------------------------------------------

class ObjExistsCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new ObjExistsCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.setObjectType(MSyntax::kStringObjects, 1, 1);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        const std::string name = objects[0].str();
        bool exists = false;
        // A name with a dot is taken as a plug and exists only if it resolves to a node and
        // attribute path.
        if (name.find('.') != std::string::npos) {
            std::shared_ptr<NodeImpl> node;
            host::PlugPath path;
            exists = static_cast<bool>(host::resolvePlug(name, node, path));
        } else {
            // Unlike requireNode, a name that matches several nodes still counts as existing.
            exists = !host::findNodes(name).empty();
        }
        // The result is always a boolean; a missing object is not an error.
        setResult(exists);
        return MS::kSuccess;
    }
};

class LsCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new LsCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-typ", "-type", MSyntax::kString);
        syntax.makeFlagMultiUse("-type");
        syntax.addFlag("-sl", "-selection");
        syntax.addFlag("-l", "-long");
        syntax.addFlag("-ni", "-noIntermediate");
        syntax.setObjectType(MSyntax::kStringObjects, 0, 100000);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        std::vector<std::shared_ptr<NodeImpl>> nodes;
        // Keeps first-seen order and drops repeats, since several patterns can match the same
        // node.
        auto add = [&nodes](const std::shared_ptr<NodeImpl>& node) {
            if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
        };
        // With objects given, the result is the union of every pattern's matches, in argument
        // order.
        if (objects.length() > 0) {
            // Names that match nothing are left out, as the host's ls does.
            for (unsigned int i = 0; i < objects.length(); ++i) {
                for (const auto& node : host::nodesMatching(objects[i].str())) add(node);
            }
        } else if (!db.isFlagSet("-selection")) {
            // No objects and no -sl lists every node.
            for (const auto& node : host::allNodes()) add(node);
        }
        if (db.isFlagSet("-selection")) {
            std::vector<std::shared_ptr<NodeImpl>> selected = host::activeSelection();
            if (objects.length() > 0) {
                std::vector<std::shared_ptr<NodeImpl>> named;
                // With both objects and -sl, the named nodes are moved aside and the result
                // becomes their intersection with the selection, ordered as selected.
                named.swap(nodes);
                for (const auto& node : selected) {
                    if (std::find(named.begin(), named.end(), node) != named.end()) add(node);
                }
            } else {
                for (const auto& node : selected) add(node);
            }
        }
        std::vector<std::string> types;
        // -type can be given several times. A node is kept when it matches any one of them; with
        // no -type, every node passes.
        for (unsigned int use = 0; use < db.numberOfFlagUses("-type"); ++use) {
            MArgList list;
            db.getFlagArgumentList("-type", use, list);
            types.push_back(list.asString(0).str());
        }
        const bool full = db.isFlagSet("-long");
        const bool noIntermediate = db.isFlagSet("-noIntermediate");
        MStringArray result;
        for (const auto& node : nodes) {
            // -ni drops intermediate DAG objects before the type test.
            if (noIntermediate && host::isIntermediateObject(*node)) continue;
            bool typed = types.empty();
            for (const auto& type : types) typed = typed || host::isOfType(*node, type);
            if (typed) result.append(MString(host::commandNodeName(*node, full)));
        }
        setResult(result);
        return MS::kSuccess;
    }
};

class RenameCommand : public host::ModifierCommand {
public:
    static MPxCommand* creator() { return new RenameCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.setObjectType(MSyntax::kStringObjects, 1, 2);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        std::shared_ptr<NodeImpl> node;
        // Two objects mean "old new". One object is only the new name and applies to the first
        // selected node.
        if (objects.length() == 2) {
            node = host::requireNode(objects[0].str());
            if (!node) return MS::kInvalidParameter;
        } else {
            std::vector<std::shared_ptr<NodeImpl>> selected = host::activeSelection();
            if (selected.empty()) {
                fail("rename", "Select an object to rename or name it");
                return MS::kInvalidParameter;
            }
            node = selected.front();
        }
        // The new name is always the last object, whichever form was used.
        const std::string wanted = objects[objects.length() - 1].str();
        if (!host::isValidNodeName(wanted)) {
            fail("rename", "Invalid name '" + wanted + "'");
            return MS::kInvalidParameter;
        }
        // The rename goes through the modifier, so undo restores the old name and a failed rename
        // is rolled back by commit.
        modifier_.renameNode(node->object(), MString(wanted));
        status = commit();
        if (!status) {
            fail("rename", status.errorString().str());
            return status;
        }
        // The result is read back from the node after the rename, as a partial path for DAG nodes.
        setResult(MString(host::commandNodeName(*node, false)));
        return MS::kSuccess;
    }
};

class NodeTypeCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new NodeTypeCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-i", "-inherited");
        syntax.addFlag("-api", "-apiType");
        syntax.setObjectType(MSyntax::kStringObjects, 1, 1);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        std::string name = objects[0].str();
        // A plug names its node.
        std::shared_ptr<NodeImpl> node = host::requireNode(name.substr(0, name.find('.')));
        if (!node) return MS::kInvalidParameter;
        // -apiType takes precedence when both it and -inherited are given.
        if (db.isFlagSet("-apiType")) {
            setResult(MString(MFn::typeName(node->cls->apiType)));
        } else if (db.isFlagSet("-inherited")) {
            MStringArray types;
            for (const auto& type : host::inheritedTypes(*node)) types.append(MString(type));
            setResult(types);
        } else {
            setResult(MString(node->cls->typeName));
        }
        return MS::kSuccess;
    }
};

class ListConnectionsCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new ListConnectionsCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-s", "-source", MSyntax::kBoolean);
        syntax.addFlag("-d", "-destination", MSyntax::kBoolean);
        syntax.addFlag("-p", "-plugs", MSyntax::kBoolean);
        syntax.addFlag("-c", "-connections", MSyntax::kBoolean);
        syntax.addFlag("-sh", "-shapes", MSyntax::kBoolean);
        syntax.addFlag("-t", "-type", MSyntax::kString);
        syntax.setObjectType(MSyntax::kStringObjects, 1, 100000);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        // Sources and destinations both default on, so "-source false" limits the output to
        // destinations.
        const bool sources = flagOn(db, "-source", true);
        const bool destinations = flagOn(db, "-destination", true);
        const bool plugs = flagOn(db, "-plugs", false);
        const bool pairs = flagOn(db, "-connections", false);
        const bool shapes = flagOn(db, "-shapes", false);
        MString type;
        // The type filter applies only when the flag is set and its argument can be read.
        const bool typed = db.isFlagSet("-type") && db.getFlagArgument("-type", 0, type);

        MStringArray result;
        for (unsigned int i = 0; i < objects.length(); ++i) {
            const std::string name = objects[i].str();
            std::shared_ptr<NodeImpl> node;
            host::PlugPath within;
            // For a plug argument, within holds its path, and only connections on that plug or
            // plugs it contains are reported. For a node, within stays null and every connection
            // is reported.
            if (name.find('.') != std::string::npos) {
                status = host::resolvePlug(name, node, within);
                if (!status) {
                    fail("listConnections", status.errorString().str());
                    return status;
                }
            } else {
                node = host::requireNode(name);
                if (!node) return MS::kInvalidParameter;
            }
            // own is the plug path on the queried node; other and otherPath are the far end of the
            // connection.
            auto report = [&](const host::PlugPath& own, const std::shared_ptr<NodeImpl>& other, const host::PlugPath& otherPath) {
                // Skips connections whose far node has expired or is no longer in the scene.
                if (!other || !other->inScene) return;
                if (!within.isNull() && !within.contains(own)) return;
                // A shape is reported as its transform unless shapes are asked for.
                std::shared_ptr<NodeImpl> shown = other;
                // A shape with no DAG parent is reported as itself. With -plugs, the far end is
                // always named by its plug, never swapped.
                if (!plugs && !shapes && host::isShapeNode(*other)) {
                    if (std::shared_ptr<NodeImpl> parent = host::dagParent(*other)) shown = parent;
                }
                // The type filter tests the node actually reported, so after a swap it tests the
                // transform.
                if (typed && !host::isOfType(*shown, type.str())) return;
                // With -connections, each item is preceded by the queried node's own plug, so the
                // result alternates own plug, far end.
                if (pairs) result.append(MString(host::commandPlugName(*node, own)));
                result.append(MString(plugs ? host::commandPlugName(*other, otherPath) : host::commandNodeName(*shown, false)));
            };
            if (sources) {
                // For incoming connections this node is the destination, so its own side is
                // destinationPath. Results for all objects are appended in order, without removing
                // repeats.
                for (const auto& c : node->incoming) report(c->destinationPath, c->source.lock(), c->sourcePath);
            }
            if (destinations) {
                for (const auto& c : node->outgoing) report(c->sourcePath, c->destination.lock(), c->destinationPath);
            }
        }
        setResult(result);
        return MS::kSuccess;
    }
};

class SelectCommand : public host::ModifierCommand {
public:
    static MPxCommand* creator() { return new SelectCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-r", "-replace");
        syntax.addFlag("-add", "-add");
        syntax.addFlag("-d", "-deselect");
        syntax.addFlag("-cl", "-clear");
        syntax.setObjectType(MSyntax::kStringObjects, 0, 100000);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        std::vector<std::shared_ptr<NodeImpl>> named;
        for (unsigned int i = 0; i < objects.length(); ++i) {
            // A pattern selects every match; a name must match exactly one node.
            const std::string name = objects[i].str();
            std::vector<std::shared_ptr<NodeImpl>> nodes = host::nodesMatching(name);
            // A wildcard pattern may select many nodes but must match at least one; a plain name
            // must match exactly one. Any bad name stops the command before the selection changes.
            if (nodes.empty() || (nodes.size() > 1 && name.find_first_of("*?") == std::string::npos)) {
                MGlobal::displayError(MString(host::unmatchedName(name, nodes.size())));
                return MS::kInvalidParameter;
            }
            named.insert(named.end(), nodes.begin(), nodes.end());
        }
        std::vector<std::shared_ptr<NodeImpl>> selection;
        // Flags are checked in order: -clear, then -add, then -deselect, and otherwise replace.
        // -clear leaves the new selection empty.
        if (db.isFlagSet("-clear")) {
            if (objects.length() > 0) {
                fail("select", "-clear takes no objects");
                return MS::kInvalidParameter;
            }
        } else if (db.isFlagSet("-add")) {
            selection = host::activeSelection();
            // Repeats are allowed here because setActiveSelection keeps only the first occurrence
            // of each node.
            selection.insert(selection.end(), named.begin(), named.end());
        } else if (db.isFlagSet("-deselect")) {
            for (const auto& node : host::activeSelection()) {
                if (std::find(named.begin(), named.end(), node) == named.end()) selection.push_back(node);
            }
        } else {
            selection = named;
        }
        // The change is queued on the modifier, so undo restores the selection that was replaced.
        host::queueSelection(modifier_, selection);
        return commit();
    }
};

// Angle units by the names the command takes, and the name a query gives.
struct UnitName {
    // names[0] is the short name, used both for query results and as the result of a set. unit
    // holds an MAngle or MDistance enum value, depending on the table.
    const char* names[3];
    int unit;
};

const UnitName kAngleUnits[] = {
    {{"deg", "degree", "degrees"}, MAngle::kDegrees},
    {{"rad", "radian", "radians"}, MAngle::kRadians},
};

const UnitName kLinearUnits[] = {
    {{"cm", "centimeter", "centimeters"}, MDistance::kCentimeters},
    {{"mm", "millimeter", "millimeters"}, MDistance::kMillimeters},
    {{"m", "meter", "meters"}, MDistance::kMeters},
    {{"km", "kilometer", "kilometers"}, MDistance::kKilometers},
    {{"in", "inch", "inches"}, MDistance::kInches},
    {{"ft", "foot", "feet"}, MDistance::kFeet},
    {{"yd", "yard", "yards"}, MDistance::kYards},
    {{"mi", "mile", "miles"}, MDistance::kMiles},
};

template <size_t N>
const UnitName* unitNamed(const UnitName (&units)[N], const std::string& text)
{
    // Case-sensitive match against any of the three spellings; for example, "degrees" finds the
    // degree entry.
    for (const UnitName& u : units) {
        for (const char* name : u.names) {
            if (text == name) return &u;
        }
    }
    return nullptr;
}

template <size_t N>
const char* unitShortName(const UnitName (&units)[N], int unit)
{
    for (const UnitName& u : units) {
        if (u.unit == unit) return u.names[0];
    }
    // A current unit missing from the table is reported as an empty string.
    return "";
}

class CurrentUnitCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new CurrentUnitCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.enableQuery();
        syntax.addFlag("-a", "-angle", MSyntax::kString);
        syntax.addFlag("-l", "-linear", MSyntax::kString);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        const bool angle = db.isFlagSet("-angle");
        const bool linear = db.isFlagSet("-linear");
        // Exactly one of -angle and -linear must be given, both when setting and when querying.
        if (angle == linear) {
            fail("currentUnit", "Give one of -angle and -linear");
            return MS::kInvalidParameter;
        }
        if (db.isQuery()) {
            setResult(MString(angle ? unitShortName(kAngleUnits, MAngle::uiUnit())
                                    : unitShortName(kLinearUnits, MDistance::uiUnit())));
            return MS::kSuccess;
        }
        // Only the flag that was set is read; its argument is looked up in the matching table.
        const std::string text = db.flagArgumentString(angle ? "-angle" : "-linear", 0).str();
        const UnitName* unit = angle ? unitNamed(kAngleUnits, text) : unitNamed(kLinearUnits, text);
        if (!unit) {
            fail("currentUnit", "Invalid " + std::string(angle ? "angular" : "linear") + " unit '" + text + "'");
            return MS::kInvalidParameter;
        }
        if (angle) MAngle::setUIUnit(static_cast<MAngle::Unit>(unit->unit));
        else MDistance::setUIUnit(static_cast<MDistance::Unit>(unit->unit));
        // The result is the short name even when a long spelling was given, so "meters" returns
        // "m".
        setResult(MString(unit->names[0]));
        return MS::kSuccess;
    }
};

// Redraws the views; views here are drawn when a test asks for a frame, so nothing is due.
class RefreshCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new RefreshCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-f", "-force");
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        // Only checks the arguments; -force is accepted and has no effect.
        MStatus status;
        MArgDatabase db(syntax(), args, &status);
        return status;
    }
};

}  // namespace

namespace host {

void registerSceneCommands()
{
    // Each command name is paired with its creator and syntax functions.
    registerBuiltinCommand("objExists", {&ObjExistsCommand::creator, &ObjExistsCommand::newSyntax});
    registerBuiltinCommand("ls", {&LsCommand::creator, &LsCommand::newSyntax});
    registerBuiltinCommand("rename", {&RenameCommand::creator, &RenameCommand::newSyntax});
    registerBuiltinCommand("nodeType", {&NodeTypeCommand::creator, &NodeTypeCommand::newSyntax});
    registerBuiltinCommand("listConnections", {&ListConnectionsCommand::creator, &ListConnectionsCommand::newSyntax});
    registerBuiltinCommand("select", {&SelectCommand::creator, &SelectCommand::newSyntax});
    registerBuiltinCommand("currentUnit", {&CurrentUnitCommand::creator, &CurrentUnitCommand::newSyntax});
    registerBuiltinCommand("refresh", {&RefreshCommand::creator, &RefreshCommand::newSyntax});
}

}  // namespace host
