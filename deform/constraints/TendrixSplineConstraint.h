#pragma once
// TendrixSplineConstraint: places a transform on a chain's spline at a bone parameter. The
// transform's rotate pivot sits on the spline point and its X, Y and Z axes follow the spline
// frame's tangent, normal and binormal there, turned about the tangent by the chain's twist.
// The outputs are the transform's translate and rotate in its parent's space, corrected for
// its rotate pivot, pivot translation, rotate axis and joint orient, so that its pivot and axes,
// not its rotate values, follow the spline. The node keeps the host's default scheduling.
#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxConstraint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class TendrixSplineConstraint : public MPxConstraint {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject parameter;
    static MObject splineIn;
    static MObject twistInterpolationType;
    static MObject constraintParentInverseMatrix;
    static MObject constraintRotatePivot;
    static MObject constraintRotatePivotX, constraintRotatePivotY, constraintRotatePivotZ;
    static MObject constraintRotatePivotTranslate;
    static MObject constraintRotatePivotTranslateX, constraintRotatePivotTranslateY, constraintRotatePivotTranslateZ;
    static MObject constraintJointOrient;
    static MObject constraintJointOrientX, constraintJointOrientY, constraintJointOrientZ;
    static MObject constraintRotateAxis;
    static MObject constraintRotateAxisX, constraintRotateAxisY, constraintRotateAxisZ;
    static MObject constraintRotateOrder;
    static MObject constraintTranslate;
    static MObject constraintTranslateX, constraintTranslateY, constraintTranslateZ;
    static MObject constraintRotate;
    static MObject constraintRotateX, constraintRotateY, constraintRotateZ;

    static void* creator();
    static MStatus initialize();

    ~TendrixSplineConstraint() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;

private:
    // Writes the outputs; 0 or the core's code of the first failing step (nothing written).
    int place(MDataBlock& block) const;
};
