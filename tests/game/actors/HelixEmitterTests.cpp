// The helix emitter on scenes built in this process: the pair's speeds, drifts, shades and
// depths from the running angle, the pair interval, and what it switches on and off with itself.
#include "EnemyTestWorld.h"

#include <cmath>

#include "api/audio/AudioSource.h"
#include "api/objects/Object.h"
#include "game/actors/HelixEmitter.h"
#include "game/actors/Projectile.h"
#include "input/InputTestNatives.h"

namespace GameTests
{
namespace
{
using Game::HelixEmitter;

const std::vector<const char*> kHelixStates = {"HelixStart"};

class HelixEmitterTest : public EnemyTest
{
protected:
    // An emitter at (5, 7) with its own animator and its audio source as the companion.
    Ref<HelixEmitter> NewEmitter(const std::function<void(HelixEmitter&)>& setUp = {})
    {
        Ref<TolvaEngine::GameObject> prefab = NewBody("Bolt");
        prefab->AddComponent<Game::Projectile>();
        return NewEnemy<HelixEmitter>("Emitter", Vector3(5.0f, 7.0f, 0.0f), [&](HelixEmitter& e) {
            e.projectilePrefab = prefab;
            e.animator = e.GetComponent<TolvaEngine::Animator>();
            m_Companion = e.GetComponent<TolvaEngine::AudioSource>();
            e.companion = m_Companion;
            if (setUp)
                setUp(e);
        });
    }
    // The emitter's children, in the order they were made.
    static std::vector<Ref<TolvaEngine::GameObject>> Children(const Ref<HelixEmitter>& emitter)
    {
        std::vector<Ref<TolvaEngine::GameObject>> children;
        Ref<TolvaEngine::Transform> transform = emitter->get_transform();
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            children.push_back(transform->GetChild(i)->get_gameObject());
        return children;
    }
    static Ref<Game::Projectile> MotionOf(const Ref<TolvaEngine::GameObject>& child) { return child->GetComponent<Game::Projectile>(); }
    static float ShadeOf(const Ref<TolvaEngine::GameObject>& child)
    {
        const TolvaEngine::Color c = child->GetComponent<TolvaEngine::SpriteRenderer>()->get_color();
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.r, c.b);
        EXPECT_EQ(c.a, 1.0f);
        return c.r;
    }

    Ref<TolvaEngine::AudioSource> m_Companion;
};
} // namespace

TEST_F(HelixEmitterTest, APairGlidesAndDriftsAtOppositeSpeedsFromTheAdvancedAngle)
{
    constexpr float kHalfPi = 1.5707964f;
    // The angle before the frame and its gain (angularSpeed x 0.1 s); the front one's speed,
    // drift and shade follow the advanced angle a.
    const struct
    {
        const char* name;
        float angleBefore, angularSpeed, phaseOffset;
        float frontSpeed, frontDrift, frontShade;
    } cases[] = {
        // sin 0 = 0: glide 0; drift factor 1 / 1.5 of the way from -20 to 20; shade factor (sin 1 + 1) / 2.
        {"angle 0: both glide at 0", 0.0f, 0.0f, 0.0f, 0.0f, -20.0f + 40.0f / 1.5f, 1.0f - 0.5f * (std::sin(1.0f) + 1.0f) * 0.5f},
        {"advanced to a quarter turn: +50 in front", kHalfPi - 2.0f, 20.0f, 0.0f, 50.0f, 20.0f,
         1.0f - 0.5f * (std::sin(kHalfPi + 1.0f) + 1.0f) * 0.5f},
        {"three quarters: -50 in front, drift at its low end", 3.0f * kHalfPi, 0.0f, 0.0f, -50.0f, -20.0f,
         1.0f - 0.5f * (std::sin(3.0f * kHalfPi + 1.0f) + 1.0f) * 0.5f},
        // The drift factor is clamped: it is 1 from sin = 0.5 on.
        {"phase pushes the drift past its clamp", 0.0f, 0.0f, kHalfPi, 0.0f, 20.0f, 1.0f - 0.5f * (std::sin(1.0f) + 1.0f) * 0.5f},
        {"an odd angle", 0.3f, 7.0f, -1.2f, 50.0f * std::sin(1.0f), -20.0f + 40.0f * (std::sin(-0.2f) + 1.0f) / 1.5f,
         1.0f - 0.5f * (std::sin(2.0f) + 1.0f) * 0.5f},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = 0.1f;
        Ref<HelixEmitter> emitter = NewEmitter([&](HelixEmitter& e) {
            e.angle = c.angleBefore;
            e.angularSpeed = c.angularSpeed;
            e.phaseOffset = c.phaseOffset;
        });
        const float angleAfter = c.angleBefore + c.angularSpeed * 0.1f;
        emitter->Update();
        const std::vector<Ref<TolvaEngine::GameObject>> pair = Children(emitter);
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_FLOAT_EQ(emitter->angle, angleAfter);
        Ref<Game::Projectile> front = MotionOf(pair[0]), back = MotionOf(pair[1]);
        EXPECT_NEAR(front->speed, c.frontSpeed, 1e-4f);
        EXPECT_NEAR(front->driftSpeed, c.frontDrift, 1e-4f);
        EXPECT_EQ(back->speed, -front->speed);
        EXPECT_EQ(back->driftSpeed, -front->driftSpeed);
        // Light in front, dark behind: the two shades sum to 1.5.
        EXPECT_NEAR(ShadeOf(pair[0]), c.frontShade, 1e-5f);
        EXPECT_NEAR(ShadeOf(pair[0]) + ShadeOf(pair[1]), 1.5f, 1e-5f);
        // The front one's depth uses the angle before the step, the back one's the angle after.
        const Vector3 frontAt = Position(pair[0]->get_transform()), backAt = Position(pair[1]->get_transform());
        EXPECT_NEAR(frontAt.z, 2.0f * std::sin(c.angleBefore + 1.5f), 1e-5f);
        EXPECT_NEAR(backAt.z, -2.0f * std::sin(angleAfter + 1.5f), 1e-5f);
        EXPECT_EQ(frontAt.x, 5.0f);
        EXPECT_EQ(frontAt.y, 7.0f);
        EXPECT_EQ(backAt.x, 5.0f);
        EXPECT_EQ(backAt.y, 7.0f);
    });
}

TEST_F(HelixEmitterTest, ThePairsOfAStreamStayOppositeAndComeEveryInterval)
{
    // A pair every 0.25 s in frames of 0.0625 s: the first in the first frame, then every fourth.
    TestTime::Delta() = 0.0625f;
    Ref<HelixEmitter> emitter = NewEmitter([](HelixEmitter& e) {
        e.interval = 0.25f;
        e.phaseOffset = 0.7f;
    });
    std::vector<int> pairFrames;
    size_t seen = 0;
    for (int frame = 0; frame < 20; ++frame)
    {
        emitter->Update();
        const std::vector<Ref<TolvaEngine::GameObject>> children = Children(emitter);
        if (children.size() == seen)
            continue;
        ASSERT_EQ(children.size(), seen + 2) << frame << ": one pair a frame at most";
        pairFrames.push_back(frame);
        Ref<Game::Projectile> front = MotionOf(children[seen]), back = MotionOf(children[seen + 1]);
        EXPECT_EQ(back->speed, -front->speed) << frame;
        EXPECT_EQ(back->driftSpeed, -front->driftSpeed) << frame;
        EXPECT_LE(std::fabs(front->speed), 50.0f) << frame;
        EXPECT_LE(std::fabs(front->driftSpeed), 20.0f) << frame;
        seen = children.size();
    }
    // Each pair gains 20 x 0.0625 rad; the timer is reset to the interval, not reduced by it.
    EXPECT_EQ(pairFrames, (std::vector<int>{0, 4, 8, 12, 16}));
    EXPECT_FLOAT_EQ(emitter->angle, 5.0f * 20.0f * 0.0625f);
    EXPECT_EQ(emitter->timer, 0.0625f) << "three frames after the last pair";
}

TEST_F(HelixEmitterTest, ItSwitchesItsAnimatorAndCompanionWithItselfAndStopsByName)
{
    Ref<HelixEmitter> emitter = NewEmitter();
    Ref<TolvaEngine::Animator> own = emitter->GetComponent<TolvaEngine::Animator>();
    EXPECT_TRUE(own->get_enabled());
    EXPECT_TRUE(m_Companion->get_enabled());
    EXPECT_EQ(StatesOf(emitter, kHelixStates), std::vector<std::string>{"HelixStart"});
    // Nothing calls it directly: it is found by its name, as a message sent to the emitter is.
    EXPECT_EQ(CallMessage(emitter.Get(), "StopEmitter"), "");
    EXPECT_FALSE(emitter->get_enabled());
    EXPECT_FALSE(own->get_enabled());
    EXPECT_FALSE(m_Companion->get_enabled());
    emitter->set_enabled(true);
    EXPECT_TRUE(own->get_enabled());
    EXPECT_TRUE(m_Companion->get_enabled());
    EXPECT_EQ(StatesOf(emitter, kHelixStates), (std::vector<std::string>{"HelixStart", "HelixStart"}));
}

TEST_F(HelixEmitterTest, APrefabWithoutAProjectileFailsAfterTheFirstSpawn)
{
    Ref<HelixEmitter> emitter = NewEmitter([this](HelixEmitter& e) { e.projectilePrefab = NewBody("Plain"); });
    TestTime::Delta() = 0.1f;
    EXPECT_EQ(EngineTests::Catch([&] { emitter->Update(); }).className, "System.NullReferenceException");
    EXPECT_EQ(Children(emitter).size(), 1u);
    EXPECT_EQ(emitter->timer, -0.1f) << "the failed frame does not reset the timer";

    // Without a sprite to shade the front one has its motion but the back one is never made.
    Ref<TolvaEngine::GameObject> unshaded = NewBody("Unshaded");
    TolvaEngine::Object::DestroyImmediate(unshaded->GetComponent<TolvaEngine::SpriteRenderer>());
    unshaded->AddComponent<Game::Projectile>();
    emitter = NewEmitter([&](HelixEmitter& e) { e.projectilePrefab = unshaded; });
    EXPECT_EQ(EngineTests::Catch([&] { emitter->Update(); }).className, "System.NullReferenceException");
    ASSERT_EQ(Children(emitter).size(), 1u);
    EXPECT_NEAR(MotionOf(Children(emitter)[0])->speed, 50.0f * std::sin(2.0f), 1e-4f) << "the angle advanced by 20 x 0.1";
}

TEST_F(HelixEmitterTest, WithoutItsAnimatorOrCompanionItCannotSwitchOnOrOff)
{
    for (const bool withoutAnimator : {true, false})
    {
        Ref<HelixEmitter> emitter = NewEmitter();
        if (withoutAnimator)
            emitter->animator = nullptr;
        else
            emitter->companion = nullptr;
        EXPECT_EQ(EngineTests::Catch([&] { emitter->OnDisable(); }).className, "System.NullReferenceException") << withoutAnimator;
        EXPECT_EQ(EngineTests::Catch([&] { emitter->OnEnable(); }).className, "System.NullReferenceException") << withoutAnimator;
    }
}
} // namespace GameTests
