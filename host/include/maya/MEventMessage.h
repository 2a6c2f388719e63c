#pragma once
// Host stand-in: callbacks on named host events ("idle": each time the host goes idle).
#include <maya/MMessage.h>
#include <maya/MString.h>

class MEventMessage : public MMessage {
public:
    static MCallbackId addEventCallback(const MString& eventName, MMessage::MBasicFunction function,
                                        void* clientData = nullptr, MStatus* status = nullptr);
};
