#include "TriangleMeshReader.h"

#include "plugin/shell/NumberText.h"

#include <maya/MGlobal.h>

#include <rapidjson/document.h>

#include <cstdlib>
#include <string>

namespace {

const char* const kParseFailed = "Failed to parse triangle mesh data. ";

// Deeper nesting than this is parsed without recursion. A valid table nests three deep;
// the bound only keeps hostile text from exhausting the stack.
const int kMaxRecursiveNesting = 256;

bool fail(const MString& reason)
{
    MGlobal::displayError(MString(kParseFailed) + reason);
    return false;
}

// The deepest nesting of arrays and objects in text, strings skipped. In any prefix that
// the JSON reader accepts this agrees with the reader's own nesting, so the reader never
// nests deeper than this while it parses.
int nestingDepth(const char* text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (inString) {
            if (*c == '\\' && c[1] != '\0') {
                ++c;
            } else if (*c == '"') {
                inString = false;
            }
        } else if (*c == '"') {
            inString = true;
        } else if (*c == '[' || *c == '{') {
            if (++depth > deepest) deepest = depth;
        } else if (*c == ']' || *c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The JSON reader adds a number's exponent to its count of fraction digits in a 32-bit int,
// which overflows for exponents near 2^31. Exponents of this many significant digits or more
// are written as kBoundedExponent instead: a negative one still reads as zero and a positive
// one is still too big, so the reader's verdict stays what it was.
const size_t kMaxExponentDigits = 9;
const char* const kBoundedExponent = "999999999";
// A number with more fraction digits than this is refused as too big (no table has one), so
// that the fraction count stays far from overflowing too.
const size_t kMaxFractionDigits = 100000000;

size_t digitRun(const char* text, size_t i, size_t length)
{
    size_t end = i;
    while (end < length && text[end] >= '0' && text[end] <= '9') ++end;
    return end - i;
}

// Copies text into bounded with every over-long exponent of a number shortened as above.
// Strings are copied as they are. False when a number has too many fraction digits.
bool boundNumberExponents(const char* text, size_t length, std::string& bounded)
{
    bounded.clear();
    bounded.reserve(length);
    size_t i = 0;
    bool inString = false;
    while (i < length) {
        const char c = text[i];
        if (inString) {
            bounded += c;
            if (c == '\\' && i + 1 < length) {
                bounded += text[++i];
            } else if (c == '"') {
                inString = false;
            }
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            bounded += c;
            ++i;
            continue;
        }
        if (c != '-' && !(c >= '0' && c <= '9')) {
            bounded += c;
            ++i;
            continue;
        }
        // A number: -? digits (. digits)? ([eE] [+-]? digits)?
        const size_t start = i;
        if (text[i] == '-') ++i;
        i += digitRun(text, i, length);
        if (i < length && text[i] == '.') {
            ++i;
            const size_t fraction = digitRun(text, i, length);
            if (fraction > kMaxFractionDigits) return false;
            i += fraction;
        }
        if (i < length && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
            bounded.append(text + start, i - start);
            const size_t digits = digitRun(text, i, length);
            size_t leadingZeros = 0;
            while (leadingZeros < digits && text[i + leadingZeros] == '0') ++leadingZeros;
            if (digits - leadingZeros >= kMaxExponentDigits)
                bounded += kBoundedExponent;
            else
                bounded.append(text + i, digits);
            i += digits;
        } else {
            bounded.append(text + start, i - start);
        }
    }
    return true;
}

bool parseTriangle(VertexTriangles* table, int v, unsigned int t, const rapidjson::Value& value)
{
    if (!value.IsArray())
        return fail("Triangle in list for vertex index " + numberText(v) + " is not an array.");
    if (value.Size() != 3)
        return fail("Triangle in list for vertex index " + numberText(v) +
                    " does not contain three elements.");
    for (const rapidjson::Value& index : value.GetArray()) {
        if (!index.IsInt())
            return fail("Triangle in list for vertex index " + numberText(v) +
                        " contains a non-intenger.");
    }
    int32_t* triangle = table[v].vertex_indices + 3 * static_cast<size_t>(t);
    for (unsigned int k = 0; k < 3; ++k) triangle[k] = value[k].GetInt();
    return true;
}

bool parseTriangleList(VertexTriangles* table, int v, const rapidjson::Value& value)
{
    if (!value.IsArray())
        return fail("Value for vertex index " + numberText(v) + " is not an array.");
    const unsigned int k = value.Size();
    if (k == 0) return fail("Triangle list for vertex " + numberText(v) + " is empty.");
    table[v].vertex_indices = static_cast<int32_t*>(std::calloc(3 * static_cast<size_t>(k), sizeof(int32_t)));
    if (table[v].vertex_indices == nullptr) return fail("Out of memory.");
    table[v].triangle_count = k;
    for (unsigned int t = 0; t < k; ++t) {
        if (!parseTriangle(table, v, t, value[t])) return false;
    }
    return true;
}

}  // namespace

bool parseTriangleMeshData(VertexTriangles*& table, unsigned int& count, const MString& text)
{
    freeTriangleTable(table, count);

    std::string bounded;
    if (!boundNumberExponents(text.asChar(), text.length(), bounded))
        return fail("Json parsing error:" + numberText(rapidjson::kParseErrorNumberTooBig));
    rapidjson::Document document;
    if (nestingDepth(bounded.c_str()) <= kMaxRecursiveNesting)
        document.Parse(bounded.c_str());
    else
        document.Parse<rapidjson::kParseIterativeFlag>(bounded.c_str());
    if (document.HasParseError())
        return fail("Json parsing error:" + numberText(document.GetParseError()));
    if (!document.IsObject()) return fail("Top level document is not an object.");
    const unsigned int n = document.MemberCount();
    if (n == 0) return fail("Top level object has no members.");

    table = static_cast<VertexTriangles*>(std::calloc(n, sizeof(VertexTriangles)));
    if (table == nullptr) return fail("Out of memory.");
    count = n;

    int previous = -1;
    for (const auto& member : document.GetObject()) {
        const MString key(member.name.GetString(), static_cast<int>(member.name.GetStringLength()));
        if (!key.isInt()) return fail(MString("Vertex index key '") + key + "' is not an integer.");
        const int v = key.asInt();
        if (v < 0 || static_cast<unsigned int>(v) >= n)
            return fail("Invalid vertex index: " + numberText(v));
        if (v != previous + 1) return fail("Contains non-consecutive vertex indices.");
        if (!parseTriangleList(table, v, member.value)) return false;
        previous = v;
    }
    return true;
}

void freeTriangleTable(VertexTriangles*& table, unsigned int& count)
{
    if (table != nullptr) {
        for (unsigned int v = 0; v < count; ++v) std::free(table[v].vertex_indices);
        std::free(table);
    }
    table = nullptr;
    count = 0;
}

bool checkTriangleTableIndices(const VertexTriangles* table, unsigned int count, unsigned int vertexCount)
{
    for (unsigned int v = 0; v < count; ++v) {
        const VertexTriangles& entry = table[v];
        for (size_t k = 0; k < 3 * static_cast<size_t>(entry.triangle_count); ++k) {
            const int32_t index = entry.vertex_indices[k];
            if (index < 0 || static_cast<uint32_t>(index) >= vertexCount) {
                MGlobal::displayError(MString("Invalid triangle mesh data. Triangle in list for vertex index ") +
                                      static_cast<long>(v) + " names vertex index " + static_cast<long>(index) +
                                      ", not one of the mesh's " + static_cast<long>(vertexCount) + " vertices.");
                return false;
            }
        }
    }
    return true;
}
