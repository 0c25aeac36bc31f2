// The ceiling lurker on scenes built in this process: the reveal by a player passing below, the
// crawl's push toward the player, the drop when its surface ends, when ground touches it or
// when the player stays near, the landing, the attacks after the drop, its jump and its stop.
#include "EnemyTestWorld.h"

#include "game/actors/CeilingLurker.h"
#include "game/actors/Damageable.h"
#include "game/flow/LevelManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace GameTests
{
namespace
{
using Game::CeilingLurker;

// The record of played states holds hashes, so these are the names it is read back with.
const std::vector<const char*> kLurkerStates = {"LurkerAttack", "LurkerLand", "LurkerReveal", "LurkerDrop"};

// Runs the lurker one frame at a time: a test sets the frame time through TestTime, calls Update
// itself and steps the physics only where a push has to show up as velocity. That keeps the
// surface check, the proximity count and the push apart from each other.
class CeilingLurkerTest : public EnemyTest
{
protected:
    // An active lurker at (0, 100) of mass 2, its 16 x 4 box clear of its surface ray, under a
    // ceiling 8 above it when asked, the player at the position.
    Ref<CeilingLurker> NewLurker(Vector3 player, bool ceiling, const std::function<void(CeilingLurker&)>& setUp = {})
    {
        m_Player = NewPlayer(player, Vector2(1.0f, 1.0f));
        // A trigger is not solid, so the player's box cannot shove the lurker when the physics
        // runs.
        m_Player->set_isTrigger(true);
        // Centred at 110 and 4 high, the ceiling has its underside at 108. It reaches from x -100
        // to 100.
        if (ceiling)
            m_Ceiling = NewGround(Vector3(0.0f, 110.0f, 0.0f), Vector2(200.0f, 4.0f));
        Ref<CeilingLurker> lurker = NewEnemy<CeilingLurker>("Lurker", Vector3(0.0f, 100.0f, 0.0f), [&](CeilingLurker& l) {
            l.GetComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(16.0f, 4.0f));
            l.GetComponent<TolvaEngine::Rigidbody2D>()->set_mass(2.0f);
            l.player = m_Player->get_gameObject();
            l.pushForce = 100.0f;
            l.proximityDelay = 0.5f;
            l.dustEffect = NewBody("Dust");
            l.soundA = NewClip();
            l.soundB = NewClip();
            l.soundC = NewClip();
            // Runs last, so a case can override the values above, and before the end of the frame,
            // so that the lurker starts with them.
            if (setUp)
                setUp(l);
        });
        // The engine starts it at the end of the frame.
        EndFrame();
        lurker->Activate();
        return lurker;
    }
    static std::vector<std::string> States(const Ref<CeilingLurker>& lurker) { return StatesOf(lurker, kLurkerStates); }
    // Makes the animator report a state as its current one, for the checks Update makes on it,
    // without the lurker having played it.
    static void InState(const Ref<CeilingLurker>& lurker, const char* state)
    {
        AnimatorRecordOf(lurker->animator.Object()).state = TolvaEngine::Animator::StringToHash(Str(state));
    }
    // Frames of 1/8 s until it drops; -1 when it has not after the count.
    static int FramesToDrop(const Ref<CeilingLurker>& lurker, int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            lurker->Update();
            if (lurker->hasDropped)
                return frame;
        }
        return -1;
    }
    // A dropped lurker that has landed on ground below it.
    void Land(const Ref<CeilingLurker>& lurker)
    {
        // The normal points up out of the ground, which is what makes this contact a landing and
        // not a brush against a wall.
        lurker->OnCollisionEnter2D(CollisionWith(NewGround(Vector3(0.0f, 70.0f, 0.0f), Vector2(200.0f, 4.0f)), {Vector2(0.0f, 1.0f)}));
    }

    // Kept so that a test can move the player between frames; each NewLurker replaces it.
    Ref<TolvaEngine::BoxCollider2D> m_Player;
    Ref<TolvaEngine::BoxCollider2D> m_Ceiling;
};
} // namespace

TEST_F(CeilingLurkerTest, APlayerBelowWithinTheRevealRangeRevealsAHiddenLurker)
{
    // The reveal needs a player at most 40 aside, both ends included, and strictly lower than the
    // lurker's 100. How far below does not matter, as -300 shows, while an equal height already
    // fails.
    const struct
    {
        const char* name;
        float playerX, playerY;
        bool canReveal, active;
        bool reveals;
    } cases[] = {
        {"exactly the range aside and below", 40.0f, 99.0f, true, true, true},
        {"exactly the range to the other side, far below", -40.0f, -300.0f, true, true, true},
        {"just beyond the range", 40.5f, 99.0f, true, true, false},
        {"at the same height", 10.0f, 100.0f, true, true, false},
        {"above", 0.0f, 101.0f, true, true, false},
        {"no longer able to reveal", 0.0f, 99.0f, false, true, false},
        {"inactive", 0.0f, 99.0f, true, false, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        // No surface above: a hidden lurker still does not drop, nor push.
        Ref<CeilingLurker> lurker = NewLurker(Vector3(c.playerX, c.playerY, 0.0f), false, [&](CeilingLurker& l) {
            l.hidden = true;
            l.canReveal = c.canReveal;
        });
        lurker->active = c.active;
        // A hidden lurker carries the defeated tag from its start, until Wake gives it the enemy
        // tag.
        EXPECT_EQ(Text(lurker->get_gameObject()->get_tag()), "Defeated");
        lurker->Update();
        EXPECT_EQ(States(lurker), c.reveals ? std::vector<std::string>{"LurkerReveal"} : std::vector<std::string>{});
        EXPECT_FALSE(lurker->hasDropped);
        EXPECT_EQ(Position(lurker), Vector3(0.0f, 100.0f, 0.0f));
        // A force becomes velocity only in a physics step, so without this one a push made in
        // Update would go unnoticed.
        GetPhysicsManager2D()->Simulate(0.02f);
        EXPECT_EQ(lurker->body->get_velocity().x, 0.0f);
    });
}

TEST_F(CeilingLurkerTest, WakingMakesItAnOrdinaryEnemyThatNoLongerReveals)
{
    // The player stands right below, where a hidden lurker would be revealed, so the empty list at
    // the end is due to waking. The ceiling keeps the lurker from dropping, and one frame is too
    // short for the proximity delay.
    Ref<CeilingLurker> lurker = NewLurker(Vector3(0.0f, 50.0f, 0.0f), true, [](CeilingLurker& l) { l.hidden = true; });
    lurker->Wake();
    EXPECT_EQ(Text(lurker->get_gameObject()->get_tag()), "Enemy");
    EXPECT_FALSE(lurker->hidden);
    EXPECT_FALSE(lurker->canReveal);
    lurker->Reveal();
    lurker->Update();
    EXPECT_TRUE(States(lurker).empty());
}

TEST_F(CeilingLurkerTest, AnAwakeLurkerWhoseSurfaceEndsDropsAtOnce)
{
    // At x 101 part of the 16 wide box is still under the ceiling, which ends at 100, yet the
    // lurker drops. Its own width does not count when it looks for the surface.
    const struct
    {
        const char* name;
        bool ceiling;
        float lurkerX; // the ceiling spans -100 to 100
        bool drops;
    } cases[] = {
        {"under its ceiling it clings on", true, 0.0f, false},
        {"no ceiling at all", false, 0.0f, true},
        {"past the ceiling's end", true, 101.0f, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        // The player far away: only the surface can drop it.
        Ref<CeilingLurker> lurker = NewLurker(Vector3(500.0f, 0.0f, 0.0f), c.ceiling);
        lurker->get_transform()->set_position(Vector3(c.lurkerX, 100.0f, 0.0f));
        lurker->Update();
        EXPECT_EQ(lurker->hasDropped, c.drops);
        if (!c.drops)
        {
            EXPECT_EQ(Clones("Dust"), 0);
            // Leaves only this case; the remaining ones still run.
            return;
        }
        // Dust turned over where it hung; the lurker turned over, heavy, 13 lower, pushing twice as hard.
        const std::vector<Ref<TolvaEngine::GameObject>> dust = CloneObjects("Dust");
        ASSERT_EQ(dust.size(), 1u);
        EXPECT_EQ(Position(dust[0]->get_transform()), Vector3(c.lurkerX, 100.0f, 0.0f));
        // The angle is worked out from a stored rotation, so it is compared with a tolerance.
        EXPECT_NEAR(dust[0]->get_transform()->get_eulerAngles().z, 180.0f, 1e-3f);
        EXPECT_EQ(lurker->get_transform()->get_localScale().y, -1.0f);
        EXPECT_EQ(lurker->body->get_gravityScale(), 10.0f);
        EXPECT_EQ(lurker->pushForce, 200.0f);
        EXPECT_EQ(Position(lurker), Vector3(c.lurkerX, 87.0f, 0.0f));
        EXPECT_EQ(VolumesOf(lurker->soundB), std::vector<float>{0.5f});
        EXPECT_EQ(States(lurker), std::vector<std::string>{"LurkerDrop"});
        // On the ceiling the range was 20. The wider one lets the lurker attack from the ground a
        // player who was too far aside to make it drop.
        EXPECT_EQ(lurker->proximityRange, 60.0f);
        EXPECT_TRUE(lurker->airborne);
        // While airborne it does nothing.
        lurker->Update();
        EXPECT_EQ(Position(lurker), Vector3(c.lurkerX, 87.0f, 0.0f));
        EXPECT_EQ(Clones("Dust"), 1);
    });
}

TEST_F(CeilingLurkerTest, ItTurnsTowardThePlayerAndPushesHarderWhenMovingAway)
{
    // Mass 2, a force of 100 over a 0.02 s step: 1 unit a second.
    const struct
    {
        const char* name;
        float playerX, velocityX, scaleBefore;
        bool attacking;
        // Scale -1 faces right and 1 faces left. The gain is the x velocity added by one step;
        // moving away from the player doubles the force, so 200 * 0.02 / 2 = 2 units a second,
        // negative when the player is on the left.
        float scaleAfter, gain;
        bool paused = false;
    } cases[] = {
        {"right, still: turns to face it", 50.0f, 0.0f, 1.0f, false, -1.0f, 1.0f},
        {"right, moving left: twice", 50.0f, -3.0f, -1.0f, false, -1.0f, 2.0f},
        {"right, moving right", 50.0f, 3.0f, -1.0f, false, -1.0f, 1.0f},
        {"left, still", -50.0f, 0.0f, 1.0f, false, 1.0f, -1.0f},
        {"left, moving right: twice, turning", -50.0f, 3.0f, -1.0f, false, 1.0f, -2.0f},
        {"level counts as left", 0.0f, 0.0f, 1.0f, false, 1.0f, -1.0f},
        {"attacking it turns but does not push", 50.0f, 0.0f, 1.0f, true, -1.0f, 0.0f},
        {"another scale is not turned", 50.0f, 0.0f, 2.0f, false, 2.0f, 1.0f},
        // The pushes would pile up on the body over the frames of a pause.
        {"a frame with no time in it (the game paused) neither turns nor pushes", 50.0f, 0.0f, 1.0f, false, 1.0f, 0.0f, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<CeilingLurker> lurker = NewLurker(Vector3(c.playerX, 0.0f, 0.0f), true);
        SetScaleX(lurker, c.scaleBefore);
        // The attack is read from the animator's current state, so it has to be in place before
        // Update.
        if (c.attacking)
            InState(lurker, "LurkerAttack");
        lurker->body->set_velocity(Vector2(c.velocityX, 0.0f));
        TestTime::Delta() = c.paused ? 0.0f : 0.02f;
        lurker->Update();
        // The frame time is shared state, so it is put back right after the one Update that needed
        // it.
        TestTime::Delta() = 0.02f;
        EXPECT_EQ(ScaleXOf(lurker), c.scaleAfter);
        GetPhysicsManager2D()->Simulate(0.02f);
        // The starting velocity is subtracted, which leaves only what the push added.
        EXPECT_NEAR(lurker->body->get_velocity().x - c.velocityX, c.gain, 1e-4f);
        // A player 50 aside is out of reach, and one at the same x has been near for a single
        // frame, far short of the 0.5 s delay.
        EXPECT_FALSE(lurker->hasDropped);
    });
}

TEST_F(CeilingLurkerTest, APlayerStayingNearDropsItAfterTheDelay)
{
    const struct
    {
        const char* name;
        float playerX;
        int awayAt; // a frame with the player away, below 0 none
        int dropFrame;
    } cases[] = {
        // 0.5 s in frames of 1/8 s: the fourth frame near.
        {"exactly 20 aside", 20.0f, -1, 3},
        {"exactly 20 to the other side", -20.0f, -1, 3},
        {"20.5 aside is not near", 20.5f, -1, -1},
        {"stepping away restarts the count", 20.0f, 2, 6},
    };
    ForEachCase(cases, [&](const auto& c) {
        // An eighth of a second is exact in binary, so four frames add up to 0.5 without rounding
        // and the drop falls on a definite frame.
        TestTime::Delta() = 0.125f;
        Ref<CeilingLurker> lurker = NewLurker(Vector3(c.playerX, 0.0f, 0.0f), true);
        int dropped = -1;
        for (int frame = 0; frame < 10 && dropped < 0; ++frame)
        {
            // With the player away at frame 2, the two frames already counted are lost. Frames 3,
            // 4, 5 and 6 make up a new 0.5 s, so the drop comes at 6.
            m_Player->get_transform()->set_position(Vector3(frame == c.awayAt ? 300.0f : c.playerX, 0.0f, 0.0f));
            lurker->Update();
            if (lurker->hasDropped)
                dropped = frame;
        }
        EXPECT_EQ(dropped, c.dropFrame);
    });
}

TEST_F(CeilingLurkerTest, OnceLandedAPlayerWithin60IsAttackedEveryDelay)
{
    const struct
    {
        const char* name;
        float playerX;
        std::vector<int> attackFrames;
    } cases[] = {
        // 0.5 s in frames of 1/8 s: every fourth frame. The count already ran in the frame of the
        // drop (it comes after the surface check that dropped it), so the first comes a frame early.
        {"exactly 60 aside", 60.0f, {2, 6, 10}},
        {"exactly 60 to the other side", -60.0f, {2, 6, 10}},
        {"60.5 aside", 60.5f, {}},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = 0.125f;
        Ref<CeilingLurker> lurker = NewLurker(Vector3(c.playerX, 0.0f, 0.0f), false);
        // Without a ceiling the first Update drops the lurker, widens the range to 60 and already
        // counts 0.125 s. Frames 0, 1 and 2 below bring that to 0.5, and every further four frames
        // give the next attack: 6, then 10.
        lurker->Update();
        ASSERT_TRUE(lurker->hasDropped);
        Land(lurker);
        ASSERT_FALSE(lurker->airborne);
        // Forgets the drop and the landing, so that every state found from here on must be an
        // attack.
        PlayedStates().clear();
        std::vector<int> attacks;
        for (int frame = 0; frame < 12; ++frame)
        {
            // An attack is dated by the frame in which the list of played states grows.
            const size_t before = States(lurker).size();
            lurker->Update();
            if (States(lurker).size() != before)
                attacks.push_back(frame);
        }
        EXPECT_EQ(attacks, c.attackFrames);
        for (const std::string& state : States(lurker))
            EXPECT_EQ(state, "LurkerAttack");
    });
}

TEST_F(CeilingLurkerTest, OnlyGroundBelowEndsTheFlightAndGroundTouchingItBeforeDropsIt)
{
    const struct
    {
        const char* name;
        bool droppedBefore;
        const char* tag;
        // The y of the first normal decides a landing: above 0 is ground below, even the 0.2 of a
        // slope, 0 is a wall and below 0 a ceiling. Later normals are ignored, and with no contact
        // the flight goes on.
        std::vector<Vector2> normals;
        bool hidden, stopped, active;
        bool dropped, airborne;
        std::vector<std::string> states;
    } cases[] = {
        {"ground below lands it", true, "Ground", {Vector2(0.0f, 1.0f)}, false, false, true, true, false, {"LurkerDrop", "LurkerLand"}},
        {"a slope lands it", true, "Ground", {Vector2(0.6f, 0.2f)}, false, false, true, true, false, {"LurkerDrop", "LurkerLand"}},
        {"a wall keeps it airborne", true, "Ground", {Vector2(1.0f, 0.0f)}, false, false, true, true, true, {"LurkerDrop"}},
        {"a ceiling keeps it airborne", true, "Ground", {Vector2(0.0f, -1.0f)}, false, false, true, true, true, {"LurkerDrop"}},
        {"only the first contact counts", true, "Ground", {Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f)}, false, false, true, true, true,
         {"LurkerDrop"}},
        {"no contact points", true, "Ground", {}, false, false, true, true, true, {"LurkerDrop"}},
        {"not ground", true, "Platform", {Vector2(0.0f, 1.0f)}, false, false, true, true, true, {"LurkerDrop"}},
        {"ground touching it on the ceiling drops it", false, "Ground", {Vector2(0.0f, 1.0f)}, false, false, true, true, true,
         {"LurkerDrop"}},
        {"hidden it stays", false, "Ground", {Vector2(0.0f, 1.0f)}, true, false, true, false, false, {}},
        {"stopped it stays", false, "Ground", {Vector2(0.0f, 1.0f)}, false, true, true, false, false, {}},
        {"inactive it stays", false, "Ground", {Vector2(0.0f, 1.0f)}, false, false, false, false, false, {}},
    };
    ForEachCase(cases, [&](const auto& c) {
        // A lurker that must already have dropped gets no ceiling and falls in its first Update;
        // the others cling to theirs. The player at 500 is too far away to cause a drop.
        Ref<CeilingLurker> lurker = NewLurker(Vector3(500.0f, 0.0f, 0.0f), !c.droppedBefore);
        if (c.droppedBefore)
            lurker->Update();
        ASSERT_EQ(lurker->hasDropped, c.droppedBefore);
        // Set only after the first Update, so that these flags affect the collision and not the
        // drop that prepared the case.
        lurker->hidden = c.hidden;
        lurker->stopped = c.stopped;
        lurker->active = c.active;
        // An earlier drop has raised its own dust and played its own state. Both are subtracted
        // below, so landing after a drop gives 2 - 1 = 1 new dust and so does a drop caused by the
        // touch.
        const int dustBefore = Clones("Dust");
        lurker->OnCollisionEnter2D(CollisionWith(NewGround(Vector3(0.0f, 0.0f, 0.0f), Vector2(10.0f, 10.0f), c.tag), c.normals));
        EXPECT_EQ(lurker->hasDropped, c.dropped);
        EXPECT_EQ(lurker->airborne, c.airborne);
        EXPECT_EQ(States(lurker), c.states);
        // A landing raises dust where it stands, as a drop does where it hung.
        EXPECT_EQ(Clones("Dust") - dustBefore, int(c.states.size()) - (c.droppedBefore ? 1 : 0));
    });
}

TEST_F(CeilingLurkerTest, ItJumpsTheWayItFacesAndStopsForGood)
{
    ForEachCase({1.0f, -1.0f}, [&](const float scaleX) {
        Ref<CeilingLurker> lurker = NewLurker(Vector3(500.0f, 0.0f, 0.0f), true);
        SetScaleX(lurker, scaleX);
        lurker->Jump();
        EXPECT_TRUE(lurker->airborne) << scaleX;
        // Scale 1 faces left, so the jump goes to -60 along x, and -1 sends it to 60; both rise at
        // 80. The velocity is set outright and can be read before any physics step.
        EXPECT_EQ(lurker->body->get_velocity(), Vector2(scaleX == 1.0f ? -60.0f : 60.0f, 80.0f)) << scaleX;
        EXPECT_EQ(VolumesOf(lurker->soundC), std::vector<float>{0.5f}) << scaleX;
        EXPECT_EQ(Clones("Dust"), 1) << scaleX;
        lurker->Stop();
        EXPECT_EQ(lurker->body->get_velocity(), Vector2(0.0f, 0.0f)) << scaleX;
        EXPECT_TRUE(lurker->body->get_isKinematic()) << scaleX;
        // An airborne lurker does nothing in Update, so the flag left by the jump is cleared by
        // hand. Otherwise the missing push would not show that the stop holds it back.
        lurker->airborne = false;
        lurker->Update();
        GetPhysicsManager2D()->Simulate(0.02f);
        EXPECT_EQ(lurker->body->get_velocity(), Vector2(0.0f, 0.0f)) << scaleX << ": stopped, it pushes no more";
    });
}

TEST_F(CeilingLurkerTest, ItsSoundOperationsPlayTheirClipsAtHalfVolume)
{
    // The three sounds have separate clips, and the second is played twice, so the counts tell its
    // clip from the other two.
    Ref<CeilingLurker> lurker = NewLurker(Vector3(500.0f, 0.0f, 0.0f), true);
    lurker->PlaySoundA();
    lurker->PlaySoundB();
    lurker->PlaySoundB();
    lurker->PlaySoundC();
    EXPECT_EQ(VolumesOf(lurker->soundA), std::vector<float>{0.5f});
    EXPECT_EQ(VolumesOf(lurker->soundB), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(VolumesOf(lurker->soundC), std::vector<float>{0.5f});
}

TEST_F(CeilingLurkerTest, WithoutAPlayerStartTakesTheSaveManagersHudThenItsHealthComponentsHud)
{
    // The HUDs sit on inactive objects, so the engine does not start them. Each refers to a
    // different player, which shows afterwards which of them the lurker used.
    Ref<Game::LevelManager> hud = NewInactive("Hud", 0, Vector3())->AddComponent<Game::LevelManager>();
    Ref<Game::LevelManager> otherHud = NewInactive("OtherHud", 0, Vector3())->AddComponent<Game::LevelManager>();
    Ref<TolvaEngine::GameObject> hero = NewGameObject("Hero");
    Ref<TolvaEngine::GameObject> other = NewGameObject("Other");
    hud->player = hero;
    otherHud->player = other;
    Ref<Game::PersistentSaveManager> saves = NewInactive("Saves", 0, Vector3())->AddComponent<Game::PersistentSaveManager>();
    saves->hud = hud;
    for (bool withSaves : {true, false})
    {
        Game::PersistentSaveManager::instance = withSaves ? saves : Ref<Game::PersistentSaveManager>();
        Ref<CeilingLurker> lurker = NewEnemy<CeilingLurker>("Lurker", Vector3(0.0f, 0.0f, 0.0f), [&](CeilingLurker& l) {
            // The health component is there in both rounds, so the first round proves that the
            // save manager's HUD wins and the second that this one is the fallback.
            l.get_gameObject()->AddComponent<Game::Damageable>()->hud = otherHud;
        });
        lurker->Start();
        EXPECT_EQ(lurker->player, withSaves ? hero : other) << withSaves;
        lurker->get_gameObject()->SetActive(false);
    }
    // The instance is static and would outlive this test. With it null and no health component on
    // the next lurker, both ways to a player are missing and Start raises.
    Game::PersistentSaveManager::instance = nullptr;
    Ref<CeilingLurker> lost = NewEnemy<CeilingLurker>("Lost", Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(EngineTests::Catch([&] { lost->Start(); }).className, "System.NullReferenceException");
}
} // namespace GameTests
