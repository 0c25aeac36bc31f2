// The swooping flyer on scenes built in this process: the take-off near the player and the
// turn toward it, the climb to the player's height plus 14, the swoop with its frame-step bob
// and growing speed, the distance volume, leaving the screen, and its reached-by-name steps.
#include "EnemyTestWorld.h"

#include <cmath>

#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "game/actors/SwoopingFlyer.h"

namespace GameTests
{
namespace
{
using Game::SwoopingFlyer;

const std::vector<const char*> kSwooperStates = {"SwooperTakeOff", "SwooperSwoop"};

// NewSwooper() leaves the flyer idle and on screen; tests of a later phase set rising or swooping
// themselves or call TakeOffIfIdle().
class SwoopingFlyerTest : public EnemyTest
{
protected:
    // A seen flyer at (0, 100) with scale x 1 and its box off, the player box at the position.
    Ref<SwoopingFlyer> NewSwooper(Vector3 player, const std::function<void(SwoopingFlyer&)>& setUp = {})
    {
        m_Player = NewPlayer(player, Vector2(2.0f, 2.0f));
        Ref<TolvaEngine::GameObject> effect = NewPrefab("TakeOffDust");
        Ref<SwoopingFlyer> flyer = NewEnemy<SwoopingFlyer>("Swooper", Vector3(0.0f, 100.0f, 0.0f), [&](SwoopingFlyer& f) {
            // Off from the beginning, so that BoxOn() being true later shows that the take-off
            // switched the box on.
            f.GetComponent<TolvaEngine::BoxCollider2D>()->set_enabled(false);
            f.takeOffEffectPrefab = effect;
            f.takeOffClip = NewClip();
            // A clip of its own, so the loop assigned for the swoop can be told from the take-off
            // sound.
            f.flightLoopClip = NewClip();
            // An empty function converts to false. The caller's setup comes last and can therefore
            // replace any value given above, still ahead of Start().
            if (setUp)
                setUp(f);
        });
        flyer->Start();
        // The flyer does nothing until it has been seen, so without this call the Update() calls
        // in the tests would leave it idle.
        flyer->OnBecameVisible();
        return flyer;
    }
    static std::vector<std::string> States(const Ref<SwoopingFlyer>& f) { return StatesOf(f, kSwooperStates); }
    static bool BoxOn(const Ref<SwoopingFlyer>& f) { return f->GetComponent<TolvaEngine::BoxCollider2D>()->get_enabled(); }
    Ref<TolvaEngine::BoxCollider2D> m_Player;
};
} // namespace

TEST_F(SwoopingFlyerTest, ThePlayerNearerThan40AndNotMoreThan5BelowStartsTheTakeOff)
{
    const struct
    {
        const char* name;
        // The flyer stands at (0, 100). On the slant the player is 24 aside and 32 up, and the
        // root of 576 + 1024 is exactly 40, which no longer counts as near.
        float playerX, playerY, scaleX;
        bool seen;
        bool takesOff;
        // Scale x 1 faces -x and -1 faces +x. A turn changes one into the other, and a scale that
        // is neither, such as 2, stays as it is.
        float scaleAfter;
    } cases[] = {
        {"exactly 40 aside does not", 40.0f, 100.0f, 1.0f, true, false, 1.0f},
        {"39.99 aside does, and turns toward +x", 39.99f, 100.0f, 1.0f, true, true, -1.0f},
        {"exactly 40 away on a slant does not", 24.0f, 132.0f, 1.0f, true, false, 1.0f},
        {"exactly 5 below does", 0.0f, 95.0f, 1.0f, true, true, 1.0f},
        {"5.01 below does not", 0.0f, 94.99f, 1.0f, true, false, 1.0f},
        {"above within reach does", 10.0f, 130.0f, 1.0f, true, true, -1.0f},
        {"to the left with scale 1 keeps facing -x", -20.0f, 100.0f, 1.0f, true, true, 1.0f},
        {"to the left with scale -1 turns", -20.0f, 100.0f, -1.0f, true, true, 1.0f},
        {"to the right with scale -1 keeps facing +x", 20.0f, 100.0f, -1.0f, true, true, -1.0f},
        {"scale 2 is never turned", 20.0f, 100.0f, 2.0f, true, true, 2.0f},
        {"scale 2, player to the left, neither", -20.0f, 100.0f, 2.0f, true, true, 2.0f},
        {"off screen it waits", 0.0f, 100.0f, 1.0f, false, false, 1.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<SwoopingFlyer> flyer = NewSwooper(Vector3(c.playerX, c.playerY, 0.0f));
        // Set after Start() and before the first Update(), which is the frame that decides on the
        // take-off and the turn.
        SetScaleX(flyer, c.scaleX);
        if (!c.seen)
            flyer->OnBecameInvisible();
        PlayedStates().clear();
        OneShots().clear();
        flyer->Update();
        EXPECT_EQ(flyer->rising, c.takesOff);
        EXPECT_FALSE(flyer->swooping);
        EXPECT_EQ(ScaleXOf(flyer), c.scaleAfter);
        EXPECT_EQ(BoxOn(flyer), c.takesOff);
        EXPECT_EQ(States(flyer), c.takesOff ? std::vector<std::string>{"SwooperTakeOff"} : std::vector<std::string>{});
        EXPECT_EQ(VolumesOf(flyer->takeOffClip), c.takesOff ? std::vector<float>{0.5f} : std::vector<float>{});
        const std::vector<Vector3> dust = ClonePositions("TakeOffDust");
        // The count is asserted, not just expected, because the position of the first clone is
        // read next.
        ASSERT_EQ(dust.size(), c.takesOff ? 1u : 0u);
        if (c.takesOff)
        {
            EXPECT_EQ(dust[0], Vector3(0.0f, 100.0f, 0.0f));
        }
        // The take-off frame does not climb yet.
        EXPECT_EQ(Position(flyer).y, 100.0f);
    });
}

TEST_F(SwoopingFlyerTest, TheClimbEndsInTheFrameThatReachesThePlayersHeightPlus14AndStillClimbs)
{
    // 2 up a frame (100 a second over 0.02 s), the player at y 0 far aside.
    const struct
    {
        // The height is tested before the step. From 6 the frames start at 6, 8, 10 and 12 and
        // only climb; the fifth starts at 14, ends the climb and still adds its 2, which leaves
        // the flyer at 16. From 30 the first frame already ends it.
        float startY;
        int climbFrames; // frames that only climb
        float swoopedAt; // where the frame that ends the climb leaves it
    } cases[] = {{6.0f, 4, 16.0f}, {7.0f, 4, 17.0f}, {13.9f, 1, 17.9f}, {14.0f, 0, 16.0f}, {30.0f, 0, 32.0f}};
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = 0.02f;
        Ref<SwoopingFlyer> flyer = NewSwooper(Vector3(300.0f, 0.0f, 0.0f), [](SwoopingFlyer& f) { f.riseSpeed = 100.0f; });
        // Moved after creation, since NewSwooper() places the flyer at y 100, far above the height
        // that ends the climb.
        flyer->get_transform()->set_position(Vector3(0.0f, c.startY, 0.0f));
        // Called directly because the player is 300 aside, too far for Update() to start the
        // take-off.
        flyer->TakeOffIfIdle();
        PlayedStates().clear();
        for (int frame = 0; frame < c.climbFrames; ++frame)
        {
            flyer->Update();
            EXPECT_TRUE(flyer->rising) << c.startY << " frame " << frame;
        }
        // The swoop state must not be played early; the list was cleared after the take-off played
        // its own.
        EXPECT_TRUE(States(flyer).empty()) << c.startY;
        flyer->Update();
        EXPECT_FALSE(flyer->rising) << c.startY;
        EXPECT_TRUE(flyer->swooping) << c.startY;
        EXPECT_EQ(States(flyer), std::vector<std::string>{"SwooperSwoop"}) << c.startY;
        // The source must hold the flight loop from the very frame in which the swoop begins.
        EXPECT_EQ(flyer->audioSource->get_clip(), flyer->flightLoopClip) << c.startY;
        EXPECT_NEAR(Position(flyer).y, c.swoopedAt, 1e-4f) << c.startY;
    });
}

TEST_F(SwoopingFlyerTest, TheSwoopSpeedsUpTheWayItFacesWithAFrameStepBob)
{
    const struct
    {
        // A scale of exactly 1 swoops toward -x; the others listed, 0.5 and 2 included, go toward
        // +x.
        float scaleX, frameTime;
        float dx; // after two 0.02 s frames from 10 a second, gaining 100 a second each second
        // Each frame moves first and speeds up after: 10 * 0.02 + 12 * 0.02 = 0.44, with the speed
        // going from 10 to 12 to 14. Speeding up first would give 0.52.
        float speed;
    } cases[] = {{1.0f, 0.02f, -0.44f, 14.0f}, {-1.0f, 0.02f, 0.44f, 14.0f}, {2.0f, 0.02f, 0.44f, 14.0f}, {0.5f, 0.02f, 0.44f, 14.0f},
                 // Frames with no time in them (the game paused): no swoop, no bob, no speed gained.
                 {1.0f, 0.0f, 0.0f, 10.0f}};
    ForEachCase(cases, [&](const auto& c) {
        TestTime::Delta() = c.frameTime;
        Ref<SwoopingFlyer> flyer = NewSwooper(Vector3(300.0f, 0.0f, 0.0f), [](SwoopingFlyer& f) {
            f.flightSpeed = 10.0f;
            f.flightAcceleration = 100.0f;
            // At phase 0 the first bob step would be sin(0) = 0; from 1 both frames step by a
            // visible amount.
            f.bobPhase = 1.0f;
        });
        SetScaleX(flyer, c.scaleX);
        // Entered by hand, which skips the climb and leaves the flyer at y 100 with the speed
        // given above.
        flyer->swooping = true;
        const float y = Position(flyer).y;
        flyer->Update();
        flyer->Update();
        EXPECT_NEAR(Position(flyer).x, c.dx, 1e-5f) << c.scaleX;
        // Compares two truths: the height must be unchanged when the frame time is 0 and must have
        // changed when it is not.
        EXPECT_EQ(Position(flyer).y == y, c.frameTime == 0.0f) << "the bob steps only in frames with time in them";
        EXPECT_NEAR(flyer->flightSpeed, c.speed, 1e-5f) << c.scaleX;
        EXPECT_EQ(ScaleXOf(flyer), c.scaleX) << c.scaleX;
    });
    // Half a second of bob: the step is a frame's, so 60 frames a second cover twice the
    // height of 30 (the sums of sin(3t) / 3 over the frames' phases: 6.03 and 2.93).
    float rise[2] = {};
    // Both rates run for the same half second, 15 frames and 30 frames, so any difference in
    // height comes from the number of steps.
    const int rates[2] = {30, 60};
    for (int i = 0; i < 2; ++i)
    {
        TestTime::Delta() = 1.0f / static_cast<float>(rates[i]);
        Ref<SwoopingFlyer> flyer = NewSwooper(Vector3(300.0f, 0.0f, 0.0f));
        flyer->swooping = true;
        for (int frame = 0; frame < rates[i] / 2; ++frame)
            flyer->Update();
        rise[i] = Position(flyer).y - 100.0f;
        // The phase itself does follow time, at 3 a second, and ends at 1.5 for either rate; it is
        // the height added per frame that is not scaled.
        EXPECT_NEAR(flyer->bobPhase, 1.5f, 1e-4f) << rates[i];
        // No flight speed or acceleration is set for these flyers, so the bob is the whole
        // movement.
        EXPECT_EQ(Position(flyer).x, 0.0f) << rates[i];
        // Done by hand because this loop needs a new scene for the second rate within one test.
        TearDown();
        SetUp();
    }
    EXPECT_NEAR(rise[0], 2.929f, 1e-3f);
    EXPECT_NEAR(rise[1], 6.028f, 1e-3f);
    // The ratio is about 2.06, not exactly 2, because the two sums sample the same sine at
    // different phases.
    EXPECT_NEAR(rise[1] / rise[0], 2.0f, 0.1f);
}

TEST_F(SwoopingFlyerTest, TheVolumeFollowsThePlayersDistanceWhileSeen)
{
    const struct
    {
        float playerX, playerY, maxVolume;
        // The volume is 0.5 * (1 - distance / 100), not below 0 and not above maxVolume. At (30,
        // 140) the distance is 50, which gives 0.25; at distance 0 the 0.5 is cut to a maximum of
        // 0.3.
        float volume;
    } cases[] = {
        {0.0f, 100.0f, 1.0f, 0.5f}, {50.0f, 100.0f, 1.0f, 0.25f}, {30.0f, 140.0f, 1.0f, 0.25f},
        {100.0f, 100.0f, 1.0f, 0.0f}, {250.0f, 100.0f, 1.0f, 0.0f}, {0.0f, 100.0f, 0.3f, 0.3f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<SwoopingFlyer> flyer = NewSwooper(Vector3(c.playerX, c.playerY, 0.0f), [&](SwoopingFlyer& f) { f.maxVolume = c.maxVolume; });
        // A value that no case expects, so a source which Update() failed to set would be noticed.
        flyer->audioSource->set_volume(0.9f);
        flyer->Update();
        EXPECT_NEAR(flyer->proximityVolume, c.volume, 1e-6f) << c.playerX << ", " << c.playerY;
        EXPECT_NEAR(flyer->audioSource->get_volume(), c.volume, 1e-6f) << c.playerX << ", " << c.playerY;
        // Off screen the volume is left alone.
        flyer->OnBecameInvisible();
        // Put back to 0.9 after the flyer has left the screen; had the next Update() written the
        // volume, one of the smaller values from the table would be read instead.
        flyer->audioSource->set_volume(0.9f);
        flyer->Update();
        EXPECT_NEAR(flyer->audioSource->get_volume(), 0.9f, 1e-6f);
    });
}

TEST_F(SwoopingFlyerTest, LeavingTheScreenSwitchesOnlyASwoopingFlyerOff)
{
    const struct
    {
        const char* name;
        bool rising, swooping;
        bool activeAfter;
    } cases[] = {{"idle", false, false, true}, {"rising", true, false, true}, {"swooping", false, true, false}};
    ForEachCase(cases, [&](const auto& c) {
        // The player is out of reach, so the idle flyer cannot take off by itself and blur the
        // three phases.
        Ref<SwoopingFlyer> flyer = NewSwooper(Vector3(300.0f, 0.0f, 0.0f), [](SwoopingFlyer& f) { f.riseSpeed = 100.0f; });
        flyer->rising = c.rising;
        flyer->swooping = c.swooping;
        flyer->OnBecameInvisible();
        // The source is switched off in each phase, even where the object stays active.
        EXPECT_FALSE(flyer->audioSource->get_enabled());
        EXPECT_EQ(flyer->get_gameObject()->get_activeSelf(), c.activeAfter);
        // A swooping flyer has switched its object off, so coming back into view is checked for
        // the other two phases.
        if (c.activeAfter)
        {
            flyer->Update();
            EXPECT_EQ(Position(flyer).y, 100.0f) << "nothing moves off screen";
            flyer->OnBecameVisible();
            EXPECT_TRUE(flyer->audioSource->get_enabled());
            flyer->Update();
            // One frame of climbing adds 100 * 0.02 = 2. The flyer is already above the player's
            // height plus 14, so this frame also ends the climb, but it still rises.
            EXPECT_EQ(Position(flyer).y, c.rising ? 102.0f : 100.0f) << "it resumes once seen";
        }
    });
}

TEST_F(SwoopingFlyerTest, TakeOffIfIdleOnlyStartsFromIdleAndHaltFreezesEveryPhase)
{
    // Far out of reach, the call takes off all the same.
    Ref<SwoopingFlyer> flyer = NewSwooper(Vector3(500.0f, 0.0f, 0.0f), [](SwoopingFlyer& f) { f.riseSpeed = 100.0f; });
    flyer->TakeOffIfIdle();
    EXPECT_TRUE(flyer->rising);
    // The take-off by call turns the flyer as well: the player is at +x, so scale x goes from 1 to
    // -1.
    EXPECT_EQ(ScaleXOf(flyer), -1.0f);
    flyer->TakeOffIfIdle();
    EXPECT_EQ(Clones("TakeOffDust"), 1) << "a second take-off while climbing";
    // The flags are switched by hand to stand in for the end of the climb, without running the
    // frames that lead there.
    flyer->rising = false;
    flyer->swooping = true;
    flyer->TakeOffIfIdle();
    EXPECT_FALSE(flyer->rising) << "no take-off during a swoop";
    EXPECT_EQ(Clones("TakeOffDust"), 1);
    EXPECT_EQ(States(flyer), std::vector<std::string>{"SwooperTakeOff"});
    // The clip played once, so the two refused calls made no sound either.
    EXPECT_EQ(VolumesOf(flyer->takeOffClip).size(), 1u);

    flyer->flightSpeed = 50.0f;
    // Cleared so that the calls counted next are those made by Halt().
    SourceCalls().clear();
    flyer->Halt();
    ASSERT_EQ(SourceCalls().size(), 1u);
    EXPECT_EQ(SourceCalls()[0].call, "Stop");
    // The flyer is still marked as swooping with a speed of 50, so without the halt each of the
    // next frames would carry it on.
    const Vector3 held = Position(flyer);
    for (int frame = 0; frame < 5; ++frame)
        flyer->Update();
    EXPECT_EQ(Position(flyer), held);
    // The speed must stay as well, because a halted flyer that went on accelerating would show no
    // change of position.
    EXPECT_EQ(flyer->flightSpeed, 50.0f);
}

TEST_F(SwoopingFlyerTest, TheMarkerIsAsOpaqueAsTheLastVolumeAllows)
{
    Ref<TolvaEngine::GameObject> markerPrefab = NewBody("Marker");
    Ref<SwoopingFlyer> flyer = NewSwooper(Vector3(50.0f, 100.0f, 0.0f), [&](SwoopingFlyer& f) { f.markerPrefab = markerPrefab; });
    // This frame sets the volume for a player 50 away, 0.25, which SpawnMarker() then uses. At
    // that distance no take-off begins, so the flyer stays at (0, 100).
    flyer->Update();
    flyer->SpawnMarker();
    ASSERT_NE(flyer->marker, nullptr);
    EXPECT_EQ(Position(flyer->marker->get_transform()), Vector3(0.0f, 100.0f, 0.0f));
    // Read from the spawned marker, not from the prefab; the colour stays white and the alpha of
    // 0.375 belongs to the volume of 0.25.
    const TolvaEngine::Color colour = flyer->marker->GetComponent<TolvaEngine::SpriteRenderer>()->get_color();
    EXPECT_EQ(colour.r, 1.0f);
    EXPECT_EQ(colour.g, 1.0f);
    EXPECT_EQ(colour.b, 1.0f);
    EXPECT_NEAR(colour.a, 0.375f, 1e-6f);
}
} // namespace GameTests
