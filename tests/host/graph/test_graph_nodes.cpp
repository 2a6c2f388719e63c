/*
 * Defines the node types and plug-in data type used by the graph tests, and the helpers of the
 * GraphTest fixture. Each initialize creates its node's attributes and affects relations. Each
 * compute records the requested plug in computeLog() before acting, and the tests read that log to
 * count and order evaluations. Static counters and vectors are shared by every instance, and SetUp
 * resets them, except Doubler::live. SetUp then opens a host session and registers the data type
 * and the four nodes. TearDown deletes the session and expects no Doubler and no callback to
 * remain.
 */
#include "test_graph_nodes.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>

namespace graphtest {

// All five type ids share one first argument and differ in the second, so each registered type
// gets its own id.
const MTypeId CountedData::id(0x7f003, 1);
int CountedData::created = 0;
int CountedData::copied = 0;
int CountedData::destroyed = 0;

const MTypeId Doubler::id(0x7f003, 2);
// Static attribute handles, filled in by initialize and compared against plugs in compute.
MObject Doubler::input, Doubler::output, Doubler::lazy, Doubler::internalValue;
MObject Doubler::items, Doubler::weight, Doubler::offset, Doubler::sum;
MObject Doubler::values, Doubler::doubled;
MObject Doubler::pair, Doubler::pairA, Doubler::pairB;
std::vector<std::string> Doubler::dependents;
std::vector<std::string> Doubler::internalSets;
int Doubler::live = 0;

const MTypeId DataSource::id(0x7f003, 3);
MObject DataSource::source, DataSource::dataOut;
const MTypeId DataSink::id(0x7f003, 4);
MObject DataSink::dataIn, DataSink::value;

const MTypeId Nested::id(0x7f003, 5);
MObject Nested::count, Nested::lists, Nested::entries, Nested::x;

// Returns the failing status from initialize at the first call that fails, so no later attribute
// is added.
#define CHECK(call)                  \
    do {                             \
        MStatus s_ = (call);         \
        if (!s_) return s_;          \
    } while (0)

MStatus Doubler::initialize()
{
    MFnNumericAttribute n;
    MFnCompoundAttribute c;
    input = n.create("input", "in", MFnNumericData::kDouble, 0.0);
    // These are the hard limits that the tests expect every set to clamp to.
    n.setMin(-100.0);
    n.setMax(100.0);
    CHECK(addAttribute(input));
    output = n.create("output", "out", MFnNumericData::kDouble, 0.0);
    // output is set only by compute: it cannot be written and is not saved.
    n.setWritable(false);
    n.setStorable(false);
    CHECK(addAttribute(output));
    lazy = n.create("lazy", "lz", MFnNumericData::kBoolean, 0.0);
    CHECK(addAttribute(lazy));
    internalValue = n.create("internalValue", "iv", MFnNumericData::kDouble, 1.5);
    // Marked internal, so each set goes through Doubler::setInternalValue.
    n.setInternal(true);
    CHECK(addAttribute(internalValue));

    // Children go in on their own first, as the plug-in's helpers do.
    weight = n.create("weight", "w", MFnNumericData::kDouble, 1.0);
    CHECK(addAttribute(weight));
    offset = n.create("offset", "o", MFnNumericData::kDouble, 0.0);
    CHECK(addAttribute(offset));
    items = c.create("items", "it");
    c.addChild(weight);
    c.addChild(offset);
    // The array flag applies to the compound, so items has sparse elements, each holding weight
    // and offset.
    c.setArray(true);
    CHECK(addAttribute(items));
    sum = n.create("sum", "sm", MFnNumericData::kDouble, 0.0);
    n.setWritable(false);
    CHECK(addAttribute(sum));

    values = n.create("values", "vs", MFnNumericData::kDouble, 0.0);
    n.setArray(true);
    CHECK(addAttribute(values));
    doubled = n.create("doubled", "db", MFnNumericData::kDouble, 0.0);
    n.setArray(true);
    // The builder lets compute replace doubled as a whole array, so indices removed from values
    // also disappear from doubled.
    n.setUsesArrayDataBuilder(true);
    n.setWritable(false);
    CHECK(addAttribute(doubled));

    pairA = n.create("pairA", "pa", MFnNumericData::kDouble, 0.0);
    pairB = n.create("pairB", "pb", MFnNumericData::kDouble, 0.0);
    pair = c.create("pair", "pr");
    c.addChild(pairA);
    c.addChild(pairB);
    // Not writable applies to the compound pair, whose children compute fills.
    c.setWritable(false);
    CHECK(addAttribute(pair));

    CHECK(attributeAffects(input, output));
    // lazy affects output, so changing lazy dirties output even when input is unchanged.
    CHECK(attributeAffects(lazy, output));
    CHECK(attributeAffects(items, sum));
    CHECK(attributeAffects(values, doubled));
    CHECK(attributeAffects(input, pair));
    return MS::kSuccess;
}

MStatus Doubler::compute(const MPlug& plug, MDataBlock& data)
{
    // Logging comes before any branch, so failing and unknown requests are counted too.
    computeLog().push_back(name().str() + "." + plug.partialName(false, false, false, false, true, true).str());
    if (plug == output) {
        double in = data.inputValue(input).asDouble();
        // Returns before writing or calling setClean, so the old value stays and the plug stays
        // dirty.
        if (in < 0.0) return MS::kFailure;
        data.outputValue(output).set(2.0 * in);
        // When lazy is on, the plug is left dirty and every read computes again.
        if (!data.inputValue(lazy).asBool()) data.setClean(plug);
        return MS::kSuccess;
    }
    if (plug == sum) {
        MArrayDataHandle array = data.inputArrayValue(items);
        double total = 0.0;
        // elementCount counts existing elements only, and jumpToArrayElement walks them by
        // physical index.
        for (unsigned int i = 0; i < array.elementCount(); ++i) {
            array.jumpToArrayElement(i);
            MDataHandle element = array.inputValue();
            total += element.child(weight).asDouble() * element.child(offset).asDouble();
        }
        data.outputValue(sum).set(total);
        data.setClean(plug);
        return MS::kSuccess;
    }
    if (plug == doubled) {
        MArrayDataHandle in = data.inputArrayValue(values);
        MArrayDataHandle out = data.outputArrayValue(doubled);
        // The builder is sized to the number of input elements and keeps each element's logical
        // index. Setting it on out replaces the whole array.
        MArrayDataBuilder builder(&data, doubled, in.elementCount());
        for (unsigned int i = 0; i < in.elementCount(); ++i) {
            in.jumpToArrayElement(i);
            builder.addElement(in.elementIndex()).set(2.0 * in.inputValue().asDouble());
        }
        out.set(builder);
        out.setAllClean();
        return MS::kSuccess;
    }
    if (plug == pairA || plug == pairB) {
        double in = data.inputValue(input).asDouble();
        // pairA = input + 1 and pairB = input + 2; only the requested child is written and
        // cleaned.
        data.outputValue(plug).set(plug == pairA ? in + 1.0 : in + 2.0);
        data.setClean(plug);
        return MS::kSuccess;
    }
    // Any other plug is reported as unknown and left as it is.
    return MS::kUnknownParameter;
}

bool Doubler::setInternalValue(const MPlug& plug, const MDataHandle& handle)
{
    // Every call is recorded, before deciding where the value goes.
    internalSets.push_back(plug.partialName().str() + "=" + MString().set(handle.asDouble()).str());
    // Values above 50 stay on the node, and returning true means the plug's stored value stays
    // unchanged; other values go to the base class.
    if (plug == internalValue && handle.asDouble() > 50.0) {
        kept = handle.asDouble();
        return true;
    }
    return MPxNode::setInternalValue(plug, handle);
}

MStatus Doubler::setDependentsDirty(const MPlug& plug, MPlugArray& affected)
{
    // Records the changed plug and each affected plug by name, then defers to the base class for
    // the actual dirtying.
    std::string entry = plug.partialName(false, false, false, false, true, true).str() + " ->";
    for (unsigned int i = 0; i < affected.length(); ++i) {
        entry += " " + affected[i].partialName(false, false, false, false, true, true).str();
    }
    dependents.push_back(entry);
    return MPxNode::setDependentsDirty(plug, affected);
}

MStatus Doubler::preEvaluation(const MDGContext&, const MEvaluationNode& node)
{
    ++preEvaluations;
    // Records whether input is still dirty when pre-evaluation runs.
    inputWasDirty = node.dirtyPlugExists(input);
    return MS::kSuccess;
}

MStatus DataSource::initialize()
{
    MFnNumericAttribute n;
    MFnTypedAttribute t;
    source = n.create("source", "src", MFnNumericData::kDouble, 0.0);
    CHECK(addAttribute(source));
    dataOut = t.create("dataOut", "do", CountedData::id);
    t.setWritable(false);
    CHECK(addAttribute(dataOut));
    // The status of the last step is initialize's result.
    return attributeAffects(source, dataOut);
}

MStatus DataSource::compute(const MPlug& plug, MDataBlock& data)
{
    if (plug != dataOut) return MS::kUnknownParameter;
    computeLog().push_back(name().str() + ".dataOut");
    MFnPluginData fn;
    // Each compute makes a new CountedData through its registered creator, which adds to
    // CountedData::created.
    fn.create(CountedData::id);
    auto* value = static_cast<CountedData*>(fn.data());
    value->value = data.inputValue(source).asDouble();
    // The new value becomes the data on dataOut; connected destinations then get their own copy.
    data.outputValue(dataOut).set(value);
    data.setClean(plug);
    return MS::kSuccess;
}

MStatus DataSink::initialize()
{
    MFnNumericAttribute n;
    MFnTypedAttribute t;
    dataIn = t.create("dataIn", "di", CountedData::id);
    CHECK(addAttribute(dataIn));
    value = n.create("value", "v", MFnNumericData::kDouble, 0.0);
    n.setWritable(false);
    CHECK(addAttribute(value));
    return attributeAffects(dataIn, value);
}

MStatus DataSink::compute(const MPlug& plug, MDataBlock& data)
{
    if (plug != value) return MS::kUnknownParameter;
    computeLog().push_back(name().str() + ".value");
    // seen points to the data on dataIn. It is null while nothing is connected, and then -1 is
    // written.
    seen = data.inputValue(dataIn).asPluginData();
    auto* counted = static_cast<const CountedData*>(seen);
    data.outputValue(value).set(counted ? counted->value : -1.0);
    data.setClean(plug);
    return MS::kSuccess;
}

MStatus Nested::initialize()
{
    MFnNumericAttribute n;
    MFnCompoundAttribute c;
    count = n.create("count", "c", MFnNumericData::kInt, 0.0);
    CHECK(addAttribute(count));
    x = n.create("x", "x", MFnNumericData::kDouble, 0.0);
    n.setWritable(false);
    CHECK(addAttribute(x));
    entries = c.create("entries", "e");
    c.addChild(x);
    c.setArray(true);
    // Both nested arrays use builders, so compute can rebuild each level as a whole.
    c.setUsesArrayDataBuilder(true);
    c.setWritable(false);
    CHECK(addAttribute(entries));
    lists = c.create("lists", "l");
    c.addChild(entries);
    c.setArray(true);
    c.setUsesArrayDataBuilder(true);
    c.setWritable(false);
    CHECK(addAttribute(lists));
    return attributeAffects(count, lists);
}

MStatus Nested::compute(const MPlug& plug, MDataBlock& data)
{
    computeLog().push_back(name().str() + "." + plug.partialName(false, false, false, false, true, true).str());
    int n = data.inputValue(count).asInt();
    MArrayDataHandle outer = data.outputArrayValue(lists);
    // The outer builder is sized to count. List i gets entries 0..i with x = 10*i + j, so i = 2, j
    // = 1 gives 21; with count 0 the array ends up empty.
    MArrayDataBuilder outerBuilder(&data, lists, static_cast<unsigned int>(n));
    for (int i = 0; i < n; ++i) {
        MDataHandle list = outerBuilder.addElement(static_cast<unsigned int>(i));
        // Each list's inner array gets its own builder from the child handle, and that builder is
        // set back before moving on.
        MArrayDataHandle inner(list.child(entries));
        MArrayDataBuilder innerBuilder = inner.builder();
        for (int j = 0; j <= i; ++j) {
            MDataHandle entry = innerBuilder.addElement(static_cast<unsigned int>(j));
            entry.child(x).set(10.0 * i + j);
        }
        inner.set(innerBuilder);
        inner.setAllClean();
    }
    outer.set(outerBuilder);
    outer.setAllClean();
    // Every list is rebuilt whatever plug was requested, and the requested plug is then marked
    // clean.
    data.setClean(plug);
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------

void GraphTest::SetUp()
{
    // Host message echo stays off during a test and is turned back on in TearDown.
    host::setEchoMessages(false);
    session_ = new host::Session();
    computeLog().clear();
    Doubler::dependents.clear();
    Doubler::internalSets.clear();
    // Doubler::live is not reset here, since TearDown expects it to be zero after every test.
    CountedData::created = CountedData::copied = CountedData::destroyed = 0;
    MFnPlugin plugin(host::pluginObject("graphtest"));
    // The data type is registered before the node types whose initialize creates typed attributes
    // with its id.
    ASSERT_EQ(plugin.registerData("CountedData", CountedData::id, CountedData::creator), MS::kSuccess);
    ASSERT_EQ(plugin.registerNode("Doubler", Doubler::id, Doubler::creator, Doubler::initialize), MS::kSuccess);
    ASSERT_EQ(plugin.registerNode("DataSource", DataSource::id, DataSource::creator, DataSource::initialize),
              MS::kSuccess);
    ASSERT_EQ(plugin.registerNode("DataSink", DataSink::id, DataSink::creator, DataSink::initialize), MS::kSuccess);
    ASSERT_EQ(plugin.registerNode("Nested", Nested::id, Nested::creator, Nested::initialize), MS::kSuccess);
}

void GraphTest::TearDown()
{
    delete session_;
    session_ = nullptr;
    EXPECT_EQ(Doubler::live, 0);
    EXPECT_EQ(host::liveCallbackCount(), 0u);
    host::setEchoMessages(true);
}

MObject GraphTest::create(const char* type, const char* name)
{
    MStatus status;
    MFnDependencyNode fn;
    // With a null name the host chooses the node's name.
    MObject node = name ? fn.create(type, name, &status) : fn.create(type, &status);
    EXPECT_EQ(status, MS::kSuccess) << type;
    return node;
}

MPlug GraphTest::plug(const MObject& node, const char* attribute)
{
    MStatus status;
    // A failed lookup is reported but does not stop the test; the caller still gets the plug.
    MPlug p = MFnDependencyNode(node).findPlug(attribute, true, &status);
    EXPECT_EQ(status, MS::kSuccess) << attribute;
    return p;
}

std::string GraphTest::run(const std::string& command, MStatus* status)
{
    host::CommandResult result;
    MStatus s = host::runCommand(command, &result);
    // status is optional. The returned text is the command's result, which the tests expect to be
    // empty for commands that succeed.
    if (status) *status = s;
    return result.text();
}

}  // namespace graphtest
