#pragma once
// Attribute-creation helpers shared by every node's initialize: each creates one attribute
// kind, reports a failed creation ("Error: <code>. <text>" on standard output), applies one
// characteristics object, sets the limits that are given and adds the attribute to the node
// class through `addAttribute` (the node's MPxNode::addAttribute). Each returns the status of
// its last step.
#include "plugin/shell/AttrCharacteristics.h"

#include <maya/MDoubleArray.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <climits>
#include <limits>

using AddAttributeFn = MStatus (*)(const MObject& attribute);

// Limit values that mean "no limit": +infinity for the floating-point kinds, the largest
// 32-bit integer for the integer kind. Any other value, -infinity included, is a limit.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
constexpr int kNoIntLimit = INT_MAX;

MStatus createDoubleAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                              const MString& shortName, double defaultValue,
                              const AttrCharacteristics& characteristics, double min = kNoLimit,
                              double max = kNoLimit);
MStatus createIntAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                           const MString& shortName, int defaultValue, const AttrCharacteristics& characteristics,
                           int min = kNoIntLimit, int max = kNoIntLimit);
MStatus createBoolAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                            const MString& shortName, bool defaultValue, const AttrCharacteristics& characteristics);
// A 4x4 double matrix, identity by default.
MStatus createMatrixAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                              const MString& shortName, const AttrCharacteristics& characteristics);
MStatus createDistanceAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                const MString& shortName, double defaultValue,
                                const AttrCharacteristics& characteristics, double min = kNoLimit,
                                double max = kNoLimit);
MStatus createAngleAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                             const MString& shortName, double defaultValue, const AttrCharacteristics& characteristics,
                             double min = kNoLimit, double max = kNoLimit);

// Three-component compounds: children longName + "X"/"Y"/"Z" (short shortName + "x"/"y"/"z"),
// default 0, no limits, each given the characteristics and added before the compound. The
// compound keeps the host's default flags.
MStatus createDistance3Attribute(MObject& attribute, MObject& childX, MObject& childY, MObject& childZ,
                                 AddAttributeFn addAttribute, const MString& longName, const MString& shortName,
                                 const AttrCharacteristics& characteristics);
MStatus createAngle3Attribute(MObject& attribute, MObject& childX, MObject& childY, MObject& childZ,
                              AddAttributeFn addAttribute, const MString& longName, const MString& shortName,
                              const AttrCharacteristics& characteristics);
MStatus createDouble3Attribute(MObject& attribute, MObject& childX, MObject& childY, MObject& childZ,
                               AddAttributeFn addAttribute, const MString& longName, const MString& shortName,
                               const AttrCharacteristics& characteristics);

// Enums: bone axis ("XAxis" 0 .. "-ZAxis" 5), twist interpolation ("Spline" 0, "Linear" 1)
// and rotate order ("xyz" 0 .. "zyx" 5).
MStatus createAxisEnumAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                const MString& shortName, int defaultValue,
                                const AttrCharacteristics& characteristics);
MStatus createInterpolationEnumAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                         const MString& shortName, int defaultValue,
                                         const AttrCharacteristics& characteristics);
MStatus createRotateOrderEnumAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                       const MString& shortName, int defaultValue,
                                       const AttrCharacteristics& characteristics);

// Typed attributes.
MStatus createDoubleArrayAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                   const MString& shortName, const MDoubleArray& defaultValue,
                                   const AttrCharacteristics& characteristics);
MStatus createStringAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                              const MString& shortName, const MString& defaultValue,
                              const AttrCharacteristics& characteristics);
MStatus createSplineDataAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                  const MString& shortName, const AttrCharacteristics& characteristics);
MStatus createDeformFieldDataAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                       const MString& shortName, const AttrCharacteristics& characteristics);
MStatus createPoseDataAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                const MString& shortName, const AttrCharacteristics& characteristics);
MStatus createPoseSpaceDataAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                     const MString& shortName, const AttrCharacteristics& characteristics);
MStatus createMeshAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                            const MString& shortName, const AttrCharacteristics& characteristics);
MStatus createNurbsCurveAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                  const MString& shortName, const AttrCharacteristics& characteristics);

// A generic attribute accepting mesh, lattice, NURBS curve and NURBS surface data.
MStatus createGeometryAttribute(MObject& attribute, AddAttributeFn addAttribute, const MString& longName,
                                const MString& shortName, const AttrCharacteristics& characteristics);
