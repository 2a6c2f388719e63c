#pragma once
// Geometry helpers shared by the deformers and the nodes that read geometry: the iteration
// order of vertices and the points of geometry data.
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>

#include <cstddef>
#include <vector>

// Walks `iterator` (a geometry iterator: isDone, next, index) from its position to its end.
// Entry v of `map` becomes the position at which vertex v was visited, -1 for vertices not
// visited, and `maxIndex` the largest vertex id visited (-1 for none). The map has `size`
// entries, more when an id at or above `size` is visited: it grows to hold every id walked.
template <class GeometryIterator>
void buildVertexOrderMap(std::vector<int>& map, int& maxIndex, GeometryIterator& iterator, int size)
{
    maxIndex = -1;
    map.assign(size > 0 ? static_cast<std::size_t>(size) : 0u, -1);
    for (int position = 0; !iterator.isDone(); iterator.next(), ++position) {
        const int vertex = iterator.index();
        if (vertex < 0) continue;
        if (static_cast<std::size_t>(vertex) >= map.size()) map.resize(static_cast<std::size_t>(vertex) + 1, -1);
        map[static_cast<std::size_t>(vertex)] = position;
        if (vertex > maxIndex) maxIndex = vertex;
    }
}

// The points of mesh (vertices), NURBS curve or surface (control vertices) or lattice data
// (lattice points, s fastest, then t, then u). Any other data gives kInvalidParameter and no
// points. A failing host call is reported ("Error: <code>. <text>") and returned, with the
// points read so far left in `points`.
MStatus getGeometryPoints(MPointArray& points, const MObject& data, MSpace::Space space);
