// The matrixNodes plug-in: loading by path and by name through the search path, its four
// node types, and networks of them driving transforms.
#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MQuaternion.h>
#include <maya/MSelectionList.h>
#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A full path to the plug-in library, fixed at build time; other tests take its folder from it.
const char* const kMatrixNodes = HOST_MATRIX_NODES;

// Each test gets a fresh session with the plug-in already loaded and host messages muted. Tests
// that need their own session first reset the fixture's session.
class MatrixNodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::setEchoMessages(false);
        // The session must exist before loadPlugin, since loading registers into its tables.
        session_ = std::make_unique<host::Session>();
        ASSERT_EQ(host::loadPlugin(kMatrixNodes), MS::kSuccess);
    }
    void TearDown() override
    {
        // The session is torn down while messages are still muted, and echo is turned back on only
        // afterwards.
        session_.reset();
        host::setEchoMessages(true);
    }

    // A failing command is recorded as a non-fatal failure naming the command, so the test goes on
    // and compares whatever text the result holds.
    static std::string run(const std::string& command)
    {
        host::CommandResult result;
        EXPECT_EQ(host::runCommand(command, &result), MS::kSuccess) << command;
        return result.text();
    }
    // If the name does not resolve, the selection list stays empty and the default, null MObject
    // is returned.
    static MObject node(const std::string& name)
    {
        MSelectionList list;
        MObject object;
        if (list.add(MString(name.c_str()))) list.getDependNode(0, object);
        return object;
    }
    static MPlug plug(const std::string& name, const char* attribute)
    {
        return MFnDependencyNode(node(name)).findPlug(attribute);
    }
    static MMatrix matrix(const MPlug& plug)
    {
        MMatrix m;
        plug.getValue(m);
        return m;
    }
    // Reads children 0 to 2 of a compound plug, such as translate X, Y and Z, as doubles.
    static MVector triple(const MPlug& compound)
    {
        return MVector(compound.child(0).asDouble(), compound.child(1).asDouble(), compound.child(2).asDouble());
    }
    static void setTriple(const std::string& name, const char* attribute, const MVector& value)
    {
        MPlug compound = plug(name, attribute);
        // An ASSERT inside this void helper ends only the helper, not the calling test.
        for (unsigned int i = 0; i < 3; ++i) ASSERT_EQ(compound.child(i).setValue(value[i]), MS::kSuccess);
    }
    static void setMatrix(const std::string& name, const char* attribute, const MMatrix& value)
    {
        ASSERT_EQ(plug(name, attribute).setValue(value), MS::kSuccess);
    }

    // Owned by the fixture; resetting it ends the session before a test builds its own.
    std::unique_ptr<host::Session> session_;
};

TEST_F(MatrixNodesTest, LoadsUnloadsAndReloadsWithItsFourNodeTypes)
{
    // Each first node of a type is named after the type with the suffix 1.
    for (const char* type : {"decomposeMatrix", "composeMatrix", "inverseMatrix", "multMatrix"}) {
        EXPECT_EQ(run(std::string("createNode ") + type), std::string(type) + "1");
    }
    // Attributes answer to their long and short names.
    const std::pair<const char*, const char*> names[] = {
        {"decomposeMatrix1.inputMatrix", "decomposeMatrix1.imat"},
        {"decomposeMatrix1.inputRotateOrder", "decomposeMatrix1.ro"},
        {"decomposeMatrix1.outputTranslate", "decomposeMatrix1.ot"},
        {"decomposeMatrix1.outputRotateX", "decomposeMatrix1.orx"},
        {"decomposeMatrix1.outputScale", "decomposeMatrix1.os"},
        {"decomposeMatrix1.outputShearZ", "decomposeMatrix1.oshz"},
        {"decomposeMatrix1.outputQuatW", "decomposeMatrix1.oqw"},
        {"composeMatrix1.inputTranslate", "composeMatrix1.it"},
        {"composeMatrix1.inputRotate", "composeMatrix1.ir"},
        {"composeMatrix1.inputScale", "composeMatrix1.is"},
        {"composeMatrix1.inputShear", "composeMatrix1.ish"},
        {"composeMatrix1.inputQuatX", "composeMatrix1.iqx"},
        {"composeMatrix1.useEulerRotation", "composeMatrix1.uer"},
        {"composeMatrix1.inputRotateOrder", "composeMatrix1.iro"},
        {"composeMatrix1.outputMatrix", "composeMatrix1.omat"},
        {"inverseMatrix1.inputMatrix", "inverseMatrix1.imat"},
        {"inverseMatrix1.outputMatrix", "inverseMatrix1.omat"},
        {"multMatrix1.matrixIn[2]", "multMatrix1.i[2]"},
        {"multMatrix1.matrixSum", "multMatrix1.o"},
    };
    for (const auto& name : names) {
        // Equal type strings for the long and short spellings show that both names resolve to an
        // attribute of the same kind, including array elements such as matrixIn[2] and i[2].
        EXPECT_EQ(run(std::string("getAttr -type ") + name.first), run(std::string("getAttr -type ") + name.second))
            << name.first;
    }
    EXPECT_EQ(run("getAttr -type multMatrix1.matrixSum"), "matrix");
    EXPECT_EQ(run("getAttr composeMatrix1.useEulerRotation"), "1");

    // The deleted nodes would stay on the undo queue and keep the plug-in in use. Flushing the
    // queue lets the unload succeed, as PluginLoading's refused unloads show.
    run("delete decomposeMatrix1 composeMatrix1 inverseMatrix1 multMatrix1");
    host::flushUndoQueue();
    ASSERT_EQ(host::unloadPlugin("matrixNodes"), MS::kSuccess);
    EXPECT_FALSE(host::isPluginLoaded("matrixNodes"));
    EXPECT_NE(host::runCommand("createNode multMatrix"), MS::kSuccess) << "the types went with the plug-in";
    ASSERT_EQ(host::loadPlugin(kMatrixNodes), MS::kSuccess);
    // After the reload, numbering restarts, because no node of the type remains.
    EXPECT_EQ(run("createNode multMatrix"), "multMatrix1");
}

// Sets an environment variable (or unsets it for null) until the end of the scope.
class ScopedVariable {
public:
    // The previous value is copied into a string, because a later setenv or unsetenv may
    // invalidate the pointer that getenv returned. A null value means the variable is removed
    // rather than set.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        const char* previous = std::getenv(name);
        had_ = previous != nullptr;
        if (had_) previous_ = previous;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores the exact earlier state: the old value if the variable existed, otherwise no
    // variable at all.
    ~ScopedVariable()
    {
        if (had_)
            setenv(name_, previous_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Not owned, so the string must outlive this object; the callers pass a literal.
    const char* name_;
    bool had_ = false;
    std::string previous_;
};

// Cuts at the last '/': "/a/b/lib.so" gives "/a/b". A name without '/' comes back whole, since
// rfind returns npos.
std::string folderOf(const std::string& file) { return file.substr(0, file.rfind('/')); }

// An empty folder of its own, for a search path that holds no plug-in.
std::string emptyFolder()
{
    // mkdtemp rewrites the XXXXXX in place. On failure, a fixed path under the root stands in as a
    // folder that holds no plug-in.
    char pattern[] = "/tmp/hostnopluginsXXXXXX";
    return mkdtemp(pattern) ? std::string(pattern) : std::string("/nonexistent");
}

TEST_F(MatrixNodesTest, LoadsByNameFromTheHostsOwnFolderWhateverThePathVariableHolds)
{
    // Only the session built inside the loop should read the variable.
    session_.reset();
    const std::string other = emptyFolder();
    // There are three cases: the variable unset, set to an empty string, and naming an empty
    // folder. In every case the host's own folder must still be searched.
    for (const char* variable : {static_cast<const char*>(nullptr), "", other.c_str()}) {
        SCOPED_TRACE(variable ? variable : "unset");
        ScopedVariable path("MAYA_PLUG_IN_PATH", variable);
        // Each iteration starts a fresh session, so the new node is again multMatrix1.
        host::Session session;  // reads the variable
        const std::vector<std::string> searched = host::pluginSearchPath();
        ASSERT_FALSE(searched.empty());
        EXPECT_EQ(searched.back(), folderOf(kMatrixNodes)) << "searched after the variable's folders";
        EXPECT_EQ(host::loadPlugin("matrixNodes"), MS::kSuccess);
        EXPECT_TRUE(host::isPluginLoaded("matrixNodes"));
        EXPECT_EQ(run("createNode multMatrix"), "multMatrix1");
    }
    // rmdir succeeds only on an empty folder, and this one never receives a file.
    rmdir(other.c_str());
}

TEST_F(MatrixNodesTest, AHostWithItsOwnFolderHiddenFindsItOnlyOnTheSearchPath)
{
    session_.reset();
    const std::string other = emptyFolder();
    ScopedVariable path("MAYA_PLUG_IN_PATH", other.c_str());
    ScopedVariable hidden("TENDRIX_HIDE_HOST_PLUGINS", "1");
    host::Session session;
    // With host folders hidden, the search path holds nothing but the variable's folder.
    EXPECT_EQ(host::pluginSearchPath(), std::vector<std::string>{other});
    host::clearMessageLog();
    EXPECT_NE(host::loadPlugin("matrixNodes"), MS::kSuccess);
    // Checked first, so that back() is never called on an empty log.
    ASSERT_FALSE(host::messageLog().empty());
    EXPECT_EQ(host::messageLog().back().text, "Plug-in not found: matrixNodes");
    EXPECT_FALSE(host::isPluginLoaded("matrixNodes"));

    // Adding the folder while the session runs makes the name resolvable without starting a new
    // session.
    host::addPluginSearchPath(folderOf(kMatrixNodes));
    EXPECT_EQ(host::loadPlugin("matrixNodes"), MS::kSuccess);
    EXPECT_TRUE(host::isPluginLoaded("matrixNodes"));
    rmdir(other.c_str());
}

TEST_F(MatrixNodesTest, DecomposeMatrixSplitsEveryPartInTheRotateOrder)
{
    run("createNode decomposeMatrix");
    MTransformationMatrix composed;
    const double scale[3] = {2.0, 0.5, 3.0};
    const double shear[3] = {0.2, -0.1, 0.3};
    // A rotate order other than xyz makes the decomposition depend on the order plug set next.
    const MEulerRotation rotation(0.3, -0.7, 1.1, MEulerRotation::kYZX);
    composed.setScale(scale, MSpace::kTransform);
    composed.setShear(shear, MSpace::kTransform);
    composed.rotateTo(rotation);
    composed.setTranslation(MVector(1.0, -2.0, 4.0), MSpace::kTransform);
    setMatrix("decomposeMatrix1", "inputMatrix", composed.asMatrix());
    ASSERT_EQ(plug("decomposeMatrix1", "inputRotateOrder").setValue(static_cast<short>(MEulerRotation::kYZX)),
              MS::kSuccess);

    EXPECT_TRUE(triple(plug("decomposeMatrix1", "outputTranslate")).isEquivalent(MVector(1.0, -2.0, 4.0), 1e-9));
    EXPECT_TRUE(triple(plug("decomposeMatrix1", "outputScale")).isEquivalent(MVector(2.0, 0.5, 3.0), 1e-9));
    EXPECT_TRUE(triple(plug("decomposeMatrix1", "outputShear")).isEquivalent(MVector(0.2, -0.1, 0.3), 1e-9));
    const MVector rotate = triple(plug("decomposeMatrix1", "outputRotate"));
    // Compared as rotations in the same order rather than as angle triples, since different
    // triples can describe one rotation.
    EXPECT_TRUE(MEulerRotation(rotate, MEulerRotation::kYZX).isEquivalent(rotation, 1e-9)) << rotate;
    MPlug quat = plug("decomposeMatrix1", "outputQuat");
    MQuaternion q(quat.child(0).asDouble(), quat.child(1).asDouble(), quat.child(2).asDouble(),
                  quat.child(3).asDouble());
    // Comparing matrices avoids the sign ambiguity of quaternions, where q and -q describe the
    // same rotation.
    EXPECT_TRUE(q.asMatrix().isEquivalent(rotation.asMatrix(), 1e-9));

    // A rotate order outside the six fails the compute: the outputs keep what they had.
    const MVector before = triple(plug("decomposeMatrix1", "outputRotate"));
    // Setting the plug to 9 succeeds; only the compute fails. A tolerance of 0 demands that
    // outputRotate keep its earlier values bit for bit.
    ASSERT_EQ(plug("decomposeMatrix1", "inputRotateOrder").setValue(static_cast<short>(9)), MS::kSuccess);
    EXPECT_TRUE(triple(plug("decomposeMatrix1", "outputRotate")).isEquivalent(before, 0.0));

    // The order is read again when it changes: the same rotation in xyz angles.
    ASSERT_EQ(plug("decomposeMatrix1", "inputRotateOrder").setValue(static_cast<short>(MEulerRotation::kXYZ)),
              MS::kSuccess);
    // Without an order argument the angles are taken as xyz, matching the order just set.
    EXPECT_TRUE(MEulerRotation(triple(plug("decomposeMatrix1", "outputRotate")))
                    .asMatrix()
                    .isEquivalent(rotation.asMatrix(), 1e-9));
}

TEST_F(MatrixNodesTest, ComposeAndInverseRoundTrip)
{
    run("createNode composeMatrix");
    run("createNode inverseMatrix");
    run("createNode multMatrix");
    run("createNode decomposeMatrix");
    setTriple("composeMatrix1", "inputTranslate", MVector(3.0, 1.0, -2.0));
    setTriple("composeMatrix1", "inputRotate", MVector(0.4, 1.2, -0.5));
    setTriple("composeMatrix1", "inputScale", MVector(1.5, 2.0, 0.75));
    setTriple("composeMatrix1", "inputShear", MVector(0.1, 0.0, -0.2));
    ASSERT_EQ(plug("composeMatrix1", "inputRotateOrder").setValue(static_cast<short>(MEulerRotation::kZXY)),
              MS::kSuccess);
    // Both compose and inverse feed the product, and elements are multiplied in index order, so
    // the sum is M * M^-1, the identity. The connection on the rotate order keeps decompose in zxy
    // order.
    run("connectAttr composeMatrix1.outputMatrix inverseMatrix1.inputMatrix");
    run("connectAttr composeMatrix1.outputMatrix multMatrix1.matrixIn[0]");
    run("connectAttr inverseMatrix1.outputMatrix multMatrix1.matrixIn[1]");
    run("connectAttr composeMatrix1.outputMatrix decomposeMatrix1.inputMatrix");
    run("connectAttr composeMatrix1.inputRotateOrder decomposeMatrix1.inputRotateOrder");

    EXPECT_TRUE(matrix(plug("multMatrix1", "matrixSum")).isEquivalent(MMatrix(), 1e-9));
    // Guards the identity check above: a composed matrix that was itself the identity would pass
    // it trivially.
    EXPECT_FALSE(matrix(plug("composeMatrix1", "outputMatrix")).isEquivalent(MMatrix(), 1e-3));
    EXPECT_TRUE(triple(plug("decomposeMatrix1", "outputTranslate")).isEquivalent(MVector(3.0, 1.0, -2.0), 1e-9));
    EXPECT_TRUE(triple(plug("decomposeMatrix1", "outputRotate")).isEquivalent(MVector(0.4, 1.2, -0.5), 1e-9));
    EXPECT_TRUE(triple(plug("decomposeMatrix1", "outputScale")).isEquivalent(MVector(1.5, 2.0, 0.75), 1e-9));
    EXPECT_TRUE(triple(plug("decomposeMatrix1", "outputShear")).isEquivalent(MVector(0.1, 0.0, -0.2), 1e-9));

    // With useEulerRotation off the quaternion turns, whatever its length.
    const MQuaternion q = MEulerRotation(-0.3, 0.2, 0.9).asQuaternion();
    MPlug quat = plug("composeMatrix1", "inputQuat");
    // Each component is doubled, so the quaternion is twice unit length.
    for (unsigned int i = 0; i < 4; ++i) ASSERT_EQ(quat.child(i).setValue(2.0 * q[i]), MS::kSuccess);
    ASSERT_EQ(plug("composeMatrix1", "useEulerRotation").setValue(false), MS::kSuccess);
    // Confirms that decompose still reads its rotate order from compose, so the angles below are
    // in zxy order.
    ASSERT_EQ(plug("decomposeMatrix1", "inputRotateOrder").source().isNull(), false);
    EXPECT_TRUE(MEulerRotation(triple(plug("decomposeMatrix1", "outputRotate")), MEulerRotation::kZXY)
                    .asMatrix()
                    .isEquivalent(q.asMatrix(), 1e-9));
    EXPECT_TRUE(matrix(plug("multMatrix1", "matrixSum")).isEquivalent(MMatrix(), 1e-9));
}

TEST_F(MatrixNodesTest, MultMatrixIntoDecomposeMatrixDrivesATransform)
{
    run("createNode transform -n parentFrame");
    run("createNode transform -n childFrame");
    run("createNode transform -n follower");
    run("createNode multMatrix");
    run("createNode decomposeMatrix");
    // matrixIn[0] goes first: child in its parent's frame, then the parent.
    run("connectAttr childFrame.matrix multMatrix1.matrixIn[0]");
    run("connectAttr parentFrame.matrix multMatrix1.matrixIn[1]");
    run("connectAttr multMatrix1.matrixSum decomposeMatrix1.inputMatrix");
    run("connectAttr decomposeMatrix1.outputRotate follower.rotate");
    run("connectAttr decomposeMatrix1.outputTranslate follower.translate");

    // Row-vector order applies: the child's matrix acts first, then the parent's, matching
    // matrixIn[0] and then matrixIn[1].
    auto expected = [] {
        return matrix(plug("childFrame", "matrix")) * matrix(plug("parentFrame", "matrix"));
    };
    // The follower has no parent, so its world matrix is built only from the translate and rotate
    // that decompose drives.
    auto followerWorld = [] { return matrix(plug("follower", "worldMatrix").elementByLogicalIndex(0)); };
    setTriple("childFrame", "translate", MVector(1.0, 0.0, 0.0));
    setTriple("childFrame", "rotate", MVector(0.0, 0.0, 0.5));
    setTriple("parentFrame", "translate", MVector(0.0, 2.0, 0.0));
    setTriple("parentFrame", "rotate", MVector(0.0, 1.0, 0.0));
    EXPECT_TRUE(followerWorld().isEquivalent(expected(), 1e-9));
    EXPECT_FALSE((matrix(plug("parentFrame", "matrix")) * matrix(plug("childFrame", "matrix")))
                     .isEquivalent(expected(), 1e-3))
        << "the test tells the two orders apart";

    // A later change upstream reaches the transform through both plug-in nodes.
    setTriple("parentFrame", "rotate", MVector(0.3, -0.4, 0.2));
    EXPECT_TRUE(followerWorld().isEquivalent(expected(), 1e-9));
    // Within the rotation, the child's turn comes first, then the parent's; translation plays no
    // part here.
    EXPECT_TRUE(MEulerRotation(triple(plug("follower", "rotate")))
                    .asMatrix()
                    .isEquivalent(MEulerRotation(0.0, 0.0, 0.5).asMatrix() * MEulerRotation(0.3, -0.4, 0.2).asMatrix(),
                                  1e-9));

    // An element removed leaves the product of the others.
    run("removeMultiInstance multMatrix1.matrixIn[1]");
    // Only matrixIn[0] remains, so the product is the child's matrix alone.
    EXPECT_TRUE(followerWorld().isEquivalent(matrix(plug("childFrame", "matrix")), 1e-9));
}

}  // namespace
