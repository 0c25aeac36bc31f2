// The dash charger on scenes built in this process: the watch box, the aimed charge with its
// stop within 10 of the point, the drift after it, and its activation through the HUD.
#include "EnemyTestWorld.h"

#include "game/actors/DashCharger.h"
#include "game/actors/Damageable.h"
#include "game/flow/LevelManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "input/InputTestNatives.h"

namespace GameTests
{
namespace
{
using Game::DashCharger;

// The names that StatesOf can translate back from their hashes. Any other state the charger plays
// shows up as "?" and fails the comparison.
const std::vector<const char*> kDasherStates = {"ChargerWindUp", "ChargerCharge", "ChargerStop"};

class DashChargerTest : public EnemyTest
{
protected:
    // An active charger at the origin facing -x (scale 1), its target the player at the position.
    Ref<DashCharger> NewDasher(Vector3 player)
    {
        m_Player = NewPlayer(player, Vector2(1.0f, 1.0f));
        m_Player->set_isTrigger(true);
        Ref<DashCharger> dasher = NewEnemy<DashCharger>("Dasher", Vector3(0.0f, 0.0f, 0.0f), [](DashCharger& d) {
            // At 0.02 s a frame this is a step of 2, the number behind the frame counts of the
            // charge test.
            d.chargeSpeed = 100.0f;
            d.chargeSound = NewClip();
        });
        // The target has to be set before Activate, which otherwise looks for the player through a
        // HUD and raises when there is none.
        dasher->target = m_Player->get_transform();
        dasher->Activate();
        return dasher;
    }
    static std::vector<std::string> States(const Ref<DashCharger>& dasher) { return StatesOf(dasher, kDasherStates); }
    // Kept so that a test can move the player after the charge point has been taken.
    Ref<TolvaEngine::BoxCollider2D> m_Player;
};
} // namespace

TEST_F(DashChargerTest, ThePlayerInsideTheBoxWindsItUpEveryFrame)
{
    const struct
    {
        const char* name;
        float x, y;
        bool active, dead;
        // The edges belong to the box: 60 aside and 64 up or down are inside, while 60.5 and 64.5
        // are outside.
        bool inside;
    } cases[] = {
        {"60 aside and the reach above", 60.0f, 64.0f, true, false, true},
        {"60 to the other side and the reach below", -60.0f, -64.0f, true, false, true},
        {"60.5 aside is outside", 60.5f, 0.0f, true, false, false},
        {"just above the reach is outside", 0.0f, 64.5f, true, false, false},
        {"inactive, it does not watch", 0.0f, 0.0f, false, false, false},
        {"dead, it does not watch", 0.0f, 0.0f, true, true, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        Ref<DashCharger> dasher = NewDasher(Vector3(c.x, c.y, 0.0f));
        if (!c.active)
            dasher->Deactivate();
        if (c.dead)
        {
            // The charger is made dead by the message it receives on defeat, not by a flag that
            // the test writes.
            EXPECT_EQ(CallMessage(dasher.Get(), "OnDefeated"), "");
        }
        dasher->Update();
        // The second frame shows that the wind-up is not played once and then held back: the state
        // is played again as long as the player stays in the box.
        dasher->Update();
        EXPECT_EQ(States(dasher), c.inside ? (std::vector<std::string>{"ChargerWindUp", "ChargerWindUp"}) : std::vector<std::string>{});
        // Watching starts no charge and moves nothing. The charge begins with a call of
        // StartCharge.
        EXPECT_FALSE(dasher->charging);
        EXPECT_EQ(Position(dasher).x, 0.0f);
    });
}

TEST_F(DashChargerTest, TheChargeFliesAtThePointAndStopsWithin10OfItInX)
{
    // 2 a frame at 100 a second; the point is 10 above the player.
    const struct
    {
        const char* name;
        float playerX, playerY;
        // Scale 1 faces -x, so a point to the right needs -1. A point straight above gives no side
        // to turn to and the facing stays.
        float scaleAfter;
        // The player at y -10 puts the point at y 0, so the flight is level. After 45 steps of 2
        // the charger is at 90, and the 10 left to 100 are close enough. Straight above, the
        // distance in x is 0 from the start, so the first frame ends the charge although the point
        // is 60 higher.
        int chargeFrames;  // frames of the charge, the last one playing the stop state
        float stopX;
    } cases[] = {
        {"to the right: turns and stops 10 short", 100.0f, -10.0f, -1.0f, 45, 90.0f},
        {"to the left: keeps its facing", -100.0f, -10.0f, 1.0f, 45, -90.0f},
        {"straight above: stops in the first frame", 0.0f, 50.0f, 1.0f, 1, 0.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        PlayedStates().clear();
        // The sounds are counted as a whole at the end of the case, so the one of the case before
        // has to be gone.
        OneShots().clear();
        Ref<DashCharger> dasher = NewDasher(Vector3(c.playerX, c.playerY, 0.0f));
        dasher->StartCharge();
        // The point is fixed when the charge starts and is not read from the player again during
        // the flight.
        EXPECT_EQ(dasher->chargePoint.x, c.playerX);
        EXPECT_EQ(dasher->chargePoint.y, c.playerY + 10.0f);
        EXPECT_TRUE(dasher->charging);
        EXPECT_EQ(ScaleXOf(dasher), c.scaleAfter);
        EXPECT_EQ(VolumesOf(dasher->chargeSound), std::vector<float>{0.5f});
        EXPECT_EQ(States(dasher), std::vector<std::string>{"ChargerCharge"});
        int frames = 0;
        // The limit of 200 frames makes a charge that never stops fail the count below instead of
        // hanging the test.
        while (dasher->charging && frames < 200)
        {
            dasher->Update();
            ++frames;
        }
        EXPECT_EQ(frames, c.chargeFrames);
        EXPECT_NEAR(Position(dasher).x, c.stopX, 1e-3f);
        EXPECT_TRUE(dasher->recovering);
        EXPECT_EQ(States(dasher), (std::vector<std::string>{"ChargerCharge", "ChargerStop"}));
        // The drift goes on the same way at half speed, for good, and never winds up again.
        const Vector3 before = Position(dasher);
        dasher->Update();
        const Vector3 after = Position(dasher);
        // Half of 100 a second over 0.02 s is a step of length 1.
        EXPECT_NEAR((after - before).get_magnitude(), 1.0f, 1e-4f);
        // With a step of length 1 the movement equals the unit direction of the charge, so the two
        // can be compared without scaling.
        EXPECT_NEAR((after - before).x, dasher->chargeDirection.x, 1e-4f);
        // A recovering charger refuses a new charge. Moving the player onto it then puts the
        // target well inside the watch box, and still neither a wind-up nor a second sound
        // follows.
        dasher->StartCharge();
        m_Player->get_transform()->set_position(after);
        for (int frame = 0; frame < 5; ++frame)
            dasher->Update();
        EXPECT_TRUE(dasher->recovering);
        EXPECT_FALSE(dasher->charging);
        EXPECT_EQ(States(dasher), (std::vector<std::string>{"ChargerCharge", "ChargerStop"}));
        EXPECT_EQ(OneShots().size(), 1u);
    });
}

TEST_F(DashChargerTest, StartChargeDuringAChargeDoesNothing)
{
    Ref<DashCharger> dasher = NewDasher(Vector3(100.0f, -10.0f, 0.0f));
    dasher->StartCharge();
    dasher->Update();
    m_Player->get_transform()->set_position(Vector3(-100.0f, 40.0f, 0.0f));
    // If this call were accepted, the point would become (-100, 50). It stays at (100, 0), taken
    // from the player's first place, and no second state or sound is played.
    dasher->StartCharge();
    EXPECT_EQ(dasher->chargePoint.x, 100.0f);
    EXPECT_EQ(dasher->chargePoint.y, 0.0f);
    EXPECT_EQ(States(dasher), (std::vector<std::string>{"ChargerCharge"}));
    EXPECT_EQ(OneShots().size(), 1u);
}

TEST_F(DashChargerTest, ActivationFindsThePlayerThroughItsHudAndLeavingTheViewHidesACharge)
{
    Ref<TolvaEngine::BoxCollider2D> player = NewPlayer(Vector3(30.0f, 0.0f, 0.0f));
    Ref<Game::LevelManager> hud = NewGameObject("HUD")->AddComponent<Game::LevelManager>();
    hud->player = player->get_gameObject();
    Ref<DashCharger> dasher = NewEnemy<DashCharger>("Dasher", Vector3(0.0f, 0.0f, 0.0f));
    Ref<Game::Damageable> health = dasher->get_gameObject()->AddComponent<Game::Damageable>();
    health->hud = hud;
    // A new charger starts switched off, so it does not watch before Activate is called.
    EXPECT_FALSE(dasher->active);
    dasher->Activate();
    EXPECT_TRUE(dasher->active);
    EXPECT_EQ(dasher->target, player->get_transform());
    // Idle, leaving the view only switches it off.
    dasher->Deactivate();
    EXPECT_FALSE(dasher->active);
    // Without a charge under way the object itself stays active, which lets the charger be
    // activated again below.
    EXPECT_TRUE(dasher->get_gameObject()->get_activeSelf());
    dasher->Activate();
    // StartCharge sets the charging flag at once, so no Update is needed before the charger leaves
    // the view.
    dasher->StartCharge();
    EXPECT_EQ(CallMessage(dasher.Get(), "OnBecameInvisible"), "");
    EXPECT_FALSE(dasher->active);
    // During a charge, leaving the view switches off the whole object and not just the charger's
    // active flag.
    EXPECT_FALSE(dasher->get_gameObject()->get_activeSelf());
}

TEST_F(DashChargerTest, ActivationTakesTheSaveManagersHudBeforeItsOwn)
{
    Ref<TolvaEngine::GameObject> hero = NewGameObject("Hero");
    Ref<TolvaEngine::GameObject> other = NewGameObject("Other");
    Ref<Game::LevelManager> hud = NewGameObject("HUD")->AddComponent<Game::LevelManager>();
    Ref<Game::LevelManager> ownHud = NewGameObject("OwnHUD")->AddComponent<Game::LevelManager>();
    hud->player = hero;
    ownHud->player = other;
    Ref<Game::PersistentSaveManager> saves = NewInactive("Saves", 0, Vector3())->AddComponent<Game::PersistentSaveManager>();
    saves->hud = hud;
    for (bool withSaves : {true, false})
    {
        // The two HUDs name different players, so the target tells which one was used: hero
        // through the save manager, other through the charger's own Damageable once there is no
        // instance.
        Game::PersistentSaveManager::instance = withSaves ? saves : Ref<Game::PersistentSaveManager>();
        Ref<DashCharger> dasher = NewEnemy<DashCharger>("Dasher", Vector3(0.0f, 0.0f, 0.0f));
        dasher->get_gameObject()->AddComponent<Game::Damageable>()->hud = ownHud;
        dasher->Activate();
        EXPECT_TRUE(dasher->active) << withSaves;
        EXPECT_EQ(dasher->target, (withSaves ? hero : other)->get_transform()) << withSaves;
        dasher->get_gameObject()->SetActive(false);
    }
    // The instance is static and outlives this test. Left set, it would lead the activation in
    // later tests to this HUD.
    Game::PersistentSaveManager::instance = nullptr;
}

TEST_F(DashChargerTest, WithoutATargetTheFrameLooksItUpByTag)
{
    Ref<TolvaEngine::BoxCollider2D> player = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    Ref<DashCharger> dasher = NewEnemy<DashCharger>("Dasher", Vector3(0.0f, 0.0f, 0.0f));
    // The flag is written directly because Activate would raise here, with neither a target nor a
    // HUD.
    dasher->active = true;
    dasher->Update();
    EXPECT_EQ(dasher->target, player->get_transform());
    EXPECT_TRUE(States(dasher).empty()) << "the look-up frame does nothing else";
    dasher->Update();
    EXPECT_EQ(States(dasher), std::vector<std::string>{"ChargerWindUp"});
    // A charger with neither a target nor a HUD fails to activate.
    Ref<DashCharger> lost = NewEnemy<DashCharger>("Lost", Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(EngineTests::Catch([&] { lost->Activate(); }).className, "System.NullReferenceException");
    // The look-up fails before the flag is set, so a failed activation leaves the charger switched
    // off.
    EXPECT_FALSE(lost->active);
}

TEST_F(DashChargerTest, TheAlertSoundPlaysAtFullVolume)
{
    Ref<DashCharger> dasher = NewDasher(Vector3(500.0f, 0.0f, 0.0f));
    dasher->alertSound = NewClip();
    dasher->PlayAlertSound();
    // Full volume sets this sound apart from the charge sound, which plays at 0.5.
    EXPECT_EQ(VolumesOf(dasher->alertSound), std::vector<float>{1.0f});
}
} // namespace GameTests

namespace GameTests
{
TEST_F(DashChargerTest, BurstSpawnsThreePiecesAtItsPlaceOnlyWithAPrefab)
{
    for (bool withPrefab : {true, false})
    {
        Ref<DashCharger> dasher = NewDasher(Vector3(500.0f, 0.0f, 0.0f));
        // A place and a turn other than the defaults, so pieces spawned at the origin or without
        // the rotation would fail the checks below.
        dasher->get_transform()->set_position(Vector3(12.0f, -7.0f, 0.0f));
        dasher->get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 30.0f));
        if (withPrefab)
            dasher->burstPrefab = NewPrefab("Puff");
        EXPECT_EQ(CallMessage(dasher.Get(), "Burst"), "") << withPrefab;
        const std::vector<Vector3> at = ClonePositions("Puff");
        ASSERT_EQ(at.size(), withPrefab ? 3u : 0u) << withPrefab;
        for (const Ref<TolvaEngine::GameObject>& piece : CloneObjects("Puff"))
        {
            EXPECT_EQ(piece->get_transform()->get_position(), Vector3(12.0f, -7.0f, 0.0f));
            EXPECT_EQ(piece->get_transform()->get_rotation(), dasher->get_transform()->get_rotation());
        }
        // CloneObjects finds pieces by name wherever they are. Those of the first pass have to be
        // destroyed at once, or the pass without a prefab would count 3 instead of 0.
        for (const Ref<TolvaEngine::GameObject>& piece : CloneObjects("Puff"))
            TolvaEngine::Object::DestroyImmediate(piece);
    }
}
} // namespace GameTests
