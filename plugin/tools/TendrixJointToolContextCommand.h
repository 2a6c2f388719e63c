#pragma once
// TendrixJointCtx: makes joint tool contexts and carries the tool's five settings.
//   TendrixJointCtx [-boneAxis (-ba) string] [-holdChildJoints (-hcj) bool]
//                   [-defaultJointRadius (-djr) double] [-defaultJointChainRadius (-dcr) double]
//                   [-showInstructions (-si) bool]
// An edit stores each given setting and tells the tool's Python side, in that flag order;
// a query answers the first flag asked, in that order.
#include "plugin/tools/TendrixJointToolContext.h"

#include <maya/MPxContextCommand.h>
#include <maya/MString.h>

class TendrixJointToolContextCommand : public MPxContextCommand {
public:
    static const char* const kCommandName;

    static void* creator();

    TendrixJointToolContextCommand();
    ~TendrixJointToolContextCommand() override;

    MStatus doEditFlags() override;
    MStatus doQueryFlags() override;
    MPxContext* makeObj() override;
    MStatus appendSyntax() override;

private:
    // The context made last, or null; the host owns it. Null again once it is gone.
    TendrixJointToolContext* currentContext() const;

    TendrixJointToolContext* context = nullptr;
    MString boneAxis = "x";
    bool holdChildJoints = true;
    double defaultJointRadius = 0.5;
    double defaultJointChainRadius = 1.0;
    bool showInstructions = true;
};
