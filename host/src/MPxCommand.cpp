/*
 * Default construction and destruction for the command base class.
 */
#include <maya/MPxCommand.h>

MPxCommand::MPxCommand() = default;
MPxCommand::~MPxCommand() = default;
