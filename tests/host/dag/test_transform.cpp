// Plug-in transforms: the life cycle, a matrix class of their own, writes through the lock
// and limit hooks, rotate orders, and the transform function set.
#include "test_dag_nodes.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>
#include <maya/MTransformationMatrix.h>

#include <cmath>

using namespace dagtest;

namespace {

// Row 3 of the matrix holds the translation.
MPoint origin(const MMatrix& m) { return MPoint(m(3, 0), m(3, 1), m(3, 2)); }

// Reads the three children of a compound plug, such as translateX, Y and Z.
MVector triple(const MPlug& compound)
{
    return MVector(compound.child(0).asDouble(), compound.child(1).asDouble(), compound.child(2).asDouble());
}

}  // namespace

TEST_F(DagTest, TransformLifeCycleMakesTheMatrixOnceBeforePostConstructor)
{
    MObject hooked = dag("HookedTransform", "hooked");
    // The log records hook calls in order: the matrix is made after the constructor and before
    // postConstructor, which already sees it.
    EXPECT_EQ(HookedTransform::log, (std::vector<std::string>{"constructor", "createTransformationMatrix",
                                                              "postConstructor with matrix"}));
    auto* user = dynamic_cast<MPxTransform*>(MFnDependencyNode(hooked).userNode());
    ASSERT_NE(user, nullptr);
    MPxTransformationMatrix* matrix = user->transformationMatrixPtr();
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->typeId(), MPxTransformationMatrix::baseTransformationMatrixId);

    run("setAttr hooked.scaleY 2");
    // Evaluating the world matrix after the scale change must not replace the node's matrix
    // object; entry (1,1) then shows the scale of 2.
    worldMatrix(hooked);
    EXPECT_EQ(user->transformationMatrixPtr(), matrix) << "the node keeps its one matrix object";
    EXPECT_EQ(user->getMatrix()(1, 1), 2.0);

    MObject lifted = dag("LiftTransform", "lifted");
    auto* liftUser = dynamic_cast<MPxTransform*>(MFnDependencyNode(lifted).userNode());
    ASSERT_NE(liftUser, nullptr);
    // typeId alone cannot tell the classes apart here, so dynamic_cast confirms the matrix really
    // is a LiftMatrix.
    EXPECT_EQ(liftUser->transformationMatrixPtr()->typeId(), MPxTransformationMatrix::baseTransformationMatrixId)
        << "the matrix class does not override typeId";
    EXPECT_NE(dynamic_cast<LiftMatrix*>(liftUser->transformationMatrixPtr()), nullptr);
}

TEST_F(DagTest, AMatrixClassOfItsOwnMovesTheNodeAndItsChildren)
{
    MObject lifted = dag("LiftTransform", "lifted");
    MObject kid = dag("transform", "kid", lifted);
    run("setAttr kid.translate 1 0 0");
    run("setAttr lifted.translate 0 0 4");
    // kid at (1,0,0) under lifted at (0,0,4) ends up at world (1,0,4).
    EXPECT_TRUE(origin(worldMatrix(kid)).isEquivalent(MPoint(1, 0, 4)));

    // A set of the custom input reaches the matrix object and everything below.
    ASSERT_EQ(plug(lifted, "lift").setValue(2.0), MS::kSuccess);
    // A lift of 2 moves lifted's local origin up Y to (0,2,4), kid follows to (1,2,4), and the DAG
    // path's inclusive matrix agrees with the worldMatrix plug.
    EXPECT_TRUE(origin(localMatrix(lifted)).isEquivalent(MPoint(0, 2, 4)));
    EXPECT_TRUE(origin(worldMatrix(kid)).isEquivalent(MPoint(1, 2, 4)));
    EXPECT_TRUE(MDagPath::getAPathTo(kid).inclusiveMatrix().isEquivalent(worldMatrix(kid)));

    // So does a value arriving through a connection: the input affects only `matrix`, the
    // world matrices of the node and of its children follow.
    dag("transform", "driver");
    MStatus status;
    run("connectAttr driver.translateY lifted.lift", &status);
    ASSERT_EQ(status, MS::kSuccess);
    // driver.translateY now feeds lift, so Y 5 puts kid at (1,5,4), and -1 then moves both nodes
    // down.
    run("setAttr driver.translate 0 5 0");
    EXPECT_TRUE(origin(worldMatrix(kid)).isEquivalent(MPoint(1, 5, 4)));
    run("setAttr driver.translate 0 -1 0");
    EXPECT_TRUE(origin(worldMatrix(lifted)).isEquivalent(MPoint(0, -1, 4)));
    EXPECT_TRUE(origin(worldMatrix(kid)).isEquivalent(MPoint(1, -1, 4)));
}

TEST_F(DagTest, WritesGoThroughTheLockAndLimitHooks)
{
    struct Case {
        // set holds the setAttr arguments, channel the compound read back, stored what it must
        // hold afterwards, and hooks the calls expected in order.
        const char* set;  // setAttr arguments after "h."
        const char* channel;
        MVector stored;
        std::vector<std::string> hooks;
    };
    // Each stored value is what HookedTransform's hooks let through for that input; for example,
    // rotatePivotTranslate 1 2 3 is stored as (-1,-2,-3).
    const Case cases[] = {
        {"translate 5 2 3", "translate", MVector(1, 2, 0), {"applyTranslationLocks", "applyTranslationLimits"}},
        {"translateX 0.5", "translate", MVector(0.5, 0, 0), {"applyTranslationLocks", "applyTranslationLimits"}},
        {"translateZ 4", "translate", MVector(0, 0, 0), {"applyTranslationLocks", "applyTranslationLimits"}},
        {"rotate 0.3 0.9 0.1", "rotate", MVector(0, 0.5, 0.1), {"applyRotationLocks", "applyRotationLimits"}},
        {"scale 0.05 2 3", "scale", MVector(0.1, 2, 3), {"applyScaleLocks", "applyScaleLimits"}},
        {"shearXY 1", "shear", MVector(0, 0, 0), {"applyShearLocks"}},
        {"rotateAxis 0.1 0.2 0.3", "rotateAxis", MVector(0, 0, 0.3), {"applyRotateOrientationLocks"}},
        {"scalePivot 1 2 3", "scalePivot", MVector(1, 0, 0), {"applyScaleLocksPivot"}},
        {"rotatePivot 1 2 3", "rotatePivot", MVector(2, 2, 3), {"applyRotatePivotLocks"}},
        {"scalePivotTranslate 1 2 3", "scalePivotTranslate", MVector(2, 4, 6), {"applyScaleLocksPivotTranslate"}},
        {"rotatePivotTranslate 1 2 3", "rotatePivotTranslate", MVector(-1, -2, -3),
         {"applyRotatePivotLocksTranslate"}},
    };
    // Radians let rotate 0.3 0.9 0.1 reach the hooks unchanged.
    run("currentUnit -a radian");  // the cases give angles as the hooks see them
    for (const Case& k : cases) {
        // A fresh node for each case, deleted at the end, so every case starts from default
        // channels under the same name h.
        MObject h = dag("HookedTransform", "h");
        // Cleared after creation, so only the hooks called by this setAttr remain.
        HookedTransform::log.clear();
        MStatus status;
        run(std::string("setAttr h.") + k.set, &status);
        ASSERT_EQ(status, MS::kSuccess) << k.set;
        EXPECT_EQ(HookedTransform::log, k.hooks) << k.set;
        EXPECT_TRUE(triple(plug(h, k.channel)).isEquivalent(k.stored, 1e-12)) << k.set;
        // The matrix is made of what the hooks let through.
        MTransformationMatrix expected = MFnTransform(h).transformation();
        EXPECT_TRUE(localMatrix(h).isEquivalent(expected.asMatrix(), 1e-12)) << k.set;
        run("delete h");
    }

    // Attributes declared with mustCallValidateAndSet reach the node's own validation.
    MObject h = dag("HookedTransform", "h");
    HookedTransform::log.clear();
    run("setAttr h.extra 3");
    EXPECT_EQ(HookedTransform::log, std::vector<std::string>{"validate extra"});
    // The value written was 3, but after the validation call extra holds 6.
    EXPECT_EQ(plug(h, "extra").asDouble(), 6.0);

    // The function set writes through the plugs, so through the hooks.
    HookedTransform::log.clear();
    ASSERT_EQ(MFnTransform(h).setTranslation(MVector(3, 1, 1), MSpace::kTransform), MS::kSuccess);
    // (3,1,1) is stored as (1,1,0), and the translation lock hook is called first, as with
    // setAttr.
    EXPECT_TRUE(triple(plug(h, "translate")).isEquivalent(MVector(1, 1, 0)));
    EXPECT_EQ(HookedTransform::log.front(), "applyTranslationLocks");

    // A value arriving through a connection is not a write: no hook sees it.
    dag("transform", "source");
    run("setAttr source.translate 5 6 7");
    run("connectAttr source.translate h.translate");
    HookedTransform::log.clear();
    EXPECT_TRUE(origin(worldMatrix(h)).isEquivalent(MPoint(5, 6, 7)));
    // Reading the world matrix puts h at the source's (5,6,7), yet no hook logged anything.
    EXPECT_TRUE(HookedTransform::log.empty());
}

TEST_F(DagTest, RotateOrderDecidesHowTheAnglesCompose)
{
    MObject t = dag("transform", "t");
    // The angles are set in radians, then the unit goes back to degrees; rotateOrder values 0 to 5
    // map onto MEulerRotation's order enum.
    run("currentUnit -a radian; setAttr t.rotate 0.3 0.5 0.7; currentUnit -a degree");
    MMatrix previous;
    for (short order = 0; order < 6; ++order) {
        run("setAttr t.rotateOrder " + std::to_string(order));
        const MMatrix expected =
            MEulerRotation(0.3, 0.5, 0.7, static_cast<MEulerRotation::RotationOrder>(order)).asMatrix();
        EXPECT_TRUE(localMatrix(t).isEquivalent(expected, 1e-12)) << order;
        EXPECT_TRUE(worldMatrix(t).isEquivalent(expected, 1e-12)) << order;
        // Each order must give a different matrix from the one before it.
        EXPECT_FALSE(order > 0 && localMatrix(t).isEquivalent(previous, 1e-6)) << order;
        previous = localMatrix(t);
        // MTransformationMatrix's order enum starts its valid values at kXYZ, so the plug value is
        // offset by it.
        EXPECT_EQ(MFnTransform(t).rotationOrder(),
                  static_cast<MTransformationMatrix::RotationOrder>(order + MTransformationMatrix::kXYZ));
    }
}

TEST_F(DagTest, TheTransformFunctionSetReadsAndWritesChannels)
{
    MObject parent = dag("transform", "parent");
    run("setAttr parent.translate 10 0 0");
    run("setAttr parent.scale 2 2 2");
    MObject t = dag("transform", "t", parent);

    // A transformation using every component, including a YXZ rotation, pivots and a rotate
    // orientation; setting it must reproduce the same local matrix.
    MTransformationMatrix m;
    m.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
    m.rotateTo(MEulerRotation(0.1, 0.2, 0.3, MEulerRotation::kYXZ));
    const double scale[3] = {1, 2, 3};
    m.setScale(scale, MSpace::kTransform);
    const double shear[3] = {0.1, 0, 0.2};
    m.setShear(shear, MSpace::kTransform);
    m.setRotatePivot(MPoint(0, 1, 0), MSpace::kTransform, false);
    m.setScalePivot(MPoint(1, 0, 0), MSpace::kTransform, false);
    m.setRotationOrientation(MEulerRotation(0, 0.4, 0).asQuaternion(), MSpace::kTransform, false);

    MFnTransform fn(t);
    ASSERT_EQ(fn.set(m), MS::kSuccess);
    EXPECT_TRUE(localMatrix(t).isEquivalent(m.asMatrix(), 1e-12));
    EXPECT_TRUE(fn.transformation().isEquivalent(m, 1e-12));
    EXPECT_TRUE(fn.transformationMatrix().isEquivalent(m.asMatrix(), 1e-12));

    // World space: the translate channel as a point below the parent.
    EXPECT_TRUE(fn.getTranslation(MSpace::kWorld).isEquivalent(MVector(12, 4, 6)));
    ASSERT_EQ(fn.setTranslation(MVector(10, 0, 0), MSpace::kWorld), MS::kSuccess);
    // World (10,0,0) is the parent's own origin, so the local translate becomes zero.
    EXPECT_TRUE(fn.getTranslation(MSpace::kTransform).isEquivalent(MVector(0, 0, 0)));

    // A balanced pivot keeps the matrix.
    const MMatrix before = localMatrix(t);
    // With balance on, the pivot moves without changing the matrix.
    ASSERT_EQ(fn.setRotatePivot(MPoint(2, 2, 2), MSpace::kTransform, true), MS::kSuccess);
    EXPECT_TRUE(localMatrix(t).isEquivalent(before, 1e-9));
    EXPECT_TRUE(fn.rotatePivot(MSpace::kTransform).isEquivalent(MPoint(2, 2, 2)));

    MQuaternion q = MEulerRotation(0.5, 0, 0).asQuaternion();
    ASSERT_EQ(fn.setRotation(q), MS::kSuccess);
    MQuaternion back;
    fn.getRotation(back);
    EXPECT_TRUE(back.asMatrix().isEquivalent(q.asMatrix(), 1e-12));
    // The YXZ order set by fn.set stays after the quaternion is applied.
    EXPECT_EQ(fn.rotationOrder(), MTransformationMatrix::kYXZ) << "a quaternion keeps the order";
}
