#pragma once
// Host stand-in: a growable array of int values.
#include <maya/detail/HostArray.h>

class MIntArray : public host_detail::HostArray<int, MIntArray> {
public:
    using HostArray::HostArray;
    static const char* className() { return "MIntArray"; }
};
