#pragma once
// Host stand-in, internal: what the orientConstraint and aimConstraint commands share.
//
//   <command> [flags] target... constrained   creates the constraint below the constrained
//                                             transform (or adds the targets to the one it
//                                             has) and answers its name in a list;
//   <command> -e [flags] [target...] node     edits the constraint (node: the constraint or
//                                             the constrained transform);
//   <command> -q -<flag> [target...] node     answers one flag's value.
//
// Angles are in the UI unit. Every change is one undo step.
#include "dag/RotationConstraint.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagModifier.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

class ConstraintCommand : public MPxCommand {
public:
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return undoable_; }

protected:
    ConstraintCommand(const char* command, const char* typeName, const RotationConstraintAttributes& attributes);

    // The flags both commands have.
    static MSyntax sharedSyntax();

    // Checks the type's own flags before anything changes; false after an error message.
    virtual bool checkFlags(const MArgDatabase& flags);
    // Queues the type's own flag values for the constraint.
    virtual MStatus applyFlags(const MArgDatabase& flags, const MObject& constraint, MDagModifier& modifier);
    // Answers a query of one of the type's own flags; false when the flag is not one of them.
    virtual bool queryFlag(const MArgDatabase& flags, const MObject& constraint, MStatus& status);
    // Queues the connections from a target into its element of target[].
    virtual void connectTarget(const MObject& target, const MPlug& element, MDagModifier& modifier) = 0;
    // Queues the connections from the constrained node that only this type reads.
    virtual void connectConstrained(const MObject& constrained, const MObject& constraint, MDagModifier& modifier);

    // "<command>: <text>" to the error display.
    void error(const std::string& text) const;
    // The node a name (or DAG path) stands for; null after an error message.
    std::shared_ptr<NodeImpl> findNamed(const std::string& name) const;
    // Reads a flag's three doubles (UI angle units converted with `angles`); false after an
    // error message for a value that is not finite.
    bool vectorFlag(const MArgDatabase& flags, const char* flag, MVector& value, bool angles = false) const;
    void setVector(MDagModifier& modifier, const MPlug& compound, const MVector& value);

    const char* command_;
    const char* typeName_;
    const RotationConstraintAttributes& attributes_;

private:
    MStatus create(const MArgDatabase& flags, const std::vector<std::shared_ptr<NodeImpl>>& targets,
                   const std::shared_ptr<NodeImpl>& constrained);
    MStatus edit(const MArgDatabase& flags, const std::vector<std::shared_ptr<NodeImpl>>& targets,
                 const std::shared_ptr<NodeImpl>& constraint);
    MStatus query(const MArgDatabase& flags, const std::vector<std::shared_ptr<NodeImpl>>& targets,
                  const std::shared_ptr<NodeImpl>& constraint);
    // Queues target elements for the targets (new ones get the next free index) with the
    // weight, or the weight alone for targets the constraint has already.
    void addTargets(const MObject& constraint, const std::vector<std::shared_ptr<NodeImpl>>& targets, double weight);
    // Runs the modifier; with `maintainOffset` then sets the offset that keeps the
    // constrained node's world rotation as it was before.
    MStatus run(const MObject& constraint, const MObject& constrained, bool maintainOffset);
    // The constraint of this type the node is or has below it; null when there is none.
    std::shared_ptr<NodeImpl> constraintOf(const std::shared_ptr<NodeImpl>& node) const;

    MDagModifier modifier_;
    bool undoable_ = false;
};

// The targets of a constraint: the node feeding each target[] element, by logical index.
std::vector<std::pair<unsigned int, std::shared_ptr<NodeImpl>>> constraintTargets(
    const MObject& constraint, const RotationConstraintAttributes& attributes);

}  // namespace host
