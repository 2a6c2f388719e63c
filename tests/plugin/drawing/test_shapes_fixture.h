/*
 * Gives each drawing test a fresh interactive host session in which the joint, bone CV and joint
 * socket shapes and their subscene override creators are registered under "TendrixPlugin" and the
 * shared draw resources are built. TearDown undoes this in reverse: rebind mode off, viewport
 * reset, resources released, session deleted. Static helpers create a shape under a named
 * transform, run commands, find plugs, pick a drawn item out of a frame report by node and item
 * name, and read a shader's solid colour.
 */
#pragma once
// A session with a viewport (interactive host), the three shapes and their overrides
// registered, the shared draw resources built, and helpers to draw frames and read what was
// drawn.
#include "plugin/shell/ProcessFlags.h"
#include "plugin/drawing/TendrixBoneCVShape.h"
#include "plugin/drawing/TendrixBoneCVShapeSubSceneOverride.h"
#include "plugin/drawing/TendrixJointShape.h"
#include "plugin/drawing/TendrixJointShapeSubSceneOverride.h"
#include "plugin/drawing/TendrixJointSocketShape.h"
#include "plugin/drawing/TendrixJointSocketShapeSubSceneOverride.h"
#include "plugin/drawing/ViewportResources.h"

#include <host/Scene.h>
#include <host/Session.h>
#include <host/Viewport.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <string>

class ShapesTest : public ::testing::Test {
protected:
    // Messages are silenced for the run; the session exists before anything is registered or
    // built.
    void SetUp() override
    {
        host::setEchoMessages(false);
        // Owned by the fixture and deleted last in TearDown.
        session_ = new host::Session(MGlobal::kInteractive);
        MFnPlugin plugin(host::pluginObject("shapestest"));
        registerShape(plugin, TendrixJointShape::typeName, TendrixJointShape::id, TendrixJointShape::creator,
                      TendrixJointShape::initialize, TendrixJointShape::drawDbClassification,
                      TendrixJointShapeSubSceneOverride::creator);
        registerShape(plugin, TendrixBoneCVShape::typeName, TendrixBoneCVShape::id, TendrixBoneCVShape::creator,
                      TendrixBoneCVShape::initialize, TendrixBoneCVShape::drawDbClassification,
                      TendrixBoneCVShapeSubSceneOverride::creator);
        registerShape(plugin, TendrixJointSocketShape::typeName, TendrixJointSocketShape::id,
                      TendrixJointSocketShape::creator, TendrixJointSocketShape::initialize,
                      TendrixJointSocketShape::drawDbClassification, TendrixJointSocketShapeSubSceneOverride::creator);
        createSharedDrawResources();
    }

    // Rebind mode is turned off so it cannot carry into the next test; resources are released
    // while the session still exists.
    void TearDown() override
    {
        setRebindMode(false);
        host::viewport::resetViewport();
        releaseSharedDrawResources();
        delete session_;
        host::setEchoMessages(true);
    }

    // ASSERT inside this void helper returns only from the helper, so a failed registration marks
    // the test failed without stopping SetUp.
    static void registerShape(MFnPlugin& plugin, const MString& name, const MTypeId& id, MCreatorFunction creator,
                              MInitializeFunction initialize, const MString& classification,
                              MHWRender::MDrawRegistry::SubSceneOverrideCreator overrideCreator)
    {
        // The classification given to the node is the key the override creator is registered
        // under, which ties each shape type to its override.
        ASSERT_EQ(plugin.registerNode(name, id, creator, initialize, MPxNode::kLocatorNode, &classification),
                  MS::kSuccess);
        ASSERT_EQ(MHWRender::MDrawRegistry::registerSubSceneOverrideCreator(classification, "TendrixPlugin",
                                                                            overrideCreator),
                  MS::kSuccess);
    }

    // A shape of the type under a new transform of the given name; returns the shape.
    static MObject createShape(const MString& type, const std::string& transformName)
    {
        MStatus status;
        MFnDagNode transform;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value;
        // the shape is named transformName plus "Shape" ("j" gives "jShape"), which the tests'
        // setAttr commands rely on.
        const MObject parent = transform.create("transform", transformName.c_str(), MObject::kNullObj, &status);
        EXPECT_EQ(status, MS::kSuccess);
        MFnDagNode shape;
        shape.create(type, (transformName + "Shape").c_str(), parent, &status);
        EXPECT_EQ(status, MS::kSuccess) << type.asChar();
        return shape.object();
    }

    static MStatus run(const std::string& command)
    {
        const MStatus status = host::runCommand(command);
        EXPECT_EQ(status, MS::kSuccess) << command;
        return status;
    }

    static MPlug plug(const MObject& node, const char* attribute)
    {
        // Yields a null plug when the attribute does not exist, which the tests check with isNull.
        return MFnDependencyNode(node).findPlug(attribute, true);
    }

    // The item drawn for the shape in the frame, or null.
    static const host::viewport::DrawnItem* drawn(const host::viewport::FrameReport& frame, const MObject& shape,
                                                  const std::string& item)
    {
        // Items are matched by the shape's node name (such as "jShape") and item name; the first
        // match is returned, as a pointer into the frame that is valid only while the frame lives.
        const std::string node = MFnDependencyNode(shape).name().asChar();
        for (const auto& d : frame.drawn)
            if (d.node == node && d.name == item) return &d;
        return nullptr;
    }

    static MColor solidColor(const MHWRender::MShaderInstance* shader)
    {
        // -1 in every channel for a missing shader or a parameter that is not four floats, a value
        // no real colour check will equal.
        if (!shader) return MColor(-1.0f, -1.0f, -1.0f, -1.0f);
        const std::vector<float> c = shader->parameter("solidColor");
        return c.size() == 4 ? MColor(c[0], c[1], c[2], c[3]) : MColor(-1.0f, -1.0f, -1.0f, -1.0f);
    }

    host::Session* session_ = nullptr;
};
