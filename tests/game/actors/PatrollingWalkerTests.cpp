// The dropping and the shooting walker on scenes built in this process: facing by the exact
// scale, turning at what the probe touches, the dropping walker's drops, health thresholds and
// halt, and the shooting walker's attacks, shots and turns.
#include "EnemyTestWorld.h"

#include "game/actors/PatrollingWalkers.h"
#include "input/InputTestNatives.h"

namespace GameTests
{
namespace
{
using Game::DroppingWalker;
using Game::ShootingWalker;

// Handed to StatesOf wherever a test asks what a walker played. One list serves both walkers, so
// an empty result says that neither a turn, an attack nor a phase state was played.
const std::vector<const char*> kWalkerStates = {"WalkerTurn", "WalkerAttack", "WalkerPhaseOne", "WalkerPhaseTwo"};

// Both walkers are built by the same template, so a test states only the scale and the fields it
// cares about. A test that needs another place or a full scale sets it on the returned walker.
class PatrollingWalkerTest : public EnemyTest
{
protected:
    // A seen walker at the origin with a speed of 10, its probe at (-10, 0).
    template<class T>
    Ref<T> NewWalker(float scaleX, const std::function<void(T&)>& setUp = {})
    {
        Ref<TolvaEngine::Transform> probe = NewTarget("Probe", Vector3(-10.0f, 0.0f, 0.0f));
        Ref<T> walker = NewEnemy<T>("Walker", Vector3(0.0f, 0.0f, 0.0f), [&](T& w) {
            w.turnProbe = probe;
            w.speed = 10.0f;
            // Runs after the defaults above, so a test can replace them, as the threshold test
            // does with a speed of 20. The check is needed because calling an empty std::function
            // throws.
            if (setUp)
                setUp(w);
        });
        SetScaleX(walker, scaleX);
        // A walker only moves, counts and attacks while it is seen, so without this call the
        // Update calls in the tests would do nothing.
        walker->OnBecameVisible();
        return walker;
    }
};
} // namespace

TEST_F(PatrollingWalkerTest, OnlyAScaleOfExactlyOneWalksTowardNegativeX)
{
    ForEachCase({1.0f, 2.0f, -1.0f, 0.5f, -2.0f}, [&](float scaleX) {
        // One frame is 0.02 s, so a speed of 10 gives a step of 0.2. The sign of the scale does
        // not decide the direction: 2 and 0.5 walk toward positive x just as -1 does.
        const float expected = scaleX == 1.0f ? -0.2f : 0.2f;
        Ref<DroppingWalker> dropping = NewWalker<DroppingWalker>(scaleX);
        dropping->Update();
        EXPECT_NEAR(Position(dropping).x, expected, 1e-6f) << "dropping, scale " << scaleX;
        dropping->get_gameObject()->SetActive(false);
        // The long interval keeps the attack out of this frame; with the default of 0 the walker
        // would attack at once.
        Ref<ShootingWalker> shooting = NewWalker<ShootingWalker>(scaleX, [](ShootingWalker& w) { w.attackInterval = 100.0f; });
        shooting->Update();
        EXPECT_NEAR(Position(shooting).x, expected, 1e-6f) << "shooting, scale " << scaleX;
    });
}

TEST_F(PatrollingWalkerTest, TheProbeTurnsTheDroppingWalkerOnceAFrame)
{
    // A turn negates the x scale whatever its size, so 2 becomes -2. Ground, platforms and foes
    // turn the walker, an untagged box does not.
    const struct
    {
        const char* name;
        float scaleX;
        std::vector<const char*> tags; // boxes over the probe
        float scaleAfter;
    } cases[] = {
        {"nothing under the probe", 1.0f, {}, 1.0f},
        {"ground", 1.0f, {"Ground"}, -1.0f},
        {"a platform", 1.0f, {"Platform"}, -1.0f},
        {"another foe", 1.0f, {"Foe"}, -1.0f},
        {"an untagged box", 1.0f, {"Untagged"}, 1.0f},
        {"two obstacles flip once", 1.0f, {"Ground", "Platform"}, -1.0f},
        {"scale 2 becomes -2", 2.0f, {"Ground"}, -2.0f},
        {"scale 0 stays", 0.0f, {"Ground"}, 0.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        // The boxes must exist before the one Update below. With two of them a flip for each would
        // bring the scale back to 1, so the expected -1 shows a single flip.
        for (const char* tag : c.tags)
            NewGround(Vector3(-10.0f, 0.0f, 0.0f), Vector2(4.0f, 4.0f), tag);
        Ref<DroppingWalker> walker = NewWalker<DroppingWalker>(c.scaleX);
        walker->Update();
        // Negating a scale of 0 may give -0, which compares equal to 0, so that case holds either
        // way.
        EXPECT_EQ(ScaleXOf(walker), c.scaleAfter);
    });
    // Flipped to -2 it still walks toward positive x.
    Ref<DroppingWalker> walker = NewWalker<DroppingWalker>(-2.0f);
    walker->Update();
    EXPECT_NEAR(Position(walker).x, 0.2f, 1e-6f);
}

TEST_F(PatrollingWalkerTest, TheShootingWalkerTurnsOnlyThroughItsTurnState)
{
    const struct
    {
        const char* name;
        std::vector<const char*> tags;
        std::vector<std::string> played; // over two frames
    } cases[] = {
        {"nothing under the probe", {}, {}},
        {"ground plays the turn state each frame", {"Ground"}, {"WalkerTurn", "WalkerTurn"}},
        {"a platform too", {"Platform"}, {"WalkerTurn", "WalkerTurn"}},
        {"a foe does not", {"Foe"}, {}},
        {"two obstacles play it once a frame", {"Ground", "Platform"}, {"WalkerTurn", "WalkerTurn"}},
    };
    ForEachCase(cases, [&](const auto& c) {
        for (const char* tag : c.tags)
            NewGround(Vector3(-10.0f, 0.0f, 0.0f), Vector2(4.0f, 4.0f), tag);
        // An interval of 0 would start an attack in the first frame, adding WalkerAttack to the
        // list and leaving the walker busy.
        Ref<ShootingWalker> walker = NewWalker<ShootingWalker>(1.0f, [](ShootingWalker& w) { w.attackInterval = 100.0f; });
        walker->Update();
        walker->Update();
        // The probe alone never changes the scale, so the second frame finds the same obstacle and
        // plays the turn state again.
        EXPECT_EQ(StatesOf(walker, kWalkerStates), c.played);
        EXPECT_EQ(ScaleXOf(walker), 1.0f) << "the state's event turns it, not the probe";
    });
    const struct
    {
        // TurnAround swaps exactly 1 and -1 and leaves any other scale as it is, unlike the
        // dropping walker's turn, which negates any scale.
        float before, after;
    } turns[] = {{1.0f, -1.0f}, {-1.0f, 1.0f}, {2.0f, 2.0f}, {0.0f, 0.0f}, {-0.5f, -0.5f}};
    for (const auto& t : turns)
    {
        Ref<ShootingWalker> walker = NewWalker<ShootingWalker>(t.before);
        walker->TurnAround();
        EXPECT_EQ(ScaleXOf(walker), t.after) << t.before;
        walker->get_gameObject()->SetActive(false);
    }
}

TEST_F(PatrollingWalkerTest, TheDroppingWalkerDropsEveryIntervalOfWalkingOnScreen)
{
    TestTime::Delta() = 0.5f;
    Ref<TolvaEngine::AudioClip> clip = NewClip();
    Ref<DroppingWalker> walker = NewWalker<DroppingWalker>(-1.0f, [&](DroppingWalker& w) {
        w.dropPrefab = NewPrefab("Bomb");
        w.dropClip = clip;
        w.dropInterval = 1.0f;
    });
    // Height and depth are set apart from 0 so that the drop's place shows both rules: 15 above
    // the walker (3 + 15 = 18) and a depth of 0 instead of the walker's 4.
    walker->get_transform()->set_position(Vector3(0.0f, 3.0f, 4.0f));
    for (int frame = 0; frame < 3; ++frame)
        walker->Update();
    EXPECT_EQ(Clones("Bomb"), 0);
    // The timer starts at 2 whatever the interval is, so frames of 0.5 s take it to 1.5, 1 and
    // 0.5. The fourth frame uses it up, drops, and sets it to the interval of 1.
    EXPECT_FLOAT_EQ(walker->dropTimer, 0.5f);
    walker->Update();
    ASSERT_EQ(Clones("Bomb"), 1);
    // Above the walker's new place, at depth 0.
    EXPECT_EQ(ClonePositions("Bomb")[0], Vector3(20.0f, 18.0f, 0.0f));
    EXPECT_EQ(VolumesOf(clip), std::vector<float>{0.2f});
    EXPECT_FLOAT_EQ(walker->dropTimer, 1.0f);
    // Off screen nothing moves, drops or counts.
    walker->OnBecameInvisible();
    // Four frames are 2 s, twice the interval, so a timer that ran off screen would have dropped
    // here.
    for (int frame = 0; frame < 4; ++frame)
        walker->Update();
    EXPECT_EQ(Position(walker).x, 20.0f);
    EXPECT_EQ(Clones("Bomb"), 1);
    EXPECT_FLOAT_EQ(walker->dropTimer, 1.0f);
    walker->OnBecameVisible();
    // The timer goes on from the 1 it held while hidden, and two frames of 0.5 s use it up.
    walker->Update();
    walker->Update();
    EXPECT_EQ(Clones("Bomb"), 2);
}

TEST_F(PatrollingWalkerTest, AHaltedWalkerStaysHaltedWithItsDropTimer)
{
    Ref<DroppingWalker> dropping = NewWalker<DroppingWalker>(1.0f);
    dropping->Update();
    const float timer = dropping->dropTimer;
    // The start value of 2 less one frame of 0.02 s.
    EXPECT_FLOAT_EQ(timer, 1.98f);
    // The defeat message of the health halts either walker.
    EXPECT_EQ(CallMessage(dropping.Get(), "OnDefeated"), "");
    EXPECT_EQ(dropping->body->get_gravityScale(), 0.0f);
    // Coming back on screen is what lets a walker move in the other tests, so this shows that the
    // halt outlasts it.
    dropping->OnBecameInvisible();
    dropping->OnBecameVisible();
    for (int frame = 0; frame < 10; ++frame)
        dropping->Update();
    // Still the single step taken before the halt.
    EXPECT_NEAR(Position(dropping).x, -0.2f, 1e-6f);
    EXPECT_EQ(dropping->dropTimer, timer);
    EXPECT_TRUE(dropping->stopped);

    Ref<ShootingWalker> shooting = NewWalker<ShootingWalker>(1.0f);
    // A gravity scale other than 0 is set first, so that the 0 read below can only come from the
    // halt.
    shooting->body->set_gravityScale(3.0f);
    EXPECT_EQ(CallMessage(shooting.Get(), "OnDefeated"), "");
    shooting->Update();
    EXPECT_EQ(Position(shooting).x, 0.0f);
    EXPECT_EQ(shooting->body->get_gravityScale(), 0.0f);
    // With the default interval of 0 a walking walker would have attacked in this frame; a halted
    // one does not.
    EXPECT_EQ(StatesOf(shooting, kWalkerStates), std::vector<std::string>{});
}

TEST_F(PatrollingWalkerTest, HealthThresholdsCountOnlyAtTheirExactValues)
{
    // A threshold is met only when the health equals 24 or 12 at the moment of the hit. Going from
    // 25 to 23 skips it for good, while two hits that both find 24 trigger it twice. Each match
    // adds 10 to the speed, so 20 becomes 30 after one and 40 after two.
    const struct
    {
        std::vector<float> healths; // as the hit message finds them, in turn
        float speedAfter;
        std::vector<std::string> played;
    } cases[] = {
        {{24.0f}, 30.0f, {"WalkerPhaseOne"}},
        {{12.0f}, 30.0f, {"WalkerPhaseTwo"}},
        {{25.0f, 23.0f}, 20.0f, {}},
        {{13.0f, 11.0f}, 20.0f, {}},
        {{25.0f, 24.0f, 13.0f, 12.0f}, 40.0f, {"WalkerPhaseOne", "WalkerPhaseTwo"}},
        {{24.0f, 24.0f}, 40.0f, {"WalkerPhaseOne", "WalkerPhaseOne"}},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<TolvaEngine::AudioClip> clip = NewClip();
        Ref<DroppingWalker> walker = NewWalker<DroppingWalker>(1.0f, [&](DroppingWalker& w) {
            w.speed = 20.0f;
            w.phaseClip = clip;
            w.get_gameObject()->AddComponent<Game::Damageable>();
        });
        Ref<Game::Damageable> health = walker->GetComponent<Game::Damageable>();
        for (float h : c.healths)
        {
            // Written straight into the field, so the check sees exactly this value and no damage
            // rule takes part.
            health->health = h;
            // The hit message of the health reaches the check.
            EXPECT_EQ(CallMessage(walker.Get(), "OnHit"), "");
        }
        EXPECT_EQ(walker->speed, c.speedAfter) << c.healths.size();
        EXPECT_EQ(StatesOf(walker, kWalkerStates), c.played);
        EXPECT_EQ(VolumesOf(clip), std::vector<float>(c.played.size(), 0.5f));
        // Each threshold hops the walker: an impulse of 5 up on a body of mass 1.
        EXPECT_NEAR(walker->body->get_velocity().y, 5.0f * float(c.played.size()), 1e-4f);
    });
    // Without a health component the check raises.
    Ref<DroppingWalker> bare = NewWalker<DroppingWalker>(1.0f);
    EXPECT_EQ(EngineTests::Catch([&] { bare->CheckHealthPhase(); }).className, "System.NullReferenceException");
}

TEST_F(PatrollingWalkerTest, TheShootingWalkerAttacksOnItsTimerAndWaitsForTheAttackToEnd)
{
    // An interval of 0 attacks on the first walking frame after each end.
    Ref<ShootingWalker> walker = NewWalker<ShootingWalker>(-1.0f);
    walker->Update();
    EXPECT_TRUE(walker->busy);
    EXPECT_NEAR(Position(walker).x, 0.2f, 1e-6f) << "the attack's frame still walks";
    walker->Update();
    walker->Update();
    EXPECT_NEAR(Position(walker).x, 0.2f, 1e-6f) << "busy stands";
    // Three frames have run, but a busy walker starts no further attack.
    EXPECT_EQ(StatesOf(walker, kWalkerStates), std::vector<std::string>{"WalkerAttack"});
    // Only this call clears the busy state here; time passing does not. The next Update then
    // attacks again at once, as the interval is 0.
    walker->EndAttack();
    walker->Update();
    EXPECT_TRUE(walker->busy);
    EXPECT_EQ(StatesOf(walker, kWalkerStates), (std::vector<std::string>{"WalkerAttack", "WalkerAttack"}));

    // A longer interval counts walking time only.
    TestTime::Delta() = 0.25f;
    // The first frame counts 0.25 of the 0.5, the hidden frame counts nothing, and the second seen
    // frame completes the interval and attacks.
    Ref<ShootingWalker> timed = NewWalker<ShootingWalker>(1.0f, [](ShootingWalker& w) { w.attackInterval = 0.5f; });
    timed->Update();
    EXPECT_FALSE(timed->busy);
    timed->OnBecameInvisible();
    timed->Update();
    timed->OnBecameVisible();
    EXPECT_FALSE(timed->busy);
    timed->Update();
    EXPECT_TRUE(timed->busy);
    EXPECT_EQ(timed->attackTimer, 0.0f);

    // Without an animator the attack logs, raises and stays unbusy, to be tried again.
    Ref<ShootingWalker> blind = NewWalker<ShootingWalker>(1.0f);
    // Taken away only after the walker is built. The raise comes before busy is set, which is why
    // the walker is not left waiting for an end that no animation would bring.
    blind->animator = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { blind->Update(); }).className, "System.NullReferenceException");
    EXPECT_FALSE(blind->busy);
    EXPECT_EQ(Logged(3), std::vector<std::string>{"The walker has no animator"});
}

TEST_F(PatrollingWalkerTest, ShotsStepsAndThePlayerBehind)
{
    const struct
    {
        float scaleX;
        // Only a walker scale of exactly -1 is copied to the shot, and then on all three axes. For
        // 1 and 2 the shot keeps the 3 of its prefab.
        float shotScaleX;
    } shots[] = {{1.0f, 3.0f}, {-1.0f, -1.0f}, {2.0f, 3.0f}};
    ForEachCase(shots, [&](const auto& c) {
        Ref<TolvaEngine::GameObject> shot = NewPrefab("Shot");
        shot->get_transform()->set_localScale(Vector3(3.0f, 1.0f, 1.0f));
        Ref<ShootingWalker> walker = NewWalker<ShootingWalker>(c.scaleX, [&](ShootingWalker& w) { w.projectilePrefab = shot; });
        // The y and z scales differ from the prefab's 1, so the checks below can tell a copy of
        // the whole scale from a change of x alone.
        walker->get_transform()->set_localScale(Vector3(c.scaleX, 2.0f, 4.0f));
        walker->get_transform()->set_position(Vector3(5.0f, 6.0f, 7.0f));
        walker->Shoot();
        std::vector<Ref<TolvaEngine::GameObject>> made = CloneObjects("Shot");
        ASSERT_EQ(made.size(), 1u) << c.scaleX;
        // The shot keeps the walker's depth of 7, where a drop goes to depth 0.
        EXPECT_EQ(made[0]->get_transform()->get_position(), Vector3(5.0f, 6.0f, 7.0f)) << c.scaleX;
        const Vector3 s = made[0]->get_transform()->get_localScale();
        EXPECT_EQ(s.x, c.shotScaleX) << c.scaleX;
        if (c.scaleX == -1.0f)
        {
            EXPECT_EQ(s.y, 2.0f);
            EXPECT_EQ(s.z, 4.0f);
        }
    });

    // At scale 1 the walker faces negative x, so a player at 5 is behind it and one at -5 is not;
    // scale -1 mirrors this. A player at the walker's own x is not behind it, and at scale 2
    // neither side counts.
    const struct
    {
        float scaleX, playerX;
        bool turns;
    } behind[] = {
        {1.0f, 5.0f, true}, {1.0f, -5.0f, false}, {1.0f, 0.0f, false},
        {-1.0f, -5.0f, true}, {-1.0f, 5.0f, false}, {2.0f, 5.0f, false}, {2.0f, -5.0f, false},
    };
    ForEachCase(behind, [&](const auto& c) {
        Ref<TolvaEngine::BoxCollider2D> player = NewPlayer(Vector3(c.playerX, 0.0f, 0.0f));
        Ref<ShootingWalker> walker = NewWalker<ShootingWalker>(c.scaleX);
        // Start is what finds the player, so the player has to be in the scene before it runs.
        walker->Start();
        ASSERT_EQ(walker->player, player->get_transform());
        walker->CheckPlayerBehind();
        EXPECT_EQ(StatesOf(walker, kWalkerStates).size(), c.turns ? 1u : 0u) << c.scaleX << " " << c.playerX;
    });

    Ref<TolvaEngine::AudioClip> step = NewClip();
    Ref<ShootingWalker> walker = NewWalker<ShootingWalker>(1.0f, [&](ShootingWalker& w) { w.stepClip = step; });
    walker->PlayStep();
    walker->OnBecameInvisible();
    walker->PlayStep();
    // Two calls but one sound: the step is silent while the walker is off screen.
    EXPECT_EQ(VolumesOf(step), std::vector<float>{1.0f});
    // Start was not called on this walker, so it has no player to compare with and the check
    // raises.
    EXPECT_EQ(EngineTests::Catch([&] { walker->CheckPlayerBehind(); }).className, "System.NullReferenceException");
}
} // namespace GameTests
