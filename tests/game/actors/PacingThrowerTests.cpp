// The pacing thrower on scenes built in this process: the direction it chooses for the
// player's side and distance, the ray ahead, the attack timer, facing, the throw's speed
// (never NaN), the split and the halt, and pacing again once the attack's animation has
// cleared its flag.
#include "EnemyTestWorld.h"

#include <algorithm>
#include <cmath>

#include "game/actors/PacingThrower.h"
#include "input/InputTestNatives.h"

namespace GameTests
{
namespace
{
using Game::PacingThrower;

// StatesOf takes this list on each call, and what it returns is compared with exact lists of
// names, so a test can also show that none of these states was played.
const std::vector<const char*> kPacerStates = {"PacerAttack", "PacerBlocked", "PacerApproach", "PacerRetreat"};

// NewPacer lays out the same scene for each test, and the tests then call Update, DecideDirection
// or the animation and message methods by hand. Nothing here waits for real time: one Update in
// view moves the thrower by speed * 0.02, so a speed of 10 gives 0.2.
class PacingThrowerTest : public EnemyTest
{
protected:
    // A seen thrower at the origin on the Ignore Raycast layer (its own box stays out of its
    // ray), a base speed of 10 and a range of 30, the player at the x given.
    Ref<PacingThrower> NewPacer(float playerX, const std::function<void(PacingThrower&)>& setUp = {})
    {
        m_Player = NewPlayer(Vector3(playerX, 0.0f, 0.0f), Vector2(1.0f, 1.0f));
        Ref<PacingThrower> pacer = NewEnemy<PacingThrower>("Pacer", Vector3(0.0f, 0.0f, 0.0f), [&](PacingThrower& t) {
            t.get_gameObject()->set_layer(2);
            t.baseSpeed = 10.0f;
            t.approachRange = 30.0f;
            // At 0.02 a frame a timer of 100 lasts thousands of frames, so no attack breaks into a
            // test that doesn't set the timer itself. setUp runs after these values and can
            // replace any of them.
            t.attackTimer = 100.0f;
            if (setUp)
                setUp(t);
        });
        // The thrower has to be in view before Update is tested, because off screen its timer
        // stands still.
        pacer->OnBecameVisible();
        return pacer;
    }
    Ref<TolvaEngine::BoxCollider2D> m_Player;
};
} // namespace

// Calls DecideDirection directly. The sign of the speed is the walking direction, while the state
// played tells whether that walk is an approach or a retreat, so the two are checked together.
TEST_F(PacingThrowerTest, ItApproachesAFarPlayerAndBacksAwayFromANearOne)
{
    // With a range of 30, an offset of +30 approaches at +10 but +29 retreats at -10; on the left
    // -31 approaches at -10, while exactly -30 still retreats at +10. A block matters only when
    // the chosen walk leads toward the blocked side, and then neither the speed nor the state
    // changes.
    const struct
    {
        const char* name;
        float playerX;
        bool blockedLeft, blockedRight;
        float speedAfter; // 99 for unchanged
        std::vector<std::string> played;
    } cases[] = {
        {"exactly the range to the right approaches", 30.0f, false, false, 10.0f, {"PacerApproach"}},
        {"nearer on the right retreats", 29.0f, false, false, -10.0f, {"PacerRetreat"}},
        {"exactly the range to the left retreats", -30.0f, false, false, 10.0f, {"PacerRetreat"}},
        {"farther on the left approaches", -31.0f, false, false, -10.0f, {"PacerApproach"}},
        {"level with the player counts as the right", 0.0f, false, false, -10.0f, {"PacerRetreat"}},
        {"a walk toward -x waits while blocked on the left", -31.0f, true, false, 99.0f, {}},
        {"a walk toward +x waits while blocked on the right", 30.0f, false, true, 99.0f, {}},
        {"blocked on the left it still walks away toward +x", 30.0f, true, false, 10.0f, {"PacerApproach"}},
        {"blocked on the right it still walks away toward -x", -31.0f, false, true, -10.0f, {"PacerApproach"}},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<PacingThrower> pacer = NewPacer(c.playerX, [&](PacingThrower& t) {
            t.blockedLeft = c.blockedLeft;
            t.blockedRight = c.blockedRight;
        });
        // 99 is neither +10 nor -10, so a speed that was left alone can be told from one that was
        // chosen again.
        pacer->speed = 99.0f;
        pacer->DecideDirection();
        EXPECT_EQ(pacer->speed, c.speedAfter);
        EXPECT_EQ(StatesOf(pacer, kPacerStates), c.played);
        // While attacking the choice waits.
        pacer->speed = 99.0f;
        // The same player and flags are used once more, so in the cases that chose a speed above
        // it is the attack flag alone that holds the choice back.
        pacer->attacking = true;
        pacer->DecideDirection();
        EXPECT_EQ(pacer->speed, 99.0f);
    });
}

// Shows that one Update casts the ray before it walks: ground within reach stops the step of that
// same frame.
TEST_F(PacingThrowerTest, TheRayAheadStopsItOnlyAtGroundWithinTen)
{
    // The reach is measured to the box's near edge. A centre at -10.5 with a half width of 1 puts
    // that edge at -9.5, inside 10; a centre at -11.5 puts it at -10.5, outside. Boxes centred at
    // height 5 span 4 to 6 and meet the ray, while one at height 0 ends at 1 and lies under it.
    const struct
    {
        const char* name;
        float speed;
        Vector3 box;       // a 2 x 2 box's centre
        const char* tag;   // null for no box
        bool blocks;
        size_t logged;     // the object the ray met
    } cases[] = {
        {"nothing ahead walks", -10.0f, Vector3(), nullptr, false, 0},
        {"ground reached by the ray blocks the left", -10.0f, Vector3(-10.5f, 5.0f, 0.0f), "Ground", true, 1},
        {"ground reached by the ray blocks the right", 10.0f, Vector3(10.5f, 5.0f, 0.0f), "Ground", true, 1},
        {"ground beyond 10 does not block", -10.0f, Vector3(-11.5f, 5.0f, 0.0f), "Ground", false, 0},
        {"ground at the origin's height is below the ray", -10.0f, Vector3(-5.0f, 0.0f, 0.0f), "Ground", false, 0},
        {"a platform is logged and passed", -10.0f, Vector3(-5.0f, 5.0f, 0.0f), "Platform", false, 1},
    };
    ForEachCase(cases, [&](const auto& c) {
        if (c.tag != nullptr)
            NewGround(c.box, Vector2(2.0f, 2.0f), c.tag);
        // At 200 the player's own box is far beyond the ray's reach of 10.
        Ref<PacingThrower> pacer = NewPacer(200.0f);
        // Update keeps this speed instead of choosing a direction: the cases at -10 walk toward -x
        // although the player stands at +200.
        pacer->speed = c.speed;
        pacer->Update();
        const bool left = c.speed < 0.0f;
        EXPECT_EQ(left ? pacer->blockedLeft : pacer->blockedRight, c.blocks);
        // Only the side being walked toward may be flagged; DecideDirection would otherwise refuse
        // a walk away from the obstacle.
        EXPECT_FALSE(left ? pacer->blockedRight : pacer->blockedLeft);
        EXPECT_NEAR(Position(pacer).x, c.blocks ? 0.0f : c.speed * 0.02f, 1e-6f);
        EXPECT_EQ(StatesOf(pacer, kPacerStates), c.blocks ? std::vector<std::string>{"PacerBlocked"} : std::vector<std::string>{});
        // Counted before the second Update, which casts the ray again. The platform case expects
        // one entry although it doesn't block, so logging depends on the hit and not on the tag.
        EXPECT_EQ(Logged(3).size(), c.logged);
        // Cleared as the blocked state's animation does, the flag is set again while the ray
        // still meets the ground.
        pacer->blockedLeft = pacer->blockedRight = false;
        pacer->Update();
        EXPECT_EQ(left ? pacer->blockedLeft : pacer->blockedRight, c.blocks);
    });
}

// Follows one attack through its frames: the timer runs out, the flag goes up, the walk stands
// while the timer goes on counting, and the walk resumes once the flag is cleared.
TEST_F(PacingThrowerTest, TheTimerAttacksAtZeroAndTheThrowerStandsUntilTheAttackEnds)
{
    // The new delay has a random part, so the seed makes each run draw the same one.
    Seed(7);
    Ref<PacingThrower> pacer = NewPacer(200.0f, [](PacingThrower& t) {
        t.attackDelay = 1.0f;
        t.attackDelayJitter = 0.5f;
    });
    pacer->speed = 10.0f;
    pacer->attackTimer = 0.0f;
    pacer->Update();
    EXPECT_TRUE(pacer->attacking);
    EXPECT_EQ(StatesOf(pacer, kPacerStates), std::vector<std::string>{"PacerAttack"});
    // The timer restarts when the attack begins, at the delay of 1.0 plus a jitter of up to 0.5.
    EXPECT_GE(pacer->attackTimer, 1.0f);
    EXPECT_LE(pacer->attackTimer, 1.5f);
    EXPECT_EQ(Position(pacer).x, 0.0f) << "an attack stands from its first frame";
    const float timer = pacer->attackTimer;
    pacer->Update();
    EXPECT_EQ(Position(pacer).x, 0.0f);
    // The timer keeps running during the attack, one frame of 0.02 here, although the thrower
    // stands.
    EXPECT_NEAR(pacer->attackTimer, timer - 0.02f, 1e-6f);
    // The attack's animation clears the flag at its end: the thrower paces again.
    pacer->attacking = false;
    pacer->Update();
    EXPECT_NEAR(Position(pacer).x, 0.2f, 1e-6f);
    // Off screen the timer stands too.
    pacer->OnBecameInvisible();
    pacer->Update();
    // Three Updates have passed since the timer was read, but only the two in view count: 2 * 0.02
    // = 0.04.
    EXPECT_NEAR(pacer->attackTimer, timer - 0.04f, 1e-6f);
}

// A turn writes the whole scale and not just its x, which the depth gives away: 0 after a turn,
// still 1 where the scale was left alone.
TEST_F(PacingThrowerTest, ItFacesThePlayerWithTheExactScales)
{
    // Only a scale of exactly 1 or -1 that faces away from the player is turned. A player level
    // with the thrower counts as being on the right, so 1 becomes -1 at x 0, and a scale of 2
    // stays as it is on either count.
    const struct
    {
        float playerX, scaleBefore;
        Vector3 scaleAfter;
    } cases[] = {
        {0.0f, 1.0f, Vector3(-1.0f, 1.0f, 0.0f)},
        {5.0f, 1.0f, Vector3(-1.0f, 1.0f, 0.0f)},
        {-5.0f, -1.0f, Vector3(1.0f, 1.0f, 0.0f)},
        {-5.0f, 1.0f, Vector3(1.0f, 1.0f, 1.0f)},
        {5.0f, -1.0f, Vector3(-1.0f, 1.0f, 1.0f)},
        {5.0f, 2.0f, Vector3(2.0f, 1.0f, 1.0f)},
    };
    ForEachCase(cases, [&](const auto& c) {
        // Without a base speed no walk shifts the thrower off x 0, which keeps the level case
        // level.
        Ref<PacingThrower> pacer = NewPacer(c.playerX, [](PacingThrower& t) { t.baseSpeed = 0.0f; });
        SetScaleX(pacer, c.scaleBefore);
        pacer->Update();
        EXPECT_EQ(pacer->get_transform()->get_localScale(), c.scaleAfter) << c.playerX << " " << c.scaleBefore;
    });
}

// The horizontal speed is the distance divided by the throw time, limited to 100, with its sign
// taken from the facing. The upward speed is the same 60 in each case.
TEST_F(PacingThrowerTest, TheThrowLeavesAboveAndIsClampedNeverNaN)
{
    // 50 away with a time of 2 gives 25, and 500 away gives 250, cut to 100. With a time of 0, a
    // distance of 40 divides to infinity and is cut to 100 as well, but a distance of 0 would be 0
    // / 0, which is NaN, and has to come out as 0.
    const struct
    {
        const char* name;
        float playerX, scaleX, throwTime;
        float vx;
    } cases[] = {
        {"facing -x throws toward -x", -50.0f, 1.0f, 2.0f, -25.0f},
        {"facing +x throws toward +x", 50.0f, -1.0f, 2.0f, 25.0f},
        {"500 away with a time of 2 is clamped", -500.0f, 1.0f, 2.0f, -100.0f},
        {"the clamp holds for +x too", 500.0f, -1.0f, 2.0f, 100.0f},
        {"a time of 0 throws at the bound", 40.0f, -1.0f, 0.0f, 100.0f},
        {"a time of 0 level with the player throws straight up", 0.0f, -1.0f, 0.0f, 0.0f},
        {"level with a time of 2 too", 0.0f, 1.0f, 2.0f, 0.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<TolvaEngine::AudioClip> clip = NewClip();
        // A live body to copy, so that its copies' bodies report their speed.
        Ref<TolvaEngine::GameObject> rock = NewBody("Rock");
        rock->SetActive(true);
        Ref<PacingThrower> pacer = NewPacer(c.playerX, [&](PacingThrower& t) {
            t.projectilePrefab = rock;
            t.throwTime = c.throwTime;
            t.throwClip = clip;
        });
        // ThrowAtPlayer is called without an Update before it, so the scale set here is the facing
        // it uses.
        SetScaleX(pacer, c.scaleX);
        pacer->get_transform()->set_position(Vector3(0.0f, 3.0f, 5.0f));
        pacer->ThrowAtPlayer();
        std::vector<Ref<TolvaEngine::GameObject>> made = CloneObjects("Rock");
        ASSERT_EQ(made.size(), 1u);
        // The projectile starts 20 above the thrower, 3 + 20 = 23, and at depth 0 rather than the
        // thrower's 5.
        EXPECT_EQ(made[0]->get_transform()->get_position(), Vector3(0.0f, 23.0f, 0.0f));
        const Vector2 v = made[0]->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
        EXPECT_FALSE(std::isnan(v.x));
        EXPECT_EQ(v.x, c.vx);
        EXPECT_EQ(v.y, 60.0f);
        EXPECT_EQ(VolumesOf(clip), std::vector<float>{0.5f});
    });
    EXPECT_EQ(PacingThrower::ThrowSpeed(1.0f, 0.0f, 0.0f, 100), 0.0f);
    // Even a tiny distance over a time of 0 reaches the bound; only a distance of exactly 0 gives
    // no speed. A scale of 1 faces -x, hence the minus.
    EXPECT_EQ(PacingThrower::ThrowSpeed(1.0f, 1e-6f, 0.0f, 100), -100.0f);
}

// Pins the order of the steps by what is already done when the exception comes: the walk precedes
// the use of the player, and the copy is made before the player or its body is needed.
TEST_F(PacingThrowerTest, WithoutAPlayerOrWithBodilessCopiesItFailsAtTheStepThatNeedsThem)
{
    // Without a player the pace step fails after it walked; so do the direction and the throw.
    Ref<TolvaEngine::GameObject> stone = NewBody("Stone");
    stone->SetActive(true);
    Ref<PacingThrower> pacer = NewPacer(100.0f, [&](PacingThrower& t) { t.projectilePrefab = stone; });
    pacer->player = nullptr;
    pacer->speed = 10.0f;
    EXPECT_EQ(EngineTests::Catch([&] { pacer->Update(); }).className, "System.NullReferenceException");
    EXPECT_GT(Position(pacer).x, 0.0f) << "the walk came first";
    EXPECT_EQ(EngineTests::Catch([&] { pacer->DecideDirection(); }).className, "System.NullReferenceException");
    EXPECT_EQ(EngineTests::Catch([&] { pacer->ThrowAtPlayer(); }).className, "System.NullReferenceException");
    EXPECT_EQ(Clones("Stone"), 1) << "the throw failed after the projectile appeared";
    // Copies without a body fail after they appeared.
    Ref<TolvaEngine::GameObject> clod = NewTarget("Clod", Vector3(300.0f, 0.0f, 0.0f))->get_gameObject();
    // This thrower has its player, so the copy's missing body is all that can fail in the two
    // calls below.
    Ref<PacingThrower> bare = NewPacer(100.0f, [&](PacingThrower& t) {
        t.projectilePrefab = clod;
        t.splitPrefab = clod;
    });
    EXPECT_EQ(EngineTests::Catch([&] { bare->ThrowAtPlayer(); }).className, "System.NullReferenceException");
    EXPECT_EQ(Clones("Clod"), 1);
    EXPECT_EQ(EngineTests::Catch([&] { bare->SplitUp(); }).className, "System.NullReferenceException");
    // One copy is left from the throw and one from the split; a split that ran to its end would
    // have made the count 3.
    EXPECT_EQ(Clones("Clod"), 2) << "the first split copy failed; the second never came";
}

TEST_F(PacingThrowerTest, SplitAndHalt)
{
    Ref<TolvaEngine::GameObject> piece = NewBody("Piece");
    piece->SetActive(true);
    Ref<TolvaEngine::GameObject> attached = NewGameObject("Attached");
    attached->get_transform()->set_position(Vector3(4.0f, 30.0f, 2.0f));
    Ref<PacingThrower> pacer = NewPacer(100.0f, [&](PacingThrower& t) {
        t.splitPrefab = piece;
        t.attachedObject = attached;
        t.body = t.GetComponent<TolvaEngine::Rigidbody2D>();
    });
    // The depth of 4 lets the check below show that the pieces are put at depth 0 instead of
    // inheriting it.
    pacer->get_transform()->set_position(Vector3(2.0f, 3.0f, 4.0f));
    pacer->SplitUp();
    std::vector<Ref<TolvaEngine::GameObject>> made = CloneObjects("Piece");
    ASSERT_EQ(made.size(), 2u);
    std::vector<float> speeds;
    for (const Ref<TolvaEngine::GameObject>& m : made)
    {
        EXPECT_EQ(m->get_transform()->get_position(), Vector3(2.0f, 3.0f, 0.0f));
        const Vector2 v = m->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
        EXPECT_EQ(v.y, 80.0f);
        speeds.push_back(v.x);
    }
    // Sorted so that the check doesn't depend on the order in which CloneObjects returns the
    // pieces.
    std::sort(speeds.begin(), speeds.end());
    EXPECT_EQ(speeds, (std::vector<float>{-20.0f, 20.0f}));

    // A gravity other than 0 is needed first, or the halt's change to 0 couldn't be seen.
    pacer->body->set_gravityScale(2.0f);
    // Its health's defeat message halts and lowers.
    EXPECT_EQ(CallMessage(pacer.Get(), "OnDefeated"), "");
    EXPECT_TRUE(pacer->stopped);
    EXPECT_EQ(pacer->body->get_gravityScale(), 0.0f);
    // Lowered by 10, from 30 to 20, with x and depth kept.
    EXPECT_EQ(attached->get_transform()->get_position(), Vector3(4.0f, 20.0f, 0.0f));
    // A speed is given after the halt, so it is the stopped flag and not a speed of 0 that holds
    // the thrower at x 2.
    pacer->speed = 10.0f;
    pacer->Update();
    EXPECT_EQ(Position(pacer).x, 2.0f);
}
} // namespace GameTests
