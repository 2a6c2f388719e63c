// The active selection (what select changes and ls -sl lists) and the conversion of values
// between the UI units commands speak and the internal units nodes keep.
#include "commands/Selection.h"

#include "graph/Graph.h"

#include <maya/MAngle.h>
#include <maya/MDGModifier.h>
#include <maya/MDistance.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

namespace host {
namespace {

// Weak pointers keep the selection from holding deleted nodes alive; entries for destroyed nodes
// are skipped when read rather than removed.
std::vector<std::weak_ptr<NodeImpl>>& selection()
{
    // Never destroyed, as the scene it points into.
    static auto* nodes = new std::vector<std::weak_ptr<NodeImpl>>;
    return *nodes;
}

class SelectionOp : public ModifierOp {
public:
    explicit SelectionOp(std::vector<std::shared_ptr<NodeImpl>> nodes) : nodes_(std::move(nodes)) {}
    // The replaced selection is captured when the op runs, not when it is queued, so a redo
    // captures it again.
    MStatus doIt(MDGModifier&) override
    {
        previous_ = activeSelection();
        setActiveSelection(nodes_);
        return MS::kSuccess;
    }
    MStatus undoIt() override
    {
        setActiveSelection(previous_);
        return MS::kSuccess;
    }

private:
    std::vector<std::shared_ptr<NodeImpl>> nodes_;
    std::vector<std::shared_ptr<NodeImpl>> previous_;
};

}  // namespace

std::vector<std::shared_ptr<NodeImpl>> activeSelection()
{
    std::vector<std::shared_ptr<NodeImpl>> nodes;
    // Skips nodes that have expired or left the scene but keeps the rest in order; the stored list
    // itself is not pruned.
    for (const auto& weak : selection()) {
        std::shared_ptr<NodeImpl> node = weak.lock();
        if (node && node->inScene) nodes.push_back(node);
    }
    return nodes;
}

void setActiveSelection(const std::vector<std::shared_ptr<NodeImpl>>& nodes)
{
    auto& s = selection();
    // Replaces the whole selection. Each node is kept once, at its first position, by a linear
    // scan of what is already stored.
    s.clear();
    for (const auto& node : nodes) {
        bool present = false;
        for (const auto& weak : s) present = present || weak.lock() == node;
        if (!present) s.push_back(node);
    }
}

void clearActiveSelection() { selection().clear(); }

void queueSelection(MDGModifier& modifier, const std::vector<std::shared_ptr<NodeImpl>>& nodes)
{
    addModifierOp(modifier, std::make_unique<SelectionOp>(nodes));
}

// Uses the current UI unit each call. For example, with degrees as the UI unit, 180 converts to pi
// radians.
double angleFromUI(double value) { return MAngle(value, MAngle::uiUnit()).asRadians(); }
double angleToUI(double radians) { return MAngle(radians, MAngle::kRadians).as(MAngle::uiUnit()); }
double distanceFromUI(double value) { return MDistance(value, MDistance::uiUnit()).asCentimeters(); }
double distanceToUI(double centimetres) { return MDistance(centimetres, MDistance::kCentimeters).as(MDistance::uiUnit()); }

double valueFromUI(const AttributeImpl& attribute, double value)
{
    // Only unit attributes of angle or distance type convert; other unit types and all other kinds
    // pass the value through unchanged.
    if (attribute.kind != AttrKind::Unit) return value;
    if (attribute.unitType == MFnUnitAttribute::kAngle) return angleFromUI(value);
    if (attribute.unitType == MFnUnitAttribute::kDistance) return distanceFromUI(value);
    return value;
}

double valueToUI(const AttributeImpl& attribute, double value)
{
    if (attribute.kind != AttrKind::Unit) return value;
    if (attribute.unitType == MFnUnitAttribute::kAngle) return angleToUI(value);
    if (attribute.unitType == MFnUnitAttribute::kDistance) return distanceToUI(value);
    return value;
}

}  // namespace host

// The host selection is copied into the list; the second argument is ignored.
MStatus MGlobal::getActiveSelectionList(MSelectionList& list, bool)
{
    list.clear();
    for (const auto& node : host::activeSelection()) list.add(node->object());
    return MS::kSuccess;
}
