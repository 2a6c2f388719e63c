#pragma once
// Host stand-in: a growable array of strings.
#include <maya/MString.h>
#include <maya/detail/HostArray.h>

class MStringArray : public host_detail::HostArray<MString, MStringArray> {
public:
    using HostArray::HostArray;
    static const char* className() { return "MStringArray"; }
};
