/*
 * Creates node attributes through a few shared paths. Each public create function builds the
 * attribute with the matching function set and applies the given characteristics. Numeric and unit
 * attributes also get optional limits. The attribute is then handed to the caller's addAttribute,
 * whose status is returned. Three-component attributes create and add their three children first,
 * then build the compound from them. Enum attributes take their fields from the fixed tables here.
 * Typed attributes take either a host data kind or a plug-in data type id, with no default for
 * plug-in data.
 */
#include "plugin/shell/AttributeHelpers.h"

#include "plugin/shell/DataTypeIds.h"
#include "plugin/shell/Status.h"

#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnGenericAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>

#include <cstddef>

namespace {

// One enum field: the label the host shows and the short value it stores.
struct EnumField {
    const char* name;
    short value;
};

// Each table's values run from 0 with no gaps, and addField adds them in table order.
const EnumField kAxisFields[] = {{"XAxis", 0},  {"YAxis", 1},  {"ZAxis", 2},
                                 {"-XAxis", 3}, {"-YAxis", 4}, {"-ZAxis", 5}};
const EnumField kInterpolationFields[] = {{"Spline", 0}, {"Linear", 1}};
// The values 0..5 are the ones eulerOrder casts straight to the host's Euler order. Changing a
// value here would change the rotation order a stored value means.
const EnumField kRotateOrderFields[] = {{"xyz", 0}, {"yzx", 1}, {"zxy", 2}, {"xzy", 3}, {"yxz", 4}, {"zyx", 5}};

// Limit statuses are not examined: a refused limit leaves the attribute unbounded.
template <class LimitedFnSet>
void setLimits(LimitedFnSet& fn, double min, double max)
{
    // A bound equal to kNoLimit is skipped, and the match is exact. For example, setLimits(fn,
    // 0.0, kNoLimit) sets a minimum of 0 and no maximum.
    if (min != kNoLimit) fn.setMin(min);
    if (max != kNoLimit) fn.setMax(max);
}

template <class LimitedFnSet>
void setIntLimits(LimitedFnSet& fn, int min, int max)
{
    // The integer form of setLimits, using kNoIntLimit as the sentinel for each bound.
    if (min != kNoIntLimit) fn.setMin(min);
    if (max != kNoIntLimit) fn.setMax(max);
}

MStatus createNumeric(MFnNumericAttribute& fn, MObject& attribute, const MString& longName, const MString& shortName,
                      MFnNumericData::Type type, double defaultValue)
{
    MStatus status;
    // The attribute object is assigned whatever the status, so the caller checks the returned
    // status rather than the object.
    attribute = fn.create(longName, shortName, type, defaultValue, &status);
    return status;
}

// Shared by distance and angle attributes, which differ only in the unit type. Characteristics are
// applied after creation and before the limits.
MStatus createUnit(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                   const MString& shortName, MFnUnitAttribute::Type type, double defaultValue,
                   const AttrCharacteristics& characteristics, double min, double max)
{
    MStatus status;
    MFnUnitAttribute fn;
    attribute = fn.create(longName, shortName, type, defaultValue, &status);
    TENDRIX_CHECK_STATUS(status);
    characteristics.apply(fn);
    setLimits(fn, min, max);
    // The caller's addAttribute decides where the attribute is added, and its status becomes this
    // helper's result.
    return addAttribute(attribute);
}

template <std::size_t N>
MStatus createEnum(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                   const MString& shortName, int defaultValue, const AttrCharacteristics& characteristics,
                   const EnumField (&fields)[N])
{
    MStatus status;
    MFnEnumAttribute fn;
    // The default is narrowed to a short, as enum values are stored. It should be one of the
    // table's values.
    attribute = fn.create(longName, shortName, static_cast<short>(defaultValue), &status);
    TENDRIX_CHECK_STATUS(status);
    // Fields are added in table order, and their statuses are not examined.
    for (const EnumField& field : fields) fn.addField(field.name, field.value);
    characteristics.apply(fn);
    return addAttribute(attribute);
}

// `kind` is a host data kind (MFnData::Type) or a plug-in data type id.
template <class Kind>
MStatus createTyped(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                    const MString& shortName, const Kind& kind, const MObject& defaultData,
                    const AttrCharacteristics& characteristics)
{
    MStatus status;
    MFnTypedAttribute fn;
    // Kind selects the create overload: a host MFnData::Type or a plug-in MTypeId.
    // MObject::kNullObj as defaultData leaves the attribute without a default value.
    attribute = fn.create(longName, shortName, kind, defaultData, &status);
    TENDRIX_CHECK_STATUS(status);
    characteristics.apply(fn);
    return addAttribute(attribute);
}

using ChildHelper = MStatus (*)(MObject&, AddAttributeFn, const MString&, const MString&, double,
                                const AttrCharacteristics&, double, double);

// Each child is named longName plus X, Y or Z and shortName plus x, y or z. It gets default 0, no
// limits and the same characteristics, and is added before the compound. For example, longName
// "offset" and shortName "of" give children offsetX/ofx, offsetY/ofy and offsetZ/ofz.
MStatus createTriple(ChildHelper createChild, MObject& attribute, MObject& childX, MObject& childY,
                     MObject& childZ, AddAttributeFn addAttribute, const MString& longName, const MString& shortName,
                     const AttrCharacteristics& characteristics)
{
    MObject* children[] = {&childX, &childY, &childZ};
    const char* longSuffixes[] = {"X", "Y", "Z"};
    const char* shortSuffixes[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        // The compound is built from the three child objects, so each child must already exist.
        TENDRIX_CHECK_STATUS(createChild(*children[i], addAttribute, longName + longSuffixes[i],
                                         shortName + shortSuffixes[i], 0.0, characteristics, kNoLimit, kNoLimit));
    }
    MStatus status;
    MFnNumericAttribute fn;
    // Only the children receive the characteristics. The compound keeps the numeric function set's
    // default flags.
    attribute = fn.create(longName, shortName, childX, childY, childZ, &status);
    TENDRIX_CHECK_STATUS(status);
    return addAttribute(attribute);
}

}  // namespace

// Its signature matches ChildHelper, which lets createDouble3Attribute pass it to createTriple.
MStatus createDoubleAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                              const MString& shortName, double defaultValue,
                              const AttrCharacteristics& characteristics, double min, double max)
{
    MFnNumericAttribute fn;
    TENDRIX_CHECK_STATUS(createNumeric(fn, attribute, longName, shortName, MFnNumericData::kDouble, defaultValue));
    characteristics.apply(fn);
    setLimits(fn, min, max);
    return addAttribute(attribute);
}

MStatus createIntAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                           const MString& shortName, int defaultValue, const AttrCharacteristics& characteristics,
                           int min, int max)
{
    MFnNumericAttribute fn;
    TENDRIX_CHECK_STATUS(createNumeric(fn, attribute, longName, shortName, MFnNumericData::kInt, defaultValue));
    characteristics.apply(fn);
    // Integer limits use kNoIntLimit, not kNoLimit, to mean no bound.
    setIntLimits(fn, min, max);
    return addAttribute(attribute);
}

MStatus createBoolAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                            const MString& shortName, bool defaultValue, const AttrCharacteristics& characteristics)
{
    MFnNumericAttribute fn;
    TENDRIX_CHECK_STATUS(
        createNumeric(fn, attribute, longName, shortName, MFnNumericData::kBoolean, defaultValue ? 1.0 : 0.0));
    characteristics.apply(fn);
    return addAttribute(attribute);
}

MStatus createMatrixAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                              const MString& shortName, const AttrCharacteristics& characteristics)
{
    MStatus status;
    MFnMatrixAttribute fn;
    // The matrix holds doubles.
    attribute = fn.create(longName, shortName, MFnMatrixAttribute::kDouble, &status);
    TENDRIX_CHECK_STATUS(status);
    characteristics.apply(fn);
    return addAttribute(attribute);
}

MStatus createDistanceAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                const MString& shortName, double defaultValue,
                                const AttrCharacteristics& characteristics, double min, double max)
{
    // Its signature matches ChildHelper, which lets createDistance3Attribute use it for the
    // children.
    return createUnit(attribute, addAttribute, longName, shortName, MFnUnitAttribute::kDistance, defaultValue,
                      characteristics, min, max);
}

MStatus createAngleAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                             const MString& shortName, double defaultValue, const AttrCharacteristics& characteristics,
                             double min, double max)
{
    // Also a ChildHelper, used by createAngle3Attribute for angle children.
    return createUnit(attribute, addAttribute, longName, shortName, MFnUnitAttribute::kAngle, defaultValue,
                      characteristics, min, max);
}

MStatus createDistance3Attribute(MObject& attribute, MObject& childX, MObject& childY, MObject& childZ,
                                 AddAttributeFn addAttribute, const MString& longName, const MString& shortName,
                                 const AttrCharacteristics& characteristics)
{
    // Three distance children with a numeric compound over them, as built by createTriple.
    return createTriple(createDistanceAttribute, attribute, childX, childY, childZ, addAttribute, longName, shortName,
                        characteristics);
}

MStatus createAngle3Attribute(MObject& attribute, MObject& childX, MObject& childY, MObject& childZ,
                              AddAttributeFn addAttribute, const MString& longName, const MString& shortName,
                              const AttrCharacteristics& characteristics)
{
    // Three angle children, so each child converts to and from the scene's angle unit.
    return createTriple(createAngleAttribute, attribute, childX, childY, childZ, addAttribute, longName, shortName,
                        characteristics);
}

MStatus createDouble3Attribute(MObject& attribute, MObject& childX, MObject& childY, MObject& childZ,
                               AddAttributeFn addAttribute, const MString& longName, const MString& shortName,
                               const AttrCharacteristics& characteristics)
{
    // Three plain double children, with no unit.
    return createTriple(createDoubleAttribute, attribute, childX, childY, childZ, addAttribute, longName, shortName,
                        characteristics);
}

MStatus createAxisEnumAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                const MString& shortName, int defaultValue,
                                const AttrCharacteristics& characteristics)
{
    // The default should be 0..5 from kAxisFields; other values are narrowed to a short and stored
    // as they are.
    return createEnum(attribute, addAttribute, longName, shortName, defaultValue, characteristics, kAxisFields);
}

MStatus createInterpolationEnumAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                         const MString& shortName, int defaultValue,
                                         const AttrCharacteristics& characteristics)
{
    // Only 0 and 1 are defined, for spline and linear.
    return createEnum(attribute, addAttribute, longName, shortName, defaultValue, characteristics,
                      kInterpolationFields);
}

MStatus createRotateOrderEnumAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                       const MString& shortName, int defaultValue,
                                       const AttrCharacteristics& characteristics)
{
    // The default is a kRotateOrderFields value, 0 xyz through 5 zyx.
    return createEnum(attribute, addAttribute, longName, shortName, defaultValue, characteristics, kRotateOrderFields);
}

MStatus createDoubleArrayAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                   const MString& shortName, const MDoubleArray& defaultValue,
                                   const AttrCharacteristics& characteristics)
{
    MFnDoubleArrayData data;
    // The default array is wrapped in a data object, which becomes the typed attribute's default
    // value.
    const MObject defaultData = data.create(defaultValue);
    return createTyped(attribute, addAttribute, longName, shortName, MFnData::kDoubleArray, defaultData,
                       characteristics);
}

MStatus createStringAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                              const MString& shortName, const MString& defaultValue,
                              const AttrCharacteristics& characteristics)
{
    MFnStringData data;
    // The default string is wrapped the same way as the double array.
    const MObject defaultData = data.create(defaultValue);
    return createTyped(attribute, addAttribute, longName, shortName, MFnData::kString, defaultData, characteristics);
}

MStatus createSplineDataAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                  const MString& shortName, const AttrCharacteristics& characteristics)
{
    // Created with a null default, so the attribute holds no spline data until it is set or
    // computed. The same holds for the three plug-in data attributes below.
    return createTyped(attribute, addAttribute, longName, shortName, kTendrixSplineDataId, MObject::kNullObj,
                       characteristics);
}

MStatus createDeformFieldDataAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                       const MString& shortName, const AttrCharacteristics& characteristics)
{
    return createTyped(attribute, addAttribute, longName, shortName, kTendrixDeformFieldDataId, MObject::kNullObj,
                       characteristics);
}

MStatus createPoseDataAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                const MString& shortName, const AttrCharacteristics& characteristics)
{
    return createTyped(attribute, addAttribute, longName, shortName, kTendrixPoseDataId, MObject::kNullObj,
                       characteristics);
}

MStatus createPoseSpaceDataAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                     const MString& shortName, const AttrCharacteristics& characteristics)
{
    return createTyped(attribute, addAttribute, longName, shortName, kTendrixPoseSpaceDataId, MObject::kNullObj,
                       characteristics);
}

MStatus createMeshAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                            const MString& shortName, const AttrCharacteristics& characteristics)
{
    return createTyped(attribute, addAttribute, longName, shortName, MFnData::kMesh, MObject::kNullObj,
                       characteristics);
}

MStatus createNurbsCurveAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                  const MString& shortName, const AttrCharacteristics& characteristics)
{
    return createTyped(attribute, addAttribute, longName, shortName, MFnData::kNurbsCurve, MObject::kNullObj,
                       characteristics);
}

MStatus createGeometryAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                const MString& shortName, const AttrCharacteristics& characteristics)
{
    MStatus status;
    MFnGenericAttribute fn;
    // A generic attribute is needed to take more than one data kind on one attribute.
    attribute = fn.create(longName, shortName, &status);
    TENDRIX_CHECK_STATUS(status);
    // Accepted-kind statuses are not examined, as with the other setters.
    fn.addDataAccept(MFnData::kMesh);
    fn.addDataAccept(MFnData::kLattice);
    fn.addDataAccept(MFnData::kNurbsCurve);
    fn.addDataAccept(MFnData::kNurbsSurface);
    characteristics.apply(fn);
    return addAttribute(attribute);
}
