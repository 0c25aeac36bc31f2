// Weapon shots and a breakable projectile end to end (tests/game/data/shots.json): a probe fires
// "Shot1" (speed 400, damage 1) from the muzzle at the origin each time "f" goes down (frames
// 10, 30 and 50): twice at "Foe1" (2 hit points, 100 to the right), then up at the shot-blocking
// "Hazard" in front of "Foe2" (2 hit points). The shot's hit state ends it 0.1 s in, its
// deflected state 0.3 s in. "BreakableProjectile" falls onto the ground and breaks there,
// bursting into its block's debris. "BlinkShot", a physical shot that keeps still, expires at
// 0.5 s and blinks from then on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "GamePlayerRun.h"
#include "core/hash/CRC32.h"

namespace GameTests::ShotsScene
{
namespace
{
class ShotsScenePlayer : public GamePlayerTest
{
};

constexpr double kShotStep = 400.0 * 0.02;
constexpr double kFoeDistance = 100.0;
constexpr int kFrames = 120;
// The ground's top less half the projectile's height.
constexpr double kRestingY = -34.0;

int32_t ShotStateHash(const char* name) { return int32_t(ComputeCRC32(name, std::strlen(name))); }

struct Frame
{
    int foe1 = -1, foe2 = -1;
    bool shot = false;
    int64_t shotState = 0;
    double fallingY = NAN;
    double time = NAN;
    int64_t blinkState = 0;
    std::map<std::string, int> clones;

    int Count(const char* name) const
    {
        const auto it = clones.find(name);
        return it == clones.end() ? 0 : it->second;
    }
    int Debris() const { return Count("DebrisA(Clone)") + Count("DebrisB(Clone)") + Count("DebrisC(Clone)"); }
};

Frame FrameOf(const rapidjson::Document& doc)
{
    Frame f;
    if (const rapidjson::Value* hp = TracedMember(doc, "Foe1", "hitPoints"))
        f.foe1 = hp->GetInt();
    if (const rapidjson::Value* hp = TracedMember(doc, "Foe2", "hitPoints"))
        f.foe2 = hp->GetInt();
    f.shot = TracedMember(doc, "Shot1(Clone)", "position") != nullptr;
    if (const rapidjson::Value* state = TracedMember(doc, "Shot1(Clone)", "state"))
        f.shotState = state->GetInt64();
    if (const rapidjson::Value* position = TracedMember(doc, "BreakableProjectile", "position"))
        f.fallingY = (*position)["y"].GetDouble();
    f.time = doc["time"].GetDouble();
    if (const rapidjson::Value* state = TracedMember(doc, "BlinkShot", "state"))
        f.blinkState = state->GetInt64();
    for (const auto& clone : doc["clones"].GetObject())
        f.clones[clone.name.GetString()] = clone.value.GetInt();
    return f;
}
} // namespace

TEST_F(ShotsScenePlayer, ShotsHitFoe1AreBlockedByTheHazardBlinkWhenExpiredAndTheProjectileBreaks)
{
    WriteFile("input.json", R"({"events": [
        {"frame": 10, "key": {"name": "f", "down": true}},
        {"frame": 11, "key": {"name": "f", "down": false}},
        {"frame": 30, "key": {"name": "f", "down": true}},
        {"frame": 31, "key": {"name": "f", "down": false}},
        {"frame": 50, "key": {"name": "f", "down": true}},
        {"frame": 51, "key": {"name": "f", "down": false}}]})");
    const TracedRun r = BuildAndRun("shots.json", kFrames, "Foe1,Foe2,Shot1(Clone),BreakableProjectile,BlinkShot", {"-input-script", P("input.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    std::vector<Frame> at(1);
    for (const rapidjson::Document& doc : r.frames)
        at.push_back(FrameOf(doc));

    // Foe1 loses a hit point at each shot's contact frame: the fire frame plus the frames the
    // shot needs for the 100 units, within a frame.
    const int flight = int(std::ceil(kFoeDistance / kShotStep));
    const struct
    {
        int fired, hitPoints;
    } hits[] = {{10, 1}, {30, 0}};
    const int32_t hitState = ShotStateHash("ShotHit");
    for (const auto& hit : hits)
    {
        int contact = 0;
        for (int f = hit.fired; f <= kFrames && contact == 0; ++f)
            if (at[size_t(f)].foe1 == hit.hitPoints)
                contact = f;
        ASSERT_NE(contact, 0) << hit.fired;
        EXPECT_LE(std::abs(contact - (hit.fired + flight)), 1) << hit.fired;
        EXPECT_EQ(at[size_t(contact - 1)].foe1, hit.hitPoints + 1) << hit.fired;
        // The shot shows its hit state, then goes well within a second, before the next one.
        EXPECT_EQ(at[size_t(contact)].shotState, hitState) << hit.fired;
        int gone = 0;
        for (int f = contact; f <= contact + 50 && f <= kFrames && gone == 0; ++f)
            if (at[size_t(f)].Count("Shot1(Clone)") == 0)
                gone = f;
        ASSERT_NE(gone, 0) << hit.fired;
        for (int f = contact; f < gone; ++f)
            EXPECT_EQ(at[size_t(f)].shotState, hitState) << f;
    }

    // The third shot is blocked: it shows its deflected state, the hazard leaves no deflect
    // effect and Foe2 keeps both hit points.
    const int32_t deflected = ShotStateHash("ShotDeflected");
    int blocked = 0;
    for (int f = 50; f <= kFrames && blocked == 0; ++f)
        if (at[size_t(f)].shotState == deflected)
            blocked = f;
    ASSERT_NE(blocked, 0);
    // The hazard's near side lies 52 above the muzzle: seven steps of 8.
    EXPECT_LE(std::abs(blocked - (50 + 7)), 1) << blocked;
    for (int f = 1; f <= kFrames; ++f)
    {
        EXPECT_EQ(at[size_t(f)].foe2, 2) << f;
        for (const auto& [name, count] : at[size_t(f)].clones)
            EXPECT_TRUE(name == "Shot1(Clone)" || name == "FoeBurst(Clone)" || name.rfind("Debris", 0) == 0) << name << " at " << f;
    }
    EXPECT_EQ(at.back().Count("Shot1(Clone)"), 0);

    // The projectile breaks on its first ground contact: it stops there, and the block's 13
    // pieces of debris follow over five waves, three of them C pieces.
    int broke = 0;
    for (int f = 1; f <= kFrames && broke == 0; ++f)
        if (at[size_t(f)].Debris() > 0)
            broke = f;
    ASSERT_NE(broke, 0);
    EXPECT_NEAR(at[size_t(broke)].fallingY, kRestingY, 0.5);
    // It was falling until then.
    ASSERT_GT(broke, 5);
    EXPECT_GT(at[size_t(broke - 5)].fallingY, at[size_t(broke)].fallingY + 1.0);
    for (int f = broke; f <= kFrames; ++f)
        EXPECT_EQ(at[size_t(f)].fallingY, at[size_t(broke)].fallingY) << f;
    for (int f = broke + 5; f <= kFrames; ++f)
    {
        EXPECT_EQ(at[size_t(f)].Debris(), 13) << f;
        EXPECT_EQ(at[size_t(f)].Count("DebrisC(Clone)"), 3) << f;
    }

    // The expired physical shot switches between its blink states on the half second of the
    // level time, one state a frame; a frame at a switch may still show the one before.
    const int64_t blink = ShotStateHash("ShotBlink"), blinkAlt = ShotStateHash("ShotBlinkAlt");
    int switches = 0;
    for (int f = 1; f <= kFrames; ++f)
    {
        const Frame& now = at[size_t(f)];
        // Its age counts the frame times from the first frame, which the clock shows as 0: it
        // expires in the frame whose clock reads 0.48.
        if (now.time < 0.48 - 0.01)
        {
            EXPECT_NE(now.blinkState, blink) << f;
            EXPECT_NE(now.blinkState, blinkAlt) << f;
            continue;
        }
        const double phase = now.time - std::floor(now.time);
        const bool nearSwitch = std::fabs(phase - 0.5) < 0.03 || phase < 0.03 || phase > 0.97;
        if (!nearSwitch)
        {
            EXPECT_EQ(now.blinkState, phase < 0.5 ? blink : blinkAlt) << f << " at " << now.time;
        }
        switches += f > 1 && now.blinkState != at[size_t(f - 1)].blinkState;
    }
    // From the flight state to the first at 0.48 s, the second from 0.5 s, the first from 1 s,
    // the second from 1.5 s and the first from 2 s.
    EXPECT_EQ(switches, 5);
}
} // namespace GameTests::ShotsScene
