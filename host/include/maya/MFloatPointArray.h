#pragma once
// Host stand-in: a growable array of float points, contiguous x, y, z, w quadruples.
#include <maya/MFloatPoint.h>
#include <maya/detail/HostArray.h>

class MFloatPointArray : public host_detail::HostArray<MFloatPoint, MFloatPointArray> {
public:
    using HostArray::HostArray;
    static const char* className() { return "MFloatPointArray"; }

    using HostArray::append;
    using HostArray::get;
    MStatus append(float x, float y, float z = 0.0f, float w = 1.0f) { return append(MFloatPoint(x, y, z, w)); }
    MStatus get(float destination[][4]) const;
};

static_assert(sizeof(MFloatPoint) == 4 * sizeof(float), "a float point is exactly x, y, z, w");
