// The host's value types for the Pythonic API: vectors, points, matrices, rotations and
// transformations, bound to the host's own classes so that Python computes exactly what the
// C++ API does. Indices are checked here: the C++ classes abort on an index out of range.
#include "Binding.h"

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MSpace.h>
#include <maya/MString.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace hostbinding {

namespace {

// Formats one value with the host's own number formatting, so printed values look as the host
// prints them.
std::string number(double value) { return MString::formatDouble(value); }

// Joins the values into a parenthesised, comma-separated list. Three values a, b, c give "(a, b,
// c)", and no values give "()".
std::string tuple(std::initializer_list<double> values)
{
    std::string text = "(";
    bool first = true;
    for (double v : values) {
        text += (first ? "" : ", ") + number(v);
        first = false;
    }
    return text + ")";
}

// Turns a Python index into a checked position, counting negatives from the end as Python does.
// With size 3, -1 becomes 2 and -3 becomes 0, while 3 or -4 raise IndexError.
unsigned int index(long i, unsigned int size)
{
    if (i < 0) i += size;
    if (i < 0 || i >= static_cast<long>(size)) throw py::index_error("index out of range");
    return static_cast<unsigned int>(i);
}

// Checks the count before converting anything: for MVector (2 to 3 values), a list of 4 raises
// ValueError "MVector: wrong number of values". Each element is cast to double, so a non-numeric
// element raises pybind11's cast error.
std::vector<double> numbers(const py::sequence& values, size_t minimum, size_t maximum, const char* what)
{
    if (values.size() < minimum || values.size() > maximum)
        throw py::value_error(std::string(what) + ": wrong number of values");
    std::vector<double> list;
    for (const py::handle& v : values) list.push_back(v.cast<double>());
    return list;
}

// Accepts only values strictly between kInvalid and kLast. Other values raise RuntimeError with a
// kInvalidParameter message, not the ValueError that eulerOrder raises.
MSpace::Space space(int value)
{
    if (value <= MSpace::kInvalid || value >= MSpace::kLast) throw std::runtime_error("(kInvalidParameter): invalid space");
    return static_cast<MSpace::Space>(value);
}

// MEulerRotation orders run from kXYZ to kZYX, the 0 to 5 set as class constants in bindEuler;
// anything outside raises ValueError.
MEulerRotation::RotationOrder eulerOrder(int order)
{
    if (order < MEulerRotation::kXYZ || order > MEulerRotation::kZYX) throw py::value_error("invalid rotation order");
    return static_cast<MEulerRotation::RotationOrder>(order);
}

// Transformation orders are numbered differently. The constants in bindTransformation give
// kInvalid 0, kXYZ 1 up to kZYX 6, and kLast 7, so only 1 to 6 pass and the rest raise
// RuntimeError.
MTransformationMatrix::RotationOrder transformOrder(int order)
{
    if (order <= MTransformationMatrix::kInvalid || order >= MTransformationMatrix::kLast)
        throw std::runtime_error("(kInvalidParameter): invalid rotation order");
    return static_cast<MTransformationMatrix::RotationOrder>(order);
}

// Transformations answer with the status of the host's call.
void ok(const MStatus& status) { check(status, "MTransformationMatrix"); }

// Copies a three-double array into a vector, which pybind11's stl support hands to Python as a
// list.
std::vector<double> triple(const double values[3]) { return {values[0], values[1], values[2]}; }

// Binds MVector with constructors taking nothing, two or three numbers, another vector, a point,
// or a sequence of 2 to 3 numbers; every operator and method runs the host's MVector code.
void bindVector(py::module_& m)
{
    py::class_<MVector> c(m, "MVector");
    // pybind11 tries same-named overloads in the order defined, so the copy and MPoint
    // constructors are matched before the sequence form. __mul__ tries MVector * MVector, then
    // vector times matrix, then vector times scalar; __xor__ is the host's ^ operator. normalize
    // changes the vector in place and returns the same object so calls can chain, while normal
    // returns a new vector.
    c.def(py::init<>())
        .def(py::init<double, double, double>(), py::arg("x"), py::arg("y"), py::arg("z") = 0.0)
        .def(py::init([](const MVector& v) { return v; }))
        .def(py::init([](const MPoint& p) { return MVector(p); }))
        .def(py::init([](const py::sequence& s) {
            std::vector<double> v = numbers(s, 2, 3, "MVector");
            // Two values leave z at 0, so [1, 2] gives (1, 2, 0).
            return MVector(v[0], v[1], v.size() > 2 ? v[2] : 0.0);
        }))
        .def_readwrite("x", &MVector::x)
        .def_readwrite("y", &MVector::y)
        .def_readwrite("z", &MVector::z)
        .def("__len__", [](const MVector&) { return 3; })
        .def("__getitem__", [](const MVector& v, long i) { return v[index(i, 3)]; })
        .def("__setitem__", [](MVector& v, long i, double value) { v[index(i, 3)] = value; })
        .def(py::self + py::self)
        .def(py::self - py::self)
        .def(-py::self)
        .def(py::self += py::self)
        .def(py::self -= py::self)
        .def("__mul__", [](const MVector& a, const MVector& b) { return a * b; })
        .def("__mul__", [](const MVector& a, const MMatrix& b) { return a * b; })
        .def("__mul__", [](const MVector& a, double s) { return a * s; })
        .def("__rmul__", [](const MVector& a, double s) { return a * s; })
        .def("__imul__", [](MVector& a, double s) { return a *= s; })
        .def("__truediv__", [](const MVector& a, double s) { return a / s; })
        .def("__itruediv__", [](MVector& a, double s) { return a /= s; })
        .def("__xor__", [](const MVector& a, const MVector& b) { return a ^ b; })
        .def(py::self == py::self)
        .def(py::self != py::self)
        .def("length", &MVector::length)
        .def("normal", &MVector::normal)
        .def("normalize", [](MVector& v) -> MVector& { v.normalize(); return v; }, py::return_value_policy::reference)
        .def("angle", &MVector::angle)
        .def("isEquivalent", &MVector::isEquivalent, py::arg("other"), py::arg("tolerance") = MVector::kTolerance)
        .def("isParallel", &MVector::isParallel, py::arg("other"), py::arg("tolerance") = MVector::kTolerance)
        .def("rotateBy", py::overload_cast<const MQuaternion&>(&MVector::rotateBy, py::const_))
        .def("rotateBy", py::overload_cast<const MEulerRotation&>(&MVector::rotateBy, py::const_))
        .def("rotateTo", &MVector::rotateTo)
        .def("transformAsNormal", &MVector::transformAsNormal)
        .def("__str__", [](const MVector& v) { return tuple({v.x, v.y, v.z}); })
        .def("__repr__", [](const MVector& v) { return "maya.api.OpenMaya.MVector" + tuple({v.x, v.y, v.z}); });
    // Class constants use the Python API naming: MVector::zero becomes kZeroVector,
    // MVector::xNegAxis becomes kXnegAxisVector, and so on.
    c.attr("kTolerance") = MVector::kTolerance;
    c.attr("kZeroVector") = MVector::zero;
    c.attr("kOneVector") = MVector::one;
    c.attr("kXaxisVector") = MVector::xAxis;
    c.attr("kYaxisVector") = MVector::yAxis;
    c.attr("kZaxisVector") = MVector::zAxis;
    c.attr("kXnegAxisVector") = MVector::xNegAxis;
    c.attr("kYnegAxisVector") = MVector::yNegAxis;
    c.attr("kZnegAxisVector") = MVector::zNegAxis;
}

// Binds MPoint like MVector but with a fourth component w, so len is 4 and indices cover x, y, z,
// w.
void bindPoint(py::module_& m)
{
    py::class_<MPoint> c(m, "MPoint");
    // Addition tries a vector then a point, and subtraction a point then a vector; in-place add
    // and subtract take only vectors. cartesianize, rationalize and homogenize change the point in
    // place and return it.
    c.def(py::init<>())
        .def(py::init<double, double, double, double>(), py::arg("x"), py::arg("y"), py::arg("z") = 0.0,
             py::arg("w") = 1.0)
        .def(py::init([](const MPoint& p) { return p; }))
        .def(py::init([](const MVector& v) { return MPoint(v); }))
        .def(py::init([](const py::sequence& s) {
            std::vector<double> v = numbers(s, 2, 4, "MPoint");
            // Two to four values are accepted. A missing z is 0 and a missing w is 1, so [1, 2, 3]
            // gives (1, 2, 3, 1).
            return MPoint(v[0], v[1], v.size() > 2 ? v[2] : 0.0, v.size() > 3 ? v[3] : 1.0);
        }))
        .def_readwrite("x", &MPoint::x)
        .def_readwrite("y", &MPoint::y)
        .def_readwrite("z", &MPoint::z)
        .def_readwrite("w", &MPoint::w)
        .def("__len__", [](const MPoint&) { return 4; })
        .def("__getitem__", [](const MPoint& p, long i) { return p[index(i, 4)]; })
        .def("__setitem__", [](MPoint& p, long i, double value) { p[index(i, 4)] = value; })
        .def("__add__", [](const MPoint& p, const MVector& v) { return p + v; })
        .def("__add__", [](const MPoint& p, const MPoint& q) { return p + q; })
        .def("__sub__", [](const MPoint& p, const MPoint& q) { return p - q; })
        .def("__sub__", [](const MPoint& p, const MVector& v) { return p - v; })
        .def("__iadd__", [](MPoint& p, const MVector& v) { return p += v; })
        .def("__isub__", [](MPoint& p, const MVector& v) { return p -= v; })
        .def("__mul__", [](const MPoint& p, const MMatrix& mm) { return p * mm; })
        .def("__mul__", [](const MPoint& p, double s) { return p * s; })
        .def("__rmul__", [](const MPoint& p, double s) { return p * s; })
        .def("__imul__", [](MPoint& p, const MMatrix& mm) { return p *= mm; })
        .def("__imul__", [](MPoint& p, double s) { return p *= s; })
        .def("__truediv__", [](const MPoint& p, double s) { return p / s; })
        .def(py::self == py::self)
        .def(py::self != py::self)
        .def("distanceTo", &MPoint::distanceTo)
        .def("isEquivalent", &MPoint::isEquivalent, py::arg("other"), py::arg("tolerance") = MVector::kTolerance)
        .def("cartesianize", &MPoint::cartesianize, py::return_value_policy::reference)
        .def("rationalize", &MPoint::rationalize, py::return_value_policy::reference)
        .def("homogenize", &MPoint::homogenize, py::return_value_policy::reference)
        .def("__str__", [](const MPoint& p) { return tuple({p.x, p.y, p.z, p.w}); })
        .def("__repr__", [](const MPoint& p) { return "maya.api.OpenMaya.MPoint" + tuple({p.x, p.y, p.z, p.w}); });
    // MPoint reuses MVector's tolerance as its kTolerance.
    c.attr("kTolerance") = MVector::kTolerance;
    c.attr("kOrigin") = MPoint::origin;
}

// Builds a matrix from 16 flat values in row order or from 4 rows of 4. Flat value i goes to row i
// / 4, column i % 4, so the seventh value (i = 6) lands at (1, 2).
MMatrix matrixFrom(const py::sequence& s)
{
    MMatrix result;
    if (s.size() == 16) {
        for (unsigned int i = 0; i < 16; ++i) result(i / 4, i % 4) = s[i].cast<double>();
        return result;
    }
    // Any size other than 16 or 4 raises ValueError. With 4, each row must itself be a sequence of
    // exactly 4 numbers, or numbers raises.
    if (s.size() != 4) throw py::value_error("MMatrix: give 16 values or 4 rows of 4");
    for (unsigned int r = 0; r < 4; ++r) {
        std::vector<double> row = numbers(s[r].cast<py::sequence>(), 4, 4, "MMatrix");
        for (unsigned int c = 0; c < 4; ++c) result(r, c) = row[c];
    }
    return result;
}

// Binds MMatrix as a flat 16-element sequence in the same row order as matrixFrom, so m[k] is row
// k / 4, column k % 4, and m[-1] is (3, 3).
void bindMatrix(py::module_& m)
{
    py::class_<MMatrix> c(m, "MMatrix");
    c.def(py::init<>())
        .def(py::init([](const MMatrix& other) { return other; }))
        .def(py::init(&matrixFrom))
        .def("__len__", [](const MMatrix&) { return 16; })
        .def("__getitem__", [](const MMatrix& mm, long i) {
            unsigned int k = index(i, 16);
            return mm(k / 4, k % 4);
        })
        .def("__setitem__", [](MMatrix& mm, long i, double value) {
            unsigned int k = index(i, 16);
            mm(k / 4, k % 4) = value;
        })
        .def("getElement", [](const MMatrix& mm, long r, long col) { return mm(index(r, 4), index(col, 4)); })
        .def("setElement", [](MMatrix& mm, long r, long col, double value) -> MMatrix& {
            // Row and column are each checked against 4, so negatives count from the end.
            // setElement returns the same matrix so calls chain.
            mm(index(r, 4), index(col, 4)) = value;
            return mm;
        }, py::return_value_policy::reference)
        .def(py::self * py::self)
        .def(py::self *= py::self)
        .def(py::self * double())
        .def(double() * py::self)
        .def(py::self + py::self)
        .def(py::self - py::self)
        .def(py::self == py::self)
        .def(py::self != py::self)
        .def("isEquivalent", &MMatrix::isEquivalent, py::arg("other"), py::arg("tolerance") = MVector::kTolerance)
        .def("isSingular", &MMatrix::isSingular)
        .def("transpose", &MMatrix::transpose)
        .def("inverse", &MMatrix::inverse)
        .def("adjoint", &MMatrix::adjoint)
        .def("det4x4", &MMatrix::det4x4)
        .def("det3x3", &MMatrix::det3x3)
        .def("setToIdentity", &MMatrix::setToIdentity, py::return_value_policy::reference)
        .def("setToProduct", &MMatrix::setToProduct, py::return_value_policy::reference)
        .def("__str__", [](const MMatrix& mm) {
            // __str__ prints the four row tuples inside one outer pair of parentheses.
            std::string text = "(";
            for (unsigned int r = 0; r < 4; ++r)
                text += (r ? ", " : "") + tuple({mm(r, 0), mm(r, 1), mm(r, 2), mm(r, 3)});
            return text + ")";
        })
        .def("__repr__", [](const MMatrix& mm) {
            // __repr__ writes the rows in the nested shape that matrixFrom's 4-row form reads,
            // inside the module-qualified constructor name.
            std::string text = "maya.api.OpenMaya.MMatrix((";
            for (unsigned int r = 0; r < 4; ++r)
                text += (r ? ", " : "") + tuple({mm(r, 0), mm(r, 1), mm(r, 2), mm(r, 3)});
            return text + "))";
        });
    c.attr("kTolerance") = MVector::kTolerance;
    c.attr("kIdentity") = MMatrix::identity;
}

// Binds MQuaternion with constructors taking four components, a copy, an angle and axis, a
// from-vector and to-vector with an angle factor, or exactly four numbers in x, y, z, w order.
void bindQuaternion(py::module_& m)
{
    py::class_<MQuaternion> c(m, "MQuaternion");
    // A quaternion times a scalar is evaluated as scalar times quaternion, so q * s and s * q
    // reach the same host operator. The setValue overloads assign from a quaternion, a rotation
    // matrix or an Euler rotation, or set from an axis and angle; they, like the in-place methods,
    // return the same object.
    c.def(py::init<>())
        .def(py::init<double, double, double, double>(), py::arg("x"), py::arg("y"), py::arg("z"), py::arg("w"))
        .def(py::init([](const MQuaternion& q) { return q; }))
        .def(py::init<double, const MVector&>(), py::arg("angle"), py::arg("axis"))
        .def(py::init<const MVector&, const MVector&, double>(), py::arg("fromVector"), py::arg("toVector"),
             py::arg("angleFactor") = 1.0)
        .def(py::init([](const py::sequence& s) {
            std::vector<double> v = numbers(s, 4, 4, "MQuaternion");
            return MQuaternion(v[0], v[1], v[2], v[3]);
        }))
        .def_readwrite("x", &MQuaternion::x)
        .def_readwrite("y", &MQuaternion::y)
        .def_readwrite("z", &MQuaternion::z)
        .def_readwrite("w", &MQuaternion::w)
        .def("__len__", [](const MQuaternion&) { return 4; })
        .def("__getitem__", [](const MQuaternion& q, long i) { return q[index(i, 4)]; })
        .def("__setitem__", [](MQuaternion& q, long i, double value) { q[index(i, 4)] = value; })
        .def(py::self * py::self)
        .def(py::self *= py::self)
        .def(double() * py::self)
        .def("__mul__", [](const MQuaternion& q, double s) { return s * q; })
        .def(py::self + py::self)
        .def(py::self - py::self)
        .def(-py::self)
        .def(py::self == py::self)
        .def(py::self != py::self)
        .def("isEquivalent", &MQuaternion::isEquivalent, py::arg("other"), py::arg("tolerance") = MVector::kTolerance)
        .def("asMatrix", &MQuaternion::asMatrix)
        .def("asEulerRotation", &MQuaternion::asEulerRotation)
        .def("asAxisAngle", [](const MQuaternion& q) {
            // getAxisAngle fills the axis and angle, which come back to Python as the tuple (axis,
            // angle).
            MVector axis;
            double angle = 0.0;
            q.getAxisAngle(axis, angle);
            return py::make_tuple(axis, angle);
        })
        .def("setValue", [](MQuaternion& q, const MQuaternion& other) -> MQuaternion& { return q = other; },
             py::return_value_policy::reference)
        .def("setValue", [](MQuaternion& q, const MMatrix& rotation) -> MQuaternion& { return q = rotation; },
             py::return_value_policy::reference)
        .def("setValue", [](MQuaternion& q, const MEulerRotation& rotation) -> MQuaternion& { return q = rotation; },
             py::return_value_policy::reference)
        .def("setValue", [](MQuaternion& q, const MVector& axis, double angle) -> MQuaternion& {
            return q.setAxisAngle(axis, angle);
        }, py::return_value_policy::reference)
        .def("setToXAxis", &MQuaternion::setToXAxis, py::return_value_policy::reference)
        .def("setToYAxis", &MQuaternion::setToYAxis, py::return_value_policy::reference)
        .def("setToZAxis", &MQuaternion::setToZAxis, py::return_value_policy::reference)
        .def("conjugate", &MQuaternion::conjugate)
        .def("conjugateIt", &MQuaternion::conjugateIt, py::return_value_policy::reference)
        .def("inverse", &MQuaternion::inverse)
        .def("invertIt", &MQuaternion::invertIt, py::return_value_policy::reference)
        .def("normal", &MQuaternion::normal)
        .def("normalizeIt", &MQuaternion::normalizeIt, py::return_value_policy::reference)
        .def("negateIt", &MQuaternion::negateIt, py::return_value_policy::reference)
        .def_static("slerp", [](const MQuaternion& p, const MQuaternion& q, double t, short spin) {
            // Static wrapper for the host's free slerp function; spin defaults to 0.
            return slerp(p, q, t, spin);
        }, py::arg("p"), py::arg("q"), py::arg("t"), py::arg("spin") = 0)
        .def("__str__", [](const MQuaternion& q) { return tuple({q.x, q.y, q.z, q.w}); })
        .def("__repr__", [](const MQuaternion& q) {
            return "maya.api.OpenMaya.MQuaternion" + tuple({q.x, q.y, q.z, q.w});
        });
    c.attr("kTolerance") = MVector::kTolerance;
    c.attr("kIdentity") = MQuaternion::identity;
}

// Binds MEulerRotation. Every constructor, setter and method that takes an order passes it through
// eulerOrder, so an order outside 0 to 5 raises ValueError, and the default 0 is kXYZ.
void bindEuler(py::module_& m)
{
    py::class_<MEulerRotation> c(m, "MEulerRotation");
    c.def(py::init<>())
        .def(py::init([](double x, double y, double z, int order) {
            return MEulerRotation(x, y, z, eulerOrder(order));
        }), py::arg("x"), py::arg("y"), py::arg("z"), py::arg("order") = 0)
        .def(py::init([](const MEulerRotation& e) { return e; }))
        .def(py::init([](const MVector& v, int order) { return MEulerRotation(v, eulerOrder(order)); }),
             py::arg("vector"), py::arg("order") = 0)
        .def(py::init([](const py::sequence& s, int order) {
            // Exactly three angles are accepted. A sequence of any other length raises ValueError
            // before the order is checked.
            std::vector<double> v = numbers(s, 3, 3, "MEulerRotation");
            return MEulerRotation(v[0], v[1], v[2], eulerOrder(order));
        }), py::arg("values"), py::arg("order") = 0)
        .def_readwrite("x", &MEulerRotation::x)
        .def_readwrite("y", &MEulerRotation::y)
        .def_readwrite("z", &MEulerRotation::z)
        .def_property("order", [](const MEulerRotation& e) { return static_cast<int>(e.order); },
                      [](MEulerRotation& e, int order) { e.order = eulerOrder(order); })
        .def("__len__", [](const MEulerRotation&) { return 3; })
        .def("__getitem__", [](const MEulerRotation& e, long i) { return e[index(i, 3)]; })
        .def("__setitem__", [](MEulerRotation& e, long i, double value) { e[index(i, 3)] = value; })
        .def(py::self + py::self)
        .def(py::self - py::self)
        .def(-py::self)
        .def(py::self * double())
        .def(double() * py::self)
        .def(py::self *= double())
        .def(py::self == py::self)
        .def(py::self != py::self)
        .def("isEquivalent", &MEulerRotation::isEquivalent, py::arg("other"), py::arg("tolerance") = MVector::kTolerance)
        .def("isZero", &MEulerRotation::isZero, py::arg("tolerance") = MVector::kTolerance)
        .def("asMatrix", &MEulerRotation::asMatrix)
        .def("asQuaternion", &MEulerRotation::asQuaternion)
        .def("asVector", &MEulerRotation::asVector)
        .def("reorder", [](const MEulerRotation& e, int order) { return e.reorder(eulerOrder(order)); })
        .def("reorderIt", [](MEulerRotation& e, int order) -> MEulerRotation& { return e.reorderIt(eulerOrder(order)); },
             py::return_value_policy::reference)
        .def("setValue", [](MEulerRotation& e, double x, double y, double z, int order) -> MEulerRotation& {
            return e.setValue(x, y, z, eulerOrder(order));
        }, py::arg("x"), py::arg("y"), py::arg("z"), py::arg("order") = 0, py::return_value_policy::reference)
        .def("setValue", [](MEulerRotation& e, const MMatrix& rotation) -> MEulerRotation& { return e = rotation; },
             py::return_value_policy::reference)
        .def("setValue", [](MEulerRotation& e, const MQuaternion& rotation) -> MEulerRotation& { return e = rotation; },
             py::return_value_policy::reference)
        .def_static("decompose", [](const MMatrix& rotation, int order) {
            return MEulerRotation::decompose(rotation, eulerOrder(order));
        })
        .def("__str__", [](const MEulerRotation& e) { return tuple({e.x, e.y, e.z}) ; })
        .def("__repr__", [](const MEulerRotation& e) {
            // The order is printed as its integer, the form the constructors take back.
            return "maya.api.OpenMaya.MEulerRotation(" + number(e.x) + ", " + number(e.y) + ", " + number(e.z) +
                   ", " + std::to_string(static_cast<int>(e.order)) + ")";
        });
    // Plain integer constants, kXYZ = 0 to kZYX = 5, in the numbering eulerOrder accepts, for use
    // with any order argument.
    const char* names[] = {"kXYZ", "kYZX", "kZXY", "kXZY", "kYXZ", "kZYX"};
    for (int i = 0; i < 6; ++i) c.attr(names[i]) = i;
    c.attr("kTolerance") = MVector::kTolerance;
    c.attr("kIdentity") = MEulerRotation::identity;
}

// Binds MTransformationMatrix. Every call that takes a space passes the integer through space(),
// and every host call that reports a status goes through ok(), which raises on failure.
void bindTransformation(py::module_& m)
{
    using T = MTransformationMatrix;
    py::class_<T> c(m, "MTransformationMatrix");
    c.def(py::init<>())
        .def(py::init<const MMatrix&>())
        .def(py::init([](const T& other) { return other; }))
        .def("asMatrix", [](const T& t) { return t.asMatrix(); })
        .def("asMatrix", [](const T& t, double percent) { return t.asMatrix(percent); })
        .def("asMatrixInverse", &T::asMatrixInverse)
        .def("asRotateMatrix", &T::asRotateMatrix)
        .def("asScaleMatrix", &T::asScaleMatrix)
        .def("translation", [](const T& t, int s) {
            MStatus status;
            MVector v = t.translation(space(s), &status);
            ok(status);
            return v;
        })
        .def("setTranslation", [](T& t, const MVector& v, int s) -> T& {
            // setTranslation replaces the translation in the given space and translateBy adds to
            // it through addTranslation; both return the same object.
            ok(t.setTranslation(v, space(s)));
            return t;
        }, py::return_value_policy::reference)
        .def("translateBy", [](T& t, const MVector& v, int s) -> T& {
            ok(t.addTranslation(v, space(s)));
            return t;
        }, py::return_value_policy::reference)
        .def("rotation", [](const T& t, bool asQuaternion) -> py::object {
            // asQuaternion picks the result type, so the one method returns either an MQuaternion
            // or an MEulerRotation.
            if (asQuaternion) return py::cast(t.rotation());
            return py::cast(t.eulerRotation());
        }, py::arg("asQuaternion") = false)
        .def("setRotation", [](T& t, const MEulerRotation& e) -> T& { return t.rotateTo(e); },
             py::return_value_policy::reference)
        .def("setRotation", [](T& t, const MQuaternion& q) -> T& { return t.rotateTo(q); },
             py::return_value_policy::reference)
        .def("rotateBy", [](T& t, const MEulerRotation& e, int s) -> T& {
            MStatus status;
            t.rotateBy(e, space(s), &status);
            ok(status);
            return t;
        }, py::return_value_policy::reference)
        .def("rotateBy", [](T& t, const MQuaternion& q, int s) -> T& {
            MStatus status;
            t.rotateBy(q, space(s), &status);
            ok(status);
            return t;
        }, py::return_value_policy::reference)
        .def("rotationOrder", [](const T& t) { return static_cast<int>(t.rotationOrder()); })
        .def("reorderRotation", [](T& t, int order) -> T& {
            // reorderRotation takes the transformation numbering, 1 to 6, as rotationOrder returns
            // it. Each value is one above the MEulerRotation number for the same order: kXYZ is 1
            // here and 0 there.
            ok(t.reorderRotation(transformOrder(order)));
            return t;
        }, py::return_value_policy::reference)
        .def("scale", [](const T& t, int s) {
            double values[3];
            ok(t.getScale(values, space(s)));
            return triple(values);
        })
        .def("setScale", [](T& t, const py::sequence& values, int s) -> T& {
            // Scale and shear are written as exactly three numbers, handed to the host as a
            // pointer to the vector's storage; scaleBy goes through addScale.
            std::vector<double> v = numbers(values, 3, 3, "setScale");
            ok(t.setScale(v.data(), space(s)));
            return t;
        }, py::return_value_policy::reference)
        .def("scaleBy", [](T& t, const py::sequence& values, int s) -> T& {
            std::vector<double> v = numbers(values, 3, 3, "scaleBy");
            ok(t.addScale(v.data(), space(s)));
            return t;
        }, py::return_value_policy::reference)
        .def("shear", [](const T& t, int s) {
            double values[3];
            ok(t.getShear(values, space(s)));
            return triple(values);
        })
        .def("setShear", [](T& t, const py::sequence& values, int s) -> T& {
            std::vector<double> v = numbers(values, 3, 3, "setShear");
            ok(t.setShear(v.data(), space(s)));
            return t;
        }, py::return_value_policy::reference)
        .def("rotatePivot", [](const T& t, int s) {
            MStatus status;
            MPoint p = t.rotatePivot(space(s), &status);
            ok(status);
            return p;
        })
        .def("setRotatePivot", [](T& t, const MPoint& p, int s, bool balance) -> T& {
            // balance has no default here, so callers of setRotatePivot and setScalePivot must
            // always pass it.
            ok(t.setRotatePivot(p, space(s), balance));
            return t;
        }, py::return_value_policy::reference)
        .def("scalePivot", [](const T& t, int s) {
            MStatus status;
            MPoint p = t.scalePivot(space(s), &status);
            ok(status);
            return p;
        })
        .def("setScalePivot", [](T& t, const MPoint& p, int s, bool balance) -> T& {
            ok(t.setScalePivot(p, space(s), balance));
            return t;
        }, py::return_value_policy::reference)
        .def("rotationOrientation", [](const T& t) { return t.rotationOrientation(); })
        .def("setRotationOrientation", [](T& t, const MQuaternion& q, bool balance) -> T& {
            // The orientation is always set in kTransform space; balance defaults to true.
            return t.setRotationOrientation(q, MSpace::kTransform, balance);
        }, py::arg("quaternion"), py::arg("balance") = true, py::return_value_policy::reference)
        .def("isEquivalent", &T::isEquivalent, py::arg("other"), py::arg("tolerance") = MVector::kTolerance)
        .def(py::self == py::self)
        .def(py::self != py::self);
    // Integer constants in the transformation's numbering. kInvalid = 0 and kLast = 7 are
    // included, though transformOrder rejects both.
    const char* names[] = {"kInvalid", "kXYZ", "kYZX", "kZXY", "kXZY", "kYXZ", "kZYX", "kLast"};
    for (int i = 0; i < 8; ++i) c.attr(names[i]) = i;
    c.attr("kTolerance") = MVector::kTolerance;
    c.attr("kIdentity") = T::identity;
}

}  // namespace

// Registers the six value classes on the module. Overloads that name another class, such as
// MVector * MMatrix, resolve at call time once all six are registered.
void bindMath(py::module_& m)
{
    bindVector(m);
    bindPoint(m);
    bindMatrix(m);
    bindQuaternion(m);
    bindEuler(m);
    bindTransformation(m);
}

}  // namespace hostbinding
