// The DAG: parents and children, paths and names, world matrices, deletion with undo,
// visibility and drawing overrides, locators and constraints in the hierarchy.
#include "test_dag_nodes.h"

#include <maya/MDagMessage.h>
#include <maya/MFnTransform.h>
#include <maya/MMessage.h>

#include <cmath>

using namespace dagtest;

namespace {

// A quarter turn in radians, the unit plugs take directly.
constexpr double kHalfPi = 1.5707963267948966;

// Reads the translation row of a matrix (row 3, columns 0 to 2), where that matrix places its
// node's origin.
MPoint origin(const MMatrix& m) { return MPoint(m(3, 0), m(3, 1), m(3, 2)); }

}  // namespace

TEST_F(DagTest, PathsNamesParentsAndChildren)
{
    MObject socket = dag("transform", "socket");
    MObject joint = dag("transform", "joint", socket);
    MObject tip = dag("transform", "tip", joint);

    // The path runs from the top of the chain to tip, so its length counts the three nodes.
    // partialPathName gives just "tip" because that name is unique.
    MDagPath path = MDagPath::getAPathTo(tip);
    ASSERT_TRUE(path.isValid());
    EXPECT_EQ(path.fullPathName(), "|socket|joint|tip");
    EXPECT_EQ(path.partialPathName(), "tip");
    EXPECT_EQ(path.length(), 3u);
    EXPECT_EQ(path.node(), tip);
    EXPECT_EQ(path.transform(), tip);
    // pop drops tip, leaving the path at joint, whose only child is tip.
    ASSERT_EQ(path.pop(), MS::kSuccess);
    EXPECT_EQ(path.fullPathName(), "|socket|joint");
    EXPECT_EQ(path.childCount(), 1u);
    EXPECT_EQ(path.child(0), tip);
    // push takes only a child of the path's last node. socket is joint's parent, so it is refused.
    EXPECT_EQ(path.push(socket), MS::kInvalidParameter) << "only a child extends a path";

    MFnDagNode fn(joint);
    EXPECT_EQ(fn.parent(0), socket);
    EXPECT_EQ(fn.childCount(), 1u);
    EXPECT_TRUE(fn.isChildOf(socket));
    EXPECT_TRUE(fn.isParentOf(tip));
    EXPECT_EQ(fn.fullPathName(), "|socket|joint");
    EXPECT_TRUE(MFnDagNode(socket).parent(0).isNull()) << "a top node's parent is the world";

    // A shape made without a parent gets a transform of its own.
    MFnDagNode shapeFn;
    // With no parent given, create on a shape type returns the new transform while the function
    // set is left on the shape, so object() gives the shape.
    MObject created = shapeFn.create("TestLocator", "marker");
    MObject marker = shapeFn.object();
    EXPECT_TRUE(created.hasFn(MFn::kTransform));
    EXPECT_TRUE(marker.hasFn(MFn::kPluginLocatorNode) && marker.hasFn(MFn::kShape));
    EXPECT_EQ(MFnDagNode(marker).parent(0), created);
    MDagPath shapePath = MDagPath::getAPathTo(created);
    // extendToShape moves a transform's path down to its shape; transform() still gives the
    // transform.
    ASSERT_EQ(shapePath.extendToShape(), MS::kSuccess);
    EXPECT_EQ(shapePath.node(), marker);
    EXPECT_EQ(shapePath.transform(), created);
    EXPECT_EQ(MDagPath::getAPathTo(socket).extendToShape(), MS::kFailure) << "a transform without a shape";
}

TEST_F(DagTest, WorldMatricesFollowParents)
{
    MObject a = dag("transform", "a");
    MObject b = dag("transform", "b", a);
    MObject c = dag("transform", "c", b);
    run("setAttr a.translate 1 0 0");
    // Set through the plug, the rotation is given in radians, not in the degrees setAttr takes.
    ASSERT_EQ(plug(b, "rotateZ").setValue(kHalfPi), MS::kSuccess);
    run("setAttr c.translate 1 0 0");

    // c's (1, 0, 0) turned a quarter about Z by b, then moved by a.
    EXPECT_TRUE(origin(worldMatrix(c)).isEquivalent(MPoint(1, 1, 0), 1e-12));
    MDagPath path = MDagPath::getAPathTo(c);
    EXPECT_TRUE(path.inclusiveMatrix().isEquivalent(worldMatrix(c)));
    EXPECT_TRUE(path.exclusiveMatrix().isEquivalent(worldMatrix(b)));
    EXPECT_TRUE(path.inclusiveMatrixInverse().isEquivalent(worldMatrix(c).inverse()));
    MMatrix parent, inverse;
    // Both plugs are arrays read at element 0. c's parentMatrix equals b's world matrix.
    plug(c, "parentMatrix").elementByLogicalIndex(0).getValue(parent);
    plug(c, "worldInverseMatrix").elementByLogicalIndex(0).getValue(inverse);
    EXPECT_TRUE(parent.isEquivalent(worldMatrix(b)));
    EXPECT_TRUE(inverse.isEquivalent(worldMatrix(c).inverse()));

    // A move of the top reaches the bottom, read or not in between.
    run("setAttr a.translate 5 0 0");
    // b still turns c's (1, 0, 0) into (0, 1, 0), now offset by a at x 5, giving (5, 1, 0).
    EXPECT_TRUE(origin(worldMatrix(c)).isEquivalent(MPoint(5, 1, 0), 1e-12));
    run("setAttr b.rotate 0 0 0");
    // With b's turn cleared, c's offset adds straight onto a's: 5 + 1 = 6 on X.
    EXPECT_TRUE(MDagPath::getAPathTo(c).inclusiveMatrix().isEquivalent(translation(6, 0, 0), 1e-12));

    // With inheritsTransform off, c's world matrix is its local one. It is switched back on so the
    // later checks inherit again.
    run("setAttr c.inheritsTransform 0");
    EXPECT_TRUE(worldMatrix(c).isEquivalent(localMatrix(c)));
    run("setAttr c.inheritsTransform 1");

    // Reparenting moves the node with its new parent and ends the old path.
    MDagPath old = MDagPath::getAPathTo(c);
    MFnDagNode fa(a);
    ASSERT_EQ(fa.addChild(c), MS::kSuccess);
    // The path taken before the reparent no longer leads to c.
    EXPECT_FALSE(old.isValid());
    EXPECT_EQ(MDagPath::getAPathTo(c).fullPathName(), "|a|c");
    // Under a, c is still at x 6, because b added no translation and by now no rotation.
    EXPECT_TRUE(worldMatrix(c).isEquivalent(translation(6, 0, 0), 1e-12));
    EXPECT_EQ(MFnDagNode(b).childCount(), 0u);

    MFnDagNode fc(c);
    // a is c's ancestor, so making a a child of c would put a node below itself.
    EXPECT_EQ(fc.addChild(a), MS::kInvalidParameter) << "no node goes below itself";
    MFnDagNode shapeFn;
    shapeFn.create("TestLocator", "loc");
    MObject loc = shapeFn.object();
    EXPECT_EQ(MFnDagNode(loc).addChild(b), MS::kInvalidParameter) << "shapes have no children";
    // Removed from a, c becomes a top node, and its world matrix is its own (1, 0, 0).
    ASSERT_EQ(fa.removeChild(c), MS::kSuccess);
    EXPECT_EQ(MDagPath::getAPathTo(c).fullPathName(), "|c");
    EXPECT_TRUE(worldMatrix(c).isEquivalent(translation(1, 0, 0), 1e-12));
}

TEST_F(DagTest, DeletingANodeTakesItsChildrenAndUndoBringsThemBack)
{
    MObject socket = dag("transform", "socket");
    MObject joint = dag("transform", "joint", socket);
    dag("transform", "tip", joint);
    run("setAttr socket.translate 0 2 0");
    run("setAttr tip.translate 1 0 0");
    MDagPath path = MDagPath::getAPathTo(node("tip"));

    std::vector<std::string> removed;
    // Records each child-removed notice as "child from parent" in the vector passed as client
    // data. The final check expects exactly one entry, so deleting the whole hierarchy, its undo
    // and its redo must not add any.
    MCallbackId id = MDagMessage::addChildRemovedCallback(
        [](MDagPath& child, MDagPath& parent, void* data) {
            static_cast<std::vector<std::string>*>(data)->push_back(child.partialPathName().str() + " from " +
                                                                    parent.partialPathName().str());
        },
        &removed);

    MStatus status;
    run("delete socket", &status);
    ASSERT_EQ(status, MS::kSuccess);
    // The fixture made no other nodes, so deleting socket with its children empties the scene.
    EXPECT_EQ(host::nodeNames(), std::vector<std::string>{});
    EXPECT_FALSE(path.isValid());

    run("undo", &status);
    ASSERT_EQ(status, MS::kSuccess);
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"socket", "joint", "tip"}));
    // The path taken before the delete is valid again, so undo restores the nodes it refers to.
    EXPECT_TRUE(path.isValid());
    // tip's (1, 0, 0) under socket's (0, 2, 0) gives (1, 2, 0): the values return along with the
    // nodes.
    EXPECT_TRUE(origin(worldMatrix(node("tip"))).isEquivalent(MPoint(1, 2, 0)));
    run("redo", &status);
    EXPECT_EQ(status, MS::kSuccess);
    EXPECT_EQ(host::nodeNames(), std::vector<std::string>{});
    // Undoing the redo brings the hierarchy back for the next part.
    run("undo");

    // Deleting a child alone leaves the parent, and tells who listens.
    run("delete joint", &status);
    ASSERT_EQ(status, MS::kSuccess);
    EXPECT_EQ(host::nodeNames(), std::vector<std::string>{"socket"});
    EXPECT_EQ(removed, std::vector<std::string>{"joint from socket"});
    // The callback is removed before the vector it writes to goes out of scope.
    MMessage::removeCallback(id);
}

TEST_F(DagTest, DeletedNodesLeaveWhatTheyFedTheWorldMatricesTheyHad)
{
    // root (0 2 0) > mid (x driven to 1 through a connection) > tip (3 0 0), then root moved to
    // z 4. Each reader takes a world matrix; the break of mid's incoming connection dirties the
    // matrices below it while the deletion takes them along.
    struct Case {
        const char* deleted;
        bool readAfterTheMove;
    };
    // tip is deleted only in the unread case.
    const Case cases[] = {{"mid", false}, {"mid", true}, {"root", false}, {"root", true}, {"tip", false}};
    // mid sits at the driver's x 1 plus root's (0, 2, 4) after the move, giving (1, 2, 4). tip
    // adds its own 3 on X, giving (4, 2, 4).
    const MMatrix midWorld = translation(1, 2, 4);
    const MMatrix tipWorld = translation(4, 2, 4);
    // Returns the matrix held by a reader's worldUpMatrix input. The aimConstraint nodes serve
    // only as holders of a matrix input fed by a world matrix.
    auto read = [](const char* reader) {
        MMatrix m;
        plug(node(reader), "worldUpMatrix").getValue(m);
        return m;
    };
    for (const Case& k : cases) {
        const std::string name = std::string(k.deleted) + (k.readAfterTheMove ? " read" : " unread");
        MObject root = dag("transform", "root");
        MObject mid = dag("transform", "mid", root);
        dag("transform", "tip", mid);
        dag("transform", "driver");
        for (const char* line :
             {"setAttr root.translate 0 2 0", "setAttr driver.translateX 1", "connectAttr driver.translateX mid.translateX",
              "setAttr tip.translate 3 0 0", "createNode aimConstraint -n midReader",
              "createNode aimConstraint -n tipReader", "connectAttr mid.worldMatrix[0] midReader.worldUpMatrix",
              "connectAttr tip.worldMatrix[0] tipReader.worldUpMatrix", "setAttr root.translateZ 4"}) {
            MStatus status;
            run(line, &status);
            ASSERT_EQ(status, MS::kSuccess) << line;
        }
        // Reading here evaluates the matrices before the delete. Unread cases leave them dirty, so
        // the readers must still get the values after the connection is broken.
        if (k.readAfterTheMove) {
            EXPECT_TRUE(read("midReader").isEquivalent(midWorld, 1e-12)) << name;
            EXPECT_TRUE(read("tipReader").isEquivalent(tipWorld, 1e-12)) << name;
        }
        run(std::string("delete ") + k.deleted);
        // In every case tip goes, deleted directly or with its parent, so tipReader's input loses
        // its source.
        EXPECT_FALSE(MFnDependencyNode(node("tipReader")).findPlug("worldUpMatrix", true).isDestination()) << name;
        // After the delete, after undo brings the sources back, and after redo deletes them again,
        // each reader must hold the world matrix its source had.
        for (const char* step : {"delete", "undo", "redo"}) {
            if (std::string(step) != "delete") run(step);
            EXPECT_TRUE(read("midReader").isEquivalent(midWorld, 1e-12)) << name << " " << step;
            EXPECT_TRUE(read("tipReader").isEquivalent(tipWorld, 1e-12)) << name << " " << step;
        }
        // This undo brings back all six nodes in creation order, together with the connection. The
        // cleanup then deletes them so the next case can reuse the names.
        run("undo");
        EXPECT_EQ(host::nodeNames(),
                  (std::vector<std::string>{"root", "mid", "tip", "driver", "midReader", "tipReader"}))
            << name;
        EXPECT_TRUE(plug(node("tipReader"), "worldUpMatrix").isDestination()) << name;
        run("delete root driver midReader tipReader");
    }
}

TEST_F(DagTest, VisibilityAndDrawingOverridesFollowThePath)
{
    struct Case {
        const char* settings;  // setAttr lines on the parent "p" and the child "c"
        bool visible;
        MDAGDrawOverrideInfo::DisplayType display;
    };
    const Case cases[] = {
        {"", true, MDAGDrawOverrideInfo::kDisplayTypeNormal},
        {"setAttr p.visibility 0", false, MDAGDrawOverrideInfo::kDisplayTypeNormal},
        {"setAttr c.intermediateObject 1", false, MDAGDrawOverrideInfo::kDisplayTypeNormal},
        {"setAttr p.overrideEnabled 1; setAttr p.overrideDisplayType 1", true,
         MDAGDrawOverrideInfo::kDisplayTypeTemplate},
        {"setAttr p.overrideEnabled 1; setAttr p.overrideDisplayType 2", true,
         MDAGDrawOverrideInfo::kDisplayTypeReference},
        {"setAttr p.overrideEnabled 1; setAttr p.overrideVisibility 0", false,
         MDAGDrawOverrideInfo::kDisplayTypeNormal},
        {"setAttr p.overrideDisplayType 2; setAttr p.overrideVisibility 0", true,
         MDAGDrawOverrideInfo::kDisplayTypeNormal},
        {"setAttr c.template 1", true, MDAGDrawOverrideInfo::kDisplayTypeTemplate},
    };
    // Each case builds p with a child c afresh and deletes it at the end, so the names are free
    // for the next case.
    for (const Case& k : cases) {
        MObject p = dag("transform", "p");
        MObject c = dag("transform", "c", p);
        // The first case has no settings and checks the defaults.
        if (*k.settings) {
            MStatus status;
            run(k.settings, &status);
            ASSERT_EQ(status, MS::kSuccess) << k.settings;
        }
        MDagPath path = MDagPath::getAPathTo(c);
        EXPECT_EQ(path.isVisible(), k.visible) << k.settings;
        EXPECT_EQ(path.getDrawOverrideInfo().fDisplayType, k.display) << k.settings;
        // isTemplated must agree with the display type: it is true only when that type is
        // Template. The cases show that override values take effect only with overrideEnabled on.
        EXPECT_EQ(path.isTemplated(), k.display == MDAGDrawOverrideInfo::kDisplayTypeTemplate) << k.settings;
        run("delete p");
    }
}

TEST_F(DagTest, LocatorsAndConstraintsLiveInTheHierarchy)
{
    MObject target = dag("transform", "target");
    run("setAttr target.translate 0 3 0");
    MObject marker = dag("TestLocator", "marker", target);
    EXPECT_TRUE(worldMatrix(marker).isEquivalent(translation(0, 3, 0))) << "a shape sits where its transform is";
    EXPECT_EQ(plug(marker, "localScaleY").asDouble(), 1.0);
    EXPECT_EQ(plug(marker, "localPositionY").asDouble(), 0.0);
    // userNode gives the plug-in's own object, and the cast checks that it really is a locator
    // node.
    auto* locator = dynamic_cast<MPxLocatorNode*>(MFnDependencyNode(marker).userNode());
    ASSERT_NE(locator, nullptr);
    EXPECT_FALSE(locator->isBounded());
    EXPECT_TRUE(locator->excludeAsLocator());

    // The constraint computes its own output; the host computes its transform matrices.
    MObject constraint = dag("TestConstraint", "pin", target);
    EXPECT_TRUE(constraint.hasFn(MFn::kConstraint) && constraint.hasFn(MFn::kTransform));
    run("connectAttr pin.constraintOutput target.translateX");
    run("setAttr pin.offset 4");
    run("setAttr pin.translate 0 0 1");
    // Setting offset to 4 drives target.translateX to 4 through the connection, so target is at
    // (4, 3, 0). The constraint, a child of target, adds its own (0, 0, 1) to reach (4, 3, 1).
    EXPECT_TRUE(origin(worldMatrix(target)).isEquivalent(MPoint(4, 3, 0)));
    EXPECT_TRUE(origin(worldMatrix(constraint)).isEquivalent(MPoint(4, 3, 1)));
    auto* user = dynamic_cast<MPxConstraint*>(MFnDependencyNode(constraint).userNode());
    ASSERT_NE(user, nullptr);
    // This constraint exposes neither a weight nor a target attribute.
    EXPECT_TRUE(user->weightAttribute().isNull());
    EXPECT_TRUE(user->targetAttribute().isNull());
}

TEST_F(DagTest, CommandsCreateAndReparentWithUndo)
{
    MStatus status;
    EXPECT_EQ(run("createNode transform -n socket"), "socket");
    EXPECT_EQ(run("createNode transform -n joint -p socket"), "joint");
    EXPECT_EQ(run("createNode TestLocator -n jointShape -p joint"), "jointShape");
    EXPECT_EQ(MDagPath::getAPathTo(node("jointShape")).fullPathName(), "|socket|joint|jointShape");

    // A shape without a parent gets a transform; undo takes both away.
    EXPECT_EQ(run("createNode TestLocator -n loose"), "loose");
    // The parent transform made for the loose shape gets the next free default name, transform1.
    EXPECT_EQ(MDagPath::getAPathTo(node("loose")).fullPathName(), "|transform1|loose");
    // One undo removes both the shape and the transform made for it.
    run("undo");
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"socket", "joint", "jointShape"}));

    run("setAttr socket.translate 0 1 0");
    // parent -w moves joint to the top and keeps its world position, so its local translate must
    // take up socket's 0 1 0.
    EXPECT_EQ(run("parent -w joint"), "joint");
    EXPECT_EQ(MDagPath::getAPathTo(node("jointShape")).fullPathName(), "|joint|jointShape");
    EXPECT_TRUE(worldMatrix(node("jointShape")).isEquivalent(translation(0, 1, 0))) << "the joint stays in place";
    // Undo restores both the old path and the position.
    run("undo");
    EXPECT_EQ(MDagPath::getAPathTo(node("jointShape")).fullPathName(), "|socket|joint|jointShape");
    EXPECT_TRUE(worldMatrix(node("jointShape")).isEquivalent(translation(0, 1, 0)));
    run("redo");
    EXPECT_EQ(MDagPath::getAPathTo(node("joint")).fullPathName(), "|joint");

    // Refused: below a shape, below itself, a parent for a node outside the DAG.
    const char* refused[] = {"parent socket jointShape", "parent joint joint", "createNode polyPlane -p socket",
                             "createNode transform -p nowhere"};
    for (const char* line : refused) {
        run(line, &status);
        EXPECT_NE(status, MS::kSuccess) << line;
    }
    // None of the refused commands changed the hierarchy or added a node.
    EXPECT_EQ(MDagPath::getAPathTo(node("socket")).fullPathName(), "|socket");
    EXPECT_EQ(host::nodeNames(), (std::vector<std::string>{"socket", "joint", "jointShape"}));
}
