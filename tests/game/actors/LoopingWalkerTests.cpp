// The looping walker on scenes built in this process: walking by its scale, its own speed, the
// paused start of its animation, and the return to its start some whole seconds after it left
// the screen.
#include "EnemyTestWorld.h"

#include "api/math/Random.h"
#include "game/actors/LoopingWalker.h"

namespace GameTests
{
namespace
{
using Game::LoopingWalker;

class LoopingWalkerTest : public EnemyTest
{
protected:
    Ref<LoopingWalker> NewLooper(Vector3 at, float scaleX)
    {
        Ref<LoopingWalker> walker = NewEnemy<LoopingWalker>("Looper", at, [](LoopingWalker& w) { w.speed = 10.0f; });
        SetScaleX(walker, scaleX);
        // Its Start comes with the frame's end.
        Step();
        return walker;
    }
    // A seed whose draws give the walker the return delay: its start draws two floats (its
    // speed, then its animation's resume), its first schedule one whole number.
    static uint32_t SeedForDelay(int32_t delay)
    {
        for (uint32_t seed = 1;; ++seed)
        {
            Seed(seed);
            TolvaEngine::Random::Range(-0.5f, 0.5f);
            TolvaEngine::Random::Range(0.0f, 0.9f);
            if (TolvaEngine::Random::Range(0, 4) == delay)
                return seed;
        }
    }
};
} // namespace

TEST_F(LoopingWalkerTest, ItWalksAgainstItsScaleAtItsOwnSpeed)
{
    ForEachCase({1.0f, -1.0f, 2.0f}, [&](float scaleX) {
        Seed(3);
        Ref<LoopingWalker> walker = NewLooper(Vector3(0.0f, 0.0f, 0.0f), scaleX);
        EXPECT_GE(walker->speed, 9.5f);
        EXPECT_LE(walker->speed, 10.5f);
        walker->OnBecameVisible();
        walker->Update();
        EXPECT_NEAR(Position(walker).x, -walker->speed * scaleX * 0.02f, 1e-5f) << scaleX;
    });
    // Walkers of one setting differ in speed.
    Seed(3);
    Ref<LoopingWalker> a = NewLooper(Vector3(0.0f, 0.0f, 0.0f), 1.0f);
    Ref<LoopingWalker> b = NewLooper(Vector3(0.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_NE(a->speed, b->speed);
}

TEST_F(LoopingWalkerTest, ItsAnimationStartsPausedAndResumesWithinAMoment)
{
    Seed(5);
    Ref<LoopingWalker> walker = NewLooper(Vector3(3.0f, 4.0f, 5.0f), 1.0f);
    EXPECT_EQ(walker->startPosition, Vector2(3.0f, 4.0f));
    EXPECT_TRUE(AnimatorRecordOf(walker->animator.Object()).stopped);
    EXPECT_TRUE(walker->IsInvoking(Str("ResumeAnimation")));
    EXPECT_TRUE(PlayedStates().empty());
    RunUntil(TestTime::Now() + 0.92f);
    ASSERT_EQ(PlayedStates().size(), 1u);
    EXPECT_EQ(PlayedStates()[0].stateHash, 0) << "the current state";
}

TEST_F(LoopingWalkerTest, ItReturnsToItsStartWholeSecondsAfterLeavingTheScreen)
{
    ForEachCase({0, 1, 3}, [&](int32_t delay) {
        Seed(SeedForDelay(delay));
        Ref<LoopingWalker> walker = NewLooper(Vector3(3.0f, 4.0f, 5.0f), 1.0f);
        walker->OnBecameVisible();
        walker->Update();
        EXPECT_FALSE(walker->IsInvoking(Str("ReturnToStart"))) << delay << ": on screen no return is scheduled";
        walker->OnBecameInvisible();
        walker->Update();
        EXPECT_TRUE(walker->IsInvoking(Str("ReturnToStart"))) << delay;
        EXPECT_TRUE(walker->returnScheduled);
        EXPECT_LT(Position(walker).x, 3.0f);
        // Due at the delay (within a frame): the next frame for 0.
        const float left = TestTime::Now();
        if (delay > 0)
        {
            RunUntil(left + float(delay) - 0.06f);
            EXPECT_LT(Position(walker).x, 3.0f) << delay;
            RunUntil(left + float(delay) + 0.02f);
        }
        Step();
        EXPECT_EQ(Position(walker), Vector3(3.0f, 4.0f, 0.0f)) << delay << ": the start's depth is not kept";
    });
}
} // namespace GameTests
