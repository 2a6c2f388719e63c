#pragma once
// Host stand-in: how the viewport shows a DAG path: its display status (selection state)
// and the wireframe colour that goes with it.
#include <maya/MColor.h>
#include <maya/MStatus.h>

class MDagPath;

namespace MHWRender {

enum DisplayStatus {
    kActive = 0,
    kLive = 1,
    kDormant = 2,
    kInvisible = 3,
    kHilite = 4,
    kTemplate = 5,
    kActiveTemplate = 6,
    kActiveComponent = 7,
    kLead = 8,
    kIntermediateObject = 9,
    kActiveAffected = 10,
    kNoStatus = 11
};

class MGeometryUtilities {
public:
    static DisplayStatus displayStatus(const MDagPath& path, MStatus* returnStatus = nullptr);
    static MColor wireframeColor(const MDagPath& path);
};

}  // namespace MHWRender
