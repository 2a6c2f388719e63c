// The deformer's evaluation on plain records: when bindings are reused or made again, what
// the cached positions may carry, the dense weight table and the cache's life.
#include "deform/deformer/DeformerCache.h"

#include "core/bound_field_fixtures.h"
#include "core/deform.h"
#include "deform/deformer/WeightStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using fixtures::TestField;

// Builds the identity affine map: memset zeroes the translation and all nine matrix entries, then
// entries 0, 4 and 8, the diagonal of the nine-entry matrix, are set to one.
C_AFFINE_TRANSFORMATION identity()
{
    C_AFFINE_TRANSFORMATION m;
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 3; ++i) m.matrix.matrix[4 * i] = 1.0;
    return m;
}

// A deform-field influence whose field transform is the identity. rebuilt defaults to 1, so a new
// influence counts as freshly built. use_cached_positions defaults to 0, so nothing is read from
// the position cache unless a test asks for it.
C_INFLUENCE fieldInfluence(Ostreval_Cylinder* field, int rebuilt = 1, int useCached = 0)
{
    C_INFLUENCE inf;
    std::memset(&inf, 0, sizeof inf);
    inf.type = INFLUENCE_DEFORM_FIELD;
    inf.field = field;
    inf.rebuilt = rebuilt;
    inf.use_cached_positions = useCached;
    inf.field_transformation = identity();
    return inf;
}

// A transform influence that moves points by dx along x only, since its bind and current
// transforms are otherwise the identity. With dx 0 it leaves every point in place, which several
// tests use as a still second influence.
C_INFLUENCE transformInfluence(double dx)
{
    C_INFLUENCE inf;
    std::memset(&inf, 0, sizeof inf);
    inf.type = INFLUENCE_TRANSFORM;
    inf.bind_transformation = identity();
    inf.transformation = identity();
    inf.transformation.translation.x = dx;
    return inf;
}

// Fields around the straight chain of length 3: the bind pose, and two current poses whose
// far end is twisted by different amounts.
struct Fields {
    // The bind field is the pose every reference result is bound against in deformedBy; SetUp
    // stops a test whose fields failed to build.
    TestField bind{fixtures::straight3(), fixtures::straight_chain_cvs(), 2.0, 8, 8};
    TestField twisted{fixtures::straight3(), fixtures::straight_chain_cvs(0.8), 2.0, 8, 8};
    TestField twistedMore{fixtures::straight3(), fixtures::straight_chain_cvs(1.6), 2.0, 8, 8};
};

// Points on rings around the chain, inside the lattice.
std::vector<C_POINT> ringPoints()
{
    // Thirty points: five rings at x 0.5 to 2.5 in steps of 0.5, each ring of radius one holding
    // six points whose angles step by 1.047 from 0.2.
    std::vector<C_POINT> points;
    for (int s = 1; s < 6; ++s)
        for (int k = 0; k < 6; ++k) {
            const double a = 1.047 * k + 0.2;
            points.push_back(C_POINT{0.5 * s, std::cos(a), std::sin(a), 1.0});
        }
    return points;
}

std::unique_ptr<MPointArray> pointArray(const std::vector<C_POINT>& points)
{
    // Copies into a fresh MPointArray owned by the caller, dropping w, because deformBoundMesh
    // receives its input positions through an owning pointer.
    std::unique_ptr<MPointArray> array(new MPointArray());
    for (const C_POINT& p : points) array->append(p.x, p.y, p.z);
    return array;
}

// One evaluation's inputs, kept alive together.
struct Evaluation {
    // influences, splines and rebindFlags run parallel, with one entry per influence. bindFields
    // and fieldInfluences run parallel, with one entry per field, and the latter holds that
    // field's index into influences.
    std::vector<C_INFLUENCE> influences;
    std::vector<Ostreval_Cylinder> bindFields;
    std::vector<int32_t> fieldInfluences;
    std::vector<SplinePtr> splines;
    std::vector<double> weights;
    std::vector<int16_t> rebindFlags;
    // The tests show that bindFieldsChanged, geometryChanged, a set rebind flag or a new influence
    // layout each make the cache bind again; inputGeneration labels the input state whose
    // positions the cache may hold.
    int bindFieldsChanged = 0;
    int geometryChanged = 0;
    uint64_t inputGeneration = 0;
    double envelope = 1.0;
    C_AFFINE_TRANSFORMATION toWorld = identity(), toObject = identity();

    void addField(Ostreval_Cylinder* current, const Ostreval_Cylinder& bind, int rebuilt = 1, int useCached = 0)
    {
        // The index is recorded before the push, so it names the influence about to be appended.
        fieldInfluences.push_back(static_cast<int32_t>(influences.size()));
        influences.push_back(fieldInfluence(current, rebuilt, useCached));
        bindFields.push_back(bind);
        splines.emplace_back();
        rebindFlags.push_back(0);
    }
    void addTransform(double dx)
    {
        // A transform takes no bind field, so fieldInfluences and bindFields stay as they are
        // while the per-influence vectors grow.
        influences.push_back(transformInfluence(dx));
        splines.emplace_back();
        rebindFlags.push_back(0);
    }
    // Every point wholly on influence `index`.
    void weighAllOn(int index, int pointCount)
    {
        const size_t columns = influences.size();
        // Weights are row-major, one row per point and one column per influence, so this must run
        // after every influence is added. For example, with two influences and index 1, point 3's
        // weight lands at slot 3*2+1 = 7.
        weights.assign(columns * pointCount, 0.0);
        for (int i = 0; i < pointCount; ++i) weights[i * columns + index] = 1.0;
    }
    DeformerPass pass()
    {
        DeformerPass p;
        // The pass points into this Evaluation's vectors, so it must not outlive them or be kept
        // across a change that reallocates them; the tests call pass() again after changing the
        // Evaluation.
        p.influences = influences.data();
        p.influenceCount = static_cast<int>(influences.size());
        p.bindFields = bindFields.data();
        p.fieldInfluences = fieldInfluences.data();
        p.fieldCount = static_cast<int>(bindFields.size());
        p.splines = &splines;
        p.weights = weights.data();
        // Ties the weight column count to the influence count; the refusal test overrides it by
        // hand.
        p.weightColumns = p.influenceCount;
        p.rebindFlags = rebindFlags.data();
        p.bindFieldsChanged = bindFieldsChanged;
        p.geometryChanged = geometryChanged;
        p.inputGeneration = inputGeneration;
        p.envelope = envelope;
        p.toWorld = toWorld;
        p.toObject = toObject;
        return p;
    }
};

class DeformerCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A nonzero build code would make every comparison below meaningless, so the test stops
        // before it starts.
        ASSERT_EQ(fields.bind.code, 0);
        ASSERT_EQ(fields.twisted.code, 0);
        ASSERT_EQ(fields.twistedMore.code, 0);
        // init must precede any deform. TearDown frees the cache's contents before deleting the
        // object that held them.
        cache = new DeformerBindCache();
        init_deformer_cache(cache);
    }
    void TearDown() override
    {
        free_deformer_cache(cache);
        delete cache;
    }

    int run(Evaluation& e, const std::vector<C_POINT>& input, MPointArray& out, int* bound)
    {
        // A fresh copy is made for each call because deformBoundMesh receives it through the
        // unique_ptr reference and may take it.
        std::unique_ptr<MPointArray> positions = pointArray(input);
        const DeformerPass p = e.pass();
        // Returns the deformer's status. bound is set to 1 when this call made bindings and 0 when
        // it reused them.
        return deformBoundMesh(cache, &p, positions, out, bound);
    }

    // The points deformed by the given field alone, bound afresh to the bind field.
    std::vector<C_POINT> deformedBy(const Ostreval_Cylinder* current, const std::vector<C_POINT>& input)
    {
        // Reference result: each point is bound on its own against the bind field and deformed by
        // current, with no cache, weights, envelope or placement involved.
        std::vector<C_POINT> out(input.size());
        for (size_t i = 0; i < input.size(); ++i) {
            C_POINT_BINDING binding;
            bind_point_to_deform_field(&binding, &input[i], &fields.bind.field, 0.0);
            EXPECT_EQ(deform_bound_point(&out[i], &binding, current), 0);
        }
        return out;
    }

    Fields fields;
    DeformerBindCache* cache = nullptr;
};

std::vector<C_POINT> asPoints(const MPointArray& points)
{
    std::vector<C_POINT> out;
    // w is set to 1 so the result can serve as expected values for expectPointsNear.
    for (unsigned int i = 0; i < points.length(); ++i) out.push_back(C_POINT{points[i].x, points[i].y, points[i].z, 1.0});
    return out;
}

void expectPointsNear(const MPointArray& actual, const std::vector<C_POINT>& expected, double tol, const char* what)
{
    // This is an ASSERT, so a length mismatch ends the check before the loop indexes past either
    // array.
    ASSERT_EQ(actual.length(), expected.size()) << what;
    for (unsigned int i = 0; i < actual.length(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tol) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tol) << what << " point " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, tol) << what << " point " << i;
    }
}

TEST_F(DeformerCacheTest, BindingsAreMadeOnceAndAgainOnlyWhenSomethingAsksForIt)
{
    const std::vector<C_POINT> input = ringPoints();
    const int n = static_cast<int>(input.size());
    const std::vector<C_POINT> expected = deformedBy(&fields.twisted.field, input);
    Evaluation e;
    e.addField(&fields.twisted.field, fields.bind.field);
    e.weighAllOn(0, n);
    // The first run must bind because the cache starts empty.
    e.geometryChanged = 1;

    MPointArray out;
    int bound = -1;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    EXPECT_EQ(bound, 1);
    // After a successful bind the cache is valid and sized to the 30 ring points.
    EXPECT_EQ(cache->valid, 1);
    EXPECT_EQ(cache->pointCount, n);
    expectPointsNear(out, expected, 1e-9, "first deform");

    struct Case {
        const char* what;
        int bindFieldsChanged, geometryChanged, rebindFlag;
        int bound;
    };
    // The cases run in order on the same cache. "nothing changed" follows the first bind and
    // expects reuse (bound 0), while each of the other three settings alone forces a new bind. The
    // output never moves, because the fields themselves stay the same.
    const Case cases[] = {
        {"nothing changed", 0, 0, 0, 0},
        {"geometry changed", 0, 1, 0, 1},
        {"bind fields changed", 1, 0, 0, 1},
        // A flag left set by an evaluation that made no bindings still asks for them.
        {"an influence flagged", 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        e.geometryChanged = c.geometryChanged;
        e.bindFieldsChanged = c.bindFieldsChanged;
        e.rebindFlags[0] = static_cast<int16_t>(c.rebindFlag);
        ASSERT_EQ(run(e, input, out, &bound), 0) << c.what;
        EXPECT_EQ(bound, c.bound) << c.what;
        // After every run the flag reads 0, so a flag that is set is consumed by the pass that
        // sees it.
        EXPECT_EQ(e.rebindFlags[0], 0) << c.what;
        expectPointsNear(out, expected, 1e-9, c.what);
    }
}

TEST_F(DeformerCacheTest, AFlaggedInfluenceIsRebound)
{
    // Bound to the twisted pose as if it were the bind pose, then the bind field changes:
    // the flagged influence must follow the new bind field.
    const std::vector<C_POINT> input = ringPoints();
    const int n = static_cast<int>(input.size());
    Evaluation e;
    // Current and bind field are the same twisted pose, so the result stays within 1e-4 of the
    // input.
    e.addField(&fields.twisted.field, fields.twisted.field);
    e.weighAllOn(0, n);
    e.geometryChanged = 1;
    MPointArray out;
    int bound = 0;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    expectPointsNear(out, input, 1e-4, "bound in the current pose");

    e.bindFields[0] = fields.bind.field;
    e.geometryChanged = 0;
    e.bindFieldsChanged = 1;
    // Besides the new bind field, the pass carries bindFieldsChanged and the influence flag. The
    // result must then match a fresh binding to the bind pose.
    e.rebindFlags[0] = 1;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    EXPECT_EQ(bound, 1);
    expectPointsNear(out, deformedBy(&fields.twisted.field, input), 1e-9, "rebound");
}

TEST_F(DeformerCacheTest, APositionCachedUnderAReplacedFieldIsNeverCarriedOn)
{
    // Point 0 is cached under one field, then that field is rebuilt while point 0 weighs
    // nothing on it; when the new field is later only moved, point 0 must be deformed by
    // the new field, not carried from the old one.
    const std::vector<C_POINT> input = ringPoints();
    const int n = static_cast<int>(input.size());
    Evaluation e;
    e.addField(&fields.twisted.field, fields.bind.field);
    // Influence 1 is a still transform, used to take the points' weight off the field in the
    // second run.
    e.addTransform(0.0);
    e.weighAllOn(0, n);
    e.geometryChanged = 1;
    MPointArray out;
    int bound = 0;
    ASSERT_EQ(run(e, input, out, &bound), 0);

    // Second run: the field is swapped for twistedMore and marked rebuilt, but every point weighs
    // wholly on the still transform, so the output equals the input.
    e.influences[0] = fieldInfluence(&fields.twistedMore.field, 1);
    e.weighAllOn(1, n);
    e.geometryChanged = 0;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    expectPointsNear(out, input, 1e-12, "on the still transform");

    // Third run: the field is reported as not rebuilt and is allowed to use cached positions, so a
    // stale entry from the first run could be read. The result must equal a fresh deform by
    // twistedMore.
    e.influences[0] = fieldInfluence(&fields.twistedMore.field, 0, 1);
    e.weighAllOn(0, n);
    ASSERT_EQ(run(e, input, out, &bound), 0);
    expectPointsNear(out, deformedBy(&fields.twistedMore.field, input), 1e-9, "carried field");

    // A rebuilt field reads no position cached before it, even when asked to.
    e.influences[0] = fieldInfluence(&fields.twisted.field, 1, 1);
    ASSERT_EQ(run(e, input, out, &bound), 0);
    expectPointsNear(out, deformedBy(&fields.twisted.field, input), 1e-9, "rebuilt field");
}

TEST_F(DeformerCacheTest, ClearingCachedPositionsMakesTheNextDeformComputeThemAgain)
{
    const std::vector<C_POINT> input = ringPoints();
    const int n = static_cast<int>(input.size());
    Evaluation e;
    e.addField(&fields.twisted.field, fields.bind.field);
    e.weighAllOn(0, n);
    e.geometryChanged = 1;
    MPointArray out;
    int bound = 0;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    // Forge a stale cached position; a cleared cache must not hand it out.
    cache->positionCache[3] = C_POINT{100.0, 100.0, 100.0, 1.0};
    // Clearing marks each entry with an infinite x, and the loop checks this for all n points,
    // including the forged index 3.
    clearDeformerCachedPositions(cache);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(std::isinf(cache->positionCache[i].x)) << i;

    // This run asks for cached positions with no rebuild and no new geometry, so it can match the
    // reference only if the cleared entries are computed again.
    e.influences[0] = fieldInfluence(&fields.twisted.field, 0, 1);
    e.geometryChanged = 0;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    expectPointsNear(out, deformedBy(&fields.twisted.field, input), 1e-9, "after clearing");
}

TEST_F(DeformerCacheTest, EnvelopeBlendsBetweenInputAndDeformed)
{
    const std::vector<C_POINT> input = ringPoints();
    const int n = static_cast<int>(input.size());
    Evaluation e;
    e.addTransform(2.0);
    e.weighAllOn(0, n);
    // Translation 2 along x at envelope 0.25 moves each point 0.25 * 2 = 0.5 along x, a straight
    // blend between the input and the fully deformed position.
    e.envelope = 0.25;
    MPointArray out;
    int bound = 0;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    std::vector<C_POINT> expected = input;
    for (C_POINT& p : expected) p.x += 0.5;
    expectPointsNear(out, expected, 1e-12, "quarter envelope");
}

// A mesh placed in the world (turned a quarter about z and moved) deforms in world space and
// gives its points back in object space, whichever influences move it and by what envelope.
TEST_F(DeformerCacheTest, PlacedMeshDeformsInTheWorldAndComesBackInObjectSpace)
{
    C_AFFINE_TRANSFORMATION toWorld = identity(), toObject = identity();
    const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        toWorld.matrix.matrix[i] = turn[i];
        // toObject takes the transpose of the quarter turn, which inverts a rotation: entry i
        // reads turn[3*(i%3)+i/3], so entry 1 receives turn[3].
        toObject.matrix.matrix[i] = turn[3 * (i % 3) + i / 3];
    }
    toWorld.translation = C_VECTOR{0.5, -2.0, 0.25};
    // Worked: the transposed turn applied to (0.5, -2, 0.25) gives (-2, -0.5, 0.25), and negating
    // that gives this translation.
    toObject.translation = C_VECTOR{2.0, 0.5, -0.25};  // minus the turned-back translation
    // Points in several of the pass's blocks, an odd count: the last point goes through alone.
    std::vector<C_POINT> world;
    for (int i = 0; i < 601; ++i) {
        // x runs evenly from 0.5 to 2.5 along the chain. The radius cycles through ten values from
        // 0.6 to 0.96 as i*7%10 steps through 0 to 9.
        const double a = 0.37 * i, r = 0.6 + 0.04 * (i * 7 % 10);
        world.push_back(C_POINT{0.5 + 2.0 * i / 600.0, r * std::cos(a), r * std::sin(a), 1.0});
    }
    const int n = static_cast<int>(world.size());
    std::vector<C_POINT> input(world.size());
    // The deformer's input is in object space, while the reference field result comes from the
    // world points, where the deform happens.
    for (int i = 0; i < n; ++i) transform_point(&input[i], &toObject, &world[i]);
    const std::vector<C_POINT> fieldWorld = deformedBy(&fields.twisted.field, world);

    Evaluation e;
    e.addField(&fields.twisted.field, fields.bind.field);
    e.addTransform(0.75);
    e.toWorld = toWorld;
    e.toObject = toObject;
    e.geometryChanged = 1;
    struct Case {
        const char* what;
        double fieldWeight, transformWeight, envelope;
    };
    const Case cases[] = {
        {"field", 1.0, 0.0, 1.0},
        {"transform", 0.0, 1.0, 1.0},
        {"half each", 0.5, 0.5, 1.0},
        {"half each, half envelope", 0.5, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        e.weights.clear();
        // Each row holds two weights, field then transform, in the order the influences were
        // added.
        for (int i = 0; i < n; ++i) e.weights.insert(e.weights.end(), {c.fieldWeight, c.transformWeight});
        e.envelope = c.envelope;
        std::vector<C_POINT> expected(world.size());
        for (int i = 0; i < n; ++i) {
            // Expected value: mix the field result and the 0.75 shift by weight in world space,
            // bring the mix back to object space, then blend it with the input by the envelope. In
            // the "transform" case at full envelope, a point simply moves 0.75 along world x.
            const C_POINT moved{world[i].x + 0.75, world[i].y, world[i].z, 1.0};
            const C_POINT mixed{c.fieldWeight * fieldWorld[i].x + c.transformWeight * moved.x,
                                c.fieldWeight * fieldWorld[i].y + c.transformWeight * moved.y,
                                c.fieldWeight * fieldWorld[i].z + c.transformWeight * moved.z, 1.0};
            C_POINT object;
            transform_point(&object, &toObject, &mixed);
            expected[i] = C_POINT{input[i].x + c.envelope * (object.x - input[i].x),
                                  input[i].y + c.envelope * (object.y - input[i].y),
                                  input[i].z + c.envelope * (object.z - input[i].z), 1.0};
        }
        MPointArray out;
        int bound = 0;
        ASSERT_EQ(run(e, input, out, &bound), 0) << c.what;
        expectPointsNear(out, expected, 1e-9, c.what);
        // Only the first case binds. The later cases change only the weights and envelope, and
        // reuse the bindings.
        e.geometryChanged = 0;
    }
}

// The input positions the cache took are read again in place of a copy while the input state
// they came from holds; they outlive a change of influence layout, which empties the rest.
TEST_F(DeformerCacheTest, TheHeldInputServesAsTheNextInput)
{
    const std::vector<C_POINT> input = ringPoints();
    const int n = static_cast<int>(input.size());
    Evaluation e;
    e.addField(&fields.twisted.field, fields.bind.field);
    e.weighAllOn(0, n);
    e.geometryChanged = 1;
    e.inputGeneration = 7;
    e.envelope = 0.5;
    MPointArray out;
    int bound = 0;
    // A null pointer asks the deformer to use the input it holds in place of a new copy.
    std::unique_ptr<MPointArray> none;

    // Nothing held yet: refused, nothing taken.
    DeformerPass p = e.pass();
    EXPECT_FALSE(deformerHoldsInput(cache, 7, n));
    EXPECT_EQ(deformBoundMesh(cache, &p, none, out, &bound), MISSING_DATA_ERROR);
    // The refused call takes nothing, and the cache stays invalid.
    EXPECT_EQ(cache->valid, 0);

    ASSERT_EQ(run(e, input, out, &bound), 0);
    const MPointArray first = out;
    struct Held {
        uint64_t generation;
        int pointCount;
        bool held;
    };
    // The input counts as held only for generation 7 with 30 points. Generation 8, generation 0,
    // or one point fewer each fail.
    for (const Held& h : {Held{7, n, true}, Held{8, n, false}, Held{0, n, false}, Held{7, n - 1, false}})
        EXPECT_EQ(deformerHoldsInput(cache, h.generation, h.pointCount), h.held)
            << h.generation << " " << h.pointCount;

    e.geometryChanged = 0;
    p = e.pass();
    out.clear();
    // With no geometry change, the held input and the bindings are reused, so the output equals
    // the first run exactly.
    ASSERT_EQ(deformBoundMesh(cache, &p, none, out, &bound), 0);
    EXPECT_EQ(bound, 0);
    expectPointsNear(out, asPoints(first), 0.0, "held input");

    // Another layout: bound afresh from the held input, which the cache keeps.
    e.addTransform(0.0);
    e.weighAllOn(0, n);
    // Adding the transform changes the layout and both influences are flagged. The weights still
    // put every point on the field at column 0, and the transform is still, so the output matches
    // the first run.
    e.rebindFlags.assign(2, 1);
    p = e.pass();
    ASSERT_EQ(deformBoundMesh(cache, &p, none, out, &bound), 0);
    EXPECT_EQ(bound, 1);
    // The caller's null pointer stays null, and the held input is still reported for generation 7
    // afterwards.
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(cache->influenceCount, 2);
    EXPECT_TRUE(deformerHoldsInput(cache, 7, n));
    expectPointsNear(out, asPoints(first), 1e-12, "new layout");
}

TEST_F(DeformerCacheTest, ChangedInfluenceLayoutStartsAfresh)
{
    // Same counts, but the field now sits at another influence index: the old bindings and
    // cached positions belong to another layout and must not be read.
    const std::vector<C_POINT> input = ringPoints();
    const int n = static_cast<int>(input.size());
    Evaluation first;
    // First layout: the field at index 0, bound to its own pose, and a transform at index 1.
    first.addField(&fields.twisted.field, fields.twisted.field);
    first.addTransform(0.0);
    first.weighAllOn(0, n);
    first.geometryChanged = 1;
    MPointArray out;
    int bound = 0;
    ASSERT_EQ(run(first, input, out, &bound), 0);

    Evaluation second;
    // The second layout swaps the order and uses another field and bind pose. geometryChanged and
    // every flag stay 0, so only the new layout can make the cache bind, which bound == 1
    // confirms.
    second.addTransform(0.0);
    second.addField(&fields.twistedMore.field, fields.bind.field);
    second.weighAllOn(1, n);
    ASSERT_EQ(run(second, input, out, &bound), 0);
    EXPECT_EQ(bound, 1);
    // The cache's copy of the influences now follows the new layout, with the field at index 1.
    EXPECT_EQ(cache->influences[1].type, INFLUENCE_DEFORM_FIELD);
    expectPointsNear(out, deformedBy(&fields.twistedMore.field, input), 1e-9, "new layout");
}

TEST_F(DeformerCacheTest, RefusedOrEmptyEvaluationsLeaveTheCacheAlone)
{
    const std::vector<C_POINT> input = ringPoints();
    const int n = static_cast<int>(input.size());
    Evaluation e;
    e.addField(&fields.twisted.field, fields.bind.field);
    e.weighAllOn(0, n);
    e.geometryChanged = 1;
    MPointArray out;
    int bound = 0;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    // Kept so later refused or empty calls can be checked to leave the same bindings array in
    // place.
    const C_POINT_BINDING* bindings = cache->bindings;

    // A weight table built for another influence count is never read.
    e.addTransform(0.0);
    e.rebindFlags.assign(2, 1);
    DeformerPass p = e.pass();
    // The table claims one column while the pass has two influences.
    p.weightColumns = 1;
    std::unique_ptr<MPointArray> positions = pointArray(input);
    EXPECT_EQ(deformBoundMesh(cache, &p, positions, out, &bound), PARAMETER_OUT_OF_RANGE_ERROR);
    // On refusal the caller keeps its positions, the bindings and the influence count are
    // unchanged, and the rebind flag stays set for a later pass.
    EXPECT_NE(positions, nullptr);
    EXPECT_EQ(cache->bindings, bindings);
    EXPECT_EQ(cache->influenceCount, 1);
    EXPECT_EQ(e.rebindFlags[0], 1);

    // An empty mesh has nothing to deform.
    e.weighAllOn(0, 0);
    const std::vector<C_POINT> none;
    EXPECT_EQ(run(e, none, out, &bound), 0);
    EXPECT_EQ(out.length(), 0u);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(cache->bindings, bindings);
}

TEST_F(DeformerCacheTest, FreeingReleasesEverythingAndEmpties)
{
    const std::vector<C_POINT> input = ringPoints();
    Evaluation e;
    e.addField(&fields.twisted.field, fields.bind.field);
    // The spline belongs to the fixture field, so the no-op deleter keeps the shared pointer from
    // freeing it.
    e.splines[0] = SplinePtr(&fields.twisted.chain.spline, [](C_PIECEWISE_SPLINE*) {});
    e.weighAllOn(0, static_cast<int>(input.size()));
    e.geometryChanged = 1;
    MPointArray out;
    int bound = 0;
    ASSERT_EQ(run(e, input, out, &bound), 0);
    ASSERT_EQ(cache->splines.size(), 1u);
    // Reuse is allowed only for influence 0 with the very spline address it was cached under. A
    // different spline, or index 1, is refused.
    EXPECT_TRUE(deformerMayReuseCachedPositions(cache, 0, &fields.twisted.chain.spline));
    EXPECT_FALSE(deformerMayReuseCachedPositions(cache, 0, &fields.twistedMore.chain.spline));
    EXPECT_FALSE(deformerMayReuseCachedPositions(cache, 1, &fields.twisted.chain.spline));

    // Freeing nulls every array, zeroes the point count, empties the splines and marks the cache
    // invalid. The second call, and TearDown's after it, find nothing to release.
    free_deformer_cache(cache);
    EXPECT_EQ(cache->valid, 0);
    EXPECT_EQ(cache->bindPoints, nullptr);
    EXPECT_EQ(cache->bindings, nullptr);
    EXPECT_EQ(cache->influences, nullptr);
    EXPECT_EQ(cache->positionCache, nullptr);
    EXPECT_EQ(cache->pointCount, 0);
    EXPECT_TRUE(cache->splines.empty());
    free_deformer_cache(cache);  // an empty cache frees nothing twice
}

TEST(DenseWeights, OneRowPerPointWhateverTheVertexIds)
{
    WeightStore* store = WeightStore::create();
    // setWeight takes a vertex id, an influence column and a value. Only vertices 100 and 2 are
    // painted.
    store->setWeight(100, 1, 0.75);
    store->setWeight(100, 0, 0.25);
    store->setWeight(2, 2, 1.0);
    // Three points whose ids lie far past the point count.
    const std::vector<int> ids = {100, 7, 2};
    std::vector<double> table;
    // The table has one row per entry in ids, in that order, each with 3 columns. So vertex 100
    // fills the first row even though its id lies far past the point count.
    buildDenseWeights(table, *store, ids, 3);
    const std::vector<double> expected = {0.25, 0.75, 0.0,  // vertex 100
                                          1.0,  0.0,  0.0,  // vertex 7: never painted
                                          0.0,  0.0,  1.0}; // vertex 2
    EXPECT_EQ(table, expected);

    // An empty id list and a zero column count each leave the table empty.
    buildDenseWeights(table, *store, {}, 3);
    EXPECT_TRUE(table.empty());
    buildDenseWeights(table, *store, ids, 0);
    EXPECT_TRUE(table.empty());
    WeightStore::destroy(store);
}

}  // namespace
