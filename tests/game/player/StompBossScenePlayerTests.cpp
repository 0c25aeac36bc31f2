// The stomp boss end to end on the null device (tests/game/data/boss_stomp.json): the boss
// (100 health, a 2 s stunned window) falls into an arena between two walls, taunts, charges and
// leaps; a probe drops a loose debris piece on it from frame 500, 800, 1100 and 1400 on (each as
// soon as the boss stands on the ground outside a leap's wind-up), and a hitter takes 2 of its
// health every frame its stunned window runs and, from frame 1800, 5 of the spawner nest's 20
// hit points a frame. The nest's arena holds the barriers "BarrierL" and "BarrierR". The boss's
// animation clips call its operations by their events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "GamePlayerRun.h"
#include "core/hash/CRC32.h"

namespace GameTests::StompBossScene
{
namespace
{
// No picture is looked at, so nothing is drawn: the null device's cameras cull as a drawing
// device's do, and what becomes visible is told so alike.
using StompBossScenePlayer = GamePlayerTest;

constexpr int kFrames = 2500;
constexpr double kMaxHealth = 100.0;
constexpr double kStartY = 120.0;
constexpr int kNestFrame = 1800;
// The window's end is tested once a frame, after or before the hitter's hit.
constexpr double kLeastWindowLoss = 26.0;
constexpr double kMostWindowLoss = 28.0;
// 0.25 recovers to 1 in 77 frames of 0.02 s scaled by the time scale; the stun's own frame
// may already count one step at the unscaled frame time.
constexpr int kRecoveryFrames = 78;

int32_t StompStateHash(const char* name) { return int32_t(ComputeCRC32(name, std::strlen(name))); }

struct StompFrame
{
    double timeScale = NAN, y = NAN, health = NAN;
    int phase = -1;
    int32_t state = 0;
    bool barrierL = false, barrierR = false;
    int bombsA = 0, bombsB = 0;
};

StompFrame StompFrameOf(const rapidjson::Document& frame)
{
    StompFrame f;
    f.timeScale = frame["timeScale"].GetDouble();
    f.y = (*TracedMember(frame, "Boss", "position"))["y"].GetDouble();
    f.health = TracedMember(frame, "Boss", "health")->GetDouble();
    f.phase = TracedMember(frame, "Boss", "bossPhase")->GetInt();
    f.state = TracedMember(frame, "Boss", "state")->GetInt();
    f.barrierL = TracedMember(frame, "BarrierL", "active")->GetBool();
    f.barrierR = TracedMember(frame, "BarrierR", "active")->GetBool();
    const std::map<std::string, int> clones = TracedClones(frame);
    const auto a = clones.find("BombA(Clone)");
    const auto b = clones.find("BombB(Clone)");
    f.bombsA = a == clones.end() ? 0 : a->second;
    f.bombsB = b == clones.end() ? 0 : b->second;
    return f;
}
} // namespace

TEST_F(StompBossScenePlayer, DebrisStunsTheBossInSlowMotionTillTheFourthDropStartsItsSecondPhase)
{
    const TracedRun r = BuildAndRun("boss_stomp.json", kFrames, "Boss,BarrierL,BarrierR");
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    std::vector<StompFrame> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(StompFrameOf(frame));

    // The stuns: the frames where the time scale drops below 1.
    std::vector<size_t> stuns;
    for (size_t f = 2; f < at.size(); ++f)
        if (at[f].timeScale < 1.0 && at[f - 1].timeScale == 1.0)
            stuns.push_back(f);
    ASSERT_EQ(stuns.size(), 4u);

    // It falls in from above, lands and taunts before the first stun.
    EXPECT_NEAR(at[1].y, kStartY, 1.0);
    size_t taunt = 0;
    for (size_t f = 1; f < stuns[0] && taunt == 0; ++f)
        if (at[f].state == StompStateHash("StompTaunt"))
            taunt = f;
    ASSERT_NE(taunt, 0u) << "no taunt";
    EXPECT_LT(at[taunt].y, kStartY - 90.0) << "the taunt comes after the landing";

    for (size_t i = 0; i < stuns.size(); ++i)
    {
        const size_t s = stuns[i];
        const size_t next = i + 1 < stuns.size() ? stuns[i + 1] : at.size();
        // A quarter time scale, recovering every frame by t + 2 t dt (dt the scaled frame time)
        // to 1 exactly, the step that passes 1 set back to 1 the frame after.
        EXPECT_GE(at[s].timeScale, 0.25) << "stun " << i;
        EXPECT_LE(at[s].timeScale, 0.26 + 1e-6) << "stun " << i;
        size_t recovered = 0;
        for (size_t f = s + 1; f < next && recovered == 0; ++f)
        {
            const double before = at[f - 1].timeScale;
            if (before > 1.0)
            {
                EXPECT_EQ(at[f].timeScale, 1.0) << "frame " << f;
                recovered = f;
            }
            else if (at[f].timeScale == 1.0)
                recovered = f;
            else
            {
                EXPECT_NEAR(at[f].timeScale, before + 2.0 * before * 0.02 * before, 1e-3 * before) << "frame " << f;
            }
        }
        ASSERT_NE(recovered, 0u) << "stun " << i;
        EXPECT_LE(recovered - s, size_t(kRecoveryFrames) + 1) << "stun " << i;
        for (size_t f = recovered; f < next; ++f)
            EXPECT_EQ(at[f].timeScale, 1.0) << "frame " << f;

        // The first three windows end once a quarter of the maximum is lost, in the first phase.
        const double lost = at[s - 1].health - at[next - 1].health;
        if (i < 3)
        {
            EXPECT_GE(lost, kLeastWindowLoss) << "window " << i;
            EXPECT_LE(lost, kMostWindowLoss) << "window " << i;
            EXPECT_EQ(at[next - 1].phase, 0) << "window " << i << ": hits alone never start the second phase";
        }
        else
        {
            // The fourth, at or below 35 %, starts the second phase, in which the boss takes none.
            EXPECT_LE(at[s - 1].health, 0.35 * kMaxHealth);
            EXPECT_EQ(at[s - 1].phase, 0);
            EXPECT_EQ(at[s].phase, 1);
            EXPECT_EQ(lost, 0.0);
        }
    }
    for (size_t f = 1; f < stuns[3]; ++f)
        EXPECT_EQ(at[f].phase, 0) << "frame " << f;
    for (size_t f = stuns[3]; f < at.size(); ++f)
    {
        EXPECT_EQ(at[f].phase, 1) << "frame " << f;
        EXPECT_GT(at[f].health, 0.0) << "frame " << f;
    }

    // The second phase's bombs come in pairs, and only then.
    size_t bombs = 0;
    for (size_t f = 1; f < at.size(); ++f)
    {
        EXPECT_EQ(at[f].bombsA, at[f].bombsB) << "frame " << f;
        if (bombs == 0 && at[f].bombsA > 0)
            bombs = f;
    }
    ASSERT_NE(bombs, 0u) << "no bombs";
    EXPECT_GT(bombs, stuns[3]);
    EXPECT_EQ(at[bombs].bombsA, 1);

    // The nest's death clears its arena: both barriers go in the same frame and stay gone.
    size_t cleared = 0;
    for (size_t f = 1; f < at.size(); ++f)
    {
        EXPECT_EQ(at[f].barrierL, at[f].barrierR) << "frame " << f;
        if (cleared == 0 && !at[f].barrierL)
            cleared = f;
    }
    ASSERT_NE(cleared, 0u) << "the barriers stay";
    // Four hits of 5, one a frame.
    EXPECT_GE(cleared, size_t(kNestFrame) + 3);
    EXPECT_LE(cleared, size_t(kNestFrame) + 4);
    for (size_t f = cleared; f < at.size(); ++f)
        EXPECT_FALSE(at[f].barrierL) << "frame " << f;
}
} // namespace GameTests::StompBossScene
