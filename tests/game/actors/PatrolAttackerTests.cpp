// The patrol attacker on scenes built in this process: the reach of its attack, turning at
// what its probe touches, its periodic turn toward the player, keeping its distance once it
// has attacked, and the target it takes when the scene gives none.
#include "EnemyTestWorld.h"

#include "game/actors/PatrolAttacker.h"
#include "game/flow/LevelManager.h"
#include "game/progress/PersistentSaveManager.h"

namespace GameTests
{
namespace
{
using Game::PatrolAttacker;

// The attack is the one state these tests look for, so the size of what StatesOf returns is the
// number of attacks played.
const std::vector<const char*> kAttackerStates = {"AttackerAttack"};

// A positive speed walks toward -x here, so speed 10 goes with scale 1 and speed -10 with scale
// -1. Tests that set only one of the two do so on purpose.
class PatrolAttackerTest : public EnemyTest
{
protected:
    // A seen attacker at the origin walking at 10, its probe at (-10, 0), two attack sounds and
    // the player at the position as its target.
    Ref<PatrolAttacker> NewAttacker(Vector3 player, float scaleX, const std::function<void(PatrolAttacker&)>& setUp = {})
    {
        m_Player = NewPlayer(player, Vector2(1.0f, 1.0f));
        Ref<TolvaEngine::Transform> probe = NewTarget("Probe", Vector3(-10.0f, 0.0f, 0.0f));
        m_Sounds = PatrolAttacker::Clips::New(2);
        (*m_Sounds)[0] = NewClip();
        (*m_Sounds)[1] = NewClip();
        // setUp runs after the defaults and before Start, so a case can replace any of these
        // values, or clear the target to force the look-up.
        Ref<PatrolAttacker> attacker = NewEnemy<PatrolAttacker>("Attacker", Vector3(0.0f, 0.0f, 0.0f), [&](PatrolAttacker& a) {
            a.turnProbe = probe;
            a.speed = 10.0f;
            a.attackSounds = m_Sounds;
            a.target = m_Player->get_gameObject();
            a.attackInterval = 1.0f;
            if (setUp)
                setUp(a);
        });
        SetScaleX(attacker, scaleX);
        attacker->Start();
        attacker->OnBecameVisible();
        return attacker;
    }
    // An attack may use either clip, so the plays of both are added up and the choice doesn't
    // matter to the tests.
    int SoundsPlayed() const { return int(VolumesOf((*m_Sounds)[0]).size() + VolumesOf((*m_Sounds)[1]).size()); }

    Ref<TolvaEngine::BoxCollider2D> m_Player;
    Ref<PatrolAttacker::Clips> m_Sounds;
};
} // namespace

// The attack is judged after the frame's walk, from the new position: the reach includes 65, while
// the height difference must stay below 10.
TEST_F(PatrolAttackerTest, ItAttacksAPlayerAtItsHeightWithinReachInFront)
{
    // From x 0 the first step leads to -0.2, so a player at -65.2 is 65 away and is attacked, and
    // one at -65.21 is 65.01 away and isn't. The cases at -0.2 and 0.2 end with a distance of 0,
    // which counts as in front for both facings.
    const struct
    {
        const char* name;
        float scaleX;
        Vector3 player; // after the frame's step of 0.2 toward the player's side
        bool attacks;
    } cases[] = {
        {"65 in front facing -x", 1.0f, Vector3(-65.2f, 0.0f, 0.0f), true},
        {"65.01 in front is beyond", 1.0f, Vector3(-65.21f, 0.0f, 0.0f), false},
        {"65 in front facing +x", -1.0f, Vector3(65.2f, 0.0f, 0.0f), true},
        {"65.01 facing +x", -1.0f, Vector3(65.21f, 0.0f, 0.0f), false},
        {"at its own x facing -x", 1.0f, Vector3(-0.2f, 0.0f, 0.0f), true},
        {"at its own x facing +x", -1.0f, Vector3(0.2f, 0.0f, 0.0f), true},
        {"9.9 higher", 1.0f, Vector3(-30.0f, 9.9f, 0.0f), true},
        {"exactly 10 higher", 1.0f, Vector3(-30.0f, 10.0f, 0.0f), false},
        {"exactly 10 lower", 1.0f, Vector3(-30.0f, -10.0f, 0.0f), false},
        {"behind facing -x", 1.0f, Vector3(30.0f, 0.0f, 0.0f), false},
        {"any other scale faces -x", 2.0f, Vector3(-30.0f, 0.0f, 0.0f), true},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<PatrolAttacker> attacker = NewAttacker(c.player, c.scaleX, [&](PatrolAttacker& a) {
            // The speed has to match the facing, or the step of 0.2 would lead away from the
            // player and spoil the distances in the table.
            a.speed = c.scaleX == -1.0f ? -10.0f : 10.0f;
        });
        attacker->Update();
        EXPECT_EQ(attacker->attacking, c.attacks);
        // The first attack also ends the patrol, which changes what TurnCheck does from then on.
        EXPECT_EQ(attacker->patrolling, !c.attacks);
        EXPECT_EQ(StatesOf(attacker, kAttackerStates).size(), c.attacks ? 1u : 0u);
        EXPECT_EQ(SoundsPlayed(), c.attacks ? 1 : 0);
    });
    // A cooldown still running holds the attack back.
    Ref<PatrolAttacker> cooling = NewAttacker(Vector3(-30.0f, 0.0f, 0.0f), 1.0f, [](PatrolAttacker& a) { a.attackCooldown = 0.5f; });
    // The player is at the same height and about 30 in front, so the cooldown is the only thing in
    // the way; the frame takes 0.02 off its 0.5.
    cooling->Update();
    EXPECT_FALSE(cooling->attacking);
    EXPECT_NEAR(cooling->attackCooldown, 0.48f, 1e-6f);
}

// While the attack flag is set, Update neither walks nor mirrors the attacker, but the methods its
// animation calls still work.
TEST_F(PatrolAttackerTest, AfterTheFirstAttackItNeitherMovesNorTurns)
{
    Ref<PatrolAttacker> attacker = NewAttacker(Vector3(-30.0f, 0.0f, 0.0f), 1.0f);
    attacker->Update();
    ASSERT_TRUE(attacker->attacking);
    // Taken after the attacking frame, which had already walked its step before it attacked.
    const Vector3 at = Position(attacker);
    m_Player->get_transform()->set_position(Vector3(300.0f, 0.0f, 0.0f));
    // 100 frames of 0.02 make 2 seconds, longer than the attack interval of 1, so a cooldown that
    // runs out doesn't set it moving or turning either.
    for (int frame = 0; frame < 100; ++frame)
        attacker->Update();
    EXPECT_EQ(Position(attacker), at);
    EXPECT_EQ(ScaleXOf(attacker), 1.0f);
    EXPECT_EQ(SoundsPlayed(), 1);
    // Its animation events still face it toward the player and spawn bursts.
    attacker->FaceTarget();
    EXPECT_EQ(ScaleXOf(attacker), -1.0f);
    attacker->burstPrefab = NewPrefab("Spark");
    attacker->SpawnBurst();
    // One call makes three bursts in the same place, 16 above the attacker and at depth 0.
    EXPECT_EQ(ClonePositions("Spark"), std::vector<Vector3>(3, Vector3(at.x, at.y + 16.0f, 0.0f)));
    attacker->Halt();
    EXPECT_TRUE(attacker->stopped);
}

// However many obstacles the probe touches, a frame turns the attacker once, so two of them don't
// cancel each other out as they do for the patrol thrower.
TEST_F(PatrolAttackerTest, TheProbeFlipsItOnceAFrameAndScaleZeroOnlyReversesSpeed)
{
    // A turn multiplies both scale and speed by -1 in effect: 1 and 10 become -1 and -10. A scale
    // of 0 has no side to mirror, yet its speed still changes sign.
    const struct
    {
        const char* name;
        float scaleX;
        std::vector<const char*> tags;
        float scaleAfter, speedAfter;
    } cases[] = {
        {"nothing under the probe", 1.0f, {}, 1.0f, 10.0f},
        {"ground", 1.0f, {"Ground"}, -1.0f, -10.0f},
        {"a platform", 1.0f, {"Platform"}, -1.0f, -10.0f},
        {"a foe does not", 1.0f, {"Foe"}, 1.0f, 10.0f},
        {"two obstacles flip once", 1.0f, {"Ground", "Platform"}, -1.0f, -10.0f},
        {"scale 0 never mirrors but reverses speed", 0.0f, {"Ground"}, 0.0f, -10.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        for (const char* tag : c.tags)
            NewGround(Vector3(-10.0f, 0.0f, 0.0f), Vector2(4.0f, 4.0f), tag);
        // The player far away above: no attack, and a long cooldown keeps the turn check away.
        Ref<PatrolAttacker> attacker = NewAttacker(Vector3(0.0f, 300.0f, 0.0f), c.scaleX, [](PatrolAttacker& a) { a.attackCooldown = 5.0f; });
        attacker->Update();
        EXPECT_EQ(ScaleXOf(attacker), c.scaleAfter);
        EXPECT_EQ(attacker->speed, c.speedAfter);
        // All cases end at -0.2, the step at the old speed of 10; had the probe come first, the
        // turned ones would be at +0.2.
        EXPECT_NEAR(Position(attacker).x, -0.2f, 1e-6f) << "it walked before the probe";
    });
}

// TurnCheck has two modes. On patrol it mirrors scale and speed together toward a player behind;
// after an attack it leaves the scale alone and only picks the sign of the speed, to close in from
// beyond 40 or to back away at 40 or less.
TEST_F(PatrolAttackerTest, TheTurnCheckFacesThePlayerAndKeepsItsDistanceOnceItAttacked)
{
    // With scale 1 and a player at -50, the distance of 50 gives speed 10, which walks toward -x
    // and closer; at -30 it gives -10, which walks away. Facing +x the signs are swapped: 50 gives
    // -10 and 30 gives 10.
    const struct
    {
        const char* name;
        float scaleX, speed, playerX;
        bool patrolling;
        float scaleAfter, speedAfter;
    } cases[] = {
        {"patrolling it turns toward a player behind", 1.0f, 10.0f, 50.0f, true, -1.0f, -10.0f},
        {"and the other way", -1.0f, -10.0f, -50.0f, true, 1.0f, 10.0f},
        {"a player in front keeps it", 1.0f, 10.0f, -50.0f, true, 1.0f, 10.0f},
        {"other scales are not turned", 2.0f, 10.0f, 50.0f, true, 2.0f, 10.0f},
        {"after an attack a far player is approached", 1.0f, -10.0f, -50.0f, false, 1.0f, 10.0f},
        {"a near one is backed away from", 1.0f, 10.0f, -30.0f, false, 1.0f, -10.0f},
        {"exactly 40 counts as near facing -x", 1.0f, 10.0f, -40.0f, false, 1.0f, -10.0f},
        {"facing +x a near player is backed away from", -1.0f, -10.0f, 30.0f, false, -1.0f, 10.0f},
        {"facing +x exactly 40 is near", -1.0f, -10.0f, 40.0f, false, -1.0f, 10.0f},
        {"facing +x a far one is approached", -1.0f, 10.0f, 50.0f, false, -1.0f, -10.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<PatrolAttacker> attacker = NewAttacker(Vector3(c.playerX, 0.0f, 0.0f), c.scaleX);
        attacker->speed = c.speed;
        // Set by hand, so the second mode is reached without playing an attack first.
        attacker->patrolling = c.patrolling;
        attacker->TurnCheck();
        EXPECT_EQ(ScaleXOf(attacker), c.scaleAfter);
        EXPECT_EQ(attacker->speed, c.speedAfter);
    });
    // The check comes with the cooldown: each time it runs out, then the cooldown starts again.
    TestTime::Delta() = 0.25f;
    // Frames of 0.25 use up the cooldown of 0.5 in exactly two Updates, and quarters have no
    // rounding error, so the restarted cooldown can be compared with EXPECT_EQ. The player is 300
    // higher, which rules out an attack but doesn't keep the check from turning toward it.
    Ref<PatrolAttacker> attacker = NewAttacker(Vector3(50.0f, 300.0f, 0.0f), 1.0f, [](PatrolAttacker& a) { a.attackCooldown = 0.5f; });
    attacker->Update();
    EXPECT_EQ(ScaleXOf(attacker), 1.0f);
    attacker->Update();
    EXPECT_EQ(ScaleXOf(attacker), -1.0f);
    EXPECT_EQ(attacker->attackCooldown, 1.0f);
    // An interval of 0 runs the check in the attack's own frame, with the distance kept.
    TearDown();
    // Run by hand to get a fresh scene in the middle of the test; it also leaves the fixture set
    // up for the TearDown that the framework calls at the end.
    SetUp();
    Ref<PatrolAttacker> eager = NewAttacker(Vector3(-30.0f, 0.0f, 0.0f), 1.0f, [](PatrolAttacker& a) { a.attackInterval = 0.0f; });
    eager->Update();
    EXPECT_TRUE(eager->attacking);
    // The patrol has already ended when the check runs, so the player about 30 away is backed away
    // from. On patrol, a player in front would have kept the speed at 10.
    EXPECT_EQ(eager->speed, -10.0f);
}

// Two HUDs with different players show which source was used: Hero can come only from the save
// manager's HUD, Other only from the health component's.
TEST_F(PatrolAttackerTest, WithoutATargetItTakesTheHudsPlayer)
{
    // Kept asleep: only their references matter here.
    Ref<Game::LevelManager> hud = NewInactive("Hud", 0, Vector3())->AddComponent<Game::LevelManager>();
    Ref<Game::LevelManager> otherHud = NewInactive("OtherHud", 0, Vector3())->AddComponent<Game::LevelManager>();
    Ref<TolvaEngine::GameObject> hero = NewGameObject("Hero");
    Ref<TolvaEngine::GameObject> other = NewGameObject("Other");
    hud->player = hero;
    otherHud->player = other;
    Ref<Game::PersistentSaveManager> saves = NewInactive("Saves", 0, Vector3())->AddComponent<Game::PersistentSaveManager>();
    saves->hud = hud;
    // The persistent save manager's HUD comes first; the own health component's serves without it.
    for (bool withSaves : {true, false})
    {
        // The health component has its HUD in both passes, so the first pass shows the order of
        // preference and the second the fallback.
        Game::PersistentSaveManager::instance = withSaves ? saves : Ref<Game::PersistentSaveManager>();
        Ref<PatrolAttacker> attacker = NewAttacker(Vector3(0.0f, 0.0f, 0.0f), 1.0f, [&](PatrolAttacker& a) {
            a.target = nullptr;
            a.get_gameObject()->AddComponent<Game::Damageable>()->hud = otherHud;
        });
        EXPECT_EQ(attacker->target, withSaves ? hero : other) << withSaves;
        // Switched off so that the attacker of this pass takes no part in the next one.
        attacker->get_gameObject()->SetActive(false);
    }
    // The instance is static and would outlive this test, so it is left empty.
    Game::PersistentSaveManager::instance = nullptr;
    // Without either, the look-up raises.
    EXPECT_EQ(EngineTests::Catch([&] { NewAttacker(Vector3(0.0f, 0.0f, 0.0f), 1.0f, [](PatrolAttacker& a) { a.target = nullptr; }); }).className,
              "System.NullReferenceException");
}
} // namespace GameTests
