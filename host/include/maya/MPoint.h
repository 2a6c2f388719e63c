#pragma once
// Host stand-in: a homogeneous double-precision point (x, y, z, w). Exactly four doubles,
// so an array of points can be handed on as plain x, y, z, w records.
#include <maya/MStatus.h>
#include <maya/MVector.h>

#include <iosfwd>

class MFloatPoint;
class MMatrix;

class MPoint {
public:
    constexpr MPoint() : x(0.0), y(0.0), z(0.0), w(1.0) {}
    constexpr MPoint(double xx, double yy, double zz = 0.0, double ww = 1.0) : x(xx), y(yy), z(zz), w(ww) {}
    constexpr MPoint(const MVector& v) : x(v.x), y(v.y), z(v.z), w(1.0) {}
    MPoint(const MFloatPoint& point);
    MPoint(const double d[4]) : x(d[0]), y(d[1]), z(d[2]), w(d[3]) {}
    MPoint(const float f[4]) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}

    MStatus get(double d[4]) const;
    MStatus get(float f[4]) const;
    double operator[](unsigned int i) const;
    double& operator[](unsigned int i);
    double operator()(unsigned int i) const { return (*this)[i]; }

    // Point arithmetic works on the cartesian x, y, z and keeps w.
    MPoint operator+(const MVector& v) const { return MPoint(x + v.x, y + v.y, z + v.z, w); }
    MPoint operator-(const MVector& v) const { return MPoint(x - v.x, y - v.y, z - v.z, w); }
    MPoint& operator+=(const MVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
    MPoint& operator-=(const MVector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    MVector operator-(const MPoint& other) const { return MVector(x - other.x, y - other.y, z - other.z); }
    MPoint operator+(const MPoint& other) const { return MPoint(x + other.x, y + other.y, z + other.z, w); }
    MPoint operator*(double s) const { return MPoint(x * s, y * s, z * s, w); }
    MPoint operator/(double s) const { return MPoint(x / s, y / s, z / s, w); }
    MPoint& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    // The full homogeneous product p * M (all four components; no division by w).
    MPoint operator*(const MMatrix& m) const;
    MPoint& operator*=(const MMatrix& m);

    bool operator==(const MPoint& other) const
    {
        return x == other.x && y == other.y && z == other.z && w == other.w;
    }
    bool operator!=(const MPoint& other) const { return !(*this == other); }
    bool isEquivalent(const MPoint& other, double tolerance = MVector::kTolerance) const;

    // Distance between the cartesian forms of the two points.
    double distanceTo(const MPoint& other) const;
    // (x/w, y/w, z/w, 1); a point with w = 0 is left as it is.
    MPoint& cartesianize();
    // (x/w, y/w, z/w, w); a point with w = 0 is left as it is.
    MPoint& rationalize();
    // (x*w, y*w, z*w, w).
    MPoint& homogenize();

    static const MPoint origin;

    double x;
    double y;
    double z;
    double w;
};

inline MPoint operator*(double s, const MPoint& p) { return p * s; }
std::ostream& operator<<(std::ostream& os, const MPoint& p);
