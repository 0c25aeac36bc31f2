// The arena follower on scenes built in this process: nothing before activation, the easing
// toward the target, and the target settled through the arena in the first active frame.
#include "EnemyTestWorld.h"

#include <cmath>

#include "game/actors/ArenaFollower.h"
#include "game/level/PressurePlatform.h"

namespace GameTests
{
namespace
{
using Game::ArenaFollower;

// Fixture that places player, scene target and arena at different points, so a follower's position
// and its target reference both tell which one it is following.
class ArenaFollowerTest : public EnemyTest
{
protected:
    // A follower at the origin inside an arena named "Arena", following the scene's target at
    // (10, 5); the player stands at (30, 0).
    Ref<ArenaFollower> NewFollower(Vector3 offset, bool withVisitor)
    {
        m_Player = NewPlayer(Vector3(30.0f, 0.0f, 0.0f), Vector2(1.0f, 1.0f));
        m_Target = NewGameObject("SceneTarget");
        m_Target->get_transform()->set_position(Vector3(10.0f, 5.0f, 0.0f));
        Ref<TolvaEngine::GameObject> arenaObject = NewGameObject("Arena");
        m_Arena = arenaObject->AddComponent<Game::ArenaLock>();
        // The visitor decides which way the target is settled: with one, the arena takes the
        // follower's target; without one, the follower takes the player.
        if (withVisitor)
            m_Arena->visitor = NewGameObject("Visitor");
        Ref<ArenaFollower> follower = NewEnemy<ArenaFollower>("Follower", Vector3(0.0f, 0.0f, 0.0f), [&](ArenaFollower& f) {
            f.target = m_Target;
            f.followOffset = offset;
            // The follower depends on this parent to reach the arena; once it is cleared, an
            // active Update raises a null reference.
            f.get_transform()->SetParent(arenaObject->get_transform());
        });
        return follower;
    }

    // Kept so the tests can compare object identity after the follower or the arena has swapped
    // its reference.
    Ref<TolvaEngine::BoxCollider2D> m_Player;
    Ref<TolvaEngine::GameObject> m_Target;
    Ref<Game::ArenaLock> m_Arena;
};
} // namespace

TEST_F(ArenaFollowerTest, BeforeActivationItDoesNothing)
{
    Ref<ArenaFollower> follower = NewFollower(Vector3(0.0f, 0.0f, 0.0f), false);
    // Several frames, so that a slow drift or a delayed settling would show as well as an
    // immediate one.
    for (int frame = 0; frame < 10; ++frame)
        follower->Update();
    EXPECT_EQ(Position(follower), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(follower->resolveTarget);
    EXPECT_EQ(follower->target, m_Target);
    EXPECT_EQ(m_Arena->visitor, nullptr);
    EXPECT_TRUE(Logged(3).empty());
    EXPECT_TRUE(PlayedStates().empty());
}

TEST_F(ArenaFollowerTest, TheFirstActiveFrameSettlesTheTargetThroughTheArena)
{
    // Both outcomes of the settling start from the same positions, so only the visitor differs
    // between the runs.
    ForEachCase({false, true}, [&](bool withVisitor) {
        Ref<ArenaFollower> follower = NewFollower(Vector3(0.0f, 0.0f, 0.0f), withVisitor);
        follower->Activate();
        EXPECT_TRUE(follower->active);
        EXPECT_EQ(StatesOf(follower, {"FollowerActivate"}), std::vector<std::string>{"FollowerActivate"});
        follower->Update();
        // The first step eases toward the scene's target.
        EXPECT_GT(Position(follower).x, 0.0f);
        // The y value tells the targets apart: the scene's target is at y 5 and the player at y 0.
        // Easing toward the player would leave y at 0, so the step must come before the target is
        // replaced.
        EXPECT_GT(Position(follower).y, 0.0f);
        EXPECT_FALSE(follower->resolveTarget);
        // The logged text is the name given to the arena object in NewFollower.
        EXPECT_EQ(Logged(3), std::vector<std::string>{"Arena"});
        if (withVisitor)
        {
            EXPECT_EQ(m_Arena->visitor, m_Target) << "the arena takes the follower's target";
            EXPECT_EQ(follower->target, m_Target);
        }
        else
        {
            EXPECT_EQ(follower->target, m_Player->get_gameObject()) << "the arena without a visitor gives the player";
            EXPECT_EQ(m_Arena->visitor, nullptr);
        }
        // With resolveTarget now false, a second frame must not settle or log again.
        follower->Update();
        EXPECT_EQ(Logged(3).size(), 1u) << "settled once";
    });
}

TEST_F(ArenaFollowerTest, AZeroOffsetSettlesOnTheTargetAndAnXOffsetJitters)
{
    const struct
    {
        Vector3 offset;
        // The offset is subtracted from the target's position: player y 0 less offset 2 settles at
        // -2.
        float settledY;
        bool jitters;
    } cases[] = {{Vector3(0.0f, 2.0f, 0.0f), -2.0f, false}, {Vector3(4.0f, 0.0f, 0.0f), 0.0f, true}};
    ForEachCase(cases, [&](const auto& c) {
        Ref<ArenaFollower> follower = NewFollower(c.offset, false);
        follower->Activate();
        std::vector<float> xs;
        // Enough frames for the easing to come within the 1e-3 tolerance used below.
        for (int frame = 0; frame < 400; ++frame)
        {
            follower->Update();
            xs.push_back(Position(follower).x);
        }
        // The player, taken in the first frame, is the target from then on.
        EXPECT_NEAR(Position(follower).y, c.settledY, 1e-3f) << c.offset.x;
        if (!c.jitters)
        {
            EXPECT_NEAR(xs.back(), 30.0f, 1e-3f);
            // The last two frames are both checked, since a swinging follower could pass 30 in one
            // of them by chance.
            EXPECT_NEAR(xs[xs.size() - 2], 30.0f, 1e-3f);
        }
        else
        {
            // The desired point switches sides every frame: the follower swings about 30.
            const float a = xs.back() - 30.0f, b = xs[xs.size() - 2] - 30.0f;
            // Positions on opposite sides of 30 give a product below zero.
            EXPECT_LT(a * b, 0.0f) << a << " " << b;
            // The desired points lie 4 to either side of the player, and easing covers only part
            // of the way each frame, so the swing stays inside that.
            EXPECT_LT(std::fabs(a), 4.0f);
            // The lower bound keeps a tiny rounding wobble around 30 from passing as the jitter.
            EXPECT_GT(std::fabs(a), 1e-3f);
        }
    });
}

TEST_F(ArenaFollowerTest, WithoutATargetOrAnArenaItRaisesEachFrame)
{
    Ref<ArenaFollower> follower = NewFollower(Vector3(0.0f, 0.0f, 0.0f), false);
    follower->target = nullptr;
    follower->Activate();
    EXPECT_EQ(EngineTests::Catch([&] { follower->Update(); }).className, "System.NullReferenceException");
    // The failure comes before the settling step, so the flag stays set and the next frame tries
    // again.
    EXPECT_TRUE(follower->resolveTarget) << "the player is never taken";
    // The target is restored first, so the second failure can only come from the missing arena.
    follower->target = m_Target;
    follower->get_transform()->SetParent(Ref<TolvaEngine::Transform>());
    EXPECT_EQ(EngineTests::Catch([&] { follower->Update(); }).className, "System.NullReferenceException");
    EXPECT_TRUE(follower->resolveTarget);
}

TEST_F(ArenaFollowerTest, TheEntryRecordStartsEmptyAndKeepsWhatItIsGiven)
{
    Ref<Game::ArenaFollowerEntry> entry = cilnat::NewObject<Game::ArenaFollowerEntry>();
    // A fatal check, so the text is not read from a null label.
    ASSERT_NE(entry->get_Label().Get(), nullptr);
    EXPECT_EQ(Text(entry->get_Label()), "");
    EXPECT_EQ(entry->get_Value(), 0);
    entry->set_Label(Str("Gate"));
    entry->set_Value(7);
    EXPECT_EQ(Text(entry->get_Label()), "Gate");
    EXPECT_EQ(entry->get_Value(), 7);
}

TEST_F(ArenaFollowerTest, WithoutAnAnimatorActivationRaisesAfterItIsActive)
{
    Ref<ArenaFollower> follower = NewFollower(Vector3(0.0f, 0.0f, 0.0f), false);
    // Removed before Activate, which sets the active flag first and only then plays the state; the
    // raise therefore leaves the follower active.
    follower->animator = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { follower->Activate(); }).className, "System.NullReferenceException");
    EXPECT_TRUE(follower->active);
    follower->Update();
    EXPECT_GT(Position(follower).x, 0.0f) << "it follows all the same";
}
} // namespace GameTests
