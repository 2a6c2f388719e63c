// Vectors and points, double and single precision.
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

// Being marked noreturn lets the operator[] overloads end after it without a return statement. Any
// index past the last component ends the process.
[[noreturn]] void componentOutOfRange(const char* className, unsigned int index)
{
    std::fprintf(stderr, "%s: component index %u out of range\n", className, index);
    std::abort();
}

}  // namespace

// ---- MVector

const MVector MVector::zero(0.0, 0.0, 0.0);
const MVector MVector::one(1.0, 1.0, 1.0);
const MVector MVector::xAxis(1.0, 0.0, 0.0);
const MVector MVector::yAxis(0.0, 1.0, 0.0);
const MVector MVector::zAxis(0.0, 0.0, 1.0);
const MVector MVector::xNegAxis(-1.0, 0.0, 0.0);
const MVector MVector::yNegAxis(0.0, -1.0, 0.0);
const MVector MVector::zNegAxis(0.0, 0.0, -1.0);

MVector::MVector(const MFloatVector& other) : x(other.x), y(other.y), z(other.z) {}
// Copies x, y and z and ignores w, without dividing by it.
MVector::MVector(const MPoint& point) : x(point.x), y(point.y), z(point.z) {}
MVector::MVector(const MFloatPoint& point) : x(point.x), y(point.y), z(point.z) {}

MStatus MVector::get(double d[3]) const
{
    d[0] = x;
    d[1] = y;
    d[2] = z;
    return MStatus::kSuccess;
}

double MVector::operator[](unsigned int i) const
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    }
    componentOutOfRange("MVector", i);
}

double& MVector::operator[](unsigned int i)
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    }
    componentOutOfRange("MVector", i);
}

// Multiplies a row vector by the upper 3×3 only. Row 3 and column 3 are ignored, so a vector is
// never translated.
MVector MVector::operator*(const MMatrix& m) const
{
    return MVector(x * m.matrix[0][0] + y * m.matrix[1][0] + z * m.matrix[2][0],
                   x * m.matrix[0][1] + y * m.matrix[1][1] + z * m.matrix[2][1],
                   x * m.matrix[0][2] + y * m.matrix[1][2] + z * m.matrix[2][2]);
}

MVector& MVector::operator*=(const MMatrix& m) { return *this = *this * m; }

double MVector::length() const { return std::sqrt(x * x + y * y + z * z); }

MVector MVector::normal() const
{
    const double len = length();
    // A zero vector comes back unchanged instead of being divided by zero.
    return len > 0.0 ? *this / len : *this;
}

MStatus MVector::normalize()
{
    *this = normal();
    // Reports success even for a zero vector, which stays zero.
    return MStatus::kSuccess;
}

double MVector::angle(const MVector& other) const
{
    const double lengths = length() * other.length();
    // If either vector has zero length, the angle is reported as 0.
    if (lengths == 0.0) return 0.0;
    // atan2 of the cross and dot products stays accurate near 0 and pi.
    return std::atan2((*this ^ other).length(), *this * other);
}

bool MVector::isEquivalent(const MVector& other, double tolerance) const
{
    // Uses an absolute tolerance on each component, not on the length or the angle.
    return std::fabs(x - other.x) <= tolerance && std::fabs(y - other.y) <= tolerance &&
           std::fabs(z - other.z) <= tolerance;
}

bool MVector::isParallel(const MVector& other, double tolerance) const
{
    const double lengths = length() * other.length();
    if (lengths == 0.0) return false;
    // Compares |cos| with 1, so opposite directions also count as parallel. For (1,0,0) and
    // (−2,0,0), |−2/2| = 1 passes any tolerance. A zero vector is never parallel.
    return 1.0 - std::fabs((*this * other) / lengths) <= tolerance;
}

MVector MVector::transformAsNormal(const MMatrix& m) const
{
    MMatrix linear = m;
    for (int i = 0; i < 3; ++i) linear.matrix[i][3] = linear.matrix[3][i] = 0.0;
    linear.matrix[3][3] = 1.0;
    // Strips translation and the projective column, then uses the inverse transpose so that
    // normals stay perpendicular under non-uniform scale. For a scale of (2,1,1), the normal
    // (1,1,0) becomes (0.5,1,0) before normalizing.
    return (*this * linear.inverse().transpose()).normal();
}

std::ostream& operator<<(std::ostream& os, const MVector& v)
{
    return os << '[' << v.x << ", " << v.y << ", " << v.z << ']';
}

// ---- MPoint

const MPoint MPoint::origin(0.0, 0.0, 0.0, 1.0);

// Copies all four components, w included.
MPoint::MPoint(const MFloatPoint& point) : x(point.x), y(point.y), z(point.z), w(point.w) {}

MStatus MPoint::get(double d[4]) const
{
    d[0] = x;
    d[1] = y;
    d[2] = z;
    d[3] = w;
    return MStatus::kSuccess;
}

MStatus MPoint::get(float f[4]) const
{
    f[0] = static_cast<float>(x);
    f[1] = static_cast<float>(y);
    f[2] = static_cast<float>(z);
    f[3] = static_cast<float>(w);
    return MStatus::kSuccess;
}

double MPoint::operator[](unsigned int i) const
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    }
    componentOutOfRange("MPoint", i);
}

double& MPoint::operator[](unsigned int i)
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    }
    componentOutOfRange("MPoint", i);
}

MPoint MPoint::operator*(const MMatrix& m) const
{
    MPoint r;
    for (int c = 0; c < 4; ++c)
        r[c] = x * m.matrix[0][c] + y * m.matrix[1][c] + z * m.matrix[2][c] + w * m.matrix[3][c];
    return r;
}

MPoint& MPoint::operator*=(const MMatrix& m) { return *this = *this * m; }

bool MPoint::isEquivalent(const MPoint& other, double tolerance) const
{
    return std::fabs(x - other.x) <= tolerance && std::fabs(y - other.y) <= tolerance &&
           std::fabs(z - other.z) <= tolerance && std::fabs(w - other.w) <= tolerance;
}

double MPoint::distanceTo(const MPoint& other) const
{
    MPoint a = *this;
    MPoint b = other;
    // Works on copies and cartesianizes both, so (2,0,0,2) and (1,0,0,1) are distance 0 apart.
    return (a.cartesianize() - b.cartesianize()).length();
}

MPoint& MPoint::cartesianize()
{
    // A w of 0 marks a direction and is left alone. A w of 1 is already cartesian, so both skip
    // the division.
    if (w != 0.0 && w != 1.0) {
        x /= w;
        y /= w;
        z /= w;
        w = 1.0;
    }
    return *this;
}

MPoint& MPoint::rationalize()
{
    // Divides by w but keeps it, so homogenize reverses this. (2,4,6,2) becomes (1,2,3,2) and then
    // back again.
    if (w != 0.0) {
        x /= w;
        y /= w;
        z /= w;
    }
    return *this;
}

MPoint& MPoint::homogenize()
{
    // Multiplies by w without checking it, so w = 0 zeroes x, y and z.
    x *= w;
    y *= w;
    z *= w;
    return *this;
}

std::ostream& operator<<(std::ostream& os, const MPoint& p)
{
    return os << '[' << p.x << ", " << p.y << ", " << p.z << ", " << p.w << ']';
}

// ---- MFloatVector

const MFloatVector MFloatVector::zero(0.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::one(1.0f, 1.0f, 1.0f);
const MFloatVector MFloatVector::xAxis(1.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::yAxis(0.0f, 1.0f, 0.0f);
const MFloatVector MFloatVector::zAxis(0.0f, 0.0f, 1.0f);

// Narrows each component to float, so double precision is lost.
MFloatVector::MFloatVector(const MVector& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z))
{
}

// Drops w without dividing by it, as the MVector conversions do.
MFloatVector::MFloatVector(const MFloatPoint& point) : x(point.x), y(point.y), z(point.z) {}

MStatus MFloatVector::get(float f[3]) const
{
    f[0] = x;
    f[1] = y;
    f[2] = z;
    return MStatus::kSuccess;
}

float MFloatVector::operator[](unsigned int i) const
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    }
    componentOutOfRange("MFloatVector", i);
}

float& MFloatVector::operator[](unsigned int i)
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    }
    componentOutOfRange("MFloatVector", i);
}

float MFloatVector::length() const { return std::sqrt(x * x + y * y + z * z); }

MFloatVector MFloatVector::normal() const
{
    const float len = length();
    // A zero vector comes back unchanged.
    return len > 0.0f ? *this / len : *this;
}

MStatus MFloatVector::normalize()
{
    *this = normal();
    return MStatus::kSuccess;
}

bool MFloatVector::isEquivalent(const MFloatVector& other, float tolerance) const
{
    // Uses an absolute tolerance on each component, in float.
    return std::fabs(x - other.x) <= tolerance && std::fabs(y - other.y) <= tolerance &&
           std::fabs(z - other.z) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, const MFloatVector& v)
{
    return os << '[' << v.x << ", " << v.y << ", " << v.z << ']';
}

// ---- MFloatPoint

const MFloatPoint MFloatPoint::origin(0.0f, 0.0f, 0.0f, 1.0f);

MFloatPoint::MFloatPoint(const MPoint& point)
    : x(static_cast<float>(point.x)), y(static_cast<float>(point.y)), z(static_cast<float>(point.z)),
      w(static_cast<float>(point.w))
{
}

MStatus MFloatPoint::get(float f[4]) const
{
    f[0] = x;
    f[1] = y;
    f[2] = z;
    f[3] = w;
    return MStatus::kSuccess;
}

MStatus MFloatPoint::setCast(const MPoint& point)
{
    *this = MFloatPoint(point);
    return MStatus::kSuccess;
}

float MFloatPoint::operator[](unsigned int i) const
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    }
    componentOutOfRange("MFloatPoint", i);
}

float& MFloatPoint::operator[](unsigned int i)
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    }
    componentOutOfRange("MFloatPoint", i);
}

bool MFloatPoint::isEquivalent(const MFloatPoint& other, float tolerance) const
{
    return std::fabs(x - other.x) <= tolerance && std::fabs(y - other.y) <= tolerance &&
           std::fabs(z - other.z) <= tolerance && std::fabs(w - other.w) <= tolerance;
}

float MFloatPoint::distanceTo(const MFloatPoint& other) const
{
    // Widens to double for the cartesianize and subtract, then narrows the distance back to float.
    return static_cast<float>(MPoint(*this).distanceTo(MPoint(other)));
}

std::ostream& operator<<(std::ostream& os, const MFloatPoint& p)
{
    return os << '[' << p.x << ", " << p.y << ", " << p.z << ", " << p.w << ']';
}
