#pragma once
// TendrixBoneCVShape: the locator shape that shows a bone CV: a wire sphere scaled by its
// radius, with a black snap point at its centre. Viewport 2.0 draws it through
// TendrixBoneCVShapeSubSceneOverride; a radius change reaches a live override through the
// shape-to-override registry. The legacy viewport calls its draw (which adds axis lines).
#include <maya/M3dView.h>
#include <maya/MCallbackId.h>
#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixBoneCVShape : public MPxLocatorNode {
public:
    static const MTypeId id;
    static const MString typeName;
    static const MString drawDbClassification;
    static const MString drawRegistrantId;

    static MObject radius;

    static void* creator();
    static MStatus initialize();

    ~TendrixBoneCVShape() override;
    void postConstructor() override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& dataHandle) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    SchedulingType schedulingType() const override { return kParallel; }
    bool isTransparent() const override { return false; }
    bool drawLast() const override { return true; }
    bool excludeAsLocator() const override { return true; }

    MCallbackId dirtyPlugCallbackId = 0;
};
