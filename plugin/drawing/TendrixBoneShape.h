#pragma once
// TendrixBoneShape: a locator shape that shows one bone of a chain as the centre line of its
// Bezier segments, and optionally the joint-chain radius as rings around it. The segments
// arrive on `beziers` in world space, from the spline node's per-bone output; the shape has
// no compute and draws where the segments are, whatever its own transform.
#include "core/records.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixBoneShape : public MPxLocatorNode {
public:
    static const MTypeId id;
    static const MString typeName;
    static const MString drawDbClassification;
    static const MString drawRegistrantId;
    static const MString beziersLinesItemName;
    static const MString radiusIndicatorItemName;

    static MObject boneMatrix;
    static MObject jointChainRadius;
    static MObject drawJointChainRadius;
    static MObject controlPoint1, controlPoint1X, controlPoint1Y, controlPoint1Z;
    static MObject controlPoint2, controlPoint2X, controlPoint2Y, controlPoint2Z;
    static MObject controlPoint3, controlPoint3X, controlPoint3Y, controlPoint3Z;
    static MObject controlPoint4, controlPoint4X, controlPoint4Y, controlPoint4Z;
    static MObject beziers;

    // The handles the legacy draw reads, in the order draw_bone_shape expects them.
    static const MObject* const boneShapeAttributeTable[8];

    static void* creator();
    static MStatus initialize();

    ~TendrixBoneShape() override;
    void postConstructor() override {}
    SchedulingType schedulingType() const override { return kParallel; }
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isTransparent() const override { return false; }
    bool drawLast() const override { return true; }
    bool excludeAsLocator() const override { return true; }
};

// The placement of a unit ring in the YZ plane as a ring of `radius` centred on the segment
// at `t` and perpendicular to it.
MMatrix radiusRingMatrix(const C_CUBIC_BEZIER& segment, double t, double radius);
