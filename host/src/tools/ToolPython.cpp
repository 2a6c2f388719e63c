// The part of the host's Python face that tools need: Python (through ctypes, see
// python/maya/OpenMayaMPx.py) makes manipulator containers that it then hands to the host
// by address.
#include "graph/Graph.h"

#include <maya/MPxManipContainer.h>

#define HOST_PYTHON_FACE extern "C" __attribute__((visibility("default")))

HOST_PYTHON_FACE void* hostpyNewManipContainer() { return static_cast<MPxNode*>(new MPxManipContainer()); }

// Deletes a container that Python made and never handed over; anything else is left alone.
HOST_PYTHON_FACE void hostpyDeleteManipContainer(void* address)
{
    if (!address || !host::isUnboundNode(address)) return;
    delete static_cast<MPxNode*>(address);
}
