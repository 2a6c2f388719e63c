#pragma once
// Type ids of the plug-in's data types. They are part of the scene format and never change;
// the data classes and the attributes that hold their values both take them from here.
#include <maya/MTypeId.h>

inline const MTypeId kTendrixSplineDataId(0x111B88, 5);
inline const MTypeId kTendrixDeformFieldDataId(0x111B86, 1);
inline const MTypeId kTendrixPoseSpaceDataId(0x111B86, 2);
inline const MTypeId kTendrixPoseDataId(0x111B86, 3);
