#pragma once
// Host stand-in: a handle on one value of a data block: a number, a compound, a matrix, a
// data object or, for array attributes, the whole array (see MArrayDataHandle).
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MFloatVector.h>
#include <maya/MVector.h>

#include <memory>

class MAngle;
class MDistance;
class MPlug;
class MPxData;

#ifndef TENDRIX_HOST_DOUBLE3
#define TENDRIX_HOST_DOUBLE3
typedef double double3[3];
typedef float float3[3];
#endif

namespace host {
struct Slot;
}

class MDataHandle {
public:
    MDataHandle() = default;

    // Whether the handle refers to a value.
    bool isValid() const { return slot_ != nullptr; }
    MObject attribute();
    bool isNumeric() const;
    MFnData::Type type() const;
    MFnNumericData::Type numericType() const;

    bool asBool() const;
    char asChar() const;
    short asShort() const;
    int asInt() const;
    long asLong() const { return asInt(); }
    float asFloat() const;
    double asDouble() const;
    // The three children of a numeric compound.
    double3& asDouble3() const;
    float3& asFloat3() const;
    MVector asVector() const;
    MFloatVector asFloatVector() const;
    MMatrix asMatrix() const;
    MString asString() const;
    MDistance asDistance() const;
    MAngle asAngle() const;
    MObject data() const;
    // The plug-in data held by the handle; null when it holds none.
    MPxData* asPluginData() const;
    MObject asMesh() const { return data(); }
    MObject asNurbsCurve() const { return data(); }
    MObject asNurbsSurface() const { return data(); }

    void set(bool value);
    void set(char value);
    void set(short value);
    void set(int value);
    void set(float value);
    void set(double value);
    void set(const MMatrix& value);
    void set(const MVector& value);
    void set(const MString& value);
    void set(const MDistance& value);
    void set(const MAngle& value);
    MStatus set(const MObject& data);
    MStatus set(MPxData* data);
    MStatus setMObject(const MObject& data) { return set(data); }
    MStatus setMPxData(MPxData* data) { return set(data); }
    void set3Double(double x, double y, double z);
    void set3Float(float x, float y, float z);
    void set2Double(double x, double y);
    // Copies the other handle's value (numbers, children, matrix, data) into this one.
    void copy(const MDataHandle& source);
    void setClean();

    MDataHandle child(const MObject& attribute);
    MDataHandle child(const MPlug& plug);

private:
    friend struct MDataHandleAccess;
    std::shared_ptr<host::Slot> slot_;
    bool standalone_ = false;  // made by MPlug::asMDataHandle
};
