#pragma once
// TendrixJointManip: the joint tool's manipulator container type. The plug-in defines no
// class for it: the package's Python side makes the container object, and the creator
// hands it to the host.
#include <maya/MTypeId.h>

namespace TendrixJointManip {

extern const char* const typeName;
extern const MTypeId id;

// Asks Python's createManipContainer() for the container; on any failure reports it and
// returns an empty host container, so that the node is still made.
void* creator();

// Reads the address of Python's container from its text: hexadecimal digits, optionally
// after "0x", and nothing else. Null when the text is anything else or the address is null.
void* parseContainerAddress(const char* text);

}  // namespace TendrixJointManip
