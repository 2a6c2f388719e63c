#pragma once
// Host stand-in: a growable array of float vectors.
#include <maya/MFloatVector.h>
#include <maya/detail/HostArray.h>

class MFloatVectorArray : public host_detail::HostArray<MFloatVector, MFloatVectorArray> {
public:
    using HostArray::HostArray;
    static const char* className() { return "MFloatVectorArray"; }

    using HostArray::get;
    MStatus get(float destination[][3]) const;
};
