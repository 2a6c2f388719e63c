#pragma once
// Host stand-in: a 4x4 double matrix in the row-vector convention. A point p maps to p * M,
// so in A * B the matrix A acts first; row 3 holds the translation.
#include <maya/MStatus.h>
#include <maya/MVector.h>

#include <iosfwd>

class MMatrix {
public:
    constexpr MMatrix() : matrix{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}} {}
    MMatrix(const double m[4][4]);
    MMatrix(const float m[4][4]);

    MStatus get(double dest[4][4]) const;
    MStatus get(float dest[4][4]) const;
    double operator()(unsigned int row, unsigned int col) const;
    double& operator()(unsigned int row, unsigned int col);
    const double* operator[](unsigned int row) const;
    double* operator[](unsigned int row);

    MMatrix& setToIdentity();
    MMatrix& setToProduct(const MMatrix& left, const MMatrix& right);

    MMatrix operator*(const MMatrix& right) const;
    MMatrix& operator*=(const MMatrix& right);
    MMatrix operator*(double s) const;
    MMatrix& operator*=(double s);
    MMatrix operator+(const MMatrix& right) const;
    MMatrix& operator+=(const MMatrix& right);
    MMatrix operator-(const MMatrix& right) const;
    MMatrix& operator-=(const MMatrix& right);

    // Exact, element by element.
    bool operator==(const MMatrix& other) const;
    bool operator!=(const MMatrix& other) const { return !(*this == other); }
    // Every element within the tolerance.
    bool isEquivalent(const MMatrix& other, double tolerance = MVector::kTolerance) const;
    bool isSingular() const;

    MMatrix transpose() const;
    // The inverse of a singular matrix is the identity.
    MMatrix inverse() const;
    MMatrix adjoint() const;
    double det4x4() const;
    double det3x3() const;

    static const MMatrix identity;

    double matrix[4][4];
};

inline MMatrix operator*(double s, const MMatrix& m) { return m * s; }
std::ostream& operator<<(std::ostream& os, const MMatrix& m);
