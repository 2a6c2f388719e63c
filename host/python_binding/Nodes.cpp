// Nodes, DAG paths, plugs and meshes as the binding module shows them. Every call on a node
// first checks that the node is still in the scene, so a handle kept past a delete raises
// instead of reaching a removed node.
#include "Binding.h"

#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnPluginData.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshVertex.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxData.h>
#include <maya/MSelectionList.h>
#include <maya/MSpace.h>

#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace hostbinding {

namespace {

// Shared message for handles whose node has left the scene, so every such failure reads the same.
const char* const kObjectGone = "Object does not exist";

}  // namespace

// ---------------------------------------------------------------------------------------
// HostObject

HostObject::HostObject(const MObject& object)
{
    // A null object leaves both members empty, so isNull holds and object() raises. Dependency
    // nodes are kept only through handle_, so a deleted node is noticed. Any other object, such as
    // plug data, is also kept by value in held_ and so stays usable on its own.
    if (object.isNull()) return;
    handle_ = object;
    if (!object.hasFn(MFn::kDependencyNode)) held_ = object;
}

// A held non-node object is always alive. A node is alive until destroyed, which can be later than
// its deletion while undo can restore it.
bool HostObject::isAlive() const { return !held_.isNull() || handle_.isAlive(); }

bool HostObject::isValid() const
{
    // Held non-node objects count as valid. For nodes, validity also needs the node to still be in
    // the scene.
    if (!held_.isNull()) return true;
    return handle_.isValid();
}

MObject HostObject::object() const
{
    if (!held_.isNull()) return held_;
    // Three outcomes are distinguished: held data is returned directly, a never-set handle raises
    // ValueError, and a node that has gone raises RuntimeError with kObjectGone.
    if (handle_.hashCode() == 0 && handle_.isNull()) throw py::value_error("the object is null");
    if (!handle_.isValid()) throw std::runtime_error(kObjectGone);
    return handle_.object();
}

// Type queries go through this, so a gone node reports as a null MObject instead of raising.
MObject HostObject::objectOrNull() const
{
    if (!held_.isNull()) return held_;
    return handle_.isValid() ? handle_.object() : MObject();
}

bool HostObject::operator==(const HostObject& other) const
{
    // Two null objects are equal, and a null never equals a non-null. Otherwise the handles
    // decide, since handle_ is set for every non-null object, held or not.
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    return handle_ == other.handle_;
}

namespace {

MFnDependencyNode dependNode(const HostObject& object)
{
    MStatus status;
    // Building the function set fails for anything that is not a dependency node; check turns that
    // into RuntimeError with this text when the host gives none.
    MFnDependencyNode fn(object.object(), &status);
    check(status, "the object is not a dependency node");
    return fn;
}

MFnDagNode dagNode(const HostObject& object)
{
    MStatus status;
    MFnDagNode fn(object.object(), &status);
    check(status, "the object is not a DAG node");
    return fn;
}

// A plug whose node is still in the scene.
const MPlug& live(const MPlug& plug)
{
    // A null plug and a plug whose node has gone raise different messages, so the caller can tell
    // an unset plug from a stale one.
    if (plug.isNull()) throw std::runtime_error("the plug is null");
    if (!MObjectHandle(plug.node()).isValid()) throw std::runtime_error(kObjectGone);
    return plug;
}

MPlug& live(MPlug& plug)
{
    // Forwards to the const check and hands back the same mutable plug, so setters can call
    // straight through it.
    live(static_cast<const MPlug&>(plug));
    return plug;
}

// A path whose nodes are all still in the scene under the same parents.
const MDagPath& live(const MDagPath& path)
{
    // One validity test covers every node on the path, so a reparented or deleted node makes the
    // whole path raise.
    if (!path.isValid()) throw std::runtime_error("the DAG path is not valid");
    return path;
}

MDagPath& live(MDagPath& path)
{
    // Mutable overload for push, pop and extendToShape, which change the path in place.
    live(static_cast<const MDagPath&>(path));
    return path;
}

// Lets a value returned beside an MStatus out-parameter be passed back in one expression. For
// example, checked(count, status, "numVertices") returns count only if status succeeded.
template <class T>
T checked(T value, const MStatus& status, const char* what)
{
    check(status, what);
    return value;
}

MSpace::Space spaceOf(int space)
{
    // The space comes from Python as a plain int; only values strictly between kInvalid and kLast
    // are accepted, so both sentinels raise ValueError.
    if (space <= MSpace::kInvalid || space >= MSpace::kLast) throw py::value_error("invalid space");
    return static_cast<MSpace::Space>(space);
}

std::vector<MPlug> plugList(const MPlugArray& plugs)
{
    std::vector<MPlug> list;
    // Copied into a std::vector so pybind11's stl conversion returns a Python list of Plug
    // objects.
    for (unsigned int i = 0; i < plugs.length(); ++i) list.push_back(plugs[i]);
    return list;
}

std::vector<int> intList(const MIntArray& values)
{
    std::vector<int> list;
    for (unsigned int i = 0; i < values.length(); ++i) list.push_back(values[i]);
    return list;
}

// Meshes are read through a path when there is one, so that world space follows the DAG.
template <class Target>
MFnMesh meshFn(const Target& target)
{
    MStatus status;
    // One helper serves both targets; the check turns a non-mesh target into RuntimeError.
    MFnMesh fn(target, &status);
    check(status, "the object is not a mesh");
    return fn;
}

MFnMesh meshOf(const HostObject& object) { return meshFn(object.object()); }
// The path overload checks the path before building the function set, so a stale path raises
// kObjectGone-style errors rather than reaching the mesh.
MFnMesh meshOf(const MDagPath& path) { return meshFn(live(path)); }

MItMeshVertex vertexIt(const HostObject& object) { return MItMeshVertex(object.object()); }
// Same split as meshOf: a node-backed iterator or a path-backed one, the latter checked with live
// first.
MItMeshVertex vertexIt(const MDagPath& path) { return MItMeshVertex(live(path)); }

template <class Target>
void bindMeshFunctions(py::module_& m)
{
    // This template is instantiated once for HostObject and once for MDagPath, registering each
    // name twice. pybind11 then picks the overload whose argument type matches, trying Object
    // first.
    m.def("mesh_num_vertices", [](const Target& t) {
        MStatus status;
        int count = meshOf(t).numVertices(&status);
        return checked(count, status, "numVertices");
    }, SceneCall());
    m.def("mesh_num_polygons", [](const Target& t) {
        MStatus status;
        int count = meshOf(t).numPolygons(&status);
        return checked(count, status, "numPolygons");
    }, SceneCall());
    m.def(
        "mesh_points",
        [](const Target& t, int space) {
            MPointArray points;
            check(meshOf(t).getPoints(points, spaceOf(space)), "getPoints");
            std::vector<std::tuple<double, double, double, double>> list;
            for (unsigned int i = 0; i < points.length(); ++i)
                list.emplace_back(points[i].x, points[i].y, points[i].z, points[i].w);
            return list;
        },
        py::arg("target"), py::arg("space") = static_cast<int>(MSpace::kObject), SceneCall());
    m.def("mesh_vertices", [](const Target& t) {
        MIntArray counts, connects;
        // counts holds the vertex count of each polygon, and connects holds their vertex indices
        // end to end. For example, two triangles give counts [3, 3] and six indices in connects.
        check(meshOf(t).getVertices(counts, connects), "getVertices");
        return std::make_pair(intList(counts), intList(connects));
    }, SceneCall());
    m.def("mesh_connected_vertices", [](const Target& t, int vertex) {
        // Checked here so a bad index raises IndexError rather than a host failure. For example, a
        // mesh with 8 vertices accepts 0 to 7.
        if (vertex < 0 || vertex >= meshOf(t).numVertices()) throw py::index_error("vertex index out of range");
        MItMeshVertex it = vertexIt(t);
        // setIndex needs an out-parameter for the prior index; its value is not used.
        int previous = 0;
        check(it.setIndex(vertex, previous), "setIndex");
        MIntArray connected;
        check(it.getConnectedVertices(connected), "getConnectedVertices");
        return intList(connected);
    }, SceneCall());
}

// The node of a selection list item, with its plug or None.
py::tuple lookedUp(const MSelectionList& list, unsigned int index)
{
    MObject node;
    check(list.getDependNode(index, node), "lookup");
    MPlug plug;
    // getPlug succeeds only for items that name a plug, so a plain node name yields (node, None).
    if (list.getPlug(index, plug)) return py::make_tuple(HostObject(node), plug);
    return py::make_tuple(HostObject(node), py::none());
}

}  // namespace

void bindNodes(py::module_& m)
{
    // Type queries use objectOrNull, so they answer for a gone node. The name, plug and DAG
    // methods go through object() and raise instead.
    py::class_<HostObject>(m, "Object", "A host object: a node watched by handle, or other data held.")
        .def(py::init<>())
        .def("isNull", &HostObject::isNull, SceneCall())
        .def("isValid", &HostObject::isValid, "Alive and, for a node, in the scene.", SceneCall())
        .def("isAlive", &HostObject::isAlive, "Not yet destroyed (a deleted node lives on while undo can bring it back).", SceneCall())
        .def("apiType", [](const HostObject& o) { return static_cast<int>(o.objectOrNull().apiType()); }, SceneCall())
        .def("apiTypeStr", [](const HostObject& o) { return std::string(o.objectOrNull().apiTypeStr()); }, SceneCall())
        .def("hasFn", [](const HostObject& o, int type) {
            return o.objectOrNull().hasFn(static_cast<MFn::Type>(type));
        }, SceneCall())
        .def("__eq__", [](const HostObject& a, const HostObject& b) { return a == b; }, SceneCall())
        .def("__ne__", [](const HostObject& a, const HostObject& b) { return !(a == b); }, SceneCall())
        .def("__hash__", &HostObject::hash, SceneCall())
        // Dependency nodes.
        .def("name", [](const HostObject& o) { return dependNode(o).name().str(); }, SceneCall())
        .def("typeName", [](const HostObject& o) { return dependNode(o).typeName().str(); }, SceneCall())
        .def("typeId", [](const HostObject& o) { return dependNode(o).typeId().id(); }, SceneCall())
        .def("hasAttribute", [](const HostObject& o, const std::string& name) {
            return dependNode(o).hasAttribute(MString(name));
        }, SceneCall())
        .def("findPlug", [](const HostObject& o, const std::string& name) {
            MStatus status;
            // The networked plug is asked for. A missing attribute and a null plug raise the same
            // RuntimeError, naming the node.
            MPlug plug = dependNode(o).findPlug(MString(name), true, &status);
            if (!status || plug.isNull())
                throw std::runtime_error("No attribute named " + name + " on " + dependNode(o).name().str());
            return plug;
        }, SceneCall())
        // DAG nodes.
        .def("fullPathName", [](const HostObject& o) { return dagNode(o).fullPathName().str(); }, SceneCall())
        .def("partialPathName", [](const HostObject& o) { return dagNode(o).partialPathName().str(); }, SceneCall())
        .def("parentCount", [](const HostObject& o) { return dagNode(o).parentCount(); }, SceneCall())
        .def("parent", [](const HostObject& o, unsigned int i) {
            MFnDagNode fn = dagNode(o);
            // Bounds are checked against the node's own parent count. For example, a node with one
            // parent accepts only 0 and raises IndexError for 1.
            if (i >= fn.parentCount()) throw py::index_error("parent index out of range");
            return HostObject(fn.parent(i));
        }, SceneCall())
        .def("childCount", [](const HostObject& o) { return dagNode(o).childCount(); }, SceneCall())
        .def("child", [](const HostObject& o, unsigned int i) {
            MFnDagNode fn = dagNode(o);
            // Same bounds rule as parent, but against the child count.
            if (i >= fn.childCount()) throw py::index_error("child index out of range");
            return HostObject(fn.child(i));
        }, SceneCall())
        .def("dagPath", [](const HostObject& o) {
            MStatus status;
            MDagPath path = dagNode(o).dagPath(&status);
            return checked(path, status, "dagPath");
        }, SceneCall());

    // MDagPath is bound by value, so each Python DagPath holds its own copy, and push and pop
    // change only that copy.
    py::class_<MDagPath>(m, "DagPath", "A path from the world to a DAG node.")
        .def(py::init<>())
        .def(py::init<const MDagPath&>())
        .def_static("getAPathTo", [](const HostObject& o) {
            MDagPath path;
            // Fails for anything without a DAG path, including non-DAG nodes.
            check(MDagPath::getAPathTo(o.object(), path), "the object is not a DAG node");
            return path;
        }, SceneCall())
        .def("isValid", [](const MDagPath& p) { return p.isValid(); }, SceneCall())
        .def("node", [](const MDagPath& p) { return HostObject(live(p).node()); }, SceneCall())
        .def("transform", [](const MDagPath& p) { return HostObject(live(p).transform()); }, SceneCall())
        .def("length", [](const MDagPath& p) { return live(p).length(); }, SceneCall())
        .def("childCount", [](const MDagPath& p) { return live(p).childCount(); }, SceneCall())
        .def("child", [](const MDagPath& p, unsigned int i) {
            // Checked here so an out-of-range child raises IndexError; the later call reuses the
            // path live already checked.
            if (i >= live(p).childCount()) throw py::index_error("child index out of range");
            return HostObject(p.child(i));
        }, SceneCall())
        .def("push", [](MDagPath& p, const HostObject& child) { check(live(p).push(child.object()), "push"); }, SceneCall())
        .def("pop", [](MDagPath& p, unsigned int count) { check(live(p).pop(count), "pop"); }, py::arg("count") = 1, SceneCall())
        .def("extendToShape", [](MDagPath& p) { check(live(p).extendToShape(), "extendToShape"); }, SceneCall())
        .def("apiType", [](const MDagPath& p) { return static_cast<int>(live(p).apiType()); }, SceneCall())
        .def("hasFn", [](const MDagPath& p, int type) { return live(p).hasFn(static_cast<MFn::Type>(type)); }, SceneCall())
        .def("fullPathName", [](const MDagPath& p) { return live(p).fullPathName().str(); }, SceneCall())
        .def("partialPathName", [](const MDagPath& p) { return live(p).partialPathName().str(); }, SceneCall())
        .def("inclusiveMatrix", [](const MDagPath& p) { return live(p).inclusiveMatrix(); }, SceneCall())
        .def("exclusiveMatrix", [](const MDagPath& p) { return live(p).exclusiveMatrix(); }, SceneCall())
        .def("inclusiveMatrixInverse", [](const MDagPath& p) { return live(p).inclusiveMatrixInverse(); }, SceneCall())
        .def("exclusiveMatrixInverse", [](const MDagPath& p) { return live(p).exclusiveMatrixInverse(); }, SceneCall())
        .def("__eq__", [](const MDagPath& a, const MDagPath& b) { return a == b; }, SceneCall())
        .def("__ne__", [](const MDagPath& a, const MDagPath& b) { return !(a == b); }, SceneCall());

    // Plugs read and write in the API's internal units (radians, centimetres).
    py::class_<MPlug>(m, "Plug", "A plug: a node's attribute with its element indices.")
        .def(py::init<>())
        .def("isNull", [](const MPlug& p) { return p.isNull(); }, SceneCall())
        .def("node", [](const MPlug& p) { return HostObject(live(p).node()); }, SceneCall())
        .def("attribute", [](const MPlug& p) { return HostObject(live(p).attribute()); }, SceneCall())
        .def("name", [](const MPlug& p) { return live(p).name().str(); }, SceneCall())
        .def(
            "partialName",
            [](const MPlug& p, bool includeNodeName, bool includeNonMandatoryIndices, bool includeInstancedIndices,
               bool useAlias, bool useFullAttributePath, bool useLongNames) {
                // Every option defaults to false, giving the shortest name form; each keyword
                // turns one part of the name on.
                return live(p)
                    .partialName(includeNodeName, includeNonMandatoryIndices, includeInstancedIndices, useAlias,
                                 useFullAttributePath, useLongNames)
                    .str();
            },
            py::arg("includeNodeName") = false, py::arg("includeNonMandatoryIndices") = false,
            py::arg("includeInstancedIndices") = false, py::arg("useAlias") = false,
            py::arg("useFullAttributePath") = false, py::arg("useLongNames") = false, SceneCall())
        .def("isArray", [](const MPlug& p) { return live(p).isArray(); }, SceneCall())
        .def("isElement", [](const MPlug& p) { return live(p).isElement(); }, SceneCall())
        .def("isCompound", [](const MPlug& p) { return live(p).isCompound(); }, SceneCall())
        .def("isChild", [](const MPlug& p) { return live(p).isChild(); }, SceneCall())
        .def("isConnected", [](const MPlug& p) { return live(p).isConnected(); }, SceneCall())
        .def("isSource", [](const MPlug& p) { return live(p).isSource(); }, SceneCall())
        .def("isDestination", [](const MPlug& p) { return live(p).isDestination(); }, SceneCall())
        .def("isLocked", [](const MPlug& p) { return live(p).isLocked(); }, SceneCall())
        .def("setLocked", [](const MPlug& p, bool locked) {
            // setLocked works on a local copy because p arrives const; the copy still refers to
            // the same attribute of the same node.
            MPlug plug = live(p);
            check(plug.setLocked(locked), "MPlug.setLocked");
        }, SceneCall())
        .def("numElements", [](const MPlug& p) {
            MStatus status;
            unsigned int n = live(p).numElements(&status);
            return checked(n, status, "the plug is not an array");
        }, SceneCall())
        .def("evaluateNumElements", [](const MPlug& p) {
            MStatus status;
            // Unlike numElements, this evaluates the array first, so the count reflects the
            // current state rather than the last cached one.
            unsigned int n = live(p).evaluateNumElements(&status);
            return checked(n, status, "the plug is not an array");
        }, SceneCall())
        .def("getExistingArrayAttributeIndices", [](const MPlug& p) {
            MIntArray indices;
            MStatus status;
            live(p).getExistingArrayAttributeIndices(indices, &status);
            check(status, "the plug is not an array");
            return intList(indices);
        }, SceneCall())
        .def("elementByLogicalIndex", [](const MPlug& p, unsigned int index) {
            MStatus status;
            // No range check: logical indices are sparse, so any index is passed to the host as
            // is.
            MPlug element = live(p).elementByLogicalIndex(index, &status);
            return checked(element, status, "the plug is not an array");
        }, SceneCall())
        .def("elementByPhysicalIndex", [](const MPlug& p, unsigned int index) {
            MStatus status;
            if (!live(p).isArray()) throw std::runtime_error("the plug is not an array");
            // Physical indices run densely from 0 to numElements() - 1. For example, logical
            // indices [0, 5, 9] have physical indices 0 to 2, so index 3 raises IndexError.
            if (index >= p.numElements()) throw py::index_error("element index out of range");
            MPlug element = p.elementByPhysicalIndex(index, &status);
            return checked(element, status, "elementByPhysicalIndex");
        }, SceneCall())
        .def("logicalIndex", [](const MPlug& p) {
            MStatus status;
            unsigned int index = live(p).logicalIndex(&status);
            return checked(index, status, "the plug is not an element");
        }, SceneCall())
        .def("numChildren", [](const MPlug& p) {
            MStatus status;
            unsigned int n = live(p).numChildren(&status);
            return checked(n, status, "the plug is not a compound");
        }, SceneCall())
        .def("child", [](const MPlug& p, unsigned int index) {
            MStatus status;
            if (!live(p).isCompound()) throw std::runtime_error("the plug is not a compound");
            // A compound with three children accepts 0 to 2; higher raises IndexError before the
            // host is asked.
            if (index >= p.numChildren()) throw py::index_error("child index out of range");
            MPlug child = p.child(index, &status);
            return checked(child, status, "child");
        }, SceneCall())
        .def("parent", [](const MPlug& p) {
            MStatus status;
            MPlug parent = live(p).parent(&status);
            return checked(parent, status, "the plug is not a child");
        }, SceneCall())
        .def("array", [](const MPlug& p) {
            MStatus status;
            MPlug array = live(p).array(&status);
            return checked(array, status, "the plug is not an element");
        }, SceneCall())
        .def("source", [](const MPlug& p) { return live(p).source(); }, SceneCall())
        .def("destinations", [](const MPlug& p) {
            MPlugArray plugs;
            live(p).destinations(plugs);
            return plugList(plugs);
        }, SceneCall())
        .def("connectedTo", [](const MPlug& p, bool asDestination, bool asSource) {
            MPlugArray plugs;
            // asDestination and asSource choose which side of the connections is collected; both
            // false gives an empty list.
            live(p).connectedTo(plugs, asDestination, asSource);
            return plugList(plugs);
        }, SceneCall())
        .def("asDouble", [](const MPlug& p) {
            MStatus status;
            double v = live(p).asDouble(&status);
            return checked(v, status, "asDouble");
        }, SceneCall())
        .def("asFloat", [](const MPlug& p) {
            MStatus status;
            float v = live(p).asFloat(&status);
            return checked(v, status, "asFloat");
        }, SceneCall())
        .def("asInt", [](const MPlug& p) {
            MStatus status;
            int v = live(p).asInt(&status);
            return checked(v, status, "asInt");
        }, SceneCall())
        .def("asBool", [](const MPlug& p) {
            MStatus status;
            bool v = live(p).asBool(&status);
            return checked(v, status, "asBool");
        }, SceneCall())
        .def("asString", [](const MPlug& p) {
            MStatus status;
            MString v = live(p).asString(&status);
            return checked(v, status, "asString").str();
        }, SceneCall())
        .def("asMObject", [](const MPlug& p) {
            MStatus status;
            MObject v = live(p).asMObject(&status);
            // A data object is not a dependency node, so HostObject keeps it by value and it
            // outlives the plug read.
            return HostObject(checked(v, status, "asMObject"));
        }, "The plug's data value (held by the returned object).", SceneCall())
        .def("asMatrix", [](const MPlug& p) {
            MMatrix v;
            // Matrix values are read with getValue, so a plug whose data is not a matrix fails
            // here with this message.
            check(live(p).getValue(v), "the plug holds no matrix");
            return v;
        }, SceneCall())
        .def("setDouble", [](MPlug& p, double v) { check(live(p).setValue(v), "setDouble"); }, SceneCall())
        .def("setFloat", [](MPlug& p, float v) { check(live(p).setValue(v), "setFloat"); }, SceneCall())
        .def("setInt", [](MPlug& p, int v) { check(live(p).setValue(v), "setInt"); }, SceneCall())
        .def("setBool", [](MPlug& p, bool v) { check(live(p).setValue(v), "setBool"); }, SceneCall())
        .def("setString", [](MPlug& p, const std::string& v) { check(live(p).setValue(MString(v)), "setString"); }, SceneCall())
        .def("setMatrix", [](MPlug& p, const MMatrix& v) { check(live(p).setValue(v), "setMatrix"); }, SceneCall())
        .def("__eq__", [](const MPlug& a, const MPlug& b) { return a == b; }, SceneCall())
        .def("__ne__", [](const MPlug& a, const MPlug& b) { return !(a == b); }, SceneCall());

    m.def(
        "lookup_all",
        [](const std::string& name) {
            requireSession();
            MSelectionList list;
            // A name that matches nothing makes add fail, raising RuntimeError through check. A
            // pattern can add several items, one tuple each.
            check(list.add(MString(name)), "lookup");
            py::list found;
            for (unsigned int i = 0; i < list.length(); ++i) found.append(lookedUp(list, i));
            return found;
        },
        "(node, plug or None) for every node a name, DAG path or pattern matches; RuntimeError when none does.",
        SceneCall());
    m.def(
        "lookup",
        [](const std::string& name) -> py::tuple {
            requireSession();
            MSelectionList list;
            check(list.add(MString(name)), "lookup");
            // Any count other than one raises. A pattern that matches several nodes belongs to
            // lookup_all instead.
            if (list.length() != 1) throw std::runtime_error("More than one object matches name: " + name);
            return lookedUp(list, 0);
        },
        "The node (and the plug, for a plug name) a name or DAG path resolves to; RuntimeError unless it names one.",
        SceneCall());

    m.def(
        "plugin_data",
        [](const HostObject& o) -> py::tuple {
            MStatus status;
            // Only plug-in data passes this check; any other object raises RuntimeError.
            MFnPluginData fn(o.object(), &status);
            check(status, "the object is not plug-in data");
            const MPxData* data = fn.constData(&status);
            if (!status || data == nullptr) throw std::runtime_error("the plug-in data holds no value");
            // The address goes back as a plain integer, and nothing here keeps the data alive
            // behind it.
            return py::make_tuple(reinterpret_cast<std::uintptr_t>(data), data->typeId().id(),
                                  std::string(data->name().asChar()));
        },
        "The value of plug-in data: its address, type id and type name.", SceneCall());

    // The node form is registered first, so pybind11 tries an Object argument before a DagPath.
    bindMeshFunctions<HostObject>(m);
    bindMeshFunctions<MDagPath>(m);

    py::dict types;
    // Every enum value from kInvalid up to kLast - 1 is entered under its type name. If two values
    // shared a name, the later one would be kept.
    for (int t = MFn::kInvalid; t < MFn::kLast; ++t) types[MFn::typeName(static_cast<MFn::Type>(t))] = t;
    m.attr("FN_TYPES") = types;
}

}  // namespace hostbinding
