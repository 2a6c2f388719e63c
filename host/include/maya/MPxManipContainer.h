#pragma once
// Host stand-in: base class of plug-in manipulator containers. Their node types register
// with the host's own initialize function.
#include <maya/MPxNode.h>

class MPxManipContainer : public MPxNode {
public:
    MPxManipContainer();
    ~MPxManipContainer() override;

    static MStatus initialize();
};
