"""Value types of the scripting layer: vectors, points, matrices, Euler rotations, quaternions
and transformation matrices.

They follow the host's conventions: row vectors, a point or vector times a matrix, the
translation in row 3, quaternion products that apply the left factor first. Angles are stored
in radians and shown in the rotation's unit, which defaults to the host's UI angle unit.

Every type is built from its own kind, from plain sequences and from the matching
``maya.OpenMaya`` / ``maya.api.OpenMaya`` values (anything with x, y, z(, w) or matrix cells).
``Vector`` and ``Point`` are ``maya.OpenMaya`` vectors and points (subclasses of ``MVector`` and
``MPoint``), as scripts that test ``isinstance`` against the API expect.
"""
import math
import numbers

from maya import OpenMaya as _api

_TOLERANCE = 1e-10

# Rotation orders by the host's number; each string names the axes in turning order.
_ORDERS = ("XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX")
_UNITS = {"deg": "degrees", "degree": "degrees", "degrees": "degrees",
          "rad": "radians", "radian": "radians", "radians": "radians"}


def _isNumber(value):
    return isinstance(value, numbers.Real) and not isinstance(value, bool)


def _uiAngleUnit():
    """The host's UI angle unit ("degrees" or "radians"); degrees while no session answers."""
    try:
        from maya import cmds
        query = getattr(cmds, "currentUnit", None)
        if query is None:
            return "degrees"
        return _UNITS.get(str(query(query=True, angle=True)), "degrees")
    except Exception:
        return "degrees"


def _angleUnit(unit):
    if unit is None:
        return _uiAngleUnit()
    try:
        return _UNITS[str(unit).lower()]
    except KeyError:
        raise ValueError("unknown angle unit: %r" % (unit,))


def _toRadians(value, unit):
    return math.radians(value) if unit == "degrees" else float(value)


def _fromRadians(value, unit):
    return math.degrees(value) if unit == "degrees" else value


def _orderName(order):
    """A rotation order given as a host number, a name in either case, or an API order value."""
    if isinstance(order, str):
        name = order.upper()
        if name in _ORDERS:
            return name
    elif isinstance(order, numbers.Integral) and 0 <= int(order) < len(_ORDERS):
        return _ORDERS[int(order)]
    raise ValueError("unknown rotation order: %r" % (order,))


def _isPointLike(value):
    """Whether a value is a point (ours or an API one) rather than a vector or a sequence."""
    if isinstance(value, _api.MPoint):
        return True
    return not isinstance(value, (list, tuple)) and hasattr(value, "x") and hasattr(value, "w")


def _components(value, count):
    """The first `count` components of a sequence or of an object with x, y, z(, w)."""
    names = "xyzw"[:count]
    if all(hasattr(value, name) for name in names) and not isinstance(value, (list, tuple)):
        return [float(getattr(value, name)) for name in names]
    items = list(value)
    if len(items) != count or not all(_isNumber(item) for item in items):
        raise ValueError("expected %d numbers, got %r" % (count, value))
    return [float(item) for item in items]


# ---------------------------------------------------------------------------------------------
# Vectors and points


class Vector(_api.MVector):
    """A 3D vector. ``v * w`` is the dot product, ``v ^ w`` the cross product, ``v * m``
    transforms by a matrix without its translation (``m * v`` by the matrix with the vector as a
    column), ``v * q`` rotates by a quaternion. A vector made from a point is the point divided
    by its w (a w of 0 leaves x, y, z as they are). A vector never equals a point, though they
    may be equivalent."""

    __slots__ = ("_v",)
    _size = 3

    def __init__(self, *args, **kwargs):
        values = [0.0] * self._size
        if self._size == 4:
            values[3] = 1.0
        if len(args) == 1 and not _isNumber(args[0]):
            source = args[0]
            if isinstance(source, Vector):
                given = list(source._v)[:self._size]
                if self._size == 3 and len(source._v) == 4:
                    given = _cartesian(source._v)
            elif hasattr(source, "x") and not isinstance(source, (list, tuple)):
                given = [float(source.x), float(source.y), float(source.z)]
                if hasattr(source, "w"):
                    w = float(source.w)
                    given = given + [w] if self._size == 4 else _cartesian(given + [w])
            elif isinstance(source, (str, bytes)) or source is None:
                raise ValueError("%s takes numbers, got %r" % (type(self).__name__, source))
            else:
                given = list(source)
                if len(given) not in (3, self._size):
                    raise ValueError("%s takes 3 numbers, got %r" % (type(self).__name__, source))
            args = given
        if len(args) > self._size or not all(_isNumber(a) for a in args):
            raise ValueError("%s takes up to %d numbers, got %r" % (type(self).__name__, self._size, args))
        for i, value in enumerate(args):
            values[i] = float(value)
        for i, name in enumerate("xyzw"[:self._size]):
            if name in kwargs:
                values[i] = float(kwargs.pop(name))
        if kwargs:
            raise TypeError("unexpected arguments: %s" % ", ".join(sorted(kwargs)))
        self._v = values

    # Sequence face
    def __len__(self):
        return self._size

    def __iter__(self):
        return iter(self._v)

    def __getitem__(self, index):
        return self._v[index]

    def __setitem__(self, index, value):
        if not _isNumber(value):
            raise TypeError("components are numbers, got %r" % (value,))
        self._v[index] = float(value)

    def get(self):
        return tuple(self._v)

    def tolist(self):
        return list(self._v)

    x = property(lambda self: self._v[0], lambda self, value: self.__setitem__(0, value))
    y = property(lambda self: self._v[1], lambda self, value: self.__setitem__(1, value))
    z = property(lambda self: self._v[2], lambda self, value: self.__setitem__(2, value))

    def _new(self, xyz):
        result = type(self).__new__(type(self))
        result._v = list(xyz) + self._v[3:]
        return result

    # Arithmetic
    def __neg__(self):
        return self._new([-c for c in self._v[:3]])

    def _operand(self, other):
        if _isNumber(other):
            return [float(other)] * 3
        if isinstance(other, (Vector, list, tuple)) or hasattr(other, "x"):
            try:
                return Vector(other)._v if not isinstance(other, Vector) else other._v[:3]
            except ValueError:
                return None
        return None

    def __add__(self, other):
        o = self._operand(other)
        if o is None:
            return NotImplemented
        return self._new([a + b for a, b in zip(self._v, o)])

    __radd__ = __add__

    def __sub__(self, other):
        o = self._operand(other)
        if o is None:
            return NotImplemented
        result = self._new([a - b for a, b in zip(self._v, o)])
        if isinstance(self, Point) and isinstance(other, Point):
            return Vector(result._v[:3])
        return result

    def __rsub__(self, other):
        o = self._operand(other)
        if o is None:
            return NotImplemented
        return self._new([b - a for a, b in zip(self._v, o)])

    def __mul__(self, other):
        if _isNumber(other):
            return self._new([c * other for c in self._v[:3]])
        if isinstance(other, (Matrix, _api.MMatrix)) or hasattr(other, "getElement"):
            return self._transformed(_cells(other))
        if isinstance(other, Quaternion):
            return self._new(_rotateByQuaternion(self._v[:3], other._q))
        if isinstance(other, Vector):
            return self.dot(other)
        return NotImplemented

    def __rmul__(self, other):
        if _isNumber(other):
            return self._new([c * other for c in self._v[:3]])
        return NotImplemented

    def __truediv__(self, other):
        if not _isNumber(other):
            return NotImplemented
        return self._new([c / other for c in self._v[:3]])

    def __xor__(self, other):
        return self.cross(other)

    def _transformed(self, m):
        x, y, z = self._v[:3]
        return Vector([x * m[0][c] + y * m[1][c] + z * m[2][c] for c in range(3)])

    def dot(self, other):
        return sum(a * b for a, b in zip(self._v[:3], Vector(other)._v))

    def cross(self, other):
        (ax, ay, az), (bx, by, bz) = self._v[:3], Vector(other)._v
        return Vector(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx)

    def sqlength(self):
        return sum(c * c for c in self._v[:3])

    def length(self):
        return math.sqrt(self.sqlength())

    def normal(self):
        """The unit vector along this one; a zero vector stays zero."""
        n = self.length()
        return self._new(self._v[:3]) if n == 0.0 else self._new([c / n for c in self._v[:3]])

    def normalize(self):
        self._v[:3] = self.normal()._v[:3]

    def angle(self, other):
        """The angle to another vector in radians; 0 with a zero vector."""
        a, b = self.length(), Vector(other).length()
        if a == 0.0 or b == 0.0:
            return 0.0
        return math.acos(max(-1.0, min(1.0, self.dot(other) / (a * b))))

    def isParallel(self, other, tol=_TOLERANCE):
        a, b = self.normal(), Vector(other).normal()
        if a.sqlength() == 0.0 or b.sqlength() == 0.0:
            return False
        return abs(abs(a.dot(b)) - 1.0) <= tol

    def rotateBy(self, rotation):
        """This vector rotated by a quaternion or an Euler rotation."""
        if not isinstance(rotation, Quaternion):
            rotation = EulerRotation(rotation).asQuaternion()
        return self * rotation

    # Comparison
    def _same(self, other):
        try:
            other = type(self)(other) if not isinstance(other, Vector) else other
        except (TypeError, ValueError):
            return None
        return other

    def __eq__(self, other):
        if isinstance(other, (str, bytes)) or other is None:
            return False
        if not isinstance(other, (list, tuple)) and _isPointLike(self) != _isPointLike(other):
            return False
        other = self._same(other)
        n = min(len(self._v), len(other._v)) if other is not None else 0
        return other is not None and self._v[:n] == other._v[:n]

    def __ne__(self, other):
        return not self == other

    __hash__ = None

    def isEquivalent(self, other, tol=_TOLERANCE):
        """Components within tol; a vector and a point compare as cartesian points."""
        if not isinstance(other, (list, tuple, str, bytes)) and other is not None \
                and _isPointLike(self) != _isPointLike(other):
            try:
                return Vector(self).isEquivalent(Vector(other), tol)
            except (TypeError, ValueError):
                return False
        other = self._same(other)
        return other is not None and all(abs(a - b) <= tol for a, b in zip(self._v, other._v))

    def __repr__(self):
        return "dt.%s(%r)" % (type(self).__name__, self._v)

    def __str__(self):
        return str(self._v)


class Point(Vector, _api.MPoint):
    """A point with a homogeneous w (1 by default). ``p * m`` is the full homogeneous product;
    a point minus a point is a vector. As a sequence it has 3 components while w is 1
    (``x, y, z = p``) and 4 otherwise; ``p[3]`` and ``p.w`` always reach w. ``m * p`` takes that
    sequence as a column, so a w of 1 takes no part in it (the result's w is row 3 times x, y, z)."""

    __slots__ = ()
    _size = 4

    w = property(lambda self: self._v[3], lambda self, value: self.__setitem__(3, value))

    def __len__(self):
        return 3 if self._v[3] == 1.0 else 4

    def __iter__(self):
        return iter(self._v[:len(self)])

    def tolist(self):
        return list(self)

    def _transformed(self, m):
        v = self._v
        return Point([sum(v[k] * m[k][c] for k in range(4)) for c in range(4)])

    def distanceTo(self, other):
        return (Vector(self._v[:3]) - Vector(Point(other)._v[:3])).length()

    def cartesian(self):
        """The point divided by w (w becomes 1)."""
        w = self._v[3]
        return Point([c / w for c in self._v[:3]]) if w not in (0.0, 1.0) else Point(self)


def _cartesian(xyzw):
    """x, y, z of a homogeneous point divided by its w; a w of 0 (a direction) divides nothing."""
    w = xyzw[3]
    return [float(c) / w for c in xyzw[:3]] if w not in (0.0, 1.0) else [float(c) for c in xyzw[:3]]


Vector.xAxis = Vector(1, 0, 0)
Vector.yAxis = Vector(0, 1, 0)
Vector.zAxis = Vector(0, 0, 1)
Vector.zero = Vector(0, 0, 0)
Vector.one = Vector(1, 1, 1)
Point.origin = Point(0, 0, 0)


# ---------------------------------------------------------------------------------------------
# Matrices


def _identity():
    return [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]


def _product(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def _inverse(m):
    """Gauss-Jordan with partial pivoting; a singular matrix gives the identity."""
    a = [list(row) + [1.0 if r == c else 0.0 for c in range(4)] for r, row in enumerate(m)]
    for col in range(4):
        pivot = max(range(col, 4), key=lambda r: abs(a[r][col]))
        if abs(a[pivot][col]) < 1e-300:
            return _identity()
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [v / p for v in a[col]]
        for r in range(4):
            if r != col and a[r][col] != 0.0:
                f = a[r][col]
                a[r] = [v - f * w for v, w in zip(a[r], a[col])]
    return [row[4:] for row in a]


def _det3(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def _cells(value):
    """The 4x4 cells of a matrix-like value: a Matrix, an API matrix, 4 rows of 4 or 16 numbers."""
    if isinstance(value, Matrix):
        return [list(row) for row in value._m]
    if hasattr(value, "getElement"):
        return [[float(value.getElement(r, c)) for c in range(4)] for r in range(4)]
    if hasattr(value, "asMatrix") and not isinstance(value, (list, tuple)):
        return _cells(value.asMatrix())
    try:
        rows = [[float(value[r][c]) for c in range(4)] for r in range(4)]
    except (TypeError, IndexError, KeyError):
        flat = list(value)
        if len(flat) != 16 or not all(_isNumber(v) for v in flat):
            raise ValueError("a matrix takes 16 numbers or 4 rows of 4, got %r" % (value,))
        return [[float(v) for v in flat[4 * r:4 * r + 4]] for r in range(4)]
    if hasattr(value, "__len__") and len(value) != 4:
        raise ValueError("a matrix takes 16 numbers or 4 rows of 4, got %r" % (value,))
    return rows


class _MatrixRow(object):
    """A row of a matrix, read and written in place."""

    __slots__ = ("_row",)

    def __init__(self, row):
        self._row = row

    def __getitem__(self, column):
        return self._row[column]

    def __setitem__(self, column, value):
        if not _isNumber(value):
            raise TypeError("matrix cells are numbers, got %r" % (value,))
        self._row[column] = float(value)

    def __len__(self):
        return 4

    def __iter__(self):
        return iter(self._row)

    def __eq__(self, other):
        try:
            return list(self._row) == [float(v) for v in other]
        except TypeError:
            return False

    def __repr__(self):
        return repr(self._row)


class Matrix(object):
    """A 4x4 matrix, the identity by default; ``m[r][c]`` and ``m[r, c]`` read and write a cell."""

    __slots__ = ("_m",)

    def __init__(self, *args):
        if not args:
            self._m = _identity()
        elif len(args) == 16:
            self._m = _cells(args)
        elif len(args) == 4:
            self._m = _cells(args)
        elif len(args) == 1:
            self._m = _cells(args[0])
        else:
            raise ValueError("a matrix takes 16 numbers or 4 rows of 4, got %d arguments" % len(args))

    @classmethod
    def _wrap(cls, cells):
        result = Matrix.__new__(Matrix)
        result._m = cells
        return result

    def __getitem__(self, index):
        if isinstance(index, tuple):
            r, c = index
            return self._m[r][c]
        return _MatrixRow(self._m[index])

    def __setitem__(self, index, value):
        if isinstance(index, tuple):
            r, c = index
            _MatrixRow(self._m[r])[c] = value
        else:
            row = [float(v) for v in value]
            if len(row) != 4:
                raise ValueError("a matrix row has 4 cells")
            self._m[index][:] = row

    def __len__(self):
        return 4

    def __iter__(self):
        return (_MatrixRow(row) for row in self._m)

    def get(self):
        return tuple(tuple(row) for row in self._m)

    def tolist(self):
        return [list(row) for row in self._m]

    def __mul__(self, other):
        if _isNumber(other):
            return Matrix._wrap([[v * other for v in row] for row in self._m])
        if isinstance(other, (Matrix, _api.MMatrix)) or hasattr(other, "getElement"):
            return Matrix._wrap(_product(self._m, _cells(other)))
        if isinstance(other, (_api.MVector, _api.MPoint)) or type(other).__name__ in ("MVector", "MPoint"):
            # The vector or point as a column on the right. Points transform as rows (p * m); this
            # is the plain product with the point's components as a sequence: three while w is 1,
            # so that w takes no part, all four otherwise. Each row gives one component.
            if _isPointLike(other):
                p = list(Point(other))
                return Point([sum(c * row[k] for k, c in enumerate(p)) for row in self._m])
            v = Vector(other)._v
            return Vector([sum(self._m[r][k] * v[k] for k in range(3)) for r in range(3)])
        return NotImplemented

    def __rmul__(self, other):
        if _isNumber(other):
            return self * other
        if hasattr(other, "getElement") or (isinstance(other, (list, tuple)) and len(other) in (4, 16)):
            return Matrix._wrap(_product(_cells(other), self._m))
        return NotImplemented

    def _elementwise(self, other, operation):
        """Each cell with the matching cell of a matrix, or with a number."""
        if _isNumber(other):
            return Matrix._wrap([[operation(a, float(other)) for a in row] for row in self._m])
        o = _cells(other)
        return Matrix._wrap([[operation(a, b) for a, b in zip(r1, r2)] for r1, r2 in zip(self._m, o)])

    def __add__(self, other):
        return self._elementwise(other, lambda a, b: a + b)

    def __radd__(self, other):
        return self._elementwise(other, lambda a, b: b + a)

    def __sub__(self, other):
        return self._elementwise(other, lambda a, b: a - b)

    def __rsub__(self, other):
        return self._elementwise(other, lambda a, b: b - a)

    def __neg__(self):
        return self * -1.0

    def inverse(self):
        """The inverse; the identity for a singular matrix, as the host gives it."""
        return Matrix._wrap(_inverse(self._m))

    def transpose(self):
        return Matrix._wrap([[self._m[c][r] for c in range(4)] for r in range(4)])

    def det(self):
        m = self._m
        return sum((-1) ** c * m[0][c] * _det3([[m[r][k] for k in range(4) if k != c] for r in range(1, 4)])
                   for c in range(4))

    def det3x3(self):
        return _det3(self._m)

    def isSingular(self):
        return abs(self.det()) < _TOLERANCE

    def homogenize(self):
        """The matrix with each of its first three rows made unit length and its column 3 cleared."""
        result = [list(row) for row in self._m]
        for r in range(3):
            n = math.sqrt(sum(v * v for v in result[r][:3]))
            if n:
                result[r][:3] = [v / n for v in result[r][:3]]
            result[r][3] = 0.0
        result[3][3] = 1.0
        return Matrix._wrap(result)

    @property
    def translate(self):
        return Vector(self._m[3][:3])

    @translate.setter
    def translate(self, value):
        self._m[3][:3] = Vector(value)._v

    def __eq__(self, other):
        if isinstance(other, (str, bytes)) or other is None:
            return False
        try:
            return self._m == _cells(other)
        except (TypeError, ValueError):
            return False

    def __ne__(self, other):
        return not self == other

    __hash__ = None

    def isEquivalent(self, other, tol=_TOLERANCE):
        o = _cells(other)
        return all(abs(a - b) <= tol for r1, r2 in zip(self._m, o) for a, b in zip(r1, r2))

    def __repr__(self):
        return "dt.%s(%r)" % (type(self).__name__, self._m)

    def __str__(self):
        return str(self._m)


Matrix.identity = Matrix()


# ---------------------------------------------------------------------------------------------
# Rotations: axis matrices, Euler composition and decomposition, quaternions


def _axisMatrix(axis, angle):
    """The row-vector rotation about a coordinate axis (0 x, 1 y, 2 z) by an angle in radians."""
    c, s = math.cos(angle), math.sin(angle)
    j, k = (axis + 1) % 3, (axis + 2) % 3
    m = _identity()
    m[j][j], m[j][k], m[k][j], m[k][k] = c, s, -s, c
    return m


def _eulerMatrix(angles, order):
    axes = ["XYZ".index(a) for a in order]
    m = _identity()
    for axis in axes:
        m = _product(m, _axisMatrix(axis, angles[axis]))
    return m


def _eulerAngles(m, order):
    """Euler angles (x, y, z, in radians) of the rotation part of m for an order: the outer
    angles in [-pi, pi], the middle one in [-pi/2, pi/2], the last 0 at gimbal lock."""
    i, j, k = ["XYZ".index(a) for a in order]
    sign = 1.0 if (j - i) % 3 == 1 else -1.0
    sb = max(-1.0, min(1.0, -sign * m[i][k]))
    angles = [0.0, 0.0, 0.0]
    angles[j] = math.asin(sb)
    if abs(sb) < 1.0 - 1e-12:
        angles[i] = math.atan2(sign * m[j][k], m[k][k])
        angles[k] = math.atan2(sign * m[i][j], m[i][i])
    else:
        # Gimbal lock: the last angle is 0; the first is what remains after taking out the middle.
        rest = _product(m, _axisMatrix(j, -angles[j]))
        a, b = (i + 1) % 3, (i + 2) % 3
        angles[i] = math.atan2(rest[a][b], rest[a][a])
    return angles


def _quatMultiply(q, r):
    """q followed by r (the host's product order)."""
    ax, ay, az, aw = r
    bx, by, bz, bw = q
    return [aw * bx + bw * ax + ay * bz - az * by,
            aw * by + bw * ay + az * bx - ax * bz,
            aw * bz + bw * az + ax * by - ay * bx,
            aw * bw - ax * bx - ay * by - az * bz]


def _quatMatrix(q):
    x, y, z, w = q
    m = _identity()
    m[0][:3] = [1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)]
    m[1][:3] = [2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)]
    m[2][:3] = [2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)]
    return m


def _matrixQuat(m):
    """The rotation of a matrix's normalised rows as a quaternion with w >= 0."""
    rows = []
    for r in range(3):
        n = math.sqrt(sum(v * v for v in m[r][:3])) or 1.0
        rows.append([v / n for v in m[r][:3]])
    # Column-vector form: c[a][b] = rows[b][a].
    c = [[rows[b][a] for b in range(3)] for a in range(3)]
    trace = c[0][0] + c[1][1] + c[2][2]
    if trace > 0.0:
        s = 2.0 * math.sqrt(trace + 1.0)
        q = [(c[2][1] - c[1][2]) / s, (c[0][2] - c[2][0]) / s, (c[1][0] - c[0][1]) / s, 0.25 * s]
    else:
        a = max(range(3), key=lambda d: c[d][d])
        b, e = (a + 1) % 3, (a + 2) % 3
        s = 2.0 * math.sqrt(max(0.0, 1.0 + c[a][a] - c[b][b] - c[e][e]))
        q = [0.0, 0.0, 0.0, (c[e][b] - c[b][e]) / s]
        q[a] = 0.25 * s
        q[b] = (c[b][a] + c[a][b]) / s
        q[e] = (c[e][a] + c[a][e]) / s
    if q[3] < 0.0:
        q = [-v for v in q]
    n = math.sqrt(sum(v * v for v in q))
    return [v / n for v in q]


def _rotateByQuaternion(v, q):
    m = _quatMatrix(q)
    return [sum(v[k] * m[k][c] for k in range(3)) for c in range(3)]


def _axisAngleQuat(axis, angle):
    axis = Vector(axis)
    n = axis.length()
    if n == 0.0:
        return [0.0, 0.0, 0.0, 1.0]
    s = math.sin(angle / 2.0) / n
    return [axis.x * s, axis.y * s, axis.z * s, math.cos(angle / 2.0)]


def _arcQuat(a, b):
    """The shortest rotation taking direction a onto direction b; a half turn about a ^ e for
    opposite directions, e the coordinate axis least aligned with a."""
    a, b = Vector(a).normal(), Vector(b).normal()
    if a.sqlength() == 0.0 or b.sqlength() == 0.0:
        return [0.0, 0.0, 0.0, 1.0]
    d = a.dot(b)
    if d < -1.0 + 1e-12:
        e = min(range(3), key=lambda i: abs(a[i]))
        axis = a.cross(Vector([1.0 if i == e else 0.0 for i in range(3)]))
        return _axisAngleQuat(axis, math.pi)
    axis = a.cross(b)
    q = [axis.x, axis.y, axis.z, 1.0 + d]
    n = math.sqrt(sum(v * v for v in q))
    return [v / n for v in q]


class EulerRotation(object):
    """Three angles and a rotation order. The angles are kept in radians and read and written
    in the rotation's unit (the UI angle unit unless given): ``EulerRotation(90, 0, 0)`` is a
    quarter turn about x while the UI speaks degrees."""

    __slots__ = ("_r", "order", "unit")

    def __init__(self, *args, **kwargs):
        unit = kwargs.pop("unit", None)
        order = kwargs.pop("order", None)
        if kwargs:
            raise TypeError("unexpected arguments: %s" % ", ".join(sorted(kwargs)))
        radians = None
        if len(args) == 1 and not _isNumber(args[0]):
            source = args[0]
            if isinstance(source, EulerRotation):
                radians, order = list(source._r), order or source.order
                unit = unit or source.unit
            elif isinstance(source, Quaternion):
                radians = source.asEulerRotation()._r
            elif isinstance(source, Matrix):
                radians = _eulerAngles(source._m, _orderName(order or "XYZ"))
            elif hasattr(source, "x") and hasattr(source, "order") and not isinstance(source, Vector):
                # An API Euler rotation: radians and the host's order number.
                radians = [float(source.x), float(source.y), float(source.z)]
                order = order if order is not None else int(source.order)
            else:
                args = tuple(source)
        if radians is None:
            if len(args) == 4:
                args, order = args[:3], args[3]
            if len(args) not in (0, 3) or not all(_isNumber(a) for a in args):
                raise ValueError("an Euler rotation takes 3 angles, got %r" % (args,))
        self.unit = _angleUnit(unit)
        self.order = _orderName(order if order is not None else "XYZ")
        self._r = radians if radians is not None else [_toRadians(a, self.unit) for a in (args or (0, 0, 0))]

    def __len__(self):
        return 3

    def __iter__(self):
        return iter([_fromRadians(a, self.unit) for a in self._r])

    def __getitem__(self, index):
        return [_fromRadians(a, self.unit) for a in self._r][index]

    def __setitem__(self, index, value):
        if not _isNumber(value):
            raise TypeError("angles are numbers, got %r" % (value,))
        self._r[index] = _toRadians(value, self.unit)

    x = property(lambda self: self[0], lambda self, value: self.__setitem__(0, value))
    y = property(lambda self: self[1], lambda self, value: self.__setitem__(1, value))
    z = property(lambda self: self[2], lambda self, value: self.__setitem__(2, value))

    def get(self):
        return tuple(self)

    def tolist(self):
        return list(self)

    def asRadians(self):
        return tuple(self._r)

    def asDegrees(self):
        return tuple(math.degrees(a) for a in self._r)

    def asVector(self):
        return Vector(list(self))

    def asMatrix(self):
        return Matrix._wrap(_eulerMatrix(self._r, self.order))

    def asQuaternion(self):
        q = [0.0, 0.0, 0.0, 1.0]
        for axis in ["XYZ".index(a) for a in self.order]:
            unit = [0.0, 0.0, 0.0]
            unit[axis] = 1.0
            q = _quatMultiply(q, _axisAngleQuat(unit, self._r[axis]))
        return Quaternion(q)

    def reorder(self, order):
        """The same rotation in another order."""
        order = _orderName(order)
        return self._with(_eulerAngles(_eulerMatrix(self._r, self.order), order), order)

    def _with(self, radians, order=None):
        result = EulerRotation.__new__(EulerRotation)
        result._r, result.order, result.unit = list(radians), order or self.order, self.unit
        return result

    def __neg__(self):
        return self._with([-a for a in self._r])

    def __add__(self, other):
        other = EulerRotation(other, unit=self.unit) if not isinstance(other, EulerRotation) else other
        return self._with([a + b for a, b in zip(self._r, other._r)])

    def __sub__(self, other):
        return self + (-EulerRotation(other, unit=self.unit))

    def __mul__(self, other):
        if _isNumber(other):
            return self._with([a * other for a in self._r])
        return NotImplemented

    __rmul__ = __mul__

    def _same(self, other):
        if isinstance(other, EulerRotation):
            return other
        try:
            return EulerRotation(other, unit=self.unit, order=self.order)
        except (TypeError, ValueError):
            return None

    def __eq__(self, other):
        if isinstance(other, (str, bytes)) or other is None:
            return False
        other = self._same(other)
        return other is not None and self._r == other._r and self.order == other.order

    def __ne__(self, other):
        return not self == other

    __hash__ = None

    def isEquivalent(self, other, tol=_TOLERANCE):
        """The same angles (in radians, within tol) and order."""
        other = self._same(other)
        return (other is not None and self.order == other.order
                and all(abs(a - b) <= tol for a, b in zip(self._r, other._r)))

    def __repr__(self):
        extra = "" if self.order == "XYZ" else ", order=%r" % self.order
        return "dt.EulerRotation(%r, unit=%r%s)" % (list(self), self.unit, extra)

    def __str__(self):
        return str(list(self))


class Quaternion(object):
    """A rotation quaternion (x, y, z, w), the identity by default. ``q * r`` is q followed by r.
    Also built from an angle (radians) and an axis or an axis and an angle, from two directions
    (the shortest arc), from an Euler rotation or from a matrix."""

    __slots__ = ("_q",)

    def __init__(self, *args):
        if not args:
            self._q = [0.0, 0.0, 0.0, 1.0]
        elif len(args) == 4:
            self._q = _components(args, 4)
        elif len(args) == 2 and _isNumber(args[0]):
            self._q = _axisAngleQuat(args[1], float(args[0]))
        elif len(args) == 2 and _isNumber(args[1]):
            self._q = _axisAngleQuat(args[0], float(args[1]))
        elif len(args) == 2:
            self._q = _arcQuat(args[0], args[1])
        elif len(args) == 1:
            source = args[0]
            if isinstance(source, Quaternion):
                self._q = list(source._q)
            elif isinstance(source, EulerRotation):
                self._q = list(source.asQuaternion()._q)
            elif isinstance(source, Matrix) or hasattr(source, "getElement"):
                self._q = _matrixQuat(_cells(source))
            else:
                self._q = _components(source, 4)
        else:
            raise ValueError("a quaternion takes 4 numbers, an angle and an axis, or two vectors")

    def __len__(self):
        return 4

    def __iter__(self):
        return iter(self._q)

    def __getitem__(self, index):
        return self._q[index]

    def __setitem__(self, index, value):
        if not _isNumber(value):
            raise TypeError("components are numbers, got %r" % (value,))
        self._q[index] = float(value)

    x = property(lambda self: self._q[0], lambda self, value: self.__setitem__(0, value))
    y = property(lambda self: self._q[1], lambda self, value: self.__setitem__(1, value))
    z = property(lambda self: self._q[2], lambda self, value: self.__setitem__(2, value))
    w = property(lambda self: self._q[3], lambda self, value: self.__setitem__(3, value))

    def get(self):
        return tuple(self._q)

    def tolist(self):
        return list(self._q)

    def __mul__(self, other):
        if isinstance(other, Quaternion):
            return Quaternion(_quatMultiply(self._q, other._q))
        if _isNumber(other):
            return Quaternion([v * other for v in self._q])
        return NotImplemented

    __rmul__ = lambda self, other: self * other if _isNumber(other) else NotImplemented

    def __neg__(self):
        return Quaternion([-v for v in self._q])

    def conjugate(self):
        x, y, z, w = self._q
        return Quaternion(-x, -y, -z, w)

    def inverse(self):
        n = sum(v * v for v in self._q)
        if n == 0.0:
            return Quaternion()
        x, y, z, w = self._q
        return Quaternion(-x / n, -y / n, -z / n, w / n)

    def length(self):
        return math.sqrt(sum(v * v for v in self._q))

    def normal(self):
        n = self.length()
        return Quaternion(self) if n == 0.0 else Quaternion([v / n for v in self._q])

    def normalize(self):
        self._q = self.normal()._q

    def asMatrix(self):
        return Matrix._wrap(_quatMatrix(self.normal()._q))

    def asEulerRotation(self):
        """The rotation as Euler angles in xyz order, in the UI angle unit."""
        rotation = EulerRotation()
        rotation._r = _eulerAngles(_quatMatrix(self.normal()._q), "XYZ")
        return rotation

    def asAxisAngle(self):
        """(axis, angle in radians); the x axis for the identity."""
        q = self.normal()._q
        s = math.sqrt(sum(v * v for v in q[:3]))
        if s == 0.0:
            return Vector(1, 0, 0), 0.0
        return Vector([v / s for v in q[:3]]), 2.0 * math.atan2(s, q[3])

    def __eq__(self, other):
        if isinstance(other, (str, bytes)) or other is None:
            return False
        try:
            return self._q == Quaternion(other)._q
        except (TypeError, ValueError):
            return False

    def __ne__(self, other):
        return not self == other

    __hash__ = None

    def isEquivalent(self, other, tol=_TOLERANCE):
        o = Quaternion(other)._q
        return all(abs(a - b) <= tol for a, b in zip(self._q, o))

    def __repr__(self):
        return "dt.Quaternion(%r)" % (self._q,)

    def __str__(self):
        return str(self._q)


Quaternion.identity = Quaternion()


# ---------------------------------------------------------------------------------------------
# Transformation matrices

_SPACES = {"transform": 1, "preTransform": 2, "object": 2, "postTransform": 3, "world": 4}


def _checkSpace(space):
    if space in _SPACES or (isinstance(space, numbers.Integral) and 1 <= int(space) <= 4):
        return
    raise ValueError("invalid space: %r" % (space,))


def _decompose(m):
    """Scale, shear (xy, xz, yz) and rotation rows of the upper 3x3 block of m, which is
    S * Sh * R: Gram-Schmidt on rows 0, 1, 2; a mirroring matrix gets a negative z scale."""
    rows = [Vector(m[r][:3]) for r in range(3)]
    basis, scale, shear = [], [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]
    # Row 0
    scale[0] = rows[0].length()
    basis.append(rows[0] / scale[0] if scale[0] else None)
    # Row 1 against row 0
    r1 = rows[1]
    d01 = r1.dot(basis[0]) if basis[0] is not None else 0.0
    rest1 = r1 - (basis[0] * d01 if basis[0] is not None else Vector())
    scale[1] = rest1.length()
    basis.append(rest1 / scale[1] if scale[1] else None)
    # Row 2 against rows 0 and 1
    r2 = rows[2]
    d02 = r2.dot(basis[0]) if basis[0] is not None else 0.0
    d12 = r2.dot(basis[1]) if basis[1] is not None else 0.0
    rest2 = r2 - (basis[0] * d02 if basis[0] is not None else Vector()) \
        - (basis[1] * d12 if basis[1] is not None else Vector())
    scale[2] = rest2.length()
    basis.append(rest2 / scale[2] if scale[2] else None)
    # Complete a basis lost to zero scales into a right-handed frame.
    if basis.count(None) == 3:
        basis = [Vector(1, 0, 0), Vector(0, 1, 0), None]
    elif basis.count(None) == 2:
        q = next(i for i, b in enumerate(basis) if b is not None)
        p = basis[q]
        e = min(range(3), key=lambda i: abs(p[i]))
        helper = Vector([1.0 if i == e else 0.0 for i in range(3)])
        basis[(q + 1) % 3] = (helper - p * helper.dot(p)).normal()
    for i in range(3):
        if basis[i] is None:
            basis[i] = basis[(i + 1) % 3].cross(basis[(i + 2) % 3]).normal()
    if basis[2].dot(basis[0].cross(basis[1])) < 0.0:
        basis[2] = -basis[2]
        scale[2] = -scale[2]
    shear[0] = d01 / scale[1] if scale[1] else 0.0
    shear[1] = d02 / scale[2] if scale[2] else 0.0
    shear[2] = d12 / scale[2] if scale[2] else 0.0
    rotation = _identity()
    for r in range(3):
        rotation[r][:3] = list(basis[r])
    return scale, shear, rotation


class TransformationMatrix(Matrix):
    """A transformation by its components: scale, shear, rotation (with its order) and
    translation, composed as S * Sh * R * T. It reads as the matrix it composes to; built from a
    matrix, it splits the matrix into those components."""

    __slots__ = ("_t", "_s", "_sh", "_rot")

    def __init__(self, *args):
        self._t, self._s, self._sh = [0.0] * 3, [1.0] * 3, [0.0] * 3
        self._rot = EulerRotation(0, 0, 0, unit="radians")
        if len(args) == 1 and isinstance(args[0], TransformationMatrix):
            other = args[0]
            self._t, self._s, self._sh = list(other._t), list(other._s), list(other._sh)
            self._rot = EulerRotation(other._rot)
        elif args:
            cells = Matrix(*args)._m
            self._s, self._sh, rotation = _decompose(cells)
            self._t = list(cells[3][:3])
            self._rot = EulerRotation(0, 0, 0, unit="radians")
            self._rot._r = _eulerAngles(rotation, "XYZ")
        self._compose()

    def _compose(self):
        s, (xy, xz, yz) = self._s, self._sh
        scale = [[s[0], 0.0, 0.0, 0.0], [0.0, s[1], 0.0, 0.0], [0.0, 0.0, s[2], 0.0], [0.0, 0.0, 0.0, 1.0]]
        shear = [[1.0, 0.0, 0.0, 0.0], [xy, 1.0, 0.0, 0.0], [xz, yz, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]]
        m = _product(_product(scale, shear), _eulerMatrix(self._rot._r, self._rot.order))
        m[3][:3] = list(self._t)
        self._m = m

    def __setitem__(self, index, value):
        raise TypeError("a TransformationMatrix is edited through its components")

    def asMatrix(self):
        return Matrix._wrap([list(row) for row in self._m])

    def asMatrixInverse(self):
        return Matrix._wrap(_inverse(self._m))

    def getTranslation(self, space="transform"):
        _checkSpace(space)
        return Vector(self._t)

    def setTranslation(self, vector, space="transform"):
        _checkSpace(space)
        self._t = _components(vector, 3)
        self._compose()

    def getRotation(self):
        """The rotation as an Euler rotation in its order, in the UI angle unit."""
        rotation = EulerRotation(self._rot)
        rotation.unit = _uiAngleUnit()
        return rotation

    def setRotation(self, *args):
        """Sets the rotation from an Euler rotation (taking its order), a quaternion (keeping the
        current order), or three angles in the UI unit and an optional order."""
        if len(args) == 1 and isinstance(args[0], Quaternion):
            self._rot._r = _eulerAngles(_quatMatrix(args[0].normal()._q), self._rot.order)
        elif len(args) == 1 and isinstance(args[0], EulerRotation):
            self._rot = EulerRotation(args[0], unit="radians")
        else:
            rotation = EulerRotation(*args) if len(args) != 1 else EulerRotation(args[0])
            if len(args) == 3 or (len(args) == 1 and not hasattr(args[0], "order")):
                rotation.order = self._rot.order
            self._rot = EulerRotation(rotation, unit="radians")
        self._compose()

    def getRotationQuaternion(self):
        return self._rot.asQuaternion()

    def rotationOrder(self):
        return self._rot.order

    def reorderRotation(self, order):
        self._rot = self._rot.reorder(order)
        self._compose()

    def getScale(self, space="transform"):
        _checkSpace(space)
        return list(self._s)

    def setScale(self, scale, space="transform"):
        _checkSpace(space)
        self._s = _components(scale, 3)
        self._compose()

    def getShear(self, space="transform"):
        _checkSpace(space)
        return list(self._sh)

    def setShear(self, shear, space="transform"):
        _checkSpace(space)
        self._sh = _components(shear, 3)
        self._compose()

    translate = property(getTranslation, setTranslation)
    rotate = property(getRotationQuaternion, setRotation)
    euler = property(getRotation, setRotation)
    scale = property(getScale, setScale)
