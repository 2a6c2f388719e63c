#pragma once
// Host stand-in: a growable array of plugs (new elements are null plugs).
#include <maya/MPlug.h>
#include <maya/detail/HostArray.h>

class MPlugArray : public host_detail::HostArray<MPlug, MPlugArray> {
public:
    using HostArray::HostArray;
    static const char* className() { return "MPlugArray"; }
};
