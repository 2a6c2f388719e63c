#pragma once
// Host stand-in: a viewport of the legacy drawing path, as locator shapes receive it in
// their draw function: how the view shows objects and in what state the drawn object is.
#include <maya/MColor.h>
#include <maya/MStatus.h>

class M3dView {
public:
    enum DisplayStyle { kBoundingBox, kFlatShaded, kGouraudShaded, kWireFrame, kPoints };
    enum DisplayStatus {
        kActive,
        kLive,
        kDormant,
        kInvisible,
        kHilite,
        kTemplate,
        kActiveTemplate,
        kActiveComponent,
        kLead,
        kIntermediateObject,
        kActiveAffected,
        kNoStatus
    };
    // Bits of objectDisplay: which kinds of object the view shows.
    enum DisplayObjects : unsigned int {
        kDisplayNurbsCurves = 1u << 0,
        kDisplayNurbsSurfaces = 1u << 1,
        kDisplayMeshes = 1u << 2,
        kDisplayPlanes = 1u << 3,
        kDisplayLights = 1u << 4,
        kDisplayCameras = 1u << 5,
        kDisplayJoints = 1u << 6,
        kDisplayIkHandles = 1u << 7,
        kDisplayDeformers = 1u << 8,
        kDisplayLocators = 1u << 11,
        kDisplayEverything = ~0u
    };
    enum ColorTable { kActiveColors, kDormantColors, kTemplateColor, kBackgroundColor };

    // A view that shows everything.
    M3dView();

    unsigned int objectDisplay() const;
    MStatus setObjectDisplay(unsigned int displayMask);

    // Brackets direct OpenGL drawing. The stand-in draws into whatever OpenGL context is
    // current; it only checks that the brackets pair up (endGL without beginGL fails).
    MStatus beginGL();
    MStatus endGL();
    // Open beginGL brackets.
    int glDepth() const;

    // The stand-in palette (see host/README.md); an index past it gives opaque black.
    MColor colorAtIndex(unsigned int index, ColorTable table = kActiveColors) const;
    static unsigned int numActiveColors();
    static unsigned int numDormantColors();

private:
    unsigned int displayMask_;
    int glDepth_;
};
