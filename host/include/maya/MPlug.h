/*
 * Names a plug by three parts kept by value: the node handle, a shared pointer to the attribute's
 * host side, and one logical index per array on the path, so a copied MPlug names the same plug.
 * The query, navigation, connection and value members all work from these three parts. A
 * default-built plug holds none of them and is the null plug. Values are read through the as* and
 * getValue families, optionally in a given DG context, and written through setValue, whose typed
 * setX forms only forward to it.
 */
#pragma once
// Host stand-in: a plug, one attribute of one node, placed by the logical index of every
// array on its way (for example "cvs[3].cvRadius"). Reading a plug evaluates it; writing
// takes the host's set path (limits, internal values, messages, dirty propagation).
// Reading an element that does not exist gives the attribute's default; writing creates it.
#include <maya/MDGContext.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <memory>
#include <vector>

// Only declared here because the header uses these types by reference or as return values; callers
// include their own headers to use them.
class MAngle;
class MDataHandle;
class MDistance;
class MIntArray;
class MMatrix;
class MPlugArray;
class MPxData;

namespace host {
struct PlugPath;
class AttributeImpl;
}

class MPlug {
public:
    // Leaves node_ null, attr_ empty and indices_ empty.
    MPlug() = default;
    MPlug(const MObject& node, const MObject& attribute);

    bool isNull(MStatus* status = nullptr) const;
    MObject attribute(MStatus* status = nullptr) const;
    MObject node(MStatus* status = nullptr) const;
    MString name(MStatus* status = nullptr) const;
    MString partialName(bool includeNodeName = false, bool includeNonMandatoryIndices = false,
                        bool includeInstancedIndices = false, bool useAlias = false, bool useFullAttributePath = false,
                        bool useLongNames = false, MStatus* status = nullptr) const;
    // Only forwards to name, so both give the same text.
    MString info(MStatus* status = nullptr) const { return name(status); }

    bool isArray(MStatus* status = nullptr) const;
    bool isElement(MStatus* status = nullptr) const;
    bool isCompound(MStatus* status = nullptr) const;
    bool isChild(MStatus* status = nullptr) const;
    bool isConnected(MStatus* status = nullptr) const;
    bool isSource(MStatus* status = nullptr) const;
    bool isDestination(MStatus* status = nullptr) const;
    bool isNetworked(MStatus* status = nullptr) const;
    // A locked plug refuses new values and incoming connections; locking a compound or an
    // element locks what is inside it.
    bool isLocked(MStatus* status = nullptr) const;
    MStatus setLocked(bool locked);

    MPlug parent(MStatus* status = nullptr) const;
    MPlug child(unsigned int index, MStatus* status = nullptr) const;
    MPlug child(const MObject& attribute, MStatus* status = nullptr) const;
    unsigned int numChildren(MStatus* status = nullptr) const;
    MPlug array(MStatus* status = nullptr) const;
    unsigned int logicalIndex(MStatus* status = nullptr) const;
    // Existing elements of an array plug.
    unsigned int numElements(MStatus* status = nullptr) const;
    unsigned int evaluateNumElements(MStatus* status = nullptr) const;
    MPlug elementByLogicalIndex(unsigned int logicalIndex, MStatus* status = nullptr) const;
    MPlug elementByPhysicalIndex(unsigned int physicalIndex, MStatus* status = nullptr) const;
    // Takes a physical index, the position among existing elements, not a logical one: in a sparse
    // array whose only elements have logical indices 0 and 5, [1] is the element with logical
    // index 5.
    MPlug operator[](unsigned int physicalIndex) const { return elementByPhysicalIndex(physicalIndex); }
    int getExistingArrayAttributeIndices(MIntArray& indices, MStatus* status = nullptr) const;

    // asDestination gathers the plug feeding this one and asSource the plugs this one feeds;
    // either or both may be set.
    bool connectedTo(MPlugArray& plugs, bool asDestination, bool asSource, MStatus* status = nullptr) const;
    MPlug source(MStatus* status = nullptr) const;
    bool destinations(MPlugArray& plugs, MStatus* status = nullptr) const;

    double asDouble(MStatus* status = nullptr) const;
    double asDouble(const MDGContext& context, MStatus* status = nullptr) const;
    float asFloat(MStatus* status = nullptr) const;
    float asFloat(const MDGContext& context, MStatus* status = nullptr) const;
    int asInt(MStatus* status = nullptr) const;
    int asInt(const MDGContext& context, MStatus* status = nullptr) const;
    short asShort(MStatus* status = nullptr) const;
    short asShort(const MDGContext& context, MStatus* status = nullptr) const;
    bool asBool(MStatus* status = nullptr) const;
    bool asBool(const MDGContext& context, MStatus* status = nullptr) const;
    MString asString(MStatus* status = nullptr) const;
    MObject asMObject(MStatus* status = nullptr) const;
    MObject asMObject(const MDGContext& context, MStatus* status = nullptr) const;
    MDistance asMDistance(MStatus* status = nullptr) const;
    MAngle asMAngle(MStatus* status = nullptr) const;
    // A handle on a copy of the plug's value; give it back with destructHandle.
    MDataHandle asMDataHandle(MStatus* status = nullptr) const;
    MDataHandle asMDataHandle(const MDGContext& context, MStatus* status = nullptr) const;
    void destructHandle(MDataHandle& handle) const;

    // Same reads as the as* forms, but the result goes into the out-parameter and success or
    // failure comes back as the returned status.
    MStatus getValue(double& value, const MDGContext& context = MDGContext::fsNormal) const;
    MStatus getValue(float& value, const MDGContext& context = MDGContext::fsNormal) const;
    MStatus getValue(int& value, const MDGContext& context = MDGContext::fsNormal) const;
    MStatus getValue(short& value, const MDGContext& context = MDGContext::fsNormal) const;
    MStatus getValue(bool& value, const MDGContext& context = MDGContext::fsNormal) const;
    MStatus getValue(MString& value, const MDGContext& context = MDGContext::fsNormal) const;
    MStatus getValue(MObject& value, const MDGContext& context = MDGContext::fsNormal) const;
    MStatus getValue(MMatrix& value, const MDGContext& context = MDGContext::fsNormal) const;

    MStatus setValue(double value);
    MStatus setValue(float value);
    MStatus setValue(int value);
    MStatus setValue(short value);
    MStatus setValue(bool value);
    // Builds an MString first so that a string literal reaches the MString overload; without it a
    // const char* would convert to bool and pick setValue(bool).
    MStatus setValue(const char* value) { return setValue(MString(value)); }
    MStatus setValue(const MString& value);
    MStatus setValue(const MObject& data);
    MStatus setValue(MPxData* data);
    MStatus setValue(const MDataHandle& handle);
    MStatus setValue(const MMatrix& value);
    // These typed names only forward to the matching setValue overload, so they share its checks
    // and side effects.
    MStatus setDouble(double value) { return setValue(value); }
    MStatus setFloat(float value) { return setValue(value); }
    MStatus setInt(int value) { return setValue(value); }
    MStatus setShort(short value) { return setValue(value); }
    MStatus setBool(bool value) { return setValue(value); }
    MStatus setString(const MString& value) { return setValue(value); }
    MStatus setMObject(const MObject& data) { return setValue(data); }
    MStatus setMDistance(const MDistance& value);
    MStatus setMAngle(const MAngle& value);

    bool operator==(const MPlug& other) const;
    bool operator!=(const MPlug& other) const { return !(*this == other); }
    // Whether the plug is of this attribute (whatever its indices).
    bool operator==(const MObject& attribute) const;
    bool operator!=(const MObject& attribute) const { return !(*this == attribute); }

private:
    // Gives host code direct access to the three private fields below.
    friend struct MPlugAccess;
    // The node that owns the plug; null for a null plug.
    MObject node_;
    // Shared with the host's attribute record, so every copy of the plug refers to the same
    // attribute object.
    std::shared_ptr<host::AttributeImpl> attr_;
    // The logical indices of the arrays on the plug's path; a plug such as cvs[3].cvRadius keeps
    // the single index 3.
    std::vector<int> indices_;
};
