#pragma once
// Host stand-in: base class of plug-in transform nodes.
#include <maya/MPxNode.h>
#include <maya/MPxTransformationMatrix.h>

class MPxTransform : public MPxNode {
public:
    MPxTransform();
    ~MPxTransform() override;
};
