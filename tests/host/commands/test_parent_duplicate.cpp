// parent and duplicate: where a moved node ends up (its world or its local transformation
// kept), what the commands answer, what they refuse, and undo; the names of copies.
#include "dag/test_dag_nodes.h"

#include <maya/MFnDagNode.h>

using namespace dagtest;

namespace {

std::string fullPath(const MObject& node) { return MDagPath::getAPathTo(node).fullPathName().str(); }

std::string partialPath(const MObject& node) { return MDagPath::getAPathTo(node).partialPathName().str(); }

class ParentDuplicate : public DagTest {
protected:
    // p: the new parent, turned and scaled unevenly; q: the old one; c below q with every
    // channel, pivot and rotate axis set; l below q lifts its matrix by its own attribute.
    void build()
    {
        p_ = dag("transform", "p");
        q_ = dag("transform", "q");
        c_ = dag("transform", "c", q_);
        l_ = dag("LiftTransform", "l", q_);
        shape_ = dag("TestLocator", "pShape", p_);
        const char* lines[] = {
            "setAttr p.translate 1 2 3", "setAttr p.rotate 10 20 30", "setAttr p.scale 1 2 0.5",
            "setAttr q.translate -2 0 1", "setAttr q.rotate 0 45 0",
            "setAttr c.translate 1 1 1", "setAttr c.rotate 30 0 60", "setAttr c.rotateOrder 2",
            "setAttr c.scale 2 1 1", "setAttr c.rotatePivot 0.5 0 0", "setAttr c.scalePivot 0 0.3 0",
            "setAttr c.rotateAxis 0 10 0",
            "setAttr l.translate 1 0 0", "setAttr l.rotate 0 0 20", "setAttr l.lift 2"};
        for (const char* line : lines) {
            MStatus status;
            run(line, &status);
            ASSERT_TRUE(status) << line;
        }
    }

    // A new session for the next case of a table.
    void restart()
    {
        TearDown();
        SetUp();
    }

    MObject p_, q_, c_, l_, shape_;
};

struct Placement {
    const char* command;
    const char* child;
    const char* parentPath;  // "" for the world
    bool keepsWorld;         // else its local matrix
};

}  // namespace

TEST_F(ParentDuplicate, ChildKeepsItsWorldOrWithRelativeItsLocalTransformationAndUndoRestoresIt)
{
    const Placement cases[] = {
        {"parent c p", "c", "|p", true},
        {"parent -a c p", "c", "|p", true},
        {"parent -r c p", "c", "|p", false},
        {"parent -w c", "c", "", true},
        {"parent -w -r c", "c", "", false},
        {"parent l p", "l", "|p", true},  // a matrix class that composes more decomposes too
        {"parent c l", "c", "|q|l", true},
    };
    for (const Placement& k : cases) {
        build();
        const MObject child = node(k.child);
        const MMatrix world = worldMatrix(child), local = localMatrix(child);
        const std::string before = fullPath(child);
        EXPECT_EQ(run(k.command), partialPath(child)) << k.command << ": the child's name after the move";
        EXPECT_EQ(fullPath(child), std::string(k.parentPath) + "|" + k.child) << k.command;
        if (k.keepsWorld) {
            EXPECT_TRUE(worldMatrix(child).isEquivalent(world, 1e-9)) << k.command;
        } else {
            EXPECT_TRUE(localMatrix(child).isEquivalent(local, 1e-9)) << k.command;
        }
        const MMatrix after = worldMatrix(child);
        run("undo");
        EXPECT_EQ(fullPath(child), before) << k.command;
        EXPECT_TRUE(localMatrix(child).isEquivalent(local, 1e-12)) << k.command << ": undo";
        EXPECT_TRUE(worldMatrix(child).isEquivalent(world, 1e-12)) << k.command << ": undo";
        run("redo");
        EXPECT_TRUE(worldMatrix(child).isEquivalent(after, 1e-12)) << k.command << ": redo";
        restart();
    }
}

TEST_F(ParentDuplicate, SeveralChildrenAnswerTheirNamesAfterTheMove)
{
    build();
    // A namesake below the new parent: the moved node takes a free name, and says so.
    const MObject namesake = dag("transform", "c", p_);
    run("rename p|c1 c");
    const std::string result = run("parent q|c l p");
    EXPECT_EQ(result, partialPath(c_) + " " + partialPath(l_));
    EXPECT_EQ(fullPath(namesake), "|p|c");
    EXPECT_NE(MFnDagNode(c_).name(), "c") << "siblings never share a name";
    EXPECT_EQ(MFnDagNode(c_).parent(0), p_);
    EXPECT_EQ(MFnDagNode(l_).parent(0), p_);
}

TEST_F(ParentDuplicate, RefusedParentingChangesNothing)
{
    build();
    const char* refused[] = {
        "parent p p",           // under itself
        "parent q c",           // under its own descendant
        "parent c q",           // already there
        "parent -w p",          // already at the world
        "parent c pShape",      // under a shape
        "parent -r -a c p",     // two ways at once
        "parent c nowhere",     // no such parent
        "parent c",             // no parent named
    };
    const MMatrix world = worldMatrix(c_);
    for (const char* line : refused) {
        MStatus status;
        run(line, &status);
        EXPECT_FALSE(status) << line;
        EXPECT_EQ(fullPath(c_), "|q|c") << line;
        EXPECT_EQ(fullPath(q_), "|q") << line;
        EXPECT_EQ(fullPath(p_), "|p") << line;
        EXPECT_TRUE(worldMatrix(c_).isEquivalent(world, 1e-12)) << line;
    }
}

TEST_F(ParentDuplicate, CopiesBelowTheRootsKeepTheirNames)
{
    struct Case {
        const char* command;
        const char* result;
        const char* copies;  // listRelatives -ad -f of the first root copied
    };
    const Case cases[] = {
        {"duplicate q", "q1 q1|c q1|l", "|q1|l |q1|c"},
        {"duplicate -rr q", "q1", "|q1|l |q1|c"},
        {"duplicate -n arm q", "arm arm|c arm|l", "|arm|l |arm|c"},
        // The shape right below a copied root takes a new name with it.
        {"duplicate p", "p1", "|p1|pShape1"},
        // A copy of a node below another sits beside it.
        {"duplicate -rr q|c", "c1", ""},
    };
    for (const Case& k : cases) {
        build();
        const std::vector<std::string> before = host::nodeNames();
        EXPECT_EQ(run(k.command), k.result) << k.command;
        std::string first = k.result;
        first = first.substr(0, first.find(' '));
        EXPECT_EQ(run("listRelatives -ad -f " + first), k.copies) << k.command;
        run("undo");
        EXPECT_EQ(host::nodeNames(), before) << k.command << ": undo";
        restart();
    }
}
