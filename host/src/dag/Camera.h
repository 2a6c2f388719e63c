#pragma once
// Host stand-in, internal: camera shapes, the default cameras of every scene, and what the
// renderer needs of a camera: where it is and how it projects.
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <memory>
#include <string>

namespace host {

class NodeClass;

struct CameraAttributes {
    MObject focalLength;          // millimetres
    MObject orthographic;
    MObject orthographicWidth;    // centimetres
    MObject nearClipPlane;
    MObject farClipPlane;
    MObject horizontalFilmAperture;  // inches
    MObject verticalFilmAperture;
};
const CameraAttributes& cameraAttributes();

void registerCameraClass(const std::shared_ptr<NodeClass>& dagBase);
// Creates persp, top, front and side (each a transform with its camera shape), marked as
// default nodes; a scene reset calls it.
void createDefaultCameras();

// A camera as the renderer sees it.
struct CameraView {
    MObject shape;
    MObject transform;
    MMatrix world;    // the shape's world matrix (the camera looks down its -Z, up its +Y)
    bool orthographic = false;
    double focalLength = 35.0;
    double orthographicWidth = 30.0;
    double nearClip = 0.1;
    double farClip = 10000.0;
    double filmWidth = 1.41732;   // inches
    double filmHeight = 0.94488;

    // Half the extent of the view at distance 1 (perspective: tangents of the half
    // angles) or in world units (orthographic), for an image of the aspect (width / height):
    // the whole film gate shows, and the image's longer side shows more.
    void halfExtents(double aspect, double& halfWidth, double& halfHeight) const;
    // The film gate's half extents alone (what viewFit fills).
    void gateHalfExtents(double& halfWidth, double& halfHeight) const;
    MMatrix view() const { return world.inverse(); }
    MPoint position() const;
    MVector forward() const;  // unit, the world direction the camera looks in
};

// The camera named by its shape or by a transform that has a camera shape below it.
bool findCamera(const std::string& name, CameraView& camera, std::string* why = nullptr);

}  // namespace host
