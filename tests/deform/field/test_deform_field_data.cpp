/*
 * Checks the data value that carries a deform field and the spline it was built on as shared
 * records. Published builds a spline record and a field on it. Each test hands that field to a
 * value through adoptDeformField, which takes the raw pointer, or through setDeformField, which
 * takes a share of an existing pointer. copy makes a second value hold the same records, and weak
 * pointers show when the last holder lets go. The remaining checks pin the state of a fresh value
 * and show that a value writes and reads nothing.
 */
#include "deform/field/TendrixDeformFieldData.h"

#include "core/spline.h"
#include "core/spline_fixtures.h"
#include "deform/field/DeformFieldBuild.h"

#include <maya/MArgList.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

using fixtures::TestSpline;

// A published pair as the node makes it: a malloc'ed spline record and a field built on it.
struct Published {
    Published()
    {
        TestSpline chain(fixtures::bent_chain_beziers(), fixtures::bent_chain_cvs());
        EXPECT_EQ(chain.code, 0);
        // The record is allocated with malloc and filled by copy_spline, then owned by
        // adoptSpline. The field built next points at this same record, as the later checks on
        // field->spline show.
        auto* record = static_cast<C_PIECEWISE_SPLINE*>(std::malloc(sizeof(C_PIECEWISE_SPLINE)));
        EXPECT_EQ(copy_spline(record, &chain.spline), 0);
        spline = adoptSpline(record);
        // The build returns 0 on success and writes the new field through &field; the later checks
        // find 8 cross sections on it.
        EXPECT_EQ(build_deform_field(&field, record, 0.5, 8, 4, 1, nullptr, nullptr, 20, 0, 4, 4, 1.0, 12.0, 1, 0), 0);
    }
    SplinePtr spline;
    Ostreval_Cylinder* field = nullptr;  // handed over to a data object
};

// Identity matrix with a shift of x along the x axis, so each value's placement can be told apart
// by translation.x alone.
C_AFFINE_TRANSFORMATION shift(double x)
{
    C_AFFINE_TRANSFORMATION t = {{{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {x, 0, 0}};
    return t;
}

std::unique_ptr<TendrixDeformFieldData> newData()
{
    // creator returns a new object; the unique_ptr deletes it at the end of each test.
    auto* data = static_cast<TendrixDeformFieldData*>(TendrixDeformFieldData::creator());
    return std::unique_ptr<TendrixDeformFieldData>(data);
}

TEST(DeformFieldData, NewValueIsInvalidWithTheIdentityPlacement)
{
    const auto data = newData();
    EXPECT_EQ(data->invalid, 1);
    EXPECT_EQ(data->rebuilt, 0);
    EXPECT_EQ(data->field, nullptr);
    EXPECT_EQ(data->spline, nullptr);
    // i % 4 == 0 picks indices 0, 4 and 8, the diagonal of the row-major 3x3 matrix, so the
    // placement must be the identity.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(data->placement.matrix.matrix[i], i % 4 == 0 ? 1.0 : 0.0) << i;
    EXPECT_EQ(data->placement.translation.x, 0.0);
    EXPECT_EQ(data->placement.translation.y, 0.0);
    EXPECT_EQ(data->placement.translation.z, 0.0);
    EXPECT_EQ(data->typeId(), MTypeId(0x111B86, 1));
    EXPECT_EQ(data->name(), "TendrixDeformFieldData");
}

// The sanitizer build checks that the records are freed once and not leaked.
TEST(DeformFieldData, CopiesShareTheRecordsUntilTheLastOneGoes)
{
    Published published;
    ASSERT_NE(published.field, nullptr);
    const Ostreval_Cylinder* record = published.field;
    auto first = newData();
    // The second argument, 7 here, reads back as rebuilt 1, while a 0 reads back as 0 in the next
    // test.
    first->adoptDeformField(published.field, 7, shift(2.0), published.spline);
    EXPECT_EQ(first->rebuilt, 1);
    EXPECT_EQ(first->invalid, 0);
    EXPECT_EQ(first->field.get(), record);
    EXPECT_EQ(first->field->spline, first->spline.get());
    const std::weak_ptr<Ostreval_Cylinder> field = first->field;
    const std::weak_ptr<C_PIECEWISE_SPLINE> spline = first->spline;
    // With the test's own spline share dropped, only data values keep the records alive, so the
    // weak pointers track them alone.
    published.spline.reset();

    auto second = newData();
    second->copy(*first);
    EXPECT_EQ(second->field.get(), record);
    EXPECT_EQ(second->spline.get(), first->spline.get());
    EXPECT_EQ(second->rebuilt, 1);
    EXPECT_EQ(second->invalid, 0);
    EXPECT_EQ(second->placement.translation.x, 2.0);

    // The second value alone keeps both records alive, and its field still points at the shared
    // spline.
    first.reset();
    ASSERT_FALSE(field.expired());
    ASSERT_FALSE(spline.expired());
    EXPECT_EQ(second->field->cross_sections, 8);
    EXPECT_EQ(second->field->spline, second->spline.get());
    EXPECT_GT(get_spline_length(second->field->spline), 0.0);

    second.reset();
    EXPECT_TRUE(field.expired());
    EXPECT_TRUE(spline.expired());
}

TEST(DeformFieldData, RefillingAndInvalidating)
{
    Published a, b;
    auto data = newData();
    data->adoptDeformField(a.field, 0, shift(1.0), a.spline);
    EXPECT_EQ(data->rebuilt, 0);
    const std::weak_ptr<Ostreval_Cylinder> firstField = data->field;
    a.spline.reset();

    // A copy onto a filled value lets go of what it held.
    auto other = newData();
    other->adoptDeformField(b.field, 1, shift(3.0), b.spline);
    data->copy(*other);
    // data's share was the only one left on a's field, because a.spline was reset and the raw
    // pointer was handed over.
    EXPECT_TRUE(firstField.expired());
    EXPECT_EQ(data->placement.translation.x, 3.0);

    // Invalid, but still holding its shares.
    other->markInvalid();
    EXPECT_EQ(other->invalid, 1);
    EXPECT_NE(other->field, nullptr);
    EXPECT_EQ(other->rebuilt, 1);
    EXPECT_EQ(data->invalid, 0);

    // setDeformField takes shares; the caller keeps its own.
    DeformFieldPtr shared = data->field;
    other->setDeformField(shared, 0, shift(5.0), b.spline);
    EXPECT_EQ(other->invalid, 0);
    EXPECT_EQ(other->rebuilt, 0);
    // Three owners: data, other and the local shared. other's new share is of the same field it
    // already held.
    EXPECT_EQ(shared.use_count(), 3);
}

TEST(DeformFieldData, NothingIsWrittenToOrReadFromScenes)
{
    Published published;
    auto data = newData();
    data->adoptDeformField(published.field, 1, shift(0.0), published.spline);
    std::ostringstream ascii, binary;
    EXPECT_EQ(data->writeASCII(ascii), MS::kSuccess);
    EXPECT_EQ(data->writeBinary(binary), MS::kSuccess);
    EXPECT_TRUE(ascii.str().empty());
    EXPECT_TRUE(binary.str().empty());

    auto read = newData();
    std::istringstream in("anything");
    unsigned int end = 0;
    // Both reads succeed without filling the value, which stays invalid with no field.
    EXPECT_EQ(read->readASCII(MArgList(), end), MS::kSuccess);
    EXPECT_EQ(read->readBinary(in, 8), MS::kSuccess);
    EXPECT_EQ(read->invalid, 1);
    EXPECT_EQ(read->field, nullptr);
}

}  // namespace
