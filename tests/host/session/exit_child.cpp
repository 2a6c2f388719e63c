// A child process for the session exit test: starts a session, leaves nodes, a deletion, a
// set and an undone creation on the undo and redo queues, and returns from main without
// stopping the session. Exit status 0 when all of that ran and the exit was clean.
#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MFnPlugin.h>
#include <maya/MNodeMessage.h>
#include <maya/MPxNode.h>

namespace {

// Listens to its own deletion while it lives, as plug-in nodes do; the listener goes with it.
class ListeningNode : public MPxNode {
public:
    static void* creator() { return new ListeningNode(); }
    static MStatus initialize() { return MS::kSuccess; }
    void postConstructor() override
    {
        MObject self = thisMObject();
        id_ = MNodeMessage::addNodeAboutToDeleteCallback(self, [](MObject&, MDGModifier&, void*) {});
    }
    ~ListeningNode() override { MMessage::removeCallback(id_); }

private:
    MCallbackId id_ = 0;
};

}  // namespace

int main()
{
    host::startSession();
    MFnPlugin plugin(host::pluginObject("exittest"));
    if (!plugin.registerNode("ListeningNode", MTypeId(0x7f0e1, 1), ListeningNode::creator, ListeningNode::initialize)) {
        return 3;
    }
    const char* lines[] = {"createNode ListeningNode -n gone", "delete gone", "createNode ListeningNode -n kept",
                           "createNode transform -n moved", "setAttr moved.tx 2", "createNode ListeningNode -n undone",
                           "undo"};
    for (const char* line : lines) {
        if (!host::runCommand(line)) return 4;
    }
    if (host::undoQueueLength() == 0 || host::redoQueueLength() == 0) return 5;
    return 0;
}
