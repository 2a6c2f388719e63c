/*
 * Default construction and destruction for the transform base class.
 */
#include <maya/MPxTransform.h>

MPxTransform::MPxTransform() = default;
MPxTransform::~MPxTransform() = default;
