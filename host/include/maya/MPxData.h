#pragma once
// Host stand-in: base class of plug-in data types. The host creates data objects through
// the registered creator and, when a value moves from one plug to another, makes a new one
// and copies the value into it with copy.
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <iosfwd>

class MArgList;

class MPxData {
public:
    enum Type { kData, kGeometryData, kLast };

    MPxData();
    virtual ~MPxData();

    MPxData(const MPxData&) = delete;
    MPxData& operator=(const MPxData&) = delete;

    virtual MStatus readASCII(const MArgList& argList, unsigned int& endOfTheLastParsedElement);
    virtual MStatus readBinary(std::istream& in, unsigned int length);
    virtual MStatus writeASCII(std::ostream& out);
    virtual MStatus writeBinary(std::ostream& out);
    virtual void copy(const MPxData& src) = 0;
    virtual MTypeId typeId() const = 0;
    virtual MString name() const = 0;

private:
    friend struct MPxDataAccess;
    void* owner_ = nullptr;  // the host data object that owns this value
};
