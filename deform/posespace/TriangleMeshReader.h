#pragma once
// Reading the triangles around each vertex from the JSON text of the pose-space deformer's
// triangleMeshData attribute. The text is an object whose keys are the vertex indices
// 0 .. n-1 in order; the value of key v lists the triangles around vertex v, each an array
// of three integers:
//
//   {"0": [[0, 1, 2], [0, 2, 3]], "1": [[0, 1, 2]], "2": [[0, 1, 2], [0, 2, 3]], "3": [[0, 2, 3]]}
#include "delta_set.h"

#include <maya/MString.h>

// Entries are the core's VertexTriangles: triangle_count triangles of three vertex indices,
// triangle after triangle; the index array is owned (malloc) and zero-filled when allocated.

// Parses text into a table of count entries, entry v for vertex v, and returns true. On
// failure it shows one message on the error display and returns false; what was already
// allocated stays in table and count for the caller to release with freeTriangleTable.
// A table passed in is released first, so it must be empty or come from this function.
bool parseTriangleMeshData(VertexTriangles*& table, unsigned int& count, const MString& text);

// Releases every entry and the table, and leaves it empty with count 0.
void freeTriangleTable(VertexTriangles*& table, unsigned int& count);

// The parser stores indices as given; they later address point arrays of vertexCount
// points. Returns true when every index lies in 0 .. vertexCount-1; otherwise shows one
// message on the error display, naming the first offending vertex entry, and returns false.
bool checkTriangleTableIndices(const VertexTriangles* table, unsigned int count, unsigned int vertexCount);
