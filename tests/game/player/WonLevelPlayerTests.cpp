// A won level end to end (tests/game/data/won_level.json), from a fresh install to the saved
// progress: "Title" with the flow manager and its Play button in the middle of the screen;
// "Intro", the first-play scene, whose probe enters "Level1" as the first-play card and the
// hub's choice would; "Hub" with every hub reference; "Level1" with three coins and a hazard
// ("Spikes", damage 2) left of the start, the goal (weapon set 1) far to the right, the HUD's
// level manager (20 coins `collected` on completion, the results panel) and the player, whose
// hurt clip gives control back with its end event 0.3 s in. "left" runs the player over the
// coins into the hazard, whose knockback throws it far to the right; "right" then runs it into
// the goal. The results' continue button is touched twice once the tally has ended; the hub's
// start saves. A second run taps Play and opens the hub with the saved progress.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GamePlayerRun.h"
#include "core/hash/CRC32.h"
#include "game/flow/ProgressSave.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::WonLevel
{
namespace
{
constexpr int kWonFrames = 1200;
constexpr int kLeftFrom = 120, kLeftUntil = 260;
constexpr int kRightFrom = 300, kRightUntil = 800;
constexpr int kFirstTouch = 1000, kSecondTouch = 1040;

class WonLevelPlayer : public FreshDataHomeTest
{
protected:
    void SetUp() override
    {
        FreshDataHomeTest::SetUp();
        // The save is read back here, where no engine resources hold the kit's start-up prefab.
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
    }
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        FreshDataHomeTest::TearDown();
    }
    // A tap in the screen's middle (the Play button) at frame 5, then the script's own events.
    std::string Script(const char* name, const std::string& events)
    {
        const std::string path = P(name);
        WriteFile(name, R"({"events": [
            {"frame": 5, "touch": {"id": 0, "phase": "began", "x": 667, "y": 375}},
            {"frame": 6, "touch": {"id": 0, "phase": "ended"}})" +
                            events + "]}");
        return path;
    }
};

std::string WonKey(int frame, const char* name, bool down)
{
    return ",{\"frame\": " + std::to_string(frame) + ", \"key\": {\"name\": \"" + name + "\", \"down\": " + (down ? "true" : "false") + "}}";
}

// The continue button's middle on the 1334 x 750 screen: 100 canvas units below the middle.
std::string WonContinueTouch(int frame)
{
    return ",{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": 667, \"y\": 175}}" +
           ",{\"frame\": " + std::to_string(frame + 1) + ", \"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
}

// What one frame shows of the flow, the player and the level's tally.
struct WonFrame
{
    std::string scene;
    int coins = -1, progressLevel = -1;
    std::vector<int> weaponLevels;
    std::vector<std::string> completed;
    bool inLevel = false;
    int health = 0;
    bool locked = false, vulnerable = false;
    int32_t state = 0;
    int totalShown = -1;
};

WonFrame WonFrameOf(const rapidjson::Document& frame)
{
    WonFrame f;
    f.scene = frame["scene"].GetString();
    if (frame.HasMember("flow"))
    {
        const rapidjson::Value& flow = frame["flow"];
        f.coins = flow["coins"].GetInt();
        f.progressLevel = flow["progressLevel"].GetInt();
        for (const auto& v : flow["weaponLevels"].GetArray())
            f.weaponLevels.push_back(v.GetInt());
        for (const auto& v : flow["completed"].GetArray())
            f.completed.push_back(v.GetString());
    }
    if (const rapidjson::Value* player = TracedMember(frame, "Player", "player"))
    {
        f.inLevel = true;
        f.health = (*player)["health"].GetInt();
        f.locked = (*player)["inputLocked"].GetBool();
        f.vulnerable = (*player)["vulnerable"].GetBool();
    }
    if (const rapidjson::Value* state = TracedMember(frame, "Player", "state"))
        f.state = state->GetInt();
    if (const rapidjson::Value* level = TracedMember(frame, "HUD", "level"))
        f.totalShown = (*level)["totalShown"].GetInt();
    return f;
}

int32_t WonStateHash(const char* name) { return int32_t(ComputeCRC32(name, std::strlen(name))); }
} // namespace

TEST_F(WonLevelPlayer, AWonLevelCarriesItsCoinsWeaponsAndCompletionIntoTheSave)
{
    const std::string won = Script("won.json", WonKey(kLeftFrom, "left", true) + WonKey(kLeftUntil, "left", false) +
                                                   WonKey(kRightFrom, "right", true) + WonKey(kRightUntil, "right", false) +
                                                   WonContinueTouch(kFirstTouch) + WonContinueTouch(kSecondTouch));
    const TracedRun r = BuildAndRun("won_level.json", kWonFrames, "Player,HUD", {"-input-script", won});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kWonFrames));
    std::vector<WonFrame> at(1);
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(WonFrameOf(frame));

    // Play on a fresh install goes through the first-play scene into the level, which the
    // background load brings in well before the first key.
    EXPECT_EQ(at[1].scene, "Title");
    int entered = 0;
    for (int f = 1; f < kLeftFrom && entered == 0; ++f)
        if (at[size_t(f)].scene == "Level1")
            entered = f;
    ASSERT_NE(entered, 0) << "the level never came in";
    ASSERT_TRUE(at[size_t(entered)].inLevel);
    EXPECT_EQ(at[size_t(entered)].coins, 0);
    EXPECT_EQ(at[size_t(entered)].health, 16);
    EXPECT_EQ(at[size_t(entered)].totalShown, 0) << "the coins the level started with";
    EXPECT_EQ(at[size_t(entered)].weaponLevels, (std::vector<int>{0, 4, 4, 4, 4}));

    // The three coins, one each, before the hazard.
    std::vector<int> coinFrames;
    int touched = 0;
    for (int f = entered; f < kRightFrom && touched == 0; ++f)
    {
        if (at[size_t(f)].coins != at[size_t(f - 1)].coins)
            coinFrames.push_back(f);
        if (at[size_t(f)].health != 16)
            touched = f;
    }
    ASSERT_EQ(coinFrames.size(), 3u);
    for (size_t i = 0; i < coinFrames.size(); ++i)
        EXPECT_EQ(at[size_t(coinFrames[i])].coins, int(i) + 1);

    // The hazard: 16 to 14, locked and invulnerable with the hurt state; control and
    // vulnerability back with the hurt clip's end event, 0.3 s later within two frames.
    ASSERT_NE(touched, 0) << "the hazard was not touched";
    EXPECT_EQ(at[size_t(touched)].health, 14);
    EXPECT_TRUE(at[size_t(touched)].locked);
    EXPECT_FALSE(at[size_t(touched)].vulnerable);
    EXPECT_EQ(at[size_t(touched)].state, WonStateHash("Hurt"));
    int back = 0;
    for (int f = touched; f < kRightFrom && back == 0; ++f)
        if (!at[size_t(f)].locked && at[size_t(f)].vulnerable)
            back = f;
    ASSERT_NE(back, 0) << "control never came back";
    EXPECT_NEAR(double(back - touched) * 0.02, 0.3, 0.041);

    // The goal: the level counted and done, weapon set 1 owned, the coins still those taken.
    int goal = 0;
    for (int f = back; f <= kWonFrames && goal == 0; ++f)
        if (at[size_t(f)].progressLevel == 1)
            goal = f;
    ASSERT_NE(goal, 0) << "the goal was not reached";
    EXPECT_EQ(at[size_t(goal)].scene, "Level1");
    EXPECT_EQ(at[size_t(goal)].completed, (std::vector<std::string>{"Level1"}));
    EXPECT_EQ(at[size_t(goal)].weaponLevels, (std::vector<int>{0, 0, 4, 4, 4}));
    EXPECT_EQ(at[size_t(goal)].coins, 3);
    EXPECT_EQ(at[size_t(goal)].health, 14) << "one hit only";
    EXPECT_LT(goal, kFirstTouch);

    // The results 0.5 s later add the level's 20; the tally counts the 3 points one by one and
    // the 20 in tens, 23 over what the level started with, before the first touch.
    int reported = 0;
    for (int f = goal; f < kFirstTouch && reported == 0; ++f)
        if (at[size_t(f)].coins == 23)
            reported = f;
    ASSERT_NE(reported, 0);
    EXPECT_NEAR(reported - goal, 25, 1);
    std::vector<int> shown = {at[size_t(goal)].totalShown};
    for (int f = goal; f < kFirstTouch; ++f)
        if (at[size_t(f)].totalShown != shown.back())
            shown.push_back(at[size_t(f)].totalShown);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 13, 23}));

    // One touch leaves the level as it is; the second goes on to the hub, whose load runs beside
    // the frames.
    for (int f = entered; f <= kSecondTouch; ++f)
        EXPECT_EQ(at[size_t(f)].scene, "Level1") << f;
    int hub = 0;
    for (int f = kSecondTouch; f <= kWonFrames && hub == 0; ++f)
        if (at[size_t(f)].scene == "Hub")
            hub = f;
    ASSERT_NE(hub, 0) << "continue did not lead to the hub";
    EXPECT_EQ(at[size_t(kWonFrames)].coins, 23);

    // The hub's start saved it: the kit reads back the coins, the weapon levels and the level.
    savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
    Game::ProgressRecords reread;
    ASSERT_TRUE(Game::ReadProgress(reread));
    EXPECT_EQ(reread.coins, 23);
    EXPECT_EQ(reread.progressLevel, 1);
    ASSERT_NE(reread.weaponLevels, nullptr);
    EXPECT_EQ(std::vector<int>(reread.weaponLevels->begin(), reread.weaponLevels->end()), (std::vector<int>{0, 0, 4, 4, 4}));
    bool done = false;
    ASSERT_TRUE(reread.completion->TryGetValue(System::String::New("Level1"), done));
    EXPECT_TRUE(done);

    // The second run: Play loads the save and opens the hub with the same progress.
    const TracedRun second = BuildAndRun("won_level.json", 100, "Player,HUD", {"-input-script", Script("play.json", "")});
    ASSERT_EQ(second.run.status, 0) << second.run.err;
    EXPECT_TRUE(second.problems.empty()) << second.problems.front();
    ASSERT_EQ(second.frames.size(), 100u);
    const WonFrame last = WonFrameOf(second.frames.back());
    EXPECT_EQ(last.scene, "Hub");
    EXPECT_EQ(last.coins, 23);
    EXPECT_EQ(last.progressLevel, 1);
    EXPECT_EQ(last.weaponLevels, (std::vector<int>{0, 0, 4, 4, 4}));
    EXPECT_EQ(last.completed, (std::vector<std::string>{"Level1"}));
}
} // namespace GameTests::WonLevel
