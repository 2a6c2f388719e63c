// Locator shapes: the host's locator node kind and MPxLocatorNode.
#include "dag/Dag.h"

#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>

// These static handles are defined here. Position and scale are created inside
// registerLocatorClass, and the rest are copied from the shared DAG attributes once the class is
// registered.
MObject MPxLocatorNode::localPosition, MPxLocatorNode::localPositionX, MPxLocatorNode::localPositionY,
    MPxLocatorNode::localPositionZ;
MObject MPxLocatorNode::localScale, MPxLocatorNode::localScaleX, MPxLocatorNode::localScaleY,
    MPxLocatorNode::localScaleZ;
MObject MPxLocatorNode::visibility;
MObject MPxLocatorNode::intermediateObject;
MObject MPxLocatorNode::matrix, MPxLocatorNode::inverseMatrix;
MObject MPxLocatorNode::worldMatrix, MPxLocatorNode::worldInverseMatrix;
MObject MPxLocatorNode::parentMatrix, MPxLocatorNode::parentInverseMatrix;

namespace host {

// registerLocatorClass builds the locator class on top of the DAG base class and adds local
// position and local scale. It then makes the class the base for the locator node kind and finally
// registers it.
void registerLocatorClass(const std::shared_ptr<NodeClass>& dagBase)
{
    auto cls = std::make_shared<NodeClass>();
    cls->typeName = "locator";
    cls->apiType = MFn::kLocator;
    cls->kind = MPxNode::kLocatorNode;
    cls->inheritFrom(*dagBase);
    {
        HostClassScope scope(cls.get());
        MObject c[3];
        // Local position defaults to zero and local scale to one, both as distance components.
        MPxLocatorNode::localPosition = addTriple("localPosition", "lp", Component::Distance, 0.0, c);
        MPxLocatorNode::localPositionX = c[0];
        MPxLocatorNode::localPositionY = c[1];
        MPxLocatorNode::localPositionZ = c[2];
        MPxLocatorNode::localScale = addTriple("localScale", "los", Component::Distance, 1.0, c);
        MPxLocatorNode::localScaleX = c[0];
        MPxLocatorNode::localScaleY = c[1];
        MPxLocatorNode::localScaleZ = c[2];
    }
    // The class is the base of plug-in locators, and the host's plain locator shape
    // (spaceLocator makes one), which draws nothing here.
    setKindBaseClass(MPxNode::kLocatorNode, cls);
    cls->create = []() -> MPxNode* { return new MPxLocatorNode(); };
    registerHostClass(cls);

    // The MPxLocatorNode handles are made to refer to the DAG attributes, so a plug-in using
    // MPxLocatorNode::matrix or worldMatrix reaches the same attributes the DAG computes.
    const DagAttributes& d = dagAttributes();
    MPxLocatorNode::visibility = d.visibility;
    MPxLocatorNode::intermediateObject = d.intermediateObject;
    MPxLocatorNode::matrix = d.matrix;
    MPxLocatorNode::inverseMatrix = d.inverseMatrix;
    MPxLocatorNode::worldMatrix = d.worldMatrix;
    MPxLocatorNode::worldInverseMatrix = d.worldInverseMatrix;
    MPxLocatorNode::parentMatrix = d.parentMatrix;
    MPxLocatorNode::parentInverseMatrix = d.parentInverseMatrix;
}

}  // namespace host

MPxLocatorNode::MPxLocatorNode() = default;
MPxLocatorNode::~MPxLocatorNode() = default;

MPxNode::Type MPxLocatorNode::type() const { return kLocatorNode; }

MStatus MPxLocatorNode::compute(const MPlug& plug, MDataBlock& data)
{
    host::NodeImpl* impl = host::implOf(this);
    // A node with no host record gives kUnknownParameter. Every plug is then handed to the shared
    // DAG compute with no local-matrix function.
    if (!impl) return MS::kUnknownParameter;
    return host::computeDagPlug(*impl, plug, data, nullptr);
}

// The drawing and bounds overrides do nothing. A locator reports no bounds, an empty box, no
// transparency and no late drawing.
void MPxLocatorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}

bool MPxLocatorNode::isBounded() const { return false; }

MBoundingBox MPxLocatorNode::boundingBox() const { return MBoundingBox(); }

bool MPxLocatorNode::isTransparent() const { return false; }

bool MPxLocatorNode::drawLast() const { return false; }

// excludeAsLocator returns true for every locator.
bool MPxLocatorNode::excludeAsLocator() const { return true; }
