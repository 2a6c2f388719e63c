/*
 * Copies values between host matrices and vectors and the core's C records, transposing the 3x3
 * block because the two sides use opposite vector conventions. Translation is read from and
 * written to row 3 of a host matrix, and frame axes are rows 0 to 2. pointArrayData relies on the
 * static_assert that a host point and a C_POINT have the same size.
 */
#include "plugin/shell/HostConversions.h"

#include "core/vecmath.h"

static_assert(sizeof(MPoint) == sizeof(C_POINT), "host points are handed to the core as C_POINT records");

void toRotationMatrix(C_ROTATION_MATRIX* out, const MMatrix& m)
{
    // For i = 0, j = 1 the host entry m(0, 1) goes to matrix[3].
    for (unsigned int i = 0; i < 3; ++i)
        for (unsigned int j = 0; j < 3; ++j) out->matrix[3 * j + i] = m(i, j);
}

void toAffineTransformation(C_AFFINE_TRANSFORMATION* out, const MMatrix& m)
{
    toRotationMatrix(&out->matrix, m);
    translationFromMatrix(&out->translation, m);
}

void translationFromMatrix(C_VECTOR* out, const MMatrix& m)
{
    out->x = m(3, 0);
    out->y = m(3, 1);
    out->z = m(3, 2);
}

MMatrix affineTransformationToMatrix(const C_AFFINE_TRANSFORMATION* a)
{
    // MMatrix starts as the identity, so column 3 is already (0, 0, 0, 1) and only the rotation
    // block and row 3 need writing.
    MMatrix m;
    for (unsigned int i = 0; i < 3; ++i)
        for (unsigned int j = 0; j < 3; ++j) m(i, j) = a->matrix.matrix[3 * j + i];
    m(3, 0) = a->translation.x;
    m(3, 1) = a->translation.y;
    m(3, 2) = a->translation.z;
    m(3, 3) = 1.0;
    return m;
}

static void vectorFromRow(C_VECTOR* out, const MMatrix& m, unsigned int row)
{
    out->x = m(row, 0);
    out->y = m(row, 1);
    out->z = m(row, 2);
}

static void setRow(MMatrix& m, unsigned int row, const C_VECTOR& v)
{
    m(row, 0) = v.x;
    m(row, 1) = v.y;
    m(row, 2) = v.z;
}

void setFrameAxesFromMatrix(C_FRAME* frame, const MMatrix& m)
{
    vectorFromRow(&frame->tangent, m, 0);
    vectorFromRow(&frame->normal, m, 1);
    vectorFromRow(&frame->binormal, m, 2);
}

MMatrix frameAxesToMatrix(const C_FRAME* frame)
{
    // setRow writes only columns 0 to 2, so those rows keep a 0 in column 3 and row 3 stays (0, 0,
    // 0, 1): the result carries no translation.
    MMatrix m;
    setRow(m, 0, frame->tangent);
    setRow(m, 1, frame->normal);
    setRow(m, 2, frame->binormal);
    return m;
}

void toVector(C_VECTOR* out, const MVector& v)
{
    out->x = v.x;
    out->y = v.y;
    out->z = v.z;
}

void copyVector(C_VECTOR* out, const C_VECTOR* v) { *out = *v; }

MVector axisToMVector(int axis)
{
    // Bone-axis values are held as 16-bit enum values on the nodes.
    C_VECTOR v;
    axis_to_vector(&v, static_cast<short>(axis));
    return MVector(v.x, v.y, v.z);
}

// The dot product over b's squared length scales b; with a = (1, 2, 0) and b = (0, 2, 0) that is 4
// / 4, giving (0, 2, 0).
MVector projectVector(const MVector& a, const MVector& b) { return ((a * b) / (b * b)) * b; }

bool doubleArraysEqual(const MDoubleArray& a, const MDoubleArray& b)
{
    // Arrays of different lengths are unequal before any element is compared.
    if (a.length() != b.length()) return false;
    for (unsigned int i = 0; i < a.length(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

C_POINT* pointArrayData(MPointArray& points)
{
    // An empty array gives null rather than taking the address of a missing first element.
    if (points.length() == 0) return nullptr;
    // Writes through the returned pointer change the host array in place, and the pointer lives
    // only as long as the array keeps its storage.
    return reinterpret_cast<C_POINT*>(&points[0]);
}
