/*
 * A function set over one dependency node. It can create a node from a type name or a type id,
 * with or without a given name. On the node it is attached to, it reads the name, type and plug-in
 * node object, finds plugs by attribute name or attribute object, walks the attributes by index
 * and gathers the node's connections into a plug array.
 */
#pragma once
// Host stand-in: function set of dependency nodes: create a node by type, name it, find its
// plugs, reach the plug-in's own node object.
#include <maya/MFnBase.h>
#include <maya/MPlug.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MPlugArray;
class MPxNode;

class MFnDependencyNode : public MFnBase {
public:
    MFnDependencyNode() = default;
    MFnDependencyNode(const MObject& node, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kDependencyNode; }

    MObject create(const MString& typeName, MStatus* status = nullptr);
    MObject create(const MString& typeName, const MString& name, MStatus* status = nullptr);
    MObject create(const MTypeId& typeId, MStatus* status = nullptr);
    MObject create(const MTypeId& typeId, const MString& name, MStatus* status = nullptr);

    MString name(MStatus* status = nullptr) const;
    // Returns an MString rather than a status, so a failure is reported only through the status
    // pointer.
    MString setName(const MString& name, bool createNamespace = false, MStatus* status = nullptr);
    MTypeId typeId(MStatus* status = nullptr) const;
    MString typeName(MStatus* status = nullptr) const;
    MPxNode* userNode(MStatus* status = nullptr) const;

    MPlug findPlug(const MString& attributeName, bool wantNetworkedPlug, MStatus* status = nullptr) const;
    MPlug findPlug(const MObject& attribute, bool wantNetworkedPlug, MStatus* status = nullptr) const;
    // The overloads without the flag forward with wantNetworkedPlug set to true, so findPlug(name)
    // behaves like findPlug(name, true).
    MPlug findPlug(const MString& attributeName, MStatus* status = nullptr) const { return findPlug(attributeName, true, status); }
    MPlug findPlug(const MObject& attribute, MStatus* status = nullptr) const { return findPlug(attribute, true, status); }
    // Together with attribute(index) this lets a caller walk the node's attributes by position.
    unsigned int attributeCount(MStatus* status = nullptr) const;
    MObject attribute(unsigned int index, MStatus* status = nullptr) const;
    MObject attribute(const MString& name, MStatus* status = nullptr) const;
    bool hasAttribute(const MString& name, MStatus* status = nullptr) const;
    // Results come back through the plug array argument, and the return value carries only the
    // status.
    MStatus getConnections(MPlugArray& plugs) const;
};
