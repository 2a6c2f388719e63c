// The host's array classes: the pieces that are not inline.
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>

#include <cstdio>
#include <cstdlib>

// Shared failure path for out-of-range array indexing. It prints the array's name, the bad index
// and the current length to stderr, then aborts, so control never comes back to the caller.
void host_detail::arrayIndexOutOfRange(const char* arrayName, unsigned int index, unsigned int length)
{
    std::fprintf(stderr, "%s: index %u out of range (length %u)\n", arrayName, index, length);
    std::abort();
}

// Builds one point per four-element row of source. source must hold at least count rows, because
// it is read without any bounds check; reserve keeps the loop to a single allocation.
MPointArray::MPointArray(const double source[][4], unsigned int count)
{
    items_.reserve(count);
    for (unsigned int i = 0; i < count; ++i) items_.emplace_back(source[i]);
}

MPointArray::MPointArray(const float source[][4], unsigned int count)
{
    items_.reserve(count);
    for (unsigned int i = 0; i < count; ++i) items_.emplace_back(source[i]);
}

// Copies length() rows into destination, which must have room for that many rows. It always
// reports success.
MStatus MPointArray::get(double destination[][4]) const
{
    for (unsigned int i = 0; i < length(); ++i) items_[i].get(destination[i]);
    return MStatus::kSuccess;
}

MStatus MPointArray::get(float destination[][4]) const
{
    for (unsigned int i = 0; i < length(); ++i) items_[i].get(destination[i]);
    return MStatus::kSuccess;
}

// Same pattern as the point constructors, with three-element rows; the float overload below is
// identical apart from the element type.
MVectorArray::MVectorArray(const double source[][3], unsigned int count)
{
    items_.reserve(count);
    for (unsigned int i = 0; i < count; ++i) items_.emplace_back(source[i]);
}

MVectorArray::MVectorArray(const float source[][3], unsigned int count)
{
    items_.reserve(count);
    for (unsigned int i = 0; i < count; ++i) items_.emplace_back(source[i]);
}

MStatus MVectorArray::get(double destination[][3]) const
{
    for (unsigned int i = 0; i < length(); ++i) items_[i].get(destination[i]);
    return MStatus::kSuccess;
}

// Single-precision counterpart of the copy-out above: destination needs length() rows of three
// floats.
MStatus MFloatVectorArray::get(float destination[][3]) const
{
    for (unsigned int i = 0; i < length(); ++i) items_[i].get(destination[i]);
    return MStatus::kSuccess;
}

MStatus MFloatPointArray::get(float destination[][4]) const
{
    for (unsigned int i = 0; i < length(); ++i) items_[i].get(destination[i]);
    return MStatus::kSuccess;
}
