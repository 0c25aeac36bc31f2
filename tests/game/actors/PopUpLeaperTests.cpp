// The pop-up leaper on scenes built in this process: the waking window in front of it, the
// rise and the leap with its aimed projectile, landings, wall bounces and wall turns (a
// collision without contacts is ignored), walking after the player and the shots.
#include "EnemyTestWorld.h"

#include <cmath>

#include "game/actors/PopUpLeaper.h"
#include "game/actors/Projectile.h"
#include "objects/managers/TagManager.h"

namespace GameTests
{
namespace
{
using Game::PopUpLeaper;

// The tests hand these four names to StatesOf and compare the answer with the states expected, in
// play order, as in LeaperRise followed by LeaperLeap.
const std::vector<const char*> kLeaperStates = {"LeaperAction", "LeaperRise", "LeaperLeap", "LeaperLand"};
constexpr int32_t kLeaperPickupLayer = 12;
// A woken leaper is expected on layer 12 and a leaping one on 13, so the two numbers must stay
// distinct for the tests to tell the phases apart.
constexpr int32_t kLeaperLeapingLayer = 13;

// Fixture that keeps the player and the three clips of the latest leaper. NewLeaper replaces them
// on each call, so m_Wake, m_Attack and m_Land count only the sounds of the leaper built last.
class PopUpLeaperTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        GetTagManager()->RegisterLayer(kLeaperLeapingLayer, "Leaping");
    }

    // A seen, dormant leaper at the origin with the player at the position, its projectiles
    // carrying a Projectile.
    Ref<PopUpLeaper> NewLeaper(Vector3 player, float scaleX, const std::function<void(PopUpLeaper&)>& setUp = {})
    {
        // Kept in a member so that MovePlayer can shift the player after the leaper has woken.
        m_Player = NewPlayer(player, Vector2(1.0f, 1.0f));
        Ref<TolvaEngine::GameObject> left = NewPrefab("LeftShot");
        left->AddComponent<Game::Projectile>();
        Ref<TolvaEngine::GameObject> right = NewPrefab("RightShot");
        right->AddComponent<Game::Projectile>();
        m_Wake = NewClip();
        m_Attack = NewClip();
        m_Land = NewClip();
        Ref<PopUpLeaper> leaper = NewEnemy<PopUpLeaper>("Leaper", Vector3(0.0f, 0.0f, 0.0f), [&](PopUpLeaper& l) {
            l.leftProjectile = left;
            l.rightProjectile = right;
            l.effectPrefab = NewPrefab("Puff");
            l.wakeSound = m_Wake;
            l.attackSound = m_Attack;
            l.landSound = m_Land;
            // Runs after the defaults are assigned, so a test can replace any of them or add parts
            // such as shotPrefab.
            if (setUp)
                setUp(l);
        });
        // The sign of the x scale is the facing: positive looks toward -x, negative toward +x, and
        // 0 behaves like a negative scale wherever a window, side or turn is chosen.
        SetScaleX(leaper, scaleX);
        leaper->Start();
        // An unseen leaper neither looks for the player nor shoots, so without this call the wake
        // and shot tests would see nothing happen.
        leaper->OnBecameVisible();
        return leaper;
    }
    void MovePlayer(Vector3 to) { m_Player->get_transform()->set_position(to); }

    Ref<TolvaEngine::BoxCollider2D> m_Player;
    Ref<TolvaEngine::AudioClip> m_Wake, m_Attack, m_Land;
};
} // namespace

TEST_F(PopUpLeaperTest, ItWakesOnlyForAPlayerInTheWindowInFront)
{
    // The window depends on the facing. Toward -x it takes in distances 20 and 60 but not 19 or
    // 60.5; toward +x it takes in 30 but not 29. Vertically only the lower side is bounded: 10
    // below still wakes, 10.5 below does not, and 200 above does.
    const struct
    {
        const char* name;
        float scaleX;
        Vector3 player;
        bool wakes;
    } cases[] = {
        {"facing -x, 20 to the left", 1.0f, Vector3(-20.0f, 0.0f, 0.0f), true},
        {"facing -x, 19 to the left", 1.0f, Vector3(-19.0f, 0.0f, 0.0f), false},
        {"facing -x, at the far edge", 1.0f, Vector3(-60.0f, 0.0f, 0.0f), true},
        {"facing -x, beyond it", 1.0f, Vector3(-60.5f, 0.0f, 0.0f), false},
        {"facing -x, behind it", 1.0f, Vector3(30.0f, 0.0f, 0.0f), false},
        {"facing +x, 30 to the right", -1.0f, Vector3(30.0f, 0.0f, 0.0f), true},
        {"facing +x, 29 to the right", -1.0f, Vector3(29.0f, 0.0f, 0.0f), false},
        {"facing +x, 20 to the left", -1.0f, Vector3(-20.0f, 0.0f, 0.0f), false},
        {"exactly 10 below wakes", 1.0f, Vector3(-30.0f, -10.0f, 0.0f), true},
        {"more than 10 below never does", 1.0f, Vector3(-30.0f, -10.5f, 0.0f), false},
        {"far above still wakes", 1.0f, Vector3(-30.0f, 200.0f, 0.0f), true},
        {"scale 0 takes the +x window", 0.0f, Vector3(30.0f, 0.0f, 0.0f), true},
        {"scale 0 does not look left", 0.0f, Vector3(-20.0f, 0.0f, 0.0f), false},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<PopUpLeaper> leaper = NewLeaper(c.player, c.scaleX);
        leaper->Update();
        // Waking and the start of the rise happen in the same Update, so the two flags must flip
        // together.
        EXPECT_EQ(!leaper->dormant, c.wakes);
        EXPECT_EQ(leaper->rising, c.wakes);
        // Until it wakes the leaper has neither the enemy tag nor the enemy layer; both arrive
        // with the wake.
        EXPECT_EQ(Text(leaper->get_gameObject()->get_tag()), c.wakes ? "Enemy" : "Untagged");
        EXPECT_EQ(leaper->get_gameObject()->get_layer(), c.wakes ? kLeaperPickupLayer : 0);
        EXPECT_EQ(StatesOf(leaper, kLeaperStates), c.wakes ? std::vector<std::string>{"LeaperRise"} : std::vector<std::string>{});
        EXPECT_EQ(Clones("Puff"), c.wakes ? 1 : 0);
        EXPECT_EQ(VolumesOf(m_Wake), c.wakes ? std::vector<float>{0.5f} : std::vector<float>{});
        // The rise is driven by the script, so the body is kinematic until the leap hands it back
        // to physics.
        EXPECT_EQ(leaper->body->get_isKinematic(), c.wakes);
    });
    // Out of view it does not look.
    Ref<PopUpLeaper> unseen = NewLeaper(Vector3(-30.0f, 0.0f, 0.0f), 1.0f);
    // The player stands 30 to the left, inside the window, so only the lost visibility can keep
    // the leaper dormant.
    unseen->OnBecameInvisible();
    unseen->Update();
    EXPECT_TRUE(unseen->dormant);
}

TEST_F(PopUpLeaperTest, AMissingPartFailsTheFrameAtTheStepThatNeedsIt)
{
    // Without a target the watch fails and the leaper stays hidden.
    Ref<PopUpLeaper> blind = NewLeaper(Vector3(-40.0f, 0.0f, 0.0f), 1.0f);
    blind->target = nullptr;
    // Catch yields the class name of the exception raised, and an empty name when there was none.
    // No puff afterwards shows that the target is read before the wake effect is made.
    EXPECT_EQ(EngineTests::Catch([&] { blind->Update(); }).className, "System.NullReferenceException");
    EXPECT_TRUE(blind->dormant);
    EXPECT_EQ(Clones("Puff"), 0);
    // Without a body the wake fails after its effect and sound: it stays hidden, keeps its
    // scene tag and tries again the next frame.
    Ref<PopUpLeaper> stuck = NewLeaper(Vector3(-40.0f, 0.0f, 0.0f), 1.0f);
    stuck->body = nullptr;
    const std::string tag = Text(stuck->get_gameObject()->get_tag());
    // Two frames show that the failed wake is repeated: the puffs and wake sounds add up to 1 and
    // then 2, because both are made before the body is needed.
    for (int frame = 1; frame <= 2; ++frame)
    {
        EXPECT_EQ(EngineTests::Catch([&] { stuck->Update(); }).className, "System.NullReferenceException") << "frame " << frame;
        EXPECT_EQ(Clones("Puff"), frame);
        EXPECT_EQ(VolumesOf(m_Wake).size(), size_t(frame));
    }
    // The flags and the tag are set after the step that uses the body, so a failed wake leaves
    // them as they were.
    EXPECT_TRUE(stuck->dormant);
    EXPECT_FALSE(stuck->rising);
    EXPECT_EQ(Text(stuck->get_gameObject()->get_tag()), tag);
}

TEST_F(PopUpLeaperTest, RisingItLeapsWhenThePlayerIsAsFarAboveAsBesideOrTooHigh)
{
    // There are two ways to leap: the player's vertical distance reaches the horizontal one, or
    // the leaper has risen past riseHeight. With dx 30, a dy of 30 leaps and 29.5 does not; a
    // height of 64 keeps the second rule out of those cases.
    const struct
    {
        const char* name;
        float scaleX;
        Vector3 playerWhileRising;
        float riseHeight;
        bool leaps;
    } cases[] = {
        {"|dx| = |dy| leaps at once", 1.0f, Vector3(-30.0f, 30.0f, 0.0f), 64.0f, true},
        {"|dx| just beyond |dy| rises on", 1.0f, Vector3(-30.0f, 29.5f, 0.0f), 64.0f, false},
        {"risen beyond its height", 1.0f, Vector3(-50.0f, 0.0f, 0.0f), 0.1f, true},
        {"facing +x", -1.0f, Vector3(30.0f, 30.0f, 0.0f), 64.0f, true},
        {"scale 0 throws the right-hand projectile", 0.0f, Vector3(30.0f, 30.0f, 0.0f), 64.0f, true},
    };
    ForEachCase(cases, [&](const auto& c) {
        // The player starts level with the leaper and 30 in front of it, inside the waking window
        // for both facings. It moves to the row's position only after the wake.
        Ref<PopUpLeaper> leaper = NewLeaper(Vector3(c.scaleX == 1.0f ? -30.0f : 30.0f, 0.0f, 0.0f), c.scaleX,
                                            [&](PopUpLeaper& l) { l.riseHeight = c.riseHeight; });
        leaper->Update();
        ASSERT_TRUE(leaper->rising);
        // The rise is measured after this frame's step.
        leaper->riseSpeed = c.riseHeight < 1.0f ? 10.0f : 0.0f;
        // The speed set above is 0 for the distance cases, which keeps the leaper's height fixed
        // so the comparison is exact. In the height case one frame rises 10 x 0.02 = 0.2, beyond
        // the allowed 0.1.
        MovePlayer(c.playerWhileRising);
        leaper->Update();
        EXPECT_EQ(leaper->leaping, c.leaps);
        EXPECT_EQ(leaper->rising, !c.leaps);
        if (!c.leaps)
        {
            EXPECT_EQ(CloneObjects("LeftShot").size() + CloneObjects("RightShot").size(), 0u);
            return;
        }
        // Read after the leap frame, since the leaper may have risen in it; the throwing point and
        // the aim are both worked out from this height.
        const Vector3 s = Position(leaper);
        const bool left = c.scaleX == 1.0f;
        std::vector<Ref<TolvaEngine::GameObject>> thrown = CloneObjects(left ? "LeftShot" : "RightShot");
        ASSERT_EQ(thrown.size(), 1u);
        EXPECT_EQ(CloneObjects(left ? "RightShot" : "LeftShot").size(), 0u);
        // The projectile leaves 12 above the origin and 12 out on the side the leaper faces.
        const Vector3 from(s.x + (left ? -12.0f : 12.0f), s.y + 12.0f, 0.0f);
        EXPECT_EQ(thrown[0]->get_transform()->get_position(), from);
        // The aim goes to a point 10 above the player's position. With the leaper at the origin
        // and the player at (-30, 30), it runs from (0, 12) to (-30, 40), which is (-30, 28) or
        // about (-0.731, 0.682) once normalized.
        const Vector2 aim = thrown[0]->GetComponent<Game::Projectile>()->direction;
        // Aimed from above the leaper's own origin, not from where the projectile leaves.
        const Vector2 want = (Vector2(c.playerWhileRising.x, c.playerWhileRising.y + 10.0f) - Vector2(s.x, s.y + 12.0f)).get_normalized();
        EXPECT_NEAR(aim.x, want.x, 1e-5f);
        EXPECT_NEAR(aim.y, want.y, 1e-5f);
        EXPECT_EQ(leaper->get_gameObject()->get_layer(), kLeaperLeapingLayer);
        EXPECT_EQ(StatesOf(leaper, kLeaperStates), (std::vector<std::string>{"LeaperRise", "LeaperLeap"}));
        // A kinematic body would not fall under gravity, so the leap has to switch this off for
        // the arc to come down.
        EXPECT_FALSE(leaper->body->get_isKinematic());
        // The horizontal speed is the x scale times 40, so a leaper facing -x jumps toward +x,
        // away from where it throws, and one with scale 0 goes straight up.
        EXPECT_EQ(leaper->body->get_velocity(), Vector2(c.scaleX * 40.0f, 40.0f));
        EXPECT_EQ(VolumesOf(m_Attack), std::vector<float>{0.5f});
        // Leaping it decides nothing.
        const Vector3 before = Position(leaper);
        // The position stays put because no physics step runs here; it shows that Update itself
        // adds no movement during a leap.
        leaper->Update();
        EXPECT_EQ(Position(leaper), before);
    });
}

TEST_F(PopUpLeaperTest, LeapingItLandsFromAboveAndBouncesOffWalls)
{
    // The tag is checked first: a Platform 20 below does nothing. For Ground on layer 8 the leaper
    // must be more than 7 above the other's origin to land, so 7.01 lands and 7 bounces. On layer
    // 9 it lands even at equal height.
    const struct
    {
        const char* name;
        float groundY;
        int32_t layer;
        const char* tag;
        float scaleX;
        const char* outcome; // "land", "bounce" or "none"
        Vector3 effectAt;
        float effectAngle;
    } cases[] = {
        {"7.01 above the other's origin lands", -7.01f, 8, "Ground", 1.0f, "land", Vector3(0.0f, 0.0f, 0.0f), 0.0f},
        {"exactly 7 above is a side hit", -7.0f, 8, "Ground", 1.0f, "bounce", Vector3(6.0f, 8.0f, 0.0f), 90.0f},
        {"a side hit facing +x", -7.0f, 8, "Ground", -1.0f, "bounce", Vector3(-6.0f, 8.0f, 0.0f), -90.0f},
        {"scale 0 bounces like +x", 0.0f, 8, "Ground", 0.0f, "bounce", Vector3(-6.0f, 8.0f, 0.0f), -90.0f},
        {"layer 9 always lands", 0.0f, 9, "Ground", 1.0f, "land", Vector3(0.0f, 0.0f, 0.0f), 0.0f},
        {"other tags are no ground", -20.0f, 8, "Platform", 1.0f, "none", Vector3(), 0.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<PopUpLeaper> leaper = NewLeaper(Vector3(-300.0f, 0.0f, 0.0f), c.scaleX);
        // The phase is set by hand, so the collision handler is tested without a wake, rise and
        // leap before it.
        leaper->leaping = true;
        leaper->dormant = false;
        leaper->body->set_velocity(Vector2(40.0f, -15.0f));
        Ref<TolvaEngine::BoxCollider2D> ground = NewBox("Floor", c.layer, Vector3(50.0f, c.groundY, 0.0f), Vector2(2.0f, 2.0f));
        ground->get_gameObject()->set_tag(Str(c.tag));
        // The normal is (0, 1) in each row, even for the side hits, so the outcome comes from the
        // height, layer and tag, not from the contact.
        leaper->OnCollisionEnter2D(CollisionWith(ground, {Vector2(0.0f, 1.0f)}));
        const std::string outcome(c.outcome);
        EXPECT_EQ(leaper->walking, outcome == "land");
        // A bounce leaves the leaper in its leap, so it can still land later; only a landing
        // changes leaping to walking.
        EXPECT_EQ(leaper->leaping, outcome != "land");
        EXPECT_EQ(StatesOf(leaper, kLeaperStates), outcome == "land" ? std::vector<std::string>{"LeaperLand"} : std::vector<std::string>{});
        EXPECT_EQ(VolumesOf(m_Land).size(), outcome == "land" ? 1u : 0u);
        const Vector2 v = leaper->body->get_velocity();
        // The speed after a bounce follows the facing, not the incoming velocity. From 40, scale 1
        // gives -20, while scales -1 and 0 give +20, the same direction at half the speed. The
        // vertical speed is kept.
        EXPECT_EQ(v.x, outcome == "bounce" ? (c.scaleX > 0.0f ? -20.0f : 20.0f) : 40.0f);
        EXPECT_EQ(v.y, -15.0f);
        std::vector<Ref<TolvaEngine::GameObject>> puffs = CloneObjects("Puff");
        ASSERT_EQ(puffs.size(), outcome == "none" ? 0u : 1u);
        if (!puffs.empty())
        {
            EXPECT_EQ(puffs[0]->get_transform()->get_position(), c.effectAt);
            // Euler angles are read back in the range 0 to 360, so the expected -90 becomes 270
            // while 90 stays 90.
            EXPECT_NEAR(puffs[0]->get_transform()->get_eulerAngles().z, std::fmod(c.effectAngle + 360.0f, 360.0f), 1e-3f);
        }
    });
}

TEST_F(PopUpLeaperTest, OnTheGroundAWallTurnsItAndAContactlessCollisionIsIgnored)
{
    // The first contact's normal decides: an x of 1 turns the leaper, an x of 0 does not, even
    // when a second contact has a wall's normal. Its y is logged before its x. A turn also leaves
    // the scale's z at 0, which is why only the first row expects that.
    const struct
    {
        const char* name;
        std::vector<Vector2> normals;
        Vector3 scaleAfter;
        std::vector<std::string> logged;
    } cases[] = {
        {"a wall turns it", {Vector2(1.0f, 0.5f)}, Vector3(-1.0f, 1.0f, 0.0f), {"0.5", "Contact normal x: 1"}},
        {"flat ground logs and goes on", {Vector2(0.0f, 1.0f)}, Vector3(1.0f, 1.0f, 1.0f), {"1", "Contact normal x: 0"}},
        {"only the first contact counts", {Vector2(0.0f, 1.0f), Vector2(1.0f, 0.0f)}, Vector3(1.0f, 1.0f, 1.0f), {"1", "Contact normal x: 0"}},
        {"no contact is ignored", {}, Vector3(1.0f, 1.0f, 1.0f), {}},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<PopUpLeaper> leaper = NewLeaper(Vector3(-300.0f, 0.0f, 0.0f), 1.0f);
        leaper->walking = true;
        leaper->dormant = false;
        Ref<TolvaEngine::BoxCollider2D> ground = NewGround(Vector3(50.0f, 0.0f, 0.0f), Vector2(2.0f, 2.0f));
        // With an empty contact list there is no first element to read, so the handler has to
        // return before it logs or turns.
        EXPECT_EQ(EngineTests::Catch([&] { leaper->OnCollisionEnter2D(CollisionWith(ground, c.normals)); }).className, "");
        EXPECT_EQ(leaper->get_transform()->get_localScale(), c.scaleAfter);
        EXPECT_EQ(Logged(3), c.logged);
    });
}

TEST_F(PopUpLeaperTest, WalkingItTurnsAfterThePlayerAndRisesAgain)
{
    // At 0.02 s a frame, the interval of 0.05 s is passed on the third Update, at 0.06 s, which
    // makes the start of the action state predictable.
    Ref<PopUpLeaper> leaper = NewLeaper(Vector3(-100.0f, 0.0f, 0.0f), 1.0f, [](PopUpLeaper& l) {
        l.walkSpeed = 10.0f;
        l.actionInterval = 0.05f;
    });
    leaper->dormant = false;
    leaper->walking = true;
    leaper->Update();
    // One frame at speed 10 covers 10 x 0.02 = 0.2, toward -x because the scale is positive.
    EXPECT_NEAR(Position(leaper).x, -0.2f, 1e-6f);
    EXPECT_FALSE(leaper->IsInvoking(Str("FacePlayerAndRise"))) << "the player is in front";
    leaper->Update();
    leaper->Update();
    // The action state was played on the third frame; walking in it goes at half speed.
    EXPECT_EQ(StatesOf(leaper, kLeaperStates), std::vector<std::string>{"LeaperAction"});
    leaper->Update();
    // Three full frames reach -0.6, and the fourth adds only 10 x 0.5 x 0.02 = 0.1.
    EXPECT_NEAR(Position(leaper).x, -0.7f, 1e-5f);
    EXPECT_EQ(leaper->speedFactor, 0.5f);

    // With the player behind, a turn is invoked once, 0.3 s later.
    MovePlayer(Vector3(100.0f, 0.0f, 0.0f));
    leaper->Update();
    EXPECT_TRUE(leaper->IsInvoking(Str("FacePlayerAndRise")));
    // Stops short of the 0.3 s delay, so the scale must still be unchanged; the next 0.04 s
    // carries the clock past it and the turn takes place.
    RunUntil(TestTime::Now() + 0.28f);
    EXPECT_EQ(ScaleXOf(leaper), 1.0f);
    RunUntil(TestTime::Now() + 0.04f);
    EXPECT_EQ(leaper->get_transform()->get_localScale(), Vector3(-1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(leaper->rising) << "a walking leaper rises again";
    EXPECT_FALSE(leaper->walking);

    // Scale 0 turns like a negative scale.
    const struct
    {
        // Behind means +x for scale 1 and -x for scales -1 and 0. Each scale is tried with the
        // player 5 away on both sides.
        float scaleX, playerX;
        bool turns;
    } behind[] = {{1.0f, 5.0f, true}, {1.0f, -5.0f, false}, {-1.0f, -5.0f, true}, {-1.0f, 5.0f, false}, {0.0f, -5.0f, true}, {0.0f, 5.0f, false}};
    for (const auto& b : behind)
    {
        MovePlayer(Vector3(b.playerX, 0.0f, 0.0f));
        leaper->get_transform()->set_localScale(Vector3(b.scaleX, 1.0f, 1.0f));
        // Put back at the origin because the leaper has walked by now, and the player's x of 5 or
        // -5 is meant relative to it.
        leaper->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
        leaper->TurnIfBehind();
        // The scale was reset with z 1 and a turn writes z 0, so z tells whether it turned even
        // where the x scale starts at 0.
        EXPECT_EQ(leaper->get_transform()->get_localScale().z, b.turns ? 0.0f : 1.0f) << b.scaleX << " " << b.playerX;
    }
}

TEST_F(PopUpLeaperTest, ShotsSoundsAndFreeze)
{
    // Facing -x, the shot keeps its prefab's x scale of 3. For the other facings the scale is set
    // to -1, not mirrored to -3.
    const struct
    {
        float scaleX;
        Vector3 at;
        float shotScaleX;
    } cases[] = {{1.0f, Vector3(2.0f, 17.0f, 0.0f), 3.0f}, {-1.0f, Vector3(18.0f, 17.0f, 0.0f), -1.0f}, {0.0f, Vector3(18.0f, 17.0f, 0.0f), -1.0f}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<TolvaEngine::GameObject> shot = NewPrefab("Spit");
        shot->get_transform()->set_localScale(Vector3(3.0f, 1.0f, 1.0f));
        Ref<PopUpLeaper> leaper = NewLeaper(Vector3(-300.0f, 0.0f, 0.0f), c.scaleX, [&](PopUpLeaper& l) { l.shotPrefab = shot; });
        // Moved off the origin so that the offsets show: the shot starts 14 above, 3 + 14 = 17,
        // and 8 to the side faced, 10 - 8 = 2 or 10 + 8 = 18.
        leaper->get_transform()->set_position(Vector3(10.0f, 3.0f, 0.0f));
        leaper->FireShot();
        std::vector<Ref<TolvaEngine::GameObject>> made = CloneObjects("Spit");
        ASSERT_EQ(made.size(), 1u) << c.scaleX;
        EXPECT_EQ(made[0]->get_transform()->get_position(), c.at) << c.scaleX;
        EXPECT_EQ(made[0]->get_transform()->get_localScale().x, c.shotScaleX) << c.scaleX;
        EXPECT_EQ(VolumesOf(m_Attack), std::vector<float>{0.5f}) << c.scaleX;
        leaper->OnBecameInvisible();
        leaper->FireShot();
        // The count stays at one because a leaper out of view fires nothing.
        EXPECT_EQ(CloneObjects("Spit").size(), 1u) << c.scaleX;
    });
    Ref<TolvaEngine::AudioClip> first = NewClip();
    Ref<PopUpLeaper> leaper = NewLeaper(Vector3(-30.0f, 0.0f, 0.0f), 1.0f, [&](PopUpLeaper& l) { l.firstEventSound = first; });
    leaper->PlayFirstEventSound();
    leaper->OnBecameInvisible();
    leaper->PlayFirstEventSound();
    // Two calls but one volume: the second came while the leaper was out of view and made no
    // sound.
    EXPECT_EQ(VolumesOf(first), std::vector<float>{0.5f});
    // Visible again, with the player 30 in front, the leaper would wake on its next Update. This
    // leaves the freeze as the only reason for it to stay dormant below.
    leaper->OnBecameVisible();
    // A moving body is needed to show that Freeze clears the velocity.
    leaper->body->set_velocity(Vector2(3.0f, 4.0f));
    leaper->Freeze();
    EXPECT_EQ(leaper->body->get_velocity(), Vector2(0.0f, 0.0f));
    EXPECT_EQ(leaper->body->get_gravityScale(), 0.0f);
    EXPECT_TRUE(leaper->body->get_isKinematic());
    leaper->Update();
    EXPECT_TRUE(leaper->dormant) << "frozen, it no longer wakes";
}
} // namespace GameTests
