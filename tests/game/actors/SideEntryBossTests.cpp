// The side-entry boss in this process: its entries and appearances, the attack draw with its
// repeat limit, the minion limits and facing, the phase threshold, the ground probe of the
// leave, the defeat's throw and the time-scale recovery, at 0.02 s frames.
#include "BossTestWorld.h"

#include <algorithm>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/actors/SideEntryBoss.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// The two entries stand 400 units apart, so the boss's x right after it enters tells which side it
// took. The walk-in distance is measured from whichever of the two the seed picked.
constexpr float kSideBossLeftX = 100.0f;
constexpr float kSideBossRightX = 500.0f;

// Shared set-up for the tests here: NewBoss builds a boss with its entries, spawn points and
// prefabs filled in, and RunAttackCycle drives one attack coroutine in simulated time. Effects are
// read back from recordings such as played states, one-shot sounds and named clones, so tests
// clear those recordings just before the call they check.
class SideEntryBossTest : public BossTest
{
protected:
    // Builds the boss at 100 health. The optional setUp runs after the defaults are filled in and
    // before the object is activated, so it can override a default and its values are in place
    // when activation happens. A field assigned after NewBoss returns comes too late for that.
    Ref<Game::SideEntryBoss> NewBoss(void (*setUp)(Game::SideEntryBoss&) = nullptr)
    {
        Ref<GameObject> go = NewBody(Game::Text::kBossObjectName);
        Ref<Game::Damageable> health = go->AddComponent<Game::Damageable>();
        health->health = 100.0f;
        Ref<Game::SideEntryBoss> boss = go->AddComponent<Game::SideEntryBoss>();
        boss->leftEntry = NewTarget("LeftEntry", Vector3(kSideBossLeftX, 0.0f, 0.0f));
        boss->rightEntry = NewTarget("RightEntry", Vector3(kSideBossRightX, 0.0f, 0.0f));
        boss->spawnPointA = NewTarget("SpawnA", Vector3(3600.0f, 10.0f, 0.0f));
        boss->spawnPointB = NewTarget("SpawnB", Vector3(3900.0f, 20.0f, 0.0f));
        boss->minionPrefabA = NewPrefab("MinionA");
        boss->minionPrefabB = NewPrefab("MinionB");
        boss->vulnerableTarget = health;
        if (setUp != nullptr)
            setUp(*boss);
        go->SetActive(true);
        // Start is called by hand, after health has been set to 100. The phase test relies on the
        // result, asserting a maxHealth of 100 before it lowers the health.
        health->Start();
        return boss;
    }

    // Runs one attack cycle to its end (the 0.7 s wait, up to a frame more) and gives the states
    // it played.
    std::vector<int32_t> RunAttackCycle(const Ref<Game::SideEntryBoss>& boss)
    {
        PlayedStates().clear();
        // The flag stays set after a cycle, so it is cleared here; otherwise the check below that
        // the coroutine sets it at once would pass on a leftover value.
        boss->attacking = false;
        // The end of the cycle is recognised by a change of this count in either direction: an
        // attack takes 3 to 2, while the leaving cycle puts 0 back to 3.
        const int32_t attacksLeft = boss->attacksLeft;
        const float started = CameraTestTime::Now();
        boss->StartCoroutine(boss->AttackCycle());
        EXPECT_TRUE(boss->attacking);
        // The 2 s cap keeps a cycle that does not finish from hanging the test. It then shows up
        // as a failure of the 0.72 s bound below.
        while (boss->attacksLeft == attacksLeft && CameraTestTime::Now() < started + 2.0f)
            Step();
        const float took = CameraTestTime::Now() - started;
        // The wait is 0.7 s and time moves in 0.02 s frames, so the end may be seen up to one
        // frame late, at 0.72 s. The 1e-4 allows for rounding in the summed float clock.
        EXPECT_GE(took, 0.7f - 1e-4f);
        EXPECT_LE(took, 0.72f + 1e-4f);
        return StatesOf(boss->animator);
    }
};

// Local scale carries the facing in these tests: x of 1 is unmirrored, x of -1 mirrored.
Vector3 ScaleOf(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_localScale(); }
} // namespace

TEST_F(SideEntryBossTest, TheDrawChoosesTheEntrySideAndTheBossWalksInUntilItArrives)
{
    ForEachCase({1u, 2u, 3u, 4u, 5u, 6u}, [&](uint32_t seed) {
        Seed(seed);
        // Peeks at the draw the boss is going to make: Range(0, 2) gives 0 or 1, and 1 means the
        // right entry. The generator is seeded again after the boss is built, so the boss meets
        // this same draw first.
        const bool right = TolvaEngine::Random::Range(0, 2) == 1;
        Ref<Game::SideEntryBoss> boss = NewBoss([](Game::SideEntryBoss& b) {
            b.attackInterval = 0.1f;
            b.walkSpeed = 100.0f;
        });
        Seed(seed);
        // The timer counts down through 0 first; entry comes the frame after it passes below.
        int frames = 0;
        // The interval is 0.1 s, so five updates of 0.02 s bring the timer to about 0, the sixth
        // takes it below and the seventh enters, hence 7 frames. The cap of 20 stops the loop if
        // no entry comes.
        while (!boss->walking && frames < 20)
        {
            boss->Update();
            Step();
            ++frames;
        }
        ASSERT_TRUE(boss->walking) << seed;
        EXPECT_EQ(frames, 7) << seed;
        EXPECT_EQ(boss->enteredFromLeft, !right) << seed;
        // The boss faces into the arena, so an entry from the right mirrors it.
        EXPECT_EQ(ScaleOf(boss).x, right ? -1.0f : 1.0f) << seed;
        const float entryX = right ? kSideBossRightX : kSideBossLeftX;
        // The entry frame already walks one step.
        EXPECT_FLOAT_EQ(At(boss).x, entryX + (right ? -2.0f : 2.0f)) << seed;
        // Entering refills the timer to the full interval. The last check of this test finds it
        // still at 0.1, so the walk and the stand after it do not use it up.
        EXPECT_EQ(boss->attackTimer, 0.1f) << seed;

        // 32 units in (strictly past), then it stands and its attack cycle begins once.
        while (!boss->attacking && frames < 60)
        {
            boss->Update();
            Step();
            ++frames;
        }
        ASSERT_TRUE(boss->attacking) << seed;
        const float inX = At(boss).x;
        // Steps of 2 units reach exactly 32 after sixteen frames, which is not yet past it. The
        // seventeenth reaches 34, so the stop lies above 32 and at most at 34.
        EXPECT_GT(std::abs(inX - entryX), 32.0f) << seed;
        EXPECT_LE(std::abs(inX - entryX), 34.0f) << seed;
        // Five more updates must not move the boss once its attack has begun; a walking boss would
        // have covered 10 units.
        for (int i = 0; i < 5; ++i)
        {
            boss->Update();
            Step();
        }
        EXPECT_EQ(At(boss).x, inX) << seed;
        EXPECT_EQ(boss->attackTimer, 0.1f) << "the timer stands while walking";
    });
}

// Runs two whole rounds of four cycles on one boss. The second round shows that the leave really
// restores the count of 3, because the same 2, 1, 0 sequence has to follow it.
TEST_F(SideEntryBossTest, ThreeAppearancesAttackAndTheFourthLeavesThenTheCountStartsAgain)
{
    Seed(11);
    Ref<Game::SideEntryBoss> boss = NewBoss();
    const int32_t throwState = Hash(Game::Text::kBossThrowState);
    const int32_t summonState = Hash(Game::Text::kBossSummonState);
    const int32_t jumpState = Hash(Game::Text::kBossJumpState);
    const struct
    {
        int32_t attacksLeftAfter;
        bool leaves;
    } appearances[] = {{2, false}, {1, false}, {0, false}, {3, true}, {2, false}, {1, false}, {0, false}, {3, true}};
    for (const auto& a : appearances)
    {
        // The leaving cycle sets this flag, so it is cleared before each cycle; otherwise the
        // attack after a leave would read as another leave.
        boss->leaving = false;
        const std::vector<int32_t> states = RunAttackCycle(boss);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(boss->attacksLeft, a.attacksLeftAfter);
        EXPECT_EQ(boss->leaving, a.leaves);
        if (a.leaves)
        {
            EXPECT_EQ(states[0], jumpState);
            // The leave starts with a lift of 40, less than the 100 that the ground probe's jump
            // gives later in the leave.
            EXPECT_EQ(boss->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity().y, 40.0f);
        }
        else
        {
            // Either attack is accepted, as the kind depends on the draw; the test of repeated
            // kinds checks which one comes.
            EXPECT_TRUE(states[0] == throwState || states[0] == summonState);
        }
        EXPECT_TRUE(boss->attacking) << "attacking stays set until the appearance ends";
    }
}

TEST_F(SideEntryBossTest, NoAttackKindComesMoreThanThreeTimesInARow)
{
    // The cycle's draws, replayed by the rule: a third repeat of a draw switches the kind.
    const int32_t throwState = Hash(Game::Text::kBossThrowState);
    bool sawThree = false;
    ForEachCase({3u, 8u, 21u, 34u}, [&](uint32_t seed) {
        Seed(seed);
        std::vector<int32_t> expected;
        // With last starting at 0, a first draw of 0 already counts as a repeat, so draws 0, 0, 0
        // give 0, 0, 1. The boss's own lastAttack and repeatCount have to begin the same way for
        // the sequences to match.
        int32_t last = 0, repeats = 0;
        for (int i = 0; i < 40; ++i)
        {
            int32_t kind = TolvaEngine::Random::Range(0, 2);
            // The count rises only when the draw equals the previous kind, and a change of kind
            // does not clear it; only a switch does. Draws 1, 1, 0, 0, 1, 1 bring it to 1, 2 and
            // then 3, so the last draw becomes 0 although 1 had come only once just before.
            if (kind == last && ++repeats >= 3)
            {
                repeats = 0;
                kind = 1 - kind;
            }
            expected.push_back(kind);
            // The kind after the switch is remembered, not the raw draw, so the next draw is
            // compared with what was actually played.
            last = kind;
        }
        // Unlike the entry test, the seed is set before the boss is built. The sequences agree
        // only if building takes no draw and each cycle takes exactly one; another random call in
        // either would shift all later kinds.
        Seed(seed);
        // A count of 1000 keeps the leave out of the 40 cycles, since a leave plays the jump state
        // and would be read below as kind 0.
        Ref<Game::SideEntryBoss> boss = NewBoss([](Game::SideEntryBoss& b) { b.attacksLeft = 1000; });
        std::vector<int32_t> kinds;
        int run = 0, longest = 0;
        for (int i = 0; i < 40; ++i)
        {
            const std::vector<int32_t> states = RunAttackCycle(boss);
            ASSERT_EQ(states.size(), 1u);
            const int32_t kind = states[0] == throwState ? 1 : 0;
            // The run is measured on the states actually played, apart from the replayed rule, so
            // the limit of three is checked even if the rule and the boss shared a mistake.
            run = !kinds.empty() && kinds.back() == kind ? run + 1 : 1;
            longest = std::max(longest, run);
            kinds.push_back(kind);
            EXPECT_EQ(boss->lastAttack, kind);
        }
        EXPECT_EQ(kinds, expected) << seed;
        EXPECT_LE(longest, 3) << seed;
        // An upper limit alone would also hold for a boss that switched too early. At least one
        // seed has to reach a run of exactly three.
        sawThree = sawThree || longest == 3;
    });
    EXPECT_TRUE(sawThree) << "some seed should reach the limit";
}

// Six or more minions of the first kind bypass the draw. The phase still matters, as it selects
// the ordinary or the strong summon state.
TEST_F(SideEntryBossTest, WithSixFirstKindMinionsAliveEveryAttackIsTheSummon)
{
    const struct
    {
        int32_t phase;
        int32_t minions;
        const char* state;
    } cases[] = {{0, 6, Game::Text::kBossSummonState}, {2, 6, Game::Text::kBossStrongSummonState}, {0, 9, Game::Text::kBossSummonState}};
    ForEachCase(cases, [&](const auto& c) {
        Seed(5);
        Ref<Game::SideEntryBoss> boss = NewBoss([](Game::SideEntryBoss& b) { b.attacksLeft = 100; });
        boss->phase = c.phase;
        boss->minionCountA = c.minions;
        // Values that a draw would disturb: another draw of 1 would raise the count to 3, switch
        // the kind and reset it, and a draw of 0 would change lastAttack. Finding 1 and 2
        // afterwards shows that the draw was skipped.
        boss->lastAttack = 1;
        boss->repeatCount = 2;
        // Twelve cycles are run because a single summon could also come from an ordinary draw.
        // Each still uses up an appearance, taking attacksLeft from 100 to 88.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(RunAttackCycle(boss), std::vector<int32_t>{Hash(c.state)}) << c.phase << " " << i;
        // The draw and its bookkeeping are left alone.
        EXPECT_EQ(boss->lastAttack, 1);
        EXPECT_EQ(boss->repeatCount, 2);
        EXPECT_EQ(boss->attacksLeft, 88);
    });
}

// The middle lies at x 3736, and the two kinds mirror on opposite sides of it: the first when x is
// below it, the second when x is above it. Exactly at the middle neither is mirrored.
TEST_F(SideEntryBossTest, MinionsSpawnWithinTheirLimitsFacingTheArenasMiddle)
{
    const struct
    {
        const char* name;
        bool kindA, otherPrefab;
        // Minions alive before the call. The limits are inclusive: 4 of the first kind or 2 of the
        // second still let one more appear, while 5 or 3 block it.
        int32_t countA, countB;
        // The offset moves the minion but has no part in its facing. With x 3735 and offset 16 it
        // lands at 3751, right of the middle, yet is mirrored because 3735 is left of it.
        float x, offset;
        bool spawned, mirrored;
    } cases[] = {
        {"A at the limit of 4", true, false, 4, 0, 3000.0f, 0.0f, true, true},
        {"A with 5 alive", true, false, 5, 0, 3000.0f, 0.0f, false, false},
        {"A at the middle exactly", true, false, 0, 0, 3736.0f, 0.0f, true, false},
        {"A right of the middle", true, false, 0, 0, 3737.0f, -16.0f, true, false},
        {"A the offset does not decide", true, false, 0, 0, 3735.0f, 16.0f, true, true},
        {"B at the limit of 2", false, false, 0, 2, 3800.0f, 0.0f, true, true},
        {"B with 3 alive", false, false, 0, 3, 3800.0f, 0.0f, false, false},
        {"B at the middle exactly", false, false, 0, 0, 3736.0f, 0.0f, true, false},
        {"B left of the middle", false, false, 0, 0, 3700.0f, 0.0f, true, false},
        {"neither kind", false, true, 0, 0, 3000.0f, 0.0f, false, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::SideEntryBoss> boss = NewBoss();
        boss->minionCountA = c.countA;
        boss->minionCountB = c.countB;
        // The kind is told by which of the boss's own prefabs is passed in. A prefab that is
        // neither of them spawns nothing, even with both counts at zero.
        Ref<GameObject> prefab = c.otherPrefab ? NewPrefab("Stranger") : c.kindA ? boss->minionPrefabA : boss->minionPrefabB;
        const char* clone = c.otherPrefab ? "Stranger" : c.kindA ? "MinionA" : "MinionB";
        boss->SpawnMinion(prefab, c.offset, c.x, 7.0f);
        ASSERT_EQ(Clones(clone), c.spawned ? 1 : 0);
        if (c.spawned)
        {
            Ref<GameObject> minion = Named(std::string(clone) + "(Clone)");
            EXPECT_EQ(At(minion->get_transform()), Vector3(c.x + c.offset, 7.0f, 0.0f));
            EXPECT_EQ(ScaleOf(minion->get_transform()).x, c.mirrored ? -1.0f : 1.0f);
        }
        // Spawning does not raise the count, so a caller that spawns several in a row is held back
        // only by what the count said beforehand.
        EXPECT_EQ(boss->minionCountA, c.countA) << "the minions keep the counts themselves";
    });
}

TEST_F(SideEntryBossTest, SummonsSpawnByPhaseAndDraw)
{
    const struct
    {
        int32_t phase;
        bool fromLeft;
        // Expected clones of the first and the second kind. In the third phase value tested, 2,
        // the numbers are double those of phase 0, and phase 3 summons nothing.
        int a, b;
    } cases[] = {{0, true, 2, 0}, {0, true, 0, 1}, {0, false, 0, 1}, {1, true, 1, 1}, {2, true, 4, 0}, {2, true, 0, 2}, {3, true, 0, 0}};
    // Each phase's two outcomes, found by seed.
    for (const auto& c : cases)
    {
        bool found = false;
        // Tries seeds until one gives the wanted pair, so the test depends on the outcome being
        // reachable and not on a particular seed. If none of the 39 gives it, found stays false
        // and the case fails.
        for (uint32_t seed = 1; seed < 40 && !found; ++seed)
        {
            Seed(seed);
            Ref<Game::SideEntryBoss> boss = NewBoss();
            boss->phase = c.phase;
            boss->enteredFromLeft = c.fromLeft;
            // Seeded again after the set-up, so that SummonMinions gets the first draws of this
            // seed whatever building the boss may have used.
            Seed(seed);
            boss->SummonMinions();
            found = Clones("MinionA") == c.a && Clones("MinionB") == c.b;
            // Only the single second-kind summon is checked for its place. The spawn points are at
            // y 10 and 20, so 64 above them gives 74 on the left and 84 on the right.
            if (found && c.b == 1 && c.a == 0)
            {
                // The lone second-kind minion drops 64 above the entry side's spawn point.
                Ref<GameObject> minion = Named("MinionB(Clone)");
                EXPECT_EQ(At(minion->get_transform()), c.fromLeft ? Vector3(3600.0f, 74.0f, 0.0f) : Vector3(3900.0f, 84.0f, 0.0f));
            }
            // The world is rebuilt between seeds because clones of an earlier try would be added
            // to the next count. SetUp has to follow TearDown so that the next try, and the
            // framework's own TearDown at the end, find a world in place.
            TearDown();
            SetUp();
        }
        EXPECT_TRUE(found) << "phase " << c.phase << " " << c.a << "+" << c.b;
    }
}

// With a maximum of 100 the change comes below 33, not below 33.33: 33.01 and 33.0 both stay in
// phase 0 and 32.99 is the first value to change. The phase goes from 0 straight to 2.
TEST_F(SideEntryBossTest, ThePhaseChangesOnlyBelowAThirdOfTheHealth)
{
    const struct
    {
        float health;
        int32_t phase;
    } cases[] = {{100.0f, 0}, {33.01f, 0}, {33.0f, 0}, {32.99f, 2}, {0.5f, 2}};
    for (const auto& c : cases)
    {
        // The part starts inactive, so finding it active means that CheckPhase switched it on
        // along with the phase.
        Ref<GameObject> part = NewInactive("PhaseTwoPart", 0, Vector3(0.0f, 0.0f, 0.0f));
        Ref<Game::SideEntryBoss> boss = NewBoss();
        boss->phaseTwoPart = part;
        ASSERT_EQ(boss->damageable->maxHealth, 100.0f);
        boss->damageable->health = c.health;
        boss->CheckPhase();
        EXPECT_EQ(boss->phase, c.phase) << c.health;
        EXPECT_EQ(part->get_activeSelf(), c.phase == 2) << c.health;
    }
    // The defeat destroys the part; a hit that lands after it still checks the phase.
    Ref<Game::SideEntryBoss> beaten = NewBoss();
    // This boss has no phaseTwoPart assigned. CheckPhase must get through without throwing and
    // still set phase 2.
    beaten->damageable->health = 0.0f;
    EXPECT_EQ(EngineTests::Catch([&] { beaten->CheckPhase(); }).className, "");
    EXPECT_EQ(beaten->phase, 2);
}

TEST_F(SideEntryBossTest, TheLeavesGroundProbeJumpsOnlyFromGroundAhead)
{
    const struct
    {
        const char* name;
        // The x scale given to the boss. It has to be a full 1 or -1: with 0.5 nothing is probed,
        // although the sign is positive, the boss has landed and ground lies ahead.
        float facing;
        // Facing +x, the jump needs a landing first; facing -x it comes without one.
        bool landed;
        const char* tag;  // of the box ahead; null for no box
        float boxX;       // relative to the boss
        bool jumps;
    } cases[] = {
        {"facing +x, landed, ground ahead", 1.0f, true, "Ground", 30.0f, true},
        {"facing +x, not landed", 1.0f, false, "Ground", 30.0f, false},
        {"facing +x, untagged ahead", 1.0f, true, "Untagged", 30.0f, false},
        {"facing +x, nothing", 1.0f, true, nullptr, 0.0f, false},
        {"facing -x, not landed, ground ahead", -1.0f, false, "Ground", -30.0f, true},
        {"facing -x, untagged ahead", -1.0f, false, "Untagged", -30.0f, false},
        {"facing -x, ground beyond the ray", -1.0f, false, "Ground", 30.0f, false},
        {"half scale probes nothing", 0.5f, true, "Ground", 30.0f, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<GameObject> dust = NewPrefab("Dust");
        Ref<Game::SideEntryBoss> boss = NewBoss();
        boss->dustPrefab = dust;
        boss->get_transform()->set_position(Vector3(1000.0f, 0.0f, 0.0f));
        boss->get_transform()->set_localScale(Vector3(c.facing, 1.0f, 1.0f));
        // The body's own box is off, so that only the box ahead can answer.
        boss->bodyCollider->set_enabled(false);
        // The box is centred 30 units to one side and 15 above the boss's own y. In the row that
        // faces -x with the box at +30 it is behind the boss, so the probe must miss it.
        if (c.tag != nullptr)
            NewTaggedBox("Ahead", c.tag, 0, Vector3(1000.0f + c.boxX, 15.0f, 0.0f), Vector2(10.0f, 10.0f));
        boss->leaving = true;
        boss->landed = c.landed;
        boss->walking = true;
        // No entry this frame.
        boss->attackTimer = 5.0f;
        PlayedStates().clear();
        boss->Update();
        EXPECT_EQ(Clones("Dust"), c.jumps ? 1 : 0);
        EXPECT_EQ(StatesOf(boss->animator), c.jumps ? std::vector<int32_t>{Hash(Game::Text::kBossJumpState)} : std::vector<int32_t>{});
        // This jump lifts at 100, and without it the vertical speed must stay 0, so a jump in the
        // wrong case cannot pass unseen.
        EXPECT_EQ(boss->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity().y, c.jumps ? 100.0f : 0.0f);
        // A jump clears landed, so facing +x the next one has to wait for a new landing. Without a
        // jump the flag keeps its value.
        EXPECT_EQ(boss->landed, c.jumps ? false : c.landed);
        EXPECT_TRUE(boss->leaving) << "on stage the leave goes on";
    });
}

// The boss stands at x 1000 and the direction follows the player's side: a player at 1000.5 gives
// +50, one at 900 gives -50. Equal x counts with the left, as the first row shows. The scale and
// the thrown piece take the same sign.
TEST_F(SideEntryBossTest, TheDefeatThrowsTheBossAwayFromThePlayer)
{
    const struct
    {
        float playerX;
        Vector3 scale;
        Vector2 velocity;
        float pieceScaleX;
    } cases[] = {
        {1000.0f, Vector3(-1.0f, 1.0f, 0.0f), Vector2(-50.0f, 80.0f), -1.0f},
        {1000.5f, Vector3(1.0f, 1.0f, 0.0f), Vector2(50.0f, 80.0f), 1.0f},
        {900.0f, Vector3(-1.0f, 1.0f, 0.0f), Vector2(-50.0f, 80.0f), -1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::LevelManager> hud = NewHud();
        Ref<GameObject> piece = NewPrefab("DefeatPiece");
        Ref<GameObject> overlay = NewBody("Overlay");
        overlay->SetActive(true);
        overlay->GetComponent<TolvaEngine::SpriteRenderer>()->set_enabled(false);
        Ref<Game::SideEntryBoss> boss = NewBoss();
        boss->damageable->hud = hud;
        boss->phaseTwoPart = NewGameObject("PhaseTwo");
        boss->companionPart = NewGameObject("Companion");
        boss->blastPrefab = NewPrefab("Blast");
        boss->puffPrefab = NewPrefab("Puff");
        boss->defeatPiecePrefab = piece;
        boss->defeatOverlay = overlay;
        boss->get_transform()->set_position(Vector3(1000.0f, 5.0f, 0.0f));
        NewPlayer(Vector3(c.playerX, 0.0f, 0.0f));
        // Minions and rubble in the arena go; other enemies stay.
        for (const char* cleared : {Game::Text::kDefeatClearedFirst, Game::Text::kDefeatClearedSecond, Game::Text::kDefeatClearedThird})
            NewGameObject(cleared)->set_tag(Str(Game::Text::kEnemyTag));
        // It carries the enemy tag and the clone suffix but none of the three listed names, so it
        // shows that the tag alone does not get an object removed.
        NewGameObject("Bystander(Clone)")->set_tag(Str(Game::Text::kEnemyTag));
        NewGameObject(Game::Text::kDefeatClearedHazard)->set_tag(Str(Game::Text::kHazardTag));
        PlayedStates().clear();
        boss->Defeat();
        // The frame is ended before the checks because several of them look for destroyed objects
        // by name and expect to find none.
        EndFrame();
        EXPECT_EQ(ScaleOf(boss), c.scale) << c.playerX;
        const Vector2 v = boss->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
        EXPECT_EQ(v.x, c.velocity.x) << c.playerX;
        EXPECT_EQ(v.y, c.velocity.y) << c.playerX;
        Ref<GameObject> thrownPiece = Named("DefeatPiece(Clone)");
        ASSERT_NE(thrownPiece, nullptr);
        EXPECT_EQ(ScaleOf(thrownPiece->get_transform()).x, c.pieceScaleX) << c.playerX;
        // The piece appears 24 above the boss, which stands at y 5.
        EXPECT_EQ(At(thrownPiece->get_transform()), Vector3(1000.0f, 29.0f, 0.0f));
        // Defeat slows time to a quarter. The recovery test further down starts from this same
        // 0.25.
        EXPECT_EQ(TestTime::Scale(), 0.25f);
        EXPECT_TRUE(boss->defeated);
        // The size is asserted, not merely expected, because the first entry is read right after
        // it.
        ASSERT_EQ(SourceCalls().size(), 1u) << "the level music stops";
        EXPECT_EQ(SourceCalls()[0].source, hud->musicSource.Object());
        EXPECT_EQ(SourceCalls()[0].call, "Stop");
        EXPECT_EQ(Text(boss->get_gameObject()->get_tag()), Game::Text::kDefeatedTag);
        EXPECT_EQ(boss->GetComponent<TolvaEngine::Rigidbody2D>()->get_gravityScale(), 10.0f);
        EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kBossDefeatState)});
        EXPECT_TRUE(MainShake()->Shaking());
        // Two parts and the three named minions blasted, the rubble puffed; the parts are gone.
        EXPECT_EQ(Clones("Blast"), 5);
        EXPECT_EQ(Clones("Puff"), 1);
        EXPECT_EQ(Named("PhaseTwo"), nullptr);
        for (const char* cleared : {Game::Text::kDefeatClearedFirst, Game::Text::kDefeatClearedSecond, Game::Text::kDefeatClearedThird})
            EXPECT_EQ(Named(cleared), nullptr) << cleared;
        EXPECT_NE(Named("Bystander(Clone)"), nullptr);
        EXPECT_EQ(overlay->get_transform()->get_parent(), nullptr);
        // The overlay is placed at the world's origin with z -10, independent of the boss at 1000,
        // 5.
        EXPECT_EQ(At(overlay->get_transform()), Vector3(0.0f, 0.0f, -10.0f));
    });
}

// At the top of its defeat flight (falling, its box on, its gravity that of the flight) the boss
// freezes and its explosions begin; rising, with its box off after the fly-off, or already frozen
// and pushed down by a wall it was thrown against, it goes on as it is.
TEST_F(SideEntryBossTest, TheDefeatedBossFreezesAtTheTopOfItsFlightOnce)
{
    const struct
    {
        const char* name;
        float velocityY;
        bool boxOn;
        // The flight's gravity is the 10 that Defeat sets. Freezing sets it to 0, and a body at 0
        // does not freeze again, which is how the explosions are kept to one start.
        float gravity;
        bool freezes;
    } cases[] = {
        {"falling from the top", -5.0f, true, 10.0f, true},
        {"still rising", 5.0f, true, 10.0f, false},
        {"flown off, its box off", -5.0f, false, 10.0f, false},
        {"frozen and pushed down by a wall", -5.0f, true, 0.0f, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::SideEntryBoss> boss = NewBoss();
        boss->puffPrefab = NewBody("Puff");
        boss->blastPrefab = NewBody("Blast");
        boss->sparkPrefab = NewBody("Spark");
        // The flag is set directly and Defeat is not run, so each row can choose the speed, box
        // and gravity by itself.
        boss->defeated = true;
        boss->bodyCollider->set_enabled(c.boxOn);
        Ref<TolvaEngine::Rigidbody2D> body = boss->GetComponent<TolvaEngine::Rigidbody2D>();
        body->set_gravityScale(c.gravity);
        body->set_velocity(Vector2(0.0f, c.velocityY));
        boss->Update();
        EXPECT_EQ(Clones("Puff"), c.freezes ? 1 : 0) << "the explosions' first burst";
        // The freeze removes both the vertical speed and the gravity; with gravity left on, the
        // boss would start to fall again the next frame.
        EXPECT_EQ(body->get_velocity().y, c.freezes ? 0.0f : c.velocityY);
        EXPECT_EQ(body->get_gravityScale(), c.freezes ? 0.0f : c.gravity);
    });
}

TEST_F(SideEntryBossTest, AfterTheDefeatTimeRecoversEachFrameAndIsHeldAtOne)
{
    Ref<Game::SideEntryBoss> boss = NewBoss();
    boss->defeated = true;
    // No explosions: the body's box is off.
    boss->bodyCollider->set_enabled(false);
    TestTime::Scale() = 0.25f;
    float expected = 0.25f;
    bool passedOne = false;
    int frames = 0;
    for (; frames < 200; ++frames)
    {
        // The scale is read before Update, since the boss works out the new value from the old one
        // and the expectation has to start from the same number.
        const float before = TestTime::Scale();
        boss->Update();
        Step();
        if (before < 1.0f)
            expected = before + before * 2.0f * TestTime::Delta();
        else
            expected = 1.0f;
        ASSERT_EQ(TestTime::Scale(), expected) << frames;
        // The frame that crosses 1 keeps its overshoot, and the correction to exactly 1 comes in
        // the next frame. Both halves are checked, so a clamp within the crossing frame would fail
        // here.
        if (before < 1.0f && expected > 1.0f)
            passedOne = true;
        if (before > 1.0f)
        {
            EXPECT_EQ(TestTime::Scale(), 1.0f);
            break;
        }
    }
    EXPECT_TRUE(passedOne);
    EXPECT_EQ(frames, 36) << "0.25 times 1.04 per frame passes 1 at the 36th frame, set back at the 37th";
    // Once at 1 the scale must stay there and not begin to grow by 4 percent again.
    for (int i = 0; i < 5; ++i)
    {
        boss->Update();
        EXPECT_EQ(TestTime::Scale(), 1.0f);
    }
}

// The leap turns the boss, leaves its effect facing the same way and lifts it; the throw leaves
// the way the boss faces within the speed ranges.
TEST_F(SideEntryBossTest, TheLeapTurnsTheBossAndTheThrowLeavesTheWayItFaces)
{
    const struct
    {
        float facing;
        uint32_t seed;
    } cases[] = {{1.0f, 1u}, {1.0f, 2u}, {-1.0f, 3u}, {-1.0f, 4u}};
    ForEachCase(cases, [&](const auto& c) {
        Seed(c.seed);
        Ref<Game::SideEntryBoss> boss = NewBoss();
        boss->get_transform()->set_localScale(Vector3(c.facing, 1.0f, 1.0f));
        // Active, so that its clone's body takes part in the physics and keeps its velocity.
        boss->projectilePrefab = NewBody("Thrown");
        boss->projectilePrefab->SetActive(true);
        boss->throwPoint = NewTarget("ThrowPoint", Vector3(7.0f, 8.0f, 0.0f));
        boss->ThrowProjectile();
        const std::vector<Ref<GameObject>> thrown = ClonesMade("Thrown");
        ASSERT_EQ(thrown.size(), 1u);
        EXPECT_EQ(At(thrown[0]->get_transform()), Vector3(7.0f, 8.0f, 0.0f));
        const Vector2 speed = thrown[0]->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
        // The boss keeps the drawn speeds without a direction. The facing is applied to x only
        // when the projectile is launched, so the stored value stays within 20 to 80 for both
        // facings.
        EXPECT_EQ(speed.x, c.facing * boss->throwSpeedX) << c.facing;
        EXPECT_GE(boss->throwSpeedX, 20.0f);
        EXPECT_LE(boss->throwSpeedX, 80.0f);
        EXPECT_EQ(speed.y, boss->throwSpeedY);
        EXPECT_GE(boss->throwSpeedY, 50.0f);
        EXPECT_LE(boss->throwSpeedY, 80.0f);

        boss->leapEffectPrefab = NewPrefab("LeapEffect");
        boss->jumpSound = NewClip();
        // Set beforehand so that the leap can be seen to clear it.
        boss->landed = true;
        PlayedStates().clear();
        OneShots().clear();
        boss->Leap();
        EXPECT_TRUE(boss->leaping);
        EXPECT_FALSE(boss->landed);
        EXPECT_EQ(ScaleOf(boss), Vector3(-c.facing, 1.0f, 1.0f)) << c.facing;
        const std::vector<Ref<GameObject>> effects = ClonesMade("LeapEffect");
        ASSERT_EQ(effects.size(), 1u);
        // The effect matches the new facing, so the turn has to come before the effect is given
        // its scale.
        EXPECT_EQ(effects[0]->get_transform()->get_localScale().x, -c.facing) << "mirrored when the boss now faces -x";
        const Vector2 v = boss->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
        // The leap goes straight up: turning the boss gives it no sideways speed.
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 40.0f);
        EXPECT_EQ(StatesOf(boss->animator), std::vector<int32_t>{Hash(Game::Text::kBossJumpState)});
        ASSERT_EQ(OneShots().size(), 1u);
        EXPECT_EQ(OneShots()[0].clip, boss->jumpSound.Object());
    });
}

// A landing needs ground, the boss on stage and not landed yet: the land state, the roar, a light
// shake and dust. The stage calls make the vulnerable target hurtable on stage only.
TEST_F(SideEntryBossTest, TheBossLandsOnGroundOnStageOnceAndIsHurtableOnStageOnly)
{
    const struct
    {
        const char* tag;
        bool onStage, landed, lands;
    } cases[] = {
        {Game::Text::kGroundTag, true, false, true},
        {Game::Text::kGroundTag, true, true, false},
        {Game::Text::kGroundTag, false, false, false},
        {Game::Text::kPlatformTag, true, false, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::SideEntryBoss> boss = NewBoss();
        boss->dustPrefab = NewPrefab("Dust");
        boss->roarSound = NewClip();
        boss->onStage = c.onStage;
        boss->landed = c.landed;
        // The collision is handed to the boss directly with an upward normal, so no physics step
        // is needed to bring the two together.
        Ref<TolvaEngine::BoxCollider2D> other = NewTaggedBox("Other", c.tag, 0, Vector3(0.0f, -20.0f, 0.0f), Vector2(16.0f, 16.0f));
        PlayedStates().clear();
        OneShots().clear();
        boss->OnCollisionEnter2D(CollisionWith(other, {Vector2(0.0f, 1.0f)}));
        // A boss that had already landed stays landed, and a refused landing leaves the flag
        // false, so a later touch of ground can still count.
        EXPECT_EQ(boss->landed, c.landed || c.lands) << c.tag << c.onStage << c.landed;
        EXPECT_EQ(StatesOf(boss->animator), c.lands ? std::vector<int32_t>{Hash(Game::Text::kBossLandState)} : std::vector<int32_t>{});
        EXPECT_EQ(Clones("Dust"), c.lands ? 1 : 0);
        EXPECT_EQ(OneShots().size(), c.lands ? 1u : 0u);
        // The landing's shake is 0.75, lighter than the 1.0 of ShakeCameraStrong.
        EXPECT_EQ(MainShake()->Magnitude(), c.lands ? 0.75f : 0.0f);
    });
    Ref<Game::SideEntryBoss> boss = NewBoss();
    // Off stage is tried first, so the call back on stage has a set invulnerable flag to clear.
    boss->SetOffStage();
    EXPECT_FALSE(boss->onStage);
    EXPECT_TRUE(boss->vulnerableTarget->invulnerable);
    boss->SetOnStage();
    EXPECT_TRUE(boss->onStage);
    EXPECT_FALSE(boss->vulnerableTarget->invulnerable);
}

// The wake puffs each hidden object into view and shows the companion; a platform that enters or
// leaves the boss's trigger plays its own state with the platform sound at full volume.
TEST_F(SideEntryBossTest, TheWakeShowsTheHiddenObjectsAndPlatformsAnswerTheTrigger)
{
    Ref<Game::SideEntryBoss> boss = NewBoss();
    boss->puffPrefab = NewPrefab("Puff");
    boss->hiddenObjects = cilnat::Array<Ref<GameObject>>::New(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<GameObject> hidden = NewGameObject("Hidden");
        // Each object gets its own x, 10 and 20, so the recorded puff positions show that both
        // were puffed, in array order and at their own places.
        hidden->get_transform()->set_position(Vector3(10.0f * float(i + 1), 5.0f, 0.0f));
        hidden->SetActive(false);
        (*boss->hiddenObjects)[i] = hidden;
    }
    boss->companionPart = NewGameObject("Companion");
    boss->companionPart->SetActive(false);
    boss->Wake();
    EXPECT_EQ(ClonesMadeAt("Puff"), (std::vector<Vector3>{Vector3(10.0f, 5.0f, 0.0f), Vector3(20.0f, 5.0f, 0.0f)}));
    EXPECT_TRUE((*boss->hiddenObjects)[0]->get_activeSelf());
    EXPECT_TRUE((*boss->hiddenObjects)[1]->get_activeSelf());
    EXPECT_TRUE(boss->companionPart->get_activeSelf());

    boss->platformSound = NewClip();
    const struct
    {
        const char* tag;
        bool enters;
        // The state expected on the platform's own animator; null means that the object is ignored
        // and no sound is played either.
        const char* state;
    } cases[] = {
        {Game::Text::kPlatformTag, true, Game::Text::kPlatformEnterState},
        {Game::Text::kPlatformTag, false, Game::Text::kPlatformExitState},
        {Game::Text::kGroundTag, true, nullptr},
        {Game::Text::kGroundTag, false, nullptr},
    };
    for (const auto& c : cases)
    {
        Ref<TolvaEngine::BoxCollider2D> platform = NewTaggedBox("Platform", c.tag, 0, Vector3(0.0f, 0.0f, 0.0f), Vector2(16.0f, 16.0f));
        // The animator sits on the platform's object, and the states are read for it and not for
        // the boss, because the platform is what reacts.
        Ref<TolvaEngine::Animator> animator = platform->get_gameObject()->AddComponent<TolvaEngine::Animator>();
        PlayedStates().clear();
        OneShots().clear();
        if (c.enters)
            boss->OnTriggerEnter2D(platform);
        else
            boss->OnTriggerExit2D(platform);
        EXPECT_EQ(StatesOf(animator), c.state != nullptr ? std::vector<int32_t>{Hash(c.state)} : std::vector<int32_t>{}) << c.tag << c.enters;
        ASSERT_EQ(OneShots().size(), c.state != nullptr ? 1u : 0u) << c.tag << c.enters;
        if (c.state != nullptr)
        {
            EXPECT_EQ(OneShots()[0].clip, boss->platformSound.Object());
            EXPECT_EQ(OneShots()[0].volumeScale, 1.0f);
        }
    }
}

TEST_F(SideEntryBossTest, TheLandingPuffComesOnlyOnStageAfterALandingAndTheStrongShakeIsOneForHalfASecond)
{
    const struct
    {
        const char* name;
        // Both conditions are needed: each of the two failing rows leaves out just one of them.
        bool onStage, landed, puffs;
    } cases[] = {
        {"on stage and landed", true, true, true},
        {"in the air", true, false, false},
        {"off stage", false, true, false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<Game::SideEntryBoss> boss = NewBoss();
        boss->puffPrefab = NewPrefab("Puff");
        boss->landSound = NewClip();
        boss->onStage = c.onStage;
        boss->landed = c.landed;
        OneShots().clear();
        boss->LandingPuff();
        EXPECT_EQ(Clones("Puff"), c.puffs ? 1 : 0);
        EXPECT_EQ(OneShots().size(), c.puffs ? 1u : 0u);
        if (c.puffs)
        {
            // The landing sound plays at half volume, whereas the platform sound plays at full.
            EXPECT_EQ(OneShots()[0].volumeScale, 0.5f);
        }
    });
    Ref<Game::SideEntryBoss> boss = NewBoss();
    // The camera's place is noted before the shake so that the end of the test can require an
    // exact return to it.
    const Vector3 rest = MainShake()->get_transform()->get_position();
    boss->ShakeCameraStrong();
    EXPECT_EQ(MainShake()->Magnitude(), 1.0f);
    // The two looks fall at 0.45 s and 0.55 s, one on each side of the half second. The magnitude
    // is still the full 1.0 at the first, so it does not fade on the way, and is 0 at the second.
    RunUntil(CameraTestTime::Now() + 0.45f);
    EXPECT_EQ(MainShake()->Magnitude(), 1.0f) << "still shaking before half a second";
    RunUntil(CameraTestTime::Now() + 0.1f);
    EXPECT_EQ(MainShake()->Magnitude(), 0.0f);
    EXPECT_EQ(MainShake()->get_transform()->get_position(), rest);
}
} // namespace GameTests
