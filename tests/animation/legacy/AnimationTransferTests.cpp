// The Animation component's serialized form (version 3, reading older data), the network
// state records and the dispatch of animation events to the scripts of the GameObject.
#include <gtest/gtest.h>

#include <vector>

#include "animation/legacy/LegacyAnimationTestSupport.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace legacy_transfer_test
{
// The stored layout of older versions, written field by field.
struct StoredAnimation
{
    // Must point to a live component: Transfer() calls the base class through it. The fields after
    // the base's come from this struct and from constants in Transfer(), not from the component.
    Animation* animation = nullptr;
    int16_t version = 3;
    int32_t cullingType = 0;
    bool physics = false;
    // The name the physics flag is written under. Rows that use "m_PlayFixedFrameRate" check that
    // data stored under that name still reaches GetAnimatePhysics().
    const char* physicsName = "m_AnimatePhysics";
    const char* visibleName = nullptr; // version 2's flag, when stored
    bool visible = false;
    bool storeCulling = true;
    static const char* GetTypeString() { return "Animation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The qualified call writes just the Behaviour part, so none of Animation's own current
        // fields get into the stored layout.
        animation->Behaviour::Transfer(transfer);
        transfer.SetVersion(version);
        AnimationClipReference clip;
        // Instance ID 0 is the empty reference, and the clip list below is empty too, so the bytes
        // need no clip to exist when they are read.
        clip.SetInstanceID(0);
        transfer.Transfer(clip, "m_Animation");
        AnimationClipVector clips(kMemTest);
        TransferAlignedArray(transfer, clips, "m_Animations");
        // The reading test expects exactly this 2 back, which shows that the fields in front of it
        // were consumed correctly.
        int32_t wrap = 2;
        transfer.Transfer(wrap, "m_WrapMode");
        bool automatic = false;
        transfer.Transfer(automatic, "m_PlayAutomatically");
        transfer.Transfer(physics, physicsName);
        // Two one-byte flags come just before. The padding brings the stream back to the alignment
        // the next field expects.
        transfer.Align();
        if (visibleName != nullptr)
        {
            transfer.Transfer(visible, visibleName);
            transfer.Align();
        }
        // Without this field the reader has just the visibility flag, if stored, to derive a
        // culling type from.
        if (storeCulling)
            transfer.Transfer(cullingType, "m_CullingType");
    }
};

TEST(AnimationSerializedForm, Version3RoundTripsThroughEveryReader)
{
    LegacyWorld world;
    AnimationClip& walk = world.Clip("Walk");
    AnimationClip& run = world.Clip("Run");
    // Not on a GameObject: the owner link is the component's own business.
    AnimationObjectView<Animation> owned;
    Animation& animation = *owned.object;
    animation.AddClip(walk);
    animation.AddClip(run);
    // The default is the second clip added, so a reader that took the first list entry instead
    // would be noticed.
    animation.SetDefaultClip(&run);
    animation.SetPlayAutomatically(false);
    animation.SetWrapMode(kWrapPingPong);
    animation.SetAnimatePhysics(true);
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    {
        AnimationObjectView<Animation> view(&animation);
        ExpectTransferConformance(view);
        TypeTree tree;
        GenerateTypeTree(view, tree, 0);
        EXPECT_EQ(tree.m_Nodes[0].m_Version, 3);
        const std::vector<std::string> expected{"m_GameObject", "m_Enabled", "m_Animation", "m_Animations", "m_WrapMode",
                                                "m_PlayAutomatically", "m_AnimatePhysics", "m_CullingType"};
        // Names outside the expected list are dropped, so other fields in the tree do no harm. A
        // missing, repeated or reordered name among the expected ones still makes the vectors
        // differ.
        std::vector<std::string> names;
        for (const std::string& name : TreeFieldNames(tree))
            if (std::find(expected.begin(), expected.end(), name) != expected.end())
                names.push_back(name);
        EXPECT_EQ(names, expected);
    }
    conformance::RecordingFunctor visit;
    AnimationObjectView<Animation> view(&animation);
    RemapReferences(view, visit, false, 0);
    // References are visited in field order: 0 for the missing owner, Run as the default clip,
    // then the list with Walk and Run. Run therefore appears twice.
    EXPECT_EQ(visit.m_IDs, (std::vector<int32_t>{0, run.GetInstanceID(), walk.GetInstanceID(), run.GetInstanceID()}));

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(view, bytes, 0));
    Animation* read = ProduceAnimationObject<Animation>();
    ASSERT_TRUE(ReadObjectBytesExactly(*read, bytes));
    // The clips are still loaded in this world, so the stored reference resolves to the very same
    // object and pointers can be compared.
    EXPECT_EQ(read->GetDefaultClip(), &run);
    ASSERT_EQ(read->GetClips().size(), 2u);
    EXPECT_EQ(read->GetClips()[0].GetInstanceID(), walk.GetInstanceID());
    EXPECT_EQ(read->GetWrapMode(), kWrapPingPong);
    EXPECT_TRUE(read->GetAnimatePhysics());
    EXPECT_FALSE(read->GetPlayAutomatically());
    EXPECT_EQ(read->GetCullingType(), Animation::kCullingBasedOnRenderers);
    // The world tracks just what its own Make() and Clip() produced, so this component has to be
    // destroyed by hand.
    DestroySingleObject(read);
}

TEST(AnimationSerializedForm, OlderDataAndStoredCullingTypesReadAsTheirCurrentMeaning)
{
    struct Case
    {
        int16_t version;
        int32_t storedCulling;
        bool storeCulling;
        const char* visibleName;
        bool visible;
        const char* physicsName;
        int32_t expectedCulling;
        bool expectedPhysics;
    };
    // Stored culling types 2 and 3 both read as 1, while 0 stays 0. Without a stored type, a
    // visibility flag of true gives 1, and a false or absent flag gives 0. In the last row the
    // flag alone would give 1, but the stored type 0 wins.
    const Case cases[] = {
        {3, 2, true, nullptr, false, "m_AnimatePhysics", 1, false},
        {3, 3, true, nullptr, false, "m_AnimatePhysics", 1, false},
        {3, 0, true, nullptr, false, "m_PlayFixedFrameRate", 0, true},
        {2, 0, false, "m_AnimateOnlyIfVisible", true, "m_AnimatePhysics", 1, false},
        {2, 0, false, "m_AnimateIfVisible", true, "m_PlayFixedFrameRate", 1, true},
        {2, 0, false, "m_AnimateOnlyIfVisible", false, "m_AnimatePhysics", 0, false},
        {2, 0, false, nullptr, false, "m_AnimatePhysics", 0, false},
        // a later culling type field replaces version 2's flag
        {2, 0, true, "m_AnimateOnlyIfVisible", true, "m_AnimatePhysics", 0, false},
    };
    LegacyWorld world;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " culling " << c.storedCulling << " " << c.physicsName);
        Animation* source = ProduceAnimationObject<Animation>();
        // The initializers follow StoredAnimation's field order, so a field added or moved there
        // must be matched here. expectedPhysics serves twice: as the value stored now and as the
        // value expected after reading.
        StoredAnimation stored{source, c.version, c.storedCulling, c.expectedPhysics, c.physicsName, c.visibleName, c.visible, c.storeCulling};
        TypeTree tree;
        // The tree describes the layout that is about to be written. The converting read below
        // needs it to find fields by name and to learn the stored version.
        GenerateTypeTree(stored, tree, 0);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(stored, bytes, 0));
        Animation* read = ProduceAnimationObject<Animation>();
        read->SetCullingType(2); // any value: reading must set it
        ASSERT_TRUE(ReadObjectConverting(*read, tree, bytes));
        EXPECT_EQ(read->GetCullingType(), c.expectedCulling);
        EXPECT_EQ(read->GetAnimatePhysics(), c.expectedPhysics);
        EXPECT_EQ(read->GetWrapMode(), 2);
        // A direct read gets no tree, so it can take only bytes laid out exactly like the current
        // form. Of the rows, the first two qualify, which shows that culling types 2 and 3 become
        // 1 on this path as well. The names are compared as text, not as pointers.
        if (c.version == 3 && std::string(c.physicsName) == "m_AnimatePhysics")
        {
            Animation* streamed = ProduceAnimationObject<Animation>();
            ASSERT_TRUE(ReadObjectBytesExactly(*streamed, bytes));
            EXPECT_EQ(streamed->GetCullingType(), c.expectedCulling);
            DestroySingleObject(streamed);
        }
        DestroySingleObject(read);
        DestroySingleObject(source);
    }
}

TEST(AnimationNetworkStates, RecordsOfTheFirstCountStates)
{
    // The enabled flag takes four bytes with its padding, and weight and time take four each: 4 +
    // 4 + 4 = 12.
    static_assert(sizeof(AnimationStateNetworkData) == 12, "one 12-byte record per state");
    LegacyWorld world;
    Transform& root = world.Make("Root");
    AnimationClip& a = world.Clip("A", kWrapLoop);
    AnimationClip& b = world.Clip("B", kWrapLoop);
    // Both clips are two seconds long and loop, which the wrapped time below depends on.
    LegacyWorld::AddPositionCurve(a, "", {{0.0f, Vector3f(0, 0, 0)}, {2.0f, Vector3f(2, 0, 0)}});
    LegacyWorld::AddPositionCurve(b, "", {{0.0f, Vector3f(0, 0, 0)}, {2.0f, Vector3f(2, 0, 0)}});
    LegacyWorld::Finish(a);
    LegacyWorld::Finish(b);
    Animation& animation = world.AddAnimation(root, {&a, &b});
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    // The provider makes the states on first use.
    EXPECT_EQ(provider->GetStateCount(animation), 2);

    AnimationStateNetworkData in[2] = {{true, 0.25f, 3.5f}, {true, 0.75f, 1.0f}};
    // The array holds two records but the count is 1. The second record is enabled as well, so
    // applying it by mistake would switch on state B.
    provider->SetStates(animation, in, 1);
    const AnimationState& first = *animation.GetStates()[0];
    EXPECT_TRUE(first.GetEnabled());
    EXPECT_EQ(first.GetWeight(), 0.25f);
    EXPECT_EQ(first.GetTime(), 3.5);
    // Time 3.5 in a loop of 2 seconds is one full pass plus 1.5. GetTime() keeps the unwrapped
    // 3.5.
    EXPECT_NEAR(first.GetWrappedTime(), 1.5f, 1e-6f);
    // The time was set by a jump and not by playing up to it, so the event position has to be
    // looked up again.
    EXPECT_EQ(first.GetEventCursor(), AnimationState::kCursorReseek);
    EXPECT_FALSE(animation.GetStates()[1]->GetEnabled()) << "only the first count states";

    // The enabled flags start as the opposite of what is expected and the numbers as -1, so a
    // record that was not written cannot pass.
    AnimationStateNetworkData out[2] = {{false, -1, -1}, {true, -1, -1}};
    provider->GetStates(animation, out, 2);
    EXPECT_TRUE(out[0].enabled);
    EXPECT_EQ(out[0].weight, 0.25f);
    EXPECT_EQ(out[0].time, 3.5f);
    EXPECT_FALSE(out[1].enabled);
    EXPECT_EQ(out[1].weight, 0.0f);
    // Asking for more records than states leaves the rest alone.
    AnimationStateNetworkData many[3] = {{}, {}, {true, 9, 9}};
    provider->GetStates(animation, many, 3);
    EXPECT_EQ(many[2].weight, 9.0f);
}

struct EventScene
{
    EventScene() : root(world.Make("Root"))
    {
        // The order of these two calls is the component order that the dispatch tests check.
        first = &world.Add<TestEventReceiver>(root);
        second = &world.Add<TestEventReceiver>(root);
        // No clips are needed, because the tests hand the event to the dispatch themselves instead
        // of playing up to it.
        animation = &world.AddAnimation(root, {});
        event.functionName = "Step";
        event.time = 0.5f;
    }
    // Must stay declared before root: members are initialized in declaration order, and root's
    // initializer calls world.Make().
    LegacyWorld world;
    Transform& root;
    // The GameObject owns both receivers and the Animation. These pointers dangle once a test
    // destroys their targets.
    TestEventReceiver* first = nullptr;
    TestEventReceiver* second = nullptr;
    Animation* animation = nullptr;
    AnimationEvent event;
};

TEST(AnimationEventDispatch, EveryScriptOfTheGameObjectInComponentOrder)
{
    EventScene scene;
    EXPECT_TRUE(DispatchAnimationEvent(scene.event, *scene.animation, nullptr, nullptr, nullptr));
    // The GameObject also carries a Transform and the Animation. The recording calls skip both, so
    // exactly the two receivers are counted.
    ASSERT_EQ(scene.world.scripts.calls.size(), 2u);
    EXPECT_EQ(scene.world.scripts.calls[0].receiverID, scene.first->GetInstanceID());
    EXPECT_EQ(scene.world.scripts.calls[1].receiverID, scene.second->GetInstanceID());
    EXPECT_EQ(scene.event.m_StateSender, nullptr) << "the sender is set for the calls only";

    // Not active in the hierarchy: nobody is called.
    scene.world.scripts.calls.clear();
    scene.root.GetGameObjectPtr()->SetActive(false);
    EXPECT_FALSE(DispatchAnimationEvent(scene.event, *scene.animation, nullptr, nullptr, nullptr));
    EXPECT_TRUE(scene.world.scripts.calls.empty());
}

TEST(AnimationEventDispatch, AnUnusableSignatureLogsAndTheOtherScriptsStillRun)
{
    EventScene scene;
    // The recording calls refuse "Step" before they record it or run onCall, so neither list nor
    // counter grows for it.
    scene.world.scripts.badSignatureFunction = "Step";
    int calls = 0;
    scene.world.scripts.onCall = [&](Tolva::Component&, AnimationEvent&) { ++calls; };
    LogCapture log;
    EXPECT_TRUE(DispatchAnimationEvent(scene.event, *scene.animation, nullptr, nullptr, nullptr));
    // One message per receiver: the second shows that the walk went on after the first refusal.
    // The dispatch still returned true although no method ran.
    EXPECT_EQ(log.Count("Failed to call AnimationEvent Step of class TestEventReceiver.\nThe function must have either 0 or 1 parameters and "
                        "the parameter can only be: string, float, int, enum, Object and AnimationEvent."),
              2u);
    // A different method name on the same objects reaches both.
    scene.event.functionName = "Other";
    DispatchAnimationEvent(scene.event, *scene.animation, nullptr, nullptr, nullptr);
    // The counter was still 0 after "Step", so both calls come from "Other".
    EXPECT_EQ(calls, 2);
}

// An event that no script of its object takes is an error naming the method and the object;
// one that some script takes is not.
TEST(AnimationEventDispatch, AnEventNoScriptTakesIsAnError)
{
    const char kNoReceiver[] = "AnimationEvent 'Step' on 'Lonely' has no receiver: no script of the object has that method";
    LegacyWorld world;
    Transform& lonely = world.Make("Lonely");
    // The object has just a Transform and this Animation, and both are skipped as receivers.
    Animation& animation = world.AddAnimation(lonely, {});
    AnimationEvent event;
    event.functionName = "Step";
    {
        LogCapture log;
        // The result is true even with no receiver. The log is the only sign of the error here.
        EXPECT_TRUE(DispatchAnimationEvent(event, animation, nullptr, nullptr, nullptr));
        EXPECT_EQ(log.Count(kNoReceiver), 1u);
    }
    // With one receiver that takes the event, the same dispatch has to stay silent. The first
    // capture has ended with its block, so the new one counts from zero.
    world.Add<TestEventReceiver>(lonely);
    LogCapture log;
    EXPECT_TRUE(DispatchAnimationEvent(event, animation, nullptr, nullptr, nullptr));
    EXPECT_EQ(world.scripts.calls.size(), 1u);
    EXPECT_EQ(log.Count(kNoReceiver), 0u);
}

TEST(AnimationEventDispatch, MethodsThatChangeOrDestroyTheGameObjectEndTheWalkSafely)
{
    {
        // Adding components reallocates the list: the walk goes on by index.
        EventScene scene;
        // Only the first receiver adds components, while the second is still waiting for its call.
        // The eight new ones are not event receivers, so the total stays at two.
        scene.world.scripts.onCall = [&](Tolva::Component& receiver, AnimationEvent&) {
            if (receiver.GetInstanceID() == scene.first->GetInstanceID())
                for (int i = 0; i < 8; ++i)
                    scene.world.Add<TestAnimatedComponent>(scene.root);
        };
        DispatchAnimationEvent(scene.event, *scene.animation, nullptr, nullptr, nullptr);
        EXPECT_EQ(scene.world.scripts.calls.size(), 2u);
    }
    {
        // The first receiver destroys the second: the walk does not call it.
        EventScene scene;
        // Read in advance, because the object behind scene.second is gone after the dispatch.
        const int32_t secondID = scene.second->GetInstanceID();
        scene.world.scripts.onCall = [&](Tolva::Component& receiver, AnimationEvent&) {
            if (receiver.GetInstanceID() == scene.first->GetInstanceID())
                DestroyObjectChecked(scene.second, true);
        };
        DispatchAnimationEvent(scene.event, *scene.animation, nullptr, nullptr, nullptr);
        ASSERT_EQ(scene.world.scripts.calls.size(), 1u);
        EXPECT_NE(scene.world.scripts.calls[0].receiverID, secondID);
    }
    {
        // Destroying the whole GameObject from an event fired by the component's own update.
        LegacyWorld world;
        Transform& root = world.Make("Doomed");
        // An unrelated object that must come through the update untouched.
        Transform& keep = world.Make("Keep");
        world.Add<TestEventReceiver>(root);
        world.Add<TestEventReceiver>(root);
        AnimationClip& clip = world.Clip("Boom", kWrapLoop);
        LegacyWorld::AddPositionCurve(clip, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 0, 0)}});
        // Both events lie inside the single 0.3 second frame below. With two receivers that could
        // make four calls, so a walk that went on after the destruction would show up in the
        // count.
        LegacyWorld::AddEvent(clip, 0.1f, "Explode");
        LegacyWorld::AddEvent(clip, 0.2f, "Explode");
        LegacyWorld::Finish(clip);
        Animation& animation = world.AddAnimation(root, {&clip}, &clip);
        // AddAnimation() turns automatic playing off, so the clip has to be started here for the
        // update to reach its events.
        animation.PlayDefaultClip(Animation::kStopAll);
        world.scripts.onCall = [&](Tolva::Component& receiver, AnimationEvent&) {
            if (GameObject* go = receiver.GetGameObjectPtr())
                DestroyObjectChecked(go, true);
        };
        // The clock has to move first, since the update takes its time step from it. 0.3 stays
        // below the largest step a frame may have.
        world.AdvanceFrame(0.3);
        UpdateAnimationManager();
        // The first call destroys the GameObject, which must cancel both the second receiver's
        // call and the event at 0.2.
        EXPECT_EQ(world.scripts.calls.size(), 1u);
        EXPECT_TRUE(keep.GetGameObjectPtr()->IsActive());
        // The destroyed component must also have left the manager's list, or the next update would
        // visit a dead object.
        EXPECT_TRUE(GetAnimationManager()->m_Animations.empty());
    }
}
} // namespace legacy_transfer_test
