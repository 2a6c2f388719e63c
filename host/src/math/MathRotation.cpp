// Quaternions and Euler rotations.
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

// Below this, the cross product of two unit vectors counts as zero and the cosine of the
// middle Euler angle as a gimbal lock.
constexpr double kDegenerate = 1.0e-12;

// Prints the class name and bad index, then aborts; [[noreturn]] lets the index operators end
// without a return.
[[noreturn]] void componentOutOfRange(const char* className, unsigned int index)
{
    std::fprintf(stderr, "%s: component index %u out of range\n", className, index);
    std::abort();
}

// The upper 3x3 block with every row scaled to unit length.
void normalisedRows(const MMatrix& m, double r[3][3])
{
    // Unit-length rows strip any scale from the transform before a rotation is read out. A
    // zero-length row is copied unchanged to avoid dividing by zero.
    for (int i = 0; i < 3; ++i) {
        const double len = std::sqrt(m.matrix[i][0] * m.matrix[i][0] + m.matrix[i][1] * m.matrix[i][1] +
                                     m.matrix[i][2] * m.matrix[i][2]);
        for (int j = 0; j < 3; ++j) r[i][j] = len > 0.0 ? m.matrix[i][j] / len : m.matrix[i][j];
    }
}

// Axis indices of an order, first applied first.
void orderAxes(MEulerRotation::RotationOrder order, int& i, int& j, int& k)
{
    // Rows follow RotationOrder values 0 to 5, in the same order as the names printed by the Euler
    // stream operator. The first three rows are cyclic orders and the last three are not. Any
    // order outside 0 to 5 falls back to row 0.
    static const int axes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    const int o = (order >= 0 && order <= 5) ? order : 0;
    i = axes[o][0];
    j = axes[o][1];
    k = axes[o][2];
}

// The row-vector matrix of a turn about one coordinate axis.
MMatrix axisRotation(int axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // a and b are the other two axes in cyclic order. For axis 2 (z), a = 0 and b = 1, so the x
    // axis as a row vector maps to (cos, sin, 0).
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    MMatrix m;
    m.matrix[a][a] = c;
    m.matrix[a][b] = s;
    m.matrix[b][a] = -s;
    m.matrix[b][b] = c;
    return m;
}

}  // namespace

// ---- MQuaternion

const MQuaternion MQuaternion::identity;

// This constructor takes the angle first, while setAxisAngle takes the axis first.
MQuaternion::MQuaternion(double angle, const MVector& axis) : MQuaternion() { setAxisAngle(axis, angle); }

MQuaternion::MQuaternion(const MVector& from, const MVector& to, double angleFactor) : MQuaternion()
{
    // Both inputs are normalized, so only their directions matter; a zero-length input leaves the
    // identity set by the delegated constructor.
    const MVector a = from.normal();
    const MVector b = to.normal();
    if (a == MVector::zero || b == MVector::zero) return;
    MVector axis = a ^ b;
    const double sine = axis.length();
    const double cosine = a * b;
    // Parallel inputs: the same direction needs no turn, but opposite directions have no unique
    // axis. A perpendicular axis is made by crossing a with the coordinate axis it is least
    // aligned with. For a = (1,0,0) that axis is y, giving an axis along z and a half turn scaled
    // by angleFactor.
    if (sine < kDegenerate) {
        if (cosine > 0.0) return;
        const double ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
        const MVector& least = (ax <= ay && ax <= az) ? MVector::xAxis : (ay <= az ? MVector::yAxis : MVector::zAxis);
        setAxisAngle(a ^ least, M_PI * angleFactor);
        return;
    }
    // atan2 of sine and cosine gives the angle in [0, pi] without acos's loss of precision near 0
    // and pi. angleFactor scales it, so 0.5 gives the halfway rotation.
    setAxisAngle(axis, std::atan2(sine, cosine) * angleFactor);
}

MStatus MQuaternion::get(double q[4]) const
{
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
    return MStatus::kSuccess;
}

double MQuaternion::operator[](unsigned int i) const
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    }
    componentOutOfRange("MQuaternion", i);
}

double& MQuaternion::operator[](unsigned int i)
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    case 3: return w;
    }
    componentOutOfRange("MQuaternion", i);
}

MQuaternion& MQuaternion::operator=(const MMatrix& rotation)
{
    double m[3][3];
    normalisedRows(rotation, m);
    // Largest-component extraction, in the row-vector layout of asMatrix.
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        *this = MQuaternion((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25 * s);
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
        *this = MQuaternion(0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s);
    } else if (m[1][1] >= m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
        *this = MQuaternion((m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s);
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
        *this = MQuaternion((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[0][1] - m[1][0]) / s);
    }
    // q and -q describe the same rotation. Forcing w >= 0 picks one of them, and normalizing
    // removes any rounding drift.
    if (w < 0.0) negateIt();
    return normalizeIt();
}

MQuaternion& MQuaternion::operator=(const MEulerRotation& rotation) { return *this = rotation.asQuaternion(); }

MMatrix MQuaternion::asMatrix() const
{
    // Scaling by 2/norm lets a non-unit quaternion still yield a pure rotation. A zero quaternion
    // returns the untouched default matrix.
    const double norm = x * x + y * y + z * z + w * w;
    MMatrix m;
    if (norm == 0.0) return m;
    const double s = 2.0 / norm;
    const double xx = x * x * s, yy = y * y * s, zz = z * z * s;
    const double xy = x * y * s, xz = x * z * s, yz = y * z * s;
    const double wx = w * x * s, wy = w * y * s, wz = w * z * s;
    m.matrix[0][0] = 1.0 - yy - zz;
    m.matrix[0][1] = xy + wz;
    m.matrix[0][2] = xz - wy;
    m.matrix[1][0] = xy - wz;
    m.matrix[1][1] = 1.0 - xx - zz;
    m.matrix[1][2] = yz + wx;
    m.matrix[2][0] = xz + wy;
    m.matrix[2][1] = yz - wx;
    m.matrix[2][2] = 1.0 - xx - yy;
    return m;
}

MEulerRotation MQuaternion::asEulerRotation() const
{
    // Always decomposes in kXYZ order.
    return MEulerRotation::decompose(asMatrix(), MEulerRotation::kXYZ);
}

MQuaternion MQuaternion::operator*(const MQuaternion& r) const
{
    // This rotation first, then r: the Hamilton product r q.
    return MQuaternion(r.w * x + w * r.x + (r.y * z - r.z * y), r.w * y + w * r.y + (r.z * x - r.x * z),
                       r.w * z + w * r.z + (r.x * y - r.y * x), r.w * w - (r.x * x + r.y * y + r.z * z));
}

MQuaternion& MQuaternion::operator*=(const MQuaternion& r) { return *this = *this * r; }

bool MQuaternion::isEquivalent(const MQuaternion& r, double tolerance) const
{
    // The comparison is component by component, so q and -q are not equivalent even though they
    // describe the same rotation.
    return std::fabs(x - r.x) <= tolerance && std::fabs(y - r.y) <= tolerance && std::fabs(z - r.z) <= tolerance &&
           std::fabs(w - r.w) <= tolerance;
}

MQuaternion& MQuaternion::setAxisAngle(const MVector& axis, double angle)
{
    // The axis is normalized, so any nonzero length works, and a zero axis gives the identity.
    // Uses half angles: a turn of pi about z becomes (0, 0, 1, 0).
    const MVector a = axis.normal();
    if (a == MVector::zero) return *this = MQuaternion();
    const double s = std::sin(0.5 * angle);
    return *this = MQuaternion(a.x * s, a.y * s, a.z * s, std::cos(0.5 * angle));
}

bool MQuaternion::getAxisAngle(MVector& axis, double& angle) const
{
    // Works on a normalized copy. With no vector part, it reports the x axis, angle 0 and false.
    // Since s >= 0, atan2(s, w) lies in [0, pi], so angle lies in [0, 2pi].
    const MQuaternion q = normal();
    const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (s == 0.0) {
        axis = MVector::xAxis;
        angle = 0.0;
        return false;
    }
    axis = MVector(q.x / s, q.y / s, q.z / s);
    angle = 2.0 * std::atan2(s, q.w);
    return true;
}

MQuaternion& MQuaternion::setToXAxis(double angle) { return setAxisAngle(MVector::xAxis, angle); }
MQuaternion& MQuaternion::setToYAxis(double angle) { return setAxisAngle(MVector::yAxis, angle); }
MQuaternion& MQuaternion::setToZAxis(double angle) { return setAxisAngle(MVector::zAxis, angle); }

MQuaternion MQuaternion::inverse() const
{
    const double norm = x * x + y * y + z * z + w * w;
    if (norm == 0.0) return *this;
    // The conjugate divided by the squared norm, which for a unit quaternion is just the
    // conjugate. A zero quaternion is returned unchanged.
    return conjugate().scaleIt(1.0 / norm);
}

MQuaternion MQuaternion::normal() const
{
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero-length quaternion normalizes to the default quaternion.
    if (len == 0.0) return MQuaternion();
    return MQuaternion(x / len, y / len, z / len, w / len);
}

MQuaternion slerp(const MQuaternion& p, const MQuaternion& q, double t, short spin)
{
    MQuaternion to = q;
    double cosine = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    // When the 4D dot product is negative, to is negated so the blend follows the shorter arc
    // between the two equivalent targets.
    if (cosine < 0.0) {
        to.negateIt();
        cosine = -cosine;
    }
    // The clamp stops rounding slightly above 1 from making acos return NaN.
    const double theta = std::acos(std::min(cosine, 1.0));
    const double sine = std::sin(theta);
    double a;
    double b;
    // For nearly equal inputs, a linear blend replaces the ill-conditioned division; that result
    // is not renormalized.
    if (sine < 1.0e-9) {
        a = 1.0 - t;
        b = t;
    } else {
        // Each unit of spin adds pi to the quaternion arc, which is one extra full turn of the
        // rotation. With spin 0, t = 0 gives p and t = 1 gives to.
        const double phi = theta + spin * M_PI;
        a = std::sin(theta - t * phi) / sine;
        b = std::sin(t * phi) / sine;
    }
    return MQuaternion(a * p.x + b * to.x, a * p.y + b * to.y, a * p.z + b * to.z, a * p.w + b * to.w);
}

std::ostream& operator<<(std::ostream& os, const MQuaternion& q)
{
    return os << '[' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ']';
}

// ---- MVector rotations

MVector MVector::rotateBy(const MQuaternion& rotation) const { return *this * rotation.asMatrix(); }
// The vector is treated as a row vector and multiplied by the rotation matrix.
MVector MVector::rotateBy(const MEulerRotation& rotation) const { return *this * rotation.asMatrix(); }
// Builds the shortest-arc quaternion from this direction to target.
MQuaternion MVector::rotateTo(const MVector& target) const { return MQuaternion(*this, target); }

// ---- MEulerRotation

const MEulerRotation MEulerRotation::identity;

MEulerRotation& MEulerRotation::setValue(double xx, double yy, double zz, RotationOrder ord)
{
    return *this = MEulerRotation(xx, yy, zz, ord);
}

MEulerRotation& MEulerRotation::setValue(const MVector& v, RotationOrder ord) { return *this = MEulerRotation(v, ord); }

double MEulerRotation::operator[](unsigned int i) const
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    }
    componentOutOfRange("MEulerRotation", i);
}

double& MEulerRotation::operator[](unsigned int i)
{
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    }
    componentOutOfRange("MEulerRotation", i);
}

MMatrix MEulerRotation::asMatrix() const
{
    int i, j, k;
    orderAxes(order, i, j, k);
    const double angles[3] = {x, y, z};
    // In the row-vector layout the leftmost factor acts first, so for kXYZ this is Rx*Ry*Rz with
    // the x turn applied first.
    return axisRotation(i, angles[i]) * axisRotation(j, angles[j]) * axisRotation(k, angles[k]);
}

MQuaternion MEulerRotation::asQuaternion() const
{
    int i, j, k;
    orderAxes(order, i, j, k);
    const double angles[3] = {x, y, z};
    const MVector axes[3] = {MVector::xAxis, MVector::yAxis, MVector::zAxis};
    // Quaternion products also apply the left operand first, so this matches asMatrix.
    return MQuaternion(angles[i], axes[i]) * MQuaternion(angles[j], axes[j]) * MQuaternion(angles[k], axes[k]);
}

MEulerRotation& MEulerRotation::operator=(const MMatrix& rotation) { return *this = decompose(rotation, order); }

MEulerRotation& MEulerRotation::operator=(const MQuaternion& rotation)
{
    return *this = decompose(rotation.asMatrix(), order);
}

// Expresses the same rotation in another order by going through the matrix.
MEulerRotation MEulerRotation::reorder(RotationOrder ord) const { return decompose(asMatrix(), ord); }

MEulerRotation MEulerRotation::decompose(const MMatrix& rotation, RotationOrder ord)
{
    double m[3][3];
    normalisedRows(rotation, m);
    // In the column-vector form R = Rk Rj Ri (i applied first) with R[a][b] = m[b][a]; an
    // odd order mirrors the axes, which flips the sense of every angle.
    auto R = [&m](int a, int b) { return m[b][a]; };
    int i, j, k;
    orderAxes(ord, i, j, k);
    // +1 when j follows i cyclically (xyz, yzx, zxy), -1 for the other three orders.
    const double sign = (j == (i + 1) % 3) ? 1.0 : -1.0;
    // The middle angle's cosine comes from two entries of column i. For the identity in kXYZ
    // order, R(0,0) = 1 and R(1,0) = 0, so cosMiddle = 1 and the middle angle is atan2(0, 1) = 0.
    const double cosMiddle = std::sqrt(R(i, i) * R(i, i) + R(j, i) * R(j, i));
    double angles[3];
    angles[j] = std::atan2(-sign * R(k, i), cosMiddle);
    // Near gimbal lock the entries used for the outer angles approach zero, so a different entry
    // pair is read instead.
    if (cosMiddle > kDegenerate) {
        angles[i] = std::atan2(sign * R(k, j), R(k, k));
        angles[k] = std::atan2(sign * R(j, i), R(i, i));
    } else {
        // Gimbal lock: only the sum (or difference) of the outer angles is defined; the
        // last one is taken as 0.
        angles[i] = std::atan2(-sign * R(j, k), R(j, j));
        angles[k] = 0.0;
    }
    // angles is indexed by axis rather than by position in the order, so it maps straight onto x,
    // y and z.
    return MEulerRotation(angles[0], angles[1], angles[2], ord);
}

bool MEulerRotation::isEquivalent(const MEulerRotation& o, double tolerance) const
{
    // The orders must match, so one rotation written in two different orders is not equivalent.
    return order == o.order && std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance &&
           std::fabs(z - o.z) <= tolerance;
}

bool MEulerRotation::isZero(double tolerance) const
{
    // Checks the three angles only; the rotation order is ignored.
    return std::fabs(x) <= tolerance && std::fabs(y) <= tolerance && std::fabs(z) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, const MEulerRotation& e)
{
    // Same sequence as the axis table in orderAxes, so an order value indexes both.
    static const char* names[6] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
    return os << '[' << e.x << ", " << e.y << ", " << e.z << ", "
              << ((e.order >= 0 && e.order <= 5) ? names[e.order] : "?") << ']';
}
