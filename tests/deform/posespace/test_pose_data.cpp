// The pose and pose-space data types: their new values, copies (geometry shared, everything
// else independent) and nothing written to or read from scenes.
#include "deform/posespace/TendrixPoseData.h"
#include "deform/posespace/TendrixPoseSpaceData.h"

#include <host/Session.h>
#include <maya/MArgList.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNurbsCurveData.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies an MDoubleArray into a vector so that EXPECT_EQ can compare and print whole arrays.
std::vector<double> values(const MDoubleArray& array)
{
    std::vector<double> out;
    for (unsigned int i = 0; i < array.length(); ++i) out.push_back(array[i]);
    return out;
}

// Calls the type's own creator and takes ownership, so the object is deleted at scope end. The
// static_cast assumes the creator returns an instance of Data.
template <class Data>
std::unique_ptr<Data> newData()
{
    return std::unique_ptr<Data>(static_cast<Data*>(Data::creator()));
}

// Identity with x translation in row 3, so different tags give different matrices.
MMatrix shifted(double x)
{
    MMatrix m;
    m(3, 0) = x;
    return m;
}

// A pose record whose every field tells it apart by `tag`.
PoseRecord taggedRecord(int tag)
{
    // MString + int appends the decimal, e.g. tag 2 gives "pose2".
    PoseRecord record;
    record.poseName = MString("pose") + tag;
    // Mesh data for the base and curve data for the sculpt, so the two geometry fields differ even
    // in type.
    record.baseGeometry = MFnMeshData().create();
    record.sculptedGeometry = MFnNurbsCurveData().create();
    // tag + 1 values, each 0.5 * tag: tag 0 gives {0}, tag 1 gives {0.5, 0.5}, tag 2 gives {1, 1,
    // 1}.
    record.poseValues = MDoubleArray(static_cast<unsigned int>(tag + 1), 0.5 * tag);
    record.poseFrameInverseMatrix = shifted(tag);
    return record;
}

// Only a session is needed. The data objects are made through their creators, with no plug-in
// registration.
class PoseDataTest : public ::testing::Test {
protected:
    host::Session session_;
};

TEST_F(PoseDataTest, NewValuesHoldTheDefaults)
{
    const auto pose = newData<TendrixPoseData>();
    EXPECT_EQ(pose->poseName, "");
    EXPECT_TRUE(pose->baseGeometry.isNull());
    EXPECT_TRUE(pose->sculptedGeometry.isNull());
    EXPECT_EQ(pose->poseValues.length(), 0u);
    EXPECT_EQ(pose->poseFrameInverseMatrix, MMatrix::identity);
    EXPECT_EQ(pose->typeId(), MTypeId(0x111B86, 3));
    EXPECT_EQ(pose->name(), "TendrixPoseData");

    const auto space = newData<TendrixPoseSpaceData>();
    EXPECT_EQ(space->poseSpaceName, "");
    EXPECT_EQ(space->deltaType, -1);
    EXPECT_EQ(space->falloff, 0.0);
    EXPECT_EQ(space->radialBasisFunction, TendrixPoseSpaceData::kGaussian);
    EXPECT_TRUE(space->poses.empty());
    EXPECT_EQ(space->typeId(), MTypeId(0x111B86, 2));
    EXPECT_EQ(space->name(), "TendrixPoseSpaceData");

    // A record built with no argument has the same defaults as fresh pose data.
    const PoseRecord record;
    EXPECT_EQ(record.poseName, "");
    EXPECT_TRUE(record.baseGeometry.isNull());
    EXPECT_EQ(record.poseValues.length(), 0u);
    EXPECT_EQ(record.poseFrameInverseMatrix, MMatrix::identity);
}

TEST_F(PoseDataTest, PoseCopySharesTheGeometryAndCopiesTheRest)
{
    const PoseRecord tagged = taggedRecord(2);
    auto source = newData<TendrixPoseData>();
    source->poseName = tagged.poseName;
    source->nodeName = "bentPose";
    source->baseGeometry = tagged.baseGeometry;
    source->sculptedGeometry = tagged.sculptedGeometry;
    source->poseValues = tagged.poseValues;
    source->poseFrameInverseMatrix = tagged.poseFrameInverseMatrix;

    auto copy = newData<TendrixPoseData>();
    // copy() fills every field of the target from the source.
    copy->copy(*source);
    EXPECT_EQ(copy->poseName, "pose2");
    EXPECT_EQ(copy->nodeName, "bentPose");
    // MObject equality: the copy refers to the same geometry object rather than a duplicate.
    EXPECT_EQ(copy->baseGeometry, tagged.baseGeometry);
    EXPECT_EQ(copy->sculptedGeometry, tagged.sculptedGeometry);
    EXPECT_EQ(values(copy->poseValues), values(tagged.poseValues));
    EXPECT_EQ(copy->poseFrameInverseMatrix, shifted(2));

    // Values and matrix are the copy's own; the geometry outlives the source.
    source->poseValues[0] = 9.0;
    source->poseFrameInverseMatrix(3, 1) = 4.0;
    source->poseName = "changed";
    // 1.0 is taggedRecord(2)'s value 0.5 * 2, untouched by the 9.0 written to the source.
    EXPECT_EQ(copy->poseValues[0], 1.0);
    EXPECT_EQ(copy->poseFrameInverseMatrix, shifted(2));
    EXPECT_EQ(copy->poseName, "pose2");
    // Destroying the source must leave the shared geometry alive, still typed as mesh data.
    source.reset();
    EXPECT_EQ(copy->baseGeometry.apiType(), MFn::kMeshData);

    // A record made from pose data takes the same fields.
    const PoseRecord record(*copy);
    EXPECT_EQ(record.poseName, "pose2");
    EXPECT_EQ(record.nodeName, "bentPose");
    EXPECT_EQ(record.baseGeometry, tagged.baseGeometry);
    EXPECT_EQ(record.sculptedGeometry, tagged.sculptedGeometry);
    EXPECT_EQ(values(record.poseValues), values(tagged.poseValues));
    EXPECT_EQ(record.poseFrameInverseMatrix, shifted(2));
}

TEST_F(PoseDataTest, PoseSpaceCopyReplacesThePosesInOrder)
{
    auto source = newData<TendrixPoseSpaceData>();
    source->poseSpaceName = "arm";
    source->nodeName = "armSpace";
    source->deltaType = 1;
    source->falloff = 0.25;
    source->radialBasisFunction = TendrixPoseSpaceData::kThinPlateSpline;
    for (int tag = 0; tag < 3; ++tag) source->poses.push_back(taggedRecord(tag));

    auto target = newData<TendrixPoseSpaceData>();
    // Five records that must not survive the copy.
    for (int tag = 10; tag < 15; ++tag) target->poses.push_back(taggedRecord(tag));
    target->copy(*source);

    EXPECT_EQ(target->poseSpaceName, "arm");
    EXPECT_EQ(target->nodeName, "armSpace");
    EXPECT_EQ(target->deltaType, 1);
    EXPECT_EQ(target->falloff, 0.25);
    // kThinPlateSpline is compared with the plain number 3, so the enum value itself is fixed.
    EXPECT_EQ(target->radialBasisFunction, 3);
    ASSERT_EQ(target->poses.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const PoseRecord& got = target->poses[i];
        const PoseRecord& want = source->poses[i];
        EXPECT_EQ(got.poseName, want.poseName) << i;
        EXPECT_EQ(got.baseGeometry, want.baseGeometry) << i;
        EXPECT_EQ(got.sculptedGeometry, want.sculptedGeometry) << i;
        EXPECT_EQ(values(got.poseValues), values(want.poseValues)) << i;
        EXPECT_EQ(got.poseFrameInverseMatrix, want.poseFrameInverseMatrix) << i;
    }

    // Independent values, shared geometry.
    source->poses[1].poseValues[0] = 7.0;
    source->poses[1].poseFrameInverseMatrix(0, 0) = 3.0;
    // poses[1] comes from tag 1, so its values are 0.5 and its matrix is shifted(1).
    EXPECT_EQ(target->poses[1].poseValues[0], 0.5);
    EXPECT_EQ(target->poses[1].poseFrameInverseMatrix, shifted(1));
    EXPECT_EQ(target->poses[1].baseGeometry, source->poses[1].baseGeometry);

    // Onto itself: nothing changes.
    target->copy(*target);
    ASSERT_EQ(target->poses.size(), 3u);
    EXPECT_EQ(target->poses[2].poseName, "pose2");

    // An empty pose space empties the target.
    target->copy(*newData<TendrixPoseSpaceData>());
    EXPECT_TRUE(target->poses.empty());
    EXPECT_EQ(target->deltaType, -1);
}

TEST_F(PoseDataTest, NothingIsWrittenToOrReadFromScenes)
{
    auto pose = newData<TendrixPoseData>();
    pose->poseName = "kept";
    auto space = newData<TendrixPoseSpaceData>();
    space->poses.push_back(taggedRecord(1));
    MPxData* values[] = {pose.get(), space.get()};
    // The same checks run on both data types through their MPxData interface.
    for (MPxData* data : values) {
        std::ostringstream ascii, binary;
        EXPECT_EQ(data->writeASCII(ascii), MS::kSuccess) << data->name();
        EXPECT_EQ(data->writeBinary(binary), MS::kSuccess) << data->name();
        EXPECT_TRUE(ascii.str().empty()) << data->name();
        EXPECT_TRUE(binary.str().empty()) << data->name();
        // The streams hold content, yet nothing may be consumed from them.
        std::istringstream in("1 2 3");
        unsigned int end = 0;
        EXPECT_EQ(data->readASCII(MArgList(), end), MS::kSuccess) << data->name();
        // The length of 5 is passed in, but tellg staying at 0 shows that no byte was read.
        EXPECT_EQ(data->readBinary(in, 5), MS::kSuccess) << data->name();
        EXPECT_EQ(in.tellg(), 0) << data->name();
    }
    // Reading must not reset the fields already set.
    EXPECT_EQ(pose->poseName, "kept");
    EXPECT_EQ(space->poses.size(), 1u);
}

}  // namespace
