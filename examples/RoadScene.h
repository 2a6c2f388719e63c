#pragma once
// A small rig built through the host, the way a user builds one: a chain of three joints (plain
// transforms below a socket transform that places the whole chain) drives a bind spline and a
// current spline, each spline a deform field (the bind
// field in bind mode, the current field laid out like it), and both fields make influence 0
// of a deformer on a cylinder around the chain. Used by the example and by the tests that
// follow one edit from a joint to the mesh.
#include "deform/field/TendrixDeformField.h"
#include "deform/field/TendrixDeformFieldData.h"
#include "deform/deformer/TendrixDeformer.h"
#include "plugin/drawing/TendrixBoneShape.h"
#include "plugin/drawing/TendrixBoneShapeSubSceneOverride.h"
#include "plugin/drawing/TendrixJointShape.h"
#include "plugin/drawing/TendrixJointShapeSubSceneOverride.h"
#include "plugin/drawing/TendrixJointSocketShape.h"
#include "plugin/drawing/TendrixJointSocketShapeSubSceneOverride.h"
#include "plugin/drawing/ViewportResources.h"
#include "plugin/rig/TendrixSpline.h"
#include "plugin/rig/TendrixSplineData.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MDGModifier.h>
#include <maya/MDrawRegistry.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MVector.h>

#include <string>

namespace road {

const int kJoints = 3;
const double kBoneLength = 5.0;
const double kJointRadius[kJoints] = {0.5, 1.0, 0.5};
const double kMeshRadius = 1.0;

// Registers the data types and nodes of the rig under a plug-in object of that name.
inline MStatus registerTypes(const std::string& pluginName)
{
    MFnPlugin plugin(host::pluginObject(pluginName));
    MStatus status =
        plugin.registerData(TendrixSplineData::typeName, TendrixSplineData::id, TendrixSplineData::creator);
    if (status)
        status = plugin.registerData(TendrixDeformFieldData::typeName, TendrixDeformFieldData::id,
                                     TendrixDeformFieldData::creator);
    if (status)
        status = plugin.registerNode(TendrixSpline::typeName, TendrixSpline::id, TendrixSpline::creator,
                                     TendrixSpline::initialize);
    if (status)
        status = plugin.registerNode(TendrixDeformField::typeName, TendrixDeformField::id, TendrixDeformField::creator,
                                     TendrixDeformField::initialize);
    if (status)
        status = plugin.registerNode(TendrixDeformer::typeName, TendrixDeformer::id, TendrixDeformer::creator,
                                     TendrixDeformer::initialize, MPxNode::kDeformerNode);
    return status;
}

inline MObject nodeNamed(const std::string& name)
{
    MSelectionList list;
    MObject found;
    if (list.add(name.c_str()) && list.getDependNode(0, found)) return found;
    return MObject();
}

inline MStatus connect(const MPlug& source, const MPlug& destination)
{
    MDGModifier modifier;
    MStatus status = modifier.connect(source, destination);
    return status ? modifier.doIt() : status;
}

inline MStatus disconnect(const MPlug& source, const MPlug& destination)
{
    MDGModifier modifier;
    MStatus status = modifier.disconnect(source, destination);
    return status ? modifier.doIt() : status;
}

inline MPlug worldMatrixPlug(const MObject& transform)
{
    return MFnDependencyNode(transform).findPlug("worldMatrix").elementByLogicalIndex(0);
}

inline MPlug cvPlug(const MObject& spline, int index, const MObject& child)
{
    return MPlug(spline, TendrixSpline::cvs).elementByLogicalIndex(static_cast<unsigned int>(index)).child(child);
}

inline MPlug influencePlug(const MObject& deformer, int index, const MObject& child)
{
    const MPlug element =
        MPlug(deformer, TendrixDeformer::influences).elementByLogicalIndex(static_cast<unsigned int>(index));
    return element.child(child);
}

struct Scene {
    MObject socket;           // the transform above the chain
    MObject joints[kJoints];  // transforms, each the child of the one before
    MObject bindSpline, currentSpline;
    MObject bindField, currentField;
    MObject meshTransform, mesh;
    MObject deformer;

    // The mesh's points as the deformer leaves them (object space).
    MPointArray points() const
    {
        MPointArray p;
        MFnMesh(mesh).getPoints(p);
        return p;
    }

    // The points the deformer takes in (object space).
    MPointArray inputPoints() const
    {
        MPointArray p;
        const MPlug input = MPlug(deformer, MPxGeometryFilter::input).elementByLogicalIndex(0);
        MFnMesh(input.child(MPxGeometryFilter::inputGeom).asMObject()).getPoints(p);
        return p;
    }

    // Turns joint `index` about Z (radians) and sets its translation.
    MStatus pose(int index, double angleZ, const MVector& translation = MVector(0, 0, 0)) const
    {
        MFnTransform fn(joints[index]);
        MStatus status = fn.setRotation(MEulerRotation(0.0, 0.0, angleZ));
        const MVector rest = index == 0 ? MVector(0, 0, 0) : MVector(kBoneLength, 0, 0);
        return status ? fn.setTranslation(rest + translation, MSpace::kTransform) : status;
    }

    // Takes the chain's current pose as the bind pose: the bind spline's CVs follow the
    // joints for a moment, then keep what they took.
    MStatus bindToCurrentPose() const
    {
        MStatus status;
        const MPlug socketPlug(bindSpline, TendrixSpline::jointSocketWorldMatrix);
        for (int i = 0; i < kJoints && status; ++i)
            status = connect(worldMatrixPlug(joints[i]), cvPlug(bindSpline, i, TendrixSpline::cvMatrix));
        if (status) status = connect(worldMatrixPlug(socket), socketPlug);
        for (int i = 0; i < kJoints && status; ++i)
            status = disconnect(worldMatrixPlug(joints[i]), cvPlug(bindSpline, i, TendrixSpline::cvMatrix));
        return status ? disconnect(worldMatrixPlug(socket), socketPlug) : status;
    }
};

// A spline of the chain's joints; a following spline takes their world matrices (and the
// socket's) through connections.
inline MStatus createSpline(MObject& spline, const char* name, const Scene& scene, bool follow)
{
    MStatus status;
    spline = MFnDependencyNode().create(TendrixSpline::typeName, name, &status);
    for (int i = 0; i < kJoints && status; ++i) {
        status = cvPlug(spline, i, TendrixSpline::cvRadius).setValue(kJointRadius[i]);
        if (status) status = cvPlug(spline, i, TendrixSpline::cvIsJoint).setValue(true);
        if (status && follow)
            status = connect(worldMatrixPlug(scene.joints[i]), cvPlug(spline, i, TendrixSpline::cvMatrix));
    }
    if (status && follow)
        status = connect(worldMatrixPlug(scene.socket), MPlug(spline, TendrixSpline::jointSocketWorldMatrix));
    return status;
}

// The chain along +X from the origin, its splines and fields, a cylinder of `around` x
// `rings` faces around it, and the deformer, bound in the straight pose.
inline MStatus buildScene(Scene* scene, int around = 16, int rings = 40)
{
    MStatus status;
    scene->socket = MFnDagNode().create("transform", "chainSocket", MObject::kNullObj, &status);
    MObject parent = scene->socket;
    const char* names[kJoints] = {"joint1", "joint2", "joint3"};
    for (int i = 0; i < kJoints && status; ++i) {
        MFnDagNode fn;
        scene->joints[i] = fn.create("transform", names[i], parent, &status);
        parent = scene->joints[i];
        if (status) status = scene->pose(i, 0.0);
    }
    if (status) status = createSpline(scene->bindSpline, "bindSpline", *scene, false);
    if (status) status = createSpline(scene->currentSpline, "currentSpline", *scene, true);
    if (status) status = scene->bindToCurrentPose();

    if (status) scene->bindField = MFnDependencyNode().create(TendrixDeformField::typeName, "bindField", &status);
    if (status) scene->currentField = MFnDependencyNode().create(TendrixDeformField::typeName, "currentField", &status);
    if (status) status = MPlug(scene->bindField, TendrixDeformField::isBind).setValue(true);
    if (status)
        status = connect(MPlug(scene->bindSpline, TendrixSpline::splineOut),
                         MPlug(scene->bindField, TendrixDeformField::splineIn));
    if (status)
        status = connect(MPlug(scene->currentSpline, TendrixSpline::splineOut),
                         MPlug(scene->currentField, TendrixDeformField::splineIn));
    if (status)
        status = connect(MPlug(scene->bindField, TendrixDeformField::bindDataOut),
                         MPlug(scene->currentField, TendrixDeformField::bindData));

    const double length = kBoneLength * (kJoints - 1);
    if (status)
        status = host::runCommand("polyCylinder -n limb -ax 1 0 0 -r " + std::to_string(kMeshRadius) + " -h " +
                                  std::to_string(length) + " -sx " + std::to_string(around) + " -sy " +
                                  std::to_string(rings) + "; setAttr limb.translateX " + std::to_string(length / 2));
    if (status) {
        scene->meshTransform = nodeNamed("limb");
        scene->mesh = MFnDagNode(scene->meshTransform).child(0);
        status = host::runCommand("deformer -type TendrixDeformer -n limbDeformer limb");
    }
    if (status) {
        scene->deformer = nodeNamed("limbDeformer");
        status = connect(MPlug(scene->currentField, TendrixDeformField::deformFieldOut),
                         influencePlug(scene->deformer, 0, TendrixDeformer::deformFieldInf));
    }
    if (status)
        status = connect(MPlug(scene->bindField, TendrixDeformField::deformFieldOut),
                         influencePlug(scene->deformer, 0, TendrixDeformer::bindDeformFieldInf));
    return status;
}

// ---- The rig as the viewport shows it ----

// Registers the joint, bone and joint-socket shapes with their viewport overrides under a
// plug-in object of that name, and builds the geometry they share (a host with a viewport:
// interactive or base UI).
inline MStatus registerDrawTypes(const std::string& pluginName)
{
    MFnPlugin plugin(host::pluginObject(pluginName));
    struct Shape {
        const MString& name;
        const MTypeId& id;
        MCreatorFunction creator;
        MInitializeFunction initialize;
        const MString& classification;
        MHWRender::MDrawRegistry::SubSceneOverrideCreator drawer;
    };
    const Shape shapes[] = {
        {TendrixJointShape::typeName, TendrixJointShape::id, TendrixJointShape::creator,
         TendrixJointShape::initialize, TendrixJointShape::drawDbClassification,
         TendrixJointShapeSubSceneOverride::creator},
        {TendrixBoneShape::typeName, TendrixBoneShape::id, TendrixBoneShape::creator, TendrixBoneShape::initialize,
         TendrixBoneShape::drawDbClassification, TendrixBoneShapeSubSceneOverride::creator},
        {TendrixJointSocketShape::typeName, TendrixJointSocketShape::id, TendrixJointSocketShape::creator,
         TendrixJointSocketShape::initialize, TendrixJointSocketShape::drawDbClassification,
         TendrixJointSocketShapeSubSceneOverride::creator},
    };
    MStatus status;
    for (const Shape& shape : shapes) {
        if (status)
            status = plugin.registerNode(shape.name, shape.id, shape.creator, shape.initialize, MPxNode::kLocatorNode,
                                         &shape.classification);
        if (status)
            status = MHWRender::MDrawRegistry::registerSubSceneOverrideCreator(shape.classification, "TendrixPlugin",
                                                                               shape.drawer);
    }
    if (status) createSharedDrawResources();
    return status;
}

// A shape of the type below the transform.
inline MObject addShape(const MString& type, const std::string& name, const MObject& parent, MStatus* status)
{
    return MFnDagNode().create(type, name.c_str(), parent, status);
}

// What shows the rig: a joint shape on each joint, a socket shape on the socket, and on each
// joint but the last a bone shape that draws the bone's curve as the current spline gives it.
inline MStatus addRigShapes(const Scene& scene)
{
    MStatus status;
    addShape(TendrixJointSocketShape::typeName, "chainSocketShape", scene.socket, &status);
    for (int i = 0; i < kJoints && status; ++i) {
        const std::string joint = "joint" + std::to_string(i + 1);
        const MObject shape = addShape(TendrixJointShape::typeName, joint + "Shape", scene.joints[i], &status);
        if (status) status = MPlug(shape, TendrixJointShape::radius).setValue(0.5 * kJointRadius[i]);
        if (!status || i + 1 == kJoints) continue;
        const MObject bone = addShape(TendrixBoneShape::typeName, "bone" + std::to_string(i + 1) + "Shape",
                                      scene.joints[i], &status);
        if (status) status = MPlug(bone, TendrixBoneShape::drawJointChainRadius).setValue(false);
        // Each bone of a three-joint chain is one Bezier segment.
        const MPlug segment = MPlug(scene.currentSpline, TendrixSpline::boneBezierList)
                                  .elementByLogicalIndex(static_cast<unsigned int>(i))
                                  .child(TendrixSpline::boneBeziers)
                                  .elementByLogicalIndex(0);
        const MPlug drawn = MPlug(bone, TendrixBoneShape::beziers).elementByLogicalIndex(0);
        const MObject* controlPoints[4] = {&TendrixBoneShape::controlPoint1, &TendrixBoneShape::controlPoint2,
                                           &TendrixBoneShape::controlPoint3, &TendrixBoneShape::controlPoint4};
        for (int k = 0; k < 4 && status; ++k)
            for (int c = 0; c < 3 && status; ++c)
                status = connect(segment.child(TendrixSpline::boneControlPoint[k])
                                     .child(TendrixSpline::boneControlPointXYZ[k][c]),
                                 drawn.child(*controlPoints[k]).child(static_cast<unsigned int>(c)));
    }
    return status;
}

}  // namespace road
