// Dropped pickups, fragments and their collector in this process, at 0.02 s frames.
#include "HealthTestWorld.h"

#include <cmath>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/PlayerController.h"
#include "game/flow/GameFlowManager.h"
#include "game/level/CollectibleFragment.h"
#include "game/level/DroppedPickup.h"
#include "game/util/GameText.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/gameobject/GameObject.h"

namespace GameTests
{
namespace
{
class PickupTest : public HealthTest
{
protected:
    // A lying pickup at the position, the pickup target at the target point.
    Ref<Game::DroppedPickup> NewPickup(Vector3 position, Vector3 target)
    {
        Ref<TolvaEngine::GameObject> aim = NewGameObject(Game::Text::kPickupTargetName);
        aim->get_transform()->set_position(target);
        Ref<TolvaEngine::GameObject> go = NewBody("Pickup");
        go->get_transform()->set_position(position);
        Ref<Game::DroppedPickup> pickup = go->AddComponent<Game::DroppedPickup>();
        go->SetActive(true);
        pickup->Start();
        return pickup;
    }
    static Vector3 At(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_position(); }
    // A collector at (40, 0, 0), started, with one fragment on a body at the origin.
    Ref<Game::CollectibleFragment> NewCollectedFragment()
    {
        Ref<TolvaEngine::GameObject> home = NewGameObject("Collector");
        home->get_transform()->set_position(Vector3(40, 0, 0));
        Ref<Game::FragmentCollector> collector = home->AddComponent<Game::FragmentCollector>();
        collector->burstEffect = NewPrefab("Sparkle");
        Ref<TolvaEngine::GameObject> go = NewBody("Fragment");
        Ref<Game::CollectibleFragment> fragment = go->AddComponent<Game::CollectibleFragment>();
        fragment->body = go->GetComponent<TolvaEngine::Rigidbody2D>();
        go->SetActive(true);
        collector->fragments = cilnat::Array<Ref<Game::CollectibleFragment>>::New(1);
        (*collector->fragments)[0] = fragment;
        collector->Start();
        return fragment;
    }
    // A frame as the player runs it: the fragment's Update, then the frame's end.
    void FragmentFrame(const Ref<Game::CollectibleFragment>& fragment)
    {
        Step();
        fragment->Update();
    }
};
} // namespace

TEST_F(PickupTest, TheLastQuarterStartsOneBlinkThatRunsToTheEnd)
{
    // Far from the target, so that it lies.
    Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(0, 0, 0), Vector3(1000, 0, 0));
    auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(pickup->get_gameObject()->GetInstanceID()));
    ::SpriteRenderer* renderer = native->QueryComponent<::SpriteRenderer>();
    float blinkFrom = -1.0f;
    int hiddenFrames = 0;
    for (int frame = 1; frame <= 390; ++frame)
    {
        Step();
        pickup->Update();
        if (blinkFrom < 0.0f && pickup->blinking)
            blinkFrom = pickup->lifeLeft;
        hiddenFrames += !renderer->GetEnabled();
    }
    // 2 s left of 8, within a frame of float steps.
    EXPECT_NEAR(blinkFrom, 2.0f, 0.021f);
    // One blink toggles the renderer every 0.1 s: about half of its frames hidden, where a
    // coroutine a frame would keep it hidden nearly always.
    EXPECT_GT(hiddenFrames, 40);
    EXPECT_LT(hiddenFrames, 60);
}

TEST_F(PickupTest, AttractionStartsStrictlyInsideItsRangeAndTheFlightSlowsFar)
{
    const struct
    {
        float distance;  // from the point 10 above the target
        bool attracted;
    } ranges[] = {{64.0f, false}, {63.9f, true}};
    ForEachCase(ranges, [&](const auto& c) {
        Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(c.distance, 10, 0), Vector3(0, 0, 0));
        pickup->Update();
        EXPECT_EQ(pickup->attracted, c.attracted) << c.distance;
        if (c.attracted)
        {
            EXPECT_EQ(pickup->body->get_gravityScale(), 0.0f);
            EXPECT_EQ(pickup->get_gameObject()->get_layer(), 12);
        }
    });
    const struct
    {
        float distance;
        float step;  // dt x flySpeed / clamp(distance, 1, 2)
    } flights[] = {{3.0f, 0.02f * 10.0f / 2.0f}, {0.5f, 0.02f * 10.0f}, {1.5f, 0.02f * 10.0f / 1.5f}};
    ForEachCase(flights, [&](const auto& c) {
        Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(c.distance, 10, 0), Vector3(0, 0, 0));
        pickup->attracted = true;
        pickup->Update();
        EXPECT_NEAR(At(pickup).x, std::max(0.0f, c.distance - c.step), 1e-5f) << c.distance;
    });
}

TEST_F(PickupTest, OnlyAValueOf10PlaysTheBigCollectState)
{
    const struct
    {
        int32_t value;
        const char* state;
    } cases[] = {{10, "CollectBig"}, {9, "Collect"}, {11, "Collect"}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(0, 0, 0), Vector3(1000, 0, 0));
        pickup->animator = pickup->GetComponent<TolvaEngine::Animator>();
        pickup->value = c.value;
        pickup->attracted = true;
        PlayedStates().clear();
        pickup->Collect();
        ASSERT_EQ(PlayedStates().size(), 1u) << c.value;
        EXPECT_EQ(PlayedStates()[0].animator, pickup->animator.Object()) << c.value;
        EXPECT_EQ(PlayedStates()[0].stateHash, TolvaEngine::Animator::StringToHash(Str(c.state))) << c.value;
        EXPECT_TRUE(pickup->collected) << c.value;
        EXPECT_FALSE(pickup->attracted) << c.value;
        EXPECT_EQ(pickup->spriteRenderer->get_sortingOrder(), 10) << c.value;
    });
}

TEST_F(PickupTest, TouchingThePlayerPaysTheValueToTheFlowManager)
{
    Ref<TolvaEngine::GameObject> flowObject = NewGameObject("Flow");
    Ref<Game::GameFlowManager> flow = flowObject->AddComponent<Game::GameFlowManager>();
    flow->Awake();
    EXPECT_EQ(Ref<Game::GameFlowManager>(Game::GameFlowManager::Instance).Object(), flow.Object());
    flow->StartCoroutine(Str(Game::Text::kAddCoinsMethod), cilnat::Box(int32_t(10)));
    EXPECT_EQ(flow->coins, 10);
    EXPECT_EQ(flow->points, 10);
}

TEST_F(PickupTest, ReleasingNoContentsOnlyRemovesThePickup)
{
    Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(0, 0, 0), Vector3(1000, 0, 0));
    pickup->contents = cilnat::Array<Ref<TolvaEngine::GameObject>>::New(1);
    (*pickup->contents)[0] = NewPrefab("Content");
    const int32_t id = pickup->get_gameObject()->GetInstanceID();
    pickup->ReleaseContents();
    Step();
    EXPECT_EQ(Clones("Content"), 0);
    EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr);
}

// The player's body touching a lying pickup is paid its value through the flow manager, hears
// the pickup sound and gets the pickup effect where it is; any other body gets nothing, and the
// pickup itself stays either way.
TEST_F(PickupTest, AContactWithThePlayerPaysSoundsAndLeavesTheEffect)
{
    const struct
    {
        const char* tag;
        bool pays;
    } cases[] = {{"Player", true}, {"Enemy", false}};
    ForEachCase(cases, [&](const auto& c) {
        OneShots().clear();
        Ref<TolvaEngine::GameObject> flowObject = NewGameObject("Flow");
        Ref<Game::GameFlowManager> flow = flowObject->AddComponent<Game::GameFlowManager>();
        flow->Awake();
        // The player's parts the contact uses; its controller does not wake.
        Ref<TolvaEngine::GameObject> hero = NewBody("Hero");
        hero->get_transform()->set_position(Vector3(30, 40, 0));
        hero->set_tag(Str(c.tag));
        Ref<Game::PlayerController> controller = hero->AddComponent<Game::PlayerController>();
        controller->flowManager = flow;
        controller->audioSource = hero->GetComponent<TolvaEngine::AudioSource>();
        controller->collectClip = NewClip();
        controller->pickupEffect = NewPrefab("Sparkle");
        Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(0, 0, 0), Vector3(1000, 0, 0));
        pickup->player = controller;
        pickup->value = 7;
        const int32_t id = pickup->get_gameObject()->GetInstanceID();
        pickup->OnCollisionEnter2D(CollisionWith(hero->GetComponent<TolvaEngine::BoxCollider2D>(), {}));
        EXPECT_EQ(flow->coins, c.pays ? 7 : 0) << c.tag;
        ASSERT_EQ(OneShots().size(), c.pays ? 1u : 0u) << c.tag;
        if (c.pays)
        {
            EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
            EXPECT_EQ(ClonesMadeAt("Sparkle"), std::vector<Vector3>{Vector3(30, 40, 0)});
        }
        else
        {
            EXPECT_EQ(Clones("Sparkle"), 0);
        }
        Step();
        EXPECT_NE(InstanceIDToLoadedObject(id), nullptr) << c.tag;
    });
}

// The launch sets the rise to the vertical speed plus the launch speed with no sideways speed,
// and gives the whole lifetime again; a lying pickup goes when its time is out, an attracted
// one does not count down.
TEST_F(PickupTest, TheLaunchRisesAndRenewsTheLifetimeThatEndsOnlyALyingPickup)
{
    Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(0, 0, 0), Vector3(1000, 0, 0));
    EXPECT_EQ(pickup->body->get_velocity(), Vector2(0, 10));
    pickup->body->set_velocity(Vector2(5, 3));
    pickup->lifetime = 0.5f;
    pickup->lifeLeft = 0.1f;
    pickup->Relaunch();
    EXPECT_EQ(pickup->body->get_velocity(), Vector2(0, 13));
    EXPECT_EQ(pickup->lifeLeft, 0.5f);

    const struct
    {
        bool attracted;
        bool goes;
    } cases[] = {{false, true}, {true, false}};
    ForEachCase(cases, [&](const auto& c) {
        // Attracted toward a target it never reaches in this time.
        Ref<Game::DroppedPickup> lying = NewPickup(Vector3(0, 0, 0), Vector3(1000, 0, 0));
        lying->lifetime = 0.5f;
        lying->Relaunch();
        lying->attracted = c.attracted;
        lying->flySpeed = 0.0f;
        const int32_t id = lying->get_gameObject()->GetInstanceID();
        int frames = 0;
        for (; frames < 40 && InstanceIDToLoadedObject(id) != nullptr; ++frames)
        {
            lying->Update();
            Step();
        }
        EXPECT_EQ(InstanceIDToLoadedObject(id) == nullptr, c.goes) << c.attracted;
        if (c.goes)
        {
            // 0.5 s of 0.02 s frames, within a frame of float steps.
            EXPECT_NEAR(frames, 25, 1);
        }
    });
}

// The release spawns as many of the contents as its count, each drawn from the list, where the
// pickup is, and then removes the pickup.
TEST_F(PickupTest, ReleasingContentsSpawnsTheCountDrawnFromTheList)
{
    Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(4, 6, 0), Vector3(1000, 0, 0));
    pickup->contents = cilnat::Array<Ref<TolvaEngine::GameObject>>::New(2);
    (*pickup->contents)[0] = NewPrefab("Coin");
    (*pickup->contents)[1] = NewPrefab("Gem");
    pickup->contentsCount = 5;
    Seed(9);
    int gems = 0;
    for (int i = 0; i < 5; ++i)
        gems += TolvaEngine::Random::Range(0, 2);
    Seed(9);
    const int32_t id = pickup->get_gameObject()->GetInstanceID();
    pickup->ReleaseContents();
    EXPECT_EQ(Clones("Gem"), gems);
    EXPECT_EQ(Clones("Coin"), 5 - gems);
    for (const char* name : {"Coin", "Gem"})
        for (const Vector3& at : ClonesMadeAt(name))
            EXPECT_EQ(at, Vector3(4, 6, 0)) << name;
    Step();
    EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr);
}

// The move eases the pickup onto its point over a second of smoothed frame time, logging its
// progress each frame and slowing its animation from 4 toward 0.5, with the arrival call due
// as it ends.
TEST_F(PickupTest, TheMoveEasesOntoItsPointInASecondAndCallsTheArrival)
{
    Ref<Game::DroppedPickup> pickup = NewPickup(Vector3(10, 0, 0), Vector3(1000, 0, 0));
    pickup->animator = pickup->GetComponent<TolvaEngine::Animator>();
    pickup->body->set_simulated(false);
    const float start = CameraTestTime::Now();
    pickup->StartCoroutine(pickup->PickupMoveTo(0, 10, 0));
    EXPECT_TRUE(pickup->IsInvoking(Str(Game::Text::kPickupArrivalMethod)));
    EXPECT_NEAR(AnimatorRecordOf(pickup->animator.Get()).speed, 0.02f * -3.5f + 4.0f, 1e-4f);
    RunUntil(start + 0.5f);
    const Vector3 halfWay = At(pickup);
    // Eased: well over half of the way in half the time.
    EXPECT_GT(Vector3::Distance(halfWay, Vector3(10, 0, 0)), 0.6f * Vector3::Distance(Vector3(0, 10, 0), Vector3(10, 0, 0)));
    RunUntil(start + 0.98f);
    EXPECT_FALSE(Logged(3).empty());
    EXPECT_NEAR(Vector3::Distance(At(pickup), Vector3(0, 10, 0)), 0.0f, 0.05f);
    EXPECT_NEAR(AnimatorRecordOf(pickup->animator.Get()).speed, 0.5f, 0.1f);
}

// ---- Fragments -----------------------------------------------------------------------------------
TEST_F(PickupTest, ALaunchedFragmentRisesSpinningThenFliesHome)
{
    Ref<Game::CollectibleFragment> fragment = NewCollectedFragment();
    Ref<Game::FragmentCollector> collector = fragment->collector;
    Ref<TolvaEngine::GameObject> go = fragment->get_gameObject();
    EXPECT_EQ(collector->remaining, 1);
    EXPECT_EQ(fragment->collector.Get(), collector.Get());

    fragment->launchRequested = true;
    fragment->Update();
    EXPECT_FALSE(fragment->launchRequested);
    float highest = 0.0f;
    int frames = 0;
    while (!fragment->flyingToCollector && frames < 100)
    {
        FragmentFrame(fragment);
        highest = std::max(highest, At(fragment).y);
        ++frames;
    }
    ASSERT_TRUE(fragment->flyingToCollector);
    EXPECT_NEAR(highest, 16.0f, 0.02f);
    // Two turns: the spin ends at 720 degrees, which reads as 0.
    const float turn = fragment->get_transform()->get_eulerAngles().z;
    EXPECT_NEAR(std::min(turn, 360.0f - turn), 0.0f, 0.5f);

    // Flying: each frame starts a new move home from where it is; it closes in, slowly.
    const Vector3 homePoint(40, 0, 0);
    const float before = Vector3::Distance(At(fragment), homePoint);
    for (int frame = 0; frame < 100; ++frame)
        FragmentFrame(fragment);
    EXPECT_LT(Vector3::Distance(At(fragment), homePoint), before - 5.0f);
    // It arrives in the frame it is on the collector's position.
    const int32_t id = go->GetInstanceID();
    EXPECT_EQ(collector->remaining, 1);
    fragment->get_transform()->set_position(homePoint);
    fragment->Update();
    EXPECT_EQ(collector->remaining, 0);
    Step();
    EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr);
    EXPECT_EQ(Clones("Sparkle"), 1);
}

TEST_F(PickupTest, AFragmentHoldsStillOverTheFramesOfAPauseAndGoesOnAfter)
{
    // After a pause the smoothed frame time fades out over some frames while the frame time is
    // already 0: those frames take no step of the rise, the spin or the flight home, and start
    // no move home.
    const struct
    {
        const char* name;
        int framesBefore; // after the launch
    } cases[] = {{"rising and spinning", 10}, {"flying home", 70}};
    const float fading[] = {0.015f, 0.01f, 0.005f, 0.001f, 0.0f};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::CollectibleFragment> fragment = NewCollectedFragment();
        fragment->launchRequested = true;
        fragment->Update();
        for (int frame = 0; frame < c.framesBefore; ++frame)
            FragmentFrame(fragment);
        ASSERT_EQ(fragment->flyingToCollector, c.framesBefore > 50);
        const Vector3 held = At(fragment), turned = fragment->get_transform()->get_eulerAngles();
        const size_t steps = Logged(3).size();
        ASSERT_GT(steps, 0u) << "each step logs";
        TestTime::Delta() = 0.0f;
        for (float smooth : fading)
        {
            CameraTestTime::Smooth() = smooth;
            FragmentFrame(fragment);
            EXPECT_EQ(At(fragment), held) << "smoothed " << smooth;
            EXPECT_EQ(fragment->get_transform()->get_eulerAngles(), turned) << "smoothed " << smooth;
        }
        EXPECT_EQ(Logged(3).size(), steps) << "no step logged while paused";
        TestTime::Delta() = CameraTestTime::Smooth() = 0.02f;
        FragmentFrame(fragment);
        EXPECT_NE(At(fragment), held);
    });
}

TEST_F(PickupTest, CollectorsBurstOnEachArrivalThatLeavesNoneRemaining)
{
    const struct
    {
        int fragments, arrivals, bursts;
    } cases[] = {{0, 1, 1}, {2, 1, 0}, {2, 2, 1}, {1, 2, 2}};
    for (const auto& c : cases)
    {
        Ref<TolvaEngine::GameObject> home = NewGameObject("Collector");
        Ref<Game::FragmentCollector> collector = home->AddComponent<Game::FragmentCollector>();
        collector->burstEffect = NewPrefab("Sparkle");
        collector->fragments = cilnat::Array<Ref<Game::CollectibleFragment>>::New(c.fragments);
        for (int i = 0; i < c.fragments; ++i)
            (*collector->fragments)[i] = NewGameObject("Fragment")->AddComponent<Game::CollectibleFragment>();
        collector->Start();
        const int before = Clones("Sparkle");
        for (int i = 0; i < c.arrivals; ++i)
            collector->FragmentArrived();
        // Each burst spawns at once, then twice more 0.2 s apart.
        EXPECT_EQ(Clones("Sparkle") - before, c.bursts) << c.fragments << " " << c.arrivals;
        RunUntil(CameraTestTime::Now() + 0.5f);
        EXPECT_EQ(Clones("Sparkle") - before, 3 * c.bursts) << c.fragments << " " << c.arrivals;
    }
}
} // namespace GameTests
