#pragma once
// Host stand-in: the function set a plug-in registers its types and commands with, from
// initializePlugin, and deregisters them with, from uninitializePlugin.
//
// Including this header defines the plug-in's MApiVersion symbol, which the host checks
// at load (define MNoVersionString first to leave it out).
#include <maya/MDrawRegistry.h>
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>
#include <maya/MTypeId.h>

#define MAYA_API_VERSION 20220000

// Declares a plug-in entry point: C linkage, exported from the plug-in library.
#ifndef PLUGIN_EXPORT
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifndef MNoVersionString
extern "C" __attribute__((weak, visibility("default"), used)) const char MApiVersion[] = "20220000";
#endif

typedef void* (*MCreatorFunction)();
typedef MStatus (*MInitializeFunction)();
typedef MSyntax (*MCreateSyntaxFunction)();
typedef MPxTransformationMatrix* (*MCreateXformMatrixFunction)();

class MFnPlugin {
public:
    MFnPlugin(const MObject& object, const char* vendor = "Unknown", const char* version = "Unknown",
              const char* requiredApiVersion = "Any", MStatus* ReturnStatus = nullptr);
    virtual ~MFnPlugin();

    MStatus registerData(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                         MPxData::Type type = MPxData::kData);
    MStatus deregisterData(const MTypeId& typeId);

    MStatus registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                         MInitializeFunction initFunction, MPxNode::Type type = MPxNode::kDependNode,
                         const MString* classification = nullptr);
    MStatus registerTransform(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                              MInitializeFunction initFunction, MCreateXformMatrixFunction xformCreatorFunction,
                              const MTypeId& xformId, const MString* classification = nullptr);
    MStatus deregisterNode(const MTypeId& typeId);

    MStatus registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction);
    MStatus deregisterContextCommand(const MString& commandName);

    MStatus registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                            MCreateSyntaxFunction createSyntaxFunction = nullptr);
    MStatus deregisterCommand(const MString& commandName);

    MString name() const;
    MString vendor() const;
    MString version() const;
    MString loadPath() const;

private:
    MObject plugin_;
};
