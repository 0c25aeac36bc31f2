// The swaying floater on scenes built in this process: the random launch and start phases, the
// state switch every half sway, sinking without ever lifting itself, and the restart and
// vanish its animation events reach.
#include "EnemyTestWorld.h"

#include <cmath>
#include <ranges>
#include <set>

#include "game/actors/SwayingFloater.h"

namespace GameTests
{
namespace
{
using Game::SwayingFloater;

const std::vector<const char*> kSwayStates = {"FloaterSwayA", "FloaterSwayB"};

// Each test builds its floater through NewFloater(), so the numbers expected below rest on the
// position, mass and launch fields set there.
class SwayingFloaterTest : public EnemyTest
{
protected:
    // A started floater at (0, 50) on a body of mass 2, launched by 10 ± 4.
    Ref<SwayingFloater> NewFloater()
    {
        // The body, mass and impulse are in place before Start() is called, because the launch
        // happens in Start() and takes its strength from them.
        Ref<SwayingFloater> floater = NewEnemy<SwayingFloater>("Floater", Vector3(0.0f, 50.0f, 0.0f), [](SwayingFloater& f) {
            f.launchBody = f.GetComponent<TolvaEngine::Rigidbody2D>();
            f.launchBody->set_mass(2.0f);
            f.launchImpulse = 10.0f;
            f.launchSpread = 4.0f;
        });
        floater->Start();
        return floater;
    }
    static std::vector<std::string> States(const Ref<SwayingFloater>& f) { return StatesOf(f, kSwayStates); }
};
} // namespace

TEST_F(SwayingFloaterTest, StartLaunchesItUpWithinTheSpreadAndDrawsWholeStartPhases)
{
    // Gathered over all seeds, since a single floater draws no more than two of the values.
    std::set<float> drawn;
    // The upper bound of iota is left out, so the seeds are 1 to 60 and give 120 draws for the ten
    // values.
    ForEachCase(std::views::iota(uint32_t{1}, uint32_t{61}), [&](uint32_t seed) {
        Seed(seed);
        Ref<SwayingFloater> floater = NewFloater();
        // An impulse of 6 to 14 on a mass of 2.
        const Vector2 velocity = floater->launchBody->get_velocity();
        EXPECT_EQ(velocity.x, 0.0f) << seed;
        EXPECT_GE(velocity.y, 3.0f - 1e-5f) << seed;
        EXPECT_LE(velocity.y, 7.0f + 1e-5f) << seed;
        for (float phase : {floater->phaseX, floater->phaseY})
        {
            // A value equal to its own floor is whole; a draw such as 4.3 would fail here and
            // would also spoil the set compared at the end.
            EXPECT_EQ(phase, std::floor(phase)) << seed;
            drawn.insert(phase);
        }
        // NewFloater() assigns no animator in its setup, yet one has to be there once Start() is
        // done.
        EXPECT_NE(floater->animator, nullptr);
    });
    // Comparing whole sets checks both ends: 0 and 9 must turn up, and 10 must not.
    EXPECT_EQ(drawn, (std::set<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(SwayingFloaterTest, TheStateSwitchesEveryHalfSway)
{
    // 0.25 s frames move the sway phase by exactly 1.
    const struct
    {
        // Example for 2: frame 1 brings the phase to 3, short of pi, and nothing switches. Frame 2
        // brings 4 and plays FloaterSwayA. Frame 5 brings 7, past two pi, which plays FloaterSwayB
        // and starts again from 0, so 4 is reached once more at frame 9.
        float startPhase;
        std::vector<int> switchFrames;      // frames (from 1) that switch the state, in turn
        std::vector<std::string> states;    // the states those frames play
        float phaseAfterFirstSwitch;
    } cases[] = {
        {9.0f, {1, 8, 12}, {"FloaterSwayA", "FloaterSwayB", "FloaterSwayA"}, 0.0f},
        {6.0f, {1, 8}, {"FloaterSwayA", "FloaterSwayB"}, 0.0f},
        {5.0f, {1, 2, 6}, {"FloaterSwayA", "FloaterSwayB", "FloaterSwayA"}, 6.0f},
        {2.0f, {2, 5, 9}, {"FloaterSwayA", "FloaterSwayB", "FloaterSwayA"}, 4.0f},
        {0.0f, {4, 7}, {"FloaterSwayA", "FloaterSwayB"}, 4.0f},
    };
    ForEachCase(cases, [&](const auto& c) {
        Ref<SwayingFloater> floater = NewFloater();
        TestTime::Delta() = 0.25f;
        floater->phaseX = c.startPhase;
        // A known start for the sink wave, as Start() drew a random one; the 1.5 expected at a
        // switch must then come from the switch.
        floater->phaseY = 0.0f;
        // Drops the states played so far, so that States() counts the plays of the Update() calls
        // below and nothing from the start.
        PlayedStates().clear();
        // The last listed frame is also the length of the run, so the frames in a case must be in
        // rising order.
        const int frames = c.switchFrames.back();
        std::vector<int> switched;
        for (int frame = 1; frame <= frames; ++frame)
        {
            const size_t before = States(floater).size();
            floater->Update();
            // A longer list after Update() is what marks a switch; the names themselves are
            // compared after the loop.
            if (States(floater).size() == before)
                continue;
            switched.push_back(frame);
            EXPECT_EQ(floater->phaseY, 1.5f) << c.startPhase << " frame " << frame << ": the sink wave restarts";
            if (switched.size() == 1)
            {
                EXPECT_EQ(floater->phaseX, c.phaseAfterFirstSwitch) << c.startPhase;
            }
        }
        EXPECT_EQ(switched, c.switchFrames) << c.startPhase;
        EXPECT_EQ(States(floater), c.states) << c.startPhase;
    });
}

TEST_F(SwayingFloaterTest, ItSwaysAndSinksAFrameStepButNeverLiftsItself)
{
    // The sine is 1 at this phase and -1 at three times it, so the cases use the full step of each
    // wave.
    const float halfPi = 1.57079633f;
    const struct
    {
        // The expected steps follow the sines: sideways sin(phaseX) / 3, down sin(phaseY) /
        // sinkDivisor. Where sin(phaseY) is negative, as at 4 (about -0.76), the step is 0 instead
        // of a lift.
        float phaseX, phaseY, sinkDivisor;
        float dx, dy;
    } cases[] = {
        {0.0f, 0.0f, 3.0f, 0.0f, 0.0f},
        {halfPi, halfPi, 3.0f, 1.0f / 3.0f, -1.0f / 3.0f},
        {3.0f * halfPi, 4.0f, 3.0f, -1.0f / 3.0f, 0.0f},
        {0.0f, halfPi, 2.0f, 0.0f, -0.5f},
        {0.0f, 3.0f * halfPi, 2.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // A frame with no time in it (the game paused) holds it still.
        ForEachCase({0.02f, 0.1f, 0.0f}, [&](float frameTime) {
            // A new floater for each frame time, because one Update() changes both the phases and
            // the position.
            Ref<SwayingFloater> floater = NewFloater();
            TestTime::Delta() = frameTime;
            floater->phaseX = c.phaseX;
            floater->phaseY = c.phaseY;
            floater->sinkDivisor = c.sinkDivisor;
            floater->Update();
            // The step is not scaled by the frame time: 0.02 s and 0.1 s must move it equally far.
            // It also uses the phase from before the frame, since 0.1 s adds 0.4 and the sine
            // would otherwise have dropped from 1 to about 0.92.
            const float moves = frameTime > 0.0f ? 1.0f : 0.0f;
            EXPECT_NEAR(Position(floater).x, moves * c.dx, 1e-5f) << c.phaseX << ", " << c.phaseY << " at " << frameTime;
            EXPECT_NEAR(Position(floater).y, 50.0f + moves * c.dy, 1e-5f) << c.phaseX << ", " << c.phaseY << " at " << frameTime;
        });
    }
    // Over whole sways from every start phase, no frame lifts it.
    ForEachCase(std::views::iota(int{0}, int{10}), [&](int start) {
        Ref<SwayingFloater> floater = NewFloater();
        TestTime::Delta() = 0.02f;
        floater->phaseX = static_cast<float>(start);
        floater->phaseY = static_cast<float>(start);
        float y = Position(floater).y;
        int sinking = 0;
        // At 0.08 of phase a frame, 300 frames cover 24, a little under four sways of two pi.
        for (int frame = 0; frame < 300; ++frame)
        {
            floater->Update();
            const float now = Position(floater).y;
            // Equal heights are allowed, because the floater holds still while its sink wave is
            // negative.
            EXPECT_LE(now, y) << "start " << start << " frame " << frame;
            sinking += now < y ? 1 : 0;
            y = now;
        }
        // Without this a floater that never moved would pass the check above.
        EXPECT_GT(sinking, 100) << "start " << start;
    });
}

TEST_F(SwayingFloaterTest, RestartPicksEitherHalfAndFindsAMissingAnimator)
{
    bool sawFirst = false, sawSecond = false;
    // Ends as soon as both halves have been seen; the 30 seeds are just the limit for a choice
    // that never varies.
    for (uint32_t seed = 1; seed <= 30 && !(sawFirst && sawSecond); ++seed)
    {
        Ref<SwayingFloater> floater = NewFloater();
        floater->animator = nullptr;
        // Neither 0 nor 3, the two values expected below, so a phase that Restart() left alone
        // would show.
        floater->phaseX = 5.0f;
        PlayedStates().clear();
        // Seeded after NewFloater(), whose Start() draws random numbers too; the choice in
        // Restart() then depends on this seed alone.
        Seed(seed);
        floater->Restart();
        ASSERT_NE(floater->animator, nullptr);
        const std::vector<std::string> states = States(floater);
        // The branch below reads states[0], so an empty list has to end the test here.
        ASSERT_EQ(states.size(), 1u) << seed;
        if (states[0] == "FloaterSwayB")
        {
            sawSecond = true;
            EXPECT_EQ(floater->phaseX, 0.0f) << seed;
            EXPECT_EQ(floater->phaseY, 0.0f) << seed;
            EXPECT_FALSE(floater->firstHalf) << seed;
        }
        else
        {
            sawFirst = true;
            // 3 lies just short of pi, so this half begins close to the middle of the sway, while
            // the other begins at 0.
            EXPECT_EQ(floater->phaseX, 3.0f) << seed;
            EXPECT_EQ(floater->phaseY, 1.5f) << seed;
            EXPECT_TRUE(floater->firstHalf) << seed;
        }
        // The test framework runs this pair once around the whole test, so the loop calls it by
        // hand to give each seed a scene without the previous floater.
        TearDown();
        SetUp();
    }
    EXPECT_TRUE(sawFirst);
    EXPECT_TRUE(sawSecond);
}

TEST_F(SwayingFloaterTest, VanishRemovesItsObject)
{
    Ref<SwayingFloater> floater = NewFloater();
    // Taken before Vanish(), so that there is still a reference to ask about the object
    // afterwards.
    Ref<TolvaEngine::GameObject> go = floater->get_gameObject();
    floater->Vanish();
    Step();
    // The variable was never assigned again; it compares equal to null because the object it
    // refers to has been destroyed.
    EXPECT_EQ(go, nullptr);
}
} // namespace GameTests
