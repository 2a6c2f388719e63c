#pragma once
// Conversions between host values (matrices, vectors, point arrays) and the core's records.
// Host matrices are row-vector (p·M, translation in row 3); core rotation matrices are
// column-vector (m·v), so a rotation converted from a host matrix is its transpose.
#include "core/records.h"

#include <maya/MDoubleArray.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

// out.matrix[3j+i] = m(i, j) for the upper-left 3x3 block.
void toRotationMatrix(C_ROTATION_MATRIX* out, const MMatrix& m);
// The rotation as toRotationMatrix, the translation from row 3.
void toAffineTransformation(C_AFFINE_TRANSFORMATION* out, const MMatrix& m);
void translationFromMatrix(C_VECTOR* out, const MMatrix& m);
// The inverse of toAffineTransformation for matrices whose column 3 is (0, 0, 0, 1).
MMatrix affineTransformationToMatrix(const C_AFFINE_TRANSFORMATION* a);

// Tangent, normal and binormal from rows 0, 1 and 2; the frame's spline_param is kept.
void setFrameAxesFromMatrix(C_FRAME* frame, const MMatrix& m);
// The identity with rows 0, 1 and 2 set to tangent, normal and binormal.
MMatrix frameAxesToMatrix(const C_FRAME* frame);

void toVector(C_VECTOR* out, const MVector& v);
void copyVector(C_VECTOR* out, const C_VECTOR* v);

// The unit vector of a bone-axis value (0 +X .. 5 -Z).
MVector axisToMVector(int axis);
// The projection of a onto b; b must not be zero.
MVector projectVector(const MVector& a, const MVector& b);

// Same length and every pair of elements exactly equal.
bool doubleArraysEqual(const MDoubleArray& a, const MDoubleArray& b);

// The array's storage as core points, for core functions to read and write in place (a host
// point is x, y, z, w, the layout of C_POINT). Null for an empty array.
C_POINT* pointArrayData(MPointArray& points);
