#pragma once
// Host stand-in: base class of the commands that create a plug-in tool context.
#include <maya/MStatus.h>

class MPxContextCommand {
public:
    MPxContextCommand();
    virtual ~MPxContextCommand();
};
