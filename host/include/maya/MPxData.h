#pragma once
// Host stand-in: base class of plug-in data types.
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

class MPxData {
public:
    enum Type { kData, kGeometryData, kLast };

    MPxData();
    virtual ~MPxData();
};
