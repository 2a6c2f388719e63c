#pragma once
// Host stand-in: a growable array of float values.
#include <maya/detail/HostArray.h>

class MFloatArray : public host_detail::HostArray<float, MFloatArray> {
public:
    using HostArray::HostArray;
    static const char* className() { return "MFloatArray"; }
};
