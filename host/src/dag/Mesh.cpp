// Meshes: the mesh shape, the plane and cylinder creation nodes, MFnMesh, MFnMeshData and
// MItMeshVertex.
#include "dag/Mesh.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MItMeshVertex.h>
#include <maya/MPlug.h>
#include <maya/MQuaternion.h>

#include <algorithm>
#include <cmath>
#include <set>

using host::MeshDataImpl;
using host::NodeImpl;

namespace {

constexpr double kPi = 3.14159265358979323846;

MStatus setStatus(MStatus* status, MStatus value)
{
    // The status is written only when a pointer is given, and it is also returned so callers can
    // use it in one expression.
    if (status) *status = value;
    return value;
}

host::MeshAttributes& meshStorage()
{
    // This single static set is filled by registerMeshClasses and shared by the shape compute,
    // meshOf and MFnMesh.
    static host::MeshAttributes attributes;
    return attributes;
}

// A mesh shape: outMesh is a copy of inMesh (the mesh the shape holds, or what arrives
// from upstream), worldMesh a copy of outMesh that also follows the shape's world matrix.
class MeshShape : public MPxNode {
public:
    MStatus compute(const MPlug& plug, MDataBlock& block) override
    {
        const host::MeshAttributes& m = host::meshAttributes();
        NodeImpl* impl = host::implOf(this);
        if (!impl) return MS::kFailure;
        if (plug == m.outMesh) {
            MObject mesh = block.inputValue(m.inMesh).data();
            MDataHandle out = block.outputValue(m.outMesh);
            // The shape stores a copy of the incoming data, not the input object itself.
            out.set(host::copyData(mesh));
            out.setClean();
            return MS::kSuccess;
        }
        if (plug == m.worldMesh) {
            MObject mesh = block.inputValue(m.outMesh).data();
            MPlug array(thisMObject(), m.worldMesh);
            // Only logical element 0 of worldMesh is produced. It gets a copy of outMesh as
            // stored, and the array plug is marked clean alongside it.
            MPlug element = array.elementByLogicalIndex(0);
            MDataHandle out = block.outputValue(element);
            out.set(host::copyData(mesh));
            out.setClean();
            block.setClean(array);
            return MS::kSuccess;
        }
        // Matrix and other DAG plugs fall through to the shared DAG compute.
        return host::dagCompute(*impl, plug, block);
    }
};

// After the usual DAG setup, the outMesh and worldMesh subtrees of the new shape are marked with
// markSubtree(true), as outputsStartDirty does for creation nodes, so their first read computes
// them.
void meshCreated(NodeImpl& node)
{
    host::dagCreated(node);
    const host::MeshAttributes& m = host::meshAttributes();
    for (const MObject* a : {&m.outMesh, &m.worldMesh}) {
        auto root = node.normal.roots.find(host::attributeOf(*a).get());
        if (root != node.normal.roots.end()) root->second->markSubtree(true);
    }
}

// Creation nodes: their one output is a new mesh built from their inputs.
struct PlaneAttributes {
    MObject width, height, subdivisionsWidth, subdivisionsHeight, axis, output;
};
struct CylinderAttributes {
    MObject radius, height, subdivisionsAxis, subdivisionsHeight, subdivisionsCaps, axis, output;
};

PlaneAttributes& planeAttributes()
{
    static PlaneAttributes attributes;
    return attributes;
}

CylinderAttributes& cylinderAttributes()
{
    static CylinderAttributes attributes;
    return attributes;
}

void publish(MDataBlock& block, const MObject& output, const std::shared_ptr<MeshDataImpl>& mesh)
{
    MDataHandle out = block.outputValue(output);
    // The shared mesh is wrapped in an MObject, and the output handle is marked clean once it is
    // set.
    out.set(MObject(mesh));
    out.setClean();
}

class PlaneNode : public MPxNode {
public:
    MStatus compute(const MPlug& plug, MDataBlock& block) override
    {
        const PlaneAttributes& a = planeAttributes();
        // A creation node computes only its one output. Any other plug gets kUnknownParameter.
        if (plug != a.output) return MS::kUnknownParameter;
        publish(block, a.output,
                host::planeMesh(block.inputValue(a.width).asDouble(), block.inputValue(a.height).asDouble(),
                                block.inputValue(a.subdivisionsWidth).asInt(),
                                block.inputValue(a.subdivisionsHeight).asInt(), block.inputValue(a.axis).asVector()));
        return MS::kSuccess;
    }
};

class CylinderNode : public MPxNode {
public:
    MStatus compute(const MPlug& plug, MDataBlock& block) override
    {
        const CylinderAttributes& a = cylinderAttributes();
        if (plug != a.output) return MS::kUnknownParameter;
        publish(block, a.output,
                host::cylinderMesh(block.inputValue(a.radius).asDouble(), block.inputValue(a.height).asDouble(),
                                   block.inputValue(a.subdivisionsAxis).asInt(),
                                   block.inputValue(a.subdivisionsHeight).asInt(),
                                   block.inputValue(a.subdivisionsCaps).asInt(), block.inputValue(a.axis).asVector()));
        return MS::kSuccess;
    }
};

MObject addCount(const char* longName, const char* shortName, int value, int minimum)
{
    // This is an integer attribute with a floor, used for the subdivision counts.
    MObject a = host::addNumber(longName, shortName, MFnNumericData::kInt, value);
    MFnNumericAttribute(a).setMin(minimum);
    return a;
}

MObject addLength(const char* longName, const char* shortName, double value)
{
    // This is a distance attribute that cannot go below zero.
    MObject a = host::addUnit(longName, shortName, MFnUnitAttribute::kDistance, value);
    MFnUnitAttribute(a).setMin(0.0);
    return a;
}

std::shared_ptr<host::NodeClass> creationClass(const char* typeName, std::function<MPxNode*()> create)
{
    auto cls = std::make_shared<host::NodeClass>();
    cls->typeName = typeName;
    // Creation classes are plain dependency nodes with no base class to inherit from.
    cls->apiType = MFn::kDependencyNode;
    cls->create = std::move(create);
    return cls;
}

void outputsStartDirty(NodeImpl& node)
{
    // A new creation node has not built its mesh yet.
    for (auto& root : node.normal.roots) {
        // Only roots that some input affects, which here means the output, are marked. The inputs
        // keep their values.
        if (node.cls->isAffected(root.first)) root.second->markSubtree(true);
    }
}

// Turns the mesh built along +Y onto `axis` (a zero axis keeps +Y).
void orient(MeshDataImpl& mesh, const MVector& axis)
{
    if (axis.length() == 0.0) return;
    // The quaternion is the shortest turn from +Y to axis, and axis need not be unit length. For
    // example, (0, 0, 2) turns +Y onto +Z. Points are row vectors, multiplied on the right.
    const MMatrix turn = MQuaternion(MVector::yAxis, axis).asMatrix();
    MPointArray& points = mesh.points.edit();
    for (unsigned int i = 0; i < points.length(); ++i) points[i] = points[i] * turn;
}

// The area vector of a polygon (Newell's method): its length is twice the area.
MVector areaVector(const MeshDataImpl& mesh, size_t first, int count)
{
    MVector n;
    for (int i = 0; i < count; ++i) {
        const MPoint& a = mesh.points[static_cast<unsigned int>(mesh.polygonConnects[first + static_cast<size_t>(i)])];
        const MPoint& b =
            mesh.points[static_cast<unsigned int>(mesh.polygonConnects[first + static_cast<size_t>((i + 1) % count)])];
        // Example: the square (0,0,0), (1,0,0), (1,0,1), (0,0,1) in that order gives n = (0, -2,
        // 0). That is twice its unit area, and it points along -Y for this winding.
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

std::vector<size_t> polygonStarts(const MeshDataImpl& mesh)
{
    // Prefix sums of the polygon counts give each polygon's first slot in polygonConnects. For
    // example, counts {4, 3, 4} give starts {0, 4, 7}.
    std::vector<size_t> starts(mesh.polygonCounts.size());
    size_t offset = 0;
    for (size_t p = 0; p < mesh.polygonCounts.size(); ++p) {
        starts[p] = offset;
        offset += static_cast<size_t>(mesh.polygonCounts[p]);
    }
    return starts;
}

std::vector<MVector> vertexNormals(const MeshDataImpl& mesh, bool angleWeighted)
{
    std::vector<MVector> normals(mesh.points.length());
    std::vector<size_t> starts = polygonStarts(mesh);
    for (size_t p = 0; p < mesh.polygonCounts.size(); ++p) {
        const int count = mesh.polygonCounts[p];
        const MVector area = areaVector(mesh, starts[p], count);
        const MVector unit = area.normal();
        for (int i = 0; i < count; ++i) {
            const int v = mesh.polygonConnects[starts[p] + static_cast<size_t>(i)];
            // Without angle weighting, the raw area vector is added, so larger faces pull the
            // normal harder. With it, the unit face normal is weighted by the corner angle between
            // the two neighbouring edges.
            if (!angleWeighted) {
                normals[static_cast<size_t>(v)] += area;
                continue;
            }
            const int before = mesh.polygonConnects[starts[p] + static_cast<size_t>((i + count - 1) % count)];
            const int after = mesh.polygonConnects[starts[p] + static_cast<size_t>((i + 1) % count)];
            const MPoint& at = mesh.points[static_cast<unsigned int>(v)];
            const MVector e1 = mesh.points[static_cast<unsigned int>(before)] - at;
            const MVector e2 = mesh.points[static_cast<unsigned int>(after)] - at;
            normals[static_cast<size_t>(v)] += unit * e1.angle(e2);
        }
    }
    // Sums are normalized only once every face has been added. A vertex used by no polygon still
    // holds the zero vector when it is normalized.
    for (MVector& n : normals) n.normalize();
    return normals;
}

}  // namespace

namespace host {

const MeshAttributes& meshAttributes() { return meshStorage(); }

std::shared_ptr<MeshDataImpl> meshOf(const MObject& shapeOrData)
{
    // Mesh data yields its own implementation, shared rather than copied. A shape yields whatever
    // its outMesh plug holds, and any other object gives null.
    if (shapeOrData.hasFn(MFn::kMeshData)) return std::dynamic_pointer_cast<MeshDataImpl>(shapeOrData.impl());
    if (!shapeOrData.hasFn(MFn::kMesh)) return nullptr;
    MObject data = MPlug(shapeOrData, meshAttributes().outMesh).asMObject();
    return std::dynamic_pointer_cast<MeshDataImpl>(data.impl());
}

bool validTopology(int numVertices, const std::vector<int>& counts, const std::vector<int>& connects,
                   std::string* why)
{
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    // The rules are: no negative vertex count, at least three corners per polygon, counts summing
    // to the connect list's length, and every index below numVertices. For example, counts {3, 4}
    // need exactly seven connects. Zero polygons with no connects passes.
    if (numVertices < 0) return fail("negative vertex count");
    size_t total = 0;
    for (int c : counts) {
        if (c < 3) return fail("a polygon needs at least three vertices");
        total += static_cast<size_t>(c);
    }
    if (total != connects.size()) return fail("the polygon counts do not add up to the vertex list");
    for (int v : connects) {
        if (v < 0 || v >= numVertices) return fail("a polygon uses a vertex that does not exist");
    }
    return true;
}

std::shared_ptr<MeshDataImpl> planeMesh(double width, double height, int subdivisionsWidth, int subdivisionsHeight,
                                        const MVector& axis)
{
    auto mesh = std::make_shared<MeshDataImpl>();
    MPointArray& points = mesh->points.edit();
    std::vector<int>& counts = mesh->polygonCounts.edit();
    std::vector<int>& connects = mesh->polygonConnects.edit();
    // Subdivisions below one are raised to one. The grid has (sx + 1) × (sy + 1) points, with x
    // running from -width/2 to +width/2 and z from +height/2 down to -height/2.
    const int sx = std::max(1, subdivisionsWidth);
    const int sy = std::max(1, subdivisionsHeight);
    for (int j = 0; j <= sy; ++j) {
        for (int i = 0; i <= sx; ++i) {
            points.append(MPoint(-0.5 * width + width * i / sx, 0.0, 0.5 * height - height * j / sy));
        }
    }
    for (int j = 0; j < sy; ++j) {
        for (int i = 0; i < sx; ++i) {
            // Each quad walks v, v+1, v+sx+2, v+sx+1. For example, with sx = 2 the first quad is
            // 0, 1, 4, 3. Traced through areaVector, that winding gives a +Y normal before orient
            // runs.
            const int v = j * (sx + 1) + i;
            counts.push_back(4);
            connects.insert(connects.end(), {v, v + 1, v + sx + 2, v + sx + 1});
        }
    }
    orient(*mesh, axis);
    return mesh;
}

std::shared_ptr<MeshDataImpl> cylinderMesh(double radius, double height, int subdivisionsAxis, int subdivisionsHeight,
                                           int subdivisionsCaps, const MVector& axis)
{
    auto mesh = std::make_shared<MeshDataImpl>();
    MPointArray& points = mesh->points.edit();
    std::vector<int>& counts = mesh->polygonCounts.edit();
    std::vector<int>& connects = mesh->polygonConnects.edit();
    // There are at least three points per ring and at least one band. Rings are stacked from
    // -height/2 to +height/2, each holding sa points with the angle measured against -z.
    const int sa = std::max(3, subdivisionsAxis);
    const int sh = std::max(1, subdivisionsHeight);
    for (int j = 0; j <= sh; ++j) {
        const double y = -0.5 * height + height * j / sh;
        for (int i = 0; i < sa; ++i) {
            const double angle = 2.0 * kPi * i / sa;
            points.append(MPoint(radius * std::cos(angle), y, -radius * std::sin(angle)));
        }
    }
    for (int j = 0; j < sh; ++j) {
        for (int i = 0; i < sa; ++i) {
            // next wraps around the ring, so the last quad of a band joins back to the band's
            // first column.
            const int v = j * sa + i;
            const int next = j * sa + (i + 1) % sa;
            counts.push_back(4);
            connects.insert(connects.end(), {v, next, next + sa, v + sa});
        }
    }
    // top is the index of the first point on the highest ring. For example, with sa = 3 and sh =
    // 1, the rings use points 0 to 5 and top is 3.
    const int top = sh * sa;
    if (subdivisionsCaps <= 0) {
        counts.push_back(sa);
        // With no cap subdivisions, each end is one sa-sided polygon. The bottom is listed in
        // reverse so its winding is opposite to the top's.
        for (int i = sa - 1; i >= 0; --i) connects.push_back(i);
        counts.push_back(sa);
        for (int i = 0; i < sa; ++i) connects.push_back(top + i);
    } else {
        // Any positive subdivisionsCaps gives the same single triangle fan per end, around two
        // added centre points. With sa = 3 and sh = 1, those centre points are indices 6 and 7.
        const int bottomCentre = static_cast<int>(points.length());
        points.append(MPoint(0.0, -0.5 * height, 0.0));
        points.append(MPoint(0.0, 0.5 * height, 0.0));
        for (int i = 0; i < sa; ++i) {
            counts.push_back(3);
            connects.insert(connects.end(), {bottomCentre, (i + 1) % sa, i});
        }
        for (int i = 0; i < sa; ++i) {
            counts.push_back(3);
            connects.insert(connects.end(),
                                         {bottomCentre + 1, top + i, top + (i + 1) % sa});
        }
    }
    orient(*mesh, axis);
    return mesh;
}

void registerMeshClasses(const std::shared_ptr<NodeClass>& dagBase)
{
    auto mesh = std::make_shared<NodeClass>();
    mesh->typeName = "mesh";
    mesh->apiType = MFn::kMesh;
    mesh->create = []() -> MPxNode* { return new MeshShape(); };
    mesh->inheritFrom(*dagBase);
    {
        HostClassScope scope(mesh.get());
        MeshAttributes& m = meshStorage();
        m.inMesh = addTyped("inMesh", "i", MFnData::kMesh, Access::Input);
        m.outMesh = addTyped("outMesh", "o", MFnData::kMesh, Access::Output);
        // worldMesh is read as an array in compute. Its world result depends on parentMatrix as
        // well as inMesh.
        m.worldMesh = addTyped("worldMesh", "w", MFnData::kMesh, Access::Output, true);
        MPxNode::attributeAffects(m.inMesh, m.outMesh);
        MPxNode::attributeAffects(m.inMesh, m.worldMesh);
        MPxNode::attributeAffects(dagAttributes().parentMatrix, m.worldMesh);
    }
    mesh->hooks.created = meshCreated;
    registerHostClass(mesh);

    auto plane = creationClass("polyPlane", []() -> MPxNode* { return new PlaneNode(); });
    {
        HostClassScope scope(plane.get());
        PlaneAttributes& a = planeAttributes();
        a.width = addLength("width", "w", 1.0);
        a.height = addLength("height", "h", 1.0);
        a.subdivisionsWidth = addCount("subdivisionsWidth", "sw", 10, 1);
        a.subdivisionsHeight = addCount("subdivisionsHeight", "sh", 10, 1);
        MObject c[3];
        a.axis = addTriple("axis", "ax", Component::Double, 0.0, c);
        // The axis is added with every child at 0, and then its Y child alone gets a default of 1,
        // giving (0, 1, 0).
        MFnNumericAttribute(c[1]).setDefault(1.0);
        a.output = addTyped("output", "out", MFnData::kMesh, Access::Output);
        for (const MObject* in : {&a.width, &a.height, &a.subdivisionsWidth, &a.subdivisionsHeight, &a.axis}) {
            MPxNode::attributeAffects(*in, a.output);
        }
    }
    plane->hooks.created = outputsStartDirty;
    registerHostClass(plane);

    auto cylinder = creationClass("polyCylinder", []() -> MPxNode* { return new CylinderNode(); });
    {
        HostClassScope scope(cylinder.get());
        CylinderAttributes& a = cylinderAttributes();
        a.radius = addLength("radius", "r", 1.0);
        a.height = addLength("height", "h", 2.0);
        a.subdivisionsAxis = addCount("subdivisionsAxis", "sa", 20, 3);
        a.subdivisionsHeight = addCount("subdivisionsHeight", "sh", 1, 1);
        // A caps count of 0 is allowed and is the default, so a new cylinder gets n-gon ends.
        a.subdivisionsCaps = addCount("subdivisionsCaps", "sc", 0, 0);
        MObject c[3];
        a.axis = addTriple("axis", "ax", Component::Double, 0.0, c);
        MFnNumericAttribute(c[1]).setDefault(1.0);
        a.output = addTyped("output", "out", MFnData::kMesh, Access::Output);
        for (const MObject* in : {&a.radius, &a.height, &a.subdivisionsAxis, &a.subdivisionsHeight,
                                  &a.subdivisionsCaps, &a.axis}) {
            MPxNode::attributeAffects(*in, a.output);
        }
    }
    cylinder->hooks.created = outputsStartDirty;
    registerHostClass(cylinder);
}

}  // namespace host

// ---------------------------------------------------------------------------------------
// MFnMeshData

MFnMeshData::MFnMeshData(const MObject& data, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(data)); }

MObject MFnMeshData::create(MStatus* ReturnStatus)
{
    // This is a new, empty mesh data object. It becomes the function set's object and is returned.
    object_ = MObject(std::make_shared<MeshDataImpl>());
    setStatus(ReturnStatus, MS::kSuccess);
    return object_;
}

// ---------------------------------------------------------------------------------------
// MFnMesh

namespace {

MMatrix worldOf(const MObject& object)
{
    // Mesh data and shapes with no DAG path both get the identity. Otherwise the inclusive matrix
    // of the one path getAPathTo finds is used.
    if (!object.hasFn(MFn::kMesh)) return MMatrix();
    MDagPath path;
    if (!MDagPath::getAPathTo(object, path)) return MMatrix();
    return path.inclusiveMatrix();
}

bool validSpace(MSpace::Space space) { return space > MSpace::kInvalid && space < MSpace::kLast; }

}  // namespace

MFnMesh::MFnMesh(const MObject& object, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(object)); }

MFnMesh::MFnMesh(const MDagPath& path, MStatus* ReturnStatus) { setStatus(ReturnStatus, setObject(path)); }

MStatus MFnMesh::setObject(const MObject& object)
{
    // Only a mesh shape or mesh data is accepted. Anything else clears the held object, so later
    // calls see a null object.
    if (!object.hasFn(MFn::kMesh) && !object.hasFn(MFn::kMeshData)) {
        object_ = MObject();
        return MS::kInvalidParameter;
    }
    object_ = object;
    return MS::kSuccess;
}

MStatus MFnMesh::setObject(const MDagPath& path) { return setObject(path.node()); }

MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, MObject parentOrOwner,
                        MStatus* ReturnStatus)
{
    auto fail = [ReturnStatus](const std::string& why) {
        setStatus(ReturnStatus, MStatus(MS::kInvalidParameter, why.c_str()));
        return MObject();
    };
    // vertexArray may hold more points than numVertices; the extra trailing points are ignored.
    // The connect list is checked later by validTopology.
    if (numVertices < 0 || static_cast<unsigned int>(numVertices) > vertexArray.length()) {
        return fail("fewer points than vertices");
    }
    if (numPolygons < 0 || static_cast<unsigned int>(numPolygons) != polygonCounts.length()) {
        return fail("one polygon count per polygon is needed");
    }
    auto mesh = std::make_shared<MeshDataImpl>();
    for (int i = 0; i < numVertices; ++i) mesh->points.edit().append(vertexArray[static_cast<unsigned int>(i)]);
    for (unsigned int i = 0; i < polygonCounts.length(); ++i) mesh->polygonCounts.edit().push_back(polygonCounts[i]);
    for (unsigned int i = 0; i < polygonConnects.length(); ++i)
        mesh->polygonConnects.edit().push_back(polygonConnects[i]);
    std::string why;
    if (!host::validTopology(numVertices, mesh->polygonCounts, mesh->polygonConnects, &why)) return fail(why);

    // Given mesh data as the owner, its points and topology are replaced in place and no node is
    // made.
    if (parentOrOwner.hasFn(MFn::kMeshData)) {
        auto owner = std::dynamic_pointer_cast<MeshDataImpl>(parentOrOwner.impl());
        owner->points = mesh->points;
        owner->polygonCounts = mesh->polygonCounts;
        owner->polygonConnects = mesh->polygonConnects;
        object_ = parentOrOwner;
        setStatus(ReturnStatus, MS::kSuccess);
        return parentOrOwner;
    }
    std::shared_ptr<NodeImpl> parent;
    std::shared_ptr<NodeImpl> transform;
    MStatus status;
    // With no parent, a new transform named polySurface1 is made to hold the shape. An explicit
    // parent must already be a transform node.
    if (parentOrOwner.isNull()) {
        transform = host::createDagNode(host::findClass("transform"), "polySurface1", nullptr, &status);
        if (!transform) return fail(status.errorString().str());
        parent = transform;
    } else {
        parent = host::nodeOf(parentOrOwner);
        if (!parent || !host::isTransformNode(*parent)) return fail("the parent must be a transform or mesh data");
    }
    std::shared_ptr<NodeImpl> shape =
        host::createDagNode(host::findClass("mesh"), "polySurfaceShape1", parent.get(), &status);
    if (!shape) return fail(status.errorString().str());
    // The mesh goes in through inMesh, so outMesh is derived from it by the shape's compute.
    MPlug(shape->object(), host::meshAttributes().inMesh).setValue(MObject(mesh));
    object_ = shape->object();
    setStatus(ReturnStatus, MS::kSuccess);
    // The new transform is returned when one was made; otherwise the shape is returned.
    return transform ? transform->object() : object_;
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, MObject parentOrOwner,
                        MStatus* ReturnStatus)
{
    MPointArray points;
    // Every float point is widened, and the double overload then keeps only the first numVertices.
    for (unsigned int i = 0; i < vertexArray.length(); ++i) points.append(MPoint(vertexArray[i]));
    return create(numVertices, numPolygons, points, polygonCounts, polygonConnects, parentOrOwner, ReturnStatus);
}

int MFnMesh::numVertices(MStatus* ReturnStatus) const
{
    auto mesh = host::meshOf(object_);
    // A shape whose outMesh holds no data counts as an empty mesh with status success. Other
    // objects without mesh data give kInvalidParameter.
    setStatus(ReturnStatus, mesh || object_.hasFn(MFn::kMesh) ? MS::kSuccess : MS::kInvalidParameter);
    return mesh ? static_cast<int>(mesh->points.length()) : 0;
}

int MFnMesh::numPolygons(MStatus* ReturnStatus) const
{
    auto mesh = host::meshOf(object_);
    setStatus(ReturnStatus, mesh || object_.hasFn(MFn::kMesh) ? MS::kSuccess : MS::kInvalidParameter);
    return mesh ? static_cast<int>(mesh->polygonCounts.size()) : 0;
}

int MFnMesh::numFaceVertices(MStatus* ReturnStatus) const
{
    auto mesh = host::meshOf(object_);
    setStatus(ReturnStatus, mesh || object_.hasFn(MFn::kMesh) ? MS::kSuccess : MS::kInvalidParameter);
    return mesh ? static_cast<int>(mesh->polygonConnects.size()) : 0;
}

int MFnMesh::polygonVertexCount(int polygonId, MStatus* ReturnStatus) const
{
    auto mesh = host::meshOf(object_);
    if (!mesh || polygonId < 0 || static_cast<size_t>(polygonId) >= mesh->polygonCounts.size()) {
        setStatus(ReturnStatus, MS::kInvalidParameter);
        return 0;
    }
    setStatus(ReturnStatus, MS::kSuccess);
    return mesh->polygonCounts[static_cast<size_t>(polygonId)];
}

MStatus MFnMesh::getPoints(MPointArray& vertexArray, MSpace::Space space) const
{
    auto mesh = host::meshOf(object_);
    // The output is cleared first, so any failure leaves it empty.
    vertexArray.clear();
    if (!validSpace(space)) return MS::kInvalidParameter;
    if (!mesh) return object_.hasFn(MFn::kMesh) ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter);
    vertexArray = mesh->points;
    // Only kWorld changes the result. Every other valid space returns the stored object-space
    // points.
    if (space == MSpace::kWorld) {
        const MMatrix world = worldOf(object_);
        for (unsigned int i = 0; i < vertexArray.length(); ++i) vertexArray[i] = vertexArray[i] * world;
    }
    return MS::kSuccess;
}

MStatus MFnMesh::getPoints(MFloatPointArray& vertexArray, MSpace::Space space) const
{
    MPointArray points;
    MStatus status = getPoints(points, space);
    vertexArray.clear();
    for (unsigned int i = 0; i < points.length(); ++i) vertexArray.append(MFloatPoint(points[i]));
    return status;
}

MStatus MFnMesh::setPoints(const MPointArray& vertexArray, MSpace::Space space)
{
    if (!validSpace(space)) return MS::kInvalidParameter;
    auto mesh = host::meshOf(object_);
    // The new array must match the current vertex count exactly; topology cannot change here.
    if (!mesh || vertexArray.length() != mesh->points.length()) {
        return MStatus(MS::kInvalidParameter, "one point per vertex is needed");
    }
    MPointArray points = vertexArray;
    if (space == MSpace::kWorld) {
        // World-space points are brought back through the inverse of the shape's world matrix.
        const MMatrix toObject = worldOf(object_).inverse();
        for (unsigned int i = 0; i < points.length(); ++i) points[i] = points[i] * toObject;
    }
    // Mesh data is edited in place. A shape instead gets a modified copy set on inMesh, and this
    // is refused while inMesh is driven by a connection.
    if (object_.hasFn(MFn::kMeshData)) {
        mesh->points = points;
        return MS::kSuccess;
    }
    MPlug inMesh(object_, host::meshAttributes().inMesh);
    if (inMesh.isDestination()) {
        return MStatus(MS::kFailure, "the mesh takes its points from its input connection");
    }
    auto changed = std::make_shared<MeshDataImpl>(*mesh);
    changed->points = points;
    return inMesh.setValue(MObject(changed));
}

MStatus MFnMesh::setPoints(const MFloatPointArray& vertexArray, MSpace::Space space)
{
    MPointArray points;
    for (unsigned int i = 0; i < vertexArray.length(); ++i) points.append(MPoint(vertexArray[i]));
    return setPoints(points, space);
}

MStatus MFnMesh::getPoint(int vertexId, MPoint& position, MSpace::Space space) const
{
    MPointArray points;
    // All points are fetched just to read one, so each call costs the full vertex count.
    MStatus status = getPoints(points, space);
    if (!status) return status;
    if (vertexId < 0 || static_cast<unsigned int>(vertexId) >= points.length()) return MS::kInvalidParameter;
    position = points[static_cast<unsigned int>(vertexId)];
    return MS::kSuccess;
}

MStatus MFnMesh::setPoint(int vertexId, const MPoint& position, MSpace::Space space)
{
    MPointArray points;
    // The whole point set is read and written back in the same space, and only the one entry
    // changes.
    MStatus status = getPoints(points, space);
    if (!status) return status;
    if (vertexId < 0 || static_cast<unsigned int>(vertexId) >= points.length()) return MS::kInvalidParameter;
    points[static_cast<unsigned int>(vertexId)] = position;
    return setPoints(points, space);
}

MStatus MFnMesh::getVertices(MIntArray& vertexCount, MIntArray& vertexList) const
{
    auto mesh = host::meshOf(object_);
    vertexCount.clear();
    vertexList.clear();
    if (!mesh) return object_.hasFn(MFn::kMesh) ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter);
    for (int c : mesh->polygonCounts) vertexCount.append(c);
    for (int v : mesh->polygonConnects) vertexList.append(v);
    return MS::kSuccess;
}

MStatus MFnMesh::getPolygonVertices(int polygonId, MIntArray& vertexList) const
{
    auto mesh = host::meshOf(object_);
    vertexList.clear();
    if (!mesh || polygonId < 0 || static_cast<size_t>(polygonId) >= mesh->polygonCounts.size()) {
        return MS::kInvalidParameter;
    }
    const size_t first = polygonStarts(*mesh)[static_cast<size_t>(polygonId)];
    for (int i = 0; i < mesh->polygonCounts[static_cast<size_t>(polygonId)]; ++i) {
        vertexList.append(mesh->polygonConnects[first + static_cast<size_t>(i)]);
    }
    return MS::kSuccess;
}

MStatus MFnMesh::getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const
{
    auto mesh = host::meshOf(object_);
    triangleCounts.clear();
    triangleVertices.clear();
    if (!mesh) return object_.hasFn(MFn::kMesh) ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter);
    size_t first = 0;
    for (int count : mesh->polygonCounts) {
        triangleCounts.append(count - 2);
        // Each polygon becomes a fan of count − 2 triangles around its first corner. For example,
        // the quad 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3).
        for (int i = 1; i + 1 < count; ++i) {
            triangleVertices.append(mesh->polygonConnects[first]);
            triangleVertices.append(mesh->polygonConnects[first + static_cast<size_t>(i)]);
            triangleVertices.append(mesh->polygonConnects[first + static_cast<size_t>(i) + 1]);
        }
        first += static_cast<size_t>(count);
    }
    return MS::kSuccess;
}

MStatus MFnMesh::getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space) const
{
    auto mesh = host::meshOf(object_);
    if (!mesh || polygonId < 0 || static_cast<size_t>(polygonId) >= mesh->polygonCounts.size() || !validSpace(space)) {
        return MS::kInvalidParameter;
    }
    const size_t first = polygonStarts(*mesh)[static_cast<size_t>(polygonId)];
    // The Newell area vector of the polygon is normalized. World space applies the shape's world
    // matrix as a normal transform.
    normal = areaVector(*mesh, first, mesh->polygonCounts[static_cast<size_t>(polygonId)]).normal();
    if (space == MSpace::kWorld) normal = normal.transformAsNormal(worldOf(object_));
    return MS::kSuccess;
}

MStatus MFnMesh::getVertexNormal(int vertexId, bool angleWeighted, MVector& normal, MSpace::Space space) const
{
    auto mesh = host::meshOf(object_);
    if (!mesh || vertexId < 0 || static_cast<unsigned int>(vertexId) >= mesh->points.length() || !validSpace(space)) {
        return MS::kInvalidParameter;
    }
    // All vertex normals are recomputed on every call to get this one.
    normal = vertexNormals(*mesh, angleWeighted)[static_cast<size_t>(vertexId)];
    if (space == MSpace::kWorld) normal = normal.transformAsNormal(worldOf(object_));
    return MS::kSuccess;
}

MStatus MFnMesh::getVertexNormals(bool angleWeighted, MFloatVectorArray& normals, MSpace::Space space) const
{
    normals.clear();
    auto mesh = host::meshOf(object_);
    if (!validSpace(space)) return MS::kInvalidParameter;
    if (!mesh) return object_.hasFn(MFn::kMesh) ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter);
    const MMatrix world = worldOf(object_);
    for (MVector n : vertexNormals(*mesh, angleWeighted)) {
        if (space == MSpace::kWorld) n = n.transformAsNormal(world);
        normals.append(MFloatVector(n));
    }
    return MS::kSuccess;
}

MStatus MFnMesh::getNormals(MFloatVectorArray& normals, MSpace::Space space) const
{
    // These are per-vertex normals without angle weighting, so each face counts by its area.
    return getVertexNormals(false, normals, space);
}

// Only a null object fails. Nothing is rebuilt.
MStatus MFnMesh::updateSurface() { return object_.isNull() ? MS::kInvalidParameter : MS::kSuccess; }

// ---------------------------------------------------------------------------------------
// MItMeshVertex

MItMeshVertex::MItMeshVertex(const MObject& meshOrData, MStatus* ReturnStatus) : mesh_(meshOrData)
{
    // The count is taken once at construction, so a later change to the mesh's vertex count is not
    // seen.
    auto mesh = host::meshOf(mesh_);
    count_ = mesh ? static_cast<int>(mesh->points.length()) : 0;
    setStatus(ReturnStatus, mesh ? MS::kSuccess : MS::kInvalidParameter);
}

MItMeshVertex::MItMeshVertex(const MDagPath& path, MStatus* ReturnStatus) : MItMeshVertex(path.node(), ReturnStatus)
{
    // The path is kept in addition to the node the delegated constructor stored.
    path_ = path;
}

bool MItMeshVertex::isDone(MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, MS::kSuccess);
    return current_ >= count_;
}

MStatus MItMeshVertex::next()
{
    // Advancing stops at count_, so isDone stays true once the end is reached.
    if (current_ < count_) ++current_;
    return MS::kSuccess;
}

MStatus MItMeshVertex::reset()
{
    current_ = 0;
    return MS::kSuccess;
}

int MItMeshVertex::count(MStatus* ReturnStatus) const
{
    setStatus(ReturnStatus, MS::kSuccess);
    return count_;
}

int MItMeshVertex::index(MStatus* ReturnStatus) const
{
    // At or past the end, the index is still returned, but with status kFailure.
    setStatus(ReturnStatus, current_ < count_ ? MS::kSuccess : MS::kFailure);
    return current_;
}

MStatus MItMeshVertex::setIndex(int index, int& prevIndex)
{
    // The jump is refused for an out-of-range index, and prevIndex is then left untouched.
    if (index < 0 || index >= count_) return MS::kInvalidParameter;
    prevIndex = current_;
    current_ = index;
    return MS::kSuccess;
}

MPoint MItMeshVertex::position(MSpace::Space space, MStatus* ReturnStatus) const
{
    MPoint p;
    // Each call builds a function set over the same mesh, and every read goes through MFnMesh.
    setStatus(ReturnStatus, MFnMesh(mesh_).getPoint(current_, p, space));
    return p;
}

MStatus MItMeshVertex::getNormal(MVector& normal, MSpace::Space space) const
{
    // The normal comes from unweighted vertex normals, computed over the whole mesh.
    return MFnMesh(mesh_).getVertexNormal(current_, false, normal, space);
}

MStatus MItMeshVertex::getConnectedVertices(MIntArray& vertexList) const
{
    vertexList.clear();
    auto mesh = host::meshOf(mesh_);
    if (!mesh || current_ >= count_) return MS::kFailure;
    std::set<int> found;
    size_t first = 0;
    for (int count : mesh->polygonCounts) {
        for (int i = 0; i < count; ++i) {
            const int a = mesh->polygonConnects[first + static_cast<size_t>(i)];
            // Polygon edges are walked with a wrap from the last corner to the first. The std::set
            // drops duplicates from shared edges and returns neighbours in ascending order.
            const int b = mesh->polygonConnects[first + static_cast<size_t>((i + 1) % count)];
            if (a == current_ && b != current_) found.insert(b);
            if (b == current_ && a != current_) found.insert(a);
        }
        first += static_cast<size_t>(count);
    }
    for (int v : found) vertexList.append(v);
    return MS::kSuccess;
}

MStatus MItMeshVertex::getConnectedFaces(MIntArray& faceList) const
{
    faceList.clear();
    auto mesh = host::meshOf(mesh_);
    if (!mesh || current_ >= count_) return MS::kFailure;
    size_t first = 0;
    for (size_t p = 0; p < mesh->polygonCounts.size(); ++p) {
        const int count = mesh->polygonCounts[p];
        for (int i = 0; i < count; ++i) {
            if (mesh->polygonConnects[first + static_cast<size_t>(i)] == current_) {
                faceList.append(static_cast<int>(p));
                // A face is listed once even if it uses the vertex at more than one corner.
                break;
            }
        }
        first += static_cast<size_t>(count);
    }
    return MS::kSuccess;
}
