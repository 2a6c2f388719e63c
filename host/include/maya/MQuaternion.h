#pragma once
// Host stand-in: a rotation quaternion (x, y, z, w), w the scalar part. The product q * r is
// the rotation q followed by r, matching matrices in the row-vector convention:
// (q * r).asMatrix() == q.asMatrix() * r.asMatrix().
#include <maya/MStatus.h>
#include <maya/MVector.h>

#include <iosfwd>

class MMatrix;
class MEulerRotation;

class MQuaternion {
public:
    constexpr MQuaternion() : x(0.0), y(0.0), z(0.0), w(1.0) {}
    constexpr MQuaternion(double xx, double yy, double zz, double ww) : x(xx), y(yy), z(zz), w(ww) {}
    MQuaternion(const double q[4]) : x(q[0]), y(q[1]), z(q[2]), w(q[3]) {}
    // The rotation by `angle` radians about `axis` (right-handed). A zero axis gives the
    // identity.
    MQuaternion(double angle, const MVector& axis);
    // The shortest rotation that turns the direction of `from` onto the direction of `to`,
    // scaled by `angleFactor`. Opposite vectors turn by pi about an axis perpendicular to
    // `from`: from x e, e the coordinate axis least aligned with `from` (x before y before z
    // on ties), so +X onto -X is a half turn about +Z. A zero vector gives the identity.
    MQuaternion(const MVector& from, const MVector& to, double angleFactor = 1.0);

    MStatus get(double q[4]) const;
    double operator[](unsigned int i) const;
    double& operator[](unsigned int i);

    // The rotation part of a matrix; rows are normalised first, so a uniformly scaled
    // rotation gives its rotation.
    MQuaternion& operator=(const MMatrix& rotation);
    MQuaternion& operator=(const MEulerRotation& rotation);
    MMatrix asMatrix() const;
    // In xyz order.
    MEulerRotation asEulerRotation() const;

    MQuaternion operator*(const MQuaternion& r) const;
    MQuaternion& operator*=(const MQuaternion& r);
    MQuaternion operator+(const MQuaternion& r) const { return MQuaternion(x + r.x, y + r.y, z + r.z, w + r.w); }
    MQuaternion operator-(const MQuaternion& r) const { return MQuaternion(x - r.x, y - r.y, z - r.z, w - r.w); }
    MQuaternion operator-() const { return MQuaternion(-x, -y, -z, -w); }
    MQuaternion& scaleIt(double s) { x *= s; y *= s; z *= s; w *= s; return *this; }

    // Exact, component by component (q and -q are the same rotation but not equal).
    bool operator==(const MQuaternion& r) const { return x == r.x && y == r.y && z == r.z && w == r.w; }
    bool operator!=(const MQuaternion& r) const { return !(*this == r); }
    bool isEquivalent(const MQuaternion& r, double tolerance = MVector::kTolerance) const;

    MQuaternion& setAxisAngle(const MVector& axis, double angle);
    // False (and the x axis with angle 0) for the identity.
    bool getAxisAngle(MVector& axis, double& angle) const;
    MQuaternion& setToXAxis(double angle);
    MQuaternion& setToYAxis(double angle);
    MQuaternion& setToZAxis(double angle);

    MQuaternion conjugate() const { return MQuaternion(-x, -y, -z, w); }
    MQuaternion& conjugateIt() { return *this = conjugate(); }
    // The inverse rotation; a zero quaternion stays zero.
    MQuaternion inverse() const;
    MQuaternion& invertIt() { return *this = inverse(); }
    // Unit length; a zero quaternion becomes the identity.
    MQuaternion normal() const;
    MQuaternion& normalizeIt() { return *this = normal(); }
    MQuaternion& negateIt() { return *this = -*this; }

    static const MQuaternion identity;

    double x;
    double y;
    double z;
    double w;
};

inline MQuaternion operator*(double s, const MQuaternion& q) { return MQuaternion(q).scaleIt(s); }
// Spherical interpolation from p (t = 0) to q (t = 1) along the shorter arc; `spin` adds
// that many half turns to the way.
MQuaternion slerp(const MQuaternion& p, const MQuaternion& q, double t, short spin = 0);
std::ostream& operator<<(std::ostream& os, const MQuaternion& q);
