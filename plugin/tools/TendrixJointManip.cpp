/*
 * Supplies the creator of the joint tool's manipulator container. It runs the package's Python
 * createManipContainer() and turns the address text it answers into the object handed to the host.
 * On any error it falls back to an empty host container.
 */
#include "plugin/tools/TendrixJointManip.h"

#include <maya/MGlobal.h>
#include <maya/MPxManipContainer.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <cstdio>

namespace TendrixJointManip {

const char* const typeName = "TendrixJointManip";
const MTypeId id(0x111B6A, 1);

namespace {

const char* const kCreateCommand =
    "import Tendrixlib.nodes.TendrixJointTool; Tendrixlib.nodes.TendrixJointTool.createManipContainer()";
const char* const kInstallError =
    "Failed to create joint manipulators. Please make sure your copy of Tendrix is installed correctly.";

}  // namespace

void* parseContainerAddress(const char* text)
{
    if (!text) return nullptr;
    void* address = nullptr;
    // %n records how many characters the address used, e.g. 6 for "0x1a2b", so text[6] must be the
    // end; "0x1a2b ok" or an empty string gives null.
    int consumed = 0;
    // Only a whole address is taken: trailing text means Python answered something else.
    if (std::sscanf(text, "%p%n", &address, &consumed) != 1 || text[consumed] != '\0') return nullptr;
    return address;
}

void* creator()
{
    MStatus status;
    // Run without echo and without an undo entry, so making the container leaves nothing to undo.
    const MString result = MGlobal::executePythonCommandStringResult(kCreateCommand, false, false, &status);
    if (!status) {
        MGlobal::displayInfo(MString("Error creating TendrixJointManip in Python. Error code: ") +
                             static_cast<int>(status.statusCode()) + " (" + status.errorString() + ")");
        MGlobal::displayError(kInstallError);
        return new MPxManipContainer();
    }
    void* container = parseContainerAddress(result.asChar());
    if (container) return container;
    MGlobal::displayInfo(MString("Error parsing result of Python createManipContainer(): ") + result);
    MGlobal::displayError(kInstallError);
    return new MPxManipContainer();
}

}  // namespace TendrixJointManip
