#pragma once
// Host stand-in: base class of plug-in node types. The kinds of node a plug-in registers.
//
// The host builds a node with the registered creator, binds it to its place in the graph
// and then calls postConstructor; thisMObject, name and forceCache work from then on.
// Attributes and their affects relations are declared by the type's static initialize,
// which the host runs at registration.
#include <maya/MDGContext.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MDataBlock;
class MDataHandle;
class MEvaluationNode;
class MPlug;
class MPlugArray;

namespace host {
class NodeImpl;
}

class MPxNode {
public:
    enum Type {
        kDependNode,
        kLocatorNode,
        kDeformerNode,
        kManipContainer,
        kTransformNode,
        kConstraintNode,
        kLast
    };

    enum SchedulingType { kParallel, kSerial, kGloballySerial, kUntrusted, kDefaultScheduling = kSerial };

    MPxNode();
    virtual ~MPxNode();

    MPxNode(const MPxNode&) = delete;
    MPxNode& operator=(const MPxNode&) = delete;

    virtual void postConstructor();
    // The default compute knows no plug.
    virtual MStatus compute(const MPlug& plug, MDataBlock& dataBlock);
    // Called on the set path for internal attributes; false lets the host store the value.
    virtual bool setInternalValue(const MPlug& plug, const MDataHandle& dataHandle);
    // Called when an input plug changes or is dirtied through a connection; `plugArray`
    // holds the plugs the host is about to dirty, and the node may add to it.
    virtual MStatus setDependentsDirty(const MPlug& plug, MPlugArray& plugArray);
    // Called before the node evaluates after some of its plugs were dirtied.
    virtual MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode);
    virtual SchedulingType schedulingType() const;
    virtual MTypeId typeId() const;
    virtual MString typeName() const;
    virtual MString name() const;
    virtual Type type() const;

    MObject thisMObject() const;
    // The node's data block in the normal context (outside compute).
    MDataBlock forceCache(MDGContext& context = MDGContext::fsNormal);
    MStatus setExistWithoutOutConnections(bool flag);
    bool existWithoutOutConnections(MStatus* status = nullptr) const;

    // Declarations for the type whose initialize is running.
    static MStatus addAttribute(const MObject& attribute);
    static MStatus attributeAffects(const MObject& whenChanges, const MObject& isAffected);
    static MStatus inheritAttributesFrom(const MString& parentClassName);

private:
    friend struct MPxNodeAccess;
    host::NodeImpl* impl_ = nullptr;
};
