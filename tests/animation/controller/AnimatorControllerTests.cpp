// The controller asset and its bases: registration, the serialized form and its readers,
// the table of strings, the behaviour ranges, the life from awake to cleanup, and the
// users lists that carry clip and controller changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/controller/AnimatorController.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/ControllerTestSupport.h"
#include "animation/module/AnimationModule.h"
#include "animation/runtime/AnimationSet.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace
{
using kinetor::animation::ControllerConstant;
namespace memory = kinetor::memory;

// Appends the four bytes in the byte order of the machine running the test and adds no alignment
// of its own.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}
// Writes the length, then the characters with no terminator, then zeros up to a multiple of four.
// "Run" takes 4 + 3 + 1 bytes, while "Idle" takes 4 + 4 and gets no padding. The padding counts
// from the start of the whole vector, so a tail built on its own lines up only when it is later
// appended at a multiple of four.
void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    PutU32(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// A failed write is reported through EXPECT_TRUE but does not stop the caller, which then goes on
// with whatever bytes were produced.
std::vector<uint8_t> ConstantBytes(ControllerConstant& constant, memory::ChainedAllocator& allocator)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteToBytes(constant, bytes, 0, static_cast<memory::Allocator*>(&allocator)));
    return bytes;
}

// The result is a separate vector of bytes, so the allocator and the constant can both end with
// this call.
std::vector<uint8_t> EmptyConstantBytes()
{
    memory::ChainedAllocator allocator(4096, kMemTest);
    ControllerConstant empty;
    return ConstantBytes(empty, allocator);
}

// The stream of a controller named "C": name (8 bytes), m_ControllerSize, the constant,
// then the given table of strings and the empty lists and switch of a new controller
// unless a tail is given.
std::vector<uint8_t> ControllerStream(uint32_t size, const std::vector<uint8_t>& constant, const std::vector<uint8_t>& tail = {})
{
    std::vector<uint8_t> out;
    PutString(out, "C");
    PutU32(out, size);
    out.insert(out.end(), constant.begin(), constant.end());
    // A given tail replaces everything after the constant, from the strings to the switch, so it
    // has to spell out all of those parts. An empty vector counts as no tail, so this helper
    // cannot make a stream that stops right after the constant.
    if (!tail.empty())
    {
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
    for (int i = 0; i < 5; ++i)
        PutU32(out, 0); // strings, clips, ranges, indices, behaviours
    // On a little-endian machine the word 1 is laid out as the byte 1 and three zeros, which is a
    // true switch followed by its padding. Together with the five zero counts above, the default
    // tail is 24 bytes long.
    PutU32(out, 1);     // multi-threaded, padded
    return out;
}

// With breakIt the second layer points at state machine 7, an index the reader has to refuse. The
// index is changed after the constant is built and before it is written; writing is expected to
// succeed all the same, so the bad value reaches the stream.
std::vector<uint8_t> TwoLayerConstantBytes(bool breakIt = false)
{
    memory::ChainedAllocator allocator(4096, kMemTest);
    ControllerConstant* constant = controller_test::BuildTwoLayerConstant(allocator);
    if (breakIt)
        constant->m_LayerArray.Get()[1].Get()->m_StateMachineIndex = 7;
    // The constant was built with the local allocator, so it is turned into bytes before that
    // allocator goes out of scope.
    return ConstantBytes(*constant, allocator);
}

size_t BlockCount(const memory::ChainedAllocator& allocator) { return allocator.GetBlockCount(); }

// Owns one controller for the length of a test, so that an ASSERT that returns early still
// destroys it. A test that destroys the controller itself must set the pointer to null afterwards,
// or the destructor would destroy it a second time.
struct ControllerHandle
{
    ControllerHandle() : controller(ProduceAnimationObject<AnimatorController>()) {}
    ~ControllerHandle()
    {
        if (controller != nullptr)
            DestroySingleObject(controller);
    }
    AnimatorController* operator->() { return controller; }
    AnimatorController* controller;
};
} // namespace

TEST(AnimatorController, ClassesRegisterUnderTheirIDsAndOnlyTheAssetIsMade)
{
    StartAnimationObjectModel();
    struct Case
    {
        const RuntimeTypeInfo* type;
        int32_t id;
        const char* name;
        const RuntimeTypeInfo* base;
        // Whether Object::Produce gives an object for this type. The two base types are expected
        // to give null.
        bool produced;
    };
    for (const Case& c : {Case{TypeOf<Motion>(), 207, "Motion", TypeOf<NamedObject>(), false},
                          Case{TypeOf<RuntimeAnimatorController>(), 93, "RuntimeAnimatorController", TypeOf<NamedObject>(), false},
                          Case{TypeOf<AnimatorController>(), 91, "AnimatorController", TypeOf<RuntimeAnimatorController>(), true}})
    {
        // Adds the class name to any failure below, since all three rows share the same checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type->persistentTypeID, c.id);
        EXPECT_STREQ(c.type->className, c.name);
        EXPECT_STREQ(c.type->module, "Core");
        EXPECT_EQ(c.type->base, c.base);
        Object* made = Object::Produce(c.type, c.type, 0, kMemTest, kCreateObjectDefault);
        EXPECT_EQ(made != nullptr, c.produced);
        if (made != nullptr)
            DestroySingleObject(made);
    }
}

TEST(AnimatorController, NewControllerWritesTheEmptyFormAndAllocatesItsConstant)
{
    ControllerHandle c;
    c->SetName("C");
    // Has to be checked before the write, because writing is what gives a new controller its
    // constant.
    EXPECT_EQ(c->GetControllerConstant(), nullptr);
    EXPECT_TRUE(c->GetMultiThreadedStateMachine());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*c.controller, bytes, 0));
    EXPECT_EQ(bytes, ControllerStream(0, EmptyConstantBytes()));
    ASSERT_NE(c->GetControllerConstant(), nullptr);
    EXPECT_EQ(c->GetControllerConstant()->m_LayerCount, 0u);
    EXPECT_GE(BlockCount(c->GetBlobAllocator()), 1u);
    // Writing puts at least one block in the allocator but leaves the stored size at 0, which is
    // also the size in the expected stream.
    EXPECT_EQ(c->GetControllerSize(), 0u);
}

TEST(AnimatorController, TypeTreeRootVersionAndRecordSizes)
{
    ControllerHandle c;
    TypeTree tree;
    GenerateObjectTypeTree(*c.controller, tree, 0);
    TypeTreeIterator root = RootOf(tree);
    EXPECT_STREQ(root.GetName(), "Base");
    EXPECT_STREQ(root.GetType(), "AnimatorController");
    EXPECT_EQ(root.GetNode().m_Version, 5);
    std::vector<std::string> top;
    for (TypeTreeIterator f = root.Children(); !f.IsNull(); f = f.Next())
        top.push_back(f.GetName());
    // The order here is the order of the fields in the stream. The tree has eight names where
    // ControllerStream writes nine parts, because the ranges and the indices are both inside
    // m_StateMachineBehaviourVectorDescription.
    EXPECT_EQ(top, (std::vector<std::string>{"m_Name", "m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips",
                                             "m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviours",
                                             "m_MultiThreadedStateMachine"}));
    // Counts how often each size check below has run. Without them a renamed type would match no
    // branch and the test would pass without checking anything.
    int pptrs = 0, keys = 0, ranges = 0, pairs = 0;
    // Goes through the flat node list rather than the children of the root, so nested records are
    // reached too.
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        const std::string type = node.GetType();
        const int32_t size = node.GetNode().m_ByteSize;
        if (type.rfind("PPtr<", 0) == 0)
        {
            // A reference is three words: the tail built by hand in the range check test writes
            // one as the instance ID and two zero words.
            EXPECT_EQ(size, 12) << type;
            ++pptrs;
        }
        else if (type == "StateKey")
        {
            EXPECT_EQ(size, 8);
            ++keys;
        }
        else if (type == "StateRange")
        {
            EXPECT_EQ(size, 8);
            // The type name "pair" is not enough, since other maps, such as the table of strings,
            // can have pairs as well. The type of the first child picks out the pair of the
            // ranges: a key of 8 bytes and a range of 8 make 16.
            ++ranges;
        }
        else if (type == "pair" && std::string(node.Children().GetType()) == "StateKey")
        {
            EXPECT_EQ(size, 16);
            ++pairs;
        }
        if (std::string(node.GetName()) == "m_MultiThreadedStateMachine")
        {
            EXPECT_EQ(node.GetNode().m_MetaFlag & 1u, 1u);
        }
    }
    // One for the elements of the clip list and one for those of the behaviour list. The tree
    // describes types and not contents, so the nodes are there although both lists of this new
    // controller are empty.
    EXPECT_EQ(pptrs, 2);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(ranges, 1);
    EXPECT_EQ(pairs, 1);
}

TEST(AnimatorController, ReservedSizeHoldsTheWholeConstantAndZeroUsesOrdinaryBlocks)
{
    const std::vector<uint8_t> constant = TwoLayerConstantBytes();
    {
        ControllerHandle c;
        ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(65536, constant)));
        ASSERT_NE(c->GetControllerConstant(), nullptr);
        EXPECT_EQ(c->GetControllerConstant()->m_LayerCount, 2u);
        // One block means that the constant fitted into the reserved space; had it not, a second
        // block would have been added.
        EXPECT_EQ(BlockCount(c->GetBlobAllocator()), 1u);
        EXPECT_EQ(c->GetBlobAllocator().GetHead()->capacity, 65536u);
        EXPECT_EQ(c->GetControllerSize(), 65536u);
    }
    {
        ControllerHandle c;
        ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(0, constant)));
        ASSERT_NE(c->GetControllerConstant(), nullptr);
        EXPECT_EQ(c->GetControllerConstant()->m_LayerCount, 2u);
        // Checks every block and not only the head, so the test holds however many blocks the
        // constant needs.
        for (const auto* block = c->GetBlobAllocator().GetHead(); block != nullptr; block = block->next)
            EXPECT_EQ(block->capacity, 4096u);
    }
    {
        // A size no real controller has reserves nothing; the constant still reads.
        ControllerHandle c;
        ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(0xFFFFFFF0u, constant)));
        ASSERT_NE(c->GetControllerConstant(), nullptr);
        EXPECT_EQ(c->GetBlobAllocator().GetHead()->capacity, 4096u);
    }
}

TEST(AnimatorController, ConstantFailingItsRangeChecksIsDroppedAndAwakeDoesNothing)
{
    StartAnimationObjectModel();
    // A real object, so that its users list can show whether awake linked the controller to it.
    TestClip* clip = ProduceAnimationObject<TestClip>();
    std::vector<uint8_t> tail;
    PutU32(tail, 0);                      // strings
    PutU32(tail, 1);                      // one clip
    PutU32(tail, uint32_t(clip->GetInstanceID()));
    PutU32(tail, 0);
    PutU32(tail, 0);
    for (int i = 0; i < 3; ++i)
        PutU32(tail, 0);
    // A new controller has this switch on, so reading it as off shows that the fields after the
    // refused constant were still read from their right places.
    PutU32(tail, 0); // single-threaded
    ControllerHandle c;
    // Has to exist before the read, which is when the message is logged.
    LogCapture log;
    // Refusing the constant does not fail the read: the call still returns true, and the clip and
    // the switch after it arrive.
    ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(0, TwoLayerConstantBytes(true), tail)));
    EXPECT_EQ(c->GetControllerConstant(), nullptr);
    EXPECT_NE(log.Text().find("Invalid controller constant: "), std::string::npos) << log.Text();
    ASSERT_EQ(c->GetAnimationClips().size(), 1u);
    EXPECT_FALSE(c->GetMultiThreadedStateMachine());
    c->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(clip->GetUsers().size(), 0u);
    DestroySingleObject(clip);
}

TEST(AnimatorController, TableOfStringsKeepsTheFirstOfARepeatedKeyAndWritesInKeyOrder)
{
    std::vector<uint8_t> tail;
    // Three entries, with key 9 given first as "Run" and again as "Walk". The later one is
    // dropped, which leaves two entries.
    PutU32(tail, 3);
    PutU32(tail, 9);
    PutString(tail, "Run");
    PutU32(tail, 5);
    PutString(tail, "Idle");
    PutU32(tail, 9);
    PutString(tail, "Walk");
    // Clips, ranges, indices and behaviours, all empty; the word after them is the switch.
    for (int i = 0; i < 4; ++i)
        PutU32(tail, 0);
    PutU32(tail, 1);
    ControllerHandle c;
    ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(0, EmptyConstantBytes(), tail)));
    EXPECT_EQ(std::string(c->StringFromID(9).c_str()), "Run");
    EXPECT_EQ(std::string(c->StringFromID(5).c_str()), "Idle");
    // An unknown key gives an empty string.
    EXPECT_EQ(std::string(c->StringFromID(1234).c_str()), "");
    ASSERT_EQ(c->GetTableOfStrings().size(), 2u);

    std::vector<uint8_t> written;
    ASSERT_TRUE(WriteObjectToMemory(*c.controller, written, 0));
    std::vector<uint8_t> expectedTable;
    PutU32(expectedTable, 2);
    PutU32(expectedTable, 5);
    PutString(expectedTable, "Idle");
    PutU32(expectedTable, 9);
    PutString(expectedTable, "Run");
    // The table starts after the name (8 bytes), the size (4 bytes) and the constant.
    const size_t at = 12 + EmptyConstantBytes().size();
    // Guards the iterators below, which would run past the end of a shorter result.
    ASSERT_GE(written.size(), at + expectedTable.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + at, written.begin() + at + expectedTable.size()), expectedTable);
}

TEST(AnimatorController, RangeLookupNeedsTheExactStateAndLayer)
{
    StateMachineBehaviourVectorDescription description;
    // Listed by state and then by layer, with states in unsigned order: 0x90000000 would come
    // first if it were compared as a signed number. Each range is a start and a count in the index
    // list, so {0, 2}, {2, 1} and {3, 1} together cover its four entries.
    description.m_StateMachineBehaviourRanges = {{StateKey{5, 0}, StateRange{0, 2}},
                                                 {StateKey{5, 2}, StateRange{2, 1}},
                                                 {StateKey{0x90000000u, -1}, StateRange{3, 1}}};
    // Positions in the behaviour list, so each must be below 3. Behaviour 2 is listed twice
    // because two ranges use it.
    for (uint32_t i : {1u, 0u, 2u, 2u})
        description.m_StateMachineBehaviourIndices.push_back(i);
    ControllerHandle c;
    StateMachineBehaviourVector behaviours(kMemTest);
    // The references are left unset; only their number matters to this test.
    behaviours.resize_initialized(3);
    c->SetStateMachineBehaviours(behaviours, description);

    // Through the stream and back: the stored order is kept, not sorted again.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*c.controller, bytes, 0));
    ControllerHandle read;
    ASSERT_TRUE(ReadObjectBytesExactly(*read.controller, bytes));
    const StateMachineBehaviourVectorDescription& d = read->GetStateMachineBehaviourVectorDescription();
    struct Case
    {
        uint32_t state;
        int32_t layer;
        int32_t start; // -1: none
    };
    // The misses lie around the stored keys: layer 1 falls between the stored layers 0 and 2 of
    // state 5, layer -1 comes before them, and state 6 falls between two stored states. Layer -1
    // is matched like any other value and does not stand for every layer, as {5, -1} finds
    // nothing.
    for (const Case& k : {Case{5, 0, 0}, Case{5, 2, 2}, Case{5, 1, -1}, Case{5, -1, -1}, Case{0x90000000u, -1, 3},
                          Case{0x90000000u, 0, -1}, Case{6, 0, -1}})
    {
        const StateRange* range = d.FindRange(k.state, k.layer);
        EXPECT_EQ(range != nullptr ? int32_t(range->m_StartIndex) : -1, k.start) << k.state << " " << k.layer;
    }
    EXPECT_EQ(read->GetStateMachineBehaviours().size(), 3u);
    EXPECT_EQ(d.m_StateMachineBehaviourIndices.size(), 4u);
}

TEST(AnimatorController, CleanupDropsEverythingButTheReservedSize)
{
    ControllerHandle c;
    ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(8192, TwoLayerConstantBytes())));
    c->AddString(1, core::string("A"));
    // Moved away from its default, so that the check for true below shows a reset and not an
    // untouched value.
    c->SetMultiThreadedStateMachine(false);
    c->MainThreadCleanup();
    EXPECT_EQ(c->GetControllerConstant(), nullptr);
    EXPECT_EQ(c->GetAnimationSet(), nullptr);
    EXPECT_TRUE(c->GetMultiThreadedStateMachine());
    EXPECT_EQ(c->GetControllerSize(), 8192u);
    // Even the reserved block is released, while the size that asked for it stays at 8192. The
    // handle destroys the controller after this, so destruction has to work on one that was
    // already cleaned up.
    EXPECT_EQ(BlockCount(c->GetBlobAllocator()), 0u);
    EXPECT_TRUE(c->GetTableOfStrings().empty());
}

TEST(AnimatorController, AwakeLinksTheClipsAndBuildsTheSetOnce)
{
    StartAnimationObjectModel();
    // Static so that the lambda below can use them without a capture, which lets it convert to a
    // plain function pointer. They are set again here because statics keep their values when the
    // test is repeated in one process.
    static int builds = 0;
    static size_t clipsSeen = 0;
    builds = 0;
    SetAnimationSetBuildFunction([](const AnimationClipVector& clips, memory::Allocator& allocator) {
        ++builds;
        clipsSeen = clips.size();
        // Sixteen raw bytes take the place of a set. They are never filled in, so the test may
        // only compare the pointer with null.
        return static_cast<kinetor::animation::AnimationSet*>(allocator.Allocate(16, 8));
    });
    TestClip* a = ProduceAnimationObject<TestClip>();
    TestClip* b = ProduceAnimationObject<TestClip>();
    AnimationClipVector clips(kMemTest);
    // No object has the ID in the middle, which makes it the missing clip.
    for (int32_t id : {a->GetInstanceID(), 0x7ffffff0, b->GetInstanceID()})
    {
        AnimationClipReference r;
        r.SetInstanceID(id);
        clips.push_back(r);
    }
    {
        // Without a constant nothing happens.
        ControllerHandle none;
        none->SetAnimationClips(clips);
        none->AwakeAfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(builds, 0);
        EXPECT_EQ(a->GetUsers().size(), 0u);
    }
    ControllerHandle c;
    ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(0, EmptyConstantBytes())));
    c->SetAnimationClips(clips);
    c->AwakeAfterLoad(kDidLoadFromDisk);
    // The second call must neither build again nor add links: the checks below still expect one
    // build and two links.
    c->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(builds, 1);
    // The build function gets the list as it was set, with the missing clip in it, although only
    // two clips are linked.
    EXPECT_EQ(clipsSeen, 3u);
    EXPECT_NE(c->GetAnimationSet(), nullptr);
    // The missing clip is skipped; the others are linked in list order.
    ASSERT_EQ(c->GetClipLinks().size(), 2u);
    EXPECT_EQ(c->GetClipLinks().GetPartnerOwner(0), a);
    EXPECT_EQ(c->GetClipLinks().GetPartnerOwner(1), b);
    EXPECT_TRUE(c->GetClipLinks().IsConsistent());
    // The build function is shared by the whole process, so it is taken out before other tests
    // run.
    SetAnimationSetBuildFunction(nullptr);
    // Goes before the clips, so that the first clip can show that destruction removed the
    // controller from its users.
    DestroySingleObject(c.controller);
    c.controller = nullptr;
    EXPECT_EQ(a->GetUsers().size(), 0u);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

// While the animation module runs, a controller's set is the merged bindings of its clips.
TEST(AnimatorController, TheModuleBuildsTheClipSetBindings)
{
    StartAnimationObjectModel();
    // Must come before awake, which is when the set is built. This test sets no build function
    // itself and relies on the module for it.
    InitializeAnimationModule();
    AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
    clip->CreateMuscleClip(64);
    GenericBinding binding;
    binding.typeID = 23;
    binding.attribute = 77;
    clip->GetBindingConstant().genericBindings.push_back(binding);
    AnimationClipVector clips(kMemTest);
    for (int32_t id : {clip->GetInstanceID(), 0x7ffffff0})
    {
        AnimationClipReference r;
        r.SetInstanceID(id);
        clips.push_back(r);
    }
    ControllerHandle c;
    ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(0, EmptyConstantBytes())));
    c->SetAnimationClips(clips);
    c->AwakeAfterLoad(kDidLoadFromDisk);
    const kinetor::animation::AnimationSet* set = c->GetAnimationSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_FloatBindingCount, 1u);
    // The missing clip keeps its slot with a null pointer, so positions in the set match those in
    // the controller's clip list. The links made by awake differ here, as they leave such a clip
    // out.
    ASSERT_EQ(set->m_ClipBindings->m_ClipCount, 2u);
    EXPECT_EQ(set->m_ClipBindings->m_Entries[0].m_Clip, clip);
    EXPECT_EQ(set->m_ClipBindings->m_Entries[1].m_Clip, nullptr);
    // The controller still holds its set at this point, so its destruction has to work with the
    // module already shut down.
    CleanupAnimationModule();
    DestroySingleObject(c.controller);
    c.controller = nullptr;
    DestroySingleObject(clip);
}

TEST(AnimatorController, ClipChangesReachUsersAndDestructionTellsThemBeforeUnlinking)
{
    StartAnimationObjectModel();
    TestClip* clip = ProduceAnimationObject<TestClip>();
    TestControllerUser* first = ProduceAnimationObject<TestControllerUser>();
    TestControllerUser* second = ProduceAnimationObject<TestControllerUser>();
    // A plain pointer and not a handle, because the controller is destroyed halfway through and
    // its users are examined afterwards.
    AnimatorController* c = ProduceAnimationObject<AnimatorController>();
    ASSERT_TRUE(ReadObjectBytesExactly(*c, ControllerStream(0, EmptyConstantBytes())));
    AnimationClipVector clips(kMemTest);
    AnimationClipReference r;
    r.SetInstanceID(clip->GetInstanceID());
    clips.push_back(r);
    c->SetAnimationClips(clips);
    // Links the controller to the clip directly, without going through awake, so no set is
    // involved.
    c->LinkClipUsers();
    // Completes a chain of two steps: the clip knows the controller as its user, and the
    // controller knows these two objects as its own.
    BackReferenceList::Link(c->GetUsers(), first->m_Controllers);
    BackReferenceList::Link(c->GetUsers(), second->m_Controllers);

    clip->NotifyUsers(kDidModifyMotion);
    // Each notice adds one entry, the number of controllers still linked at that moment. The users
    // are not linked to the clip, so the notice can only have come through the controller.
    EXPECT_EQ(first->m_LinkedWhenNotified, (std::vector<size_t>{1}));
    EXPECT_EQ(second->m_LinkedWhenNotified, (std::vector<size_t>{1}));
    clip->NotifyUsers(kDidDeleteMotion);
    EXPECT_EQ(first->m_LinkedWhenNotified.size(), 2u);

    DestroySingleObject(c);
    // Told while still linked, then unlinked.
    EXPECT_EQ(first->m_LinkedWhenNotified, (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(second->m_LinkedWhenNotified, (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(first->m_Controllers.size(), 0u);
    EXPECT_EQ(second->m_Controllers.size(), 0u);
    EXPECT_EQ(clip->GetUsers().size(), 0u);
    DestroySingleObject(first);
    DestroySingleObject(second);
    DestroySingleObject(clip);
}

TEST(AnimatorController, JoinsTheTransferConformanceChecks)
{
    ControllerHandle c;
    // This test gives the fields values other than those of a new controller, so that a field lost
    // in transfer would show up as a difference.
    ASSERT_TRUE(ReadObjectBytesExactly(*c.controller, ControllerStream(4096, TwoLayerConstantBytes())));
    c->SetName("Hero");
    // Added with the higher key first, so the order of adding differs from the key order used for
    // writing.
    c->AddString(3, core::string("Base Layer.Idle"));
    c->AddString(1, core::string("Speed"));
    AnimationClipVector clips(kMemTest);
    AnimationClipReference r;
    // No clip is made for this ID, and none is needed, since a transfer carries the reference and
    // not the clip. The same reference is added twice because a list may repeat a clip.
    r.SetInstanceID(1234);
    clips.push_back(r);
    clips.push_back(r);
    c->SetAnimationClips(clips);
    StateMachineBehaviourVectorDescription description;
    // The range covers entry 0 of the indices, and that entry names behaviour 0, the single
    // reference added below.
    description.m_StateMachineBehaviourRanges = {{StateKey{3, 0}, StateRange{0, 1}}};
    description.m_StateMachineBehaviourIndices.push_back(0);
    StateMachineBehaviourVector behaviours(kMemTest);
    StateMachineBehaviourReference b;
    b.SetInstanceID(5678);
    behaviours.push_back(b);
    c->SetStateMachineBehaviours(behaviours, description);
    c->SetMultiThreadedStateMachine(false);
    {
        AnimationObjectView<AnimatorController> view(c.controller);
        ExpectTransferConformance(view);
    }
    ExpectEveryRegisteredClassTransfersThroughItsSlots();
}
