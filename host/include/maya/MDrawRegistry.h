#pragma once
// Host stand-in: the viewport's table of draw overrides, keyed by draw classification and
// registrant id.
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace MHWRender {

class MPxSubSceneOverride;

class MDrawRegistry {
public:
    typedef MPxSubSceneOverride* (*SubSceneOverrideCreator)(const MObject& obj);

    static MStatus registerSubSceneOverrideCreator(const MString& drawClassification,
                                                   const MString& registrantId,
                                                   SubSceneOverrideCreator creator);
    static MStatus deregisterSubSceneOverrideCreator(const MString& drawClassification,
                                                     const MString& registrantId);
};

}  // namespace MHWRender
