// Commands on the DAG: listRelatives, duplicate, parent, xform and spaceLocator. Distances and
// angles go in and out in UI units.
#include "commands/Command.h"
#include "commands/Selection.h"
#include "dag/Dag.h"
#include "dag/DagCommand.h"
#include "dag/Mesh.h"
#include "graph/Graph.h"

#include <host/Registry.h>
#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <memory>

namespace host {
// GraphModifier.cpp: queues a plug write with a value already made.
void queueSetValue(MDGModifier& modifier, const std::shared_ptr<NodeImpl>& node, const PlugPath& path,
                   const std::shared_ptr<Slot>& value);
}  // namespace host

using host::NodeImpl;
using host::PlugPath;
using host::Slot;

namespace {

using NodeList = std::vector<std::shared_ptr<NodeImpl>>;

// Prefixes the command name so each error reads like the host's own, for example "parent: '<name>'
// is not a transform".
void fail(const std::string& command, const std::string& message)
{
    MGlobal::displayError(MString(command + ": " + message));
}

// Parses `args` against `syntax` into `db`; `objects` is filled only when parsing succeeds, so
// callers must return on a failed status before reading either.
MStatus parse(const MSyntax& syntax, const MArgList& args, MArgDatabase& db, MStringArray& objects)
{
    MStatus status;
    db = MArgDatabase(syntax, args, &status);
    if (status) db.getObjects(objects);
    return status;
}

// The nodes named, or the selection when none is named; false after an error.
bool namedOrSelected(const MStringArray& objects, NodeList& nodes)
{
    // With no objects named, the active selection is used as it stands, which may be empty;
    // callers that need at least one node check that themselves.
    if (objects.length() == 0) {
        nodes = host::activeSelection();
        return true;
    }
    for (unsigned int i = 0; i < objects.length(); ++i) {
        // Stops at the first name that does not resolve; `nodes` may then hold the nodes resolved
        // before it, but every caller returns at once on false.
        std::shared_ptr<NodeImpl> node = host::requireNode(objects[i].str());
        if (!node) return false;
        nodes.push_back(node);
    }
    return true;
}

// A path to the whole attribute. An array attribute gets one extra index, which copyValues
// overwrites with each element's logical index before writing that element.
PlugPath rootPath(const std::shared_ptr<host::AttributeImpl>& attr)
{
    PlugPath path;
    path.attr = attr;
    if (attr->array) path.indices.push_back(-1);
    return path;
}

// Returns an empty PlugPath (null `attr`) when the node's class has no attribute of that name,
// which queueTriple and tripleOf test before using the path.
PlugPath attributePath(const NodeImpl& node, const char* name)
{
    std::shared_ptr<host::AttributeImpl> attr = node.cls->findAttribute(name);
    return attr ? rootPath(attr) : PlugPath();
}

// ---------------------------------------------------------------------------------------

class ListRelativesCommand : public MPxCommand {
public:
    // Answers the nodes' parents, children or all descendants, filtered by -shapes,
    // -noIntermediate and -type, each relative listed once.
    static MPxCommand* creator() { return new ListRelativesCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-p", "-parent");
        syntax.addFlag("-c", "-children");
        syntax.addFlag("-ad", "-allDescendents");
        syntax.addFlag("-s", "-shapes");
        syntax.addFlag("-typ", "-type", MSyntax::kString);
        syntax.makeFlagMultiUse("-type");
        syntax.addFlag("-f", "-fullPath");
        syntax.addFlag("-pa", "-path");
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
        // At most one direction may be set; with none, the direct children are listed.
        const int directions = int(db.isFlagSet("-parent")) + int(db.isFlagSet("-children")) +
                               int(db.isFlagSet("-allDescendents"));
        if (directions > 1) {
            fail("listRelatives", "Flags -parent, -children and -allDescendents cannot be combined");
            return MS::kInvalidParameter;
        }
        NodeList nodes;
        if (!namedOrSelected(objects, nodes)) return MS::kInvalidParameter;
        std::vector<std::string> types;
        // -type may be given many times; a node passes if it is of any of the listed types, and
        // every node passes when none is given.
        for (unsigned int use = 0; use < db.numberOfFlagUses("-type"); ++use) {
            MArgList list;
            db.getFlagArgumentList("-type", use, list);
            types.push_back(list.asString(0).str());
        }
        const bool shapesOnly = db.isFlagSet("-shapes");
        const bool noIntermediate = db.isFlagSet("-noIntermediate");
        NodeList relatives;
        // Applies every filter, then appends the node only if it is not listed yet, so a relative
        // reached from two named nodes appears once, in the order it was first reached.
        auto add = [&](const std::shared_ptr<NodeImpl>& node) {
            if (shapesOnly && !host::isShapeNode(*node)) return;
            if (noIntermediate && host::isIntermediateObject(*node)) return;
            bool typed = types.empty();
            for (const auto& type : types) typed = typed || host::isOfType(*node, type);
            if (typed && std::find(relatives.begin(), relatives.end(), node) == relatives.end()) relatives.push_back(node);
        };
        for (const auto& node : nodes) {
            // Nodes that are not in the DAG have no relatives and are skipped without an error.
            if (!host::isDagNode(*node)) continue;
            if (db.isFlagSet("-parent")) {
                if (std::shared_ptr<NodeImpl> parent = host::dagParent(*node)) add(parent);
            } else if (db.isFlagSet("-allDescendents")) {
                // The deepest first, as the host lists them.
                NodeList below;
                collect(*node, below);
                // collect walks depth first, parent before children; reading it backwards puts the
                // deepest first. Example: A with children B (whose child is C) and D gives B, C,
                // D, listed as D, C, B.
                for (auto it = below.rbegin(); it != below.rend(); ++it) add(*it);
            } else {
                for (const auto& child : host::dagChildren(*node)) add(child);
            }
        }
        // Object names unless a path is asked for; -path gives the shortest unique one.
        MStringArray result;
        for (const auto& node : relatives) {
            if (db.isFlagSet("-fullPath")) {
                result.append(MString(host::commandNodeName(*node, true)));
            } else if (db.isFlagSet("-path")) {
                result.append(MString(host::commandNodeName(*node, false)));
            } else {
                result.append(MString(node->name));
            }
        }
        // The result is always a string array, empty when nothing matched.
        setResult(result);
        return MS::kSuccess;
    }

private:
    // Pre-order and recursive: each child is appended before its own descendants.
    static void collect(const NodeImpl& node, NodeList& below)
    {
        for (const auto& child : host::dagChildren(node)) {
            below.push_back(child);
            collect(*child, below);
        }
    }
};

// ---------------------------------------------------------------------------------------

// Commands that make nodes directly: undo deletes them and gives the selection back.
class MakingCommand : public MPxCommand {
public:
    // Reverses redoIt's order: the selection goes back first, then the made nodes are removed.
    MStatus undoIt() override
    {
        selection_.undoIt();
        return made_.remove();
    }
    MStatus redoIt() override
    {
        // Nodes are restored before the selection is redone, because that selection names them.
        MStatus status = made_.restore();
        if (status) status = selection_.doIt();
        return status;
    }
    bool isUndoable() const override { return true; }

protected:
    // Ends doIt: selects the new nodes, or takes back what was made after a failure.
    MStatus finish(MStatus status, const NodeList& select)
    {
        // The selection is queued and run only after a successful build; any failure, including
        // one from selecting, removes everything recorded in `made_`.
        if (status) {
            host::queueSelection(selection_, select);
            status = selection_.doIt();
        }
        if (!status) made_.remove();
        return status;
    }

    // Every node a command creates is recorded here as soon as it exists, so that a later failure
    // or an undo can remove it.
    host::MadeNodes made_;
    // Holds only the selection change, run once in finish and again by redoIt.
    MDGModifier selection_;
};

class DuplicateCommand : public MakingCommand {
public:
    // Copies the named or selected nodes with their stored values, DAG nodes with all their
    // descendants, and selects the copies.
    static MPxCommand* creator() { return new DuplicateCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-rr", "-returnRootsOnly");
        syntax.addFlag("-rc", "-renameChildren");
        syntax.addFlag("-n", "-name", MSyntax::kString);
        syntax.setObjectType(MSyntax::kStringObjects, 0, 100000);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        NodeList nodes;
        if (!namedOrSelected(objects, nodes)) return MS::kInvalidParameter;
        if (nodes.empty()) {
            fail("duplicate", "Name or select the objects to duplicate");
            return MS::kInvalidParameter;
        }
        // An empty string here means no -name was given; each copy then reuses its source's name.
        const std::string name = db.isFlagSet("-name") ? db.flagArgumentString("-name", 0).str() : std::string();
        if (!name.empty() && !host::isValidNodeName(name)) {
            fail("duplicate", "Invalid name '" + name + "'");
            return MS::kInvalidParameter;
        }
        // Every node once: a node below another one named goes with that one.
        NodeList roots;
        // A node is dropped when any named node is its DAG ancestor. Example: naming A and A|B
        // gives only A as a root, and B is copied as part of A; a name given twice also yields one
        // root.
        for (const auto& node : nodes) {
            bool below = false;
            for (const auto& other : nodes) {
                if (other == node || !host::isDagNode(*node)) continue;
                for (auto p = host::dagParent(*node); p; p = host::dagParent(*p)) below = below || p == other;
            }
            if (!below && std::find(roots.begin(), roots.end(), node) == roots.end()) roots.push_back(node);
        }
        renameChildren_ = db.isFlagSet("-renameChildren");
        NodeList copies;
        NodeList below;  // the transforms copied below the roots, each after its parent
        for (const auto& root : roots) {
            // The copy goes under the source's parent, so it sits beside the original; a non-DAG
            // node has no parent.
            std::shared_ptr<NodeImpl> parent = host::isDagNode(*root) ? host::dagParent(*root) : nullptr;
            std::shared_ptr<NodeImpl> copy;
            // -name applies to every root when several are copied.
            status = copyTree(*root, parent.get(), name.empty() ? root->name : name, Copy::Root, copy, below);
            // The first failure stops the loop; finish then removes every node made so far.
            if (!status) break;
            copies.push_back(copy);
        }
        status = finish(status, copies);
        if (!status) {
            fail("duplicate", status.errorString().str());
            return status;
        }
        // The roots, then (without -returnRootsOnly) the transforms copied below them.
        MStringArray result;
        // The roots' copies come first, in root order, then the transforms below them in the order
        // copyTree reached them.
        for (const auto& copy : copies) result.append(MString(resultName(*copy)));
        if (!db.isFlagSet("-returnRootsOnly")) {
            for (const auto& copy : below) result.append(MString(resultName(*copy)));
        }
        setResult(result);
        return MS::kSuccess;
    }

private:
    // DAG copies are answered by their shortest unique path, since below the roots a copy may
    // share its name with its source; other nodes by name.
    static std::string resultName(NodeImpl& node)
    {
        return host::isDagNode(node) ? MDagPath::getAPathTo(node.object()).partialPathName().str() : node.name;
    }

    // A root's copy takes a new name, and so do the shapes right below it; every other node
    // below keeps its name, which its new path makes unique, unless -renameChildren gives
    // each a name no other node has.
    enum class Copy { Root, RootShape, Below };
    // Set from -renameChildren once per doIt, before any copyTree call reads it.
    bool renameChildren_ = false;
    // Creates one copy, records it in `made_`, copies its values, then recurses into each child
    // with the copy as parent. Returns the first failure, leaving the nodes made so far recorded
    // for finish to remove.
    MStatus copyTree(NodeImpl& source, NodeImpl* parent, const std::string& name, Copy role,
                     std::shared_ptr<NodeImpl>& copy, NodeList& below)
    {
        MStatus status;
        if (host::isDagNode(source)) {
            copy = host::createDagNode(source.cls, name, parent, &status);
        } else {
            copy = host::createNode(source.cls, name, &status);
        }
        // A null node with a success status still gets a failing status, so callers never treat a
        // missing copy as success.
        if (!copy) return status ? MStatus(MS::kFailure, "cannot create a " + source.cls->typeName) : status;
        made_.add(copy->object());
        // Only Below copies are named back to the source's name; a Root or RootShape copy keeps
        // the name it was created with.
        if (role == Copy::Below && !renameChildren_ && copy->name != source.name) {
            status = host::renameNode(*copy, source.name);
            if (!status) return status;
        }
        // Shapes are left out of the result list; each transform is added before its children, so
        // a parent always precedes them.
        if (role == Copy::Below && !host::isShapeNode(source)) below.push_back(copy);
        status = copyValues(source, copy);
        if (!status) return status;
        // Set after copyValues, so the source's locks are taken over only once every value is
        // written.
        copy->locked = source.locked;  // a copy keeps its locked channels
        if (!host::isDagNode(source)) return MS::kSuccess;
        for (const auto& child : host::dagChildren(source)) {
            std::shared_ptr<NodeImpl> childCopy;
            // Only shapes directly under a root become RootShape; everything deeper, and every
            // transform child, is Below.
            const Copy childRole = role == Copy::Root && host::isShapeNode(*child) ? Copy::RootShape : Copy::Below;
            status = copyTree(*child, copy.get(), child->name, childRole, childCopy, below);
            if (!status) return status;
        }
        return MS::kSuccess;
    }

    // The values of every stored input; a mesh fed by history gets the mesh it shows now.
    static MStatus copyValues(NodeImpl& source, const std::shared_ptr<NodeImpl>& copy)
    {
        // Skips child attributes (their compound parent carries them), read-only, non-stored and
        // computed outputs, so only values the node keeps itself are copied.
        for (const auto& attr : source.cls->attributes) {
            if (attr->parent || !attr->writable || !attr->storable || source.cls->isAffected(attr.get())) continue;
            // Message attributes carry only connections, and connections are not copied.
            if (attr->kind == host::AttrKind::Message) continue;
            PlugPath path = rootPath(attr);
            std::shared_ptr<Slot> value = source.normal.find(path);
            // Attributes with no value stored on the source are left at the copy's default.
            if (!value) continue;
            // The copy has no connections, so the history-fed inMesh would mean nothing on its
            // own; the source's evaluated outMesh is copied into the copy's inMesh, and the copy
            // shows the same mesh.
            if (host::isShapeNode(source) && attr->longName == "inMesh" && host::incomingConnection(source, path)) {
                PlugPath outMesh = attributePath(source, "outMesh");
                host::evaluate(source, source.normal, outMesh);
                std::shared_ptr<Slot> shown = source.normal.find(outMesh);
                // When outMesh cannot be evaluated, inMesh is left at the copy's default.
                if (!shown) continue;
                auto mesh = host::makeSlot(attr);
                mesh->value.data = host::copyData(shown->value.data);
                MStatus status = host::setPlugValue(*copy, path, mesh);
                if (!status) return status;
                continue;
            }
            // Each stored element is written at its own logical index, so sparse indices such as
            // 0, 3 and 7 stay 0, 3 and 7.
            if (attr->array) {
                for (const auto& element : value->elements) {
                    PlugPath elementPath = path;
                    elementPath.indices.back() = element.first;
                    auto made = host::makeSlot(attr, true);
                    host::copySlotValue(*element.second, *made, true);
                    MStatus status = host::setPlugValue(*copy, elementPath, made);
                    if (!status) return status;
                }
                continue;
            }
            auto made = host::makeSlot(attr);
            host::copySlotValue(*value, *made, true);
            MStatus status = host::setPlugValue(*copy, path, made);
            if (!status) return status;
        }
        return MS::kSuccess;
    }
};

class SpaceLocatorCommand : public MakingCommand {
public:
    // Creates a transform with a locator shape below it, optionally placed with -position, and
    // selects the transform.
    static MPxCommand* creator() { return new SpaceLocatorCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-n", "-name", MSyntax::kString);
        syntax.addFlag("-p", "-position", MSyntax::kDistance, MSyntax::kDistance, MSyntax::kDistance);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override
    {
        MArgDatabase db;
        MStringArray objects;
        MStatus status = parse(syntax(), args, db, objects);
        if (!status) return status;
        // Without -name the default name is used as it stands and checked like any other.
        const std::string name = db.isFlagSet("-name") ? db.flagArgumentString("-name", 0).str() : "locator#";
        if (!host::isValidNodeName(name)) {
            fail("spaceLocator", "Invalid name '" + name + "'");
            return MS::kInvalidParameter;
        }
        std::shared_ptr<NodeImpl> transform = host::createDagNode(host::findClass("transform"), name, nullptr, &status);
        // Nothing is recorded yet, so a failure here needs no cleanup.
        if (!transform) return status;
        // Recorded before the shape is made, so finish can remove the transform if the shape or
        // its position fails.
        made_.add(transform->object());
        std::shared_ptr<NodeImpl> shape =
            host::createDagNode(host::findClass("locator"), host::shapeNameFor(transform->name), transform.get(), &status);
        if (shape && db.isFlagSet("-position")) {
            PlugPath path = attributePath(*shape, "localPosition");
            auto value = host::makeSlot(path.attr);
            for (unsigned int i = 0; i < 3; ++i) {
                // -position arrives in UI distance units and is stored in internal units.
                value->children[i]->value.number = host::distanceFromUI(db.flagArgumentDouble("-position", i));
            }
            status = host::setPlugValue(*shape, path, value);
        }
        // A missing shape becomes a failure, so finish removes the transform; a failed position
        // write also reaches finish through `status`.
        status = finish(shape ? status : MStatus(MS::kFailure, "cannot create the locator shape"), {transform});
        if (!status) {
            fail("spaceLocator", status.errorString().str());
            return status;
        }
        MStringArray result;
        // Answers the shortest unique path rather than the bare name.
        result.append(MString(host::commandNodeName(*transform, false)));
        setResult(result);
        return MS::kSuccess;
    }
};

// ---------------------------------------------------------------------------------------

class XformCommand : public host::ModifierCommand {
public:
    // Queries or edits translation, rotation or the whole matrix of transforms, in object space by
    // default or in world space with -worldSpace.
    static MPxCommand* creator() { return new XformCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.enableQuery();
        syntax.addFlag("-ws", "-worldSpace");
        syntax.addFlag("-os", "-objectSpace");
        syntax.addFlag("-t", "-translation", MSyntax::kDistance, MSyntax::kDistance, MSyntax::kDistance);
        syntax.addFlag("-ro", "-rotation", MSyntax::kAngle, MSyntax::kAngle, MSyntax::kAngle);
        // Its sixteen values are taken out before the syntax reads the rest.
        syntax.addFlag("-m", "-matrix");
        syntax.setObjectType(MSyntax::kStringObjects, 0, 100000);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override;
    // A query changes nothing, so it takes no place on the undo queue (nor ends the redo one).
    bool isUndoable() const override { return !queried_; }

private:
    MStatus query(NodeImpl& node, const MArgDatabase& db, bool world);
    MStatus edit(const std::shared_ptr<NodeImpl>& node, const MArgDatabase& db, bool world);
    void queueTriple(const std::shared_ptr<NodeImpl>& node, const char* attribute, const MVector& value);
    // Takes the values of -matrix out of the arguments (edits give sixteen).
    MStatus takeMatrix(const MArgList& args, MArgList& rest);

    // The sixteen -matrix values in row-major order, as typed (UI units); empty when -matrix has
    // no values.
    std::vector<double> matrix_;
    // Set in doIt before the query or edit runs, and read by isUndoable.
    bool queried_ = false;
};

// A first pass looks for -q or -query anywhere, since a query's -matrix takes no values. A second
// pass copies each token to `rest` and, for an unquoted -matrix in an edit, consumes the next
// sixteen tokens.
MStatus XformCommand::takeMatrix(const MArgList& args, MArgList& rest)
{
    bool query = false;
    for (unsigned int i = 0; i < args.length(); ++i) {
        const std::string text = args.asString(i).str();
        query = query || (!args.isQuoted(i) && (text == "-q" || text == "-query"));
    }
    for (unsigned int i = 0; i < args.length(); ++i) {
        const std::string text = args.asString(i).str();
        rest.appendToken(text, args.isQuoted(i));
        // Quoted tokens are strings even when they read "-m", so they are never taken as the flag.
        if (query || args.isQuoted(i) || (text != "-m" && text != "-matrix")) continue;
        // A second -matrix would overwrite the first values, so it is refused.
        if (!matrix_.empty()) {
            MGlobal::displayError("Flag '-matrix' can only be used once");
            return MS::kInvalidParameter;
        }
        // `i` moves along with `k`, so after the loop it points at the sixteenth value and the
        // outer loop continues with the token after it; the values never reach `rest`.
        for (unsigned int k = 0; k < 16; ++k, ++i) {
            MStatus status;
            double value = i + 1 < args.length() && !args.isQuoted(i + 1) ? args.asDouble(i + 1, &status) : 0.0;
            // Fewer than sixteen tokens, a quoted one, or one that does not read as a number fails
            // the whole command before anything is parsed or changed.
            if (i + 1 >= args.length() || args.isQuoted(i + 1) || !status) {
                fail("xform", "-matrix takes 16 numbers");
                return MS::kInvalidParameter;
            }
            matrix_.push_back(value);
        }
    }
    return MS::kSuccess;
}

// Identity for a node directly under the world.
MMatrix parentWorldMatrix(NodeImpl& node)
{
    std::shared_ptr<NodeImpl> parent = host::dagParent(node);
    return parent ? host::worldMatrixOf(*parent, MDGContext()) : MMatrix();
}

// Evaluating the "matrix" plug also brings the node's translate, rotate and other channels up to
// date, which query and queueLocal depend on before reading them. Identity when no value results.
MMatrix localMatrix(NodeImpl& node)
{
    PlugPath path = attributePath(node, "matrix");
    host::evaluate(node, node.normal, path);
    std::shared_ptr<Slot> slot = node.normal.find(path);
    return slot ? slot->value.matrix : MMatrix();
}

// Reads the stored value without evaluating it. Returns 0 when nothing is stored or the child
// index is out of range; a scalar attribute ignores `child`.
double channel(NodeImpl& node, const char* attribute, unsigned int child)
{
    PlugPath path = attributePath(node, attribute);
    std::shared_ptr<Slot> slot = node.normal.find(path);
    if (!slot) return 0.0;
    if (slot->children.empty()) return slot->value.number;
    return child < slot->children.size() ? slot->children[child]->value.number : 0.0;
}

MEulerRotation::RotationOrder rotationOrder(NodeImpl& node)
{
    // The stored rotateOrder number is cast straight to the enum; 0 when the node has none stored.
    return static_cast<MEulerRotation::RotationOrder>(static_cast<int>(channel(node, "rotateOrder", 0)));
}

// The rotation of a matrix in the node's order.
MEulerRotation rotationOf(const MMatrix& m, MEulerRotation::RotationOrder order)
{
    // The decomposed angles come in the transformation matrix's default order; reorder keeps the
    // same orientation and re-expresses it in `order`.
    MEulerRotation rotation = MTransformationMatrix(m).eulerRotation();
    return rotation.reorder(order);
}

MStatus XformCommand::doIt(const MArgList& args)
{
    MArgList rest;
    // Must run before parse, since the syntax cannot read -matrix's sixteen values.
    MStatus status = takeMatrix(args, rest);
    if (!status) return status;
    MArgDatabase db;
    MStringArray objects;
    status = parse(syntax(), rest, db, objects);
    if (!status) return status;
    if (db.isFlagSet("-worldSpace") && db.isFlagSet("-objectSpace")) {
        fail("xform", "-worldSpace and -objectSpace cannot be used together");
        return MS::kInvalidParameter;
    }
    const bool world = db.isFlagSet("-worldSpace");
    NodeList nodes;
    if (!namedOrSelected(objects, nodes)) return MS::kInvalidParameter;
    if (nodes.empty()) {
        fail("xform", "Name or select a transform");
        return MS::kInvalidParameter;
    }
    for (const auto& node : nodes) {
        // Every node is checked before anything is queued, so one bad node changes none.
        if (!host::isTransformNode(*node)) {
            fail("xform", "'" + node->name + "' is not a transform");
            return MS::kInvalidParameter;
        }
    }
    queried_ = db.isQuery();
    // A query answers for the first node only, even when several are named or selected.
    if (queried_) return query(*nodes.front(), db, world);
    // Every edit is queued on the command's modifier and committed once, so all nodes change in a
    // single undo step.
    for (const auto& node : nodes) {
        status = edit(node, db, world);
        if (!status) return status;
    }
    status = commit();
    if (!status) fail("xform", status.errorString().str());
    return status;
}

MStatus XformCommand::query(NodeImpl& node, const MArgDatabase& db, bool world)
{
    // Exactly one of the three value flags must be queried, because the result is one flat array.
    const int asked = int(db.isFlagSet("-translation")) + int(db.isFlagSet("-rotation")) + int(db.isFlagSet("-matrix"));
    if (asked != 1) {
        fail("xform", "Query one of -translation, -rotation and -matrix");
        return MS::kInvalidParameter;
    }
    MDoubleArray values;
    if (db.isFlagSet("-matrix")) {
        MMatrix m = world ? host::worldMatrixOf(node, MDGContext()) : localMatrix(node);
        for (unsigned int r = 0; r < 4; ++r) {
            // Row-major; only the translation row (row 3, columns 0 to 2) is a distance and is
            // converted. Example: a local translate of 2 internal units answers 2 times the UI
            // factor at positions 12, 13 and 14.
            for (unsigned int c = 0; c < 4; ++c) values.append(r == 3 && c < 3 ? host::distanceToUI(m(r, c)) : m(r, c));
        }
    } else if (db.isFlagSet("-translation")) {
        localMatrix(node);  // brings the channels up to date
        MMatrix m = host::worldMatrixOf(node, MDGContext());
        for (unsigned int i = 0; i < 3; ++i) {
            // World translation is the world matrix's translation row; object space answers the
            // translate channel, not the full local matrix's translation row.
            values.append(host::distanceToUI(world ? m(3, i) : channel(node, "translate", i)));
        }
    } else {
        if (world) {
            // Euler angles of the world matrix in the node's own rotate order.
            MEulerRotation r = rotationOf(host::worldMatrixOf(node, MDGContext()), rotationOrder(node));
            for (double angle : {r.x, r.y, r.z}) values.append(host::angleToUI(angle));
        } else {
            localMatrix(node);
            for (unsigned int i = 0; i < 3; ++i) values.append(host::angleToUI(channel(node, "rotate", i)));
        }
    }
    setResult(values);
    return MS::kSuccess;
}

// Writes only as many children as the attribute has, up to three; the value is in internal units
// and is queued, not applied.
void XformCommand::queueTriple(const std::shared_ptr<NodeImpl>& node, const char* attribute, const MVector& value)
{
    PlugPath path = attributePath(*node, attribute);
    auto slot = host::makeSlot(path.attr);
    for (unsigned int i = 0; i < 3 && i < slot->children.size(); ++i) slot->children[i]->value.number = value[i];
    host::queueSetValue(modifier_, node, path, slot);
}

MStatus XformCommand::edit(const std::shared_ptr<NodeImpl>& node, const MArgDatabase& db, bool world)
{
    // Read before any write is queued, so world-space edits use the parent as it is now.
    const MMatrix parent = parentWorldMatrix(*node);
    const MEulerRotation::RotationOrder order = rotationOrder(*node);
    if (db.isFlagSet("-matrix")) {
        MMatrix m;
        // Elements 12, 13 and 14 are the translation and come in UI units; the rest are unitless.
        for (unsigned int i = 0; i < 16; ++i) m(i / 4, i % 4) = i >= 12 && i < 15 ? host::distanceFromUI(matrix_[i]) : matrix_[i];
        // With row vectors, world = local * parentWorld, so local = world * parentWorld inverse.
        if (world) m = m * parent.inverse();
        MTransformationMatrix t(m);
        double scale[3], shear[3];
        t.getScale(scale, MSpace::kTransform);
        t.getShear(shear, MSpace::kTransform);
        // The decomposed rotation is re-expressed in the node's rotate order before it becomes the
        // rotate channel.
        MEulerRotation r = t.eulerRotation().reorder(order);
        queueTriple(node, "translate", t.getTranslation(MSpace::kTransform));
        queueTriple(node, "rotate", MVector(r.x, r.y, r.z));
        queueTriple(node, "scale", MVector(scale[0], scale[1], scale[2]));
        queueTriple(node, "shear", MVector(shear[0], shear[1], shear[2]));
    }
    if (db.isFlagSet("-translation")) {
        MVector t;
        for (unsigned int i = 0; i < 3; ++i) t[i] = host::distanceFromUI(db.flagArgumentDouble("-translation", i));
        if (world) {
            // The point is moved into the parent's space; with no parent the inverse is identity
            // and `t` is unchanged.
            MPoint local = MPoint(t) * parent.inverse();
            t = MVector(local.x, local.y, local.z);
        }
        queueTriple(node, "translate", t);
    }
    if (db.isFlagSet("-rotation")) {
        // The three angles are read in the node's own rotate order.
        MEulerRotation r(host::angleFromUI(db.flagArgumentDouble("-rotation", 0)),
                         host::angleFromUI(db.flagArgumentDouble("-rotation", 1)),
                         host::angleFromUI(db.flagArgumentDouble("-rotation", 2)), order);
        // The world rotation is brought into the parent's space and re-solved in the same order,
        // so the written channels reproduce the asked world orientation.
        if (world) r = rotationOf(r.asMatrix() * parent.inverse(), order);
        queueTriple(node, "rotate", MVector(r.x, r.y, r.z));
    }
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------
// "parent child... newParent", "parent -w child...": by default each child keeps its world
// transformation (its channels are solved again under the new parent); -relative keeps its
// channels instead. The result is the children's names after the move.

// A compound of three numbers as the plug reads it (internal units).
MVector tripleOf(NodeImpl& node, const char* attribute)
{
    // Zero vector when the node has no such attribute or it is not a compound of exactly three.
    PlugPath path = attributePath(node, attribute);
    if (!path.attr || path.attr->children.size() != 3) return MVector();
    // Reads through a plug, so the values are in internal units, matching what queueLocal and
    // queueJointLocal compute.
    MPlug plug = host::makePlug(node, path);
    return MVector(plug.child(0).asDouble(), plug.child(1).asDouble(), plug.child(2).asDouble());
}

class ParentCommand : public host::ModifierCommand {
public:
    // Moves DAG nodes under a new parent or to the world.
    static MPxCommand* creator() { return new ParentCommand; }
    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag("-w", "-world");
        syntax.addFlag("-r", "-relative");
        syntax.addFlag("-a", "-absolute");
        syntax.setObjectType(MSyntax::kStringObjects, 0, 100000);
        return syntax;
    }
    MStatus doIt(const MArgList& args) override;

private:
    // Refuses what cannot move under `parent` (null: the world); false after the error.
    static bool movable(const NodeList& children, const std::shared_ptr<NodeImpl>& parent);
    // Queues the channel writes that give `child` the local matrix `local`.
    MStatus queueLocal(const std::shared_ptr<NodeImpl>& child, const MMatrix& local);
    // Solves a joint's local matrix into translate, jointOrient and scale, keeping rotate and
    // rotateAxis.
    MStatus queueJointLocal(const std::shared_ptr<NodeImpl>& child, const MMatrix& local);
    // Queues one three-number channel in internal units, skipping driven and unchanged ones.
    void queueTriple(const std::shared_ptr<NodeImpl>& node, const char* attribute, const MVector& value);
};

bool ParentCommand::movable(const NodeList& children, const std::shared_ptr<NodeImpl>& parent)
{
    // A null parent means the world and needs no type check.
    if (parent && !host::isTransformNode(*parent)) {
        fail("parent", "'" + parent->name + "' is not a transform");
        return false;
    }
    for (const auto& child : children) {
        if (!host::isDagNode(*child)) {
            fail("parent", "'" + child->name + "' is not a DAG node");
            return false;
        }
        // Walks up from the new parent; meeting the child means the parent is the child itself or
        // one of its descendants, which would make a cycle.
        for (auto above = parent; above; above = host::dagParent(*above)) {
            if (above != child) continue;
            fail("parent", above == parent ? "Cannot parent '" + child->name + "' to itself"
                                           : "Cannot parent '" + child->name + "' to its descendant '" +
                                                 parent->name + "'");
            return false;
        }
        // A node already under the asked parent is refused, including a node at the world with
        // -world, where both sides are null.
        if (host::dagParent(*child) == parent) {
            fail("parent", "Object '" + child->name + "' is already a child of " +
                               (parent ? "'" + parent->name + "'" : std::string("the world")));
            return false;
        }
    }
    return true;
}

void ParentCommand::queueTriple(const std::shared_ptr<NodeImpl>& node, const char* attribute, const MVector& value)
{
    PlugPath path = attributePath(*node, attribute);
    // Silently ignores attributes that are not a compound of three, such as shear on a class
    // without it.
    if (!path.attr || path.attr->children.size() != 3) return;
    // A driven channel follows its source; an unchanged one is left alone (it may be locked).
    if (host::incomingConnection(*node, path)) return;
    // Compares in internal units with a tolerance of 1e-12, so a value the solve only reproduces
    // is not written again.
    if (tripleOf(*node, attribute).isEquivalent(value, 1.0e-12)) return;
    auto slot = host::makeSlot(path.attr);
    for (unsigned int i = 0; i < 3; ++i) slot->children[i]->value.number = value[i];
    host::queueSetValue(modifier_, node, path, slot);
}

MStatus ParentCommand::queueLocal(const std::shared_ptr<NodeImpl>& child, const MMatrix& local)
{
    // Only nodes implemented as MPxTransform with a matrix object are solved; every other node
    // moves with its channels as they were.
    auto* transform = dynamic_cast<MPxTransform*>(child->user.get());
    if (!transform || !transform->transformationMatrixPtr()) return MS::kSuccess;  // shapes have no channels
    // A node with jointOrient is solved as a joint instead.
    if (attributePath(*child, "jointOrient").attr) return queueJointLocal(child, local);
    localMatrix(*child);  // brings the node's matrix object up to date with its channels
    // The node's own matrix object solves the channels, so that a class that composes its
    // matrix from more than the channels takes that into account; it gets its values back
    // after (the channel writes give it the new ones).
    MPxTransformationMatrix* solver = transform->transformationMatrixPtr();
    MPxTransformationMatrix saved;
    // The solver is the node's live matrix object, so its values are saved and put back after the
    // solve, leaving the node unchanged until the queued writes run.
    saved.copyValues(solver);
    MStatus status = solver->decomposeMatrix(local);
    const MEulerRotation rotation = solver->eulerRotation();
    const MVector translation = solver->translation(), scale = solver->scale(), shear = solver->shear();
    solver->copyValues(&saved);
    // Checked only after the solver has its values back, so a failed decompose still leaves the
    // node as it was.
    if (!status) return status;
    queueTriple(child, "translate", translation);
    queueTriple(child, "rotate", MVector(rotation.x, rotation.y, rotation.z));
    queueTriple(child, "scale", scale);
    queueTriple(child, "shear", shear);
    return MS::kSuccess;
}

MStatus ParentCommand::queueJointLocal(const std::shared_ptr<NodeImpl>& child, const MMatrix& local)
{
    // A joint is S * Ra * R * Jo * IS^-1 * T: its rotation and rotate axis stay, and its orient
    // takes up the change, as the host's joints do when they are parented.
    MMatrix core = local;
    // With segmentScaleCompensate on, each of the upper 3x3's columns is multiplied by
    // inverseScale, taking out the IS^-1 factor; the translation row is left as it is.
    PlugPath compensate = attributePath(*child, "segmentScaleCompensate");
    if (compensate.attr && host::makePlug(*child, compensate).asBool()) {
        const MVector inverseScale = tripleOf(*child, "inverseScale");
        for (unsigned int r = 0; r < 3; ++r) {
            for (unsigned int c = 0; c < 3; ++c) core(r, c) *= inverseScale[c];
        }
    }
    PlugPath order = attributePath(*child, "rotateOrder");
    const auto rotateOrder =
        static_cast<MEulerRotation::RotationOrder>(order.attr ? host::makePlug(*child, order).asShort() : 0);
    // rotateAxis (in the default order) then rotate (in the joint's order) are combined into one
    // fixed turn, which becomes the solver's rotate orientation.
    const MQuaternion turn = MEulerRotation(tripleOf(*child, "rotateAxis")).asQuaternion() *
                             MEulerRotation(tripleOf(*child, "rotate"), rotateOrder).asQuaternion();
    MPxTransformationMatrix solver;
    solver.setRotateOrientation(turn, MSpace::kTransform, false);
    // jointOrient is the solver's starting rotation, so decomposing solves only the rotation that
    // remains, which becomes the new orient.
    solver.rotateTo(MEulerRotation(tripleOf(*child, "jointOrient")));
    MStatus status = solver.decomposeMatrix(core);
    if (!status) return status;
    const MEulerRotation orient = solver.eulerRotation();
    // Shear is not written for joints, and rotate and rotateAxis keep their values.
    queueTriple(child, "translate", solver.translation());
    queueTriple(child, "jointOrient", MVector(orient.x, orient.y, orient.z));
    queueTriple(child, "scale", solver.scale());
    return MS::kSuccess;
}

MStatus ParentCommand::doIt(const MArgList& args)
{
    MArgDatabase db;
    MStringArray objects;
    MStatus status = parse(syntax(), args, db, objects);
    if (!status) return status;
    if (db.isFlagSet("-relative") && db.isFlagSet("-absolute")) {
        fail("parent", "-relative and -absolute cannot be used together");
        return MS::kInvalidParameter;
    }
    const bool world = db.isFlagSet("-world");
    const bool relative = db.isFlagSet("-relative");
    NodeList nodes;
    if (!namedOrSelected(objects, nodes)) return MS::kInvalidParameter;
    // -world needs at least one node to move; otherwise the last node named or selected is the new
    // parent, so at least two are needed.
    if (nodes.size() < (world ? 1u : 2u)) {
        fail("parent", world ? "Name or select the objects to move to the world"
                             : "Name or select the children and then the new parent");
        return MS::kInvalidParameter;
    }
    std::shared_ptr<NodeImpl> parent;
    if (!world) {
        // The last node is always taken as the parent, even when it is also among the others.
        parent = nodes.back();
        nodes.pop_back();
    }
    NodeList children;
    // A child named twice is moved once, keeping the first position.
    for (const auto& node : nodes) {
        if (std::find(children.begin(), children.end(), node) == children.end()) children.push_back(node);
    }
    // Any refusal happens before anything is queued.
    if (!movable(children, parent)) return MS::kInvalidParameter;

    // Every world matrix is read before anything moves.
    const MMatrix parentInverse = parent ? host::worldMatrixOf(*parent, MDGContext()).inverse() : MMatrix();
    std::vector<MMatrix> locals;
    for (const auto& child : children) {
        PlugPath inheritance = attributePath(*child, "inheritsTransform");
        // Missing inheritsTransform counts as inheriting.
        const bool inherits = !inheritance.attr || host::makePlug(*child, inheritance).asBool();
        // A child that does not inherit its parent's transformation keeps its local matrix, as
        // does every child under -relative. Otherwise local = world * parent inverse; example: a
        // child at world (5,0,0) under a parent at (2,0,0) with no rotation or scale gets
        // translate (3,0,0).
        locals.push_back(relative || !inherits ? localMatrix(*child)
                                               : host::worldMatrixOf(*child, MDGContext()) * parentInverse);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        // A null MObject as the new parent moves the child to the world.
        status = modifier_.reparentNode(children[i]->object(), parent ? parent->object() : MObject());
        // The channel writes are queued after the reparent, so they apply under the new parent.
        if (status && !relative) status = queueLocal(children[i], locals[i]);
        if (!status) {
            fail("parent", "Cannot parent '" + children[i]->name + "': " + status.errorString().str());
            return status;
        }
    }
    // Reparents and channel writes run together in one step; a failure returns before any result
    // is set.
    status = commit();
    if (!status) {
        fail("parent", status.errorString().str());
        return status;
    }
    MStringArray result;
    for (const auto& child : children) {
        // Paths are taken after the commit, so they name the children at their new place.
        result.append(MDagPath::getAPathTo(child->object()).partialPathName());
    }
    setResult(result);
    return MS::kSuccess;
}

}  // namespace

namespace host {

void registerDagCommands()
{
    // Each command is registered under its name with its creator and syntax.
    registerBuiltinCommand("listRelatives", {&ListRelativesCommand::creator, &ListRelativesCommand::newSyntax});
    registerBuiltinCommand("duplicate", {&DuplicateCommand::creator, &DuplicateCommand::newSyntax});
    registerBuiltinCommand("spaceLocator", {&SpaceLocatorCommand::creator, &SpaceLocatorCommand::newSyntax});
    registerBuiltinCommand("xform", {&XformCommand::creator, &XformCommand::newSyntax});
    registerBuiltinCommand("parent", {&ParentCommand::creator, &ParentCommand::newSyntax});
}

}  // namespace host
