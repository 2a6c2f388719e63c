#pragma once
// Small node and data types, built only for the graph tests, and the fixture that
// registers them in a session.
#include <host/Scene.h>
#include <host/Session.h>
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEvaluationNode.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace graphtest {

// A value that counts how it is made: by its creator, and by copies.
class CountedData : public MPxData {
public:
    static const MTypeId id;
    static int created;
    static int copied;
    static int destroyed;
    static void* creator()
    {
        ++created;
        return new CountedData();
    }
    ~CountedData() override { ++destroyed; }
    void copy(const MPxData& other) override
    {
        ++copied;
        value = static_cast<const CountedData&>(other).value;
    }
    MTypeId typeId() const override { return id; }
    MString name() const override { return "CountedData"; }
    double value = 0.0;
};

// Every compute is logged by node name and the requested plug ("name.plug").
inline std::vector<std::string>& computeLog()
{
    static std::vector<std::string> log;
    return log;
}

inline int computesOf(const std::string& entry)
{
    int n = 0;
    for (const auto& e : computeLog()) n += e == entry ? 1 : 0;
    return n;
}

// output = 2 * input (input limited to [-100, 100]); a negative input fails the compute
// without writing; `lazy` leaves the output dirty after computing. `items` is a sparse
// compound array whose weighted offsets add up in `sum`; `values` doubled element by element
// in `doubled` (written through a builder); `pair` has two children computed one at a time.
// `internalValue` is internal: values above 50 are kept by the node itself.
class Doubler : public MPxNode {
public:
    static const MTypeId id;
    static MObject input, output, lazy, internalValue;
    static MObject items, weight, offset, sum;
    static MObject values, doubled;
    static MObject pair, pairA, pairB;
    static std::vector<std::string> dependents;  // plugs given to setDependentsDirty
    static std::vector<std::string> internalSets;
    static int live;

    Doubler() { ++live; }
    ~Doubler() override { --live; }
    static void* creator() { return new Doubler(); }
    static MStatus initialize();
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& node) override;
    SchedulingType schedulingType() const override { return kParallel; }

    double kept = 0.0;  // internal values the node keeps
    int preEvaluations = 0;
    bool inputWasDirty = false;
};

// dataOut = a new CountedData holding `source`.
class DataSource : public MPxNode {
public:
    static const MTypeId id;
    static MObject source, dataOut;
    static void* creator() { return new DataSource(); }
    static MStatus initialize();
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
};

// value = the CountedData on dataIn, or -1 without data; `seen` = the data object read.
class DataSink : public MPxNode {
public:
    static const MTypeId id;
    static MObject dataIn, value;
    static void* creator() { return new DataSink(); }
    static MStatus initialize();
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    const MPxData* seen = nullptr;
};

// lists[i].entries[j].x = 10 i + j for i < count and j <= i: nested arrays written through
// nested builders, the way the plug-in writes its per-bone outputs.
class Nested : public MPxNode {
public:
    static const MTypeId id;
    static MObject count, lists, entries, x;
    static void* creator() { return new Nested(); }
    static MStatus initialize();
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
};

// Starts a session and registers the test types through a plug-in object.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MObject create(const char* type, const char* name = nullptr);
    MPlug plug(const MObject& node, const char* attribute);
    static MPxNode* user(const MObject& node) { return MFnDependencyNode(node).userNode(); }
    static std::string run(const std::string& command, MStatus* status = nullptr);

    host::Session* session_ = nullptr;
};

}  // namespace graphtest
