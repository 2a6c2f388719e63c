// Camera shapes and the default cameras every scene starts with.
#include "dag/Camera.h"

#include "dag/Dag.h"

#include <maya/MDataBlock.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include <cmath>

namespace host {

namespace {

// Film apertures are stored in inches and focal lengths in millimetres; this constant converts
// between them.
constexpr double kMillimetresPerInch = 25.4;
constexpr double kDegree = 3.14159265358979323846 / 180.0;
// The orthographic cameras sit this far out on their axis, beyond any scene of sensible size.
constexpr double kOrthographicDistance = 1000.1;

// The storage is a function-local static, so it exists before registerCameraClass fills it,
// whatever order files are loaded in.
CameraAttributes& cameraStorage()
{
    static CameraAttributes attributes;
    return attributes;
}

// A camera shape has nothing to compute beyond the DAG matrices.
class CameraShape : public MPxNode {
public:
    // A shape supplies no local matrix to dagCompute, so the camera shape's world matrix equals
    // its transform's. An MPxNode with no host node behind it fails.
    MStatus compute(const MPlug& plug, MDataBlock& block) override
    {
        NodeImpl* impl = implOf(this);
        if (!impl) return MS::kFailure;
        return dagCompute(*impl, plug, block);
    }
};

// Rotations are given in degrees and converted with kDegree when applied.
struct DefaultCamera {
    const char* name;
    double translate[3];
    double rotateDegrees[3];
    bool orthographic;
};

const DefaultCamera kDefaultCameras[] = {
    {"persp", {28.0, 21.0, 28.0}, {-27.938, 45.0, 0.0}, false},
    {"top", {0.0, kOrthographicDistance, 0.0}, {-90.0, 0.0, 0.0}, true},
    {"front", {0.0, 0.0, kOrthographicDistance}, {0.0, 0.0, 0.0}, true},
    {"side", {kOrthographicDistance, 0.0, 0.0}, {0.0, 90.0, 0.0}, true},
};

// The value is read through a plug, so a connected or computed attribute gives its current value.
double plugValue(const MObject& node, const MObject& attribute) { return MPlug(node, attribute).asDouble(); }

}  // namespace

const CameraAttributes& cameraAttributes() { return cameraStorage(); }

// The camera class inherits the DAG base attributes before adding its own. The film aperture
// defaults are in inches and the widths and clip planes are distances.
void registerCameraClass(const std::shared_ptr<NodeClass>& dagBase)
{
    auto camera = std::make_shared<NodeClass>();
    camera->typeName = "camera";
    camera->apiType = MFn::kCamera;
    camera->create = []() -> MPxNode* { return new CameraShape(); };
    camera->inheritFrom(*dagBase);
    {
        HostClassScope scope(camera.get());
        CameraAttributes& c = cameraStorage();
        c.focalLength = addNumber("focalLength", "fl", MFnNumericData::kDouble, 35.0);
        c.orthographic = addNumber("orthographic", "o", MFnNumericData::kBoolean, 0.0);
        c.orthographicWidth = addUnit("orthographicWidth", "ow", MFnUnitAttribute::kDistance, 30.0);
        c.nearClipPlane = addUnit("nearClipPlane", "ncp", MFnUnitAttribute::kDistance, 0.1);
        c.farClipPlane = addUnit("farClipPlane", "fcp", MFnUnitAttribute::kDistance, 10000.0);
        c.horizontalFilmAperture = addNumber("horizontalFilmAperture", "hfa", MFnNumericData::kDouble, 1.41732);
        c.verticalFilmAperture = addNumber("verticalFilmAperture", "vfa", MFnNumericData::kDouble, 0.94488);
    }
    registerHostClass(camera);
}

// The transform is marked as a default node before the shape is checked, so a transform whose
// shape could not be made stays marked. A transform that could not be made is skipped with nothing
// created.
void createDefaultCameras()
{
    for (const DefaultCamera& d : kDefaultCameras) {
        MStatus status;
        std::shared_ptr<NodeImpl> transform = createDagNode(findClass("transform"), d.name, nullptr, &status);
        if (!transform) continue;
        std::shared_ptr<NodeImpl> shape =
            createDagNode(findClass("camera"), std::string(d.name) + "Shape", transform.get(), &status);
        transform->isDefault = true;
        if (!shape) continue;
        shape->isDefault = true;
        MFnTransform fn(transform->object());
        // Translation is set in transform space, and orthographic cameras are placed out on their
        // axis at kOrthographicDistance.
        fn.setTranslation(MVector(d.translate[0], d.translate[1], d.translate[2]), MSpace::kTransform);
        fn.setRotation(MEulerRotation(d.rotateDegrees[0] * kDegree, d.rotateDegrees[1] * kDegree,
                                      d.rotateDegrees[2] * kDegree));
        MPlug(shape->object(), cameraAttributes().orthographic).setValue(d.orthographic);
    }
}

void CameraView::gateHalfExtents(double& halfWidth, double& halfHeight) const
{
    const double filmAspect = filmHeight > 0.0 ? filmWidth / filmHeight : 1.0;
    if (orthographic) {
        halfWidth = 0.5 * orthographicWidth;
        halfHeight = halfWidth / filmAspect;
    } else {
        halfWidth = 0.5 * filmWidth * kMillimetresPerInch / focalLength;
        halfHeight = 0.5 * filmHeight * kMillimetresPerInch / focalLength;
    }
}

// The gate is widened along one side to match the image aspect. With the default gate (0.514 by
// 0.343, aspect 1.5) and an image aspect of 16/9, 1.5 is less than 1.778, so the half width grows
// to 0.343 × 1.778 ≈ 0.610 and the half height is kept.
void CameraView::halfExtents(double aspect, double& halfWidth, double& halfHeight) const
{
    gateHalfExtents(halfWidth, halfHeight);
    if (halfWidth / halfHeight < aspect) {
        halfWidth = halfHeight * aspect;
    } else {
        halfHeight = halfWidth / aspect;
    }
}

// The translation row of the world matrix, as in the row-vector convention.
MPoint CameraView::position() const { return MPoint(world(3, 0), world(3, 1), world(3, 2)); }

// This is the negated third row of the world matrix, the camera's -Z axis in world space.
MVector CameraView::forward() const { return MVector(-world(2, 0), -world(2, 1), -world(2, 2)).normal(); }

// When a transform is named, its camera child is used; if there are several, the last child in
// order wins. The `why` text is only written on failure, and only when a pointer is given.
bool findCamera(const std::string& name, CameraView& camera, std::string* why)
{
    std::shared_ptr<NodeImpl> node = findNode(name);
    std::shared_ptr<NodeImpl> shape;
    if (node && node->cls->apiType == MFn::kCamera) {
        shape = node;
    } else if (node && isTransformNode(*node)) {
        for (const auto& child : dagChildren(*node))
            if (child->cls->apiType == MFn::kCamera) shape = child;
    }
    if (!shape) {
        if (why) *why = node ? "'" + name + "' is not a camera" : "no camera named '" + name + "'";
        return false;
    }
    const CameraAttributes& a = cameraAttributes();
    const MObject object = shape->object();
    camera.shape = object;
    std::shared_ptr<NodeImpl> parent = dagParent(*shape);
    camera.transform = parent ? parent->object() : MObject();
    // The world matrix is taken from the shape's path, so the transform's full chain of parents
    // counts.
    camera.world = MDagPath::getAPathTo(object).inclusiveMatrix();
    camera.orthographic = MPlug(object, a.orthographic).asBool();
    camera.focalLength = plugValue(object, a.focalLength);
    camera.orthographicWidth = plugValue(object, a.orthographicWidth);
    camera.nearClip = plugValue(object, a.nearClipPlane);
    camera.farClip = plugValue(object, a.farClipPlane);
    camera.filmWidth = plugValue(object, a.horizontalFilmAperture);
    camera.filmHeight = plugValue(object, a.verticalFilmAperture);
    // Every divisor used by gateHalfExtents and halfExtents is checked to be positive here. A far
    // plane at or before the near plane is refused too.
    const bool usable = camera.focalLength > 0.0 && camera.orthographicWidth > 0.0 && camera.filmWidth > 0.0 &&
                        camera.filmHeight > 0.0 && camera.nearClip > 0.0 && camera.farClip > camera.nearClip;
    if (!usable) {
        if (why) *why = "camera '" + name + "' has a focal length, film, width or clipping range it cannot view with";
        return false;
    }
    return true;
}

}  // namespace host
