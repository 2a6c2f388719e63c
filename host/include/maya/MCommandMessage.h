#pragma once
// Host stand-in: callbacks on commands: each command the host runs, before it runs, with the
// command's text.
#include <maya/MMessage.h>
#include <maya/MString.h>

class MCommandMessage : public MMessage {
public:
    static MCallbackId addCommandCallback(MMessage::MStringFunction function, void* clientData = nullptr,
                                          MStatus* status = nullptr);
};
