// The hover charger on scenes built in this process: waking within 64 of the player, the
// wind-up and its warning, the charge at the point above the player, facing, the afterimage
// trail and the grace after leaving the screen.
#include "EnemyTestWorld.h"

#include <cmath>

#include "game/actors/HoverCharger.h"

namespace GameTests
{
namespace
{
using Game::HoverCharger;

const std::vector<const char*> kHoverStates = {"HoverAlert", "HoverWindUp", "HoverCharge"};

class HoverChargerTest : public EnemyTest
{
protected:
    // A charger on screen at the origin with the player at the position as its target.
    Ref<HoverCharger> NewCharger(Vector3 player, const std::function<void(HoverCharger&)>& setUp = {})
    {
        m_Player = NewPlayer(player, Vector2(1.0f, 1.0f));
        m_Player->set_isTrigger(true);
        Ref<HoverCharger> charger = NewEnemy<HoverCharger>("Hover", Vector3(0.0f, 0.0f, 0.0f), [&](HoverCharger& h) {
            h.target = m_Player->get_transform();
            h.chargeThreshold = 3.0f;
            h.chargeSpeed = 100.0f;
            h.chargeSound = NewClip();
            h.afterimagePrefab = NewBody("Afterimage");
            if (setUp)
                setUp(h);
        });
        // The engine starts it at the end of the frame.
        EndFrame();
        charger->OnBecameVisible();
        return charger;
    }
    static std::vector<std::string> States(const Ref<HoverCharger>& charger) { return StatesOf(charger, kHoverStates); }

    Ref<TolvaEngine::BoxCollider2D> m_Player;
};
} // namespace

TEST_F(HoverChargerTest, ThePlayerWakesAHoveringChargerOnlyInside64Aside)
{
    const struct
    {
        const char* name;
        float playerX, playerY;
        bool active, stopped;
        bool wakes;
    } cases[] = {
        {"exactly 64 to the right", 64.0f, 0.0f, true, false, false},
        {"exactly 64 to the left", -64.0f, 0.0f, true, false, false},
        {"63.9 to the right", 63.9f, 0.0f, true, false, true},
        {"63.9 to the left, far below", -63.9f, -500.0f, true, false, true},
        {"off screen it does not look", 0.0f, 0.0f, false, false, false},
        {"stopped it does not look", 0.0f, 0.0f, true, true, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<HoverCharger> charger = NewCharger(Vector3(c.playerX, c.playerY, 0.0f), [](HoverCharger& h) { h.hovering = true; });
        charger->active = c.active;
        charger->stopped = c.stopped;
        charger->Update();
        EXPECT_EQ(charger->hovering, !c.wakes);
        EXPECT_EQ(States(charger), c.wakes ? std::vector<std::string>{"HoverAlert"} : std::vector<std::string>{});
        // The waking frame does not wind up yet.
        EXPECT_EQ(charger->meter, 0.0f);
    });
}

TEST_F(HoverChargerTest, TheWobbleBobsAndSwaysAlongTheFacingByFixedSteps)
{
    const struct
    {
        float frameTime;
        bool moves;
    } rows[] = {{0.02f, true}, {0.05f, true},
                // A frame with no time in it (the game paused) holds the wobble still.
                {0.0f, false}};
    for (const auto& row : rows)
    {
        TestTime::Delta() = row.frameTime;
        // The player far away: it keeps hovering and wobbling.
        Ref<HoverCharger> charger = NewCharger(Vector3(500.0f, 0.0f, 0.0f), [](HoverCharger& h) {
            h.hovering = true;
            h.wobble = true;
            h.wobbleDivisor = 2.0f;
        });
        SetScaleX(charger, -1.0f);
        const Vector3 start = Position(charger);
        const AnimatorRecord& record = AnimatorRecordOf(charger->animator.Object());
        float angle = 0.0f, x = start.x, y = start.y;
        for (int frame = 0; frame < 5; ++frame)
        {
            charger->Update();
            if (row.moves)
            {
                EXPECT_NEAR(record.floats.at("Wobble"), std::sin(angle), 1e-6f) << frame;
                y -= std::sin(angle + 1.5f) / 2.0f;
                x += std::sin(angle) / 2.0f * 3.0f; // left times a scale of -1
                angle += row.frameTime * 3.0f;
            }
            EXPECT_NEAR(Position(charger).x, x, 1e-4f) << row.frameTime << " frame " << frame;
            EXPECT_NEAR(Position(charger).y, y, 1e-4f) << row.frameTime << " frame " << frame;
        }
        EXPECT_NEAR(charger->wobbleAngle, angle, 1e-5f);
        EXPECT_TRUE(charger->hovering);
        TolvaEngine::Object::DestroyImmediate(charger->get_gameObject());
        TolvaEngine::Object::DestroyImmediate(m_Player->get_gameObject());
    }
}

TEST_F(HoverChargerTest, TheMeterShowsTheWarningFrom80PercentAndChargesAtTheThreshold)
{
    // Frames of no time: the meter stays where the test put it.
    const struct
    {
        const char* name;
        float meter;
        std::vector<std::string> states;
        bool charges;
    } cases[] = {
        {"2.39 shows nothing", 2.39f, {}, false},
        {"2.4 shows the warning", 2.4f, {"HoverWindUp"}, false},
        {"2.99 shows the warning", 2.99f, {"HoverWindUp"}, false},
        {"3 charges", 3.0f, {"HoverCharge"}, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = 0.0f;
        Ref<HoverCharger> charger = NewCharger(Vector3(50.0f, -6.0f, 0.0f));
        charger->meter = c.meter;
        charger->Update();
        EXPECT_EQ(States(charger), c.states);
        EXPECT_EQ(charger->charging, c.charges);
        EXPECT_EQ(VolumesOf(charger->chargeSound), c.charges ? std::vector<float>{0.5f} : std::vector<float>{});
    });
}

TEST_F(HoverChargerTest, WithThreshold3TheWarningStartsAt08sAndTheChargeAt1s)
{
    Ref<HoverCharger> charger = NewCharger(Vector3(50.0f, -6.0f, 0.0f));
    int firstWarning = -1, charge = -1;
    for (int frame = 1; frame <= 60 && charge < 0; ++frame)
    {
        const size_t before = PlayedStates().size();
        const float meterBefore = charger->meter;
        charger->Update();
        const std::vector<std::string> states = States(charger);
        if (PlayedStates().size() == before)
        {
            EXPECT_EQ(firstWarning, -1) << frame << ": once begun, the warning plays every frame";
            continue;
        }
        if (states.back() == "HoverWindUp")
        {
            if (firstWarning < 0)
            {
                firstWarning = frame;
                EXPECT_LT(meterBefore, 2.4f) << frame;
                EXPECT_GE(charger->meter, 2.4f) << frame;
            }
        }
        else
        {
            EXPECT_EQ(states.back(), "HoverCharge") << frame;
            charge = frame;
        }
    }
    // 0.06 a frame of 0.02 s: 2.4 after 40 frames, 3 after 50 (each within one frame of float sums).
    EXPECT_NEAR(firstWarning * 0.02f, 0.8f, 0.021f);
    EXPECT_NEAR(charge * 0.02f, 1.0f, 0.021f);
    EXPECT_EQ(States(charger).size(), size_t(charge - firstWarning + 1));
    EXPECT_TRUE(charger->charging);
    EXPECT_EQ(OneShots().size(), 1u);
}

TEST_F(HoverChargerTest, TheChargeFliesAtSixAboveThePlayerForAboutTheThresholdInSeconds)
{
    const struct
    {
        const char* name;
        Vector3 player;
        float scaleBefore, scaleAfter;
        Vector3 direction;
    } cases[] = {
        // The aim point (30, 40) from the origin.
        {"to the right turns negative", Vector3(30.0f, 34.0f, 0.0f), 2.0f, -2.0f, Vector3(0.6f, 0.8f, 0.0f)},
        {"to the right stays negative", Vector3(30.0f, 34.0f, 0.0f), -2.0f, -2.0f, Vector3(0.6f, 0.8f, 0.0f)},
        {"to the left turns positive", Vector3(-40.0f, -36.0f, 0.0f), -1.0f, 1.0f, Vector3(-0.8f, -0.6f, 0.0f)},
        {"straight below: not to the right", Vector3(0.0f, -16.0f, 0.0f), -1.0f, 1.0f, Vector3(0.0f, -1.0f, 0.0f)},
    };
    ForEachCase(cases, [&](const auto& c) {
        // Frames of 1/32 s, exact in binary.
        TestTime::Delta() = 0.03125f;
        Ref<HoverCharger> charger = NewCharger(c.player, [](HoverCharger& h) { h.chargeThreshold = 0.25f; });
        SetScaleX(charger, c.scaleBefore);
        // 3 / 32 a frame: 0.28125 passes 0.25 in the third frame; the second (0.1875) is short of
        // the warning at 0.2.
        for (int frame = 0; frame < 3; ++frame)
            charger->Update();
        ASSERT_TRUE(charger->charging);
        EXPECT_EQ(ScaleXOf(charger), c.scaleAfter);
        EXPECT_EQ(charger->get_transform()->get_localScale().z, 0.0f);
        EXPECT_NEAR(charger->chargeDirection.x, c.direction.x, 1e-6f);
        EXPECT_NEAR(charger->chargeDirection.y, c.direction.y, 1e-6f);
        // The charge runs the meter down by 1 a second: 0.28125 takes 9 frames, flying 100 / 32 each.
        SetScaleX(charger, -c.scaleAfter);
        int frames = 0;
        while (charger->charging && frames < 100)
        {
            charger->Update();
            ++frames;
        }
        EXPECT_EQ(frames, 9);
        EXPECT_NEAR(Position(charger).x, c.direction.x * 9.0f * 3.125f, 1e-3f);
        EXPECT_NEAR(Position(charger).y, c.direction.y * 9.0f * 3.125f, 1e-3f);
        // It faces the player again at the stop (from where it now is), then winds up anew.
        const bool right = c.player.x > Position(charger).x;
        EXPECT_EQ(ScaleXOf(charger), right ? -std::fabs(c.scaleAfter) : std::fabs(c.scaleAfter));
        EXPECT_EQ(States(charger), (std::vector<std::string>{"HoverCharge", "HoverAlert"}));
        charger->Update();
        EXPECT_FALSE(charger->charging);
        EXPECT_GT(charger->meter, 0.0f);
    });
}

TEST_F(HoverChargerTest, ComingBackWithinASecondKeepsItActive)
{
    const struct
    {
        const char* name;
        float backAt; // below 0: it stays away
        bool activeAfter;
    } cases[] = {
        {"back after 0.5 s", 0.5f, true},
        {"back after 0.9 s", 0.9f, true},
        {"stays away", -1.0f, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = 0.05f;
        Ref<HoverCharger> charger = NewCharger(Vector3(500.0f, 0.0f, 0.0f));
        const float start = CameraTestTime::Now();
        charger->OnBecameInvisible();
        EXPECT_TRUE(charger->deactivationPending);
        if (c.backAt >= 0.0f)
        {
            RunUntil(start + c.backAt);
            charger->OnBecameVisible();
        }
        RunUntil(start + 0.95f);
        EXPECT_TRUE(charger->active) << "the grace lasts a second";
        RunUntil(start + 1.1f);
        EXPECT_FALSE(charger->IsInvoking(Str("FinishDeactivation"))) << "the deactivation has run";
        EXPECT_EQ(charger->active, c.activeAfter);
        EXPECT_EQ(charger->deactivationPending, !c.activeAfter);
        // An inactive charger does nothing in its frame.
        const float meter = charger->meter;
        charger->Update();
        EXPECT_EQ(charger->meter != meter, c.activeAfter);
    });
}

TEST_F(HoverChargerTest, AfterimagesTrailFrom02sEvery03sTintedByTheWobble)
{
    // Frames of 1/16 s; the engine starts the charger at the end of the first one.
    TestTime::Delta() = 0.0625f;
    const float made = CameraTestTime::Now();
    Ref<HoverCharger> charger = NewCharger(Vector3(500.0f, 0.0f, 0.0f));
    const float started = made + 0.0625f;
    charger->get_transform()->set_position(Vector3(10.0f, 20.0f, 4.0f));
    charger->animator->SetFloat(Str("Wobble"), -0.25f);
    std::vector<float> spawnedAt;
    for (int frame = 0; frame < 20; ++frame)
    {
        if (frame == 10)
            charger->Stop(); // it ends the charger's behaviour, not the trail
        Step();
        if (Clones("Afterimage") > int(spawnedAt.size()))
            spawnedAt.push_back(CameraTestTime::Now() + 0.0625f - started);
        ASSERT_EQ(Clones("Afterimage"), int(spawnedAt.size())) << frame << ": one at a time";
    }
    // Due 0.2 s after the start, then 0.3 s after each: each runs in the first frame at or past it.
    ASSERT_EQ(spawnedAt.size(), 4u);
    EXPECT_GE(spawnedAt[0], 0.2f);
    EXPECT_LT(spawnedAt[0], 0.2f + 0.0625f);
    for (size_t i = 1; i < spawnedAt.size(); ++i)
    {
        EXPECT_GE(spawnedAt[i] - spawnedAt[i - 1], 0.3f - 1e-5f) << i;
        EXPECT_LT(spawnedAt[i] - spawnedAt[i - 1], 0.3f + 0.0625f) << i;
    }
    const Ref<TolvaEngine::GameObject> first = CloneObjects("Afterimage")[0];
    EXPECT_EQ(Position(first->get_transform()), Vector3(10.0f, 23.0f, 0.0f));
    const TolvaEngine::Color tint = first->GetComponent<TolvaEngine::SpriteRenderer>()->get_color();
    EXPECT_EQ(tint.r, 0.5f);
    EXPECT_EQ(tint.g, 1.0f);
    EXPECT_EQ(tint.b, 1.0f);
    EXPECT_EQ(tint.a, 1.0f);
}

TEST_F(HoverChargerTest, WithoutAnAnimatorTheTrailEndsAtItsFirstAfterimage)
{
    Ref<HoverCharger> charger = NewCharger(Vector3(500.0f, 0.0f, 0.0f));
    charger->animator = nullptr;
    RunUntil(CameraTestTime::Now() + 1.0f);
    EXPECT_EQ(Clones("Afterimage"), 1);
    EXPECT_FALSE(charger->IsInvoking(Str("SpawnAfterimage")));
}

TEST_F(HoverChargerTest, WithoutATargetStartFindsThePlayerByTag)
{
    Ref<TolvaEngine::BoxCollider2D> player = NewPlayer(Vector3(20.0f, 0.0f, 0.0f));
    Ref<HoverCharger> charger = NewEnemy<HoverCharger>("Hover", Vector3(0.0f, 0.0f, 0.0f));
    charger->Start();
    EXPECT_EQ(charger->target, player->get_transform());
    EXPECT_EQ(charger->animator, charger->GetComponent<TolvaEngine::Animator>());
    // Without a player the look-up fails; the trail is already scheduled.
    player->get_gameObject()->set_tag(Str("Untagged"));
    Ref<HoverCharger> lost = NewEnemy<HoverCharger>("Lost", Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(EngineTests::Catch([&] { lost->Start(); }).className, "System.NullReferenceException");
    EXPECT_TRUE(lost->IsInvoking(Str("SpawnAfterimage")));
}

TEST_F(HoverChargerTest, WakeFromHoverOnlyWakesAHoveringChargerAndForceAlertAlwaysAlerts)
{
    Ref<HoverCharger> charger = NewCharger(Vector3(500.0f, 0.0f, 0.0f), [](HoverCharger& h) { h.hovering = true; });
    charger->WakeFromHover();
    EXPECT_FALSE(charger->hovering);
    charger->WakeFromHover();
    EXPECT_EQ(States(charger), std::vector<std::string>{"HoverAlert"});
    charger->ForceAlert();
    EXPECT_EQ(States(charger), (std::vector<std::string>{"HoverAlert", "HoverAlert"}));
}
} // namespace GameTests
