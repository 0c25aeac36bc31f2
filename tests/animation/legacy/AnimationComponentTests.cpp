// The legacy Animation component: states made from its clip list, playback control and the
// queue, culling by renderer visibility, and the manager's update lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/legacy/LegacyAnimationTestSupport.h"
#include "objects/gameobject/GameObject.h"
#include "support/LogCapture.h"

namespace legacy_component_test
{
// A one-second clip moving the root's x from 0 to 2.
AnimationClip& MovingClip(LegacyWorld& world, const char* name, int32_t wrapMode = kWrapDefault, std::vector<float> events = {})
{
    AnimationClip& clip = world.Clip(name, wrapMode);
    LegacyWorld::AddPositionCurve(clip, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
    for (float e : events)
        LegacyWorld::AddEvent(clip, e, name);
    LegacyWorld::Finish(clip);
    return clip;
}

TEST(AnimationComponent, CullingByRenderersWithoutAVisibleOneJoinsNoListUntilOneBecomesVisible)
{
    LegacyWorld world;
    Transform& root = world.Make("Root");
    AnimationClip& clip = MovingClip(world, "Walk", kWrapLoop);
    Animation& animation = world.AddAnimation(root, {&clip}, &clip);
    animation.SetCullingType(Animation::kCullingBasedOnRenderers);
    ASSERT_TRUE(animation.PlayDefaultClip(Animation::kStopAll));
    EXPECT_FALSE(animation.IsInManagerList());
    EXPECT_FALSE(animation.IsVisible());
    world.AdvanceFrame(0.25);
    UpdateAnimationManager();
    world.AdvanceFrame(0.25);
    UpdateAnimationManager();
    EXPECT_EQ(root.GetLocalPosition().x, 0.0f) << "culled: not stepped";

    // A renderer below it becomes visible: the component joins at once and catches up with
    // the whole time it was culled.
    Animation::OnRendererEvent(&animation, nullptr, kBecameVisibleEvent);
    EXPECT_TRUE(animation.IsInManagerList());
    EXPECT_NEAR(animation.GetStates()[0]->GetTime(), 0.5, 1e-5);
    EXPECT_NEAR(root.GetLocalPosition().x, 1.0f, 1e-4f);
    // Invisible again (no watched renderer is visible): out of the list.
    Animation::OnRendererEvent(&animation, nullptr, kBecameInvisibleEvent);
    EXPECT_FALSE(animation.IsInManagerList());
}

TEST(AnimationComponent, EmptyClipListJoinsNoListWhileTheWorldRuns)
{
    LegacyWorld world;
    Transform& root = world.Make("Root");
    Animation& animation = world.AddAnimation(root, {});
    animation.SetEnabled(false);
    animation.SetEnabled(true);
    animation.BuildAnimationStates();
    EXPECT_TRUE(animation.GetStates().empty());
    EXPECT_FALSE(animation.IsInManagerList());
    EXPECT_FALSE(animation.PlayDefaultClip(Animation::kStopAll));
}

TEST(AnimationComponent, DefaultClipNotInTheListLogsAndPlaysNothing)
{
    LegacyWorld world;
    Transform& root = world.Make("Root");
    AnimationClip& walk = MovingClip(world, "Walk");
    AnimationClip& run = MovingClip(world, "Run");
    Animation& animation = world.AddAnimation(root, {&walk}, &run);
    LogCapture log;
    EXPECT_FALSE(animation.PlayDefaultClip(Animation::kStopAll));
    EXPECT_TRUE(log.Contains("Default clip could not be found in attached animations list."));
    for (const AnimationState* state : animation.GetStates())
        EXPECT_FALSE(state->GetEnabled());
}

TEST(AnimationComponent, ClipsNotMarkedLegacyAreRefusedWithAWarning)
{
    LegacyWorld world;
    Transform& root = world.Make("Hero");
    AnimationClip& walk = MovingClip(world, "Walk");
    AnimationClip& mecanim = world.Clip("Mecanim", kWrapDefault, false);
    LegacyWorld::Finish(mecanim);
    Animation& animation = world.AddAnimation(root, {&mecanim, &walk});
    LogCapture log;
    animation.BuildAnimationStates();
    EXPECT_TRUE(log.Contains("The AnimationClip 'Mecanim' used by the Animation component 'Hero' must be marked as Legacy."));
    ASSERT_EQ(animation.GetStates().size(), 1u);
    EXPECT_EQ(animation.GetStates()[0]->GetName(), "Walk");
}

struct LayeredScene
{
    LayeredScene() : root(world.Make("Root"))
    {
        for (const char* name : {"A0", "B0", "A1", "B1"})
            clips.push_back(&MovingClip(world, name));
        animation = &world.AddAnimation(root, clips);
        for (const char* name : {"A1", "B1"})
            animation->FindStateByName(name)->SetLayer(1);
    }
    AnimationState& State(const char* name) { return *animation->FindStateByName(name); }
    LegacyWorld world;
    Transform& root;
    std::vector<AnimationClip*> clips;
    Animation* animation = nullptr;
};

TEST(AnimationComponent, PlayModesStopTheTargetsLayerOrAllLayersAndDropTheirQueuedRequests)
{
    struct Case
    {
        int32_t mode;
        bool otherLayerStillPlays;
        size_t queueLeft;
    };
    for (const Case& c : {Case{Animation::kStopSameLayer, true, 1}, Case{Animation::kStopAll, false, 0}})
    {
        LayeredScene scene;
        scene.animation->Play(scene.State("A0"), Animation::kStopSameLayer);
        scene.animation->Play(scene.State("A1"), Animation::kStopSameLayer);
        ASSERT_NE(scene.animation->QueueCrossFade(scene.State("B0"), 0.0f, Animation::kStopSameLayer, false), nullptr);
        ASSERT_NE(scene.animation->QueueCrossFade(scene.State("B1"), 0.0f, Animation::kStopSameLayer, false), nullptr);
        ASSERT_EQ(scene.animation->GetQueue().size(), 2u);

        scene.animation->Play(scene.State("B0"), c.mode);
        EXPECT_TRUE(scene.State("B0").GetEnabled());
        EXPECT_FALSE(scene.State("A0").GetEnabled());
        EXPECT_EQ(scene.State("A1").GetEnabled(), c.otherLayerStillPlays) << "mode " << c.mode;
        EXPECT_EQ(scene.animation->GetQueue().size(), c.queueLeft) << "mode " << c.mode;
        // The dropped clones go in the next update.
        const size_t before = scene.animation->GetStates().size();
        scene.animation->UpdateAnimation(scene.world.Now());
        EXPECT_EQ(scene.animation->GetStates().size(), before - (2 - c.queueLeft)) << "mode " << c.mode;
    }
}

TEST(AnimationComponent, AQueuedRequestStartsWhenItsFadeCoversTheLongestRemainingTimeOfItsLayer)
{
    LegacyWorld world;
    Transform& root = world.Make("Root");
    AnimationClip& walk = MovingClip(world, "Walk", kWrapOnce);
    AnimationClip& wave = MovingClip(world, "Wave", kWrapOnce);
    AnimationClip& idle = MovingClip(world, "Idle", kWrapLoop);
    Animation& animation = world.AddAnimation(root, {&walk, &wave, &idle});
    animation.Play(*animation.FindStateByName("Walk"), Animation::kStopSameLayer);
    AnimationState* queued = animation.QueueCrossFade(*animation.FindStateByName("Wave"), 0.3f, Animation::kStopSameLayer, false);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->GetName(), "Wave - Queued Clone");
    EXPECT_EQ(queued->GetParentName(), "Wave");

    const double t0 = world.Now();
    animation.UpdateAnimation(t0 + 0.6); // 0.4 left > 0.3
    EXPECT_FALSE(queued->GetEnabled());
    EXPECT_EQ(animation.GetQueue().size(), 1u);
    animation.UpdateAnimation(t0 + 0.75); // 0.25 left ≤ 0.3
    EXPECT_TRUE(queued->GetEnabled());
    EXPECT_TRUE(animation.GetQueue().empty());

    // A looping state on the layer blocks a request for ever.
    animation.Play(*animation.FindStateByName("Idle"), Animation::kStopSameLayer);
    animation.QueueCrossFade(*animation.FindStateByName("Walk"), 100.0f, Animation::kStopSameLayer, false);
    for (int i = 1; i <= 8; ++i)
        animation.UpdateAnimation(t0 + 0.75 + i);
    EXPECT_EQ(animation.GetQueue().size(), 1u);
}

TEST(AnimationComponent, PlayingAStateOfAnotherComponentLogsAndOnlyFadesTheOthers)
{
    LegacyWorld world;
    Transform& a = world.Make("A");
    Transform& b = world.Make("B");
    AnimationClip& walk = MovingClip(world, "Walk");
    Animation& first = world.AddAnimation(a, {&walk});
    Animation& second = world.AddAnimation(b, {&walk});
    AnimationState* own = first.FindStateByName("Walk");
    first.Play(*own, Animation::kStopSameLayer);
    AnimationState* foreign = second.FindStateByName("Walk");
    LogCapture log;
    first.CrossFade(*foreign, 0.5f, Animation::kStopSameLayer, true);
    EXPECT_EQ(log.Count("The animation state Walk could not be played because it is not attached to the animation component!\nYou have to "
                        "provide an animation state that is attached to the same animation component."),
              1u);
    EXPECT_TRUE(own->IsFading());
    EXPECT_FALSE(foreign->GetEnabled());
    EXPECT_EQ(first.QueueCrossFade(*foreign, 0.0f, Animation::kStopSameLayer, false), nullptr);
    EXPECT_EQ(log.Count("The animation state Walk could not be played"), 2u);
}

TEST(AnimationManagerUpdate, ComponentsUpdateInJoiningOrderWhileOthersLeaveAndJoin)
{
    LegacyWorld world;
    std::vector<Animation*> components;
    std::vector<int32_t> receivers;
    for (const char* name : {"A", "B", "C", "D"})
    {
        Transform& t = world.Make(name);
        receivers.push_back(world.Add<TestEventReceiver>(t).GetInstanceID());
        AnimationClip& clip = MovingClip(world, name, kWrapLoop, {0.1f});
        Animation& animation = world.AddAnimation(t, {&clip}, &clip);
        animation.PlayDefaultClip(Animation::kStopAll);
        components.push_back(&animation);
    }
    // D leaves before the first walk.
    components[3]->SetEnabled(false);
    auto order = [&]() {
        std::string names;
        for (const RecordedEventCall& call : world.scripts.calls)
            for (size_t i = 0; i < receivers.size(); ++i)
                if (receivers[i] == call.receiverID)
                    names += char('A' + i);
        world.scripts.calls.clear();
        return names;
    };
    world.AdvanceFrame(0.25);
    UpdateAnimationManager();
    EXPECT_EQ(order(), "ABC");

    // While A updates, B leaves and D joins: B is skipped, D waits for the next walk.
    world.scripts.onCall = [&](Tolva::Component& receiver, AnimationEvent&) {
        if (receiver.GetInstanceID() == receivers[0])
        {
            components[1]->SetEnabled(false);
            components[3]->SetEnabled(true);
        }
    };
    world.AdvanceFrame(1.0 / 3.0);
    world.AdvanceFrame(1.0 / 3.0);
    world.AdvanceFrame(1.0 / 3.0);
    UpdateAnimationManager();
    EXPECT_EQ(order(), "AC");
    world.scripts.onCall = nullptr;
    components[1]->SetEnabled(true);
    world.AdvanceFrame(1.0 / 3.0);
    world.AdvanceFrame(1.0 / 3.0);
    world.AdvanceFrame(1.0 / 3.0);
    UpdateAnimationManager();
    // The list keeps its order: A, then D (joined during the last walk), C, and B, which
    // joined last. D's step spans more than a loop: the end of the left cycle and the start
    // of the new one both fire its event.
    EXPECT_EQ(order(), "ADDCB");
}
// A clip of the given length looping the root's x from 0 to 2 (a length of 0 gives one key).
AnimationClip& LoopingClipOfLength(LegacyWorld& world, const char* name, float length)
{
    AnimationClip& clip = world.Clip(name, kWrapLoop);
    if (length > 0.0f)
        LegacyWorld::AddPositionCurve(clip, "", {{0.0f, Vector3f(0, 0, 0)}, {length, Vector3f(2, 0, 0)}});
    else
        LegacyWorld::AddPositionCurve(clip, "", {{0.0f, Vector3f(1, 0, 0)}});
    LegacyWorld::Finish(clip);
    return clip;
}

TEST(AnimationComponent, SyncedLayersShareTheWeightedNormalisedSpeedAndTime)
{
    struct Row
    {
        const char* what;
        float weightA, weightB;
        bool withSinglePose; // a third state whose clip is one instant long
        float speedA, timeA, speedB, timeB;
    };
    // A: 1 s clip at 0.25 s, B: 2 s clip at 1 s, both at speed 1. Weighted by 1 and 3:
    // speed fraction (1 + 3/2) / 4 = 0.625 and time fraction (0.25 + 3 × 0.5) / 4 = 0.4375,
    // each scaled back by its own clip length.
    const Row rows[] = {
        {"weighted", 1.0f, 3.0f, false, 0.625f, 0.4375f, 1.25f, 0.875f},
        {"an instant-long clip takes no part", 1.0f, 3.0f, true, 0.625f, 0.4375f, 1.25f, 0.875f},
        {"no weight: nothing changes", 0.0f, 0.0f, false, 1.0f, 0.25f, 1.0f, 1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        LegacyWorld world;
        Transform& root = world.Make("Root");
        AnimationClip& a = LoopingClipOfLength(world, "A", 1.0f);
        AnimationClip& b = LoopingClipOfLength(world, "B", 2.0f);
        AnimationClip& pose = LoopingClipOfLength(world, "Pose", 0.0f);
        AnimationClip& other = LoopingClipOfLength(world, "Other", 1.0f);
        Animation& animation = world.AddAnimation(root, {&a, &b, &pose, &other});
        animation.AddSyncLayer(0);
        AnimationState& stateA = *animation.FindStateByName("A");
        AnimationState& stateB = *animation.FindStateByName("B");
        AnimationState& statePose = *animation.FindStateByName("Pose");
        AnimationState& stateOther = *animation.FindStateByName("Other");
        ASSERT_EQ(statePose.GetClipStop(), 0.0f);
        const std::pair<AnimationState*, float> setup[] = {{&stateA, row.weightA}, {&stateB, row.weightB}, {&statePose, 1.0f}};
        for (const auto& [state, weight] : setup)
        {
            state->SetEnabled(state != &statePose || row.withSinglePose);
            state->SetWeight(weight);
        }
        stateA.SetTime(0.25f);
        stateB.SetTime(1.0f);
        // A state of another layer is not synchronised.
        stateOther.SetLayer(1);
        stateOther.SetEnabled(true);
        stateOther.SetWeight(1.0f);
        stateOther.SetTime(0.5f);

        // No time passes: what the states show is the synchronisation alone.
        animation.UpdateAnimation(world.Now());
        EXPECT_FLOAT_EQ(stateA.GetSyncedSpeed(), row.speedA);
        EXPECT_FLOAT_EQ(float(stateA.GetTime()), row.timeA);
        EXPECT_FLOAT_EQ(stateB.GetSyncedSpeed(), row.speedB);
        EXPECT_FLOAT_EQ(float(stateB.GetTime()), row.timeB);
        EXPECT_FLOAT_EQ(stateOther.GetSyncedSpeed(), 1.0f);
        EXPECT_FLOAT_EQ(float(stateOther.GetTime()), 0.5f);
        EXPECT_FALSE(std::isnan(statePose.GetTime()));
    }
}

TEST(AnimationComponent, DestroyingTheComponentTakesItsStatesAndOwnedClipsButNotTheOthers)
{
    LegacyWorld world;
    Transform& root = world.Make("Root");
    AnimationClip& walk = MovingClip(world, "Walk", kWrapLoop);
    // Made here, not by the world: the component destroys it.
    AnimationClip* owned = ProduceAnimationObject<AnimationClip>();
    owned->SetLegacy(true);
    const int32_t ownedID = owned->GetInstanceID();
    Animation& animation = world.AddAnimation(root, {&walk});
    animation.AddOwnedClip(*owned);
    animation.Play(*animation.FindStateByName("Walk"), Animation::kStopSameLayer);
    ASSERT_NE(walk.GetStateUsers().next, &walk.GetStateUsers()) << "the state uses the clip";

    DestroyObjectChecked(&animation, true);
    EXPECT_EQ(InstanceIDToLoadedObject(ownedID), nullptr);
    EXPECT_EQ(InstanceIDToLoadedObject(walk.GetInstanceID()), &walk);
    EXPECT_EQ(walk.GetStateUsers().next, &walk.GetStateUsers()) << "no state is left using the clip";
    // Nothing of the component is left in the update lists.
    UpdateAnimationManager();
    EXPECT_TRUE(GetAnimationManager()->m_Animations.empty());
}

TEST(AnimationComponent, StatesFollowTheirClipsReloadAndLoseThemWhenTheClipGoes)
{
    LegacyWorld world;
    Transform& root = world.Make("Root");
    // Made here, not by the world: the test destroys it.
    AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
    clip->SetName("Walk");
    clip->SetLegacy(true);
    LegacyWorld::AddPositionCurve(*clip, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(2, 0, 0)}});
    LegacyWorld::Finish(*clip);
    // A second state on another layer, driving a child, keeps the component sampling.
    Transform& child = world.Make("Child", &root);
    AnimationClip& idle = world.Clip("Idle", kWrapLoop);
    LegacyWorld::AddPositionCurve(idle, "Child", {{0.0f, Vector3f(0, 5, 0)}, {1.0f, Vector3f(0, 5, 0)}});
    LegacyWorld::Finish(idle);
    Animation& animation = world.AddAnimation(root, {clip, &idle});
    AnimationState& state = *animation.FindStateByName("Walk");
    animation.Play(state, Animation::kStopSameLayer);
    AnimationState& idleState = *animation.FindStateByName("Idle");
    idleState.SetLayer(1);
    animation.Play(idleState, Animation::kStopSameLayer);
    animation.UpdateAnimation(world.Now());
    ASSERT_EQ(state.GetClipStop(), 1.0f);
    ASSERT_FALSE(state.HasEvents());
    ASSERT_EQ(animation.GetBoundCurves().size(), 2u);

    // A reload that lengthens the clip and gives it an event reaches the state.
    clip->GetPositionCurves()[0].curve.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(4, 0, 0)));
    LegacyWorld::AddEvent(*clip, 0.5f, "Step");
    state.ClearDirtyMask();
    LegacyWorld::Finish(*clip);
    EXPECT_EQ(state.GetClipStop(), 2.0f);
    EXPECT_TRUE(state.HasEvents());
    EXPECT_NE(state.GetDirtyMask() & AnimationState::kRebuildBindings, 0);

    // The clip goes: the state keeps playing nothing, and the bindings are made again
    // without its curves.
    DestroySingleObject(clip);
    EXPECT_EQ(state.GetClip(), nullptr);
    EXPECT_FALSE(state.HasEvents());
    world.AdvanceFrame(0.1);
    animation.UpdateAnimation(world.Now());
    EXPECT_EQ(animation.GetBoundCurves().size(), 1u);
    EXPECT_EQ(child.GetLocalPosition().y, 5.0f);
}

} // namespace legacy_component_test
