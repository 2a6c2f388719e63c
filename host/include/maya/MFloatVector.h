/*
 * A three-float vector with component-wise arithmetic, the dot product as operator* and the cross
 * product as operator^. It converts from MVector, from MFloatPoint and from raw float or double
 * arrays; the double sources are narrowed to float. Comparison comes in an exact form (operator==)
 * and a tolerant form (isEquivalent), whose default tolerance is kTolerance. The free operator* at
 * the end lets a scalar be written on the left.
 */
#pragma once
// Host stand-in: a single-precision 3D vector, the element of the host's float buffers.
#include <maya/MStatus.h>

#include <iosfwd>

class MVector;
class MFloatPoint;

class MFloatVector {
public:
    constexpr MFloatVector() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr MFloatVector(float xx, float yy, float zz = 0.0f) : x(xx), y(yy), z(zz) {}
    MFloatVector(const MVector& v);
    MFloatVector(const MFloatPoint& point);
    MFloatVector(const float f[3]) : x(f[0]), y(f[1]), z(f[2]) {}
    // Each double is narrowed with static_cast, so digits beyond float precision are dropped, e.g.
    // 0.1 becomes the nearest float to 0.1.
    MFloatVector(const double d[3])
        : x(static_cast<float>(d[0])), y(static_cast<float>(d[1])), z(static_cast<float>(d[2])) {}

    MStatus get(float f[3]) const;
    float operator[](unsigned int i) const;
    float& operator[](unsigned int i);
    float operator()(unsigned int i) const { return (*this)[i]; }

    MFloatVector operator+(const MFloatVector& o) const { return MFloatVector(x + o.x, y + o.y, z + o.z); }
    MFloatVector operator-(const MFloatVector& o) const { return MFloatVector(x - o.x, y - o.y, z - o.z); }
    MFloatVector operator-() const { return MFloatVector(-x, -y, -z); }
    MFloatVector operator*(float s) const { return MFloatVector(x * s, y * s, z * s); }
    MFloatVector operator/(float s) const { return MFloatVector(x / s, y / s, z / s); }
    MFloatVector& operator+=(const MFloatVector& o) { x += o.x; y += o.y; z += o.z; return *this; }
    MFloatVector& operator-=(const MFloatVector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    MFloatVector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Dot product: (1,2,3) * (4,5,6) = 4 + 10 + 18 = 32.
    float operator*(const MFloatVector& o) const { return x * o.x + y * o.y + z * o.z; }
    // Cross product: xAxis ^ yAxis gives (0,0,1), and swapping the operands flips the sign to
    // (0,0,-1).
    MFloatVector operator^(const MFloatVector& o) const
    {
        return MFloatVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    // Exact comparison, so results that differ only by rounding compare unequal; isEquivalent
    // tolerates such differences.
    bool operator==(const MFloatVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const MFloatVector& o) const { return !(*this == o); }

    float length() const;
    // As MVector: a zero vector stays zero.
    MFloatVector normal() const;
    MStatus normalize();
    bool isEquivalent(const MFloatVector& other, float tolerance = kTolerance) const;

    // Default tolerance for isEquivalent here and in MFloatPoint::isEquivalent.
    static constexpr float kTolerance = 1.0e-5f;
    static const MFloatVector zero;
    static const MFloatVector one;
    static const MFloatVector xAxis;
    static const MFloatVector yAxis;
    static const MFloatVector zAxis;

    float x;
    float y;
    float z;
};

// Lets the scalar come first, as in 2.0f * v, by forwarding to the member operator*.
inline MFloatVector operator*(float s, const MFloatVector& v) { return v * s; }
std::ostream& operator<<(std::ostream& os, const MFloatVector& v);
