// The Tendrix example: one edit from the joints to the mesh. A chain of three joints drives a
// bind and a current spline, a deform field around each and a deformer on a cylinder around
// the chain. The example binds the cylinder, poses the chain in a few steps and writes the
// deformed cylinder of each step as an OBJ file, and a picture of it with the rig drawn over
// it as a PNG file beside it.
//   tendrix_example [output folder] [picture for the README]
#include "examples/RoadScene.h"

#include <host/Session.h>
#include <maya/MGlobal.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const double kDegree = 3.14159265358979323846 / 180.0;
const int kPictureWidth = 640;
const int kPictureHeight = 480;
// The README's picture: a small one of this pose.
const char* const kReadmeStep = "elbow_90";
const int kReadmeWidth = 400;
const int kReadmeHeight = 300;

struct Step {
    const char* name;
    double elbowDegrees;      // the middle joint's turn about Z
    double shoulderDegrees;   // the first joint's turn about Z
    MVector socketTranslation;  // the whole chain's place
};

// The mesh in world space (the shape sits below its transform) with its polygons. Written
// beside the target and renamed over it, so a failed write never leaves half a file.
bool writeObj(const std::filesystem::path& path, const road::Scene& scene)
{
    std::filesystem::path temporary = path;
    temporary += ".part";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) {
        std::perror(temporary.c_str());
        return false;
    }
    MFnMesh mesh(scene.mesh);
    MPointArray points;
    mesh.getPoints(points, MSpace::kWorld);
    std::fprintf(f, "# Tendrix example: the cylinder as the deformer leaves it\n");
    for (unsigned int i = 0; i < points.length(); ++i)
        std::fprintf(f, "v %.6f %.6f %.6f\n", points[i].x, points[i].y, points[i].z);
    for (int p = 0; p < mesh.numPolygons(); ++p) {
        MIntArray vertices;
        mesh.getPolygonVertices(p, vertices);
        std::fprintf(f, "f");
        for (unsigned int k = 0; k < vertices.length(); ++k) std::fprintf(f, " %d", vertices[k] + 1);
        std::fprintf(f, "\n");
    }
    const bool written = std::ferror(f) == 0 && std::fflush(f) == 0;
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The persp camera framing the arm and its rig, then one frame of it.
bool writePicture(const std::filesystem::path& path, int width, int height)
{
    const std::string command = "viewFit -camera persp; playblast -camera persp -format image -compression png"
                                " -viewer false -showOrnaments false -percent 100 -widthHeight " +
                                std::to_string(width) + " " + std::to_string(height) + " -completeFilename \"" +
                                path.string() + "\"";
    if (MGlobal::executeCommand(command.c_str())) return true;
    std::fprintf(stderr, "Could not write the picture %s.\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path outDir = argc > 1 ? argv[1] : "example-output";
    std::filesystem::create_directories(outDir);

    // A host with a viewport, so that the rig's shapes draw.
    host::Session session(MGlobal::kInteractive);
    road::Scene scene;
    if (!road::registerTypes("tendrixExample") || !road::registerDrawTypes("tendrixExampleDrawing") ||
        !road::buildScene(&scene, 24, 60) || !road::addRigShapes(scene)) {
        std::fprintf(stderr, "Could not build the example scene.\n");
        return 1;
    }

    const Step steps[] = {
        {"bind_pose", 0.0, 0.0, MVector(0, 0, 0)},
        {"elbow_30", 30.0, 0.0, MVector(0, 0, 0)},
        {"elbow_60", 60.0, 0.0, MVector(0, 0, 0)},
        {"elbow_90", 90.0, 0.0, MVector(0, 0, 0)},
        {"elbow_90_shoulder_-45_moved", 90.0, -45.0, MVector(0, 2, 1)},
    };
    int index = 0;
    for (const Step& step : steps) {
        MStatus status = scene.pose(1, step.elbowDegrees * kDegree);
        if (status) status = scene.pose(0, step.shoulderDegrees * kDegree);
        if (status) status = MFnTransform(scene.socket).setTranslation(step.socketTranslation, MSpace::kTransform);
        if (!status) {
            std::fprintf(stderr, "Could not pose the chain for %s.\n", step.name);
            return 1;
        }
        const std::filesystem::path obj = outDir / ("limb_" + std::to_string(index++) + "_" + step.name + ".obj");
        if (!writeObj(obj, scene)) return 1;
        std::printf("Wrote %s\n", obj.c_str());
        std::filesystem::path png = obj;
        png.replace_extension(".png");
        if (!writePicture(png, kPictureWidth, kPictureHeight)) return 1;
        std::printf("Wrote %s\n", png.c_str());
        if (argc > 2 && std::string(step.name) == kReadmeStep && !writePicture(argv[2], kReadmeWidth, kReadmeHeight))
            return 1;
    }
    for (const host::Message& m : host::messageLog()) {
        if (m.kind == host::MessageKind::Error) {
            std::fprintf(stderr, "The scene reported an error: %s\n", m.text.c_str());
            return 1;
        }
    }
    std::printf("Deformed a %u-vertex cylinder around a three-joint chain in %d poses; the OBJ and PNG files are in %s\n",
                MFnMesh(scene.mesh).numVertices(), index, outDir.c_str());
    return 0;
}
