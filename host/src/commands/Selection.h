#pragma once
// Host stand-in, internal: the active selection, and units as commands speak them.
#include <maya/MStatus.h>

#include <memory>
#include <string>
#include <vector>

class MDGModifier;

namespace host {

class NodeImpl;
class AttributeImpl;

// The selected nodes still in the scene, in the order they were selected.
std::vector<std::shared_ptr<NodeImpl>> activeSelection();
void setActiveSelection(const std::vector<std::shared_ptr<NodeImpl>>& nodes);
void clearActiveSelection();
// Queues a change of the active selection on the modifier; undoing it restores the
// selection it replaced.
void queueSelection(MDGModifier& modifier, const std::vector<std::shared_ptr<NodeImpl>>& nodes);

// A value of the attribute as commands give it (UI units: the current angle and linear
// units) to the value the node keeps (radians, centimetres), and back. Attributes that are
// no angles or distances keep their values.
double valueFromUI(const AttributeImpl& attribute, double value);
double valueToUI(const AttributeImpl& attribute, double value);
double angleFromUI(double value);
double angleToUI(double radians);
double distanceFromUI(double value);
double distanceToUI(double centimetres);

}  // namespace host
