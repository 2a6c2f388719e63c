// The scene and DAG commands on one small scene: what each flag lists, undo of the undoable
// ones, undo chunks, units, full paths, unique names, and bad input that changes nothing.
#include "graph/test_graph_nodes.h"

#include <maya/MAngle.h>
#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>

#include <cmath>

using namespace graphtest;

namespace {

// a (transform) > b > c, with the locator shape aShape under a; Doubler nodes d1 -> d2 fed
// by a.translateX, and d3 fed by the shape.
class SceneCommands : public GraphTest {
protected:
    // Builds the fixture scene through commands, so each test starts from it. Every line must
    // succeed; a fatal ASSERT stops setup at the first failing line and names it, and gtest then
    // skips the test body.
    void SetUp() override
    {
        GraphTest::SetUp();
        for (const char* line :
             {"createNode transform -n a", "createNode transform -n b -p a", "createNode transform -n c -p b",
              "createNode locator -n aShape -p a", "createNode Doubler -n d1", "createNode Doubler -n d2",
              "createNode Doubler -n d3", "connectAttr d1.output d2.input", "connectAttr a.tx d1.input",
              "connectAttr aShape.localPositionX d3.input"}) {
            MStatus status;
            run(line, &status);
            ASSERT_TRUE(status) << line;
        }
        // Flushing once the scene is built empties the undo queue. Tests that count undo steps
        // then see only their own commands, and no undo can take the fixture apart.
        host::flushUndoQueue();
    }

    // Runs a command and collects its numeric results: all doubles first, then every int converted
    // to double. A result holding both kinds would therefore lose the command's own order. A
    // failed command is reported, but whatever the result holds is still returned.
    static std::vector<double> numbers(const std::string& command)
    {
        host::CommandResult result;
        EXPECT_TRUE(host::runCommand(command, &result)) << command;
        std::vector<double> values(result.doubles);
        for (int v : result.ints) values.push_back(v);
        return values;
    }

    // Looks a name up through a selection list and returns its dependency node. Neither the status
    // of add nor that of getDependNode is checked, so callers must pass names that exist.
    static MObject node(const char* name)
    {
        MSelectionList list;
        MObject object;
        list.add(name);
        list.getDependNode(0, object);
        return object;
    }

    // Returns the inclusive matrix of the DAG path found for the name: the node's own matrix
    // combined with all its parents'. The xform expectations are computed from this rather than
    // written out.
    static MMatrix worldMatrix(const char* name)
    {
        MSelectionList list;
        MDagPath path;
        list.add(name);
        list.getDagPath(0, path);
        return path.inclusiveMatrix();
    }
};

// Compares element by element within 1e-9. The ASSERT on size returns only from this helper, so no
// index runs past the shorter vector and the calling test goes on. The label and element index
// mark each failure.
void expectNear(const std::vector<double>& values, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(values.size(), expected.size()) << what;
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-9) << what << " [" << i << "]";
}

}  // namespace

// Each case runs one query on the fixture and compares the space-separated text it prints.
// listRelatives -ad lists c before its parent b. listConnections reports a shape's transform (d3
// gives a) unless -sh asks for the shape. ls -l lengthens only DAG names, so d1 stays d1.
TEST_F(SceneCommands, QueriesListWhatEachFlagAsksFor)
{
    struct Case {
        const char* command;
        const char* result;
    };
    // A partial path must match the real chain: a|c is 0 because c sits under b, and |b is 0
    // because b is not a top node. The quoted name with a space is simply not found, not an error.
    const Case cases[] = {
        {"objExists a", "1"},
        {"objExists |a|b", "1"},
        {"objExists b|c", "1"},
        {"objExists a|c", "0"},
        {"objExists |b", "0"},
        {"objExists a.tx", "1"},
        {"objExists a.nothing", "0"},
        {"objExists \"x y\"", "0"},
        {"ls -type Doubler", "d1 d2 d3"},
        {"ls \"d?\"", "d1 d2 d3"},
        {"ls -type transform a c d1", "a c"},
        {"ls -type locator", "aShape"},
        {"ls -l c aShape d1", "|a|b|c |a|aShape d1"},
        {"ls \"|a|b*\"", "b c"},
        {"ls nobody", ""},
        {"nodeType c", "transform"},
        {"nodeType -inherited c", "dagNode transform"},
        {"nodeType -inherited aShape", "dagNode shape locator"},
        {"nodeType -apiType aShape", "kLocator"},
        {"nodeType -apiType c", "kTransform"},
        {"nodeType d1", "Doubler"},
        {"nodeType d1.input", "Doubler"},
        {"listRelatives a", "b aShape"},
        {"listRelatives -c a", "b aShape"},
        {"listRelatives -s a", "aShape"},
        {"listRelatives -p c", "b"},
        {"listRelatives -p -f c", "|a|b"},
        {"listRelatives -p -pa |a|b|c", "b"},
        {"listRelatives -ad a", "aShape c b"},
        {"listRelatives -ad -f a", "|a|aShape |a|b|c |a|b"},
        {"listRelatives -ad -type locator a", "aShape"},
        {"listRelatives -ad -type transform a", "c b"},
        {"listRelatives c", ""},
        {"listRelatives -p a", ""},
        {"listConnections d1", "a d2"},
        {"listConnections -s 0 d1", "d2"},
        {"listConnections -d off d1", "a"},
        {"listConnections -d 0 -p 1 d1", "a.translateX"},
        {"listConnections -c 1 -p 1 d2", "d2.input d1.output"},
        {"listConnections -c 1 d2", "d2.input d1"},
        {"listConnections -type transform d1", "a"},
        {"listConnections -type Doubler d1", "d2"},
        {"listConnections d1.output", "d2"},
        {"listConnections d3", "a"},
        {"listConnections -sh 1 d3", "aShape"},
        {"listConnections c", ""},
        {"pluginInfo -q -loaded Tendrix", "0"},
        {"pluginInfo -q -listPlugins", ""},
        {"currentUnit -q -a", "deg"},
        {"currentUnit -q -l", "cm"},
        {"undoInfo -q -state", "1"},
    };
    // Each query must succeed as well as print the expected text. An empty answer such as "ls
    // nobody" counts as success.
    for (const Case& c : cases) {
        MStatus status;
        EXPECT_EQ(run(c.command, &status), c.result) << c.command;
        EXPECT_TRUE(status) << c.command;
    }
    // SetUp flushed the queue, so any entry here would have come from one of the queries above.
    EXPECT_EQ(host::undoQueueLength(), 0u) << "queries are not kept for undo";
}

// Each command is checked as a round trip: the state before, the state after, exactly one undo
// step, undo back to before and redo back to after. A last undo returns the fixture to its
// starting state for the next case.
TEST_F(SceneCommands, UndoableCommandsAreTakenBackAndRedone)
{
    struct Case {
        const char* command;
        const char* check;
        const char* before;
        const char* after;
    };
    // rename d2 a gives a1 because a is taken, and "bee#" fills # with a number. createNode
    // selects the new node, but with -ss it does not. The four commands inside the open and close
    // of a chunk count as one undo step.
    const Case cases[] = {
        {"rename b bee", "listRelatives -p c", "b", "bee"},
        {"rename |a|b \"bee#\"", "listRelatives -p c", "b", "bee1"},
        {"rename d2 a", "listConnections -s 0 d1", "d2", "a1"},
        {"select -r a c", "ls -sl", "", "a c"},
        {"createNode transform -n e", "ls -sl", "", "e"},
        {"createNode transform -n e -ss", "ls -sl", "", ""},
        {"duplicate -n copy a", "ls \"copy*\"", "", "copy"},
        {"spaceLocator -n loc -p 1 2 3", "ls -type locator", "aShape", "aShape locShape"},
        {"setAttr a.rotate 90 0 0", "getAttr a.rotateX", "0", "90"},
        {"setAttr d3.values[1:3] 1 2 3", "getAttr d3.values", "", "1 2 3"},
        {"xform -t 1 2 3 c", "getAttr c.translate", "0 0 0", "1 2 3"},
        {"xform -ro 0 45 0 c", "getAttr c.rotate", "0 0 0", "0 45 0"},
        {"xform -t 1 2 3 c", "xform -q -t c", "0 0 0", "1 2 3"},
        {"undoInfo -openChunk; createNode Doubler -n x1; setAttr x1.input 3; createNode Doubler -n x2; "
         "undoInfo -closeChunk",
         "ls \"x*\"", "", "x1 x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Flushing, clearing the selection and flushing again gives every case an empty selection
        // and an empty queue. The step counted below therefore belongs to the command alone, not
        // to select -cl.
        host::flushUndoQueue();
        run("select -cl");
        host::flushUndoQueue();
        EXPECT_EQ(run(c.check), c.before);
        MStatus status;
        run(c.command, &status);
        ASSERT_TRUE(status);
        EXPECT_EQ(run(c.check), c.after);
        // A command that records no step or several steps ends the test here, before undo and redo
        // would act on the wrong step.
        ASSERT_EQ(host::undoQueueLength(), 1u) << "one undo step";
        run("undo");
        EXPECT_EQ(run(c.check), c.before);
        run("redo");
        EXPECT_EQ(run(c.check), c.after);
        // This undo matters for the next case. For example, "createNode transform -n e -ss"
        // expects the name e, which is only free once the previous case's e has been undone.
        run("undo");
    }
}

// The cases build on one another. -add appends in the order given, adding the already selected a
// changes nothing, -d removes, -r replaces with the pattern's matches, and a bare select leaves
// the selection empty.
TEST_F(SceneCommands, SelectReplacesAddsAndRemoves)
{
    struct Case {
        const char* command;
        const char* selection;
    };
    const Case cases[] = {
        {"select a c", "a c"},      {"select -add d1 |a|b", "a c d1 b"}, {"select -add a", "a c d1 b"},
        {"select -d c b", "a d1"},  {"select -r \"d*\"", "d1 d2 d3"},     {"select -cl", ""},
        {"select -add aShape", "aShape"}, {"select", ""},
    };
    for (const Case& c : cases) {
        run(c.command);
        EXPECT_EQ(run("ls -sl"), c.selection) << c.command;
    }
    // The API list keeps the command-line order: d3 comes first although it was created after a.
    run("select d3 a");
    MSelectionList active;
    ASSERT_TRUE(MGlobal::getActiveSelectionList(active));
    ASSERT_EQ(active.length(), 2u);
    MObject first;
    active.getDependNode(0, first);
    EXPECT_EQ(MFnDependencyNode(first).name(), "d3");
    // Deleting a selected node drops it from the active selection without another select command.
    run("delete d3");
    EXPECT_EQ(run("ls -sl"), "a") << "deleted nodes leave the selection";
}

TEST_F(SceneCommands, AnglesAndDistancesSpeakUIUnitsInCommandsAndInternalUnitsInPlugs)
{
    // Commands take degrees here, while the rotate plug stores radians: 90, -45 and 180 become
    // pi/2, -pi/4 and pi.
    run("setAttr a.rotate 90 -45 180");
    MPlug rotate = plug(node("a"), "rotate");
    EXPECT_NEAR(rotate.child(0).asDouble(), M_PI / 2, 1e-12);
    EXPECT_NEAR(rotate.child(1).asDouble(), -M_PI / 4, 1e-12);
    EXPECT_NEAR(rotate.child(2).asDouble(), M_PI, 1e-12);
    expectNear(numbers("getAttr a.rotate"), {90, -45, 180}, "getAttr in degrees");
    expectNear(numbers("getAttr a.ry"), {-45}, "a child of rotate");
    expectNear(numbers("xform -q -ro a"), {90, -45, 180}, "xform in degrees");

    // With radians as the UI unit, the 90 degrees set earlier prints as pi/2, and setAttr a.rx 1
    // stores 1 with no conversion.
    run("currentUnit -a radian");
    EXPECT_EQ(run("currentUnit -q -a"), "rad");
    expectNear(numbers("getAttr a.rx"), {M_PI / 2}, "radians as the UI unit");
    run("setAttr a.rx 1");
    EXPECT_NEAR(rotate.child(0).asDouble(), 1.0, 1e-12);
    // Degrees are restored before the linear checks so the angular unit plays no part in them.
    run("currentUnit -a deg");

    // In millimetres, setAttr c.tx 10 stores 1 (centimetres) in the plug, and getAttr and xform
    // print 10 again. Back in centimetres, the same plug prints 1.
    run("currentUnit -l mm");
    run("setAttr c.tx 10");
    EXPECT_NEAR(plug(node("c"), "translateX").asDouble(), 1.0, 1e-12) << "centimetres inside";
    expectNear(numbers("getAttr c.tx"), {10}, "millimetres outside");
    expectNear(numbers("xform -q -t c"), {10, 0, 0}, "xform in millimetres");
    run("currentUnit -l centimeter");
    expectNear(numbers("getAttr c.tx"), {1}, "back in centimetres");
    // Plain numbers and the double1 input of a plug-in node are no units.
    run("createNode Doubler -n d4; setAttr d4.input 90");
    // An exact comparison holds because no factor is applied to a unitless input.
    EXPECT_EQ(plug(node("d4"), "input").asDouble(), 90.0);

    // A new session starts in degrees and centimetres.
    run("currentUnit -a rad; currentUnit -l m");
    // The session object is replaced, so the fixture still holds a live session. The radian and
    // metre settings made just before must not carry over into it.
    delete session_;
    session_ = new host::Session();
    EXPECT_EQ(run("currentUnit -q -a"), "deg");
    EXPECT_EQ(run("currentUnit -q -l"), "cm");
}

TEST_F(SceneCommands, XformReadsAndWritesObjectAndWorldSpace)
{
    // The parent a is raised 2 in Y and turned 90 degrees about Y. b's channel (1, 0, 0) is then
    // carried through a's world matrix to get b's world position.
    run("setAttr a.translate 0 2 0; setAttr a.rotateY 90; xform -os -t 1 0 0 b");
    const MPoint expected = MPoint(1, 0, 0) * worldMatrix("a");
    expectNear(numbers("xform -q -ws -t b"), {expected.x, expected.y, expected.z}, "world position");
    expectNear(numbers("xform -q -os -t b"), {1, 0, 0}, "the channel");
    // b has no rotation of its own, so its world rotation is a's 90 degrees about Y.
    expectNear(numbers("xform -q -ws -ro b"), {0, 90, 0}, "world rotation");

    // Setting values in world space makes the command solve for b's local channels under a;
    // reading back in world space returns the numbers given.
    run("xform -ws -t 5 6 7 b");
    expectNear(numbers("xform -q -ws -t b"), {5, 6, 7}, "set in world space");
    run("xform -ws -ro 0 0 0 b");
    expectNear(numbers("xform -q -ws -ro b"), {0, 0, 0}, "world rotation set");
    // To reach a world rotation of 0 under a parent turned +90 about Y, b's own channel must hold
    // -90.
    expectNear(numbers("getAttr b.rotate"), {0, -90, 0}, "the channel undoes the parent's turn");

    // b's world matrix times the inverse of a's world matrix is b's local matrix. The loop
    // flattens it row by row, the order in which xform prints its 16 numbers.
    std::vector<double> local = numbers("xform -q -m b");
    const MMatrix m = worldMatrix("b") * worldMatrix("a").inverse();
    std::vector<double> expectedLocal;
    for (unsigned int r = 0; r < 4; ++r) {
        for (unsigned int col = 0; col < 4; ++col) expectedLocal.push_back(m(r, col));
    }
    expectNear(local, expectedLocal, "object matrix");
    // Sixteen numbers, row by row: an identity rotation with the translation 3 4 5 in the last
    // row.
    run("xform -ws -m 1 0 0 0 0 1 0 0 0 0 1 0 3 4 5 1 b");
    expectNear(numbers("xform -q -ws -m b"), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1}, "world matrix set");
    // Undo takes back only the matrix set, so the world rotation returns to the 0 0 0 set just
    // before it.
    run("undo");
    expectNear(numbers("xform -q -ws -ro b"), {0, 0, 0}, "undo of the matrix");
}

TEST_F(SceneCommands, DuplicateCopiesHierarchiesValuesAndMeshes)
{
    // A value is set on the root, on a child and on the shape, so the copy can be checked at each
    // level.
    run("setAttr a.tx 4; setAttr b.rotate 0 30 0; setAttr aShape.localScale 2 2 2");
    // The root and its shape take new names; the nodes below keep theirs.
    EXPECT_EQ(run("duplicate a"), "a1 a1|b a1|b|c");
    EXPECT_EQ(run("listRelatives -ad -f a1"), "|a1|aShape1 |a1|b|c |a1|b");
    expectNear(numbers("getAttr a1.tx"), {4}, "translate");
    expectNear(numbers("getAttr a1|b.rotate"), {0, 30, 0}, "rotate");
    expectNear(numbers("getAttr aShape1.localScale"), {2, 2, 2}, "shape values");
    // a.tx feeds d1 in the fixture, but that connection is not copied.
    EXPECT_EQ(run("listConnections a1"), "") << "connections stay with the original";
    EXPECT_EQ(run("ls -sl"), "a1");
    // Copying a node below the top puts the copy under the same parent, |a|b. The name c1 comes
    // from c already being taken.
    EXPECT_EQ(run("duplicate -rr a|b|c"), "c1") << "a copy sits beside its original";
    EXPECT_EQ(run("listRelatives -p -f c1"), "|a|b");

    // A plane with one subdivision each way is a single quad, so the copy's mesh has 4 vertices.
    // The original shape keeps its history connection and the copy has none.
    run("polyPlane -w 2 -h 2 -sx 1 -sy 1 -n plane");
    EXPECT_EQ(run("duplicate plane"), "plane1");
    EXPECT_EQ(run("listRelatives -s plane1"), "planeShape1");
    EXPECT_EQ(run("listConnections planeShape1"), "") << "the copy holds the mesh, not the history";
    EXPECT_EQ(MFnMesh(node("planeShape1")).numVertices(), 4);
    // Undo removes only the duplicate; the plane and its shape remain.
    run("undo");
    EXPECT_EQ(run("ls \"plane*\""), "plane planeShape");
}

TEST_F(SceneCommands, UniqueNamesAndFullPathsInCommandsAndPlugs)
{
    struct Case {
        const char* command;
        const char* result;
    };
    // The cases run in order and use earlier names. "n#" gives n1, then n2. A plain n is free the
    // first time, then becomes n3 because n1 and n2 are taken. a gives a1, and a1 then gives a2.
    const Case cases[] = {
        {"createNode transform -n \"n#\"", "n1"}, {"createNode transform -n \"n#\"", "n2"},
        {"createNode transform -n a", "a1"},      {"createNode transform -n a1", "a2"},
        {"createNode transform -n n", "n"},       {"createNode transform -n n", "n3"},
        {"spaceLocator", "locator1"},             {"spaceLocator", "locator2"},
        {"setAttr |a|b.tx 2; getAttr b.tx", "2"}, {"getAttr |a|b|c.translateX", "0"},
        {"listRelatives -p |a|b|c", "b"},          {"select |a|b|c; ls -sl -l", "|a|b|c"},
        {"connectAttr -f |a|b.ty d2.input; listConnections -s 1 -d 0 d2", "b"},
    };
    for (const Case& c : cases) {
        MStatus status;
        EXPECT_EQ(run(c.command, &status), c.result) << c.command;
        EXPECT_TRUE(status) << c.command;
    }
    // Each bad path names a place where the node does not sit: b and c are not top nodes, and c is
    // not a direct child of a. The failure must show in the returned status.
    for (const char* bad : {"getAttr |b.tx", "getAttr |c.tx", "setAttr a|c.tx 1", "select |a|c"}) {
        MStatus status;
        run(bad, &status);
        EXPECT_FALSE(status) << bad;
    }
}

// Every case must fail, log an error containing the given text, and leave the scene unchanged.
TEST_F(SceneCommands, BadInputFailsWithAClearErrorAndChangesNothing)
{
    struct Case {
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"ls -bogus", "Invalid flag '-bogus'"},
        {"listRelatives nobody", "No object matches name: nobody"},
        {"listConnections nobody", "No object matches name: nobody"},
        {"listConnections a.nothing", "nothing"},
        {"nodeType nobody", "No object matches name: nobody"},
        {"rename nobody x", "No object matches name: nobody"},
        {"rename a \"bad name\"", "Invalid name 'bad name'"},
        {"rename a 1abc", "Invalid name '1abc'"},
        {"select a nobody", "No object matches name: nobody"},
        {"select -cl a", "-clear takes no objects"},
        {"xform -q -t nobody", "No object matches name: nobody"},
        {"xform -q -t d1", "'d1' is not a transform"},
        {"xform -t 1 2 a", "Invalid argument 'a'"},
        {"xform -m 1 2 3 a", "-matrix takes 16 numbers"},
        {"xform -q a", "Query one of"},
        {"xform -ws -os -t 1 2 3 a", "cannot be used together"},
        {"currentUnit -a furlong", "Invalid angular unit 'furlong'"},
        {"currentUnit -q", "Give one of -angle and -linear"},
        {"setAttr -type string a.tx \"text\"", "not of type string"},
        {"setAttr a.tx \"5\"", "A number is needed"},
        {"setAttr a.tx abc", "Invalid value 'abc'"},
        {"setAttr a.tx nan", "Invalid value 'nan'"},
        {"setAttr a.tx 1e999", "Invalid value '1e999'"},
        {"setAttr a.rotate 1 inf 2", "Invalid value 'inf'"},
        {"setAttr a.rotate 1 2", "One value per child"},
        {"setAttr d1.values[0:2] 1 2", "One value per element of 'd1.values[0:2]'"},
        {"setAttr d1.values[2:0] 1 2 3", "Invalid element range"},
        {"setAttr d1.values[0:1] 1 abc", "Invalid value 'abc'"},
        {"setAttr a.tx[0:1] 1 2", "'tx' is not an array attribute"},
        {"getAttr a.bogus", "bogus"},
        {"duplicate nobody", "No object matches name: nobody"},
        {"spaceLocator -n \"a b\"", "Invalid name 'a b'"},
        {"undoInfo -q -state -length", "Query one flag at a time"},
        {"undoInfo -length -2", "The queue length must be 0 or more"},
        {"pluginInfo -q -loaded", "Name the plug-in"},
        {"loadPlugin nosuchplugin", "Plug-in not found: nosuchplugin"},
        {"unloadPlugin nosuchplugin", "Plug-in nosuchplugin is not loaded"},
        {"createNode transform -n \"x;y\"", "Invalid name 'x;y'"},
        {"createNode NoSuchType", "Unknown object type: NoSuchType"},
    };
    // A non-default state is set and flushed so the final checks can catch a change: a.tx at 1, d1
    // selected, and the node list recorded.
    run("setAttr a.tx 1; select d1");
    host::flushUndoQueue();
    const std::vector<std::string> names = host::nodeNames();
    for (const Case& c : cases) {
        // The log is cleared per case so each check sees only that command's messages. Only Error
        // entries are joined, so a warning containing the text cannot satisfy the match.
        host::clearMessageLog();
        MStatus status;
        run(c.command, &status);
        EXPECT_FALSE(status) << c.command;
        std::string errors;
        for (const auto& m : host::messageLog()) errors += m.kind == host::MessageKind::Error ? m.text + "\n" : "";
        // The expected message need only appear somewhere in the joined errors, not match them
        // whole.
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.command << ": " << errors;
    }
    // Nothing survived the failures. For example, d1.values is still empty after "setAttr
    // d1.values[0:1] 1 abc", so the valid 1 was not written before abc failed.
    EXPECT_EQ(host::nodeNames(), names);
    EXPECT_EQ(run("getAttr a.tx"), "1");
    EXPECT_EQ(run("getAttr -size d1.values"), "0");
    EXPECT_EQ(run("ls -sl"), "d1");
    EXPECT_EQ(run("currentUnit -q -a"), "deg");
    EXPECT_EQ(host::undoQueueLength(), 0u);
}

TEST_F(SceneCommands, UndoChunksGroupCommandsAndUndoCanBeTurnedOff)
{
    // Chunks nest: closing the inner chunk leaves the outer one collecting, so no step is recorded
    // yet.
    run("undoInfo -openChunk; setAttr a.tx 1; undoInfo -openChunk; setAttr a.ty 2; undoInfo -closeChunk");
    EXPECT_EQ(host::undoQueueLength(), 0u) << "an inner chunk closing leaves the outer one open";
    // Closing the outer chunk makes all three setAttr commands one step: undo clears all three
    // channels, and redo restores 1 2 3.
    run("setAttr a.tz 3; undoInfo -closeChunk");
    EXPECT_EQ(host::undoQueueLength(), 1u);
    run("undo");
    EXPECT_EQ(run("getAttr a.translate"), "0 0 0");
    run("redo");
    EXPECT_EQ(run("getAttr a.translate"), "1 2 3");

    // Undo with a chunk still open takes back what the chunk holds.
    run("undoInfo -openChunk; setAttr a.tx 7; undo");
    // Only the open chunk's setAttr a.tx 7 is taken back, so tx returns to the 1 from the redone
    // chunk.
    EXPECT_EQ(run("getAttr a.tx"), "1");

    // The next undo and redo steps by name, a chunk by its last command.
    EXPECT_EQ(run("undoInfo -q -undoName"), "setAttr a.tz 3");
    // The step just undone is named by its only command.
    EXPECT_EQ(run("undoInfo -q -redoName"), "setAttr a.tx 7");
    // New commands clear the redo name, and each setAttr becomes its own step.
    run("setAttr a.ty 5; setAttr a.tz 6");
    EXPECT_EQ(run("undoInfo -q -undoName"), "setAttr a.tz 6");
    EXPECT_EQ(run("undoInfo -q -redoName"), "");
    run("undo");
    EXPECT_EQ(run("undoInfo -q -undoName"), "setAttr a.ty 5");
    EXPECT_EQ(run("undoInfo -q -redoName"), "setAttr a.tz 6");

    // With undo off, the command still runs but leaves no step in the queue.
    run("undoInfo -state off");
    EXPECT_EQ(run("undoInfo -q -state"), "0");
    run("setAttr a.tx 9");
    EXPECT_EQ(host::undoQueueLength(), 0u);
    run("undoInfo -state on");
    EXPECT_EQ(run("undoInfo -q -state"), "1");
}
