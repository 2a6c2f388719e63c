// The 4x4 double matrix.
#include <maya/MMatrix.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <utility>

namespace {

// Prints the offending indices and aborts. [[noreturn]] lets the accessors below skip a return
// after calling it.
[[noreturn]] void elementOutOfRange(unsigned int row, unsigned int col)
{
    std::fprintf(stderr, "MMatrix: element (%u, %u) out of range\n", row, col);
    std::abort();
}

double det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    // Cofactor expansion along the first row of the 3x3 matrix [[a,b,c],[d,e,f],[g,h,i]].
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The determinant of the 3x3 minor of m without row r and column c.
double minor3(const double m[4][4], int r, int c)
{
    // Collects, in order, the three rows and three columns other than r and c. For example, r = 1
    // gives rows {0, 2, 3}.
    int rows[3];
    int cols[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r) rows[k++] = i;
    for (int j = 0, k = 0; j < 4; ++j)
        if (j != c) cols[k++] = j;
    return det3(m[rows[0]][cols[0]], m[rows[0]][cols[1]], m[rows[0]][cols[2]], m[rows[1]][cols[0]],
                m[rows[1]][cols[1]], m[rows[1]][cols[2]], m[rows[2]][cols[0]], m[rows[2]][cols[1]],
                m[rows[2]][cols[2]]);
}

}  // namespace

const MMatrix MMatrix::identity;

MMatrix::MMatrix(const double m[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = m[r][c];
}

MMatrix::MMatrix(const float m[4][4])
{
    // float to double widening is exact, unlike the narrowing in the float get below.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = m[r][c];
}

MStatus MMatrix::get(double dest[4][4]) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dest[r][c] = matrix[r][c];
    return MStatus::kSuccess;
}

MStatus MMatrix::get(float dest[4][4]) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dest[r][c] = static_cast<float>(matrix[r][c]);
    return MStatus::kSuccess;
}

double MMatrix::operator()(unsigned int row, unsigned int col) const
{
    // Indices are unsigned, so only the upper bound needs checking.
    if (row > 3 || col > 3) elementOutOfRange(row, col);
    return matrix[row][col];
}

double& MMatrix::operator()(unsigned int row, unsigned int col)
{
    if (row > 3 || col > 3) elementOutOfRange(row, col);
    return matrix[row][col];
}

const double* MMatrix::operator[](unsigned int row) const
{
    // Only the row is checked; column indexing through the returned pointer is unchecked.
    if (row > 3) elementOutOfRange(row, 0);
    return matrix[row];
}

double* MMatrix::operator[](unsigned int row)
{
    if (row > 3) elementOutOfRange(row, 0);
    return matrix[row];
}

MMatrix& MMatrix::setToIdentity() { return *this = MMatrix(); }

// Goes through a temporary, so left or right may be *this itself.
MMatrix& MMatrix::setToProduct(const MMatrix& left, const MMatrix& right) { return *this = left * right; }

MMatrix MMatrix::operator*(const MMatrix& right) const
{
    // Each result element is row i of this dotted with column j of right.
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += matrix[i][k] * right.matrix[k][j];
            r.matrix[i][j] = sum;
        }
    return r;
}

// The product is built in a temporary first, so m *= m reads unmodified elements.
MMatrix& MMatrix::operator*=(const MMatrix& right) { return *this = *this * right; }

MMatrix MMatrix::operator*(double s) const
{
    MMatrix r = *this;
    return r *= s;
}

MMatrix& MMatrix::operator*=(double s)
{
    for (auto& row : matrix)
        for (double& e : row) e *= s;
    return *this;
}

MMatrix MMatrix::operator+(const MMatrix& right) const
{
    MMatrix r = *this;
    return r += right;
}

MMatrix& MMatrix::operator+=(const MMatrix& right)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] += right.matrix[r][c];
    return *this;
}

MMatrix MMatrix::operator-(const MMatrix& right) const
{
    MMatrix r = *this;
    return r -= right;
}

MMatrix& MMatrix::operator-=(const MMatrix& right)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] -= right.matrix[r][c];
    return *this;
}

bool MMatrix::operator==(const MMatrix& other) const
{
    // Exact comparison of every element; isEquivalent allows for rounding noise.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (matrix[r][c] != other.matrix[r][c]) return false;
    return true;
}

bool MMatrix::isEquivalent(const MMatrix& other, double tolerance) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(matrix[r][c] - other.matrix[r][c]) <= tolerance)) return false;
    return true;
}

// Exact zero test on the cofactor-expansion determinant, so a nearly singular matrix still reports
// false.
bool MMatrix::isSingular() const { return det4x4() == 0.0; }

MMatrix MMatrix::transpose() const
{
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.matrix[i][j] = matrix[j][i];
    return r;
}

MMatrix MMatrix::inverse() const
{
    // Gauss-Jordan elimination with partial pivoting.
    double a[4][4];
    get(a);
    // inv must start as the identity. Every row operation on a is repeated on inv, so once a has
    // become the identity, inv holds the inverse.
    MMatrix inv;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // If even the best pivot is zero, the matrix is singular, and a default-constructed matrix
        // is returned with no error status.
        if (a[pivot][col] == 0.0) return MMatrix();
        if (pivot != col) {
            // Whole rows of a and inv are swapped together to keep them in step.
            std::swap(a[pivot], a[col]);
            std::swap(inv.matrix[pivot], inv.matrix[col]);
        }
        // Scaling the pivot row makes the pivot 1. For diag(2,4,1,1), column 0 uses scale 0.5, and
        // the final inv is diag(0.5,0.25,1,1).
        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 4; ++c) {
            a[col][c] *= scale;
            inv.matrix[col][c] *= scale;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double factor = a[r][col];
            // Rows that are already zero in this column need no elimination.
            if (factor == 0.0) continue;
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= factor * a[col][c];
                inv.matrix[r][c] -= factor * inv.matrix[col][c];
            }
        }
    }
    return inv;
}

MMatrix MMatrix::adjoint() const
{
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Checkerboard cofactor sign. Storing at [j][i] transposes the cofactor matrix, which
            // yields the adjugate (the inverse multiplied by the determinant).
            const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
            r.matrix[j][i] = sign * minor3(matrix, i, j);
        }
    return r;
}

double MMatrix::det4x4() const
{
    double det = 0.0;
    for (int c = 0; c < 4; ++c) {
        const double sign = (c % 2 == 0) ? 1.0 : -1.0;
        // Laplace expansion along row 0 using the 3x3 minors. For the identity, only c = 0
        // contributes, giving 1.
        det += sign * matrix[0][c] * minor3(matrix, 0, c);
    }
    return det;
}

double MMatrix::det3x3() const
{
    // Uses only the upper-left 3x3 block; the fourth row and column do not affect the result.
    return det3(matrix[0][0], matrix[0][1], matrix[0][2], matrix[1][0], matrix[1][1], matrix[1][2], matrix[2][0],
                matrix[2][1], matrix[2][2]);
}

std::ostream& operator<<(std::ostream& os, const MMatrix& m)
{
    os << '[';
    for (int r = 0; r < 4; ++r) {
        // Prints the matrix as four bracketed rows inside outer brackets, e.g. [[1, 0, 0, 0], [0,
        // 1, 0, 0], ...].
        os << (r ? ", [" : "[");
        for (int c = 0; c < 4; ++c) os << (c ? ", " : "") << m.matrix[r][c];
        os << ']';
    }
    return os << ']';
}
