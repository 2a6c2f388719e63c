/*
 * Builds the attribute objects the matrix nodes register: double or angle compounds named from
 * suffix tables, quaternions, rotate-order enums and matrix attributes. The compound and matrix
 * builders apply setAccess, so inputs are writable, storable and keyable and outputs are none of
 * these. The builders return attributes without adding them to a node; callers pass an array for
 * the children and call addAttribute on the returned top attribute themselves.
 */
#include "MatrixNodeAttributes.h"

#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>

namespace matrixnodes {

namespace {

// Outputs only lose writing, storing and keying here; readability stays as each function set
// created it.
void setAccess(MFnAttribute& fn, Access access)
{
    const bool input = access == Access::Input;
    fn.setWritable(input);
    fn.setStorable(input);
    fn.setKeyable(input);
}

// Suffix tables. With longName "outputTranslate" and shortName "ot", the children become
// outputTranslateX/otx, outputTranslateY/oty and outputTranslateZ/otz.
const char* const kVectorLong[] = {"X", "Y", "Z"};
const char* const kVectorShort[] = {"x", "y", "z"};
const char* const kQuatLong[] = {"X", "Y", "Z", "W"};
const char* const kQuatShort[] = {"x", "y", "z", "w"};

}  // namespace

MObject createCompound(const MString& longName, const MString& shortName, const char* const* longSuffixes,
                       const char* const* shortSuffixes, unsigned int count, double defaultValue, Access access,
                       MObject* children, bool angle)
{
    // Children are created first because both compound kinds below are built from them. The
    // children array must have room for count entries.
    for (unsigned int i = 0; i < count; ++i) {
        const MString childLong = longName + longSuffixes[i];
        const MString childShort = shortName + shortSuffixes[i];
        if (angle) {
            MFnUnitAttribute fn;
            children[i] = fn.create(childLong, childShort, MFnUnitAttribute::kAngle, defaultValue);
            setAccess(fn, access);
        } else {
            MFnNumericAttribute fn;
            children[i] = fn.create(childLong, childShort, MFnNumericData::kDouble, defaultValue);
            setAccess(fn, access);
        }
    }
    MObject compound;
    // Three children make a numeric compound, the kind set3Double writes in decomposeMatrix. Any
    // other count, here the quaternion's four, makes a general compound with each child added in
    // order.
    if (count == 3) {
        MFnNumericAttribute fn;
        compound = fn.create(longName, shortName, children[0], children[1], children[2]);
        setAccess(fn, access);
    } else {
        MFnCompoundAttribute fn;
        compound = fn.create(longName, shortName);
        for (unsigned int i = 0; i < count; ++i) fn.addChild(children[i]);
        setAccess(fn, access);
    }
    return compound;
}

MObject createVector(const MString& longName, const MString& shortName, double defaultValue, Access access,
                     MObject* children, bool angle)
{
    return createCompound(longName, shortName, kVectorLong, kVectorShort, 3, defaultValue, access, children, angle);
}

MObject createQuaternion(const MString& longName, const MString& shortName, Access access, MObject* children)
{
    MObject compound = createCompound(longName, shortName, kQuatLong, kQuatShort, 4, 0.0, access, children);
    // The fourth child, W, gets default 1 after creation, so an unset quaternion reads (0, 0, 0,
    // 1), the identity, rather than all zeros.
    MFnNumericAttribute(children[3]).setDefault(1.0);
    return compound;
}

MObject createRotateOrder(const MString& longName, const MString& shortName)
{
    MFnEnumAttribute fn;
    // The default field is 0, xyz. The values 0 to 5 follow the MEulerRotation orders kXYZ to
    // kZYX, to which the nodes cast directly. setAccess is not used, so the enum is always an
    // input and keyable.
    MObject attribute = fn.create(longName, shortName, 0);
    const char* const fields[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
    for (short i = 0; i < 6; ++i) fn.addField(fields[i], i);
    fn.setKeyable(true);
    return attribute;
}

MObject createMatrix(const MString& longName, const MString& shortName, Access access, bool array)
{
    MFnMatrixAttribute fn;
    MObject attribute = fn.create(longName, shortName, MFnMatrixAttribute::kDouble);
    setAccess(fn, access);
    // Keying is switched off after setAccess, so input matrices are writable and storable but
    // never keyable.
    fn.setKeyable(false);
    fn.setArray(array);
    return attribute;
}

}  // namespace matrixnodes
