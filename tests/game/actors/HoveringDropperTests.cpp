// The hovering dropper on scenes built in this process: facing the player, the push toward the
// point 6 above it, the drops, halts with their resumes 4 s later, and the hits of its health
// that halt it.
#include "EnemyTestWorld.h"

#include <cmath>

#include "game/actors/Damageable.h"
#include "game/actors/EnemyHealth.h"
#include "game/actors/HoveringDropper.h"
#include "input/InputTestNatives.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace GameTests
{
namespace
{
using Game::HoveringDropper;

class HoveringDropperTest : public EnemyTest
{
protected:
    // A flyer at the position with its player, thrust 10 and drops every 0.09 s.
    Ref<HoveringDropper> NewFlyer(Vector3 position, Vector3 player)
    {
        // A trigger: it pushes nothing out of the way.
        NewPlayer(player)->set_isTrigger(true);
        Ref<HoveringDropper> flyer = NewEnemy<HoveringDropper>("Flyer", position, [&](HoveringDropper& f) {
            f.body = f.GetComponent<TolvaEngine::Rigidbody2D>();
            f.thrust = 10.0f;
            f.dropPrefab = NewPrefab("Bomblet");
            f.dropInterval = 0.09f;
            f.resumeEffectPrefab = NewPrefab("Puff");
            f.partner = Ref<TolvaEngine::MonoBehaviour>(f.GetComponent<HoveringDropper>());
        });
        flyer->Start();
        return flyer;
    }
};
} // namespace

TEST_F(HoveringDropperTest, FacesThePlayerAndPushesTowardSixAboveIt)
{
    const struct
    {
        const char* name;
        Vector3 player;
        float scaleX;
        Vector2 heading;
    } cases[] = {
        {"level in x faces +1", Vector3(0.0f, -26.0f, 0.0f), 1.0f, Vector2(0.0f, -1.0f)},
        {"to the left faces -1", Vector3(-30.0f, -46.0f, 0.0f), -1.0f, Vector2(-0.6f, -0.8f)},
        {"to the right faces +1", Vector3(40.0f, 24.0f, 0.0f), 1.0f, Vector2(0.8f, 0.6f)},
        {"at the aim point: no heading, no force", Vector3(0.0f, -6.0f, 0.0f), 1.0f, Vector2(0.0f, 0.0f)},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<HoveringDropper> flyer = NewFlyer(Vector3(0.0f, 0.0f, 0.0f), c.player);
        SetScaleX(flyer, 5.0f);
        flyer->FixedUpdate();
        EXPECT_EQ(flyer->get_transform()->get_localScale().x, c.scaleX);
        EXPECT_EQ(flyer->get_transform()->get_localScale().y, 1.0f);
        EXPECT_NEAR(flyer->heading.x, c.heading.x, 1e-6f);
        EXPECT_NEAR(flyer->heading.y, c.heading.y, 1e-6f);
        // One physics step turns the force into speed along the heading.
        GetPhysicsManager2D()->Simulate(0.02f);
        const Vector2 v = flyer->body->get_velocity();
        const float speed = std::sqrt(v.x * v.x + v.y * v.y);
        if (c.heading.x == 0.0f && c.heading.y == 0.0f)
            EXPECT_EQ(speed, 0.0f);
        else
        {
            EXPECT_GT(speed, 0.0f);
            EXPECT_NEAR(v.x / speed, c.heading.x, 1e-4f);
            EXPECT_NEAR(v.y / speed, c.heading.y, 1e-4f);
        }
    });
}

TEST_F(HoveringDropperTest, DropsInTheFirstStepThenEveryInterval)
{
    Ref<HoveringDropper> flyer = NewFlyer(Vector3(0.0f, 50.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    std::vector<int> drops;
    for (int step = 1; step <= 11; ++step)
    {
        const int before = Clones("Bomblet");
        flyer->FixedUpdate();
        if (Clones("Bomblet") != before)
            drops.push_back(step);
    }
    EXPECT_EQ(drops, (std::vector<int>{1, 6, 11}));
}

TEST_F(HoveringDropperTest, EachHaltCallsItsOwnResumeFourSecondsLater)
{
    Ref<HoveringDropper> flyer = NewFlyer(Vector3(0.0f, 50.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    flyer->body->set_velocity(Vector2(3.0f, 4.0f));
    flyer->Halt();
    EXPECT_TRUE(flyer->stopped);
    EXPECT_EQ(flyer->body->get_velocity().x, 0.0f);
    EXPECT_EQ(flyer->body->get_velocity().y, 0.0f);
    // Halted, a step neither drops nor pushes.
    flyer->FixedUpdate();
    EXPECT_EQ(Clones("Bomblet"), 0);
    RunUntil(1.0f);
    flyer->Halt();
    RunUntil(3.98f);
    EXPECT_EQ(Position(flyer).y, 50.0f);
    RunUntil(4.02f);
    EXPECT_EQ(Position(flyer).y, 42.0f);
    EXPECT_FALSE(flyer->stopped);
    EXPECT_EQ(Clones("Puff"), 1);
    RunUntil(5.02f);
    EXPECT_EQ(Position(flyer).y, 34.0f);
    EXPECT_EQ(Clones("Puff"), 2);
}

// The health beside the flyer tells it of each hit with the hit message, which the flyer answers
// (the scene world here records messages; the flyer is called by the name recorded): a hit that
// leaves health halts the flyer in place, and it flies on 4 s later, 8 lower, as after any halt.
TEST_F(HoveringDropperTest, TheHitMessageOfItsHealthHaltsItUntilItsResume)
{
    const struct
    {
        const char* name;
        std::function<void(const Ref<TolvaEngine::GameObject>&)> hit;
    } cases[] = {
        {"a damageable's hit",
         [](const Ref<TolvaEngine::GameObject>& flyer) {
             Ref<Game::Damageable> health = flyer->AddComponent<Game::Damageable>();
             health->health = 2.0f;
             health->Start();
             health->TakeDamage(nullptr, nullptr, 1.0f);
         }},
        {"an enemy health's hit",
         [](const Ref<TolvaEngine::GameObject>& flyer) {
             Ref<Game::EnemyHealth> health = flyer->AddComponent<Game::EnemyHealth>();
             health->Start();
             health->TakeDamage(1);
         }},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<HoveringDropper> flyer = NewFlyer(Vector3(0.0f, 50.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
        flyer->body->set_velocity(Vector2(3.0f, -4.0f));
        ClearMessages();
        c.hit(flyer->get_gameObject());
        ASSERT_EQ(Messages(), std::vector<std::string>{"OnHit"});
        EXPECT_EQ(CallMessage(flyer.Get(), Messages()[0].c_str()), "");
        EXPECT_TRUE(flyer->stopped);
        EXPECT_EQ(flyer->body->get_velocity().x, 0.0f);
        EXPECT_EQ(flyer->body->get_velocity().y, 0.0f);
        const int drops = Clones("Bomblet");
        flyer->FixedUpdate();
        EXPECT_EQ(Clones("Bomblet"), drops) << "a halted flyer drops nothing";
        RunUntil(4.02f);
        EXPECT_FALSE(flyer->stopped);
        EXPECT_EQ(Position(flyer).y, 42.0f);
    });
}

// The engine reaches its step by the physics step's message, so the push and the drops keep to
// the physics rate whatever the frame rate; there is no per-frame step.
TEST_F(HoveringDropperTest, ItsStepIsThePhysicsStepsMessage)
{
    const struct
    {
        const char* message;
        const char* raised;
        int drops;
    } cases[] = {
        {"FixedUpdate", "", 1},
        {"Update", "<missing>", 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<HoveringDropper> flyer = NewFlyer(Vector3(0.0f, 50.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(CallMessage(flyer.Get(), c.message), c.raised) << c.message;
        EXPECT_EQ(Clones("Bomblet"), c.drops) << c.message;
    });
}

TEST_F(HoveringDropperTest, WithoutAPlayerTheStepFailsAfterItsDrop)
{
    Ref<HoveringDropper> flyer = NewEnemy<HoveringDropper>("Flyer", Vector3(0.0f, 0.0f, 0.0f), [&](HoveringDropper& f) {
        f.body = f.GetComponent<TolvaEngine::Rigidbody2D>();
        f.dropPrefab = NewPrefab("Bomblet");
        f.dropInterval = 1.0f;
    });
    flyer->Start();
    EXPECT_EQ(flyer->target, nullptr);
    EXPECT_EQ(EngineTests::Catch([&] { flyer->FixedUpdate(); }).className, "System.NullReferenceException");
    EXPECT_EQ(Clones("Bomblet"), 1);
    EXPECT_EQ(flyer->dropTimer, 1.0f);
    // A player that is there when it starts is its target.
    Ref<TolvaEngine::BoxCollider2D> player = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    flyer->Start();
    EXPECT_EQ(flyer->target, player->get_transform());
    EXPECT_EQ(EngineTests::Catch([&] { flyer->FixedUpdate(); }).className, "");
}
} // namespace GameTests
