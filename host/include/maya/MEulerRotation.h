#pragma once
// Host stand-in: a rotation as three angles in radians and a rotate order. Order xyz turns
// about X first, then Y, then Z: in the row-vector convention its matrix is Rx * Ry * Rz.
#include <maya/MStatus.h>
#include <maya/MVector.h>

#include <iosfwd>

class MMatrix;
class MQuaternion;

class MEulerRotation {
public:
    enum RotationOrder { kXYZ = 0, kYZX = 1, kZXY = 2, kXZY = 3, kYXZ = 4, kZYX = 5 };

    constexpr MEulerRotation() : x(0.0), y(0.0), z(0.0), order(kXYZ) {}
    constexpr MEulerRotation(double xx, double yy, double zz, RotationOrder ord = kXYZ)
        : x(xx), y(yy), z(zz), order(ord) {}
    MEulerRotation(const MVector& v, RotationOrder ord = kXYZ) : x(v.x), y(v.y), z(v.z), order(ord) {}
    MEulerRotation(const double d[3], RotationOrder ord = kXYZ) : x(d[0]), y(d[1]), z(d[2]), order(ord) {}

    MEulerRotation& setValue(double xx, double yy, double zz, RotationOrder ord = kXYZ);
    MEulerRotation& setValue(const MVector& v, RotationOrder ord = kXYZ);
    double operator[](unsigned int i) const;
    double& operator[](unsigned int i);
    MVector asVector() const { return MVector(x, y, z); }

    MMatrix asMatrix() const;
    MQuaternion asQuaternion() const;
    MEulerRotation& operator=(const MMatrix& rotation);
    MEulerRotation& operator=(const MQuaternion& rotation);

    // The same orientation expressed in another order.
    MEulerRotation reorder(RotationOrder ord) const;
    MEulerRotation& reorderIt(RotationOrder ord) { return *this = reorder(ord); }
    // The rotation of a matrix (rows normalised first) as angles in the given order: the
    // first and last angles in [-pi, pi], the middle one in [-pi/2, pi/2].
    static MEulerRotation decompose(const MMatrix& rotation, RotationOrder ord);

    // Angle-wise arithmetic; the order of the left operand is kept.
    MEulerRotation operator+(const MEulerRotation& o) const { return MEulerRotation(x + o.x, y + o.y, z + o.z, order); }
    MEulerRotation operator-(const MEulerRotation& o) const { return MEulerRotation(x - o.x, y - o.y, z - o.z, order); }
    MEulerRotation operator-() const { return MEulerRotation(-x, -y, -z, order); }
    MEulerRotation operator*(double s) const { return MEulerRotation(x * s, y * s, z * s, order); }
    MEulerRotation& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }

    // Exact angles and the same order.
    bool operator==(const MEulerRotation& o) const { return x == o.x && y == o.y && z == o.z && order == o.order; }
    bool operator!=(const MEulerRotation& o) const { return !(*this == o); }
    bool isEquivalent(const MEulerRotation& o, double tolerance = MVector::kTolerance) const;
    bool isZero(double tolerance = MVector::kTolerance) const;

    static const MEulerRotation identity;

    double x;
    double y;
    double z;
    RotationOrder order;
};

inline MEulerRotation operator*(double s, const MEulerRotation& e) { return e * s; }
std::ostream& operator<<(std::ostream& os, const MEulerRotation& e);
