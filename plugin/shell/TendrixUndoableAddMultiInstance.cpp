#include "plugin/shell/TendrixUndoableAddMultiInstance.h"

#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <string>

const char* const TendrixUndoableAddMultiInstance::kCommandName = "TendrixUndoableAddMultiInstance";

namespace {

bool hasLogicalIndex(const MPlug& array, unsigned int logicalIndex)
{
    MIntArray indices;
    array.getExistingArrayAttributeIndices(indices);
    for (unsigned int i = 0; i < indices.length(); ++i)
        if (static_cast<unsigned int>(indices[i]) == logicalIndex) return true;
    return false;
}

// Whether the plug named by `name` exists now: every array element on its path is there.
// A name that does not resolve to a plug counts as missing.
bool plugExists(const MString& name)
{
    MSelectionList list;
    MPlug plug;
    if (!list.add(name) || !list.getPlug(0, plug) || plug.isNull()) return false;
    for (;;) {
        if (plug.isElement()) {
            const MPlug array = plug.array();
            if (!hasLogicalIndex(array, plug.logicalIndex())) return false;
            plug = array;
        }
        if (!plug.isChild()) return true;
        plug = plug.parent();
    }
}

}  // namespace

MString quotedCommandString(const MString& text)
{
    std::string quoted = "\"";
    for (const char* c = text.asChar(); *c; ++c) {
        switch (*c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default: quoted += *c; break;
        }
    }
    quoted += '"';
    return MString(quoted);
}

void* TendrixUndoableAddMultiInstance::creator() { return new TendrixUndoableAddMultiInstance(); }

MStatus TendrixUndoableAddMultiInstance::doIt(const MArgList& args)
{
    if (args.length() != 1) {
        displayError("Wrong number of arguments to TendrixUndoableAddMultiInstance");
        return MS::kFailure;
    }
    plug = args.asString(0);
    elementExisted = plugExists(plug);
    return redoIt();
}

MStatus TendrixUndoableAddMultiInstance::redoIt()
{
    // Querying the type of a missing element makes the host create it; the query's own
    // status and result do not matter here.
    MGlobal::executeCommand("getAttr -type " + quotedCommandString(plug), false, false);
    return MS::kSuccess;
}

MStatus TendrixUndoableAddMultiInstance::undoIt()
{
    if (!elementExisted) MGlobal::executeCommand("removeMultiInstance " + quotedCommandString(plug), false, false);
    return MS::kSuccess;
}

bool TendrixUndoableAddMultiInstance::isUndoable() const { return true; }

bool TendrixUndoableAddMultiInstance::hasSyntax() const { return false; }
