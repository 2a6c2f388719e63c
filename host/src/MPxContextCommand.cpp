/*
 * Default construction and destruction for the context command base.
 */
#include <maya/MPxContextCommand.h>

MPxContextCommand::MPxContextCommand() = default;
MPxContextCommand::~MPxContextCommand() = default;
