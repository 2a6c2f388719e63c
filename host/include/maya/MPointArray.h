#pragma once
// Host stand-in: a growable array of double points. The storage is contiguous x, y, z, w
// quadruples, so &array[0] can be handed on as an array of four-double point records.
#include <maya/MPoint.h>
#include <maya/detail/HostArray.h>

class MPointArray : public host_detail::HostArray<MPoint, MPointArray> {
public:
    using HostArray::HostArray;
    MPointArray(const double source[][4], unsigned int count);
    MPointArray(const float source[][4], unsigned int count);
    static const char* className() { return "MPointArray"; }

    using HostArray::append;
    using HostArray::set;
    using HostArray::get;
    MStatus append(double x, double y, double z = 0.0, double w = 1.0) { return append(MPoint(x, y, z, w)); }
    MStatus append(const MVector& v) { return append(MPoint(v)); }
    MStatus set(unsigned int index, double x, double y, double z = 0.0, double w = 1.0)
    {
        return set(MPoint(x, y, z, w), index);
    }
    MStatus set(const MVector& v, unsigned int index) { return set(MPoint(v), index); }
    MStatus get(double destination[][4]) const;
    MStatus get(float destination[][4]) const;
};

static_assert(sizeof(MPoint) == 4 * sizeof(double), "a point is exactly x, y, z, w");
