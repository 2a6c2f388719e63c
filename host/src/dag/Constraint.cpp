// Constraint nodes: MPxConstraint. Their node kind is the transform's (see Transform.cpp).
#include <maya/MPxConstraint.h>

// Constraints keep no state of their own in this base.
MPxConstraint::MPxConstraint() = default;
MPxConstraint::~MPxConstraint() = default;

// The node kind is reported as a constraint node rather than the plain dependency kind.
MPxNode::Type MPxConstraint::type() const { return kConstraintNode; }

// The base has none of these attributes: each accessor returns a null object, and a subclass
// overrides the ones it has.
const MObject MPxConstraint::weightAttribute() const { return MObject::kNullObj; }

const MObject MPxConstraint::targetAttribute() const { return MObject::kNullObj; }

const MObject MPxConstraint::passiveOutputAttribute() const { return MObject::kNullObj; }

const MObject MPxConstraint::objectAttribute() const { return MObject::kNullObj; }

const MObject MPxConstraint::geometryAttribute() const { return MObject::kNullObj; }

const MObject MPxConstraint::normalAttribute() const { return MObject::kNullObj; }

const MObject MPxConstraint::constraintRotateOrderAttribute() const { return MObject::kNullObj; }
