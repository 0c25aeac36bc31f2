// The dormant turret and the bouncing ball in this process: volleys and rests, a death in the
// middle of a volley, the respawn of the turret's health, and the ball's bounce states.
#include "BossTestWorld.h"

#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/DormantTurret.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// Frames of a quarter second: every pause of the turret is a whole number of them.
constexpr float kTurretFrame = 0.25f;

// Builds a turret on screen with its health started but not yet awake, and also serves the tests
// of the ball.
class TurretTest : public BossTest
{
protected:
    // A plain function pointer, so the lambda passed in cannot capture anything from the test.
    Ref<Game::DormantTurret> NewTurret(void (*setUp)(Game::DormantTurret&) = nullptr)
    {
        Ref<GameObject> go = NewBody("Turret");
        // The health component goes on the same object as the turret, which looks to it for the
        // dead flag while it is active.
        Ref<Game::Damageable> health = go->AddComponent<Game::Damageable>();
        Ref<Game::DormantTurret> turret = go->AddComponent<Game::DormantTurret>();
        turret->projectilePrefab = NewPrefab("Shot");
        turret->muzzle = NewTarget("Muzzle", Vector3(5.0f, 2.0f, 0.0f));
        turret->wakeCollider = go->GetComponent<TolvaEngine::BoxCollider2D>();
        if (setUp != nullptr)
            setUp(*turret);
        // Activated once the components and fields are in place, so nothing that reacts to
        // activation meets a half-built turret.
        go->SetActive(true);
        health->Start();
        turret->OnBecameVisible();
        return turret;
    }

    // Frames run, from 1, at which a shot was fired; a callback may act before each frame.
    std::vector<int> Fire(const Ref<Game::DormantTurret>& turret, int frames, int dieAt = 0)
    {
        std::vector<int> shots;
        for (int frame = 1; frame <= frames; ++frame)
        {
            // Frames count from 1, so the default dieAt of 0 never matches and the turret lives
            // through the run.
            if (frame == dieAt)
                turret->GetComponent<Game::Damageable>()->isDead = true;
            // A shot is recognised by the number of clones going up during Update(), so two shots
            // in one frame would be listed as one.
            const int before = Clones("Shot");
            turret->Update();
            if (Clones("Shot") > before)
                shots.push_back(frame);
        }
        return shots;
    }
};
} // namespace

TEST_F(TurretTest, VolleysByTheSettings)
{
    const struct
    {
        const char* name;
        int32_t shotsPerVolley;
        float shotInterval, volleyPause;
        // At 0.25 s a frame, 0.5 s is 2 frames and 3 s is 12: shots at 1, 3 and 5, then 5 + 12 =
        // 17. The pause counts from the last shot of the volley. With one shot a volley the shot
        // interval plays no part.
        std::vector<int> shots;
    } cases[] = {
        // 0.5 s apart, then 3 s to the next volley's first shot.
        {"the defaults", 3, 0.5f, 3.0f, {1, 3, 5, 17, 19, 21}},
        {"one a volley", 1, 0.5f, 1.0f, {1, 5, 9, 13, 17, 21}},
        {"none", 0, 0.5f, 3.0f, {}},
        {"below none", -1, 0.5f, 3.0f, {}},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = kTurretFrame;
        Ref<Game::DormantTurret> turret = NewTurret();
        turret->shotsPerVolley = c.shotsPerVolley;
        turret->shotInterval = c.shotInterval;
        turret->volleyPause = c.volleyPause;
        turret->Wake();
        // Cleared after Wake(), so that the sounds counted below are those of the shots.
        OneShots().clear();
        // 22 frames take in two whole volleys of the default settings; a third would begin at
        // frame 33.
        EXPECT_EQ(Fire(turret, 22), c.shots);
        EXPECT_EQ(OneShots().size(), c.shots.size());
        // The cases that fire nothing have no first sound to look at.
        if (!OneShots().empty())
        {
            EXPECT_EQ(OneShots()[0].volumeScale, 1.0f);
        }
    });
}

TEST_F(TurretTest, ShotsLeaveTheMuzzleWithTheTurretsRotation)
{
    TestTime::Delta() = kTurretFrame;
    Ref<Game::DormantTurret> turret = NewTurret();
    // The muzzle is a separate object that is not rotated, so an angle of 30 on the shot can only
    // come from the turret, while its position comes from the muzzle.
    turret->get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 30.0f));
    turret->Wake();
    turret->Update();
    Ref<GameObject> shot = Named("Shot(Clone)");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(At(shot->get_transform()), Vector3(5.0f, 2.0f, 0.0f));
    EXPECT_NEAR(shot->get_transform()->get_eulerAngles().z, 30.0f, 1e-3f);
}

TEST_F(TurretTest, WakingMakesItAHittableEnemy)
{
    Ref<Game::DormantTurret> turret = NewTurret();
    // The body, the collider and the dead flag are first put into the opposite state, so the
    // checks show what Wake() changes and not what was so already.
    turret->GetComponent<TolvaEngine::Rigidbody2D>()->set_simulated(false);
    turret->wakeCollider->set_enabled(false);
    turret->GetComponent<Game::Damageable>()->isDead = true;
    turret->Wake();
    EXPECT_TRUE(turret->active);
    EXPECT_EQ(Text(turret->get_gameObject()->get_tag()), Game::Text::kEnemyTag);
    EXPECT_FALSE(turret->GetComponent<Game::Damageable>()->isDead);
    EXPECT_TRUE(Simulated(turret->GetComponent<TolvaEngine::Rigidbody2D>()));
    EXPECT_TRUE(turret->wakeCollider->get_enabled());
}

TEST_F(TurretTest, ADeathMidVolleyMayFireOnceMoreThenRestsBeforeWakingAgain)
{
    const struct
    {
        // The flag is set before this frame's Update(). Death at frame 3 falls on a due shot,
        // which still goes; death at frame 2 falls between shots, and the one due at 3 is lost.
        int dieAt;
        std::vector<int> shots;
    } cases[] = {
        // The second shot is due at frame 3: it still goes.
        {3, {1, 3}},
        // Between shots nothing more is fired.
        {2, {1}},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = kTurretFrame;
        Ref<Game::DormantTurret> turret = NewTurret();
        turret->Wake();
        EXPECT_EQ(Fire(turret, 8, c.dieAt), c.shots) << c.dieAt;
        EXPECT_FALSE(turret->active);
        // Resting: the wake state comes back once the 10 s are over, each frame until woken.
        PlayedStates().clear();
        // The rest begins somewhere within the 8 frames already run, so its timer has lost at most
        // 6 frames by now: between 8.5 and 10 is left.
        const float restLeft = turret->restTimer;
        EXPECT_LE(restLeft, 10.0f);
        EXPECT_GE(restLeft, 10.0f - 6 * kTurretFrame);
        // Quarter seconds are exact in binary, so the division leaves no remainder: 8.5 s gives 34
        // frames.
        const int restFrames = int(restLeft / kTurretFrame);
        EXPECT_TRUE(Fire(turret, restFrames).empty());
        // The frame that brings the timer to 0 does not play the wake state yet; the next one
        // does.
        EXPECT_TRUE(StatesOf(turret->animator).empty()) << c.dieAt;
        turret->Update();
        // Called twice because Update() plays the state again in each frame, whereas TryWake()
        // sets the timer back when it plays and so keeps itself quiet for a while.
        turret->Update();
        EXPECT_EQ(StatesOf(turret->animator), (std::vector<int32_t>{Hash(Game::Text::kTurretWakeState), Hash(Game::Text::kTurretWakeState)}));
    });
}

TEST_F(TurretTest, TryWakePlaysTheWakeStateOnlyWhenRested)
{
    const struct
    {
        bool active;
        float restTimer;
        // It plays when the turret is not active and the timer is at or below 0; an active turret
        // is refused even with its timer at 0.
        bool plays;
    } cases[] = {{false, 0.0f, true}, {false, -1.0f, true}, {false, 0.5f, false}, {true, 0.0f, false}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::DormantTurret> turret = NewTurret();
        turret->active = c.active;
        turret->restTimer = c.restTimer;
        PlayedStates().clear();
        turret->TryWake();
        EXPECT_EQ(StatesOf(turret->animator).size(), c.plays ? 1u : 0u) << c.restTimer;
        // Playing starts a new rest of 10, and a refused call must leave the timer as it was.
        EXPECT_EQ(turret->restTimer, c.plays ? 10.0f : c.restTimer);
    });
}

TEST_F(TurretTest, AnInvisibleTurretDoesNothing)
{
    TestTime::Delta() = kTurretFrame;
    Ref<Game::DormantTurret> turret = NewTurret();
    turret->OnBecameInvisible();
    turret->Wake();
    EXPECT_TRUE(Fire(turret, 10).empty());
    // The first half covered an awake turret; this one covers a dormant turret, which must not
    // play its wake state off screen either.
    turret->active = false;
    PlayedStates().clear();
    turret->Update();
    EXPECT_TRUE(StatesOf(turret->animator).empty());
}

TEST_F(TurretTest, ARespawningHealthRestsItsTurretAndKeepsTheObject)
{
    Ref<Game::DormantTurret> turret = NewTurret();
    Ref<Game::Damageable> health = turret->GetComponent<Game::Damageable>();
    health->respawns = true;
    health->deathEffect = NewPrefab("TurretBurst");
    // Woken first, so that the turret being inactive after the damage is the work of the respawn.
    turret->Wake();
    health->TakeDamage(nullptr, nullptr, 5.0f);
    EXPECT_FALSE(turret->active);
    // The respawn fills the health up to 3 again and allows another death, while the dead flag and
    // the defeated tag stay until the turret is woken.
    EXPECT_EQ(health->health, 3.0f);
    EXPECT_TRUE(health->canDie);
    EXPECT_TRUE(health->isDead);
    EXPECT_EQ(Text(turret->get_gameObject()->get_tag()), Game::Text::kDefeatedTag);
    // Gives a delayed removal time to happen, so the check after it shows that the object really
    // is kept.
    RunUntil(2.0f);
    EXPECT_NE(Ref<GameObject>(turret->get_gameObject()), nullptr);
    EXPECT_EQ(Clones("TurretBurst"), 1);
    EXPECT_TRUE(Logged(0).empty());
}

TEST_F(TurretTest, ARespawningHealthWithoutATurretStopsAtTheRespawn)
{
    Ref<Game::Damageable> health = NewDamageable(16.0f, [](Game::Damageable& d) { d.respawns = true; });
    // This object has no turret for the respawn to reset. The exception is caught here so that the
    // state left behind can be examined.
    const EngineTests::Raised raised = EngineTests::Catch([&] { health->Die(nullptr, nullptr); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    // The health is restored before the missing turret is reached, and canDie would be set after
    // it, hence 3 on the one hand and false on the other.
    EXPECT_EQ(health->health, 3.0f);
    EXPECT_FALSE(health->canDie) << "the step ends before the object can die again";
}

TEST_F(TurretTest, AMissingPartStopsTheShotWhereItIsNeeded)
{
    const struct
    {
        const char* name;
        void (*breakIt)(Game::DormantTurret&);
        const char* raised;
        // Sounds for each failing frame, which tells how far the shot got: 0 means that it stopped
        // before the sound, 1 that it stopped after it.
        size_t sounds;
    } cases[] = {
        {"no health component: every active frame fails before the shot",
         [](Game::DormantTurret& t) { TolvaEngine::Object::DestroyImmediate(t.GetComponent<Game::Damageable>()); },
         "System.NullReferenceException", 0},
        {"no muzzle: fails after the shot sound", [](Game::DormantTurret& t) { t.muzzle = nullptr; }, "System.NullReferenceException", 1},
        {"no projectile: the clone of nothing is refused after the sound", [](Game::DormantTurret& t) { t.projectilePrefab = nullptr; },
         "System.ArgumentException", 1},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = kTurretFrame;
        Ref<Game::DormantTurret> turret = NewTurret();
        turret->Wake();
        // The part is removed after Wake(), which itself clears the dead flag on the health
        // component and so needs it present.
        c.breakIt(*turret);
        OneShots().clear();
        // Run twice to show that a failed shot is neither counted nor followed by a pause: the
        // next frame tries again and fails in the same way.
        for (int frame = 1; frame <= 2; ++frame)
            EXPECT_EQ(EngineTests::Catch([&] { turret->Update(); }).className, c.raised) << "frame " << frame;
        EXPECT_EQ(Clones("Shot"), 0);
        EXPECT_EQ(turret->shotCount, 0) << "no shot counted";
        EXPECT_EQ(OneShots().size(), 2 * c.sounds);
    });
}

// ---- BouncingBall ---------------------------------------------------------------------------------
TEST_F(TurretTest, TheBallBouncesByTheContactsNormal)
{
    const struct
    {
        const char* name;
        const char* tag;
        // A side bounce needs a first normal with a y of exactly 0; 0.001 is enough to make it a
        // vertical one. Later normals are not looked at.
        std::vector<Vector2> normals;
        const char* state;  // null: no bounce
        // Kept apart from the state because the two can differ: ground without contacts makes the
        // sound but plays no bounce, and another tag does neither.
        bool sounds;
    } cases[] = {
        {"wall from the left", "Ground", {Vector2(1.0f, 0.0f)}, Game::Text::kBallSideBounceState, true},
        {"wall from the right", "Ground", {Vector2(-1.0f, 0.0f)}, Game::Text::kBallSideBounceState, true},
        {"floor", "Ground", {Vector2(0.0f, 1.0f)}, Game::Text::kBallVerticalBounceState, true},
        {"ceiling", "Ground", {Vector2(0.0f, -1.0f)}, Game::Text::kBallVerticalBounceState, true},
        {"slope", "Ground", {Vector2(0.8f, 0.6f)}, Game::Text::kBallVerticalBounceState, true},
        {"almost a wall", "Ground", {Vector2(1.0f, 0.001f)}, Game::Text::kBallVerticalBounceState, true},
        {"the first contact decides", "Ground", {Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f)}, Game::Text::kBallSideBounceState, true},
        {"the player", "Player", {Vector2(0.0f, 1.0f)}, Game::Text::kBallVerticalBounceState, true},
        {"another tag", "Enemy", {Vector2(0.0f, 1.0f)}, nullptr, false},
        {"no contacts", "Ground", {}, nullptr, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<GameObject> go = NewBody("Ball");
        Ref<Game::Damageable> health = go->AddComponent<Game::Damageable>();
        Ref<Game::BouncingBall> ball = go->AddComponent<Game::BouncingBall>();
        go->SetActive(true);
        health->Start();
        ball->Start();
        // Placed well below the ball, as the collision is built by hand from the normals and does
        // not depend on the boxes touching.
        Ref<TolvaEngine::BoxCollider2D> other = NewTaggedBox("Other", c.tag, 0, Vector3(0.0f, -20.0f, 0.0f), Vector2(40.0f, 4.0f));
        Ref<TolvaEngine::Collision2D> collision = CollisionWith(other, c.normals);
        PlayedStates().clear();
        OneShots().clear();
        // An empty class name means that nothing was raised, which matters most for the collision
        // without contacts.
        EXPECT_EQ(EngineTests::Catch([&] { ball->OnCollisionEnter2D(collision); }).className, "");
        EXPECT_EQ(StatesOf(health->animator), c.state != nullptr ? std::vector<int32_t>{Hash(c.state)} : std::vector<int32_t>{});
        ASSERT_EQ(OneShots().size(), c.sounds ? 1u : 0u);
        if (c.sounds)
        {
            EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
        }
    });
}

TEST_F(TurretTest, ResetRestStartsTheRestAnew)
{
    // 7 differs from the 10 seen in the other tests, so the result shows that the timer is filled
    // from restInterval and not from a fixed number.
    Ref<Game::DormantTurret> turret = NewTurret([](Game::DormantTurret& t) { t.restInterval = 7.0f; });
    turret->restTimer = 0.5f;
    turret->ResetRest();
    EXPECT_EQ(turret->restTimer, 7.0f);
}
} // namespace GameTests
