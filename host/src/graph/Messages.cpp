// Message callbacks: registration, removal and delivery. Callbacks run on the thread that
// changes the graph (the main thread). Delivery works on a snapshot of the ids, so a
// callback may remove itself or others; a callback removed meanwhile is skipped.
#include "graph/Graph.h"

#include <host/Scene.h>
#include <maya/MCommandMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MDagMessage.h>
#include <maya/MEventMessage.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

// Picks the registration group. deliver compares it before running the per-kind match, so one
// Callback struct serves all six groups.
enum class Kind { AttributeChanged, DirtyPlug, AboutToDelete, ChildRemoved, Event, Command };

// One registration. Only the function pointer that belongs to kind is set and the rest stay null.
// The node is held weakly, so a registration never keeps its node alive.
struct Callback {
    Kind kind;
    std::weak_ptr<host::NodeImpl> node;  // node callbacks: the node watched
    // Set only by addNodeCallback. watches and callbacksOnDestroyedNodes use it to tell node
    // callbacks from event, command and child callbacks.
    bool onNode = false;
    std::string event;
    MNodeMessage::MAttr2PlugFunction attributeChanged = nullptr;
    MNodeMessage::MNodePlugFunction dirtyPlug = nullptr;
    MNodeMessage::MNodeModifierFunction aboutToDelete = nullptr;
    MDagMessage::MMessageParentChildFunction childRemoved = nullptr;
    MMessage::MBasicFunction basic = nullptr;
    MMessage::MStringFunction command = nullptr;
    void* clientData = nullptr;
};

struct Callbacks {
    // An ordered map keyed by id. Ids grow with each registration, so deliver runs matching
    // callbacks in the order they were added.
    std::map<MCallbackId, Callback> live;
    // Starts at 1, so 0 can mean failure from the add functions and no running callback in
    // current.
    MCallbackId next = 1;
    // The id of the callback running now. It is saved and restored around each call, so a nested
    // delivery reports the inner id and the outer one comes back afterwards.
    MCallbackId current = 0;
};

Callbacks& callbacks()
{
    // Never destroyed: nodes and commands that outlive static destruction remove theirs.
    static Callbacks* c = new Callbacks;
    return *c;
}

MStatus setStatus(MStatus* status, MStatus value)
{
    if (status) *status = value;
    return value;
}

// Ids come from a counter that only grows, so a removed id is never handed out again and stays
// invalid for removeCallback.
MCallbackId add(Callback callback, MStatus* status)
{
    Callbacks& c = callbacks();
    MCallbackId id = c.next++;
    c.live.emplace(id, std::move(callback));
    setStatus(status, MS::kSuccess);
    return id;
}

// Fails with id 0 when the object is not a node or the node's user is unset;
// callbacksOnDestroyedNodes treats the same state as a destroyed node.
MCallbackId addNodeCallback(MObject& node, Callback callback, MStatus* status)
{
    std::shared_ptr<host::NodeImpl> n = host::nodeOf(node);
    if (!n || !n->user) {
        setStatus(status, MStatus(MS::kInvalidParameter, "not a node"));
        return 0;
    }
    callback.node = n;
    callback.onNode = true;
    return add(std::move(callback), status);
}

// Runs `call` for every live callback of the kind that `match` accepts.
template <class Match, class Call>
void deliver(Kind kind, Match match, Call call)
{
    // Collects the matching ids before calling anything, because a callback may add or erase map
    // entries, which would upset a live iteration.
    Callbacks& c = callbacks();
    std::vector<MCallbackId> ids;
    for (const auto& entry : c.live) {
        if (entry.second.kind == kind && match(entry.second)) ids.push_back(entry.first);
    }
    for (MCallbackId id : ids) {
        auto found = c.live.find(id);
        if (found == c.live.end()) continue;  // removed by an earlier callback
        // Copied out of the map, so the function pointer and client data stay usable even if the
        // call erases its own entry.
        Callback callback = found->second;
        MCallbackId previous = c.current;
        c.current = id;
        call(callback);
        c.current = previous;
    }
}

// True only for node callbacks whose watched node still exists and is this very node.
bool watches(const Callback& callback, const host::NodeImpl& node)
{
    return callback.onNode && callback.node.lock().get() == &node;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Registration.

MStatus MMessage::removeCallback(MCallbackId id)
{
    // erase returns how many entries it removed, so an unknown or already removed id gives
    // kInvalidParameter.
    return callbacks().live.erase(id) ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter, "no such callback");
}

// Keeps removing after a failure. The result is the last failure seen, or success if every id was
// removed.
MStatus MMessage::removeCallbacks(MCallbackIdArray& ids)
{
    MStatus result;
    for (unsigned int i = 0; i < ids.length(); ++i) {
        MStatus s = removeCallback(ids[i]);
        if (!s) result = s;
    }
    return result;
}

// Gives 0 when no delivery is running.
MCallbackId MMessage::currentCallbackId(MStatus* status)
{
    setStatus(status, MS::kSuccess);
    return callbacks().current;
}

MCallbackId MNodeMessage::addAttributeChangedCallback(MObject& node, MAttr2PlugFunction function, void* clientData,
                                                      MStatus* status)
{
    Callback c{};
    c.kind = Kind::AttributeChanged;
    c.attributeChanged = function;
    c.clientData = clientData;
    // A null function fails with id 0 before the node is even looked at; the same holds for the
    // other two node registrations.
    return function ? addNodeCallback(node, c, status) : (setStatus(status, MS::kInvalidParameter), 0);
}

MCallbackId MNodeMessage::addNodeDirtyPlugCallback(MObject& node, MNodePlugFunction function, void* clientData,
                                                   MStatus* status)
{
    Callback c{};
    c.kind = Kind::DirtyPlug;
    c.dirtyPlug = function;
    c.clientData = clientData;
    return function ? addNodeCallback(node, c, status) : (setStatus(status, MS::kInvalidParameter), 0);
}

MCallbackId MNodeMessage::addNodeAboutToDeleteCallback(MObject& node, MNodeModifierFunction function,
                                                       void* clientData, MStatus* status)
{
    Callback c{};
    c.kind = Kind::AboutToDelete;
    c.aboutToDelete = function;
    c.clientData = clientData;
    return function ? addNodeCallback(node, c, status) : (setStatus(status, MS::kInvalidParameter), 0);
}

// Not tied to a node: each registration hears every child removal.
MCallbackId MDagMessage::addChildRemovedCallback(MMessageParentChildFunction function, void* clientData,
                                                 MStatus* status)
{
    if (!function) {
        setStatus(status, MS::kInvalidParameter);
        return 0;
    }
    Callback c{};
    c.kind = Kind::ChildRemoved;
    c.childRemoved = function;
    c.clientData = clientData;
    return add(c, status);
}

MCallbackId MEventMessage::addEventCallback(const MString& eventName, MMessage::MBasicFunction function,
                                            void* clientData, MStatus* status)
{
    // Needs a function and a non-empty name; sendEvent matches the stored name exactly against the
    // event it sends.
    if (!function || eventName.length() == 0) {
        setStatus(status, MS::kInvalidParameter);
        return 0;
    }
    Callback c{};
    c.kind = Kind::Event;
    c.event = eventName.str();
    c.basic = function;
    c.clientData = clientData;
    return add(c, status);
}

MCallbackId MCommandMessage::addCommandCallback(MMessage::MStringFunction function, void* clientData,
                                                MStatus* status)
{
    if (!function) {
        setStatus(status, MS::kInvalidParameter);
        return 0;
    }
    Callback c{};
    c.kind = Kind::Command;
    c.command = function;
    c.clientData = clientData;
    return add(c, status);
}

// ---------------------------------------------------------------------------------------
// Delivery.

namespace host {

void sendAttributeChanged(NodeImpl& node, int message, const MPlug& plug, const MPlug& otherPlug)
{
    // The plugs are copied for each call because the callback takes them by non-const reference,
    // so a change made by one callback is not seen by the next.
    deliver(
        Kind::AttributeChanged, [&node](const Callback& c) { return watches(c, node); },
        [&](const Callback& c) {
            MPlug p = plug;
            MPlug other = otherPlug;
            c.attributeChanged(static_cast<MNodeMessage::AttributeMessage>(message), p, other, c.clientData);
        });
}

void sendDirtyPlug(NodeImpl& node, const MPlug& plug)
{
    deliver(
        Kind::DirtyPlug, [&node](const Callback& c) { return watches(c, node); },
        [&](const Callback& c) {
            // A fresh MObject for each call, for the same reason as the plug copies.
            MObject object = node.object();
            MPlug p = plug;
            c.dirtyPlug(object, p, c.clientData);
        });
}

void sendAboutToDelete(NodeImpl& node, MDGModifier& modifier)
{
    deliver(
        Kind::AboutToDelete, [&node](const Callback& c) { return watches(c, node); },
        [&](const Callback& c) {
            MObject object = node.object();
            c.aboutToDelete(object, modifier, c.clientData);
        });
}

void sendChildRemoved(MDagPath& child, MDagPath& parent)
{
    deliver(
        Kind::ChildRemoved, [](const Callback&) { return true; },
        [&](const Callback& c) { c.childRemoved(child, parent, c.clientData); });
}

void sendEvent(const std::string& event)
{
    deliver(
        Kind::Event, [&event](const Callback& c) { return c.event == event; },
        [](const Callback& c) { c.basic(c.clientData); });
}

// With no command callbacks, text is never called. With several, it is called once at the first
// callback and that same string is passed to all of them.
void sendCommand(const std::function<std::string()>& text)
{
    // The text is made only when a callback listens: commands run often.
    MString string;
    bool made = false;
    deliver(
        Kind::Command, [](const Callback&) { return true; },
        [&](const Callback& c) {
            if (!made) string = MString(text().c_str()), made = true;
            c.command(string, c.clientData);
        });
}

// Drops every registration at once; ids handed out earlier then fail in removeCallback, and the id
// counter keeps going.
void clearCallbacks() { callbacks().live.clear(); }

size_t liveCallbackCount() { return callbacks().live.size(); }

// Counts node callbacks whose node is gone or whose user is unset, i.e. registrations still live
// after their node was deleted.
size_t callbacksOnDestroyedNodes()
{
    size_t count = 0;
    for (const auto& entry : callbacks().live) {
        if (!entry.second.onNode) continue;
        std::shared_ptr<NodeImpl> node = entry.second.node.lock();
        if (!node || !node->user) ++count;
    }
    return count;
}

}  // namespace host
