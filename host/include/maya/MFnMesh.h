#pragma once
// Host stand-in: function set of polygon meshes. It works on a mesh shape node (reading its
// outMesh, which evaluates upstream) or directly on a mesh data object.
//
// Points are in object space; kWorld applies the shape's world matrix (a data object has
// none, so every space reads the same there). Setting the points of a shape replaces the
// mesh it holds in inMesh; a shape whose inMesh is connected takes its points from
// upstream, and setting them fails.
//
// Normals: a face normal is the normalised area vector of the polygon; a vertex normal is
// the normalised sum of the area vectors of its faces (or, angle-weighted, of the face
// normals times the corner angles).
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSpace.h>
#include <maya/MVector.h>

class MFnMesh : public MFnDagNode {
public:
    MFnMesh() = default;
    MFnMesh(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFnMesh(const MDagPath& path, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kMesh; }
    // A mesh shape or a mesh data object.
    MStatus setObject(const MObject& object) override;
    MStatus setObject(const MDagPath& path);

    // Builds a mesh of numVertices points and numPolygons polygons (polygonCounts[i]
    // vertices each, listed in polygonConnects). parentOrOwner: a mesh data object to fill
    // (it is returned), a transform to put a new shape below (the shape is returned), or
    // null for a new transform and shape (the transform is returned). The function set is
    // then attached to the new shape or the data.
    MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray, const MIntArray& polygonCounts,
                   const MIntArray& polygonConnects, MObject parentOrOwner = MObject::kNullObj,
                   MStatus* ReturnStatus = nullptr);
    MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                   const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                   MObject parentOrOwner = MObject::kNullObj, MStatus* ReturnStatus = nullptr);

    int numVertices(MStatus* ReturnStatus = nullptr) const;
    int numPolygons(MStatus* ReturnStatus = nullptr) const;
    int numFaceVertices(MStatus* ReturnStatus = nullptr) const;
    int polygonVertexCount(int polygonId, MStatus* ReturnStatus = nullptr) const;

    MStatus getPoints(MPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
    MStatus getPoints(MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
    MStatus setPoints(const MPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
    MStatus setPoints(const MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
    MStatus getPoint(int vertexId, MPoint& position, MSpace::Space space = MSpace::kObject) const;
    MStatus setPoint(int vertexId, const MPoint& position, MSpace::Space space = MSpace::kObject);

    // Per polygon its vertex count, and all polygons' vertices in order.
    MStatus getVertices(MIntArray& vertexCount, MIntArray& vertexList) const;
    MStatus getPolygonVertices(int polygonId, MIntArray& vertexList) const;
    // Per polygon its triangle count (vertices - 2, a fan from the first vertex), and the
    // triangles' vertices.
    MStatus getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const;

    MStatus getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space = MSpace::kObject) const;
    MStatus getVertexNormal(int vertexId, bool angleWeighted, MVector& normal,
                            MSpace::Space space = MSpace::kObject) const;
    MStatus getVertexNormals(bool angleWeighted, MFloatVectorArray& normals,
                             MSpace::Space space = MSpace::kObject) const;
    // One normal per vertex (the vertex normals, area-weighted).
    MStatus getNormals(MFloatVectorArray& normals, MSpace::Space space = MSpace::kObject) const;

    // Nothing to refresh: the stand-in draws from the data itself.
    MStatus updateSurface();
};
