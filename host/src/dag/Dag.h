#pragma once
// Host stand-in, internal: the DAG. Every DAG node has at most one parent (instancing is not
// supported) and an ordered list of children; a node without a parent sits under the world.
// The world matrices are ordinary output attributes: a node's parentMatrix follows its
// parent's worldMatrix without a connection (the graph asks the node kind for such
// followers when it dirties plugs), and DAG nodes compute their matrices in computeDagPlug.
#include "graph/Graph.h"

#include <maya/MDagPath.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MDataBlock;
class MPlug;
class MPxTransform;

namespace host {

// The attributes every DAG node has.
struct DagAttributes {
    MObject visibility;
    MObject intermediateObject;
    MObject templated;  // "template"
    MObject drawOverride;
    MObject overrideDisplayType;
    MObject overrideEnabled;
    MObject overrideVisibility;
    MObject matrix;
    MObject inverseMatrix;
    MObject worldMatrix;
    MObject worldInverseMatrix;
    MObject parentMatrix;
    MObject parentInverseMatrix;
};

// The channels of a transform, each a compound of three children (rotateOrder and
// inheritsTransform aside).
struct TransformAttributes {
    MObject translate, translateX, translateY, translateZ;
    MObject rotate, rotateX, rotateY, rotateZ;
    MObject rotateOrder;
    MObject scale, scaleX, scaleY, scaleZ;
    MObject shear, shearXY, shearXZ, shearYZ;
    MObject rotatePivot, rotatePivotX, rotatePivotY, rotatePivotZ;
    MObject rotatePivotTranslate, rotatePivotTranslateX, rotatePivotTranslateY, rotatePivotTranslateZ;
    MObject scalePivot, scalePivotX, scalePivotY, scalePivotZ;
    MObject scalePivotTranslate, scalePivotTranslateX, scalePivotTranslateY, scalePivotTranslateZ;
    MObject rotateAxis, rotateAxisX, rotateAxisY, rotateAxisZ;
    MObject inheritsTransform;
};

const DagAttributes& dagAttributes();
const TransformAttributes& transformAttributes();

// Builds the DAG node kinds (DAG base, transform, locator, constraint, deformer) and the
// built-in node types once; libhost does it when it loads. The parts, in this order:
void registerDagClasses();
std::shared_ptr<NodeClass> registerTransformClasses(const std::shared_ptr<NodeClass>& dagBase);
void registerLocatorClass(const std::shared_ptr<NodeClass>& dagBase);
void registerMeshClasses(const std::shared_ptr<NodeClass>& dagBase);
void registerDeformerClass();
// The orient and aim constraints (RotationConstraint.h) come after the transform.

// What every DAG node kind does on top of its attributes: computed outputs start dirty, a
// dirtied matrix dirties the world matrices and those of the children.
void dagCreated(NodeImpl& node);
void dagDirtied(NodeImpl& node, const PlugPath& changed, std::vector<PlugPath>& affected,
                std::vector<std::pair<std::shared_ptr<NodeImpl>, PlugPath>>& followers);
// Compute of the DAG matrices of a node whose own compute does not know them (shapes).
MStatus dagCompute(NodeImpl& node, const MPlug& plug, MDataBlock& block);
// Deleting a DAG node tells who listens that it leaves its parent (one that stays).
void dagDeleting(NodeImpl& node, MDGModifier& modifier, bool takenAlong);

// ---- Structure ----
bool isDagNode(const NodeImpl& node);
bool isTransformNode(const NodeImpl& node);
bool isShapeNode(const NodeImpl& node);
// The parent in the scene; null under the world.
std::shared_ptr<NodeImpl> dagParent(const NodeImpl& node);
// Children in the scene, in order.
std::vector<std::shared_ptr<NodeImpl>> dagChildren(const NodeImpl& node);
// Moves the node under `parent` (null: the world) at `index` (-1: last). Fails for a shape
// parent, a parent below the node itself, and non-DAG nodes.
MStatus setDagParent(NodeImpl& node, NodeImpl* parent, int index = -1);
// The position of the node among its parent's children (world children count too).
int dagChildIndex(const NodeImpl& node);
// Root first, the node last.
std::vector<std::shared_ptr<NodeImpl>> dagChain(const NodeImpl& node);
std::string dagFullPathName(const NodeImpl& node);
// The shortest end of the full path that matches this node alone ("b" while the name is the
// scene's only one, "a|b" when another "b" exists); the full path when every end is shared.
std::string dagPartialPathName(const NodeImpl& node);
// Top-level nodes in creation order.
std::vector<std::shared_ptr<NodeImpl>> worldChildren();

// Creates a DAG node under `parent` (null: the world). A shape without a parent gets a new
// transform, which `created` then names (it is null otherwise).
std::shared_ptr<NodeImpl> createDagNode(const std::shared_ptr<NodeClass>& cls, const std::string& name,
                                        NodeImpl* parent, MStatus* status,
                                        std::shared_ptr<NodeImpl>* created = nullptr);

// ---- Matrices ----
// The node's worldMatrix[0] (identity for non-DAG nodes), brought up to date in `context`.
MMatrix worldMatrixOf(NodeImpl& node, const MDGContext& context);
// Computes matrix, inverseMatrix, worldMatrix, worldInverseMatrix, parentMatrix and
// parentInverseMatrix of a DAG node; `local` gives the node's local matrix (null: identity,
// as for shapes). Returns kUnknownParameter for any other plug.
MStatus computeDagPlug(NodeImpl& node, const MPlug& plug, MDataBlock& block,
                       const std::function<MMatrix()>& local);
// The local matrix of a transform's channels in the block (no plug-in matrix involved).
MMatrix plainLocalMatrix(MDataBlock& block);

// ---- Transforms ----
// Whether writes to the attribute go through MPxTransform::validateAndSetValue.
bool mustValidate(const AttributeImpl* attribute);
void addMustValidate(const AttributeImpl* attribute);

// A plug of the attribute with every array index 0 (worldMatrix[0]).
PlugPath firstElementPath(const MObject& attribute);

// ---- Attributes of the host's own node kinds ----
// Each adds the attribute to the class being built (see HostClassScope).
enum class Access { Input, Output, Hidden };
MObject addNumber(const char* longName, const char* shortName, MFnNumericData::Type type, double value,
                  Access access = Access::Input, bool keyable = false);
MObject addUnit(const char* longName, const char* shortName, MFnUnitAttribute::Type type, double value,
                Access access = Access::Input, bool keyable = false);
// A numeric compound of three children of the given kind, named longName + X/Y/Z and
// shortName + x/y/z unless names are given; `children` receives them.
enum class Component { Distance, Angle, Double };
MObject addTriple(const char* longName, const char* shortName, Component component, double value, MObject* children,
                  Access access = Access::Input, bool keyable = false, const char* const* childLongNames = nullptr,
                  const char* const* childShortNames = nullptr);
MObject addMatrix(const char* longName, const char* shortName, Access access, bool array = false);
MObject addTyped(const char* longName, const char* shortName, MFnData::Type type, Access access, bool array = false);
MObject addEnum(const char* longName, const char* shortName, const std::vector<std::string>& fields, short value,
                Access access = Access::Input);

}  // namespace host
