#pragma once
// TendrixDeformFieldConstraint: makes a transform ride on a deform field the way a mesh point
// does under the deformer. The transform's rotate pivot, where it stands in the bind pose, is
// bound to the bind field together with a second point a little further along the chain;
// deforming both through the current field gives a position and a frame, and the transform
// turns about its pivot with that frame's change from the bind field to the current one. The
// outputs are the transform's translate and rotate in its parent's space, corrected for its
// rotate pivot, pivot translation, rotate axis and joint orient, so that in the bind pose (and
// in rebind mode, or without usable fields) it keeps the world matrix it was bound with.
#include "core/bind.h"
#include "core/records.h"
#include "deform/field/TendrixDeformFieldData.h"

#include <maya/MDataBlock.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxConstraint.h>
#include <maya/MQuaternion.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

class TendrixDeformFieldConstraint : public MPxConstraint {
public:
    static const MTypeId id;
    static const MString typeName;

    static MObject constraintParentInverseMatrix;
    static MObject initialWorldMatrix;
    static MObject deformField;
    static MObject bindDeformField;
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

    TendrixDeformFieldConstraint();
    ~TendrixDeformFieldConstraint() override;

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kParallel; }

    // A field value as the constraint uses it: the records stay alive while it is held.
    struct FieldRecord {
        DeformFieldPtr field;
        SplinePtr spline;
        int rebuilt = 0;
        C_AFFINE_TRANSFORMATION placement;
        int invalid = 1;
    };

private:
    // Where the binding puts the transform in `field` and the frame it rides in there.
    void fieldPose(const FieldRecord& field, MPoint* position, MMatrix* frame) const;
    void bind(const FieldRecord& field, const MPoint& translation, const MQuaternion& rotation);

    bool bound_ = false;
    FieldRecord bindField_;
    C_POINT_BINDING pointBinding_;
    C_POINT_BINDING directionBinding_;
    MPoint bindTranslation_;  // where the rotate pivot was bound
    MQuaternion bindRotation_;
    MMatrix bindFrame_;
};
