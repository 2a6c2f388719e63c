// Host object handles and type ids.
#include <host/Object.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>
#include <maya/MTypeId.h>

#include <gtest/gtest.h>

namespace {

// Reports a type fixed at construction and a validity the test can flip through the public flag,
// so MObject and MObjectHandle can be exercised without a scene.
class Thing : public host::ObjectImpl {
public:
    explicit Thing(MFn::Type type) : type_(type) {}
    MFn::Type apiType() const override { return type_; }
    bool isValid() const override { return valid; }
    bool valid = true;

private:
    MFn::Type type_;
};

// Each case pairs a concrete type with a type asked through hasFn; the answer is true only when
// the asked type lies on the concrete type's chain, e.g. a plug-in transform is a transform, DAG
// node and dependency node but not a shape.
TEST(Object, KindsAnswerForTheirWholeChain)
{
    struct Case {
        MFn::Type type;
        MFn::Type asked;
        bool has;
    };
    const Case cases[] = {
        {MFn::kPluginTransformNode, MFn::kPluginTransformNode, true},
        {MFn::kPluginTransformNode, MFn::kTransform, true},
        {MFn::kPluginTransformNode, MFn::kDagNode, true},
        {MFn::kPluginTransformNode, MFn::kDependencyNode, true},
        {MFn::kPluginTransformNode, MFn::kShape, false},
        {MFn::kPluginLocatorNode, MFn::kShape, true},
        {MFn::kPluginDeformerNode, MFn::kGeometryFilt, true},
        {MFn::kPluginDeformerNode, MFn::kDagNode, false},
        {MFn::kPluginConstraintNode, MFn::kTransform, true},
        {MFn::kMesh, MFn::kDagNode, true},
        {MFn::kMeshData, MFn::kGeometryData, true},
        {MFn::kMeshData, MFn::kPluginData, false},
        {MFn::kPluginData, MFn::kData, true},
        {MFn::kTypedAttribute, MFn::kAttribute, true},
        {MFn::kTypedAttribute, MFn::kDependencyNode, false},
        {MFn::kMeshVertComponent, MFn::kComponent, true},
        {MFn::kLatticeComponent, MFn::kSingleIndexedComponent, false},
    };
    for (const Case& c : cases) {
        // A fresh Thing per case: apiType must echo the constructed type exactly, while hasFn also
        // answers for its ancestors.
        MObject object(std::make_shared<Thing>(c.type));
        EXPECT_EQ(object.apiType(), c.type);
        EXPECT_EQ(object.hasFn(c.asked), c.has) << MFn::typeName(c.type) << " as " << MFn::typeName(c.asked);
    }
}

TEST(Object, NullAndEquality)
{
    MObject null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null, MObject::kNullObj);
    EXPECT_EQ(null.apiType(), MFn::kInvalid);
    EXPECT_FALSE(null.hasFn(MFn::kBase));
    EXPECT_STREQ(null.apiTypeStr(), "kInvalid");

    auto impl = std::make_shared<Thing>(MFn::kMesh);
    // a and b wrap one impl and compare equal, c wraps another impl of the same type and compares
    // unequal, so a matching type alone does not make two objects equal.
    MObject a(impl), b(impl), c(std::make_shared<Thing>(MFn::kMesh));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, MObject::kNullObj);
}

TEST(Object, HandlesWatchWithoutOwning)
{
    auto impl = std::make_shared<Thing>(MFn::kDependencyNode);
    MObjectHandle handle;
    unsigned int hash;
    {
        // The MObject lives only in this scope; after it closes, impl is the only owner left,
        // which lets the test show that the handle holds no reference.
        MObject object(impl);
        handle = object;
        // The hash is recorded while the object is alive because it must stay the same after the
        // impl is destroyed.
        hash = handle.hashCode();
        EXPECT_TRUE(handle.isAlive() && handle.isValid());
        EXPECT_EQ(handle.object(), object);
        EXPECT_TRUE(handle == object);
        EXPECT_EQ(MObjectHandle(object).hashCode(), hash);
        EXPECT_NE(MObjectHandle(MObject(std::make_shared<Thing>(MFn::kDependencyNode))), handle);
    }
    impl->valid = false;  // removed from the scene, still held
    EXPECT_TRUE(handle.isAlive());
    EXPECT_FALSE(handle.isValid());
    // Dropping the last owner destroys the Thing; the handle must then report dead, invalid and a
    // null object, yet keep its hash.
    impl.reset();
    EXPECT_FALSE(handle.isAlive());
    EXPECT_FALSE(handle.isValid());
    EXPECT_TRUE(handle.object().isNull());
    EXPECT_EQ(handle.hashCode(), hash);

    MObjectHandle null(MObject::kNullObj);
    EXPECT_FALSE(null.isAlive() || null.isValid());
    EXPECT_TRUE(null.isNull());
}

TEST(Object, TypeIdsPackPrefixAndId)
{
    struct Case {
        MTypeId id;
        unsigned int packed;
    };
    const Case cases[] = {
        {MTypeId(0x111B88, 5), 0x111B8805u},
        {MTypeId(0x111B92, 16), 0x111B9210u},
        {MTypeId(0x111B88, 0x105), 0x111B8805u},  // only the low 8 bits of the id count
        {MTypeId(0x12345678u), 0x12345678u},
        {MTypeId(), 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.id.id(), c.packed);
    EXPECT_EQ(MTypeId(0x111B88, 3), MTypeId(0x111B8803u));
    EXPECT_NE(MTypeId(0x111B88, 3), MTypeId(0x111B88, 2));
}

}  // namespace
