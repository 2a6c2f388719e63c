/*
 * Builds a host session for each test, with angles in radians and the five rig transform types
 * registered on the "rigtest" plugin object. `TearDown` deletes that session. Joint and bone
 * register their own matrix classes and ids; the two socket types and the bone CV use the base
 * transformation matrix id. The helpers create named DAG nodes, run commands, set values in full
 * precision and read plugs, local and world matrices, and the user node or matrix object behind a
 * node. Most helpers check status with `EXPECT`, so a failure is recorded and the test keeps going
 * with whatever was returned.
 */
#pragma once
// A session with the rig transform types registered, and small helpers to build and read
// rig nodes through the host.
#include "plugin/rig/TendrixBone.h"
#include "plugin/rig/TendrixBoneCV.h"
#include "plugin/rig/TendrixBoneCVSocket.h"
#include "plugin/rig/TendrixBoneCVSocketMatrix.h"
#include "plugin/rig/TendrixBoneMatrix.h"
#include "plugin/rig/TendrixJoint.h"
#include "plugin/rig/TendrixJointMatrix.h"
#include "plugin/rig/TendrixJointSocket.h"
#include "plugin/rig/TendrixTransformMechanism.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MDGContext.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

class RigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Host messages stay quiet during a test and are turned back on in `TearDown`.
        host::setEchoMessages(false);
        session_ = new host::Session();
        // The rig tests write angles as the nodes keep them.
        ASSERT_TRUE(host::runCommand("currentUnit -a radian"));
        MFnPlugin plugin(host::pluginObject("rigtest"));
        ASSERT_EQ(plugin.registerTransform(TendrixJoint::typeName, TendrixJoint::id, TendrixJoint::creator,
                                           TendrixJoint::initialize, TendrixJointMatrix::creator,
                                           TendrixJointMatrix::id),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerTransform(TendrixBone::typeName, TendrixBone::id, TendrixBone::creator,
                                           TendrixBone::initialize, TendrixBoneMatrix::creator, TendrixBoneMatrix::id),
                  MS::kSuccess);
        // The bone CV socket has its own matrix creator but registers under the base matrix id.
        ASSERT_EQ(plugin.registerTransform(TendrixBoneCVSocket::typeName, TendrixBoneCVSocket::id,
                                           TendrixBoneCVSocket::creator, TendrixBoneCVSocket::initialize,
                                           TendrixBoneCVSocketMatrix::creator,
                                           MPxTransformationMatrix::baseTransformationMatrixId),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerTransform(TendrixJointSocket::typeName, TendrixJointSocket::id,
                                           TendrixJointSocket::creator, TendrixJointSocket::initialize,
                                           createBaseTransformationMatrix,
                                           MPxTransformationMatrix::baseTransformationMatrixId),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerTransform(TendrixBoneCV::typeName, TendrixBoneCV::id, TendrixBoneCV::creator,
                                           TendrixBoneCV::initialize, createBaseTransformationMatrix,
                                           MPxTransformationMatrix::baseTransformationMatrixId),
                  MS::kSuccess);
    }
    void TearDown() override
    {
        delete session_;
        host::setEchoMessages(true);
    }

    // A DAG node of the type below `parent` (null: the world).
    static MObject create(const MString& type, const char* name, const MObject& parent = MObject::kNullObj)
    {
        // A failed create is recorded and the object `fn` holds is still returned.
        MStatus status;
        MFnDagNode fn;
        fn.create(type, name, parent, &status);
        EXPECT_EQ(status, MS::kSuccess) << type.asChar() << " " << name;
        return fn.object();
    }

    static MStatus run(const std::string& command)
    {
        const MStatus status = host::runCommand(command);
        EXPECT_EQ(status, MS::kSuccess) << command;
        return status;
    }

    // "setAttr plug v..." with the values written in full precision (angles in radians).
    static MStatus setAttr(const std::string& plugName, std::initializer_list<double> values)
    {
        // The "%.17g" format gives enough digits for a double to read back to the same value, so
        // values such as `radians(90)` reach the node unchanged. The 32-byte buffer holds the
        // space, sign, digits, point and exponent.
        std::string command = "setAttr " + plugName;
        for (double v : values) {
            char text[32];
            std::snprintf(text, sizeof text, " %.17g", v);
            command += text;
        }
        return run(command);
    }

    static MPlug plug(const MObject& node, const char* attribute)
    {
        MStatus status;
        // The second argument asks for a networked plug.
        MPlug p = MFnDependencyNode(node).findPlug(attribute, true, &status);
        EXPECT_EQ(status, MS::kSuccess) << attribute;
        return p;
    }

    static MMatrix localMatrix(const MObject& node, const MDGContext& context = MDGContext::fsNormal)
    {
        MMatrix m;
        // The default context is the normal one; pass `timed()` to read in another.
        EXPECT_EQ(plug(node, "matrix").getValue(m, context), MS::kSuccess);
        return m;
    }

    static MMatrix worldMatrix(const MObject& node)
    {
        MMatrix m;
        // `worldMatrix` is an array; element 0 is read.
        EXPECT_EQ(plug(node, "worldMatrix").elementByLogicalIndex(0).getValue(m), MS::kSuccess);
        return m;
    }

    template <class Node>
    static Node* user(const MObject& node)
    {
        // Returns null when the node's user node is not of class `Node`.
        return dynamic_cast<Node*>(MFnDependencyNode(node).userNode());
    }

    template <class Matrix>
    static Matrix* matrixObject(const MObject& node)
    {
        auto* transform = dynamic_cast<MPxTransform*>(MFnDependencyNode(node).userNode());
        // Null when the node is not a plugin transform or its matrix is not of class `Matrix`.
        return transform ? dynamic_cast<Matrix*>(transform->transformationMatrixPtr()) : nullptr;
    }

    // The row-vector matrices keep translation in row 3.
    static MVector origin(const MMatrix& m) { return MVector(m(3, 0), m(3, 1), m(3, 2)); }

    static double radians(double degrees) { return degrees * M_PI / 180.0; }

    // Another time than the current one: evaluates into blocks of its own.
    static MDGContext timed() { return MDGContext(MTime(7.0)); }

    // Owned by the fixture: created in `SetUp` and deleted in `TearDown`.
    host::Session* session_ = nullptr;
};
