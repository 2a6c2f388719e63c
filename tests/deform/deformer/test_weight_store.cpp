#include "deform/deformer/WeightStore.h"

#include "core/spline.h"
#include "plugin/rig/TendrixSplineData.h"

#include <maya/MDoubleArray.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

void* handleOf(const WeightStore* store) { return reinterpret_cast<void*>(static_cast<uintptr_t>(store->handle())); }

// The exported functions reached the way Python reaches them: by the published handle text.
void* handleFromText(const MString& text) { return reinterpret_cast<void*>(std::stoull(text.str(), nullptr, 16)); }

class WeightStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = WeightStore::create();
        s = handleFromText(store->handleText());
    }
    void TearDown() override { WeightStore::destroy(store); }

    WeightStore* store = nullptr;
    void* s = nullptr;
};

TEST_F(WeightStoreTest, EmptyStoreBelongsWhollyToInfluenceZero)
{
    EXPECT_EQ(get_weight(s, 10, 0), 1.0);
    EXPECT_EQ(get_weight(s, 10, 3), 0.0);
    EXPECT_EQ(get_weight(s, -4, 0), 1.0);
    EXPECT_EQ(get_weight_store_vertex_count(s), 0);
    int sentinel = -99;
    get_weight_store_vertex_indices(&sentinel, s);
    EXPECT_EQ(sentinel, -99);
}

TEST_F(WeightStoreTest, OneWriteGivesTheVertexEntriesAndMarksTheStoreChanged)
{
    set_weight_store_changed(s, false);
    set_weight(s, 4, 2, 0.25);
    EXPECT_EQ(get_weight(s, 4, 2), 0.25);
    EXPECT_EQ(get_weight(s, 4, 0), 0.0);  // vertex 4 now has entries
    EXPECT_EQ(get_weight(s, 5, 0), 1.0);
    EXPECT_EQ(get_weight_store_vertex_count(s), 1);
    EXPECT_TRUE(get_weight_store_changed(s));
    EXPECT_TRUE(store->changed());

    set_weight_store_changed(s, false);
    EXPECT_FALSE(get_weight_store_changed(s));
    set_weight(s, 4, 2, 0.5);  // an overwrite marks it too
    EXPECT_TRUE(get_weight_store_changed(s));
    EXPECT_EQ(store->weight(4, 2), 0.5);
    EXPECT_EQ(get_weight_store_vertex_count(s), 1);
}

TEST_F(WeightStoreTest, VertexIndicesAscendWhateverTheWriteOrder)
{
    // A negative id names no vertex: refused, not stored.
    for (int v : {9, 2, 7, -3, 2}) set_weight(s, v, 1, 0.5);
    ASSERT_EQ(get_weight_store_vertex_count(s), 3);
    std::vector<int> ids(3);
    get_weight_store_vertex_indices(ids.data(), s);
    EXPECT_EQ(ids, (std::vector<int>{2, 7, 9}));
}

// A reader sizes its buffer by the count, then reads the ids; a writer on another thread may
// add vertices in between. The ids read are the ones counted, never more than the buffer holds.
TEST_F(WeightStoreTest, VertexIndicesReadAfterACountAreTheOnesCounted)
{
    set_weight(s, 4, 0, 0.5);
    set_weight(s, 1, 0, 0.5);
    const int count = get_weight_store_vertex_count(s);
    ASSERT_EQ(count, 2);
    std::thread writer([&] {
        for (int v : {0, 2, 9}) set_weight(s, v, 1, 0.25);
    });
    writer.join();
    std::vector<int> ids(static_cast<size_t>(count) + 1, -1);
    get_weight_store_vertex_indices(ids.data(), s);
    EXPECT_EQ(ids, std::vector<int>({1, 4, -1}));

    // Read once, the count is spent: without a new count the ids are the current ones.
    std::vector<int> all(6, -1);
    get_weight_store_vertex_indices(all.data(), s);
    EXPECT_EQ(all, std::vector<int>({0, 1, 2, 4, 9, -1}));
    EXPECT_EQ(get_weight_store_vertex_count(s), 5);
}

TEST_F(WeightStoreTest, VertexWeightsFollowTheReadRule)
{
    set_weight(s, 1, 2, 0.75);
    set_weight(s, 1, 0, 0.25);
    std::vector<double> out(4, -1.0);
    get_weights_for_vertex(out.data(), s, 1, 4);
    EXPECT_EQ(out, (std::vector<double>{0.25, 0.0, 0.75, 0.0}));
    get_weights_for_vertex(out.data(), s, 6, 3);
    EXPECT_EQ(out, (std::vector<double>{1.0, 0.0, 0.0, 0.0}));

    std::vector<double> untouched(2, -1.0);
    get_weights_for_vertex(untouched.data(), s, 1, 0);
    get_weights_for_vertex(untouched.data(), s, 1, -2);
    EXPECT_EQ(untouched, (std::vector<double>(2, -1.0)));
}

TEST_F(WeightStoreTest, RowsArePlacedByVertexIdAndNegativeIdsAreRefused)
{
    set_weight(s, 2, 1, 0.5);
    const int influenceCount = 3;
    struct Case {
        std::vector<int> vertices;
        std::vector<double> expected;  // -1 = not written
    };
    const Case cases[] = {
        {{2}, {-1, -1, -1, -1, -1, -1, 0.0, 0.5, 0.0}},
        {{0, 2}, {1, 0, 0, -1, -1, -1, 0.0, 0.5, 0.0}},
        // A negative id would write before the table: it names no row.
        {{-1, 1, -7}, {-1, -1, -1, 1, 0, 0, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        std::vector<double> out(9, -1.0);  // exactly (largest id + 1) x influenceCount
        get_weights_for_vertices(out.data(), s, influenceCount, c.vertices.data(), static_cast<int>(c.vertices.size()));
        EXPECT_EQ(out, c.expected) << "first listed vertex " << c.vertices[0];
    }
    std::vector<double> out(9, -1.0);
    const int one[] = {1};
    get_weights_for_vertices(out.data(), s, 0, one, 1);
    get_weights_for_vertices(out.data(), s, -3, one, 1);
    EXPECT_EQ(out, std::vector<double>(9, -1.0));
}

// Ids past the store's range (its geometry's vertices, or its entries) would place rows past
// the end of a table sized for the mesh: they name no row. Non-finite weights are refused.
TEST_F(WeightStoreTest, RowsOutsideTheVertexRangeAndNonFiniteWeightsAreRefused)
{
    std::vector<double> out(6, -1.0);
    const int ids[] = {0, 2, 1 << 28, 2147483647};
    get_weights_for_vertices(out.data(), s, 2, ids, 4);
    EXPECT_EQ(out, std::vector<double>(6, -1.0));  // an empty store of unknown geometry

    store->setGeometryVertexCount(3);
    get_weights_for_vertices(out.data(), s, 2, ids, 4);
    EXPECT_EQ(out, (std::vector<double>{1, 0, -1, -1, 1, 0}));
    EXPECT_EQ(store->vertexRange(), 3);
    // A weight for a vertex the geometry does not have is kept, but names no row.
    set_weight(s, 6, 0, 0.5);
    EXPECT_EQ(store->vertexRange(), 3);

    store->setChanged(false);
    EXPECT_FALSE(store->setWeight(6, 0, std::nan("")));
    set_weight(s, 6, 1, HUGE_VAL);
    set_weight(s, 9, 1, -HUGE_VAL);
    EXPECT_EQ(get_weight(s, 6, 0), 0.5);
    EXPECT_EQ(get_weight(s, 6, 1), 0.0);
    EXPECT_EQ(store->vertexCount(), 1);
    EXPECT_FALSE(store->changed());
}

// Ids at or past the largest mesh a deformer deforms are refused; ids below it but past the
// mesh are kept and still never place a row past a table sized for the mesh, for any reader.
TEST_F(WeightStoreTest, IdsPastTheBoundAreRefusedAndReadersStayInsideTheirTables)
{
    const int meshVertices = 88;
    store->setGeometryVertexCount(meshVertices);
    set_weight(s, 87, 1, 0.5);
    store->setChanged(false);
    for (int id : {kMaxDeformerVertices, kMaxDeformerVertices + 1, 2147483647}) {
        set_weight(s, id, 0, 0.5);
        EXPECT_EQ(get_weight(s, id, 0), 1.0) << id;
    }
    EXPECT_EQ(store->vertexCount(), 1);
    EXPECT_FALSE(store->changed());
    set_weight(s, kMaxDeformerVertices - 1, 1, 0.25);
    set_weight(s, 500, 1, 0.25);
    EXPECT_EQ(store->vertexRange(), meshVertices);

    // Exactly sized tables: the sanitizer build reports any write past them.
    const int influences = 2;
    std::vector<int> ids(static_cast<size_t>(get_weight_store_vertex_count(s)));
    get_weight_store_vertex_indices(ids.data(), s);
    EXPECT_EQ(ids, (std::vector<int>{87, 500, kMaxDeformerVertices - 1}));
    ids.push_back(2147483647);
    std::vector<double> table(static_cast<size_t>(meshVertices * influences), -1.0);
    get_weights_for_vertices(table.data(), s, influences, ids.data(), static_cast<int>(ids.size()));
    EXPECT_EQ(table[87 * influences + 1], 0.5);
    EXPECT_EQ(table[0], -1.0);
    std::vector<double> row(static_cast<size_t>(influences), -1.0);
    get_weights_for_vertex(row.data(), s, kMaxDeformerVertices - 1, influences);
    EXPECT_EQ(row, (std::vector<double>{0.0, 0.25}));
    MDoubleArray column(4, -1.0);
    get_influence_weights(&column, s, 1, 2147483647);
    EXPECT_EQ(column.length(), 4u);
}

TEST_F(WeightStoreTest, InfluenceWeightsFillTheHostArrayWithoutResizingIt)
{
    set_weight(s, 1, 2, 0.5);
    set_weight(s, 3, 0, 0.125);
    MDoubleArray out(5, -1.0);
    get_influence_weights(&out, s, 0, 4);
    const double expected[] = {1.0, 0.0, 1.0, 0.125, -1.0};
    ASSERT_EQ(out.length(), 5u);
    for (unsigned int v = 0; v < 5; ++v) EXPECT_EQ(out[v], expected[v]) << "vertex " << v;

    // A count beyond the array's end stops at its end.
    get_influence_weights(&out, s, 2, 9);
    ASSERT_EQ(out.length(), 5u);
    const double influence2[] = {0.0, 0.5, 0.0, 0.0, 0.0};
    for (unsigned int v = 0; v < 5; ++v) EXPECT_EQ(out[v], influence2[v]) << "vertex " << v;
}

TEST(WeightStoreHandle, IsSixteenUpperCaseHexDigitsOfAUniqueId)
{
    EXPECT_EQ(WeightStore::formatHandle(0xABCDEF), "0000000000ABCDEF");
    WeightStore* a = WeightStore::create();
    WeightStore* b = WeightStore::create();
    const std::string text = a->handleText().str();
    ASSERT_EQ(text.size(), 16u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;
    EXPECT_NE(a->handle(), 0u);
    EXPECT_NE(a->handle(), b->handle());
    EXPECT_NE(handleOf(a), static_cast<void*>(a)) << "the handle must not be the address";
    const uint64_t freedHandle = a->handle();
    WeightStore::destroy(a);
    WeightStore* c = WeightStore::create();
    EXPECT_NE(c->handle(), freedHandle) << "a freed handle is never given out again";
    EXPECT_GT(c->handle(), b->handle());
    WeightStore::destroy(b);
    WeightStore::destroy(c);
}

// Stores and spline data live side by side in a scene, each named to Python by its handle: the
// handle of one kind names nothing of the other, however many of each were made.
TEST(WeightStoreHandle, NamesNoSplineDataAndNoSplineDataHandleNamesAStore)
{
    std::vector<WeightStore*> stores;
    std::vector<TendrixSplineData*> splines;
    for (int i = 0; i < 3; ++i) {
        stores.push_back(WeightStore::create());
        splines.push_back(new TendrixSplineData());
        C_PIECEWISE_SPLINE* record = static_cast<C_PIECEWISE_SPLINE*>(malloc(sizeof(C_PIECEWISE_SPLINE)));
        init_spline(record);
        splines.back()->setSpline(record);
    }
    for (WeightStore* store : stores) {
        C_PIECEWISE_SPLINE* out = reinterpret_cast<C_PIECEWISE_SPLINE*>(0x20);
        EXPECT_EQ(get_piecewise_spline_from_spline_data(&out, handleOf(store)), MISSING_DATA_ERROR);
        EXPECT_EQ(out, reinterpret_cast<C_PIECEWISE_SPLINE*>(0x20));
    }
    for (TendrixSplineData* data : splines) {
        void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(data->handle()));
        set_weight(handle, 1, 1, 0.5);
        EXPECT_EQ(get_weight_store_vertex_count(handle), 0);
        for (WeightStore* store : stores) {
            EXPECT_NE(store->handle(), data->handle());
            EXPECT_EQ(store->vertexCount(), 0);
        }
    }
    for (WeightStore* store : stores) WeightStore::destroy(store);
    for (TendrixSplineData* data : splines) delete data;
}

TEST(WeightStoreHandle, UnknownOrFreedHandlesDoNothing)
{
    WeightStore* live = WeightStore::create();
    set_weight(handleOf(live), 0, 0, 0.5);
    WeightStore* freed = WeightStore::create();
    void* freedHandle = handleOf(freed);
    set_weight(freedHandle, 0, 0, 0.5);
    WeightStore::destroy(freed);

    int local = 7;
    void* const unknown[] = {nullptr, freedHandle, reinterpret_cast<void*>(uintptr_t{0xFFFFFFFFFFFFFFFF}),
                             static_cast<void*>(live), &local};
    for (void* h : unknown) {
        set_weight(h, 0, 0, 0.25);
        set_weight_store_changed(h, true);
        EXPECT_EQ(get_weight(h, 0, 0), 0.0) << h;
        EXPECT_FALSE(get_weight_store_changed(h)) << h;
        EXPECT_EQ(get_weight_store_vertex_count(h), 0) << h;

        double out[3] = {-1.0, -1.0, -1.0};
        int ids[2] = {-1, -1};
        const int vertices[] = {0};
        MDoubleArray array(2, -1.0);
        get_weights_for_vertex(out, h, 0, 3);
        get_weights_for_vertices(out, h, 3, vertices, 1);
        get_weight_store_vertex_indices(ids, h);
        get_influence_weights(&array, h, 0, 2);
        for (double w : out) EXPECT_EQ(w, -1.0) << h;
        EXPECT_EQ(ids[0], -1) << h;
        EXPECT_EQ(array[0], -1.0) << h;
    }
    EXPECT_EQ(local, 7);
    EXPECT_EQ(live->weight(0, 0), 0.5) << "the live store is untouched";
    EXPECT_EQ(live->vertexCount(), 1);
    WeightStore::destroy(live);
}

// The registry is released only once no store is left, and a store made after that gets a
// handle never given out before; the handles of the released registry's stores find nothing.
TEST(WeightStoreHandle, TheRegistryIsReleasedOnlyWhenEmptyAndHandlesStayUnique)
{
    WeightStore* kept = WeightStore::create();
    set_weight(handleOf(kept), 2, 0, 0.5);
    EXPECT_FALSE(WeightStore::releaseRegistry());
    EXPECT_EQ(get_weight(handleOf(kept), 2, 0), 0.5);
    const uint64_t keptHandle = kept->handle();
    WeightStore::destroy(kept);
    EXPECT_TRUE(WeightStore::releaseRegistry());
    EXPECT_TRUE(WeightStore::releaseRegistry());

    WeightStore* next = WeightStore::create();
    EXPECT_GT(next->handle(), keptHandle);
    void* stale = reinterpret_cast<void*>(static_cast<uintptr_t>(keptHandle));
    set_weight(stale, 2, 0, 0.25);
    EXPECT_EQ(get_weight_store_vertex_count(stale), 0);
    set_weight(handleOf(next), 1, 1, 0.75);
    EXPECT_EQ(get_weight(handleOf(next), 1, 1), 0.75);
    WeightStore::destroy(next);
}

TEST(WeightStoreHandle, DestroyingAStoreWaitsForCallsThatFoundIt)
{
    // Readers run long calls on a handle while its store is destroyed: each call sees either
    // the live store or no store, never freed memory (the sanitizer build checks the latter).
    const int vertexCount = 4096;
    std::vector<int> vertices(vertexCount);
    for (int v = 0; v < vertexCount; ++v) vertices[v] = v;
    for (int round = 0; round < 5; ++round) {
        WeightStore* store = WeightStore::create();
        for (int v = 0; v < vertexCount; ++v) store->setWeight(v, 1, 0.5);
        void* h = handleOf(store);
        std::atomic<int> calls{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 3; ++t) {
            readers.emplace_back([&] {
                std::vector<double> out(vertexCount * 2, -1.0);
                for (int call = 0; call < 20; ++call) {
                    ++calls;
                    get_weights_for_vertices(out.data(), h, 2, vertices.data(), vertexCount);
                }
                const double w = out[2 * (vertexCount - 1) + 1];
                EXPECT_TRUE(w == 0.5 || w == -1.0) << w;
            });
        }
        while (calls.load() < 6) std::this_thread::yield();
        WeightStore::destroy(store);
        for (auto& r : readers) r.join();
        EXPECT_EQ(get_weight(h, 3, 1), 0.0);
    }
}

}  // namespace
