// The rig transforms' attributes: names, flags, defaults and the limits that keep values in
// range.
#include "test_rig_fixture.h"

#include <maya/MFnAttribute.h>

#include <limits>
#include <string>

TEST_F(RigTest, RigTransformAttributesKeepTheirNamesDefaultsAndLimits)
{
    // Flags: "k" keyable input, "n" non-keyable input, "c" non-keyable input in the channel box,
    // "ci" the same kept internal, "o" output.
    constexpr double kNoSet = std::numeric_limits<double>::quiet_NaN();
    // Each row names a node type and one attribute by both names, with its flags and default;
    // `set` and `stored` test the limits. For example, joint `radius` set to 0.0 reads back 0.001,
    // so 0.001 is its floor. `overrideBlend` set to 2.0 reads 1.0 and set to -1.0 reads 0.0, so it
    // stays within 0 to 1.
    struct Case {
        const MString& type;
        const char* longName;
        const char* shortName;
        std::string flags;
        double defaultValue;
        // A NaN here makes the loop skip the default check and the set; `stored` is then not read.
        double set;     // a value to set, or kNoSet
        double stored;  // what the plug then holds
    };
    // Types differ where the rows show it. Bone CV `radius` keeps 0.0 and turns -1.0 into 0.0,
    // while joint `radius` lifts 0.0 to 0.001. `radialSamples` lifts 1 to 4.
    // `deformFieldSubdivisions` lifts 0 to 1 and keeps 1000.
    const Case cases[] = {
        {TendrixJoint::typeName, "radius", "rd", "k", 0.5, 0.0, 0.001},
        {TendrixJoint::typeName, "twist", "tw", "k", 0.0, -7.0, -7.0},
        {TendrixJoint::typeName, "bulge", "blg", "k", 1.0, -2.0, -2.0},
        {TendrixJoint::typeName, "overrideBlend", "ob", "k", 0.0, 2.0, 1.0},
        {TendrixJoint::typeName, "overrideBlend", "ob", "k", 0.0, -1.0, 0.0},
        {TendrixJoint::typeName, "overrideRotationX", "orx", "k", 0.0, 9.0, 9.0},
        {TendrixJoint::typeName, "overrideRotationZ", "orz", "k", 0.0, kNoSet, 0.0},
        {TendrixJoint::typeName, "inheritTwist", "itw", "c", 0.0, 1.0, 1.0},
        {TendrixBone::typeName, "stretch", "st", "k", 1.0, 0.0, 0.001},
        {TendrixBone::typeName, "length", "l", "c", 1.0, -1.0, 0.001},
        {TendrixBone::typeName, "boneAxis", "ba", "ci", 0.0, 4.0, 4.0},
        {TendrixBone::typeName, "nextJointOrientY", "njoy", "c", 0.0, 2.0, 2.0},
        {TendrixBone::typeName, "overrideBlend", "ob", "k", 0.0, 5.0, 1.0},
        {TendrixBone::typeName, "overrideStretch", "ost", "k", 1.0, 0.0, 0.001},
        {TendrixBone::typeName, "stretchOut", "sto", "o", 1.0, kNoSet, 0.0},
        {TendrixBone::typeName, "unstretchedMatrix", "ustm", "o", 0.0, kNoSet, 0.0},
        {TendrixBoneCVSocket::typeName, "boneAxis", "ba", "n", 0.0, 5.0, 5.0},
        {TendrixBoneCVSocket::typeName, "boneStretch", "bs", "n", 1.0, -5.0, -5.0},
        {TendrixBoneCVSocket::typeName, "restPositionY", "repy", "c", 0.0, -3.0, -3.0},
        {TendrixJointSocket::typeName, "boneAxis", "ba", "c", 0.0, 3.0, 3.0},
        {TendrixJointSocket::typeName, "spread", "spd", "k", 20.0, -1.0, 0.0},
        {TendrixJointSocket::typeName, "radius", "rad", "k", 1.0, 0.0, 0.001},
        {TendrixJointSocket::typeName, "longitudinalDensityFactor", "ldf", "c", 1.0, 0.0, 0.1},
        {TendrixJointSocket::typeName, "radialSamples", "rsa", "c", 8.0, 1.0, 4.0},
        {TendrixJointSocket::typeName, "volumeGain", "vg", "k", 40.0, -1.0, 0.0},
        {TendrixJointSocket::typeName, "volumeGainSpread", "vgs", "k", 4.0, -1.0, 0.0},
        {TendrixJointSocket::typeName, "deformFieldSubdivisions", "dfsd", "c", 1.0, 0.0, 1.0},
        {TendrixJointSocket::typeName, "deformFieldSubdivisions", "dfsd", "c", 1.0, 1000.0, 1000.0},
        {TendrixJointSocket::typeName, "twistInterpolationType", "twit", "c", 0.0, 1.0, 1.0},
        {TendrixBoneCV::typeName, "radius", "rd", "k", 0.3, 0.0, 0.0},
        {TendrixBoneCV::typeName, "radius", "rd", "k", 0.3, -1.0, 0.0},
        {TendrixBoneCV::typeName, "twist", "tw", "k", 0.0, 2.0, 2.0},
        {TendrixBoneCV::typeName, "bulge", "blg", "k", 1.0, 0.5, 0.5},
        {TendrixBoneCV::typeName, "cvSocket", "cvs", "n", 0.0, kNoSet, 0.0},
        {TendrixBoneCV::typeName, "useTransformTwist", "utt", "c", 0.0, 1.0, 1.0},
    };
    // Each row makes a fresh node called "n" and deletes it at the end. The name is then free
    // again, and a repeated attribute starts from its default.
    for (const Case& k : cases) {
        const std::string where = std::string(k.type.asChar()) + "." + k.longName;
        MObject node = create(k.type, "n");
        const MPlug byLong = plug(node, k.longName);
        const MPlug byShort = plug(node, k.shortName);
        // The plug found by the long name must be the attribute found by the short name, so the
        // two names cannot point at different attributes.
        EXPECT_TRUE(byLong == byShort.attribute()) << where;

        MFnAttribute fn(byLong.attribute());
        // Flags are matched one character at a time, so "ci" sets both 'c' and 'i'. "n" matches
        // none of 'k', 'c' or 'i', so it expects none of them to be set.
        auto has = [&k](char flag) { return k.flags.find(flag) != std::string::npos; };
        EXPECT_EQ(fn.isKeyable(), has('k')) << where;
        EXPECT_EQ(fn.isChannelBoxFlagSet(), has('c')) << where;
        EXPECT_EQ(fn.isInternal(), has('i')) << where;
        // Output rows ("o") must not be both storable and writable; every other row must be both.
        EXPECT_EQ(fn.isStorable() && fn.isWritable(), !has('o')) << where;
        EXPECT_TRUE(fn.isReadable() && fn.isConnectable()) << where;

        // The test uses `isnan` because NaN never compares equal to itself, so a check with `==
        // kNoSet` would never be true.
        if (!std::isnan(k.set)) {
            // The default is read before the set, on a fresh node.
            EXPECT_EQ(byLong.asDouble(), k.defaultValue) << where;
            setAttr(std::string("n.") + k.longName, {k.set});
            EXPECT_NEAR(byLong.asDouble(), k.stored, 1e-12) << where;
        }
        run("delete n");
    }
}

TEST_F(RigTest, RigTransformsDeclareTheirKindOfTransform)
{
    // The type ids are stored in scene files.
    struct Case {
        const MString& type;
        MTypeId id;
        bool treatAsTransform;
    };
    // Joint and bone return false from `treatAsTransform`; the three socket and CV types return
    // true.
    const Case cases[] = {
        {TendrixJoint::typeName, MTypeId(0x111B60, 1), false},
        {TendrixBone::typeName, MTypeId(0x111B65, 1), false},
        {TendrixBoneCVSocket::typeName, MTypeId(0x111B6B, 1), true},
        {TendrixJointSocket::typeName, MTypeId(0x111B83, 1), true},
        {TendrixBoneCV::typeName, MTypeId(0x111B71, 1), true},
    };
    // The two matrix classes have ids of their own, and these must stay fixed as well.
    EXPECT_EQ(TendrixJointMatrix::id, MTypeId(0x111B61, 1));
    EXPECT_EQ(TendrixBoneMatrix::id, MTypeId(0x111B66, 1));
    for (const Case& k : cases) {
        MObject node = create(k.type, "n");
        auto* transform = user<MPxTransform>(node);
        // A null result means the node is not backed by a plugin transform, and the remaining
        // checks would dereference it.
        ASSERT_NE(transform, nullptr) << k.type.asChar();
        EXPECT_EQ(transform->treatAsTransform(), k.treatAsTransform) << k.type.asChar();
        // Every rig transform type must allow parallel evaluation.
        EXPECT_EQ(transform->schedulingType(), MPxNode::kParallel) << k.type.asChar();
        EXPECT_EQ(transform->typeId(), k.id) << k.type.asChar();
        run("delete n");
    }
}
