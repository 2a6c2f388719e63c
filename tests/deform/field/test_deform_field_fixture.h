/*
 * Fixture for the deform-field tests that run through the host. Each test gets a new session,
 * deleted in TearDown, with two data types registered first and then the spline and deform-field
 * node types, all under one plugin object. Helpers build three-joint spline nodes and wire a bind
 * field and a current field to them. Other helpers read back the published field value, element
 * arrays and bind data. worldNodePosition applies the placement that a field value carries, so a
 * reused field and a rebuilt one can be compared in world space.
 */
#pragma once
// A session with the spline and deform-field types registered, and small helpers to build a
// three-joint chain, its bind and current fields, and to read what the fields publish.
#include "deform/field/TendrixDeformField.h"
#include "deform/field/TendrixDeformFieldData.h"
#include "plugin/rig/TendrixSpline.h"
#include "plugin/rig/TendrixSplineData.h"

#include "core/deform_field.h"
#include "core/vecmath.h"

#include <host/Session.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct FieldValue {
    const TendrixDeformFieldData* data = nullptr;
    MObject holder;  // keeps the value alive while the test reads it
};

class DeformFieldTest : public ::testing::Test {
protected:
    static constexpr const char* kPlugin = "deformfieldtest";

    void SetUp() override
    {
        // Host messages are not echoed while a test runs; TearDown turns echoing back on once the
        // session is gone.
        host::setEchoMessages(false);
        session_ = new host::Session();
        MFnPlugin plugin(host::pluginObject(kPlugin));
        ASSERT_EQ(plugin.registerData(TendrixSplineData::typeName, TendrixSplineData::id, TendrixSplineData::creator),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerData(TendrixDeformFieldData::typeName, TendrixDeformFieldData::id,
                                      TendrixDeformFieldData::creator),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerNode(TendrixSpline::typeName, TendrixSpline::id, TendrixSpline::creator,
                                      TendrixSpline::initialize),
                  MS::kSuccess);
        ASSERT_EQ(plugin.registerNode(TendrixDeformField::typeName, TendrixDeformField::id,
                                      TendrixDeformField::creator, TendrixDeformField::initialize),
                  MS::kSuccess);
    }
    void TearDown() override
    {
        delete session_;
        host::setEchoMessages(true);
    }

    // Three joints along +x, the middle one rounded with radius 1.
    static constexpr double kChainX[3] = {0.0, 5.0, 10.0};
    static constexpr double kChainRadius[3] = {0.5, 1.0, 0.5};

    // Starts from the identity and fills row 3, where MMatrix keeps the translation for points
    // multiplied on the left, as in MPoint * MMatrix.
    static MMatrix translation(double x, double y, double z)
    {
        MMatrix m;
        m(3, 0) = x;
        m(3, 1) = y;
        m(3, 2) = z;
        return m;
    }

    static MObject create(const MString& type, const std::string& name)
    {
        MStatus status;
        MObject node = MFnDependencyNode().create(type, name.c_str(), &status);
        EXPECT_EQ(status, MS::kSuccess);
        return node;
    }

    static MPlug cvPlug(const MObject& spline, unsigned int index, const MObject& child)
    {
        // Takes the element at the given logical index of the cvs array, then that element's given
        // child.
        return MPlug(spline, TendrixSpline::cvs).elementByLogicalIndex(index).child(child);
    }

    static void connect(const MPlug& source, const MPlug& destination)
    {
        // The modifier only records the connection; doIt makes it in the graph.
        MDGModifier modifier;
        ASSERT_EQ(modifier.connect(source, destination), MS::kSuccess);
        ASSERT_EQ(modifier.doIt(), MS::kSuccess);
    }

    // A spline node on the chain at rest, its joint socket at the origin.
    static MObject createChain(const char* name)
    {
        MObject spline = create(TendrixSpline::typeName, name);
        for (unsigned int i = 0; i < 3; ++i) {
            // Every cv is flagged a joint, with radius 0.5 at the ends and 1 in the middle.
            EXPECT_EQ(cvPlug(spline, i, TendrixSpline::cvRadius).setValue(kChainRadius[i]), MS::kSuccess);
            EXPECT_EQ(cvPlug(spline, i, TendrixSpline::cvIsJoint).setValue(true), MS::kSuccess);
        }
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_EQ(cvPlug(spline, i, TendrixSpline::cvMatrix).setValue(translation(kChainX[i], 0, 0)), MS::kSuccess);
        // An identity socket matrix leaves the chain where its joint matrices put it.
        EXPECT_EQ(MPlug(spline, TendrixSpline::jointSocketWorldMatrix).setValue(MMatrix()), MS::kSuccess);
        return spline;
    }

    // The usual rig: a bind chain feeding a bind-mode field, a current chain feeding a current
    // field that takes its cross sections from the bind field.
    void createRig()
    {
        bindChain_ = createChain("bindSpline");
        currentChain_ = createChain("currentSpline");
        bindField_ = create(TendrixDeformField::typeName, "bindField");
        currentField_ = create(TendrixDeformField::typeName, "currentField");
        // The bind field is switched to bind mode before its spline is connected.
        ASSERT_EQ(MPlug(bindField_, TendrixDeformField::isBind).setValue(true), MS::kSuccess);
        connect(MPlug(bindChain_, TendrixSpline::splineOut), MPlug(bindField_, TendrixDeformField::splineIn));
        connectCurrentField(currentField_);
    }

    void connectCurrentField(const MObject& field)
    {
        connect(MPlug(currentChain_, TendrixSpline::splineOut), MPlug(field, TendrixDeformField::splineIn));
        // The current field takes its cross sections from the bind field's bindDataOut.
        connect(MPlug(bindField_, TendrixDeformField::bindDataOut), MPlug(field, TendrixDeformField::bindData));
    }

    static FieldValue fieldValue(const MObject& node)
    {
        FieldValue value;
        // asMObject evaluates the plug, so this read runs the node's compute when the output is
        // dirty. holder keeps the result alive while data borrows from it.
        value.holder = MPlug(node, TendrixDeformField::deformFieldOut).asMObject();
        if (!value.holder.isNull())
            value.data = dynamic_cast<const TendrixDeformFieldData*>(MFnPluginData(value.holder).constData());
        return value;
    }

    static std::vector<double> doubles(const MObject& node, const MObject& attribute)
    {
        MPlug plug(node, attribute);
        std::vector<double> values;
        // evaluateNumElements evaluates the array first; elements are then read by logical index 0
        // .. n-1.
        for (unsigned int i = 0, n = plug.evaluateNumElements(); i < n; ++i)
            values.push_back(plug.elementByLogicalIndex(i).asDouble());
        return values;
    }

    static std::vector<double> bindDataOut(const MObject& node)
    {
        const MDoubleArray a = MFnDoubleArrayData(MPlug(node, TendrixDeformField::bindDataOut).asMObject()).array();
        std::vector<double> v(a.length());
        // get writes into the buffer only when the array has elements.
        if (!v.empty()) a.get(v.data());
        return v;
    }

    // A node's world position: its spline's world placement, then the placement to the current
    // spline when the field was carried there.
    static C_POINT worldNodePosition(const TendrixDeformFieldData& value, int index)
    {
        C_POINT local, world;
        // w = 1 so that transform_point applies the translation part of each placement.
        local.w = world.w = 1.0;
        // The lattice node's position comes out in the spline's local space, and the spline's
        // world_matrix takes it to world space.
        get_lattice_node_position(&local, &value.field->bindings[index]);
        transform_point(&world, &value.field->spline->world_matrix, &local);
        // A rebuilt field already lies on the current spline. A reused field was built on an
        // earlier spline and still needs the value's placement to reach the current one.
        if (value.rebuilt) return world;
        C_POINT placed;
        transform_point(&placed, &value.placement, &world);
        return placed;
    }

    host::Session* session_ = nullptr;
    // Filled by createRig; tests that make their own nodes leave these null.
    MObject bindChain_, currentChain_, bindField_, currentField_;
};
