#pragma once
// Host stand-in: a double-precision 3D vector. Row-vector convention: v * M maps the
// vector by the upper 3x3 block of M (translation does not apply to vectors).
#include <maya/MStatus.h>

#include <iosfwd>

class MFloatVector;
class MPoint;
class MFloatPoint;
class MMatrix;
class MQuaternion;
class MEulerRotation;

class MVector {
public:
    enum Axis { kXaxis, kYaxis, kZaxis, kWaxis };

    constexpr MVector() : x(0.0), y(0.0), z(0.0) {}
    constexpr MVector(double xx, double yy, double zz = 0.0) : x(xx), y(yy), z(zz) {}
    MVector(const MFloatVector& other);
    MVector(const MPoint& point);
    MVector(const MFloatPoint& point);
    MVector(const double d[3]) : x(d[0]), y(d[1]), z(d[2]) {}
    MVector(const float f[3]) : x(f[0]), y(f[1]), z(f[2]) {}

    MStatus get(double d[3]) const;
    double operator[](unsigned int i) const;
    double& operator[](unsigned int i);
    double operator()(unsigned int i) const { return (*this)[i]; }

    MVector operator+(const MVector& other) const { return MVector(x + other.x, y + other.y, z + other.z); }
    MVector operator-(const MVector& other) const { return MVector(x - other.x, y - other.y, z - other.z); }
    MVector operator-() const { return MVector(-x, -y, -z); }
    MVector operator*(double s) const { return MVector(x * s, y * s, z * s); }
    MVector operator/(double s) const { return MVector(x / s, y / s, z / s); }
    MVector& operator+=(const MVector& other) { x += other.x; y += other.y; z += other.z; return *this; }
    MVector& operator-=(const MVector& other) { x -= other.x; y -= other.y; z -= other.z; return *this; }
    MVector& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
    MVector& operator/=(double s) { x /= s; y /= s; z /= s; return *this; }
    // Dot product.
    double operator*(const MVector& other) const { return x * other.x + y * other.y + z * other.z; }
    // Cross product.
    MVector operator^(const MVector& other) const
    {
        return MVector(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
    }
    MVector operator*(const MMatrix& m) const;
    MVector& operator*=(const MMatrix& m);

    bool operator==(const MVector& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const MVector& other) const { return !(*this == other); }

    double length() const;
    // A zero vector has no direction: normal() returns it unchanged and normalize() leaves
    // it zero.
    MVector normal() const;
    MStatus normalize();
    // The unsigned angle between the two vectors in [0, pi]; 0 when either is zero.
    double angle(const MVector& other) const;
    bool isEquivalent(const MVector& other, double tolerance = kTolerance) const;
    // True when the normalised dot product is within tolerance of +1 or -1. A zero vector
    // is parallel to nothing.
    bool isParallel(const MVector& other, double tolerance = kTolerance) const;
    MVector rotateBy(const MQuaternion& rotation) const;
    MVector rotateBy(const MEulerRotation& rotation) const;
    // The shortest rotation that turns this vector's direction onto the other's.
    MQuaternion rotateTo(const MVector& target) const;
    // Maps a surface normal: by the inverse transpose of the matrix's upper 3x3 block.
    MVector transformAsNormal(const MMatrix& m) const;

    static constexpr double kTolerance = 1.0e-10;
    static const MVector zero;
    static const MVector one;
    static const MVector xAxis;
    static const MVector yAxis;
    static const MVector zAxis;
    static const MVector xNegAxis;
    static const MVector yNegAxis;
    static const MVector zNegAxis;

    double x;
    double y;
    double z;
};

inline MVector operator*(double s, const MVector& v) { return v * s; }
std::ostream& operator<<(std::ostream& os, const MVector& v);
