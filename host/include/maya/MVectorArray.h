/*
 * Holds MVector elements in the shared host array storage and adds constructors from raw x/y/z
 * triples plus per-component append, set and get overloads.
 */
#pragma once
// Host stand-in: a growable array of double vectors.
#include <maya/MVector.h>
#include <maya/detail/HostArray.h>

class MVectorArray : public host_detail::HostArray<MVector, MVectorArray> {
public:
    using HostArray::HostArray;
    MVectorArray(const double source[][3], unsigned int count);
    MVectorArray(const float source[][3], unsigned int count);
    static const char* className() { return "MVectorArray"; }

    using HostArray::append;
    using HostArray::set;
    using HostArray::get;
    MStatus append(double x, double y, double z) { return append(MVector(x, y, z)); }
    MStatus set(const double value[3], unsigned int index) { return set(MVector(value), index); }
    MStatus get(double destination[][3]) const;
};
