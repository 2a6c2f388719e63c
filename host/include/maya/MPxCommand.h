#pragma once
// Host stand-in: base class of plug-in commands.
#include <maya/MStatus.h>

class MPxCommand {
public:
    MPxCommand();
    virtual ~MPxCommand();
};
