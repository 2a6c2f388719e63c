#pragma once
// Host stand-in, internal: the host's joint, a transform whose local matrix puts its joint
// orient between the rotation and the translation and undoes its parent joint's scale.
#include "dag/Dag.h"

#include <maya/MPxTransform.h>

namespace host {

struct JointAttributes {
    MObject jointOrient, jointOrientX, jointOrientY, jointOrientZ;
    MObject inverseScale, inverseScaleX, inverseScaleY, inverseScaleZ;
    MObject segmentScaleCompensate;
    MObject radius;
};

class Joint : public MPxTransform {
public:
    static const char* const typeName;
    static const JointAttributes& attributes();

    MStatus compute(const MPlug& plug, MDataBlock& block) override;

    // S * Ra * R * JO * IS * T (row vectors): scale, rotate axis, rotation in its order,
    // joint orient, the inverse of `inverseScale` when segmentScaleCompensate is on, and the
    // translation.
    static MMatrix localMatrix(MDataBlock& block);
};

void registerJointClass(const std::shared_ptr<NodeClass>& transform);
void registerJointCommand();

}  // namespace host
