#pragma once
// Host stand-in: a node's data in one evaluation context. inputValue brings the plug up to
// date first (pulling connections, computing dirty outputs of the node itself); outputValue
// gives a handle to write without evaluating.
#include <maya/MArrayDataHandle.h>
#include <maya/MDGContext.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

class MPlug;

namespace host {
class NodeImpl;
struct Block;
}

class MDataBlock {
public:
    MDataBlock(host::NodeImpl* node, host::Block* block) : node_(node), block_(block) {}

    MDataHandle inputValue(const MPlug& plug, MStatus* status = nullptr);
    MDataHandle inputValue(const MObject& attribute, MStatus* status = nullptr);
    MDataHandle outputValue(const MPlug& plug, MStatus* status = nullptr);
    MDataHandle outputValue(const MObject& attribute, MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(const MPlug& plug, MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(const MObject& attribute, MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(const MPlug& plug, MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(const MObject& attribute, MStatus* status = nullptr);

    MStatus setClean(const MPlug& plug);
    MStatus setClean(const MObject& attribute);
    bool isClean(const MPlug& plug, MStatus* status = nullptr);
    bool isClean(const MObject& attribute, MStatus* status = nullptr);
    MDGContext context(MStatus* status = nullptr);

private:
    friend struct MDataBlockAccess;
    host::NodeImpl* node_ = nullptr;
    host::Block* block_ = nullptr;
};
