// The clip asset: its time range and motion queries, its life with users and legacy states,
// its serialized form through every reader, the compressed rotation curves, the muscle
// constant's stored form and the checks that keep a corrupt one from being sampled, and
// the events a time step fires.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/animator/Animator.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/AnimatorController.h"
#include "animation/legacy/AnimationState.h"
#include "animation/runtime/GenericBindingNames.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace
{
using kinetor::animation::ClipMuscleConstant;
// Used as the time of an event that must not stretch a clip's range and, copied bit for bit, as a
// word in the hand-built streams further down.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Owns one clip for the length of a scope. The destructor also runs when a failed ASSERT returns
// early from a test, so the clip doesn't outlive it. Tests that destroy the clip themselves hold a
// raw pointer instead, because a handle would destroy it a second time.
struct ClipHandle
{
    ClipHandle() : clip(ProduceAnimationObject<AnimationClip>()) {}
    ~ClipHandle()
    {
        if (clip != nullptr)
            DestroySingleObject(clip);
    }
    AnimationClip* operator->() const { return clip; }
    AnimationClip* clip;
};

// Serializes the clip through its object view. A failed write is reported with EXPECT, so the test
// goes on with whatever bytes there are. Bytes that will be read with a tree need the same flags
// here as in TreeOf, since the flags can change which fields exist.
std::vector<uint8_t> Write(AnimationClip& clip, uint32_t flags = 0)
{
    AnimationObjectView<AnimationClip> view(&clip);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteToBytes(view, bytes, flags));
    return bytes;
}

// Describes the layout that Write produces for the same clip and flags. It returns a separate
// tree, so a test can lower a node's m_Version and have current bytes read as if they were an
// older version.
TypeTree TreeOf(AnimationClip& clip, uint32_t flags = 0)
{
    AnimationObjectView<AnimationClip> view(&clip);
    TypeTree tree;
    GenerateTypeTree(view, tree, flags);
    return tree;
}

// Every key holds the identity rotation with zero slopes, so only the path and the key times tell
// curves apart. Tests that need a real rotation overwrite single keys afterwards.
QuaternionCurve RotationCurve(const char* path, std::vector<float> times)
{
    QuaternionCurve curve;
    curve.path.assign(path);
    for (float t : times)
        curve.curve.m_Curve.push_back(KeyframeTpl<Quaternionf>(t, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    return curve;
}

// Takes the keyframe type from the record itself, so one helper serves float, position, scale and
// euler curves. Keys get a value-initialized value and are appended in the order given, without
// sorting; callers pass rising times.
template<class Curve>
void AddKeys(Curve& record, std::initializer_list<float> times)
{
    for (float t : times)
        record.curve.m_Curve.push_back(typename std::remove_reference_t<decltype(record.curve)>::KeyframeType(t, {}));
}

// Gives the clip a constant and sets the two times from which its length follows. The size decides
// whether GetMuscleClip hands it out: with 0 it exists but only GetMuscleClipRaw returns it, while
// the default makes it usable.
ClipMuscleConstant* AddConstant(AnimationClip& clip, float start, float stop, uint32_t size = 4096)
{
    ClipMuscleConstant* constant = clip.CreateMuscleClip(size);
    constant->m_StartTime = start;
    constant->m_StopTime = stop;
    return constant;
}

// Returns the first node of that name in tree order, at whatever depth, so a name used by several
// records yields the earliest one. SIZE_MAX means the tree doesn't have the name, which the tests
// use to show that a field was not declared.
size_t NodeIndex(const TypeTree& tree, const char* name)
{
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
        if (strcmp(tree.GetString(tree.m_Nodes[i].m_NameStrOffset), name) == 0)
            return i;
    return SIZE_MAX;
}

// Older stored forms.
struct OldClip
{
    // Borrowed, not owned: the wrapper writes this clip's current fields and can add
    // "m_AnimationType" behind them. When withType is false, type is ignored and the field is
    // missing from both the tree and the bytes.
    AnimationClip* clip;
    bool withType;
    int32_t type;
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        clip->Transfer(transfer);
        if (withType)
            transfer.Transfer(type, "m_AnimationType");
    }
};
// A binding that stores its class as a "classID" type reference instead of a plain typeID. It
// serves only for writing and tree generation: Transfer works on local copies, so reading into it
// would leave classID unchanged.
struct OldBinding
{
    int32_t classID;
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t zero = 0;
        transfer.Transfer(zero, "path");
        transfer.Transfer(zero, "attribute");
        // The wrapper makes the ID travel as a serialized class type, the form that the converting
        // read has to turn into a typeID.
        SerializedClassType type{classID};
        transfer.Transfer(type, "classID");
    }
};

// Clip data that consists of one flag under its former name. The type string is that of the real
// clip, so the data can be read into one.
struct OldSettings
{
    bool compression = true;
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(compression, "m_UseCompression");
        // Pads the stream after the one-byte flag, so the data ends on an aligned position.
        transfer.Align();
    }
};

// The two rotation fields of written data, found by name.
struct RotationFieldsProbe
{
    dynamic_array<QuaternionCurve> rotations{kMemTest};
    dynamic_array<CompressedAnimationCurve> compressed{kMemTest};
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Asks for just these two names. It has to be read with the clip's own type tree, which
        // lets the converting reader pass over the fields in front of and between them; a
        // byte-for-byte read would take the clip's name for curves.
        TransferAlignedArray(transfer, rotations, "m_RotationCurves", kMetaHideInEditor);
        TransferAlignedArray(transfer, compressed, "m_CompressedRotationCurves", kMetaHideInEditor);
    }
};
} // namespace

// Each row fills a new clip, awakens it and compares the range. The second half shows when the
// range is worked out: before the first awake it is 0 to 0 whatever the clip holds, and afterwards
// it stays as it is until the next awake.
TEST(AnimationClip, TimeRangeTable)
{
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*fill)(AnimationClip&);
        float start, stop;
    };
    // An awakened clip with no content reports 0 to 1, which differs from the 0 to 0 of one that
    // was never awakened.
    const Case cases[] = {
        {"empty", [](AnimationClip&) {}, 0, 1},
        {"legacy ignores the constant",
         [](AnimationClip& c) {
             // The constant spans -2 to 9, wider than the keys on both sides, so any use of it for
             // a legacy clip would show in the result.
             c.SetLegacy(true);
             AddConstant(c, -2, 9);
             c.GetFloatCurves().emplace_back();
             AddKeys(c.GetFloatCurves().back(), {0.5f, 3});
         },
         0.5f, 3},
        {"non-legacy unites constant and keys",
         [](AnimationClip& c) {
             // Each side supplies one end: the start is min(-2, 0.5) = -2 and the stop is max(1,
             // 3) = 3.
             AddConstant(c, -2, 1);
             c.GetPositionCurves().emplace_back();
             AddKeys(c.GetPositionCurves().back(), {0.5f, 3});
         },
         -2, 3},
        {"object curve holds one frame",
         [](AnimationClip& c) {
             // The last object key is held for one sample. At 30 samples a second the stop is 2 +
             // 1/30, about 2.033, while the start stays at the first key, 1.
             c.SetSampleRate(30);
             c.GetPPtrCurves().emplace_back();
             c.GetPPtrCurves().back().curve.push_back(PPtrKeyframe{1.0f, {}});
             c.GetPPtrCurves().back().curve.push_back(PPtrKeyframe{2.0f, {}});
         },
         1, 2.0f + 1.0f / 30},
        {"event extends",
         [](AnimationClip& c) {
             // Keys end at 3 and the event lies at 5, so the event alone sets the stop.
             c.GetScaleCurves().emplace_back();
             AddKeys(c.GetScaleCurves().back(), {0, 3});
             c.GetEvents().emplace_back().time = 5;
         },
         0, 5},
        {"infinite event ignored",
         [](AnimationClip& c) {
             // If this event counted, the stop would become infinite instead of staying at the
             // last key, 3.
             c.GetEulerCurves().emplace_back();
             AddKeys(c.GetEulerCurves().back(), {0, 3});
             c.GetEvents().emplace_back().time = kInf;
         },
         0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipHandle clip;
        c.fill(*clip.clip);
        // Must follow the fill, because the range reflects what the clip holds when it is
        // awakened.
        clip->AwakeAfterLoad(kDidLoadFromDisk);
        const std::pair<float, float> range = clip->GetTimeRange();
        EXPECT_FLOAT_EQ(range.first, c.start);
        EXPECT_FLOAT_EQ(range.second, c.stop);
    }

    ClipHandle fresh;
    fresh->GetEvents().emplace_back().time = 5;
    EXPECT_EQ(fresh->GetTimeRange(), std::make_pair(0.0f, 0.0f)) << "never awakened";
    fresh->AwakeAfterLoad(kDidLoadFromDisk);
    // A lone event gives a range of zero length at its own time. The start is 5 and not 0, so the
    // union doesn't begin from a zero it would then keep.
    EXPECT_EQ(fresh->GetTimeRange(), std::make_pair(5.0f, 5.0f));
    // Adding content doesn't refresh the range by itself: 7 is left out until another awake.
    fresh->GetEvents().emplace_back().time = 7;
    EXPECT_EQ(fresh->GetTimeRange(), std::make_pair(5.0f, 5.0f)) << "reused until the next awake";
}

// Duration, speed and loop time are answered from a constant of any size, and with zero or false
// when there is none. GetMuscleClip and HasMuscleClip are stricter and also want a size other than
// 0.
TEST(AnimationClip, MotionQueriesAnswerFromAnyConstantButOnlyASizedOneIsUsable)
{
    ClipHandle clip;
    EXPECT_EQ(clip->GetMotionDuration(), 0.0f);
    EXPECT_FALSE(clip->GetLoopTime());
    ClipMuscleConstant* constant = AddConstant(*clip.clip, 1, 4, 0);
    // The speed vector has length sqrt(3*3 + 4*4) = 5 and the angular speed is 2, which gives the
    // corrected speed of 10 below. The duration is 4 - 1 = 3.
    constant->m_AverageSpeed = kinetor::math::float3{3, 0, 4, 0};
    constant->m_AverageAngularSpeed = 2;
    constant->m_LoopTime = true;
    EXPECT_FLOAT_EQ(clip->GetMotionDuration(), 3);
    EXPECT_FLOAT_EQ(clip->GetTurnCorrectedSpeed(), 10);
    EXPECT_TRUE(clip->GetLoopTime());
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_FALSE(clip->HasMuscleClip());
    // A non-zero size is all that is added here, and it is enough for GetMuscleClip to answer.
    clip->CreateMuscleClip(64);
    EXPECT_NE(clip->GetMuscleClip(), nullptr);

    // Seen as a motion, a single clip collects just itself, by instance ID.
    const dynamic_array<int32_t> clips = clip->CollectAnimationClips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], clip->GetInstanceID());
}

// Muscle curves: from the constant's index array when one is held, else from the names of
// the float curves the animator drives (past the 14 root and motion values).
TEST(AnimationClip, HasMuscleCurvesTable)
{
    // Has to run before the names are read: the table takes entries 13 and 14 from the list.
    kinetor::animation::InitializeGenericBindingNames();
    const dynamic_array<core::string>& names = kinetor::animation::GetGenericBindingNames();
    ASSERT_GT(names.size(), 15u);
    // Entries 0 to 13 are the root and motion values, so 14 is the first muscle and 13 the last
    // name that must not count. These are copies that live to the end of the test, because the
    // rows keep their c_str() pointers.
    const core::string firstMuscle = names[14];
    const core::string lastRoot = names[13];
    struct Case
    {
        const char* what;
        int constantIndex;         // index array entry set, -1 none, -2 no constant
        const char* attribute;     // null: no float curve
        bool animatorCurve;
        bool expected;
    };
    // The row with -1 settles precedence: the clip has a constant with no index set and also an
    // animator curve that names a muscle, and the answer is false. A constant that is present ends
    // the search, and curve names are not looked at.
    const Case cases[] = {
        {"nothing", -2, nullptr, false, false},
        {"constant with a muscle index", 14, nullptr, false, true},
        {"constant with the last muscle index", kClipIndexArraySize - 1, nullptr, false, true},
        {"constant with a root index only", 13, nullptr, false, false},
        {"constant wins over a muscle curve name", -1, firstMuscle.c_str(), true, false},
        {"animator curve naming a muscle", -2, firstMuscle.c_str(), true, true},
        {"animator curve naming a root value", -2, lastRoot.c_str(), true, false},
        {"muscle name on another class", -2, firstMuscle.c_str(), false, false},
        {"unknown name", -2, "m_Speed", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipHandle clip;
        if (c.constantIndex != -2)
        {
            ClipMuscleConstant* constant = AddConstant(*clip.clip, 0, 1);
            // Index entries start at -1, meaning unused, so storing 0 marks the slot as driven by
            // curve 0. For -1 in the table the constant exists with every slot unused; for -2
            // there is no constant.
            if (c.constantIndex >= 0)
                constant->m_IndexArray[c.constantIndex] = 0;
        }
        if (c.attribute != nullptr)
        {
            FloatCurve& curve = clip->GetFloatCurves().emplace_back();
            curve.attribute = c.attribute;
            // AnimationClip serves here as a class other than Animator, to show that a muscle name
            // alone is not enough.
            curve.classID = c.animatorCurve ? TypeOf<Animator>() : TypeOf<AnimationClip>();
        }
        EXPECT_EQ(clip->HasMuscleCurves(), c.expected);
    }
}

// A link has two ends, one in the user's list and one in the clip's. Destroying the user must take
// away the clip's end as well, or the clip would later notify an object that is gone.
TEST(AnimationClip, LinkUserLinksBothWays)
{
    ClipHandle clip;
    TestControllerUser* user = ProduceAnimationObject<TestControllerUser>();
    Motion& motion = *clip.clip;
    motion.LinkUser(user->m_Controllers);
    EXPECT_EQ(user->m_Controllers.size(), 1u);
    ASSERT_EQ(clip->GetUsers().size(), 1u);
    // The node at the far end of the link is the user's BackReferenceList, which leads back to the
    // object that owns it.
    EXPECT_EQ(static_cast<BackReferenceList*>(clip->GetUsers()[0].other)->GetOwner(), user);
    DestroySingleObject(user);
    EXPECT_EQ(clip->GetUsers().size(), 0u);
}

// Builds the chain clip, controller, user, so that what reaches the user shows what the controller
// passed on. The user adds one entry to m_LinkedWhenNotified for each notification, and the
// expected count grows from 0 to 3 through rename, awake and deletion.
TEST(AnimationClip, RenamingAndDeletionReachUsersAndLegacyStates)
{
    AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
    clip->SetName("Run");
    AnimatorController* controller = ProduceAnimationObject<AnimatorController>();
    TestControllerUser* user = ProduceAnimationObject<TestControllerUser>();
    AnimationClipVector clips(kMemTest);
    AnimationClipReference r;
    r.SetInstanceID(clip->GetInstanceID());
    clips.push_back(r);
    controller->SetAnimationClips(clips);
    // Makes the controller a user of its clips. The next line makes the test object a user of the
    // controller, which completes the chain.
    controller->LinkClipUsers();
    BackReferenceList::Link(user->m_Controllers, controller->GetUsers());

    clip->SetName("Run");
    EXPECT_TRUE(user->m_LinkedWhenNotified.empty()) << "same name sends nothing";
    clip->SetName("Walk");
    EXPECT_EQ(user->m_LinkedWhenNotified.size(), 1u);

    // Static because the callback is a plain function pointer and its lambda can't capture. It is
    // cleared since a static keeps its content when the test runs again in the same process.
    static std::vector<std::pair<AnimationClip*, size_t>> calls;
    calls.clear();
    AnimationClip::SetUsersChangedCallback([](AnimationClip* c, ClipStateUserNode& head) {
        size_t n = 0;
        // The state users form a ring closed by the head, which is not a state itself. The walk
        // ends on coming back to the head, so an empty ring counts 0.
        for (ClipStateUserNode* node = head.next; node != &head; node = node->next)
            ++n;
        calls.emplace_back(c, n);
    });
    ClipStateUserNode state;
    // Inserting before the head of a ring puts the node at its end.
    state.InsertBefore(clip->GetStateUsers());
    // An awake does two things here: it calls the hook with the clip and its one state, and it
    // sends the users a notification, the second after the rename.
    clip->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(clip, size_t(1)));
    EXPECT_EQ(user->m_LinkedWhenNotified.size(), 2u);

    DestroySingleObject(clip);
    // The legacy module's hook goes back, for the tests of its states that follow.
    AnimationClip::SetUsersChangedCallback(&AnimationState::OnClipUsersChanged);
    ASSERT_EQ(calls.size(), 2u);
    // On deletion the hook gets a null clip, yet the ring still holds the state, so the hook can
    // reach each state and let go of the clip.
    EXPECT_EQ(calls[1], std::make_pair(static_cast<AnimationClip*>(nullptr), size_t(1)));
    // The test never unlinks the node, so the deletion did. Otherwise this local node would still
    // point into a destroyed clip.
    EXPECT_FALSE(state.IsInList());
    // "OnDidDeleteMotion" passed on while the controller was still linked to the clip.
    EXPECT_EQ(user->m_LinkedWhenNotified.size(), 3u);
    EXPECT_EQ(controller->GetClipLinks().size(), 0u);
    DestroySingleObject(user);
    DestroySingleObject(controller);
}

// Fills the clip with references whose IDs all differ, so that a lost or swapped one is noticed.
// The same clip then goes through the conformance checks, the reference remapper and a byte-exact
// read.
TEST(AnimationClip, SerializedFormRoundTripsThroughEveryReader)
{
    ClipHandle clip;
    clip->SetName("Jump");
    clip->SetSampleRate(30);
    clip->SetWrapMode(2);
    clip->GetRotationCurves().push_back(RotationCurve("a/b", {0, 0.5f, 1}));
    clip->GetPositionCurves().emplace_back();
    AddKeys(clip->GetPositionCurves().back(), {0, 2});
    FloatCurve& f = clip->GetFloatCurves().emplace_back();
    f.attribute.assign("m_Alpha");
    // A curve without a class must come back without one; the null is checked after the read.
    f.classID = nullptr;
    f.script.SetInstanceID(77);
    AddKeys(f, {0, 1});
    PPtrCurve& p = clip->GetPPtrCurves().emplace_back();
    p.curve.push_back(PPtrKeyframe{0, {}});
    p.curve.back().value.SetInstanceID(41);
    p.curve.push_back(PPtrKeyframe{1, {}});
    p.curve.back().value.SetInstanceID(42);
    p.script.SetInstanceID(43);
    // No class is registered under this ID. The clip still has to keep the number, so the read
    // yields a placeholder type that carries it.
    p.classID = TypeOfClassID(123456);
    AnimationEvent& e = clip->GetEvents().emplace_back();
    e.time = 0.5f;
    e.functionName.assign("Step");
    e.objectReferenceParameter.SetInstanceID(44);
    GenericBinding binding;
    binding.typeID = 4;
    binding.attribute = 2;
    binding.script.SetInstanceID(45);
    clip->GetBindingConstant().genericBindings.push_back(binding);
    clip->GetBindingConstant().pptrCurveMapping.emplace_back().SetInstanceID(46);
    {
        AnimationObjectView<AnimationClip> view(clip.clip);
        ExpectTransferConformance(view);
    }
    // The references in remapper order: keys before their curve's script.
    conformance::RecordingFunctor visit;
    AnimationObjectView<AnimationClip> view(clip.clip);
    RemapReferences(view, visit, false, 0);
    // The order follows the stored fields: the float curve's script 77, the object keys 41 and 42
    // and then their script 43, the binding's script 45, the object mapping 46 and, since events
    // are stored last, the event's object 44.
    EXPECT_EQ(visit.m_IDs, (std::vector<int32_t>{77, 41, 42, 43, 45, 46, 44}));

    const std::vector<uint8_t> bytes = Write(*clip.clip);
    ClipHandle read;
    ASSERT_TRUE(ReadObjectBytesExactly(*read.clip, bytes));
    EXPECT_EQ(read->GetFloatCurves()[0].classID, nullptr);
    ASSERT_NE(read->GetPPtrCurves()[0].classID, nullptr);
    EXPECT_EQ(read->GetPPtrCurves()[0].classID->persistentTypeID, 123456) << "placeholder for an unregistered ID";
    // Writing the copy again and comparing bytes covers all stored fields at once, including those
    // not compared one by one.
    EXPECT_EQ(Write(*read.clip), bytes);

    // Uncompressed: the compressed field is present and empty (count 0 right after field 5).
    const TypeTree tree = TreeOf(*clip.clip);
    EXPECT_NE(NodeIndex(tree, "m_CompressedRotationCurves"), SIZE_MAX);
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 6);
}

// Pins the order, names and flags of the clip's direct fields. Data read without a tree depends on
// this order, so inserting or moving a field changes the format. The flag checks use positions in
// the expected list and shift along with it.
TEST(AnimationClip, TypeTreeFieldsInOrder)
{
    ClipHandle clip;
    const TypeTree tree = TreeOf(*clip.clip);
    EXPECT_STREQ(tree.GetString(tree.m_Nodes[0].m_TypeStrOffset), "AnimationClip");
    std::vector<std::string> fields;
    std::vector<uint32_t> flags;
    for (const TypeTreeNode& node : tree.m_Nodes)
    {
        // Level 0 is the clip itself and level 1 its fields; deeper nodes belong to nested
        // records.
        if (node.m_Level != 1)
            continue;
        fields.push_back(tree.GetString(node.m_NameStrOffset));
        // The bit about aligned children is masked out, so the checks see the flags set on the
        // field itself.
        flags.push_back(node.m_MetaFlag & ~uint32_t(kMetaAnyChildAligns));
    }
    const std::vector<std::string> expected = {"m_Name", "m_Legacy", "m_Compressed", "m_UseHighQualityCurve", "m_RotationCurves",
                                               "m_CompressedRotationCurves", "m_EulerCurves", "m_PositionCurves", "m_ScaleCurves",
                                               "m_FloatCurves", "m_PPtrCurves", "m_SampleRate", "m_WrapMode", "m_Bounds",
                                               "m_MuscleClipSize", "m_MuscleClip", "m_ClipBindingConstant", "m_Events"};
    ASSERT_EQ(fields, expected);
    EXPECT_EQ(flags[1], 0u);
    EXPECT_EQ(flags[2], 0x10u);
    // The alignment flag sits on m_UseHighQualityCurve, the last of the three settings in front of
    // the curves, so padding follows once behind them and not after each.
    EXPECT_EQ(flags[3], 0x10u | kMetaAlignAfter);
    // Positions 4 to 10 are the curve arrays, from m_RotationCurves to m_PPtrCurves. Position 17,
    // checked after the loop, is m_Events.
    for (size_t i = 4; i <= 10; ++i)
        EXPECT_EQ(flags[i] & kMetaHideInEditor, 1u) << fields[i];
    EXPECT_EQ(flags[17] & kMetaHideInEditor, 1u);
    // In memory the class is a type pointer, but it is stored as a four-byte value under the type
    // name "Type*".
    EXPECT_STREQ(tree.GetString(tree.m_Nodes[NodeIndex(tree, "classID")].m_TypeStrOffset), "Type*");
    EXPECT_EQ(tree.m_Nodes[NodeIndex(tree, "classID")].m_ByteSize, 4);
}

// Compression loses precision, so this test states how much: times are cut to hundredths, rotation
// components stay within 0.004 and slopes within 0.02. Both readers have to reach the same result.
TEST(AnimationClip, CompressedRotationsRoundTripWithinTheirPrecision)
{
    ClipHandle clip;
    clip->SetCompressed(true);
    QuaternionCurve curve = RotationCurve("root", {0, 0.5f, 1.237f});
    // A unit quaternion, as 4 * 0.25 = 1, with one negative component so that a lost sign would be
    // seen.
    curve.curve.m_Curve[1].value = Quaternionf(0.5f, 0.5f, -0.5f, 0.5f);
    curve.curve.m_Curve[1].inSlope = Quaternionf(1, 0, 0, 0);
    curve.curve.m_Curve[1].outSlope = Quaternionf(1, 0, 0, 0);
    clip->GetRotationCurves().push_back(curve);
    const std::vector<uint8_t> bytes = Write(*clip.clip);
    // Compression works on the side: the live clip still has 1.237 after the write, not the
    // shortened time.
    EXPECT_EQ(clip->GetRotationCurves()[0].curve.m_Curve[2].time, 1.237f) << "writing changes nothing";

    for (bool converting : {false, true})
    {
        ClipHandle read;
        if (converting)
            ASSERT_TRUE(ReadObjectConverting(*read.clip, TreeOf(*clip.clip), bytes));
        else
            ASSERT_TRUE(ReadObjectBytesExactly(*read.clip, bytes));
        ASSERT_EQ(read->GetRotationCurves().size(), 1u);
        const auto& keys = read->GetRotationCurves()[0].curve.m_Curve;
        ASSERT_EQ(keys.size(), 3u);
        // 1.237 becomes 1.23. Rounding to the nearest hundredth would give 1.24, so the time is
        // truncated.
        EXPECT_FLOAT_EQ(keys[2].time, 1.23f);
        EXPECT_NEAR(keys[1].value.x, 0.5f, 0.004f);
        EXPECT_NEAR(keys[1].value.z, -0.5f, 0.004f);
        EXPECT_NEAR(keys[1].inSlope.x, 1, 0.02f);
        EXPECT_EQ(read->GetRotationCurves()[0].path, core::string("root"));
    }

    // With the option bit the compressed field is neither declared nor written.
    const TypeTree tree = TreeOf(*clip.clip, kTransferUnusedAssetCollection);
    EXPECT_EQ(NodeIndex(tree, "m_CompressedRotationCurves"), SIZE_MAX);
    // The clip is the same, so leaving out the compressed field is what makes the output shorter.
    EXPECT_LT(Write(*clip.clip, kTransferUnusedAssetCollection).size(), bytes.size());
}

TEST(AnimationClip, ACompressedClipReadFromDataWithoutTheCompressedFieldKeepsItsRotations)
{
    // Data written with the option bit has no compressed field; a plain converting read of
    // it finds the field absent and keeps the rotation curves the clip already holds.
    ClipHandle source;
    // The flag itself is still stored under the option bit. The reader therefore learns that the
    // clip is compressed but finds no compressed curves.
    source->SetCompressed(true);
    source->GetRotationCurves().push_back(RotationCurve("ignored", {0, 1}));
    const TypeTree tree = TreeOf(*source.clip, kTransferUnusedAssetCollection);
    const std::vector<uint8_t> bytes = Write(*source.clip, kTransferUnusedAssetCollection);

    ClipHandle read;
    // Path and key count both differ from the source, "held" with 3 keys against "ignored" with 2,
    // so the checks can tell whose curves survived.
    read->GetRotationCurves().push_back(RotationCurve("held", {0, 0.25f, 2}));
    ASSERT_TRUE(ReadObjectConverting(*read.clip, tree, bytes));
    // The flag was taken from the data while the rotations stayed, so the plain rotation field in
    // the same data did not replace them either.
    EXPECT_TRUE(read->GetCompressed());
    ASSERT_EQ(read->GetRotationCurves().size(), 1u);
    EXPECT_EQ(read->GetRotationCurves()[0].path, core::string("held"));
    EXPECT_EQ(read->GetRotationCurves()[0].curve.m_Curve.size(), 3u);

    // The same read of data that holds the field rebuilds the curves from it.
    ClipHandle rebuilt;
    rebuilt->GetRotationCurves().push_back(RotationCurve("held", {0, 0.25f, 2}));
    ASSERT_TRUE(ReadObjectConverting(*rebuilt.clip, TreeOf(*source.clip), Write(*source.clip)));
    ASSERT_EQ(rebuilt->GetRotationCurves().size(), 1u);
    EXPECT_EQ(rebuilt->GetRotationCurves()[0].path, core::string("ignored"));
}

// Both fields are present in the data, but only one has content: with two curves the counts are 2
// and 0 uncompressed, 0 and 2 compressed. Filling both would store the rotations twice.
TEST(AnimationClip, ExactlyOneRotationFieldCarriesTheCurves)
{
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        ClipHandle clip;
        clip->SetCompressed(compressed);
        clip->GetRotationCurves().push_back(RotationCurve("a", {0, 1}));
        clip->GetRotationCurves().push_back(RotationCurve("b", {0, 2}));
        RotationFieldsProbe probe;
        ASSERT_TRUE(ReadFromBytesConverting(probe, TreeOf(*clip.clip), Write(*clip.clip)));
        EXPECT_EQ(probe.rotations.size(), compressed ? 0u : 2u);
        EXPECT_EQ(probe.compressed.size(), compressed ? 2u : 0u);
    }
}

TEST(CompressedRotationCurve, TheClipWarnsOnceOfNegativeTimesAndReadsThemBackShifted)
{
    // Negative times come back shifted; the clip logs once, as a plain message.
    ClipHandle clip;
    clip->SetName("Neg");
    // The earliest key is at -0.5, so the whole curve moves by +0.5 and comes back as 0, 0.5 and
    // 1.5. The spacing between keys is kept.
    clip->GetRotationCurves().push_back(RotationCurve("", {-0.5f, 0, 1}));
    // A second curve with a negative key. Two curves qualify for the message, and the count below
    // must still be 1.
    clip->GetRotationCurves().push_back(RotationCurve("", {-1, 0}));
    LogCapture log;
    dynamic_array<CompressedAnimationCurve> compressed(kMemTest);
    clip->CompressRotationCurves(compressed);
    EXPECT_EQ(log.Count("Animation Clip Neg contains negative time keys. This may cause your animation to look wrong, as "
                        "negative time keys are not supported in compressed animation clips!"),
              1u);
    EXPECT_EQ(log.Levels(), std::vector<int>{3});
    // Replaces the clip's rotation curves with the unpacked ones, so index 0 below is the first
    // curve after its round trip.
    clip->DecompressRotationCurves(compressed);
    const auto& keys = clip->GetRotationCurves()[0].curve.m_Curve;
    EXPECT_FLOAT_EQ(keys[0].time, 0);
    EXPECT_FLOAT_EQ(keys[1].time, 0.5f);
    EXPECT_FLOAT_EQ(keys[2].time, 1.5f);

}

// The source clip is never set to legacy, so a true result comes from the conversion. Version 4
// also renames the attribute, and version 5 keeps the name.
TEST(AnimationClip, OlderVersionsConvert)
{
    kinetor::animation::InitializeGenericBindingNames();
    struct Case
    {
        int version;
        bool withType;
        int32_t animationType;
        bool legacy;
        const char* attribute;
    };
    // In version 5 the stored type decides: type 2 gives a non-legacy clip, and without a type the
    // clip becomes legacy. The version 6 row carries a type too, but the clip stays non-legacy as
    // its own flag says. The 0 in rows without a type is never written.
    const Case cases[] = {
        {4, false, 0, true, "RootQ.w"},
        {5, true, 2, false, "MotionQ.w"},
        {5, false, 0, true, "MotionQ.w"},
        {6, true, 1, false, "MotionQ.w"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        ClipHandle clip;
        FloatCurve& f = clip->GetFloatCurves().emplace_back();
        f.attribute.assign("MotionQ.w");
        f.classID = TypeOfClassID(95);
        OldClip old{clip.clip, c.withType, c.animationType};

        TypeTree tree;
        GenerateTypeTree(old, tree);
        // Only the version number is changed. The tree was generated from the same wrapper as the
        // bytes, so it still describes them correctly, and the number alone selects the
        // conversion.
        tree.m_Nodes[0].m_Version = int16_t(c.version);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(old, bytes));
        ClipHandle read;
        ASSERT_TRUE(ReadObjectConverting(*read.clip, tree, bytes));
        EXPECT_EQ(read->IsLegacy(), c.legacy);
        EXPECT_EQ(read->GetFloatCurves()[0].attribute, core::string(c.attribute));
    }
}

// Checks what is stored when the clip has no constant, how the type tree describes it, and fixed
// byte positions in a constant written on its own.
TEST(ClipMuscleConstant, StoredFormTable)
{
    // Written without a constant: the defaults.
    ClipHandle clip;
    const std::vector<uint8_t> bytes = Write(*clip.clip);
    ClipHandle read;
    ASSERT_TRUE(ReadObjectBytesExactly(*read.clip, bytes));
    const ClipMuscleConstant* constant = read->GetMuscleClipRaw();
    // The written defaults turn into a real constant on reading, but its size is 0, so only the
    // raw getter returns it.
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(read->GetMuscleClip(), nullptr) << "size 0";
    EXPECT_EQ(constant->m_StopTime, 1);
    // The defaults are neutral transforms, with w = 1 in the rotation and a scale of 1, and not
    // all zeros.
    EXPECT_EQ(constant->m_StartX.q.w, 1);
    EXPECT_EQ(constant->m_DeltaPose.m_RootX.s.x, 1);
    for (int32_t index : constant->m_IndexArray)
        EXPECT_EQ(index, -1);
    EXPECT_TRUE(constant->m_StartAtOrigin && constant->m_KeepOriginalPositionY && !constant->m_LoopTime);

    // Type tree: versions, float3/float4 flags, staticvector capacities written as counts.
    const TypeTree tree = TreeOf(*clip.clip);
    const size_t root = NodeIndex(tree, "m_MuscleClip");
    ASSERT_NE(root, SIZE_MAX);
    EXPECT_EQ(tree.m_Nodes[root].m_Version, 3);
    EXPECT_EQ(tree.m_Nodes[NodeIndex(tree, "m_DeltaPose")].m_Version, 2);
    EXPECT_NE(tree.m_Nodes[NodeIndex(tree, "m_AverageSpeed")].m_MetaFlag & kMetaVectorValue, 0u);
    EXPECT_NE(tree.m_Nodes[NodeIndex(tree, "m_LookAtWeight")].m_MetaFlag & kMetaVectorValue, 0u);
    // The writer gives every fixed-capacity array its capacity as count: the goals at byte
    // 68 of the constant, the left hand's DoFs at 368, the index array at 1320.
    kinetor::memory::ChainedAllocator allocator(4096, kMemTest);
    ClipMuscleConstant fresh;
    std::vector<uint8_t> constantBytes;
    ASSERT_TRUE(WriteToBytes(fresh, constantBytes, 0, static_cast<kinetor::memory::Allocator*>(&allocator)));
    // Copies four bytes out instead of casting the pointer, because a byte vector's content may
    // not be read through an int32_t pointer.
    auto word = [&](size_t at) {
        int32_t v = 0;
        memcpy(&v, &constantBytes[at], 4);
        return v;
    };
    ASSERT_GT(constantBytes.size(), 1324u);
    EXPECT_EQ(word(68), 4);
    EXPECT_EQ(word(368), 20);
    EXPECT_EQ(word(1320), 200);
    // The first entry follows its count directly, 1320 + 4 = 1324, and holds the default -1.
    EXPECT_EQ(word(1324), -1);

    // Binding curve counts.
    GenericBinding b;
    // How many curves a binding takes depends on type and attribute: type 4 takes four with
    // attribute 2 and three with attribute 4, while type 114 takes one with that same attribute 4.
    // The corruption checks rely on the last case.
    b.typeID = 4;
    b.attribute = 2;
    EXPECT_EQ(kinetor::animation::GetBindingCurveCount(b), 4u);
    b.attribute = 4;
    EXPECT_EQ(kinetor::animation::GetBindingCurveCount(b), 3u);
    b.typeID = 114;
    EXPECT_EQ(kinetor::animation::GetBindingCurveCount(b), 1u);
}

TEST(ClipMuscleConstant, OlderVersionsUpgrade)
{
    // Version 2 index array: entries 48..196 move up by three.
    ClipHandle clip;
    ClipMuscleConstant* constant = AddConstant(*clip.clip, 0, 1);
    // Writes 0 to 148 into the block that moves, so each value tells its distance from the old
    // slot 48.
    for (int i = 48; i <= 196; ++i)
        constant->m_IndexArray[i] = i - 48;
    // Marks an entry behind the moving block. The upgrade writes over it, since slot 197 receives
    // what was in 194.
    constant->m_IndexArray[197] = 7;
    // Enough constant curves for every index.
    kinetor::memory::ChainedAllocator scratch(4096, kMemTest);
    // The highest index in use is 148, and 200 constant curves cover it. With too few curves the
    // constant would count as corrupt.
    kinetor::animation::Clip* inner = NewBlobRecord<kinetor::animation::Clip>(&scratch);
    inner->m_ConstantClip.data.Set(static_cast<float*>(scratch.Allocate(200 * 4, 4)));
    inner->m_ConstantClip.dataSize = 200;
    constant->m_Clip.Set(inner);
    TypeTree tree = TreeOf(*clip.clip);
    // The bytes keep the current layout; only the version in the tree makes the reader move the
    // entries.
    tree.m_Nodes[NodeIndex(tree, "m_MuscleClip")].m_Version = 2;
    ClipHandle read;
    ASSERT_TRUE(ReadObjectConverting(*read.clip, tree, Write(*clip.clip)));
    ASSERT_NE(read->GetMuscleClipRaw(), nullptr);
    const int32_t* index = read->GetMuscleClipRaw()->m_IndexArray;
    // Slots 48 to 50 keep their old values 0, 1 and 2. The old slot 48 is now also at 51 with
    // value 0, and the old 196 ends at 199 with 148.
    EXPECT_EQ(index[48], 0);
    EXPECT_EQ(index[50], 2);
    EXPECT_EQ(index[51], 0);
    EXPECT_EQ(index[199], 148);

    // Version 1: the loop time follows the loop blend.
    {
        ClipHandle looping;
        // Only the loop blend is set and the loop time is stored as false, so the true result
        // below comes from the upgrade.
        AddConstant(*looping.clip, 0, 1)->m_LoopBlend = true;
        TypeTree v1 = TreeOf(*looping.clip);
        v1.m_Nodes[NodeIndex(v1, "m_MuscleClip")].m_Version = 1;
        ClipHandle upgraded;
        ASSERT_TRUE(ReadObjectConverting(*upgraded.clip, v1, Write(*looping.clip)));
        EXPECT_TRUE(upgraded->GetLoopTime());
    }

    // Version 1 binding: "classID" -1 gives typeID -1, a known ID its class, an ID no class
    // registers the placeholder type of that ID.
    for (int32_t id : {-1, 4, 777})
    {
        OldBinding old{id};
        TypeTree bindingTree;
        GenerateTypeTree(old, bindingTree);
        std::vector<uint8_t> data;
        ASSERT_TRUE(WriteToBytes(old, data));
        GenericBinding binding;
        // A value that none of the inputs uses, so a read that leaves typeID untouched fails the
        // comparison.
        binding.typeID = 99;
        ASSERT_TRUE(ReadFromBytesConverting(binding, bindingTree, data));
        EXPECT_EQ(binding.typeID, id);
    }
}

// Each row damages one encoding of an otherwise ordinary clip. Reading it must log the message and
// leave GetMuscleClip null through both readers, since sampling such data could read past its
// arrays.
TEST(ClipMuscleConstant, CorruptEncodingsAreNotKeptForSampling)
{
    kinetor::memory::ChainedAllocator scratch(4096, kMemTest);
    struct Case
    {
        const char* what;
        // Gets the empty inner clip to damage and the allocator for the arrays that it points to,
        // which have to stay alive until the clip is written.
        void (*breakIt)(kinetor::animation::Clip&, kinetor::memory::Allocator&);
    };
    const Case cases[] = {
        {"streamed key outside the curves",
         [](kinetor::animation::Clip& c, kinetor::memory::Allocator& a) {
             uint32_t* d = static_cast<uint32_t*>(a.Allocate(9 * 4, 4));
             const float inf = kInf;
             uint32_t infBits;
             memcpy(&infBits, &inf, 4);
             // Differs from the valid stream at the end of this test in the third word alone, 3 in
             // place of 0, while curveCount is 1.
             const uint32_t w[9] = {0, 1, 3, 0, 0, 0, 0, infBits, 0};
             memcpy(d, w, sizeof(w));
             c.m_StreamedClip.data.Set(d);
             c.m_StreamedClip.dataSize = 9;
             c.m_StreamedClip.curveCount = 1;
         }},
        {"stream without a final frame",
         [](kinetor::animation::Clip& c, kinetor::memory::Allocator& a) {
             uint32_t* d = static_cast<uint32_t*>(a.Allocate(7 * 4, 4));
             // The valid stream without its last two words, so no frame with an infinite time
             // closes it.
             const uint32_t w[7] = {0, 1, 0, 0, 0, 0, 0};
             memcpy(d, w, sizeof(w));
             c.m_StreamedClip.data.Set(d);
             c.m_StreamedClip.dataSize = 7;
             c.m_StreamedClip.curveCount = 1;
         }},
        {"dense samples short",
         [](kinetor::animation::Clip& c, kinetor::memory::Allocator& a) {
             // Three frames of two curves need 3 * 2 = 6 samples, and the array holds 5.
             c.m_DenseClip.m_FrameCount = 3;
             c.m_DenseClip.m_CurveCount = 2;
             c.m_DenseClip.m_SampleArray.Set(static_cast<float*>(a.Allocate(5 * 4, 4)));
             c.m_DenseClip.m_SampleArraySize = 5;
         }},
        {"dense curves without frames",
         [](kinetor::animation::Clip& c, kinetor::memory::Allocator&) { c.m_DenseClip.m_CurveCount = 1; }},
        {"constants short of the bindings", [](kinetor::animation::Clip&, kinetor::memory::Allocator&) {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipHandle clip;
        clip->SetName("Broken");
        ClipMuscleConstant* constant = AddConstant(*clip.clip, 0, 1);
        kinetor::animation::Clip* inner = NewBlobRecord<kinetor::animation::Clip>(&scratch);
        c.breakIt(*inner, scratch);
        constant->m_Clip.Set(inner);
        GenericBinding binding;
        // This binding takes one curve. It is what makes the last row fail: the inner clip is left
        // empty there and offers 0 curves for the 1 that is needed.
        binding.typeID = 114;
        clip->GetBindingConstant().genericBindings.push_back(binding);
        const std::vector<uint8_t> bytes = Write(*clip.clip);
        for (bool converting : {false, true})
        {
            ClipHandle read;
            LogCapture log;
            if (converting)
                ReadObjectConverting(*read.clip, TreeOf(*clip.clip), bytes);
            else
                ReadObjectBytesExactly(*read.clip, bytes);
            // The return value of the read is not checked; what counts is the message, which names
            // the clip, and the null below.
            EXPECT_TRUE(log.Contains("AnimationClip 'Broken' has corrupt muscle clip data and cannot be sampled"));
            EXPECT_EQ(read->GetMuscleClip(), nullptr);
        }
    }

    // A valid one (one streamed curve ending with an infinite frame, one constant) stays.
    ClipHandle clip;
    ClipMuscleConstant* constant = AddConstant(*clip.clip, 0, 1);
    kinetor::animation::Clip* inner = NewBlobRecord<kinetor::animation::Clip>(&scratch);
    uint32_t infBits;
    // Copies the float's bits, since the stream mixes integers and floats in one array of 32-bit
    // words.
    memcpy(&infBits, &kInf, 4);
    uint32_t* d = static_cast<uint32_t*>(scratch.Allocate(9 * 4, 4));
    const uint32_t w[9] = {0, 1, 0, 0, 0, 0, 0, infBits, 0};
    memcpy(d, w, sizeof(w));
    inner->m_StreamedClip.data.Set(d);
    inner->m_StreamedClip.dataSize = 9;
    inner->m_StreamedClip.curveCount = 1;
    float* k = static_cast<float*>(scratch.Allocate(4, 4));
    *k = 2;
    inner->m_ConstantClip.data.Set(k);
    inner->m_ConstantClip.dataSize = 1;
    constant->m_Clip.Set(inner);
    // With one streamed and one constant curve the valid indices are 0 and 1, so this is the
    // highest that passes.
    constant->m_IndexArray[7] = 1;
    GenericBinding binding;
    binding.typeID = 114;
    // Added twice because the two bindings, at one curve each, have to be covered by the clip's
    // two curves.
    clip->GetBindingConstant().genericBindings.push_back(binding);
    clip->GetBindingConstant().genericBindings.push_back(binding);
    ClipHandle read;
    ASSERT_TRUE(ReadObjectBytesExactly(*read.clip, Write(*clip.clip)));
    ASSERT_NE(read->GetMuscleClip(), nullptr);
    EXPECT_EQ(kinetor::animation::GetClipCurveCount(*read->GetMuscleClip()), 2u);
}

// The stored size is only a hint. It must survive the round trip, but the reader must not reserve
// that much memory, or a few bytes of data could ask for almost 4 GiB.
TEST(ClipMuscleConstant, AHugeSizeHintReservesNoMoreThanTheData)
{
    ClipHandle clip;
    AddConstant(*clip.clip, 0, 1, 0xFFFFFFF0u);
    const std::vector<uint8_t> bytes = Write(*clip.clip);
    ClipHandle read;
    ASSERT_TRUE(ReadObjectBytesExactly(*read.clip, bytes));
    EXPECT_EQ(read->GetMuscleClipSize(), 0xFFFFFFF0u);
    size_t reserved = 0;
    // Adds up the capacity of all blocks, which is what was reserved and not just what is in use.
    for (const auto* block = read->GetClipAllocator().GetHead(); block != nullptr; block = block->next)
        reserved += block->capacity;
    // The bound leaves room for two blocks of 4096 bytes on top of the data.
    EXPECT_LT(reserved, bytes.size() + 2 * 4096);
    EXPECT_NE(read->GetMuscleClip(), nullptr);
}

namespace
{
// Global because the dispatch hook is a plain function pointer with no place for test state. It is
// cleared before each firing.
std::vector<float> gFired;
// Records the event's own time within the clip, so an event that fires in several passes appears
// several times with the same value.
void RecordEvent(AnimationEvent& event, Object*, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo*) { gFired.push_back(event.time); }
} // namespace

TEST(AnimationClip, FireClipEventsTable)
{
    AnimationEventDispatchFunction engineDispatch = nullptr;
    // One step from `from` to `to` on a clip that runs from 0 to `length`, with the event times
    // expected in firing order.
    struct Case
    {
        const char* what;
        std::vector<float> events;
        float length;
        bool loop;
        float from, to, speed;
        bool wrapStart;
        std::vector<float> fired;
    };
    // The start of a step is excluded and its end included, in both directions: 0.8 down to 0.3
    // fires 0.5 and 0.3 but not 0.8. Going from 0.9 to 2.1 at length 1, pass 0 fires 0.95, pass 1
    // fires 0, 0.05 and 0.95 (at 1.0, 1.05 and 1.95), and pass 2 fires 0.05 at 2.05. The event at
    // 0 of that last pass fires only with wrapStart.
    const Case cases[] = {
        {"forward, upper bound inclusive", {0.5f, 1.0f, 1.2f}, 2, false, 0.9f, 1.1f, 1, false, {1.0f}},
        {"forward, lower bound exclusive", {0.5f, 1.0f, 1.2f}, 2, false, 1.0f, 1.1f, 1, false, {}},
        {"three passes", {0, 0.05f, 0.95f}, 1, true, 0.9f, 2.1f, 1, false, {0.95f, 0, 0.05f, 0.95f, 0.05f}},
        {"three passes, wrap start", {0, 0.05f, 0.95f}, 1, true, 0.9f, 2.1f, 1, true, {0.95f, 0, 0.05f, 0.95f, 0, 0.05f}},
        {"backward", {0.3f, 0.5f, 0.8f}, 2, false, 0.8f, 0.3f, -1, false, {0.5f, 0.3f}},
        {"length 0 backward, one pass", {0.1f, 0.2f}, 0, true, 5.0f, 0.0f, -1, false, {0.2f, 0.1f}},
        {"negative speed, rising time", {0.5f}, 2, false, 0.1f, 0.9f, -1, false, {}},
        {"no step", {0.5f}, 2, false, 0.5f, 0.5f, 1, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClipHandle clip;
        // After the object world exists: starting its classes installs the engine's dispatch,
        // which is put back at the end.
        if (GetAnimationEventDispatchFunction() != &RecordEvent)
            engineDispatch = GetAnimationEventDispatchFunction();
        SetAnimationEventDispatchFunction(&RecordEvent);
        // The start is 0, so the stop time is the length of one pass.
        ClipMuscleConstant* constant = AddConstant(*clip.clip, 0, c.length);
        constant->m_LoopTime = c.loop;
        for (float t : c.events)
            clip->GetEvents().emplace_back().time = t;
        gFired.clear();
        AnimatorEventStep step;
        step.clip = clip.clip;
        step.previousTime = c.from;
        step.time = c.to;
        step.speed = c.speed;
        step.wrapStart = c.wrapStart;
        clip->FireClipEvents(step, nullptr);
        EXPECT_EQ(gFired, c.fired);
    }

    // Skipping the passes that cannot fire gives the events of a walk from pass 0.
    for (const auto& [from, to] : {std::make_pair(1000.05f, 1000.37f), std::make_pair(77.9f, 78.0f), std::make_pair(4096.0f, 4096.5f)})
    {
        const float length = 0.1f;
        // Holds events at both ends of a pass. The one at 0.1 and the one at 0 of the next pass
        // fall on the same moment, which tests the edges of the passes that are skipped.
        const std::vector<float> events = {0, 0.025f, 0.05f, 0.1f};
        std::vector<float> expected;
        // The pass that contains `to` is the last one. For 1000.37 at length 0.1 that is pass
        // 10003, so the walk covers 10004 passes.
        const int64_t n = int64_t(std::floor(to / length)) + 1;
        for (int64_t pass = 0; pass < n; ++pass)
        {
            // Multiplied out for each pass instead of summed up, so rounding errors don't build up
            // over thousands of passes.
            const float offset = length * float(pass);
            for (float e : events)
            {
                // The step below doesn't set wrapStart, so the event at 0 of the last pass is left
                // out, as in the table.
                if (pass == n - 1 && e == 0.0f)
                    continue;
                // Event times rise, so the rest of this pass lies beyond the end as well.
                if (offset + e > to)
                    break;
                if (from < offset + e)
                    expected.push_back(e);
            }
        }
        ClipHandle clip;
        AddConstant(*clip.clip, 0, length)->m_LoopTime = true;
        for (float e : events)
            clip->GetEvents().emplace_back().time = e;
        AnimatorEventStep step;
        step.previousTime = from;
        step.time = to;
        gFired.clear();
        clip->FireClipEvents(step, nullptr);
        EXPECT_EQ(gFired, expected) << from;
        // Two empty lists would also compare equal, so this makes sure that each step fires
        // something.
        EXPECT_FALSE(expected.empty());
    }

    // More than 2^31 passes: adjacent floats near 3e9 on a looping clip of length 1.
    ClipHandle clip;
    AddConstant(*clip.clip, 0, 1)->m_LoopTime = true;
    for (float t : {0.0f, 0.05f, 0.95f})
        clip->GetEvents().emplace_back().time = t;
    AnimatorEventStep step;
    // Floats of this size lie 256 apart, so this is the nearest value below 3e9. The pass number
    // exceeds 2147483647 and doesn't fit a signed 32-bit integer.
    step.previousTime = 3e9f - 256.0f;
    step.time = 3e9f;
    gFired.clear();
    const auto start = std::chrono::steady_clock::now();
    clip->FireClipEvents(step, nullptr);
    // Walking three billion passes from the start would take far longer; the limit shows that the
    // firing begins near the step.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(gFired.empty());
    // Later tests get back the dispatch that was in place before the table ran.
    SetAnimationEventDispatchFunction(engineDispatch);

    AnimationEvent fresh;
    EXPECT_EQ(fresh.time, 0);
    EXPECT_TRUE(fresh.functionName.empty() && fresh.data.empty());
    EXPECT_EQ(fresh.objectReferenceParameter.GetInstanceID(), 0);
    EXPECT_EQ(fresh.floatParameter, 0);
    EXPECT_EQ(fresh.intParameter, 0);
}

namespace
{
// The clip that the two receivers act on, reached through a global because the hook's signature
// leaves no room for it.
AnimationClip* gReentered = nullptr;
int gReentryCalls = 0;
// Empties the event list while the clip is still firing from it.
void ClearEvents(AnimationEvent&, Object*, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo*)
{
    ++gReentryCalls;
    gReentered->GetEvents().clear();
}
// Destroys the clip inside its own FireClipEvents, which must not touch any member after the
// dispatch returns.
void DestroyClip(AnimationEvent&, Object*, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo*)
{
    ++gReentryCalls;
    DestroySingleObject(gReentered);
}
} // namespace

// Without interference the step from 0 to 2.5 would fire three events in each of three passes,
// nine in all. A count of 1 shows that firing stops after the first receiver has taken away the
// events or the clip.
TEST(AnimationClip, ReceiversMayEmptyTheEventsOrDestroyTheClip)
{
    for (AnimationEventDispatchFunction receiver : {&ClearEvents, &DestroyClip})
    {
        // A raw pointer and not a ClipHandle, because one of the receivers destroys the clip.
        gReentered = ProduceAnimationObject<AnimationClip>();
        AddConstant(*gReentered, 0, 1)->m_LoopTime = true;
        for (float t : {0.1f, 0.2f, 0.3f})
            gReentered->GetEvents().emplace_back().time = t;
        // Taken before the firing, since the pointer may be dangling afterwards. Looking up the ID
        // tells whether the clip still exists without touching it.
        const int32_t id = gReentered->GetInstanceID();
        SetAnimationEventDispatchFunction(receiver);
        gReentryCalls = 0;
        AnimatorEventStep forward;
        forward.previousTime = 0;
        forward.time = 2.5f;
        gReentered->FireClipEvents(forward, nullptr);
        EXPECT_EQ(gReentryCalls, 1);
        if (PPtrToObject(id) != nullptr)
            DestroySingleObject(gReentered);
    }
    SetAnimationEventDispatchFunction(nullptr);
}

TEST(AnimationClip, RenamedFieldIsReadUnderItsNewName)
{
    OldSettings old;
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    ClipHandle read;
    ReadObjectConverting(*read.clip, tree, bytes);
    // A new clip is uncompressed, so the flag can only have come from the field with the old name.
    EXPECT_TRUE(read->GetCompressed());
}
