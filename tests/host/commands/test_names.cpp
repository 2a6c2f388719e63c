// Names of DAG nodes that share a short name: partial paths resolve in commands, plugs and
// selection lists; a shared short name is refused where one node is needed and listed as
// partial paths where names are listed; renames keep siblings apart.
#include "graph/test_graph_nodes.h"

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

using namespace graphtest;

namespace {

// |left|twin and |right|twin (a shared short name), |right|twin|twig, and the Doubler solo
// fed by |right|twin.translateX.
class Names : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        for (const char* line :
             {"createNode transform -n left", "createNode transform -n right", "createNode transform -n twin -p left",
              "createNode transform -n twin -p right", "createNode transform -n twig -p right|twin",
              "createNode Doubler -n solo", "connectAttr right|twin.tx solo.input"}) {
            MStatus status;
            run(line, &status);
            ASSERT_TRUE(status) << line;
        }
        host::flushUndoQueue();
    }

    static std::string lastError()
    {
        std::vector<host::Message> log = host::messageLog();
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            if (it->kind == host::MessageKind::Error) return it->text;
        }
        return std::string();
    }
};

}  // namespace

TEST_F(Names, PartialPathsResolveAndSharedNamesListAsPartialPaths)
{
    struct Case {
        const char* command;
        const char* result;
    };
    const Case cases[] = {
        {"ls twin", "left|twin right|twin"},
        {"ls -l twin", "|left|twin |right|twin"},
        {"ls \"tw*\"", "left|twin right|twin twig"},
        {"ls \"right|tw*\"", "right|twin twig"},
        {"ls \"twin|*\"", "twig"},
        {"ls right|twin |left|twin", "right|twin left|twin"},
        {"ls left|twig", ""},
        {"ls -type transform right|twin|twig", "twig"},
        {"objExists twin", "1"},
        {"objExists twin|twig", "1"},
        {"objExists left|twin|twig", "0"},
        // listRelatives documentation: object names, unless -path (or -fullPath) is given.
        {"listRelatives -p twig", "twin"},
        {"listRelatives -p -pa twig", "right|twin"},
        {"listRelatives -c right", "twin"},
        {"listRelatives -c -pa right", "right|twin"},
        {"listRelatives -c -f right", "|right|twin"},
        {"listRelatives -c right|twin", "twig"},
        {"listConnections solo", "right|twin"},
        {"listConnections -p 1 solo", "right|twin.translateX"},
        {"listConnections -c 1 -p 1 right|twin", "right|twin.translateX solo.input"},
        {"nodeType left|twin", "transform"},
        {"setAttr left|twin.tx 4", ""},
        {"getAttr |left|twin.translateX", "4"},
        {"getAttr right|twin.tx", "0"},
        {"setAttr twin|twig.ty 2", ""},
        {"getAttr right|twin|twig.ty", "2"},
        {"getAttr solo.output", "0"},
    };
    for (const Case& c : cases) {
        MStatus status;
        EXPECT_EQ(run(c.command, &status), c.result) << c.command;
        EXPECT_TRUE(status) << c.command << ": " << lastError();
    }
}

TEST_F(Names, SelectionListsAddEveryMatchAndNameThePathsApart)
{
    struct Case {
        const char* name;
        std::vector<std::string> fullPaths;  // empty: the add fails
        bool plugs;
    };
    const Case cases[] = {
        {"twin", {"|left|twin", "|right|twin"}, false},
        {"right|twin", {"|right|twin"}, false},
        {"|left|twin", {"|left|twin"}, false},
        {"twin|twig", {"|right|twin|twig"}, false},
        {"tw*", {"|left|twin", "|right|twin", "|right|twin|twig"}, false},
        {"right|twin.tx", {"|right|twin"}, true},
        {"twin.translateX", {"|left|twin", "|right|twin"}, true},
        {"left|twig", {}, false},
        {"twin|left", {}, false},
        {"left|twin.nothing", {}, false},
    };
    for (const Case& c : cases) {
        MSelectionList list;
        const MStatus status = list.add(c.name);
        EXPECT_EQ(static_cast<bool>(status), !c.fullPaths.empty()) << c.name;
        ASSERT_EQ(list.length(), c.fullPaths.size()) << c.name;
        for (unsigned int i = 0; i < list.length(); ++i) {
            MDagPath path;
            ASSERT_TRUE(list.getDagPath(i, path)) << c.name;
            EXPECT_EQ(path.fullPathName().str(), c.fullPaths[i]) << c.name;
            MPlug plug;
            EXPECT_EQ(static_cast<bool>(list.getPlug(i, plug)), c.plugs) << c.name;
        }
    }
    // The shortest path that names one node alone.
    const std::pair<const char*, const char*> partial[] = {
        {"|left|twin", "left|twin"}, {"|right|twin|twig", "twig"}, {"|left", "left"}};
    for (const auto& p : partial) {
        MSelectionList list;
        MDagPath path;
        ASSERT_TRUE(list.add(p.first));
        ASSERT_TRUE(list.getDagPath(0, path));
        EXPECT_EQ(path.partialPathName().str(), p.second) << p.first;
    }
}

TEST_F(Names, ASharedShortNameIsRefusedWhereOneNodeIsNeeded)
{
    struct Case {
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"setAttr twin.tx 1", "More than one object matches name: twin.tx"},
        {"getAttr twin.tx", "More than one object matches name: twin.tx"},
        {"connectAttr twin.ty solo.input", "More than one object matches name: twin.ty"},
        {"select twin", "More than one object matches name: twin"},
        {"delete twin", "More than one object matches name: twin"},
        {"rename twin pair", "More than one object matches name: twin"},
        {"nodeType twin", "More than one object matches name: twin"},
        {"listRelatives twin", "More than one object matches name: twin"},
        {"listConnections twin", "More than one object matches name: twin"},
        {"xform -q -t twin", "More than one object matches name: twin"},
        {"createNode transform -p twin", "More than one object matches name: twin"},
        {"getAttr left|twin.nothing", "No object matches name: left|twin.nothing"},
        {"getAttr left|twig.tx", "No object matches name: left|twig.tx"},
    };
    const std::string before = run("ls -l");
    const std::string selected = run("ls -sl");
    for (const Case& c : cases) {
        MStatus status;
        run(c.command, &status);
        EXPECT_FALSE(status) << c.command;
        EXPECT_NE(lastError().find(c.message), std::string::npos) << c.command << ": " << lastError();
    }
    EXPECT_EQ(run("ls -l"), before);
    EXPECT_EQ(run("getAttr |left|twin.tx"), "0");
    EXPECT_EQ(run("ls -sl"), selected);
    EXPECT_EQ(host::undoQueueLength(), 0u);
}

TEST_F(Names, ANameIsSharedOnlyAwayFromSiblingsAndOtherKindsOfNode)
{
    struct Case {
        const char* command;
        const char* result;
    };
    // In order: each row sees the renames above it.
    const Case cases[] = {
        // A DAG node may take the name of a DAG node elsewhere, never a sibling's.
        {"createNode transform -n twin -p left", "twin1"},
        {"rename left|twin1 twig", "left|twig"},
        {"createNode transform -n twin", "|twin"},
        {"rename left|twig twin", "twin1"},
        {"rename twin1 left", "left|left"},
        // Names outside the DAG are the scene's.
        {"rename solo twig", "twig1"},
        {"rename right|twin|twig twig1", "twig2"},
        {"ls -l \"*left\"", "|left |left|left"},
    };
    for (const Case& c : cases) {
        MStatus status;
        EXPECT_EQ(run(c.command, &status), c.result) << c.command;
        EXPECT_TRUE(status) << c.command << ": " << lastError();
    }
    // Undo takes the renames back; undoing a delete brings the shared name back unchanged.
    while (host::undoQueueLength() > 0) host::runCommand("undo");
    EXPECT_EQ(run("ls -l twin"), "|left|twin |right|twin");
    ASSERT_TRUE(host::runCommand("delete left|twin"));
    EXPECT_EQ(run("ls twin"), "twin");
    ASSERT_TRUE(host::runCommand("undo"));
    EXPECT_EQ(run("ls twin"), "left|twin right|twin");
}

TEST_F(Names, CommandsThatMakeNodesGiveBackNamesThatNameThemAlone)
{
    // Each makes a node at the world named as the two twins are, then is undone: createNode
    // names it as asked, the commands that make a transform with its shape give a free name.
    const std::pair<const char*, const char*> cases[] = {
        {"createNode transform -n twin", "|twin"}, {"spaceLocator -n twin", "twin1"}, {"polyCylinder -n twin", "twin1"}};
    for (const auto& c : cases) {
        MStatus status;
        const std::string result = run(c.first, &status);
        ASSERT_TRUE(status) << c.first << ": " << lastError();
        const std::string name = result.substr(0, result.find(' '));
        EXPECT_EQ(name, c.second) << c.first;
        EXPECT_EQ(run("ls -l " + name).find(' '), std::string::npos) << c.first;
        ASSERT_TRUE(host::runCommand("undo")) << c.first;
    }
}
