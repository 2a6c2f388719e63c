// The joint, bone-CV and joint-socket shapes: their attributes, and what their overrides draw
// frame by frame.
#include "test_shapes_fixture.h"

#include <host/Registry.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>

#include <cmath>

using namespace MHWRender;

namespace {

// Compares coordinate by coordinate with a 1e-6 tolerance, so a failure names the coordinate that
// is off rather than reporting only a distance.
void expectNear(const MPoint& a, const MPoint& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

// Euclidean length of the difference; the tests use it to check that drawn vertices lie at a given
// radius around a centre.
double distance(const MPoint& a, const MPoint& b) { return (a - b).length(); }

}  // namespace

// For each shape type this checks the node type (id, locator kind, draw classification), that a
// subscene override creator is registered under that classification by "TendrixPlugin", and that
// its size attribute is reachable by both names, has the expected default, is internal, affects
// appearance, is a distance with a minimum of 0.
TEST_F(ShapesTest, ShapesDeclareTheirTypesAndAttributes)
{
    // One shape type's expected registration: its id, its classification string, and the long
    // name, short name and default of its size attribute.
    struct Case {
        MString type;
        MTypeId id;
        const char* classification;
        const char* longName;
        const char* shortName;
        double defaultValue;
    };
    // The joint and bone CV size by "radius" (defaults 0.5 and 0.3); the socket sizes by "size"
    // (default 2.0).
    const Case cases[] = {
        {TendrixJointShape::typeName, MTypeId(0x111B62, 1), "drawdb/subscene/TendrixJointShape", "radius", "rd", 0.5},
        {TendrixBoneCVShape::typeName, MTypeId(0x111B73, 1), "drawdb/subscene/TendrixBoneCVShape", "radius", "rd", 0.3},
        {TendrixJointSocketShape::typeName, MTypeId(0x111B84, 1), "drawdb/subscene/TendrixJointSocketShape", "size",
         "sz", 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.asChar());
        auto type = host::findNodeType(c.type.asChar());
        // Asserted so that the dereferences of type below never run on a missing type.
        ASSERT_TRUE(type);
        EXPECT_EQ(type->id, c.id);
        EXPECT_EQ(type->kind, MPxNode::kLocatorNode);
        EXPECT_EQ(type->classification, c.classification);
        auto drawOverride = host::findSubSceneOverride(c.classification);
        ASSERT_TRUE(drawOverride);
        EXPECT_EQ(drawOverride->registrant, "TendrixPlugin");

        // Each case builds transform "t" with shape "tShape" and deletes it at the end, so the
        // next case can reuse both names.
        const MObject shape = createShape(c.type, "t");
        const MPlug size = plug(shape, c.longName);
        ASSERT_FALSE(size.isNull());
        // The short name must resolve to the very same plug as the long name.
        EXPECT_EQ(plug(shape, c.shortName), size);
        EXPECT_DOUBLE_EQ(size.asDouble(), c.defaultValue);
        MFnAttribute attribute(size.attribute());
        EXPECT_TRUE(attribute.isInternal());
        EXPECT_TRUE(attribute.isAffectsAppearance());
        MFnUnitAttribute unit(size.attribute());
        EXPECT_EQ(unit.unitType(), MFnUnitAttribute::kDistance);
        // Starts at -1 so that, if getMin left it untouched, the check against 0 fails.
        double min = -1.0;
        ASSERT_TRUE(unit.hasMin());
        unit.getMin(min);
        EXPECT_EQ(min, 0.0);
        // Deleting the transform also removes its shape, freeing the names for the next case.
        run("delete t");
    }
    // Only the socket has boneAxis; its short name and internal flag are checked once, outside the
    // loop.
    const MObject socket = createShape(TendrixJointSocketShape::typeName, "s");
    EXPECT_EQ(plug(socket, "boneAxis"), plug(socket, "ba"));
    EXPECT_TRUE(MFnAttribute(plug(socket, "boneAxis").attribute()).isInternal());
}

// With the transform at (1,2,3) and radius 2, one frame must draw the sphere lines, the axes and
// the snap point, all in world space around that centre.
TEST_F(ShapesTest, JointDrawsItsSphereAxesAndSnapPointScaledByItsRadiusOverTheScene)
{
    const MObject shape = createShape(TendrixJointShape::typeName, "j");
    run("setAttr j.translate 1 2 3; setAttr jShape.radius 2");
    host::viewport::FrameReport frame = host::viewport::drawFrame();
    // Exactly one update on the first frame: one shape, one override.
    EXPECT_EQ(frame.updates, 1u);
    const MPoint centre(1, 2, 3);

    const host::viewport::DrawnItem* lines = drawn(frame, shape, "TendrixJointShapeLines");
    const host::viewport::DrawnItem* axes = drawn(frame, shape, "TendrixJointShapeAxes");
    const host::viewport::DrawnItem* snap = drawn(frame, shape, "TendrixJointSnapPoint");
    ASSERT_TRUE(lines && axes && snap);
    EXPECT_EQ(lines->primitive, MGeometry::kLines);
    // 72 points are the 36 line segments of the wire sphere; each at distance 2 from the centre
    // shows the unit sphere scaled by the radius and moved to the transform.
    ASSERT_EQ(lines->points.size(), 72u);
    for (const MPoint& p : lines->points) EXPECT_NEAR(distance(p, centre), 2.0, 1e-6);
    // Outside rebind mode the sphere takes the shape's wireframe colour.
    EXPECT_EQ(solidColor(lines->shader), MGeometryUtilities::wireframeColor(MDagPath::getAPathTo(shape)));

    // Points come in pairs from the centre; the odd ones are the tips, each unit axis scaled by 2:
    // (1+2,2,3), (1,2+2,3), (1,2,3+2).
    ASSERT_EQ(axes->points.size(), 6u);
    expectNear(axes->points[1], MPoint(3, 2, 3));
    expectNear(axes->points[3], MPoint(1, 4, 3));
    expectNear(axes->points[5], MPoint(1, 2, 5));
    // Per-vertex colours: the X tip red and the Z tip blue, drawn by the shared axes shader rather
    // than a solid-colour one.
    EXPECT_EQ(axes->colors[1], MColor(1, 0, 0, 1));
    EXPECT_EQ(axes->colors[5], MColor(0, 0, 1, 1));
    EXPECT_EQ(axes->shader, getAxesShader());

    ASSERT_EQ(snap->points.size(), 1u);
    expectNear(snap->points[0], centre);
    EXPECT_EQ(snap->primitive, MGeometry::kPoints);
    EXPECT_EQ(solidColor(snap->shader), MColor(1, 0, 0, 1));

    // All three items draw without the depth test and are selectable as joints.
    for (const auto* item : {lines, axes, snap}) {
        SCOPED_TRACE(item->name);
        EXPECT_FALSE(item->depthTest);
        EXPECT_TRUE(item->selectionMask.intersects(MSelectionMask::kSelectJoints));
    }
    // Only the snap point is a gravity point, so snapping lands on the joint's centre rather than
    // on its sphere lines.
    EXPECT_FALSE(lines->selectionMask.intersects(MSelectionMask::kSelectPointsForGravity));
    EXPECT_TRUE(snap->selectionMask.intersects(MSelectionMask::kSelectPointsForGravity));
    // The depth test is back on after the draws.
    EXPECT_TRUE(host::viewport::currentDepthStencilState()->desc().depthEnable);

    // Every item in the shape's container is a decoration drawn in all modes at active-wire depth
    // priority, wants consolidation and has a bounding box.
    const MSubSceneContainer* container = host::viewport::containerFor(shape);
    ASSERT_NE(container, nullptr);
    for (const MRenderItem* item : container->items()) {
        EXPECT_EQ(item->type(), MRenderItem::DecorationItem);
        EXPECT_EQ(item->drawMode(), MGeometry::kAll);
        EXPECT_EQ(item->depthPriority(), MRenderItem::sActiveWireDepthPriority);
        EXPECT_TRUE(item->wantSubSceneConsolidation());
        ASSERT_NE(item->boundingBox(), nullptr);
    }

    // Nothing changed: no update.
    EXPECT_EQ(host::viewport::drawFrame().updates, 0u);
}

// The radius reaches the drawing both from setAttr and through connections, for the joint and the
// bone CV.
TEST_F(ShapesTest, RadiusChangesReachTheDrawingWhetherSetOrConnected)
{
    const MObject joint = createShape(TendrixJointShape::typeName, "j");
    const MObject boneCV = createShape(TendrixBoneCVShape::typeName, "c");
    // A first frame builds the items, so the frames below show the radius changes as updates.
    host::viewport::drawFrame();
    // Both shapes stay at the origin, so the first drawn vertex's distance from it is the drawn
    // radius; -1 when the item is missing or empty, which fails any check.
    auto radiusDrawn = [&](const MObject& shape, const char* item) {
        const host::viewport::FrameReport frame = host::viewport::drawFrame();
        const host::viewport::DrawnItem* d = drawn(frame, shape, item);
        return d && !d->points.empty() ? distance(d->points[0], MPoint(0, 0, 0)) : -1.0;
    };
    run("setAttr jShape.radius 1.5; setAttr cShape.radius 0.75");
    EXPECT_NEAR(radiusDrawn(joint, "TendrixJointShapeLines"), 1.5, 1e-6);
    EXPECT_NEAR(radiusDrawn(boneCV, "TendrixBoneCVShapeLines"), 0.75, 1e-6);

    // Driven through connections: read again from the plug whenever the source changes.
    run("createNode transform -n driver; connectAttr driver.translateX jShape.radius; "
        "connectAttr driver.translateY cShape.radius");
    // translateX drives the joint radius to 4 and translateY the bone CV radius to 5.
    run("setAttr driver.translate 4 5 0");
    EXPECT_NEAR(radiusDrawn(joint, "TendrixJointShapeLines"), 4.0, 1e-6);
    EXPECT_NEAR(radiusDrawn(boneCV, "TendrixBoneCVShapeLines"), 5.0, 1e-6);
    // A second change shows the value is read again on each source change, not just when the
    // connection was made.
    run("setAttr driver.translate 0.25 0.5 0");
    EXPECT_NEAR(radiusDrawn(joint, "TendrixJointShapeLines"), 0.25, 1e-6);
    EXPECT_NEAR(radiusDrawn(boneCV, "TendrixBoneCVShapeLines"), 0.5, 1e-6);
}

// The bone CV draws only its sphere at its default radius 0.3 and a black snap point that is a
// gravity point.
TEST_F(ShapesTest, BoneCVDrawsItsSphereAndABlackSnapPointWithoutAxes)
{
    const MObject shape = createShape(TendrixBoneCVShape::typeName, "c");
    const host::viewport::FrameReport frame = host::viewport::drawFrame();
    const host::viewport::DrawnItem* lines = drawn(frame, shape, "TendrixBoneCVShapeLines");
    const host::viewport::DrawnItem* snap = drawn(frame, shape, "TendrixBoneCVSnapPoint");
    ASSERT_TRUE(lines && snap);
    // A count of two items shows no axes item is drawn.
    EXPECT_EQ(host::viewport::containerFor(shape)->count(), 2u);
    for (const MPoint& p : lines->points) EXPECT_NEAR(distance(p, MPoint(0, 0, 0)), 0.3, 1e-6);
    EXPECT_EQ(solidColor(snap->shader), MColor(0, 0, 0, 1));
    EXPECT_TRUE(snap->selectionMask.intersects(MSelectionMask::kSelectPointsForGravity));
}

// With size 4 and each of the six boneAxis values, the socket draws a box of half-extent 2 whose
// open side faces the axis.
TEST_F(ShapesTest, SocketBoxIsScaledBySizeAndOpensAlongItsBoneAxis)
{
    const MObject shape = createShape(TendrixJointSocketShape::typeName, "s");
    run("setAttr sShape.size 4");
    // axis is the boneAxis value; open is the side it opens towards: 0 to 2 are +X, +Y, +Z and 3
    // to 5 the negative ones.
    struct Case {
        int axis;
        MVector open;
    };
    const Case cases[] = {{0, MVector(1, 0, 0)},  {1, MVector(0, 1, 0)},  {2, MVector(0, 0, 1)},
                          {3, MVector(-1, 0, 0)}, {4, MVector(0, -1, 0)}, {5, MVector(0, 0, -1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        run("setAttr sShape.boneAxis " + std::to_string(c.axis));
        const host::viewport::FrameReport frame = host::viewport::drawFrame();
        const host::viewport::DrawnItem* lines = drawn(frame, shape, "TendrixJointSocketShapeLines");
        ASSERT_NE(lines, nullptr);
        // 20 points are the box's 10 edges as line pairs.
        ASSERT_EQ(lines->points.size(), 20u);
        // A box from -2 to 2 ...
        for (const MPoint& p : lines->points) {
            // Every vertex is a corner, so its largest absolute coordinate equals the half-extent:
            // size 4 gives 2.
            EXPECT_NEAR(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 2.0, 1e-6);
        }
        // ... whose only vertical edges (the last two) stand on the side away from the opening.
        for (size_t i = 16; i < 20; ++i) EXPECT_NEAR(MVector(lines->points[i]) * c.open, -2.0, 1e-6);
        int onOpenSide = 0;
        // Counts vertices whose coordinate along the opening is +2; for axis 3 (open -X) those are
        // the vertices with x = -2.
        for (const MPoint& p : lines->points) onOpenSide += std::fabs(MVector(p) * c.open - 2.0) < 1e-6;
        EXPECT_EQ(onOpenSide, 8);  // the four square edges that touch the open side, two ends each
        EXPECT_TRUE(lines->selectionMask.intersects(MSelectionMask::kSelectJoints));
        EXPECT_FALSE(lines->depthTest);
    }
    // Driven through a connection, the axis and size are read from the plugs.
    run("createNode transform -n driver; connectAttr driver.translateX sShape.size");
    // Size 6 gives half-extent 3, and boneAxis keeps 5 from the last case, so the edges away from
    // the -Z opening stand at z = +3.
    run("setAttr driver.translateX 6");
    const host::viewport::FrameReport frame = host::viewport::drawFrame();
    const host::viewport::DrawnItem* lines = drawn(frame, shape, "TendrixJointSocketShapeLines");
    ASSERT_NE(lines, nullptr);
    for (size_t i = 16; i < 20; ++i) EXPECT_NEAR(lines->points[i].z, 3.0, 1e-6);  // axis 5 (-Z) kept
}

// In rebind mode dormant joint and socket lines turn dark red while a selected joint keeps its
// wireframe colour and the snap point and axes keep theirs.
TEST_F(ShapesTest, RebindModeTurnsOnlyTheDormantWireSphereDarkRed)
{
    const MObject dormant = createShape(TendrixJointShape::typeName, "d");
    const MObject selected = createShape(TendrixJointShape::typeName, "s");
    const MObject socket = createShape(TendrixJointSocketShape::typeName, "k");
    host::viewport::setDisplayStatus(selected, kLead);
    // Drawn once before rebind mode, so the colour change has to arrive as an update.
    host::viewport::drawFrame();
    setRebindMode(true);
    const host::viewport::FrameReport frame = host::viewport::drawFrame();
    const MColor darkRed(0.66f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(solidColor(drawn(frame, dormant, "TendrixJointShapeLines")->shader), darkRed);
    EXPECT_EQ(solidColor(drawn(frame, socket, "TendrixJointSocketShapeLines")->shader), darkRed);
    EXPECT_EQ(solidColor(drawn(frame, selected, "TendrixJointShapeLines")->shader),
              MGeometryUtilities::wireframeColor(MDagPath::getAPathTo(selected)));
    EXPECT_EQ(solidColor(drawn(frame, dormant, "TendrixJointSnapPoint")->shader), MColor(1, 0, 0, 1));
    // Index 3 is the Y axis tip, still green.
    EXPECT_EQ(drawn(frame, dormant, "TendrixJointShapeAxes")->colors[3], MColor(0, 1, 0, 1));

    // Leaving rebind mode brings back the wireframe colour.
    setRebindMode(false);
    const host::viewport::FrameReport after = host::viewport::drawFrame();
    EXPECT_EQ(solidColor(drawn(after, dormant, "TendrixJointShapeLines")->shader),
              MGeometryUtilities::wireframeColor(MDagPath::getAPathTo(dormant)));
}

// Templated shapes lose their selection masks, joint exclusion hides all three shape types, and
// hidden shapes come back at their current place.
TEST_F(ShapesTest, TemplatedShapesCannotBePickedAndExcludedJointsDrawNothing)
{
    const MObject joint = createShape(TendrixJointShape::typeName, "j");
    const MObject boneCV = createShape(TendrixBoneCVShape::typeName, "c");
    const MObject socket = createShape(TendrixJointSocketShape::typeName, "s");
    host::viewport::drawFrame();
    // j is templated through its attribute, s through a display override of type 2; c is left
    // alone as a control.
    run("setAttr j.template 1; setAttr s.overrideEnabled 1; setAttr s.overrideDisplayType 2");
    host::viewport::FrameReport frame = host::viewport::drawFrame();
    for (const char* item : {"TendrixJointShapeLines", "TendrixJointShapeAxes", "TendrixJointSnapPoint"})
        EXPECT_TRUE(drawn(frame, joint, item)->selectionMask.isEmpty()) << item;
    EXPECT_TRUE(drawn(frame, socket, "TendrixJointSocketShapeLines")->selectionMask.isEmpty());
    EXPECT_FALSE(drawn(frame, boneCV, "TendrixBoneCVShapeLines")->selectionMask.isEmpty());

    // Excluding joints updates all three shapes (every one is hidden by it) yet draws nothing.
    host::viewport::setObjectTypeExclusions(MFrameContext::kExcludeJoints);
    frame = host::viewport::drawFrame();
    EXPECT_EQ(frame.updates, 3u);
    EXPECT_TRUE(frame.drawn.empty());
    // Moves and size changes made while excluded trigger no update.
    run("setAttr c.translateX 3; setAttr jShape.radius 4");
    EXPECT_EQ(host::viewport::drawFrame().updates, 0u);

    // Six items come back (three for the joint, two for the bone CV, one for the socket) with the
    // changes made while excluded: the bone CV at x = 3, the joint radius 4.
    host::viewport::setObjectTypeExclusions(MFrameContext::kExcludeNone);
    frame = host::viewport::drawFrame();
    EXPECT_EQ(frame.drawn.size(), 6u);
    EXPECT_NEAR(drawn(frame, boneCV, "TendrixBoneCVSnapPoint")->points[0].x, 3.0, 1e-9);
    EXPECT_NEAR(distance(drawn(frame, joint, "TendrixJointShapeLines")->points[0], MPoint(0, 0, 0)), 4.0, 1e-6);

    // Hidden shapes are not drawn, and come back where they now are.
    run("setAttr c.visibility 0");
    // Hidden, the bone CV draws no lines.
    EXPECT_EQ(drawn(host::viewport::drawFrame(), boneCV, "TendrixBoneCVShapeLines"), nullptr);
    // Moved while hidden and shown again: the snap point must be at the new x = 5.
    run("setAttr c.translateX 5; setAttr c.visibility 1");
    frame = host::viewport::drawFrame();
    ASSERT_NE(drawn(frame, boneCV, "TendrixBoneCVSnapPoint"), nullptr);
    EXPECT_NEAR(drawn(frame, boneCV, "TendrixBoneCVSnapPoint")->points[0].x, 5.0, 1e-9);
}

// An override lives as long as its shape and its registered creator, and a new override reads the
// plugs it was not there to see change.
TEST_F(ShapesTest, OverridesComeAndGoWithTheirShapesAndRegistration)
{
    const MObject joint = createShape(TendrixJointShape::typeName, "j");
    const MObject socket = createShape(TendrixJointSocketShape::typeName, "s");
    host::viewport::drawFrame();
    // The registry and the viewport must name the same override for the shape.
    ASSERT_NE(findShapeOverride(joint), nullptr);
    EXPECT_EQ(findShapeOverride(joint), host::viewport::overrideFor(joint));
    EXPECT_EQ(host::viewport::liveOverrideCount(), 2u);
    // Baseline for the callback count the shape deletion must lower by one.
    const std::size_t callbacks = host::liveCallbackCount();

    // Deleted, the shape's override goes at the next frame; the shape itself (kept for undo
    // until the queue lets go of it) takes its callback along.
    run("delete j");
    // The override goes at the next frame after the delete, not at the delete itself.
    host::viewport::drawFrame();
    EXPECT_EQ(host::viewport::liveOverrideCount(), 1u);
    EXPECT_EQ(findShapeOverride(joint), nullptr);
    // Flushing the undo queue destroys the node: exactly one callback goes, and none stays on a
    // destroyed node.
    host::flushUndoQueue();
    EXPECT_EQ(host::liveCallbackCount(), callbacks - 1);
    EXPECT_EQ(host::callbacksOnDestroyedNodes(), 0u);

    // Without a live override a size change is kept nowhere; the next override reads the plug.
    ASSERT_EQ(MHWRender::MDrawRegistry::deregisterSubSceneOverrideCreator(
                  TendrixJointSocketShape::drawDbClassification, "TendrixPlugin"),
              MS::kSuccess);
    // Deregistering the creator leaves the socket without an override straight away.
    EXPECT_EQ(findShapeOverride(socket), nullptr);
    // Set while no override exists, so only the plug holds 8.
    run("setAttr sShape.size 8");
    ASSERT_EQ(MHWRender::MDrawRegistry::registerSubSceneOverrideCreator(
                  TendrixJointSocketShape::drawDbClassification, "TendrixPlugin",
                  TendrixJointSocketShapeSubSceneOverride::creator),
              MS::kSuccess);
    const host::viewport::FrameReport frame = host::viewport::drawFrame();
    const host::viewport::DrawnItem* lines = drawn(frame, socket, "TendrixJointSocketShapeLines");
    ASSERT_NE(lines, nullptr);
    // The first vertex's x is half the size: 8 gives 4.
    EXPECT_NEAR(lines->points[0].x, 4.0, 1e-6);
}
