/*
 * Tests for the triangle-table reader. parseTriangleMeshData reads JSON text that maps consecutive
 * vertex keys to lists of triangles into a table of VertexTriangles. checkTriangleTableIndices
 * compares the stored indices with a mesh's vertex count, and freeTriangleTable releases the
 * table. Each test owns one table and count through the fixture, and TearDown frees them. Echo is
 * turned off so every message lands only in the host log, where errors() collects it. A refused
 * read must log exactly one error and may leave a partly filled table that the caller still has to
 * free.
 */
#include "deform/posespace/TriangleMeshReader.h"

#include <host/Session.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every refusal from the parser starts with this prefix; refusals from the index check start with
// "Invalid triangle mesh data. " instead.
const std::string kFailed = "Failed to parse triangle mesh data. ";

class TriangleReaderTest : public ::testing::Test {
protected:
    // Echo off and an empty log mean errors() sees only what this test's own calls logged.
    void SetUp() override
    {
        host::setEchoMessages(false);
        host::clearMessageLog();
    }
    void TearDown() override
    {
        // Frees whatever a parse left even when an assertion ended the test early; it runs safely
        // after the per-case frees because freeing resets table to null and count to 0.
        freeTriangleTable(table, count);
        host::setEchoMessages(true);
    }

    // Only Error-kind entries are kept, so other log kinds cannot disturb the exactly-one-message
    // comparisons.
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const host::Message& m : host::messageLog())
            if (m.kind == host::MessageKind::Error) out.push_back(m.text);
        return out;
    }

    // Copies the 3 * triangle_count indices stored for vertex v; v must be below count and that
    // entry must hold allocated storage.
    std::vector<int> indices(unsigned int v) const
    {
        return std::vector<int>(table[v].vertex_indices, table[v].vertex_indices + 3 * table[v].triangle_count);
    }

    // Passed by reference to every reader call, which fills them on a read and resets them on a
    // free.
    VertexTriangles* table = nullptr;
    unsigned int count = 0;
};

// The codes after "Json parsing error:" come from the JSON reader; every other message comes from
// the reader's own checks of the top level, the keys, their order and each triangle.
TEST_F(TriangleReaderTest, RefusedDocumentsShowExactlyOneMessage)
{
    struct Case {
        const char* text;
        std::string message;
    };
    // Keys must be "0", "1", ... in order: swapped keys and a repeated "0" both fail as
    // non-consecutive, while {"0", "2"} fails at 2 as an invalid index. Values such as 1e2 or
    // 2147483648 are refused as non-integers even though they are whole numbers.
    const Case cases[] = {
        {"", kFailed + "Json parsing error:1"},
        {"   \n", kFailed + "Json parsing error:1"},
        {R"({"0": [[0, 1, 2]]} x)", kFailed + "Json parsing error:2"},
        {R"({"0": [[0, 1, 2]]} // note)", kFailed + "Json parsing error:2"},
        {"nul", kFailed + "Json parsing error:3"},
        {R"({0: [[0, 1, 2]]})", kFailed + "Json parsing error:4"},
        {R"({"0" [[0, 1, 2]]})", kFailed + "Json parsing error:5"},
        {R"({"0": [[0, 1, 2]])", kFailed + "Json parsing error:6"},
        {R"({"0": [[0, 1, 2]})", kFailed + "Json parsing error:7"},
        {R"({"0": [[0, 1, 2]], "1": "\x"})", kFailed + "Json parsing error:10"},
        {R"({"0": "abc)", kFailed + "Json parsing error:11"},
        {R"({"0": [[0, 1, 1e400]]})", kFailed + "Json parsing error:13"},
        {R"({"0": [[0, 1, 2.]]})", kFailed + "Json parsing error:14"},
        {R"({"0": [[0, 1, 2e]]})", kFailed + "Json parsing error:15"},
        {R"([[0, 1, 2]])", kFailed + "Top level document is not an object."},
        {"42", kFailed + "Top level document is not an object."},
        {"{}", kFailed + "Top level object has no members."},
        {R"({"one": [[0, 1, 2]]})", kFailed + "Vertex index key 'one' is not an integer."},
        {R"({"0": [[0, 1, 2]], "": [[0, 1, 2]]})", kFailed + "Vertex index key '' is not an integer."},
        {R"({"1.5": [[0, 1, 2]]})", kFailed + "Vertex index key '1.5' is not an integer."},
        {R"({"-1": [[0, 1, 2]]})", kFailed + "Invalid vertex index: -1"},
        {R"({"0": [[0, 1, 2]], "2": [[0, 1, 2]]})", kFailed + "Invalid vertex index: 2"},
        {R"({"1": [[0, 1, 2]], "0": [[0, 1, 2]]})", kFailed + "Contains non-consecutive vertex indices."},
        {R"({"0": [[0, 1, 2]], "0": [[0, 1, 2]]})", kFailed + "Contains non-consecutive vertex indices."},
        {R"({"0": 3})", kFailed + "Value for vertex index 0 is not an array."},
        {R"({"0": [[0, 1, 2]], "1": {}})", kFailed + "Value for vertex index 1 is not an array."},
        {R"({"0": []})", kFailed + "Triangle list for vertex 0 is empty."},
        {R"({"0": [[0, 1, 2]], "1": [7]})", kFailed + "Triangle in list for vertex index 1 is not an array."},
        {R"({"0": [[0, 1]]})", kFailed + "Triangle in list for vertex index 0 does not contain three elements."},
        {R"({"0": [[0, 1, 2, 3]]})", kFailed + "Triangle in list for vertex index 0 does not contain three elements."},
        {R"({"0": [[0, 1, 2.5]]})", kFailed + "Triangle in list for vertex index 0 contains a non-intenger."},
        {R"({"0": [[0, 1, 1e2]]})", kFailed + "Triangle in list for vertex index 0 contains a non-intenger."},
        {R"({"0": [[0, 1, 2147483648]]})", kFailed + "Triangle in list for vertex index 0 contains a non-intenger."},
        {R"({"0": [[0, 1, -2147483649]]})", kFailed + "Triangle in list for vertex index 0 contains a non-intenger."},
        {R"({"0": [[0, "1", 2]]})", kFailed + "Triangle in list for vertex index 0 contains a non-intenger."},
        {R"({"0": [[0, 1, 2], [0, 1, null]]})",
         kFailed + "Triangle in list for vertex index 0 contains a non-intenger."},
    };
    // The log is cleared before each case and the table freed after it, since a failed read can
    // leave a partial table behind.
    for (const Case& c : cases) {
        host::clearMessageLog();
        EXPECT_FALSE(parseTriangleMeshData(table, count, c.text)) << c.text;
        EXPECT_EQ(errors(), std::vector<std::string>{c.message}) << c.text;
        freeTriangleTable(table, count);
    }
}

// Exponents near 2^31 overflowed the JSON reader's exponent arithmetic; they read as the
// numbers they are (a tiny negative power is zero, a huge positive one too big), and text
// in strings is never touched.
TEST_F(TriangleReaderTest, HugeExponentsReadAsTheNumbersTheyAre)
{
    struct Case {
        std::string text;
        std::string message;
    };
    // The same text is used as a number inside an array, inside a triangle and as a key; as a key
    // it must come back unchanged inside the message.
    const std::string tiny = "888.8888887888888811e-2147483636492";
    // Inside a top-level array these numbers parse, and the object check refuses them.
    // 1.5e+99999999999999999 overflows and gets the same JSON code as 1e400 in the previous test.
    const Case cases[] = {
        {"[" + tiny + "]", kFailed + "Top level document is not an object."},
        {"[-0.5E-000000000000000000002147483647999]", kFailed + "Top level document is not an object."},
        {R"({"0": [[0, 1, )" + tiny + "]]}", kFailed + "Triangle in list for vertex index 0 contains a non-intenger."},
        {R"({"0": [[0, 1, 1.5e+99999999999999999]]})", kFailed + "Json parsing error:13"},
        {R"({")" + tiny + R"(": [[0, 1, 2]]})", kFailed + "Vertex index key '" + tiny + "' is not an integer."},
        {R"({"a\"1e-99999999999": [[0, 1, 2]]})", kFailed + "Vertex index key 'a\"1e-99999999999' is not an integer."},
    };
    for (const Case& c : cases) {
        host::clearMessageLog();
        EXPECT_FALSE(parseTriangleMeshData(table, count, c.text.c_str())) << c.text;
        EXPECT_EQ(errors(), std::vector<std::string>{c.message}) << c.text;
        freeTriangleTable(table, count);
    }
}

TEST_F(TriangleReaderTest, ReadsTheFourVertexExample)
{
    // Trailing blanks, CR, LF and tab after the object are accepted, unlike trailing text or a
    // comment in the refused cases.
    const char* text = R"({"0": [[0, 1, 2], [0, 2, 3]], "1": [[0, 1, 2]],
                           "2": [[0, 1, 2], [0, 2, 3]], "3": [[0, 2, 3]]}  )"
                       "\r\n\t";
    ASSERT_TRUE(parseTriangleMeshData(table, count, text));
    EXPECT_TRUE(errors().empty());
    ASSERT_EQ(count, 4u);
    // Triangle counts per vertex in key order; vertex 2 has the same two triangles as vertex 0.
    const int triangles[] = {2, 1, 2, 1};
    for (unsigned int v = 0; v < 4; ++v) EXPECT_EQ(table[v].triangle_count, triangles[v]) << v;
    EXPECT_EQ(indices(0), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(indices(1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(indices(3), (std::vector<int>{0, 2, 3}));
    // Every stored index lies in 0..3, so with 4 vertices the check passes without logging.
    EXPECT_TRUE(checkTriangleTableIndices(table, count, 4));
    EXPECT_TRUE(errors().empty());
}

// Reading accepts any int as a triangle index, negative or past the mesh; only
// checkTriangleTableIndices compares indices with a vertex count.
TEST_F(TriangleReaderTest, StoresOutOfRangeIndicesAsGivenForTheCheckToRefuse)
{
    ASSERT_TRUE(parseTriangleMeshData(table, count, R"({"0": [[0, 1, 2]], "1": [[1, 0, -5]], "2": [[2, 9, 0]]})"));
    EXPECT_EQ(indices(1), (std::vector<int>{1, 0, -5}));
    EXPECT_EQ(indices(2), (std::vector<int>{2, 9, 0}));

    struct Case {
        unsigned int vertexCount;
        bool ok;
        const char* message;
    };
    // The check reports one index, the first bad one in vertex order. With 3 vertices, vertex 0's
    // [0, 1, 2] passes and vertex 1's -5 is reported. With 0 vertices, even index 0 of vertex 0
    // fails.
    const Case cases[] = {
        {3, false, "Invalid triangle mesh data. Triangle in list for vertex index 1 names vertex index -5, "
                   "not one of the mesh's 3 vertices."},
        {0, false, "Invalid triangle mesh data. Triangle in list for vertex index 0 names vertex index 0, "
                   "not one of the mesh's 0 vertices."},
    };
    for (const Case& c : cases) {
        host::clearMessageLog();
        EXPECT_EQ(checkTriangleTableIndices(table, count, c.vertexCount), c.ok);
        EXPECT_EQ(errors(), std::vector<std::string>{c.message});
    }
    // With -5 replaced by 2, only vertex 2's index 9 is out of range, so 9 vertices fail and 10
    // pass.
    table[1].vertex_indices[2] = 2;
    host::clearMessageLog();
    EXPECT_FALSE(checkTriangleTableIndices(table, count, 9));  // 9 is one past the last of 9 vertices
    EXPECT_EQ(errors(), std::vector<std::string>{"Invalid triangle mesh data. Triangle in list for vertex index 2 "
                                                 "names vertex index 9, not one of the mesh's 9 vertices."});
    EXPECT_TRUE(checkTriangleTableIndices(table, count, 10));
}

// Reading stops at the first bad triangle. Vertex 0 is complete, vertex 1's storage for one
// triangle is allocated but unfilled, and vertex 2 is untouched. Count already reads 3, so
// freeTriangleTable can still release every entry.
TEST_F(TriangleReaderTest, FailureLeavesWhatWasReadForTheCallerToFree)
{
    EXPECT_FALSE(parseTriangleMeshData(table, count, R"({"0": [[0, 1, 2]], "1": [[0, 1]], "2": [[0, 1, 2]]})"));
    ASSERT_EQ(count, 3u);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(indices(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(table[1].triangle_count, 1);
    EXPECT_EQ(indices(1), (std::vector<int>{0, 0, 0})) << "allocated zero-filled";
    EXPECT_EQ(table[2].vertex_indices, nullptr);
    EXPECT_EQ(table[2].triangle_count, 0);

    // A second parse releases the first table before it starts.
    EXPECT_TRUE(parseTriangleMeshData(table, count, R"({"0": [[0, 0, 0]]})"));
    EXPECT_EQ(count, 1u);
    // Freeing resets table to null and count to 0, which is what lets TearDown and repeated frees
    // run on the same fields.
    freeTriangleTable(table, count);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(count, 0u);
    freeTriangleTable(table, count);  // freeing an empty table is harmless
}

TEST_F(TriangleReaderTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Unclosed, 200000 brackets fail inside the JSON reader. Fully closed, they get through it,
    // and the reader's own check refuses the outer list because its one element is not a
    // three-element triangle.
    const std::string open(200000, '[');
    const std::string text = R"({"0": )" + open;
    EXPECT_FALSE(parseTriangleMeshData(table, count, text.c_str()));
    EXPECT_EQ(errors(), std::vector<std::string>{kFailed + "Json parsing error:3"});

    host::clearMessageLog();
    const std::string closed = R"({"0": )" + open + std::string(open.size(), ']') + "}";
    EXPECT_FALSE(parseTriangleMeshData(table, count, closed.c_str()));
    EXPECT_EQ(errors(),
              std::vector<std::string>{kFailed + "Triangle in list for vertex index 0 does not contain three elements."});
}

}  // namespace
