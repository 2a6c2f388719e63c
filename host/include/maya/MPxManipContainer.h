#pragma once
// Host stand-in: base class of plug-in manipulator containers. Their node types register
// with the host's own initialize function.
#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class MPxManipContainer : public MPxNode {
public:
    MPxManipContainer();
    ~MPxManipContainer() override;

    static MStatus initialize();

    // Creates a manipulator node of the registered manipulator-container type `manipName`;
    // `manipObject` receives the node. Null when the type is unknown, of another kind, or
    // its creator made no container.
    static MPxManipContainer* newManipulator(const MString& manipName, MObject& manipObject,
                                             MStatus* ReturnStatus = nullptr);
};
