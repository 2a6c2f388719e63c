// playblast: draws one frame of the scene from a camera and writes it as a PNG image.
//   playblast [-frame f] [-format image] [-compression png] -completeFilename path
//             [-widthHeight w h] [-percent p] [-camera name] [-viewer bool] [-showOrnaments bool]
// The result is the file written. The host has no time line: -frame is checked and the scene
// is drawn as it stands. There is no viewer to show the image in.
#include "commands/Command.h"

#include <host/Render.h>
#include <maya/MArgDatabase.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>
#include <maya/MSyntax.h>

#include <algorithm>
#include <cmath>

namespace {

// Values are read back by the short names; MArgDatabase matches either form.
const char* const kFrameFlag = "-f";
const char* const kFrameFlagLong = "-frame";
const char* const kFormatFlag = "-fmt";
const char* const kFormatFlagLong = "-format";
const char* const kCompressionFlag = "-c";
const char* const kCompressionFlagLong = "-compression";
const char* const kFilenameFlag = "-cf";
const char* const kFilenameFlagLong = "-completeFilename";
const char* const kSizeFlag = "-wh";
const char* const kSizeFlagLong = "-widthHeight";
const char* const kPercentFlag = "-p";
const char* const kPercentFlagLong = "-percent";
const char* const kCameraFlag = "-cam";
const char* const kCameraFlagLong = "-camera";
const char* const kViewerFlag = "-v";
const char* const kViewerFlagLong = "-viewer";
const char* const kOrnamentsFlag = "-orn";
const char* const kOrnamentsFlagLong = "-showOrnaments";

const char* const kImageFormat = "image";
const char* const kPngCompression = "png";
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr int kFullPercent = 100;

class PlayblastCommand : public MPxCommand {
public:
    static MPxCommand* creator() { return new PlayblastCommand(); }

    static MSyntax newSyntax()
    {
        // MArgDatabase checks each value's type against these declarations, for example a
        // non-integer -widthHeight.
        MSyntax syntax;
        syntax.addFlag(kFrameFlag, kFrameFlagLong, MSyntax::kDouble);
        syntax.addFlag(kFormatFlag, kFormatFlagLong, MSyntax::kString);
        syntax.addFlag(kCompressionFlag, kCompressionFlagLong, MSyntax::kString);
        syntax.addFlag(kFilenameFlag, kFilenameFlagLong, MSyntax::kString);
        syntax.addFlag(kSizeFlag, kSizeFlagLong, MSyntax::kLong, MSyntax::kLong);
        syntax.addFlag(kPercentFlag, kPercentFlagLong, MSyntax::kLong);
        syntax.addFlag(kCameraFlag, kCameraFlagLong, MSyntax::kString);
        syntax.addFlag(kViewerFlag, kViewerFlagLong, MSyntax::kBoolean);
        syntax.addFlag(kOrnamentsFlag, kOrnamentsFlagLong, MSyntax::kBoolean);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override
    {
        MStatus status;
        const MArgDatabase db(syntax(), args, &status);
        // A parse failure is reported with the playblast prefix and returns kFailure.
        if (!status) return fail(status.errorString().asChar());

        // The defaults are image, png and the persp camera. The file name has no default and must
        // be given.
        MString format(kImageFormat), compression(kPngCompression), filename, camera("persp");
        if (db.isFlagSet(kFormatFlag)) db.getFlagArgument(kFormatFlag, 0, format);
        if (db.isFlagSet(kCompressionFlag)) db.getFlagArgument(kCompressionFlag, 0, compression);
        if (db.isFlagSet(kFilenameFlag)) db.getFlagArgument(kFilenameFlag, 0, filename);
        if (db.isFlagSet(kCameraFlag)) db.getFlagArgument(kCameraFlag, 0, camera);
        // Only format image with compression png can be written.
        if (format != kImageFormat) return fail("format '" + format.str() + "' is not supported; use image");
        if (compression != kPngCompression)
            return fail("compression '" + compression.str() + "' is not supported; use png");
        if (filename.length() == 0) return fail("no file name given: use -completeFilename");

        int width = kDefaultWidth, height = kDefaultHeight, percent = kFullPercent;
        if (db.isFlagSet(kSizeFlag)) {
            // -widthHeight sets both sides together.
            db.getFlagArgument(kSizeFlag, 0, width);
            db.getFlagArgument(kSizeFlag, 1, height);
        }
        if (db.isFlagSet(kPercentFlag)) db.getFlagArgument(kPercentFlag, 0, percent);
        // Sides are checked before scaling, so the percent can make the rendered size smaller than
        // kMinImageSide.
        if (!validSide(width) || !validSide(height))
            return fail("the image must be " + std::to_string(host::render::kMinImageSide) + " to " +
                        std::to_string(host::render::kMaxImageSide) + " pixels on a side, not " +
                        std::to_string(width) + " x " + std::to_string(height));
        // Percent can only shrink the image, never enlarge it.
        if (percent < 1 || percent > kFullPercent) return fail("the percent must be 1 to 100, not " + std::to_string(percent));

        bool viewer = false;
        if (db.isFlagSet(kViewerFlag)) db.getFlagArgument(kViewerFlag, 0, viewer);
        // -viewer true only warns; the file is still written.
        if (viewer) MGlobal::displayWarning("playblast: this host has no viewer; the image is only written");

        host::render::FrameOptions options;
        // Each side is scaled by the percent: 640 at 50 gives 320, and 641 at 50 gives 320.5,
        // rounded to 321.
        options.width = scaled(width, percent);
        options.height = scaled(height, percent);
        options.camera = camera.str();
        host::render::Image image;
        status = host::render::renderFrame(options, image);
        // The PNG is written only if rendering succeeded, and either failure is reported the same
        // way.
        if (status) status = host::render::writePng(image, filename.str());
        if (!status) return fail(status.errorString().asChar());
        // The result is the file name as given.
        setResult(filename);
        return MS::kSuccess;
    }

private:
    static bool validSide(int side) { return side >= host::render::kMinImageSide && side <= host::render::kMaxImageSide; }

    static int scaled(int side, int percent)
    {
        // lround rounds halves away from zero. The max keeps a side at least 1: 1 at 1% is 0.01,
        // rounds to 0 and becomes 1.
        return std::max(1, static_cast<int>(std::lround(side * static_cast<double>(percent) / kFullPercent)));
    }

    static MStatus fail(const std::string& why)
    {
        // The same text is shown and returned in the status, so callers reading the status see the
        // prefix too.
        const std::string text = "playblast: " + why;
        MGlobal::displayError(MString(text));
        return MStatus(MS::kFailure, MString(text));
    }
};

// Built in with the host: registered when libhost loads.
const bool kRegistered =
    (host::registerBuiltinCommand("playblast", {&PlayblastCommand::creator, &PlayblastCommand::newSyntax}), true);

}  // namespace
