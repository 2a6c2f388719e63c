#pragma once
// Host stand-in: what tests and tools see of the host beyond its API: the message log and
// the settable host state.
#include <maya/MGlobal.h>

#include <string>
#include <vector>

namespace host {

enum class MessageKind { Error, Warning, Info };

struct Message {
    MessageKind kind;
    std::string text;
};

// Messages shown through MGlobal::display*, oldest first.
std::vector<Message> messageLog();
void clearMessageLog();
// Whether display* also echo to standard error (on by default).
void setEchoMessages(bool echo);

void setMayaState(MGlobal::MMayaState state);

// Makes the next MThreadPool::init() fail (for tests of start-up failure handling).
void failNextThreadPoolInit(bool fail);

}  // namespace host
