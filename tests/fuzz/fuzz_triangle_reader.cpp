// Fuzz target for the triangle-mesh data reader: any text must either be read into a
// well-formed table or be refused with a message, without crashing or leaking.
#include "deform/posespace/TriangleMeshReader.h"

#include <host/Session.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (host::setEchoMessages(false), true);
    (void)quiet;

    const MString text(std::string(reinterpret_cast<const char*>(data), size));
    VertexTriangles* table = nullptr;
    unsigned int count = 0;
    if (parseTriangleMeshData(table, count, text)) {
        if (count == 0 || table == nullptr) std::abort();
        for (unsigned int v = 0; v < count; ++v)
            if (table[v].triangle_count == 0 || table[v].vertex_indices == nullptr) std::abort();
        checkTriangleTableIndices(table, count, count);
    } else if (host::messageLog().size() != 1) {
        std::abort();  // every refusal shows exactly one message
    }
    freeTriangleTable(table, count);
    host::clearMessageLog();
    return 0;
}
