"""The host's value types as Python sees them: points, vectors and 4x4 matrices in row-vector
convention (a point times a matrix; the translation is row 3)."""
import math


class MSpace(object):
    kInvalid = 0
    kTransform = 1
    kPreTransform = 2
    kPostTransform = 3
    kWorld = 4
    kLast = 5
    kObject = kPreTransform


class MPoint(object):
    __slots__ = ("x", "y", "z", "w")

    def __init__(self, x=0.0, y=0.0, z=0.0, w=1.0):
        self.x, self.y, self.z, self.w = float(x), float(y), float(z), float(w)

    def __eq__(self, other):
        return isinstance(other, MPoint) and (self.x, self.y, self.z, self.w) == (
            other.x, other.y, other.z, other.w)

    def __repr__(self):
        return "MPoint(%r, %r, %r, %r)" % (self.x, self.y, self.z, self.w)


class MVector(object):
    __slots__ = ("x", "y", "z")

    def __init__(self, x=0.0, y=0.0, z=0.0):
        self.x, self.y, self.z = float(x), float(y), float(z)

    def __add__(self, other):
        return MVector(self.x + other.x, self.y + other.y, self.z + other.z)

    def __sub__(self, other):
        return MVector(self.x - other.x, self.y - other.y, self.z - other.z)

    def __mul__(self, other):
        """Dot product with a vector, scaling with a number."""
        if isinstance(other, MVector):
            return self.x * other.x + self.y * other.y + self.z * other.z
        return MVector(self.x * other, self.y * other, self.z * other)

    __rmul__ = __mul__

    def __xor__(self, other):
        """Cross product."""
        return MVector(self.y * other.z - self.z * other.y,
                       self.z * other.x - self.x * other.z,
                       self.x * other.y - self.y * other.x)

    def length(self):
        return math.sqrt(self * self)

    def normal(self):
        n = self.length()
        return MVector(self.x, self.y, self.z) if n == 0.0 else self * (1.0 / n)

    def __eq__(self, other):
        return isinstance(other, MVector) and (self.x, self.y, self.z) == (other.x, other.y, other.z)

    def __repr__(self):
        return "MVector(%r, %r, %r)" % (self.x, self.y, self.z)


class _MatrixRow(object):
    """One row of a matrix, written in place through item assignment."""

    __slots__ = ("_cells", "_row")

    def __init__(self, cells, row):
        self._cells, self._row = cells, row

    def __getitem__(self, column):
        return self._cells[self._row][column]

    def __setitem__(self, column, value):
        self._cells[self._row][column] = float(value)


class MMatrix(object):
    """A 4x4 double matrix, the identity by default. A cell is read as m(row, column)."""

    def __init__(self, other=None):
        if other is None:
            self._cells = [[1.0 if r == c else 0.0 for c in range(4)] for r in range(4)]
        elif isinstance(other, MMatrix):
            self._cells = [list(row) for row in other._cells]
        else:
            self._cells = [[float(other[r][c]) for c in range(4)] for r in range(4)]

    def __call__(self, row, column):
        if not (0 <= row < 4 and 0 <= column < 4):
            raise IndexError("matrix cell (%d, %d) out of range" % (row, column))
        return self._cells[row][column]

    def __getitem__(self, row):
        if not 0 <= row < 4:
            raise IndexError("matrix row %d out of range" % row)
        return _MatrixRow(self._cells, row)

    def __mul__(self, other):
        a, b = self._cells, other._cells
        return MMatrix([[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)])

    def __eq__(self, other):
        return isinstance(other, MMatrix) and self._cells == other._cells

    def __ne__(self, other):
        return not self == other

    def isEquivalent(self, other, tolerance=1e-10):
        return all(abs(self._cells[r][c] - other._cells[r][c]) <= tolerance for r in range(4) for c in range(4))

    def __repr__(self):
        return "MMatrix(%r)" % (self._cells,)


class MTransformationMatrix(object):
    """A transformation: the linear part of a matrix and its translation (row 3)."""

    def __init__(self, matrix=None):
        self._matrix = MMatrix(matrix) if matrix is not None else MMatrix()

    def setTranslation(self, vector, space):
        if space not in (MSpace.kTransform, MSpace.kPreTransform, MSpace.kPostTransform, MSpace.kWorld):
            raise ValueError("invalid space")
        for c, value in enumerate((vector.x, vector.y, vector.z)):
            self._matrix[3][c] = value

    def translation(self, space):
        return MVector(self._matrix(3, 0), self._matrix(3, 1), self._matrix(3, 2))

    def asMatrix(self):
        result = MMatrix(self._matrix)
        for r in range(3):
            result[r][3] = 0.0
        result[3][3] = 1.0
        return result
