#pragma once
// Host stand-in: DAG callbacks: a child removed from its parent anywhere in the scene.
#include <maya/MMessage.h>

class MDagPath;

class MDagMessage : public MMessage {
public:
    typedef void (*MMessageParentChildFunction)(MDagPath& child, MDagPath& parent, void* clientData);

    static MCallbackId addChildRemovedCallback(MMessageParentChildFunction function, void* clientData = nullptr,
                                               MStatus* status = nullptr);
};
