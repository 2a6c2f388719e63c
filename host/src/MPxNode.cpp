/*
 * Default construction and destruction for the node base class.
 */
#include <maya/MPxNode.h>

MPxNode::MPxNode() = default;
MPxNode::~MPxNode() = default;
