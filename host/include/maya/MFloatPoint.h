/*
 * A single-precision point with a w coordinate that defaults to 1, so building one from three
 * coordinates or from a float vector gives an ordinary affine point. Arithmetic moves the point by
 * a float vector and carries w through unchanged, while subtracting two points gives the float
 * vector between them. It also converts from the double-precision MPoint, and MFloatPointArray
 * asserts that it is packed as exactly four floats.
 */
#pragma once
// Host stand-in: a single-precision homogeneous point (x, y, z, w), four floats.
#include <maya/MFloatVector.h>
#include <maya/MStatus.h>

#include <iosfwd>

class MPoint;

class MFloatPoint {
public:
    constexpr MFloatPoint() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr MFloatPoint(float xx, float yy, float zz = 0.0f, float ww = 1.0f) : x(xx), y(yy), z(zz), w(ww) {}
    constexpr MFloatPoint(const MFloatVector& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}
    MFloatPoint(const MPoint& point);
    // Reads x, y, z, w in that order, so the array must hold at least four floats.
    MFloatPoint(const float f[4]) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    MStatus get(float f[4]) const;
    MStatus setCast(const MPoint& point);
    float operator[](unsigned int i) const;
    float& operator[](unsigned int i);

    MFloatPoint operator+(const MFloatVector& v) const { return MFloatPoint(x + v.x, y + v.y, z + v.z, w); }
    MFloatPoint operator-(const MFloatVector& v) const { return MFloatPoint(x - v.x, y - v.y, z - v.z, w); }
    // Only x, y and z are subtracted and both w values are ignored, so (4,5,6,1) minus (1,1,1,2)
    // still gives (3,4,5).
    MFloatVector operator-(const MFloatPoint& o) const { return MFloatVector(x - o.x, y - o.y, z - o.z); }
    MFloatPoint& operator+=(const MFloatVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
    // Scales x, y and z but keeps w: (1,2,3,1) * 2 gives (2,4,6,1).
    MFloatPoint operator*(float s) const { return MFloatPoint(x * s, y * s, z * s, w); }
    // Exact float comparison that includes w; isEquivalent allows a tolerance instead.
    bool operator==(const MFloatPoint& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const MFloatPoint& o) const { return !(*this == o); }
    bool isEquivalent(const MFloatPoint& other, float tolerance = MFloatVector::kTolerance) const;
    float distanceTo(const MFloatPoint& other) const;

    static const MFloatPoint origin;

    float x;
    float y;
    float z;
    float w;
};

std::ostream& operator<<(std::ostream& os, const MFloatPoint& p);
