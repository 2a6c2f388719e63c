#pragma once
// Host stand-in: base class of plug-in constraint nodes. A constraint is a DAG transform
// (usually placed below the transform it drives) whose compute writes the outputs that are
// connected to that transform; the host computes its transform matrices when the plug-in's
// compute does not know the plug. The attribute queries name the constraint's targets and
// weights for the host's constraint tools; the base names none.
#include <maya/MObject.h>
#include <maya/MPxNode.h>

class MPxConstraint : public MPxNode {
public:
    MPxConstraint();
    ~MPxConstraint() override;

    MPxNode::Type type() const override;

    virtual const MObject weightAttribute() const;
    virtual const MObject targetAttribute() const;
    virtual const MObject passiveOutputAttribute() const;
    virtual const MObject objectAttribute() const;
    virtual const MObject geometryAttribute() const;
    virtual const MObject normalAttribute() const;
    virtual const MObject constraintRotateOrderAttribute() const;
};
