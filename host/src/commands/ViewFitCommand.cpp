// viewFit: moves a camera so that objects fill its view.
//   viewFit [-camera name] [-fitFactor f] [-allObjects] [object...]
// The host has no selection: the objects to frame are the command's objects (a transform
// stands for the shapes below it), everything drawn when none are given or with -allObjects.
// Without -camera a camera among the objects is the one fitted, persp otherwise.
#include "commands/Command.h"
#include "dag/Camera.h"

#include <host/Render.h>
#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

namespace {

const char* const kCameraFlag = "-cam";
const char* const kCameraFlagLong = "-camera";
const char* const kFitFactorFlag = "-f";
const char* const kFitFactorFlagLong = "-fitFactor";
const char* const kAllFlag = "-all";
const char* const kAllFlagLong = "-allObjects";

class ViewFitCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new ViewFitCommand(); }

    static MSyntax newSyntax()
    {
        MSyntax syntax;
        syntax.addFlag(kCameraFlag, kCameraFlagLong, MSyntax::kString);
        syntax.addFlag(kFitFactorFlag, kFitFactorFlagLong, MSyntax::kDouble);
        syntax.addFlag(kAllFlag, kAllFlagLong);
        syntax.setObjectType(MSyntax::kStringObjects);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override
    {
        MStatus status;
        const MArgDatabase db(syntax(), args, &status);
        if (!status) return fail(status.errorString().asChar());
        MString camera;
        if (db.isFlagSet(kCameraFlag)) db.getFlagArgument(kCameraFlag, 0, camera);
        double fitFactor = 1.0;
        if (db.isFlagSet(kFitFactorFlag)) db.getFlagArgument(kFitFactorFlag, 0, fitFactor);
        MStringArray named;
        db.getObjects(named);
        std::vector<std::string> objects;
        for (unsigned int i = 0; i < named.length(); ++i) {
            host::CameraView view;
            if (camera.length() == 0 && host::findCamera(named[i].str(), view)) {
                camera = named[i];
                continue;
            }
            objects.push_back(named[i].str());
        }
        if (db.isFlagSet(kAllFlag)) objects.clear();
        if (camera.length() == 0) camera = "persp";
        status = host::render::viewFit(camera.str(), objects, fitFactor);
        if (!status) return fail(status.errorString().asChar());
        return MS::kSuccess;
    }

private:
    static MStatus fail(const std::string& why)
    {
        const std::string text = "viewFit: " + why;
        MGlobal::displayError(MString(text));
        return MStatus(MS::kFailure, MString(text));
    }
};

// Built in with the host: registered when libhost loads.
const bool kRegistered =
    (host::registerBuiltinCommand("viewFit", {&ViewFitCommand::creator, &ViewFitCommand::newSyntax}), true);

}  // namespace
