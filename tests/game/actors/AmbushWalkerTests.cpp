// The ambush walker on scenes built in this process: the watch to both sides at its height, the
// wake with its cover and alert, the walk that gains speed a step a frame, and its turns.
#include "EnemyTestWorld.h"

#include "game/actors/AmbushWalker.h"
#include "input/InputTestNatives.h"

namespace GameTests
{
namespace
{
using Game::AmbushWalker;

// Fixture that hands each test a fully wired walker whose fields the test can still change before
// its first Update. The tests then drive Update by hand, one call per frame, and read back speed,
// position, scale and clones.
class AmbushWalkerTest : public EnemyTest
{
protected:
    // A walker at the origin with scale x 2, its turn probe at (-12, 0).
    Ref<AmbushWalker> NewWalker(const std::function<void(AmbushWalker&)>& setUp = {})
    {
        // The probe is an object of its own, not parented to the walker here, so its place does
        // not depend on the walker's scale or on a flip.
        Ref<TolvaEngine::Transform> probe = NewTarget("TurnProbe", Vector3(-12.0f, 0.0f, 0.0f));
        m_Cover = NewBody("Cover");
        m_Cover->SetActive(true);
        Ref<AmbushWalker> walker = NewEnemy<AmbushWalker>("Walker", Vector3(0.0f, 0.0f, 0.0f), [&](AmbushWalker& w) {
            w.get_transform()->set_localScale(Vector3(2.0f, 1.0f, 1.0f));
            w.turnProbe = probe;
            w.body = w.GetComponent<TolvaEngine::Rigidbody2D>();
            w.coverPrefab = m_Cover;
            w.alertPrefab = NewPrefab("Alert");
            w.wakeSound = NewClip();
            // Runs after the defaults are filled in, so a test can override any of them, such as a
            // null turnProbe or a scale x of 0.
            if (setUp)
                setUp(w);
        });
        return walker;
    }
    // Replaced by each NewWalker call, so a walker built in a loop gets a cover source of its own.
    Ref<TolvaEngine::GameObject> m_Cover;
};
} // namespace

// The gain is added whole each frame while the speed is below maxSpeed, and the result is not
// clamped. With top 10 and step 3, 9 is still below 10, so the speed goes to 12 and stays there;
// with top 9 it stops at exactly 9.
TEST_F(AmbushWalkerTest, SpeedGrowsAStepAFrameAndMayPassTheTopByLessThanAStep)
{
    const struct
    {
        float maxSpeed, acceleration, frameTime;
        // The speed expected after each Update; the length of the list also sets how many frames
        // the case runs.
        std::vector<float> speeds;
    } cases[] = {
        {10.0f, 3.0f, 0.02f, {3.0f, 6.0f, 9.0f, 12.0f, 12.0f}},
        {9.0f, 3.0f, 0.02f, {3.0f, 6.0f, 9.0f, 9.0f, 9.0f}},
        {0.0f, 1.0f, 0.02f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        // Frames with no time in them (the game paused) gain no speed.
        {10.0f, 3.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = c.frameTime;
        Ref<AmbushWalker> walker = NewWalker([&](AmbushWalker& w) {
            w.maxSpeed = c.maxSpeed;
            w.acceleration = c.acceleration;
        });
        for (size_t frame = 0; frame < c.speeds.size(); ++frame)
        {
            // Taken anew each frame, so the check below measures one step only: at speed 12 and
            // frame time 0.02 that is 0.24.
            const float x = Position(walker).x;
            walker->Update();
            // Exact comparison works because small whole numbers have exact float values; the move
            // below needs a tolerance since 0.02 has none.
            EXPECT_EQ(walker->speed, c.speeds[frame]) << c.maxSpeed << " frame " << frame;
            // A positive scale x walks toward -x, the step scaled by the frame time.
            EXPECT_NEAR(Position(walker).x - x, -c.speeds[frame] * c.frameTime, 1e-5f) << c.maxSpeed << " frame " << frame;
        }
    });
}

TEST_F(AmbushWalkerTest, TheWatchWakesItTowardThePlayerItSees)
{
    // Rays from 20 to each side at height 5, 60 long: they reach x -80 and 80.
    const struct
    {
        const char* name;
        // Each entry becomes one player box. The two-sided case lists the right one first, so the
        // left does not win merely by being created first.
        std::vector<float> playerXs;
        bool onPlayerLayer;
        bool waitForGround;
        int wakes;  // 0 none, -1 toward the left, 1 toward the right
    } cases[] = {
        {"a player on the left", {-50.0f}, true, false, -1},
        {"a player on the right", {50.0f}, true, false, 1},
        {"players on both sides: the left wins", {60.0f, -60.0f}, true, false, -1},
        {"face beyond reach on the left", {-84.0f}, true, false, 0},
        {"face within reach on the left", {-76.0f}, true, false, -1},
        {"face beyond reach on the right", {84.0f}, true, false, 0},
        {"a player-tagged box off the player layer", {-50.0f}, false, false, 0},
        {"waiting for the ground, it does not watch", {-50.0f}, true, true, 0},
    };
    ForEachCase(cases, [&](const auto& c) {
        OneShots().clear();
        for (float x : c.playerXs)
        {
            // The box is 4 wide, so its near face lies 2 closer than its centre: at -84 the face
            // is at -82, past the reach of -80, while at -76 it is at -74 and is hit. At 16 tall
            // it spans y -8 to 8 and so crosses the ray height of 5.
            Ref<TolvaEngine::BoxCollider2D> box = NewBox("Player", c.onPlayerLayer ? kPlayerLayer : kGroundLayer, Vector3(x, 0.0f, 0.0f),
                                                         Vector2(4.0f, 16.0f));
            // The tag is the same in every case, so the off-layer case shows that the layer alone
            // can keep a box from being seen.
            box->get_gameObject()->set_tag(Str("Player"));
        }
        Ref<AmbushWalker> walker = NewWalker([&](AmbushWalker& w) {
            w.hiding = true;
            w.waitForGround = c.waitForGround;
            w.maxSpeed = 10.0f;
        });
        // One Update does the whole wake: it clears hiding, clones cover and alert, changes the
        // tag, plays the sound and turns the walker, but takes no step yet.
        walker->Update();
        EXPECT_EQ(walker->hiding, c.wakes == 0);
        EXPECT_EQ(Clones("Alert"), c.wakes == 0 ? 0 : 1);
        EXPECT_EQ(Clones("Cover"), c.wakes == 0 ? 0 : 1);
        EXPECT_EQ(Text(walker->get_gameObject()->get_tag()), c.wakes == 0 ? "Untagged" : "Enemy");
        EXPECT_EQ(VolumesOf(walker->wakeSound), c.wakes == 0 ? std::vector<float>{} : std::vector<float>{1.0f});
        EXPECT_EQ(Position(walker).x, 0.0f) << "the watch moves nothing";
        if (c.wakes != 0)
        {
            // Facing the player; the cover flies up and away from it.
            EXPECT_EQ(ScaleXOf(walker), c.wakes < 0 ? 2.0f : -2.0f);
            ASSERT_NE(walker->cover, nullptr);
            EXPECT_EQ(walker->cover->get_transform()->get_localScale().x, c.wakes < 0 ? 1.0f : -1.0f);
            const Vector2 v = walker->cover->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
            // The cover's sideways speed is opposite to the player's side: a player on the left
            // sends it toward +x at 20.
            EXPECT_EQ(v.x, c.wakes < 0 ? 20.0f : -20.0f);
            EXPECT_EQ(v.y, 40.0f);
            // Awake, the next frame walks toward the player.
            walker->Update();
            // The first walking frame raises the speed from 0 to 1, and 1 times the frame time of
            // 0.02 gives the step.
            EXPECT_NEAR(Position(walker).x, c.wakes < 0 ? -0.02f : 0.02f, 1e-6f);
        }
    });
}

TEST_F(AmbushWalkerTest, TheTurnProbeFlipsItAtMostOnceAFrame)
{
    const struct
    {
        const char* name;
        float scaleX;
        std::vector<const char*> tags;
        float scaleAfter;
    } cases[] = {
        {"no obstacle", 2.0f, {}, 2.0f},
        {"ground", 2.0f, {"Ground"}, -2.0f},
        {"a platform", 2.0f, {"Platform"}, -2.0f},
        {"two grounds flip once", 2.0f, {"Ground", "Ground"}, -2.0f},
        {"ground and a platform flip once", 2.0f, {"Ground", "Platform"}, -2.0f},
        {"another enemy is no obstacle", 2.0f, {"Foe"}, 2.0f},
        {"scale 0 never flips", 0.0f, {"Ground"}, 0.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        // Each obstacle is a 4 by 4 box centred on the probe. Two tags stack two boxes there, and
        // flipping once for each would bring the scale back to 2 instead of -2.
        for (const char* tag : c.tags)
            NewGround(Vector3(-12.0f, 0.0f, 0.0f), Vector2(4.0f, 4.0f), tag);
        Ref<AmbushWalker> walker = NewWalker([&](AmbushWalker& w) {
            w.get_transform()->set_localScale(Vector3(c.scaleX, 1.0f, 1.0f));
            w.maxSpeed = 10.0f;
        });
        walker->Update();
        EXPECT_EQ(ScaleXOf(walker), c.scaleAfter);
    });
    // At scale 0 it walks toward +x.
    Ref<AmbushWalker> flat = NewWalker([](AmbushWalker& w) {
        w.get_transform()->set_localScale(Vector3(0.0f, 1.0f, 1.0f));
        w.maxSpeed = 10.0f;
    });
    flat->Update();
    // Only a scale x above 0 walks toward -x; 0 goes the same way as a negative scale.
    EXPECT_NEAR(Position(flat).x, 0.02f, 1e-6f);
}

TEST_F(AmbushWalkerTest, AMissingPartFailsItsFrameAtTheStepThatNeedsIt)
{
    // Without a turn probe the walk fails after the frame's move.
    Ref<AmbushWalker> lost = NewWalker([](AmbushWalker& w) {
        w.turnProbe = nullptr;
        w.maxSpeed = 10.0f;
    });
    EXPECT_EQ(EngineTests::Catch([&] { lost->Update(); }).className, "System.NullReferenceException");
    // The speed had already grown when the probe was needed, so a failing frame still leaves its
    // changes behind.
    EXPECT_EQ(lost->speed, 1.0f);
    // A cover without a body fails after it was shed: no sound, the scene's tag kept.
    Ref<TolvaEngine::GameObject> bare = NewTarget("BareCover", Vector3(300.0f, 0.0f, 0.0f))->get_gameObject();
    Ref<AmbushWalker> hidden = NewWalker([&](AmbushWalker& w) {
        w.hiding = true;
        w.coverPrefab = bare;
    });
    NewPlayer(Vector3(-40.0f, 0.0f, 0.0f));
    OneShots().clear();
    EXPECT_EQ(EngineTests::Catch([&] { hidden->Update(); }).className, "System.NullReferenceException");
    EXPECT_EQ(Clones("BareCover"), 1);
    // With the checks around it this fixes the order of the wake: hiding is cleared and the cover
    // cloned before the body is used, sound and tag come after. Moving a step across that point
    // changes what a failed wake leaves behind.
    EXPECT_FALSE(hidden->hiding);
    EXPECT_TRUE(VolumesOf(hidden->wakeSound).empty());
    EXPECT_NE(Text(hidden->get_gameObject()->get_tag()), Game::Text::kEnemyTag);
}

TEST_F(AmbushWalkerTest, HopsOnceWaitsForTheGroundAndHalts)
{
    Ref<AmbushWalker> walker = NewWalker([](AmbushWalker& w) {
        w.hopPending = true;
        w.waitForGround = true;
        w.maxSpeed = 10.0f;
    });
    // The hop is done even though the walker is also waiting for the ground, so waiting must not
    // return before the hop is handled.
    walker->Update();
    EXPECT_EQ(StatesOf(walker, {"WalkerHop"}), std::vector<std::string>{"WalkerHop"});
    EXPECT_EQ(walker->body->get_velocity().y, 40.0f);
    EXPECT_FALSE(walker->hopPending);
    walker->Update();
    // Still one entry after a second frame, because hopPending was cleared by the first.
    EXPECT_EQ(StatesOf(walker, {"WalkerHop"}).size(), 1u);
    EXPECT_EQ(walker->speed, 0.0f);
    EXPECT_EQ(Position(walker).x, 0.0f);
    // A platform counts as an obstacle for the turn probe, but landing on one does not end the
    // wait.
    walker->OnCollisionEnter2D(TouchBy(NewGround(Vector3(0.0f, -20.0f, 0.0f), Vector2(100.0f, 4.0f), "Platform")));
    EXPECT_TRUE(walker->waitForGround);
    walker->OnCollisionEnter2D(TouchBy(NewGround(Vector3(0.0f, -20.0f, 0.0f), Vector2(100.0f, 4.0f))));
    EXPECT_FALSE(walker->waitForGround);
    walker->Update();
    EXPECT_EQ(walker->speed, 1.0f);
    // Its health's defeat message halts it.
    EXPECT_EQ(CallMessage(walker.Get(), "OnDefeated"), "");
    EXPECT_EQ(walker->body->get_gravityScale(), 0.0f);
    const float x = Position(walker).x;
    walker->Update();
    // Halting skips the walk rather than zeroing the speed, which keeps its last value of 1 while
    // the position stands still.
    EXPECT_EQ(walker->speed, 1.0f);
    EXPECT_EQ(Position(walker).x, x);
}
} // namespace GameTests
