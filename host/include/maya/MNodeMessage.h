/*
 * Registers callbacks on a single node: each add function ties a plain function pointer and an
 * opaque clientData pointer to one node and returns an MCallbackId. That id is what the inherited
 * removeCallback or removeCallbacks take to stop the calls. The three kinds differ only in what
 * the callback receives: attribute changes pass a message and two plugs, dirty-plug calls pass the
 * node and the plug, and deletion calls pass the node and a DG modifier.
 */
#pragma once
// Host stand-in: callbacks on one node: attribute changes (set, connections made and
// broken, array elements added and removed), dirtied plugs and the node's deletion.
#include <maya/MMessage.h>
#include <maya/MObject.h>

class MDGModifier;
class MPlug;

class MNodeMessage : public MMessage {
public:
    // Each enumerator is a distinct single bit below kLast, so a received message can be tested
    // against any one flag with a bitwise and.
    enum AttributeMessage {
        kConnectionMade = 0x01,
        kConnectionBroken = 0x02,
        kAttributeEval = 0x04,
        kAttributeSet = 0x08,
        kAttributeLocked = 0x10,
        kAttributeUnlocked = 0x20,
        kAttributeAdded = 0x40,
        kAttributeRemoved = 0x80,
        kAttributeRenamed = 0x100,
        kAttributeKeyable = 0x200,
        kAttributeUnkeyable = 0x400,
        kIncomingDirection = 0x800,
        kAttributeArrayAdded = 0x1000,
        kAttributeArrayRemoved = 0x2000,
        kOtherPlugSet = 0x4000,
        kLast = 0x8000
    };

    // Plain function pointers rather than functors, so any state the callback needs has to travel
    // through the clientData pointer given at registration.
    typedef void (*MAttr2PlugFunction)(AttributeMessage msg, MPlug& plug, MPlug& otherPlug, void* clientData);
    typedef void (*MNodePlugFunction)(MObject& node, MPlug& plug, void* clientData);
    typedef void (*MNodeModifierFunction)(MObject& node, MDGModifier& modifier, void* clientData);

    static MCallbackId addAttributeChangedCallback(MObject& node, MAttr2PlugFunction function,
                                                   void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addNodeDirtyPlugCallback(MObject& node, MNodePlugFunction function,
                                                void* clientData = nullptr, MStatus* status = nullptr);
    static MCallbackId addNodeAboutToDeleteCallback(MObject& node, MNodeModifierFunction function,
                                                    void* clientData = nullptr, MStatus* status = nullptr);
};
