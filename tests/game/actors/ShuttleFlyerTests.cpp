// The shuttle flyer on scenes built in this process: the fast flight to the second point's
// height, the slow legs toward the farther point, the speed parameter, the eased leg's end just
// short of its point, the attack cycle, and the death that stops it and tells the stomp boss.
#include "EnemyTestWorld.h"

#include <cmath>

#include "game/actors/ShuttleFlyer.h"
#include "game/actors/StompBoss.h"

namespace GameTests
{
namespace
{
using Game::ShuttleFlyer;

const std::vector<const char*> kShuttleStates = {"ShuttleAttack"};

class ShuttleFlyerTest : public EnemyTest
{
protected:
    // "PointA" at (-100, 50), "PointB" at (100, 20), a flyer at the position, not started.
    Ref<ShuttleFlyer> NewShuttle(Vector3 at, bool withSpeedAnimator = true)
    {
        m_PointA = NewTarget("PointA", Vector3(-100.0f, 50.0f, 0.0f));
        m_PointB = NewTarget("PointB", Vector3(100.0f, 20.0f, 0.0f));
        Ref<TolvaEngine::Animator> speed = withSpeedAnimator ? NewAnimated("ShuttleRig") : nullptr;
        Ref<TolvaEngine::GameObject> carried = NewGameObject("Carried");
        return NewEnemy<ShuttleFlyer>("Shuttle", at, [&](ShuttleFlyer& f) {
            f.bodyAnimator = f.GetComponent<TolvaEngine::Animator>();
            f.audioSource = f.GetComponent<TolvaEngine::AudioSource>();
            f.speedAnimator = speed;
            f.carriedObject = carried;
            f.arrivalSound = NewClip();
        });
    }
    // Start comes with the first frame.
    void Started(const Ref<ShuttleFlyer>& flyer)
    {
        EndFrame();
        ASSERT_EQ(flyer->pointA, m_PointA);
    }
    // Started, with its flight and attacks cancelled, back at the position: for flights a test
    // begins itself.
    void Quiet(const Ref<ShuttleFlyer>& flyer, Vector3 at)
    {
        Started(flyer);
        flyer->StopAllCoroutines();
        flyer->CancelInvoke();
        flyer->get_transform()->set_position(at);
    }
    // Steps until the flight in progress ends (its arrival sound plays); the frames it took
    // and where the flyer stood in the frame before (the next flight has moved it since).
    std::pair<int, Vector3> StepToArrival(const Ref<ShuttleFlyer>& flyer)
    {
        const size_t arrivals = VolumesOf(flyer->arrivalSound).size();
        Vector3 before = Position(flyer);
        for (int frame = 1; frame <= 1000; ++frame)
        {
            Step();
            if (VolumesOf(flyer->arrivalSound).size() > arrivals)
                return {frame, before};
            before = Position(flyer);
        }
        return {-1, before};
    }
    float SpeedParameter(const Ref<ShuttleFlyer>& flyer) { return AnimatorRecordOf(flyer->speedAnimator.Object()).floats["Speed"]; }
    Ref<TolvaEngine::Transform> m_PointA, m_PointB;
};
} // namespace

TEST_F(ShuttleFlyerTest, StartFliesFastToTheSecondPointsHeightThenShuttlesToTheFartherPoint)
{
    Ref<ShuttleFlyer> flyer = NewShuttle(Vector3(10.0f, 80.0f, 4.0f));
    Started(flyer);
    EXPECT_EQ(flyer->pointB, m_PointB);
    ASSERT_NE(flyer->flightRoutine, nullptr);
    // The first step runs as Start begins the flight; z goes to 0 with it.
    EXPECT_EQ(Position(flyer).x, 10.0f);
    EXPECT_LT(Position(flyer).y, 80.0f);
    EXPECT_GT(Position(flyer).y, 75.0f);
    const auto [frames, arrivedAt] = StepToArrival(flyer);
    // 0.04 of the flight a frame at 0.02 s: half a second.
    EXPECT_GE(frames, 24);
    EXPECT_LE(frames, 26);
    EXPECT_NEAR(arrivedAt.x, 10.0f, 1e-5f);
    EXPECT_NEAR(arrivedAt.y, 20.0f, 1e-3f);
    EXPECT_NEAR(arrivedAt.z, 0.0f, 1e-3f);
    EXPECT_EQ(VolumesOf(flyer->arrivalSound), std::vector<float>{0.5f});
    // At x 10 "PointA" is the farther point; the slow leg reaches it in about 8.3 s.
    const auto [legFrames, legEnd] = StepToArrival(flyer);
    EXPECT_GE(legFrames, 415);
    EXPECT_LE(legFrames, 418);
    EXPECT_NEAR(legEnd.x, -100.0f, 0.01f);
    EXPECT_NEAR(legEnd.y, 50.0f, 0.01f);
    // Then back to "PointB".
    const auto [backFrames, backEnd] = StepToArrival(flyer);
    EXPECT_GE(backFrames, 415);
    EXPECT_NEAR(backEnd.x, 100.0f, 0.01f);
    EXPECT_NEAR(backEnd.y, 20.0f, 0.01f);
}

TEST_F(ShuttleFlyerTest, TheFartherPointInXIsTheDestinationAndExactlyHalfwayIsPointA)
{
    const struct
    {
        float x;
        bool toA;
    } cases[] = {{0.0f, true}, {-0.5f, false}, {0.5f, true}, {-100.0f, false}, {100.0f, true}, {300.0f, true}, {-300.0f, false}};
    ForEachCase(cases, [&](const auto& c) {
        const Vector3 start(c.x, 35.0f, 0.0f);
        Ref<ShuttleFlyer> flyer = NewShuttle(start);
        Quiet(flyer, start);
        flyer->FlyToFarPoint();
        ASSERT_NE(flyer->flightRoutine, nullptr) << c.x;
        // The first step already points at the destination.
        const Vector3 destination = (c.toA ? m_PointA : m_PointB)->get_position();
        const Vector3 moved = Position(flyer) - start, wanted = destination - start;
        ASSERT_GT(moved.get_magnitude(), 0.0f) << c.x;
        EXPECT_NEAR(Vector3::Dot(moved, wanted) / (moved.get_magnitude() * wanted.get_magnitude()), 1.0f, 1e-4f) << c.x;
        const auto [frames, end] = StepToArrival(flyer);
        EXPECT_NEAR(end.x, destination.x, 0.01f) << c.x;
        EXPECT_NEAR(end.y, destination.y, 0.01f) << c.x;
    });
}

TEST_F(ShuttleFlyerTest, TheSpeedParameterIsTheChangeOfTheDistanceFromTheOrigin)
{
    const struct
    {
        const char* name;
        Vector3 from, to;
        float sign; // of the parameter over the first ten steps
    } cases[] = {
        {"toward the origin from +x", Vector3(200.0f, 0.0f, 0.0f), Vector3(50.0f, 0.0f, 0.0f), -1.0f},
        {"away from the origin", Vector3(50.0f, 0.0f, 0.0f), Vector3(200.0f, 0.0f, 0.0f), 1.0f},
        {"toward the origin from -x, x growing", Vector3(-200.0f, 0.0f, 0.0f), Vector3(-50.0f, 0.0f, 0.0f), -1.0f},
        {"toward the origin from above", Vector3(0.0f, 300.0f, 0.0f), Vector3(0.0f, 10.0f, 0.0f), -1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<ShuttleFlyer> flyer = NewShuttle(c.from);
        Quiet(flyer, c.from);
        Vector3 previous = c.from;
        flyer->flightRoutine = flyer->StartCoroutine(flyer->FlyTo(0, c.to));
        for (int step = 0; step < 10; ++step)
        {
            const Vector3 now = Position(flyer);
            const float speed = SpeedParameter(flyer);
            EXPECT_NEAR(speed, (now.get_magnitude() - previous.get_magnitude()) * 3.0f, 1e-4f) << "step " << step;
            EXPECT_GT(speed * c.sign, 0.0f) << "step " << step;
            previous = now;
            Step();
        }
    });
    // Without a speed animator the flight runs all the same.
    Ref<ShuttleFlyer> flyer = NewShuttle(Vector3(0.0f, 0.0f, 0.0f), false);
    Quiet(flyer, Vector3(0.0f, 0.0f, 0.0f));
    flyer->flightRoutine = flyer->StartCoroutine(flyer->FlyTo(1, Vector3(0.0f, 40.0f, 0.0f)));
    const auto [frames, end] = StepToArrival(flyer);
    EXPECT_GT(frames, 0);
    EXPECT_NEAR(end.y, 40.0f, 1e-3f);
}

TEST_F(ShuttleFlyerTest, ASlowLegWhoseLastStepOvershootsEndsJustShortOfItsPoint)
{
    // 0.0024 of the leg a frame: the 417th step takes it past 1, where the ease has turned
    // back to a little below 1.
    ForEachCase({1000.0f, -1000.0f}, [&](float length) {
        Ref<ShuttleFlyer> flyer = NewShuttle(Vector3(0.0f, 20.0f, 0.0f));
        Quiet(flyer, Vector3(0.0f, 20.0f, 0.0f));
        flyer->flightRoutine = flyer->StartCoroutine(flyer->FlyTo(0, Vector3(length, 20.0f, 0.0f)));
        const auto [frames, end] = StepToArrival(flyer);
        EXPECT_EQ(frames, 417) << length;
        const float shortOf = 1.0f - end.x / length;
        EXPECT_GT(shortOf, 0.0f) << length;
        EXPECT_LT(shortOf, 1e-5f) << length;
        EXPECT_EQ(end.y, 20.0f) << length;
    });
}

TEST_F(ShuttleFlyerTest, AFlightHoldsStillOverTheFramesOfAPauseAndGoesOnAfter)
{
    // After a pause the smoothed frame time fades out over some frames while the frame time is
    // already 0: those frames take no step, fast or slow.
    const float fading[] = {0.015f, 0.01f, 0.005f, 0.001f, 0.0f};
    ForEachCase({1, 0}, [&](int mode) {
        Ref<ShuttleFlyer> flyer = NewShuttle(Vector3(0.0f, 20.0f, 0.0f));
        Quiet(flyer, Vector3(0.0f, 20.0f, 0.0f));
        flyer->flightRoutine = flyer->StartCoroutine(flyer->FlyTo(mode, Vector3(80.0f, 60.0f, 0.0f)));
        for (int frame = 0; frame < 5; ++frame)
            Step();
        const Vector3 held = Position(flyer);
        const float speed = SpeedParameter(flyer);
        ASSERT_GT(held.x, 0.0f) << mode;
        TestTime::Delta() = 0.0f;
        for (float smooth : fading)
        {
            CameraTestTime::Smooth() = smooth;
            Step();
            EXPECT_EQ(Position(flyer), held) << "mode " << mode << " smoothed " << smooth;
            EXPECT_EQ(SpeedParameter(flyer), speed) << "mode " << mode << " smoothed " << smooth;
        }
        TestTime::Delta() = CameraTestTime::Smooth() = 0.02f;
        Step();
        EXPECT_GT(Position(flyer).x, held.x) << mode;
    });
}

TEST_F(ShuttleFlyerTest, ItAttacksFromTwoAndAHalfSecondsEveryThreeAndAHalf)
{
    Ref<ShuttleFlyer> flyer = NewShuttle(Vector3(0.0f, 20.0f, 0.0f));
    Started(flyer);
    const float started = CameraTestTime::Now();
    // Each attack comes in the first frame at or after its due time, and sets the next from there.
    std::vector<float> attackTimes;
    while (CameraTestTime::Now() < started + 13.0f)
    {
        const size_t before = StatesOf(flyer, kShuttleStates).size();
        Step();
        if (StatesOf(flyer, kShuttleStates).size() > before)
            attackTimes.push_back(CameraTestTime::Now());
    }
    ASSERT_EQ(attackTimes.size(), 3u);
    EXPECT_GE(attackTimes[0] - started, 2.5f - 1e-4f);
    EXPECT_LE(attackTimes[0] - started, 2.52f + 1e-4f);
    for (size_t i = 1; i < attackTimes.size(); ++i)
    {
        EXPECT_GE(attackTimes[i] - attackTimes[i - 1], 3.5f - 1e-4f) << i;
        EXPECT_LE(attackTimes[i] - attackTimes[i - 1], 3.52f + 1e-4f) << i;
    }
}

TEST_F(ShuttleFlyerTest, DeathStopsEverythingLowersTheBossCountAndRemovesItASecondLater)
{
    Ref<TolvaEngine::GameObject> bossObject = NewGameObject("Boss");
    Ref<Game::StompBoss> boss = bossObject->AddComponent<Game::StompBoss>();
    bossObject->SetActive(true);
    boss->minionCount = 3;
    Ref<ShuttleFlyer> flyer = NewShuttle(Vector3(0.0f, 20.0f, 0.0f));
    Ref<TolvaEngine::GameObject> carried = flyer->carriedObject;
    Ref<TolvaEngine::GameObject> go = flyer->get_gameObject();
    RunUntil(3.0f);
    ASSERT_EQ(StatesOf(flyer, kShuttleStates).size(), 1u);
    const auto died = EngineTests::Catch([&] { flyer->Die(); });
    ASSERT_EQ(died.className, "") << died.message;
    EXPECT_EQ(boss->minionCount, 2);
    EXPECT_FALSE(flyer->bodyAnimator->get_enabled());
    const Vector3 held = Position(flyer);
    RunUntil(3.96f);
    EXPECT_EQ(carried, nullptr);
    ASSERT_NE(go, nullptr) << "still there within the second";
    EXPECT_EQ(Position(flyer), held) << "the flight has stopped";
    RunUntil(4.04f);
    EXPECT_EQ(go, nullptr);
    RunUntil(7.0f);
    EXPECT_EQ(PlayedStates().size(), 1u) << "no attack after death";
    EXPECT_EQ(boss->minionCount, 2);
}

TEST_F(ShuttleFlyerTest, MissingPointsOrBossFailAtTheirStep)
{
    // No turning points: Start fails before any flight or attack is set up.
    Ref<ShuttleFlyer> lost = NewEnemy<ShuttleFlyer>("Lost", Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(EngineTests::Catch([&] { lost->Start(); }).className, "System.NullReferenceException");
    EXPECT_EQ(lost->flightRoutine, nullptr);
    EXPECT_FALSE(lost->IsInvoking(Str("Attack")));
    TolvaEngine::Object::DestroyImmediate(lost->get_gameObject());
    // No stomp boss: the flyer stops but is not removed.
    Ref<ShuttleFlyer> flyer = NewShuttle(Vector3(0.0f, 20.0f, 0.0f));
    Started(flyer);
    Ref<TolvaEngine::GameObject> go = flyer->get_gameObject();
    EXPECT_EQ(EngineTests::Catch([&] { flyer->Die(); }).className, "System.NullReferenceException");
    EXPECT_FALSE(flyer->IsInvoking(Str("Attack")));
    RunUntil(2.0f);
    EXPECT_NE(go, nullptr);
}
} // namespace GameTests
