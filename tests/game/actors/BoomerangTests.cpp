// The boomerang thrower and its boomerang on scenes built in this process: the throw timer, the
// throw beside the thrower, the boomerang's forces and its catch, sounds and the burst.
#include "EnemyTestWorld.h"

#include <cmath>

#include "game/actors/BoomerangThrower.h"
#include "input/InputTestNatives.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace GameTests
{
namespace
{
using Game::Boomerang;
using Game::BoomerangThrower;

// Fixture that links thrower and boomerang both ways: the thrower holds the object and its script
// to launch it, and the script holds the thrower to measure its distance and report the catch.
class BoomerangTest : public EnemyTest
{
protected:
    // A thrower at (100, 50) with scale x as given and its hidden boomerang as a child.
    Ref<BoomerangThrower> NewThrower(float scaleX)
    {
        Ref<TolvaEngine::GameObject> boomerang = NewBody("Boomerang");
        // It flies through the thrower.
        boomerang->GetComponent<TolvaEngine::BoxCollider2D>()->set_isTrigger(true);
        Ref<Boomerang> script = boomerang->AddComponent<Boomerang>();
        Ref<BoomerangThrower> thrower = NewEnemy<BoomerangThrower>("Thrower", Vector3(100.0f, 50.0f, 0.0f), [&](BoomerangThrower& t) {
            t.get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
            t.boomerang = boomerang;
            t.boomerangScript = script;
            t.debrisPrefab = NewPrefab("Splinter");
            t.audioSource = t.GetComponent<TolvaEngine::AudioSource>();
        });
        boomerang->get_transform()->SetParent(thrower->get_transform(), false);
        // The boomerang's forces and its catch depend on this link; with it cleared, FixedUpdate
        // applies no force and leaves the returning flag alone.
        script->thrower = thrower->get_gameObject();
        return thrower;
    }
};
} // namespace

// Each Update takes the frame time off a timer that starts at 1, and reaching zero is not enough.
// At 0.25 it reads 0.75, 0.5, 0.25, 0 and then -0.25, so the throw starts in frame 5; at 1.0 it
// reads 0 and then -1, so in frame 2.
TEST_F(BoomerangTest, TheFirstThrowComesWhenTheTimerFromOneFallsBelowZero)
{
    const struct
    {
        float frameTime;
        int throwFrame;
    } cases[] = {{0.25f, 5}, {0.5f, 3}, {0.3f, 4}, {1.0f, 2}};
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = c.frameTime;
        // Dropped so that states played in the previous case are not counted in this one.
        PlayedStates().clear();
        Ref<BoomerangThrower> thrower = NewThrower(1.0f);
        int thrown = 0;
        // Eight frames outlast the slowest case by three, which leaves time for a second throw to
        // show up if throwing did not block it.
        for (int frame = 1; frame <= 8; ++frame)
        {
            thrower->Update();
            // Records only the first frame in which throwing is seen.
            if (thrown == 0 && thrower->throwing)
                thrown = frame;
        }
        EXPECT_EQ(thrown, c.throwFrame) << c.frameTime;
        // Throwing, the timer stands and the state is played once.
        EXPECT_EQ(StatesOf(thrower, {"Throw", "Catch"}), std::vector<std::string>{"Throw"}) << c.frameTime;
        // The timer keeps the value that started the throw, for example 1 - 0.25 * 5 = -0.25.
        // Update does not restart it; ThrowBoomerang does.
        EXPECT_NEAR(thrower->throwTimer, 1.0f - c.frameTime * float(c.throwFrame), 1e-6f) << c.frameTime;
    });
}

TEST_F(BoomerangTest, TheThrowPlacesShowsAndLaunchesTheBoomerangAwayFromTheFacing)
{
    const struct
    {
        const char* name;
        float scaleX;
        float placedX, boomerangScaleX, direction;
    } cases[] = {
        {"scale 1 throws toward -x", 1.0f, 80.0f, 1.0f, -1.0f},
        {"scale -1 throws toward +x, mirrored", -1.0f, 120.0f, -1.0f, 1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<BoomerangThrower> thrower = NewThrower(c.scaleX);
        // A value below zero, as a throw leaves it, so the return to 1 checked below is visible.
        thrower->throwTimer = -0.5f;
        thrower->ThrowBoomerang();
        Ref<TolvaEngine::GameObject> boomerang = thrower->boomerang;
        EXPECT_TRUE(boomerang->get_activeSelf());
        // Placed 20 to the side the throw goes and 9 above the thrower: from (100, 50) that is x
        // 80 or 120 and y 59.
        EXPECT_EQ(Position(boomerang->get_transform()).x, c.placedX);
        EXPECT_EQ(Position(boomerang->get_transform()).y, 59.0f);
        EXPECT_EQ(boomerang->get_transform()->get_localScale().x, c.boomerangScaleX);
        EXPECT_TRUE(thrower->boomerangScript->returning);
        EXPECT_EQ(thrower->throwTimer, 1.0f);
        const Vector2 v = boomerang->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
        // Multiplying by the direction makes one check serve both throws: the product is above
        // zero only if the boomerang flies the expected way.
        EXPECT_GT(v.x * c.direction, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        // Placed 20 from the thrower it is not caught at once.
        boomerang->GetComponent<Boomerang>()->FixedUpdate();
        EXPECT_TRUE(boomerang->get_activeSelf());
        EXPECT_TRUE(StatesOf(thrower, {"Catch"}).empty());
    });
}

TEST_F(BoomerangTest, TheForceDrivesItOutNearTheThrowerAndBackBeyondTheTurn)
{
    // turnRange 50; the boomerang's local x and scale x; a strong pull to read its direction.
    const struct
    {
        const char* name;
        // The thrower has scale 1 in these cases, so the local x is also the sideways distance in
        // world units.
        float localX, scaleX;
        bool returning;
        bool caught;
        float forceSign;
    } cases[] = {
        {"near, unmirrored: outward toward -x", -20.0f, 1.0f, false, false, -1.0f},
        {"near, mirrored: outward toward +x", 20.0f, -1.0f, false, false, 1.0f},
        {"beyond the turn: pulled back toward +x", -60.0f, 1.0f, true, false, 1.0f},
        {"beyond the turn, mirrored: back toward -x", 60.0f, -1.0f, true, false, -1.0f},
        {"within 10 and returning: caught", -9.9f, 1.0f, true, true, 0.0f},
        {"within 10, not returning: no catch", -5.0f, 1.0f, false, false, -1.0f},
        {"exactly 10 is not within", -10.0f, 1.0f, true, false, -1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        Ref<BoomerangThrower> thrower = NewThrower(1.0f);
        // Set by hand because no throw was played; the catch must clear it again.
        thrower->throwing = true;
        Ref<TolvaEngine::GameObject> boomerang = thrower->boomerang;
        boomerang->SetActive(true);
        Ref<Boomerang> script = thrower->boomerangScript;
        script->pullForce = 1000.0f;
        script->returning = c.returning;
        // Only the sideways distance counts for the catch. At local x -9.9 and y 9 the straight
        // distance is about 13.4, yet that case is caught.
        boomerang->get_transform()->set_localPosition(Vector3(c.localX, 9.0f, 0.0f));
        boomerang->get_transform()->set_localScale(Vector3(c.scaleX, 1.0f, 1.0f));
        // The catch test has to read returning before this same step sets it. Otherwise the case
        // at -5 with the flag clear would be caught at once instead of being driven outward.
        script->FixedUpdate();
        EXPECT_EQ(boomerang->get_activeSelf(), !c.caught);
        EXPECT_EQ(StatesOf(thrower, {"Throw", "Catch"}), c.caught ? std::vector<std::string>{"Catch"} : std::vector<std::string>{});
        EXPECT_EQ(thrower->throwing, !c.caught);
        // Inside the turn the flag is set again, in the step of a catch too.
        EXPECT_EQ(script->returning, c.returning || std::fabs(c.localX) < 50.0f);
        if (!c.caught)
        {
            // A force changes the velocity only when the physics world steps, so one step is run
            // before the velocity is read.
            GetPhysicsManager2D()->Simulate(0.02f);
            const Vector2 v = script->body->get_velocity();
            EXPECT_GT(v.x * c.forceSign, 0.0f);
        }
    });
    // Without its thrower the boomerang feels no force.
    Ref<BoomerangThrower> thrower = NewThrower(1.0f);
    thrower->boomerang->SetActive(true);
    thrower->boomerangScript->thrower = nullptr;
    thrower->boomerangScript->FixedUpdate();
    GetPhysicsManager2D()->Simulate(0.02f);
    // The world was stepped here as well, so a zero velocity means that no force was added, not
    // that none had taken effect yet.
    EXPECT_EQ(thrower->boomerangScript->body->get_velocity().x, 0.0f);
    EXPECT_FALSE(thrower->boomerangScript->returning);
}

TEST_F(BoomerangTest, SoundsPlayOnlyWhileEnabled)
{
    Ref<BoomerangThrower> thrower = NewThrower(1.0f);
    Ref<TolvaEngine::AudioClip> clip = NewClip();
    // Sounds start out disabled, so this first call plays nothing.
    thrower->PlaySound(clip);
    EXPECT_TRUE(VolumesOf(clip).empty());
    thrower->SoundsOn();
    thrower->PlaySound(clip);
    thrower->SoundsOff();
    thrower->PlaySound(clip);
    // Of the three calls only the one between SoundsOn and SoundsOff is heard, at volume 0.5.
    EXPECT_EQ(VolumesOf(clip), std::vector<float>{0.5f});
    // Coming into view and leaving it switch them.
    EXPECT_EQ(CallMessage(thrower.Get(), "OnBecameVisible"), "");
    EXPECT_TRUE(thrower->soundsEnabled);
    EXPECT_EQ(CallMessage(thrower.Get(), "OnBecameInvisible"), "");
    EXPECT_FALSE(thrower->soundsEnabled);
}

TEST_F(BoomerangTest, AfterTheBurstNoFurtherThrows)
{
    Ref<BoomerangThrower> thrower = NewThrower(1.0f);
    // Moved away from the thrower at (100, 50), so the splinter's position shows that it appears
    // at the boomerang.
    thrower->boomerang->get_transform()->set_position(Vector3(70.0f, 60.0f, 0.0f));
    // Its health's defeat message bursts the boomerang.
    EXPECT_EQ(CallMessage(thrower.Get(), "OnDefeated"), "");
    EXPECT_TRUE(thrower->dead);
    const std::vector<Vector3> debris = ClonePositions("Splinter");
    // Fatal on a mismatch, because the lines below index the first element.
    ASSERT_EQ(debris.size(), 1u);
    EXPECT_EQ(debris[0].x, 70.0f);
    EXPECT_EQ(debris[0].y, 60.0f);
    // The boomerang reference is checked for null only after the world has been stepped once past
    // the defeat.
    Step();
    EXPECT_EQ(thrower->boomerang, nullptr);
    // A throw state that was already playing when the defeat came throws nothing.
    EXPECT_EQ(CallMessage(thrower.Get(), "ThrowBoomerang"), "");
    // At a frame time of 0.02 this is 2 units of time, twice what the timer needs to run out, so a
    // thrower that still counted down would throw.
    for (int frame = 0; frame < 100; ++frame)
        thrower->Update();
    EXPECT_FALSE(thrower->throwing);
    // Still at its starting value: once dead, Update does not even count the timer down.
    EXPECT_EQ(thrower->throwTimer, 1.0f);
    EXPECT_TRUE(StatesOf(thrower, {"Throw"}).empty());
}
} // namespace GameTests
