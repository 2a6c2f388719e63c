// Meshes, the mesh creation commands, geometry iteration and deformers in the history of a
// mesh: inputs, envelope, deletion and one deform per connected geometry.
#include "test_dag_nodes.h"

#include <maya/MDoubleArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnLattice.h>
#include <maya/MFnLatticeData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshVertex.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <cmath>

using namespace dagtest;

namespace {

MPointArray pointsOf(const MObject& shape)
{
    MPointArray points;
    MFnMesh(shape).getPoints(points);
    return points;
}

// Values are appended in brace order, which matters for counts and connects.
MIntArray ints(std::initializer_list<int> values)
{
    MIntArray a;
    for (int v : values) a.append(v);
    return a;
}

// The values are converted back to a std::vector so gtest can compare and print them.
std::vector<int> values(const MIntArray& a)
{
    std::vector<int> v;
    for (unsigned int i = 0; i < a.length(); ++i) v.push_back(a[i]);
    return v;
}

// A unit square in the XZ plane facing +Y.
MPointArray squarePoints()
{
    // Listed in this order, the points run counterclockwise seen from +Y, so the connects 0,1,2,3
    // give a +Y normal and 0,3,2,1 a -Y one.
    MPointArray p;
    p.append(MPoint(0, 0, 0));
    p.append(MPoint(1, 0, 0));
    p.append(MPoint(1, 0, -1));
    p.append(MPoint(0, 0, -1));
    return p;
}

}  // namespace

TEST_F(DagTest, MeshesAreBuiltFromPointsAndPolygons)
{
    struct Case {
        const char* what;
        int numVertices;
        MIntArray counts;
        MIntArray connects;
    };
    // Each case must be refused with kInvalidParameter and a null object. In the third case, one
    // count of 4 asks for four connects but the list has three.
    const Case bad[] = {
        {"more vertices than points", 5, ints({4}), ints({0, 1, 2, 3})},
        {"a two-sided polygon", 4, ints({2, 2}), ints({0, 1, 2, 3})},
        {"counts that miss the list", 4, ints({4}), ints({0, 1, 2})},
        {"a vertex out of range", 4, ints({4}), ints({0, 1, 2, 4})},
    };
    for (const Case& k : bad) {
        MStatus status;
        MFnMesh fn;
        MObject made = fn.create(k.numVertices, static_cast<int>(k.counts.length()), squarePoints(), k.counts,
                                 k.connects, MObject::kNullObj, &status);
        EXPECT_EQ(status, MS::kInvalidParameter) << k.what;
        EXPECT_TRUE(made.isNull()) << k.what;
    }
    // A refused create must leave no partial nodes behind.
    EXPECT_TRUE(host::nodeNames().empty()) << "a refused mesh leaves nothing behind";

    MFnMesh fn;
    MStatus status;
    // With a null parent, create makes both a transform and a shape and returns the transform. fn
    // is left attached to the shape, which is why fn.object() differs from transform.
    MObject transform = fn.create(4, 1, squarePoints(), ints({4}), ints({0, 1, 2, 3}), MObject::kNullObj, &status);
    ASSERT_EQ(status, MS::kSuccess);
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"polySurface1", "polySurfaceShape1"}));
    MObject shape = fn.object();
    EXPECT_EQ(MFnDagNode(shape).parent(0), transform);
    EXPECT_EQ(fn.numVertices(), 4);
    EXPECT_EQ(fn.numPolygons(), 1);
    MVector normal;
    ASSERT_EQ(fn.getPolygonNormal(0, normal), MS::kSuccess);
    EXPECT_TRUE(normal.isEquivalent(MVector(0, 1, 0)));

    // World space follows the transform; setting points replaces the mesh the shape holds.
    run("setAttr polySurface1.translate 0 0 5");
    MPoint p;
    // Object point 2 is (1, 0, -1); shifted by translate (0, 0, 5) it becomes (1, 0, 4) in world
    // space.
    fn.getPoint(2, p, MSpace::kWorld);
    EXPECT_TRUE(p.isEquivalent(MPoint(1, 0, 4)));
    // The world point (1, 1, 4) is stored in object space as (1, 1, -1) after the translation is
    // subtracted.
    ASSERT_EQ(fn.setPoint(2, MPoint(1, 1, 4), MSpace::kWorld), MS::kSuccess);
    EXPECT_TRUE(pointsOf(shape)[2].isEquivalent(MPoint(1, 1, -1)));
    MPointArray tooFew;
    // An empty array does not match the four vertices.
    EXPECT_EQ(fn.setPoints(tooFew), MS::kInvalidParameter);

    // A mesh data object is filled in place.
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    MFnMesh onData;
    // When a data object is given as parent, create fills it and returns that same object rather
    // than a new node.
    ASSERT_EQ(onData.create(4, 1, squarePoints(), ints({4}), ints({0, 3, 2, 1}), data, &status), data);
    MFloatVectorArray normals;
    onData.getVertexNormals(true, normals);
    ASSERT_EQ(normals.length(), 4u);
    EXPECT_TRUE(MVector(normals[1]).isEquivalent(MVector(0, -1, 0), 1e-6)) << "winding decides the side";
}

TEST_F(DagTest, PlaneAndCylinderCommandsBuildMeshesWithHistory)
{
    MStatus status;
    // The command answers with the transform name and the creation node name, separated by a
    // space.
    EXPECT_EQ(run("polyPlane -w 2 -h 4 -sx 2 -sy 2", &status), "pPlane1 polyPlane1");
    ASSERT_EQ(status, MS::kSuccess);
    MObject plane = node("pPlaneShape1");
    MFnMesh fn(plane);
    // Two subdivisions each way give a 3 by 3 grid: 9 vertices and 4 quads. Point 0 sits at half
    // the width in -X and half the height in +Z.
    EXPECT_EQ(fn.numVertices(), 9);
    EXPECT_EQ(fn.numPolygons(), 4);
    EXPECT_TRUE(pointsOf(plane)[0].isEquivalent(MPoint(-1, 0, 2)));
    MFloatVectorArray normals;
    fn.getVertexNormals(false, normals);
    for (unsigned int i = 0; i < normals.length(); ++i) EXPECT_TRUE(MVector(normals[i]).isEquivalent(MVector(0, 1, 0)));

    MItMeshVertex vertex(plane);
    int previous = 0;
    // Vertex 4 is the grid's centre, so it touches the four edge midpoints and all four faces.
    ASSERT_EQ(vertex.setIndex(4, previous), MS::kSuccess);
    MIntArray around, faces;
    vertex.getConnectedVertices(around);
    vertex.getConnectedFaces(faces);
    EXPECT_EQ(values(around), (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(values(faces), (std::vector<int>{0, 1, 2, 3}));
    MIntArray triangleCounts, triangles;
    fn.getTriangles(triangleCounts, triangles);
    // Each quad splits into two triangles.
    EXPECT_EQ(values(triangleCounts), (std::vector<int>{2, 2, 2, 2}));

    // The creation node's inputs reach the shape; every change arrives as a new mesh.
    MObject before = plug(plane, "outMesh").asMObject();
    run("setAttr polyPlane1.width 6");
    // Width 6 moves point 0 from x = -1 to x = -3.
    EXPECT_TRUE(pointsOf(plane)[0].isEquivalent(MPoint(-3, 0, 2)));
    EXPECT_NE(plug(plane, "outMesh").asMObject(), before);

    struct Case {
        const char* command;
        int vertices;
        int polygons;
    };
    // With 8 sides and 2 height spans there are 3 rings of 8 (24 vertices) and 16 side faces plus
    // 2 caps (18). Adding -sz 1 adds a centre point per cap (26) and turns each cap into 8
    // triangles (32). With 6 sides and 3 spans there are 4 rings of 6 (24) and 18 sides plus 2
    // caps (20).
    const Case cylinders[] = {
        {"polyCylinder -sx 8 -sy 2", 24, 18},
        {"polyCylinder -sx 8 -sy 2 -sz 1", 26, 32},
        {"polyCylinder -sx 6 -sy 3 -r 2 -h 4 -ax 1 0 0 -ch 0 -n limb", 24, 20},
    };
    for (const Case& k : cylinders) {
        std::string result = run(k.command, &status);
        ASSERT_EQ(status, MS::kSuccess) << k.command;
        // The first word of the result is the transform, whose child 0 is the shape.
        MFnMesh cylinder(MFnDagNode(node(result.substr(0, result.find(' ')).c_str())).child(0));
        EXPECT_EQ(cylinder.numVertices(), k.vertices) << k.command;
        EXPECT_EQ(cylinder.numPolygons(), k.polygons) << k.command;
    }
    // -ch 0 creates no creation node, so the last node is the shape named after -n limb.
    EXPECT_EQ(host::nodeNames().back(), "limbShape") << "no history: no creation node";

    // Along X with radius 2: the rings lie at distance 2 from the axis, the sides face out.
    MObject limb = node("limbShape");
    MPointArray points = pointsOf(limb);
    MFloatVectorArray limbNormals;
    MFnMesh(limb).getVertexNormals(false, limbNormals);
    // -ax 1 0 0 makes X the axis, so the distance from it is the length of (0, y, z). A height of
    // 4 centred on the origin keeps |x| at or below 2.
    for (unsigned int i = 0; i < points.length(); ++i) {
        const MVector radial(0, points[i].y, points[i].z);
        EXPECT_NEAR(radial.length(), 2.0, 1e-12);
        EXPECT_LE(std::fabs(points[i].x), 2.0 + 1e-12);
        // A positive dot product with the radial direction means the normal points away from the
        // axis.
        EXPECT_GT(MVector(limbNormals[i]) * radial, 0.0);
    }

    // Undo removes the cylinder made without history, shape included.
    run("undo");
    const std::vector<std::string> names = host::nodeNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "limbShape"), 0);
}

TEST_F(DagTest, ADeformerFollowsItsInputItsEnvelopeAndItsDeletion)
{
    // The default plane has four points at height 0.
    run("polyPlane -sx 1 -sy 1");
    MStatus status;
    EXPECT_EQ(run("deformer -type PushDeformer -name push pPlane1", &status), "push");
    ASSERT_EQ(status, MS::kSuccess);
    MObject shape = node("pPlaneShape1");
    MObject push = node("push");

    auto heights = [&shape]() {
        std::vector<double> y;
        MPointArray points = pointsOf(shape);
        for (unsigned int i = 0; i < points.length(); ++i) y.push_back(points[i].y);
        return y;
    };
    // Envelope and amount are both 1 here, so each point rises 1 along its +Y normal. A single
    // geometry means a single deform call.
    EXPECT_EQ(heights(), std::vector<double>(4, 1.0)) << "pushed along +Y by amount 1";
    EXPECT_EQ(PushDeformer::calls.size(), 1u);

    run("setAttr push.envelope 0.5");
    // Envelope 0.5 times amount 1 gives 0.5; after the next set, 0.5 times 4 gives 2.
    EXPECT_EQ(heights(), std::vector<double>(4, 0.5));
    run("setAttr push.amount 4");
    EXPECT_EQ(heights(), std::vector<double>(4, 2.0));
    // Translation changes only world placement. The heights stay in object space, but the next
    // deform receives the new local-to-world matrix.
    run("setAttr pPlane1.translate 0 0 3");

    // An edit upstream comes through the deformer.
    run("setAttr polyPlane1.width 4");
    // Width 4 puts point 0 at x = -2, the default height keeps z = 0.5, and the push gives y = 2.
    EXPECT_TRUE(pointsOf(shape)[0].isEquivalent(MPoint(-2, 2, 0.5)));
    EXPECT_TRUE(PushDeformer::calls.back().localToWorld.isEquivalent(translation(0, 0, 3)));

    // Deleting the deformer gives the mesh back its input; undo puts it back.
    run("delete push", &status);
    ASSERT_EQ(status, MS::kSuccess);
    EXPECT_EQ(heights(), std::vector<double>(4, 0.0));
    EXPECT_TRUE(plug(shape, "inMesh").isDestination());
    // Undo restores the deformer with envelope 0.5 and amount 4, so the heights are 2 again.
    run("undo");
    EXPECT_EQ(heights(), std::vector<double>(4, 2.0));
    // Envelope 0 makes the distance 0 whatever amount is.
    run("setAttr push.envelope 0");
    EXPECT_EQ(heights(), std::vector<double>(4, 0.0));
    EXPECT_EQ(plug(push, "envelope").asFloat(), 0.0f);
}

TEST_F(DagTest, AMeshWithoutHistoryIsDeformedFromAnIntermediateCopy)
{
    MFnMesh fn;
    // A mesh made this way has no creation node feeding its inMesh.
    fn.create(4, 1, squarePoints(), ints({4}), ints({0, 1, 2, 3}));
    MObject shape = fn.object();
    MStatus status;
    // The deformer command adds a hidden intermediate Orig shape under the same transform, and it
    // becomes the deformer's input.
    run("deformer -type PushDeformer polySurface1", &status);
    ASSERT_EQ(status, MS::kSuccess);
    MObject original = node("polySurfaceShape1Orig");
    EXPECT_TRUE(MFnDagNode(original).isIntermediateObject());
    EXPECT_FALSE(MDagPath::getAPathTo(original).isVisible());
    EXPECT_EQ(MFnDagNode(original).parent(0), node("polySurface1"));
    // Point 2, (1, 0, -1), is pushed up 1.
    EXPECT_TRUE(pointsOf(shape)[2].isEquivalent(MPoint(1, 1, -1)));

    // The copy is the input now: editing it moves the result; the result takes no edits.
    MFnMesh originalFn(original);
    // Edits to the Orig copy flow through the deformer: (1, 0, -3) comes out as (1, 1, -3).
    ASSERT_EQ(originalFn.setPoint(2, MPoint(1, 0, -3)), MS::kSuccess);
    EXPECT_TRUE(pointsOf(shape)[2].isEquivalent(MPoint(1, 1, -3)));
    // The result shape is fed by a connection, so direct point edits on it are refused.
    EXPECT_EQ(fn.setPoint(0, MPoint(5, 5, 5)), MS::kFailure);

    // Undoing the command leaves the mesh as it was before.
    run("undo", &status);
    ASSERT_EQ(status, MS::kSuccess);
    // Undo removes the Orig copy and the deformer and gives back the unpushed point.
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"polySurface1", "polySurfaceShape1"}));
    EXPECT_TRUE(pointsOf(shape)[2].isEquivalent(MPoint(1, 0, -1)));
    // Redo brings back the deformer together with the edit made to the copy.
    run("redo", &status);
    ASSERT_EQ(status, MS::kSuccess);
    EXPECT_TRUE(pointsOf(shape)[2].isEquivalent(MPoint(1, 1, -3)));
}

TEST_F(DagTest, DeformRunsOncePerGeometryWithItsIndex)
{
    run("polyPlane -sx 1 -sy 1");
    run("polyPlane -sx 1 -sy 1");
    run("setAttr pPlane2.translate 0 0 5");
    MStatus status;
    // One deformer on two geometries gives them indices 0 and 1 in the order they are named.
    run("deformer -type PushDeformer -n push pPlane1 pPlane2", &status);
    ASSERT_EQ(status, MS::kSuccess);

    // Reading points triggers evaluation. The second read of pPlaneShape2 finds it clean, so only
    // two deform calls are recorded.
    pointsOf(node("pPlaneShape1"));
    pointsOf(node("pPlaneShape2"));
    pointsOf(node("pPlaneShape2"));
    ASSERT_EQ(PushDeformer::calls.size(), 2u);
    EXPECT_EQ(PushDeformer::calls[0].multiIndex, 0u);
    EXPECT_EQ(PushDeformer::calls[1].multiIndex, 1u);
    EXPECT_EQ(PushDeformer::calls[1].name, "push");
    // Each geometry gets its own local-to-world matrix: identity for the first plane, the Z
    // translation of 5 for the second.
    EXPECT_TRUE(PushDeformer::calls[0].localToWorld.isEquivalent(MMatrix()));
    EXPECT_TRUE(PushDeformer::calls[1].localToWorld.isEquivalent(translation(0, 0, 5)));

    // A change of the deformer's own input reaches both outputs; an upstream change only
    // its own.
    PushDeformer::calls.clear();
    // The amount change dirties both outputs and the width change only the second. Reading both
    // afterwards costs one deform each, two in all.
    run("setAttr push.amount 2");
    run("setAttr polyPlane2.width 3");
    pointsOf(node("pPlaneShape1"));
    pointsOf(node("pPlaneShape2"));
    ASSERT_EQ(PushDeformer::calls.size(), 2u);
    // A width change alone dirties only the second geometry, adding one call with index 1.
    run("setAttr polyPlane2.width 2");
    pointsOf(node("pPlaneShape1"));
    pointsOf(node("pPlaneShape2"));
    ASSERT_EQ(PushDeformer::calls.size(), 3u);
    EXPECT_EQ(PushDeformer::calls[2].multiIndex, 1u);
}

TEST_F(DagTest, GeometryIteratorsWalkDataInIndexOrder)
{
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    // The function set is attached to the data and creates into that same data.
    MFnMesh(data).create(4, 1, squarePoints(), ints({4}), ints({0, 1, 2, 3}), data);

    MItGeometry iter(data);
    EXPECT_EQ(iter.exactCount(), 4);
    int expected = 0;
    for (; !iter.isDone(); iter.next(), ++expected) {
        EXPECT_EQ(iter.index(), expected);
        // Point i rises by i, so point 3, (0, 0, -1), becomes (0, 3, -1).
        iter.setPosition(iter.position() + MVector(0, expected, 0));
    }
    EXPECT_EQ(expected, 4);
    MPointArray all;
    iter.allPositions(all);
    EXPECT_TRUE(all[3].isEquivalent(MPoint(0, 3, -1)));
    // A three-point array does not match the four points.
    MPointArray wrong(3);
    EXPECT_EQ(iter.setAllPositions(wrong), MS::kFailure);
    // reset returns the iterator to index 0 after the walk ended.
    iter.reset();
    EXPECT_EQ(iter.index(), 0);

    MDataHandle empty;
    MStatus status;
    // An iterator on an empty handle reports kInvalidParameter and is immediately done, with a
    // count of 0.
    MItGeometry none(empty, 0u, true, &status);
    EXPECT_EQ(status, MS::kInvalidParameter);
    EXPECT_TRUE(none.isDone());
    EXPECT_EQ(none.exactCount(), 0);
}

TEST_F(DagTest, CopiesOfMeshDataKeepTheirOwnPointsAndPolygonsWhicheverChanges)
{
    // Every way of changing mesh data in place: a copy handed on (to a plug, downstream) must
    // not see the change, nor the data it was copied from see a change to the copy.
    struct Change {
        const char* name;
        // Each apply moves point 1 of the data to (9, 9, 9) by a different route.
        void (*apply)(MObject& data);
    };
    const Change changes[] = {
        {"MFnMesh::setPoints", [](MObject& d) {
             MPointArray moved = squarePoints();
             moved[1] = MPoint(9, 9, 9);
             ASSERT_EQ(MFnMesh(d).setPoints(moved), MS::kSuccess);
         }},
        {"MItGeometry::setPosition", [](MObject& d) {
             MItGeometry it(d);
             it.next();
             ASSERT_EQ(it.setPosition(MPoint(9, 9, 9)), MS::kSuccess);
         }},
        {"MItGeometry::setAllPositions", [](MObject& d) {
             MPointArray moved = squarePoints();
             moved[1] = MPoint(9, 9, 9);
             ASSERT_EQ(MItGeometry(d).setAllPositions(moved), MS::kSuccess);
         }},
        {"MFnMesh::create into the data", [](MObject& d) {
             MPointArray points = squarePoints();
             points[1] = MPoint(9, 9, 9);
             // This route replaces the whole mesh with two triangles, so numPolygons would show
             // shared topology as well as shared points.
             MFnMesh().create(4, 2, points, ints({3, 3}), ints({0, 1, 2, 0, 2, 3}), d);
         }},
    };
    auto pointOne = [](const MObject& d) {
        MPoint p;
        MFnMesh(d).getPoint(1, p);
        return p;
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        MFnMeshData dataFn;
        MObject data = dataFn.create();
        MFnMesh(data).create(4, 1, squarePoints(), ints({4}), ints({0, 1, 2, 3}), data);
        MFnMesh fn;
        fn.create(4, 1, squarePoints(), ints({4}), ints({0, 1, 2, 3}));
        MObject shape = fn.object();
        ASSERT_EQ(plug(shape, "inMesh").setValue(data), MS::kSuccess);
        // held is what the shape kept from inMesh and out is what it passed on; both are taken
        // before the change.
        const MObject held = plug(shape, "inMesh").asMObject();
        const MObject out = plug(shape, "outMesh").asMObject();

        // The original changes: what the plug took and passed on keeps the square.
        change.apply(data);
        EXPECT_TRUE(pointOne(data).isEquivalent(MPoint(9, 9, 9)));
        for (const MObject& copy : {held, out}) {
            EXPECT_TRUE(pointOne(copy).isEquivalent(MPoint(1, 0, 0)));
            EXPECT_EQ(MFnMesh(copy).numPolygons(), 1);
        }
        EXPECT_TRUE(pointsOf(shape)[1].isEquivalent(MPoint(1, 0, 0)));

        // A copy passed downstream changes: the data upstream of it keeps its points.
        MObject downstream = out;
        change.apply(downstream);
        EXPECT_TRUE(pointOne(held).isEquivalent(MPoint(1, 0, 0)));
        EXPECT_EQ(MFnMesh(held).numPolygons(), 1);
    }
}

TEST_F(DagTest, CurveSurfaceAndLatticeDataHoldTheirPoints)
{
    MStatus status;
    MFnLatticeData latticeData;
    MObject lattice = latticeData.create();
    MFnLattice latticeFn;
    // 2 by 3 by 4 divisions give 24 points, initially spread over -0.5 to 0.5 on each axis.
    ASSERT_EQ(latticeFn.create(2, 3, 4, lattice, &status), lattice);
    unsigned int s = 0, t = 0, u = 0;
    MFnLattice fn(latticeData.lattice());
    ASSERT_EQ(fn.getDivisions(s, t, u), MS::kSuccess);
    EXPECT_EQ(s * t * u, 24u);
    EXPECT_TRUE(fn.point(0, 0, 0).isEquivalent(MPoint(-0.5, -0.5, -0.5)));
    EXPECT_TRUE(fn.point(1, 0, 0).isEquivalent(MPoint(0.5, -0.5, -0.5)));
    // point returns a reference, so assigning to it writes into the lattice data.
    fn.point(1, 2, 3) = MPoint(7, 8, 9);
    MItGeometry points(lattice);
    EXPECT_EQ(points.exactCount(), 24);
    MPointArray all;
    points.allPositions(all);
    // With s fastest, (1, 2, 3) lands at 1 + 2·2 + 3·2·3 = 23, the last index.
    EXPECT_TRUE(all[23].isEquivalent(MPoint(7, 8, 9))) << "s runs fastest";
    // Index 2 is out of range for 2 divisions in s.
    fn.point(2, 0, 0, &status);
    EXPECT_EQ(status, MS::kInvalidParameter);

    MPointArray cvs;
    for (int i = 0; i < 4; ++i) cvs.append(MPoint(i, 0, 0));
    MDoubleArray knots;
    // Degree 3 with 4 CVs needs 4 + 3 - 1 = 6 knots, which this list has.
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MObject curve = MFnNurbsCurveData().create();
    MFnNurbsCurve curveFn;
    MDoubleArray shortKnots;
    shortKnots.append(0.0);
    // A single knot falls short of the required six, so create fails.
    curveFn.create(cvs, shortKnots, 3, MFnNurbsCurve::kOpen, false, false, curve, &status);
    EXPECT_EQ(status, MS::kInvalidParameter);
    ASSERT_EQ(curveFn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, curve, &status), curve);
    MPointArray read;
    MFnNurbsCurve(curve).getCVs(read);
    EXPECT_EQ(read.length(), 4u);
    EXPECT_TRUE(read[3].isEquivalent(MPoint(3, 0, 0)));

    MPointArray grid;
    // The 16 points form a 4 by 4 grid, with i / 4 and i % 4 as the coordinates.
    for (int i = 0; i < 16; ++i) grid.append(MPoint(i / 4, i % 4, 0));
    MObject surface = MFnNurbsSurfaceData().create();
    MFnNurbsSurface surfaceFn;
    ASSERT_EQ(surfaceFn.create(grid, knots, knots, 3, 3, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, false,
                               surface, &status),
              surface);
    EXPECT_EQ(surfaceFn.numCVsInU(), 4);
    EXPECT_EQ(surfaceFn.numCVsInV(), 4);
    // A surface function set cannot attach to lattice data, so it reports kInvalidParameter and a
    // CV count of 0.
    EXPECT_EQ(MFnNurbsSurface(lattice, &status).numCVsInU(), 0);
    EXPECT_EQ(status, MS::kInvalidParameter) << "a lattice is no surface";
}
