/*
 * Manipulator container base: defaults, and an initialize that always succeeds.
 */
#include <maya/MPxManipContainer.h>

MPxManipContainer::MPxManipContainer() = default;
MPxManipContainer::~MPxManipContainer() = default;

MStatus MPxManipContainer::initialize() { return MStatus::kSuccess; }
