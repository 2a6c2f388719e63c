#pragma once
// Host stand-in, internal: mesh shapes and the meshes the creation nodes build.
#include "dag/Dag.h"
#include "graph/GraphData.h"

#include <maya/MVector.h>

#include <memory>

namespace host {

struct MeshAttributes {
    MObject inMesh;
    MObject outMesh;
    MObject worldMesh;
};
const MeshAttributes& meshAttributes();

// The mesh a shape shows (its outMesh, brought up to date) or the mesh data itself; null
// for anything else.
std::shared_ptr<MeshDataImpl> meshOf(const MObject& shapeOrData);

// Whether the polygons are well formed for `numVertices` points: every count at least 3,
// the counts adding up to the vertex list, every listed vertex in range. `why` says what
// is wrong.
bool validTopology(int numVertices, const std::vector<int>& counts, const std::vector<int>& connects,
                   std::string* why);

// A plane of width x height quads in the XZ plane (normal +Y) turned onto `axis`; points
// row by row from (-w/2, 0, h/2).
std::shared_ptr<MeshDataImpl> planeMesh(double width, double height, int subdivisionsWidth,
                                        int subdivisionsHeight, const MVector& axis);
// A cylinder along Y (turned onto `axis`) from -height/2 to height/2: rings of
// subdivisionsAxis points from the bottom up, side quads, and caps: one polygon each
// without cap subdivisions, triangle fans around a centre point (appended bottom, top)
// otherwise.
std::shared_ptr<MeshDataImpl> cylinderMesh(double radius, double height, int subdivisionsAxis,
                                           int subdivisionsHeight, int subdivisionsCaps, const MVector& axis);

}  // namespace host
