#pragma once
// Host stand-in: a growable array of double values.
#include <maya/detail/HostArray.h>

class MDoubleArray : public host_detail::HostArray<double, MDoubleArray> {
public:
    using HostArray::HostArray;
    static const char* className() { return "MDoubleArray"; }
};
