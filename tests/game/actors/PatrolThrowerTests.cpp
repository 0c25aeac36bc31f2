// The patrol thrower on scenes built in this process: turning at what its probe overlaps, the
// bob's fixed steps, and the throws of throw mode.
#include "EnemyTestWorld.h"

#include <cmath>

#include "game/actors/PatrolThrower.h"

namespace GameTests
{
namespace
{
using Game::PatrolThrower;

class PatrolThrowerTest : public EnemyTest
{
protected:
    // A seen thrower at the origin facing -x, its probe 10 ahead of it at (-10, 0).
    Ref<PatrolThrower> NewThrower(const std::function<void(PatrolThrower&)>& setUp = {})
    {
        Ref<TolvaEngine::Transform> probe = NewTarget("Probe", Vector3(-10.0f, 0.0f, 0.0f));
        Ref<PatrolThrower> thrower = NewEnemy<PatrolThrower>("Thrower", Vector3(0.0f, 0.0f, 0.0f), [&](PatrolThrower& t) {
            t.probe = probe;
            t.speed = 10.0f;
            if (setUp)
                setUp(t);
        });
        thrower->Start();
        thrower->OnBecameVisible();
        return thrower;
    }
};
} // namespace

TEST_F(PatrolThrowerTest, EachTaggedColliderUnderTheProbeTurnsItOnce)
{
    const struct
    {
        const char* name;
        std::vector<const char*> tags;  // boxes over the probe ("Untagged" for none)
        float scaleAfter, dx;
    } cases[] = {
        {"nothing under the probe", {}, 1.0f, -0.2f},
        {"ground turns it", {"Ground"}, -1.0f, 0.2f},
        {"a platform turns it", {"Platform"}, -1.0f, 0.2f},
        {"another foe turns it", {"Foe"}, -1.0f, 0.2f},
        {"an untagged box does not", {"Untagged"}, 1.0f, -0.2f},
        {"two tagged colliders keep the direction", {"Ground", "Platform"}, 1.0f, -0.2f},
        {"ground and an untagged box", {"Ground", "Untagged"}, -1.0f, 0.2f},
    };
    ForEachCase(cases, [&](const auto& c) {
        for (const char* tag : c.tags)
            NewGround(Vector3(-10.0f, 0.0f, 0.0f), Vector2(4.0f, 4.0f), tag);
        Ref<PatrolThrower> thrower = NewThrower();
        thrower->Update();
        EXPECT_EQ(ScaleXOf(thrower), c.scaleAfter);
        EXPECT_NEAR(Position(thrower).x, c.dx, 1e-6f);
        EXPECT_EQ(Position(thrower).y, 0.0f);
    });
}

TEST_F(PatrolThrowerTest, WithoutProbeOrOutOfViewItStands)
{
    Ref<PatrolThrower> thrower = NewThrower([](PatrolThrower& t) { t.probe = nullptr; });
    thrower->Update();
    EXPECT_EQ(Position(thrower).x, 0.0f);
    thrower->probe = NewTarget("Probe2", Vector3(-10.0f, 0.0f, 0.0f));
    thrower->OnBecameInvisible();
    thrower->Update();
    EXPECT_EQ(Position(thrower).x, 0.0f);
    // Coming into view switches a disabled animator back on.
    thrower->animator->set_enabled(false);
    thrower->OnBecameVisible();
    EXPECT_TRUE(thrower->animator->get_enabled());
    thrower->Update();
    EXPECT_NEAR(Position(thrower).x, -0.2f, 1e-6f);
}

TEST_F(PatrolThrowerTest, TheBobStepsAtMostAThirdAFrameWhateverTheFrameTime)
{
    // A frame with no time in it (the game paused) holds the bob still.
    ForEachCase({0.02f, 0.25f, 1.0f, 0.0f}, [&](float frameTime) {
        TestTime::Delta() = frameTime;
        Ref<PatrolThrower> thrower = NewThrower([](PatrolThrower& t) {
            t.bob = true;
            t.bobAngle = 0.5f;
            t.speed = 0.0f;
        });
        float largest = 0.0f;
        for (int frame = 0; frame < 40; ++frame)
        {
            const float y = Position(thrower).y;
            thrower->Update();
            const float step = Position(thrower).y - y;
            // The sine of the angle before the frame, which then advances 2 radians a second.
            const float expected = frameTime > 0.0f ? std::sin(0.5f + 2.0f * frameTime * float(frame)) / 3.0f : 0.0f;
            EXPECT_NEAR(step, expected, 2e-4f) << frameTime << " frame " << frame;
            largest = std::max(largest, std::fabs(step));
        }
        EXPECT_LE(largest, 1.0f / 3.0f + 1e-6f) << frameTime;
        EXPECT_NEAR(thrower->bobAngle, 0.5f + 2.0f * frameTime * 40.0f, 1e-3f) << frameTime;
    });
}

TEST_F(PatrolThrowerTest, ThrowModeStandsAndThrowsForwardAndUpOnRequest)
{
    const struct
    {
        const char* name;
        float scaleX;
        float spawnX, speedX, thrownScaleX;
    } cases[] = {
        {"facing -x keeps the projectile's scale", 1.0f, -12.0f, -40.0f, 2.0f},
        {"facing +x mirrors the projectile", -1.0f, 12.0f, 40.0f, -2.0f},
        {"any other scale faces +x", 0.5f, 12.0f, 40.0f, -2.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        // A live projectile to copy, so that its copies' bodies report their speed.
        Ref<TolvaEngine::GameObject> stone = NewBody("Stone");
        stone->get_transform()->set_localScale(Vector3(2.0f, 1.0f, 1.0f));
        stone->SetActive(true);
        Ref<PatrolThrower> thrower = NewThrower([&](PatrolThrower& t) { t.projectilePrefab = stone; });
        SetScaleX(thrower, c.scaleX);
        thrower->get_transform()->set_position(Vector3(5.0f, 7.0f, 0.0f));
        thrower->EnterThrowMode();
        thrower->Update();
        EXPECT_EQ(Position(thrower).x, 5.0f) << "throw mode stands without a request";
        EXPECT_EQ(Clones("Stone"), 0);
        thrower->throwNow = true;
        thrower->Update();
        EXPECT_EQ(Position(thrower).x, 5.0f);
        ASSERT_EQ(Clones("Stone"), 1);
        Ref<TolvaEngine::GameObject> thrown = thrower->lastProjectile;
        ASSERT_NE(thrown, nullptr);
        EXPECT_EQ(Position(thrown->get_transform()).x, 5.0f + c.spawnX);
        EXPECT_EQ(Position(thrown->get_transform()).y, 27.0f);
        EXPECT_EQ(thrown->get_transform()->get_localScale().x, c.thrownScaleX);
        EXPECT_EQ(thrown->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity().x, c.speedX);
        EXPECT_EQ(thrown->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity().y, 40.0f);
        EXPECT_FALSE(thrower->throwNow);
        thrower->Update();
        EXPECT_EQ(Clones("Stone"), 1) << "one throw a request";
    });
}

// The toss's animation writes the request again every frame for a stretch of the toss (any
// part of its ramp counts as set): the stretch throws one projectile, whatever the frame rate,
// and the next toss throws again.
TEST_F(PatrolThrowerTest, ARequestHeldOverFramesThrowsOnceATossAndTheNextTossAgain)
{
    ForEachCase({1, 2, 12}, [&](int heldFrames) {
        Ref<TolvaEngine::GameObject> stone = NewBody("Stone");
        stone->SetActive(true);
        Ref<PatrolThrower> thrower = NewThrower([&](PatrolThrower& t) { t.projectilePrefab = stone; });
        thrower->EnterThrowMode();
        const int before = Clones("Stone");
        for (int toss = 0; toss < 2; ++toss)
        {
            for (int frame = 0; frame < heldFrames; ++frame)
            {
                thrower->throwNow = true;
                thrower->Update();
            }
            thrower->Update();
            EXPECT_EQ(Clones("Stone"), before + toss + 1) << heldFrames << " frames held, toss " << toss;
        }
    });
}

TEST_F(PatrolThrowerTest, AProjectileWithoutABodyFailsAfterItAppearedAndTheRequestStands)
{
    // A bare object: no body to throw.
    Ref<TolvaEngine::GameObject> clod = NewTarget("Clod", Vector3(300.0f, 0.0f, 0.0f))->get_gameObject();
    Ref<PatrolThrower> thrower = NewThrower([&](PatrolThrower& t) { t.projectilePrefab = clod; });
    thrower->EnterThrowMode();
    thrower->throwNow = true;
    for (int frame = 1; frame <= 2; ++frame)
    {
        EXPECT_EQ(EngineTests::Catch([&] { thrower->Update(); }).className, "System.NullReferenceException") << "frame " << frame;
        EXPECT_EQ(Clones("Clod"), frame) << "the throw is tried again each frame";
        EXPECT_TRUE(thrower->throwNow);
        EXPECT_EQ(thrower->lastProjectile, nullptr);
    }
    // Without its audio source the sound event fails the same way.
    thrower->audioSource = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { thrower->PlaySound(NewClip()); }).className, "System.NullReferenceException");
}

TEST_F(PatrolThrowerTest, BurstsThreeTimesAndSoundsOnlyInView)
{
    Ref<TolvaEngine::AudioClip> clip = NewClip();
    Ref<PatrolThrower> thrower = NewThrower([&](PatrolThrower& t) { t.burstPrefab = NewPrefab("Shard"); });
    thrower->audioSource = thrower->GetComponent<TolvaEngine::AudioSource>();
    thrower->Burst();
    EXPECT_EQ(Clones("Shard"), 3);
    thrower->burstPrefab = nullptr;
    thrower->Burst();
    EXPECT_EQ(Clones("Shard"), 3);
    thrower->PlaySound(clip);
    thrower->OnBecameInvisible();
    thrower->PlaySound(clip);
    EXPECT_EQ(VolumesOf(clip), std::vector<float>{0.25f});
}
} // namespace GameTests
