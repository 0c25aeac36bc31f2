// The health components end to end (tests/game/data/damage.json): a probe hits "Foe1"
// (3 hit points, worth 37 coins) at frames 10, 20 and 30, and "Boss" (health 3, 0.5 s to die,
// a death effect) at frames 40, 50 and 60, each boss hit followed by the foe bar's update on
// the HUD, whose bar is "FoeBar".
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "GamePlayerRun.h"

namespace GameTests::DamageScene
{
namespace
{
class DamageScenePlayer : public GamePlayerTest
{
};

constexpr double kFrameTime = 0.02;
constexpr double kDestroyDelay = 0.5;
constexpr double kCoinInterval = 0.05;
constexpr double kDeathDuration = 0.5;
// The run's clock steps by float frame times: "at or after" a time is judged within this.
constexpr double kClockSlack = 1e-4;

struct Frame
{
    double time = NAN;
    bool foe = false, boss = false;
    int hitPoints = -1;
    double fill = NAN;
    std::map<std::string, int> clones;
};

Frame FrameOf(const rapidjson::Document& frame)
{
    Frame f;
    f.time = frame["time"].GetDouble();
    f.foe = TracedMember(frame, "Foe1", "position") != nullptr;
    f.boss = TracedMember(frame, "Boss", "position") != nullptr;
    if (const rapidjson::Value* hitPoints = TracedMember(frame, "Foe1", "hitPoints"))
        f.hitPoints = hitPoints->GetInt();
    if (const rapidjson::Value* fill = TracedMember(frame, "FoeBar", "fillAmount"))
        f.fill = fill->GetDouble();
    for (const auto& clone : frame["clones"].GetObject())
        f.clones[clone.name.GetString()] = clone.value.GetInt();
    return f;
}

int Count(const Frame& f, const char* name)
{
    const auto it = f.clones.find(name);
    return it == f.clones.end() ? 0 : it->second;
}

// The first frame at or after the time.
size_t FirstAtOrAfter(const std::vector<Frame>& at, double time)
{
    for (size_t f = 1; f < at.size(); ++f)
        if (at[f].time >= time - kClockSlack)
            return f;
    return 0;
}
} // namespace

TEST_F(DamageScenePlayer, HitsTakeHitPointsAndHealthPayCoinsFillTheBarAndRemoveBoth)
{
    const TracedRun r = BuildAndRun("damage.json", 150, "Foe1,Boss,FoeBar");
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 150u);
    std::vector<Frame> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(FrameOf(frame));

    // Hit points, from the hit's frame on.
    const struct
    {
        size_t frame;
        int hitPoints;
    } hits[] = {{9, 3}, {10, 2}, {19, 2}, {20, 1}, {29, 1}, {30, 0}};
    for (const auto& hit : hits)
        EXPECT_EQ(at[hit.frame].hitPoints, hit.hitPoints) << "frame " << hit.frame;

    // The payout: 3 medium and 7 small coins, one after each 0.05 s pause, the small ones first.
    size_t lastCoin = 0;
    for (size_t f = 1; f < at.size(); ++f)
        if (lastCoin == 0 && Count(at[f], "SmallCoin(Clone)") + Count(at[f], "MediumCoin(Clone)") == 10)
            lastCoin = f;
    ASSERT_NE(lastCoin, 0u);
    EXPECT_EQ(Count(at[lastCoin], "SmallCoin(Clone)"), 7);
    EXPECT_EQ(Count(at[lastCoin], "MediumCoin(Clone)"), 3);
    EXPECT_EQ(Count(at[lastCoin], "LargeCoin(Clone)"), 0);
    // Each 0.05 s pause ends at the first frame after it: three frames of 0.02 s.
    EXPECT_EQ(lastCoin, 30u + 9u * size_t(std::ceil(kCoinInterval / kFrameTime)));
    EXPECT_EQ(Count(at.back(), "SmallCoin(Clone)") + Count(at.back(), "MediumCoin(Clone)"), 10);

    // The foe goes destroyDelay after the last coin's pause, with its death effect.
    size_t foeGone = 0;
    for (size_t f = 1; f < at.size(); ++f)
        if (foeGone == 0 && !at[f].foe)
            foeGone = f;
    const size_t foeDue = FirstAtOrAfter(at, at[lastCoin].time + kCoinInterval + kDestroyDelay);
    ASSERT_NE(foeGone, 0u);
    EXPECT_LE(std::abs(int(foeGone) - int(foeDue)), 1) << foeGone << " " << foeDue;
    EXPECT_EQ(Count(at[foeGone], "FoeBurst(Clone)"), 1);
    EXPECT_EQ(Count(at[foeGone - 1], "FoeBurst(Clone)"), 0);

    // The foe bar shows the boss's health after each hit.
    const struct
    {
        size_t frame;
        double fill;
    } bar[] = {{39, 1.0}, {40, 2.0 / 3.0}, {49, 2.0 / 3.0}, {50, 1.0 / 3.0}, {59, 1.0 / 3.0}, {60, 0.0}, {149, 0.0}};
    for (const auto& b : bar)
        EXPECT_NEAR(at[b.frame].fill, b.fill, 1e-4) << "frame " << b.frame;

    // The boss leaves 0.5 s after the killing hit, leaving one death effect.
    size_t bossGone = 0;
    for (size_t f = 1; f < at.size(); ++f)
        if (bossGone == 0 && !at[f].boss)
            bossGone = f;
    ASSERT_NE(bossGone, 0u);
    EXPECT_LE(std::abs(int(bossGone) - int(60 + kDeathDuration / kFrameTime)), 1) << bossGone;
    EXPECT_TRUE(at[bossGone - 1].boss);
    EXPECT_EQ(Count(at[bossGone], "BossBurst(Clone)"), 1);
    EXPECT_EQ(Count(at.back(), "BossBurst(Clone)"), 1);
}
} // namespace GameTests::DamageScene
