#pragma once
// A 3 x 3 grid of vertices for the pose-space tests: its points, its mesh data and the JSON
// text of the triangles around each vertex.
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ps {

inline std::string lapackDirectory()
{
    const char* build = getenv("TENDRIX_BUILD_DIR");
    if (build) return std::string(build) + "/python/Tendrixlib/extensions";
    return "/usr/lib/x86_64-linux-gnu";
}

const int kSide = 3;
const int kVertices = kSide * kSide;

// Two triangles per cell of the grid in the XZ plane, both facing +Y.
inline std::vector<int> gridTriangles()
{
    std::vector<int> out;
    for (int z = 0; z + 1 < kSide; ++z) {
        for (int x = 0; x + 1 < kSide; ++x) {
            const int a = z * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
            for (int v : {a, c, b, b, c, d}) out.push_back(v);
        }
    }
    return out;
}

inline MPointArray gridPoints()
{
    MPointArray points;
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) points.append(x, 0.0, z);
    return points;
}

// The grid's triangles over the given points (extra points stay loose): mesh data, or a
// mesh shape under a new transform when a parent is not given.
inline MObject meshData(const MPointArray& points, bool shape = false)
{
    const std::vector<int> triangles = gridTriangles();
    MIntArray counts, connects;
    for (size_t t = 0; t < triangles.size() / 3; ++t) counts.append(3);
    for (int v : triangles) connects.append(v);
    MObject parent;
    if (!shape) parent = MFnMeshData().create();
    MStatus status;
    MObject made = MFnMesh().create(static_cast<int>(points.length()), static_cast<int>(counts.length()), points,
                                    counts, connects, parent, &status);
    EXPECT_TRUE(status);
    return shape ? made : parent;
}

inline MPointArray meshPoints(const MObject& data)
{
    MPointArray points;
    MFnMesh(data).getPoints(points);
    return points;
}

// The JSON text of the triangles around each of the grid's first `count` vertices.
inline std::string triangleTableText(int count = kVertices)
{
    const std::vector<int> triangles = gridTriangles();
    std::string text = "{";
    for (int v = 0; v < count; ++v) {
        text += (v ? ", \"" : "\"") + std::to_string(v) + "\": [";
        bool first = true;
        for (size_t t = 0; t < triangles.size(); t += 3) {
            if (triangles[t] != v && triangles[t + 1] != v && triangles[t + 2] != v) continue;
            text += (first ? "[" : ", [") + std::to_string(triangles[t]) + ", " + std::to_string(triangles[t + 1]) +
                    ", " + std::to_string(triangles[t + 2]) + "]";
            first = false;
        }
        text += "]";
    }
    return text + "}";
}

inline MMatrix rowMatrix(const double rows[3][3], const MVector& translation = MVector())
{
    double m[4][4] = {{rows[0][0], rows[0][1], rows[0][2], 0.0},
                      {rows[1][0], rows[1][1], rows[1][2], 0.0},
                      {rows[2][0], rows[2][1], rows[2][2], 0.0},
                      {translation.x, translation.y, translation.z, 1.0}};
    return MMatrix(m);
}

// A quarter turn about Z and one about X, for row vectors.
const double kTurnZ[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
const double kTurnX[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};

inline void expectPoints(const MPointArray& actual, const MPointArray& expected, const std::string& what)
{
    ASSERT_EQ(actual.length(), expected.length()) << what;
    for (unsigned int i = 0; i < actual.length(); ++i)
        EXPECT_LT(actual[i].distanceTo(expected[i]), 1e-9) << what << ", vertex " << i;
}

}  // namespace ps
