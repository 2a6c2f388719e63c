/*
 * Default construction and destruction for the data base class.
 */
#include <maya/MPxData.h>

MPxData::MPxData() = default;
MPxData::~MPxData() = default;
