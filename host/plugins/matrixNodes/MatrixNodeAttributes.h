#pragma once
// Attribute builders the matrix nodes share: numeric compounds with children named
// longName + suffix, enums of the six rotate orders, and matrices.
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MObject.h>
#include <maya/MString.h>

namespace matrixnodes {

enum class Access { Input, Output };

// A compound of one child per suffix (long name + "X", short name + "x", ...); the children
// are doubles, or angles with `angle`.
MObject createCompound(const MString& longName, const MString& shortName, const char* const* longSuffixes,
                       const char* const* shortSuffixes, unsigned int count, double defaultValue, Access access,
                       MObject* children, bool angle = false);
MObject createVector(const MString& longName, const MString& shortName, double defaultValue, Access access,
                     MObject* children, bool angle = false);
MObject createQuaternion(const MString& longName, const MString& shortName, Access access, MObject* children);
MObject createRotateOrder(const MString& longName, const MString& shortName);
MObject createMatrix(const MString& longName, const MString& shortName, Access access, bool array = false);

}  // namespace matrixnodes
