// Level21, the arena that ends the first stage, as a player meets it on the game's own Data,
// drawn on Mesa: the approach with its coins, jumps and the health pick-up, the arena closing
// behind the player, the side-entry boss's health-bar intro, its entries from either side, its
// throws and summons of minions, its second phase, its defeat, the reward goal it leaves and
// the way back to the hub with the level saved as done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GamePlayerRun.h"
#include "GameRoutes.h"
#include "PlayerPictures.h"
#include "game/flow/ProgressSave.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::Boss1Play
{
namespace
{
const char kStartGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level21_start.png";
const char kFightGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level21_boss.png";
const char kWinEvents[] = TOLVA_TEST_DATA_DIR "/win_level21.json";
// The arena's middle, where the minions face.
constexpr double kArenaMiddle = 3736.0;
// Where the boss appears: its two entry points.
constexpr double kLeftEntry = 3560.0, kRightEntry = 3912.0;

std::string FrameFile(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}

// The level's own events (win_level21.json, frames counted in Level21) after the route from the
// title to its pick button.
std::string ScriptWithRoute()
{
    std::ifstream in(kWinEvents);
    std::stringstream text;
    text << in.rdbuf();
    std::string level = text.str();
    const size_t open = level.find('[');
    return "{\"events\": [\n" + RouteToLevelEvents("Level21", false) + ",\n" + level.substr(open + 1);
}

class Boss1Play : public DrawingPlayerTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        DrawingPlayerTest::TearDown();
    }
    bool ReadBackProgress(Game::ProgressRecords& out)
    {
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
        return Game::ReadProgress(out);
    }
};

const rapidjson::Document& At(const TracedRun& r, int frame) { return r.frames[size_t(frame - 1)]; }
std::string SceneAt(const TracedRun& r, int frame) { return At(r, frame)["scene"].GetString(); }
int FirstFrameIn(const TracedRun& r, const char* scene, int from)
{
    for (int f = from; f <= int(r.frames.size()); ++f)
        if (SceneAt(r, f) == scene)
            return f;
    return 0;
}
const rapidjson::Value* Member(const TracedRun& r, int frame, const char* object, const char* member)
{
    return TracedMember(At(r, frame), object, member);
}
double Number(const TracedRun& r, int frame, const char* object, const char* member, double none = -1.0)
{
    const rapidjson::Value* v = Member(r, frame, object, member);
    return v == nullptr ? none : v->GetDouble();
}
double PosX(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* p = Member(r, frame, object, "position");
    return p == nullptr ? NAN : (*p)["x"].GetDouble();
}
bool ActiveAt(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* active = Member(r, frame, object, "active");
    return active != nullptr && active->GetBool();
}
int PlayerHealth(const TracedRun& r, int frame)
{
    const rapidjson::Value* player = Member(r, frame, "Player", "player");
    return player == nullptr ? -1 : (*player)["health"].GetInt();
}
const rapidjson::Value& Flow(const TracedRun& r, int frame) { return At(r, frame)["flow"]; }
} // namespace

// One play of Level21 with the start weapon from a save that has the first four levels done.
// The approach is run and jumped to the arena, picking up coins on the way; the gate post closes
// the arena and wakes the boss, whose bar fills while the player is held. The boss enters from
// both sides, throws and summons both minion kinds, is shot only while it stands on stage, turns
// to its stronger summons below a third of its health and is defeated: thrown up, frozen at the
// top in slow motion, burst and gone, leaving the goal that wins the level. The results lead to
// the hub, and the save reads back with Level21 done.
TEST_F(Boss1Play, TheStartWeaponBeatsTheSideEntryBossAndTheStageIsDone)
{
    SavedProgress progress;
    progress.completedLevels = {"Level1", "Level2", "Level3", "Level4"};
    progress.coins = 10;
    progress.progressLevel = 4;
    ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
    {
        std::ofstream out(P("win.json"));
        out << ScriptWithRoute();
    }
    constexpr int kFrames = 1250;
    const char* traced[] = {"Player", "Boss", "HUD", "ArenaBarrier", "FoeBar", "FoeIcon", "Results", "ResultsTitle", "BossBanner", "BossOrb", "Arena", "ArenaEye", "PlateLeft", "PlateRight"};
    std::string names;
    for (const char* n : traced)
        names += std::string(names.empty() ? "" : ",") + n;
    // The pictures looked at: the level's third frame (the level comes within 40 frames of the
    // go tap on 250) and the boss's intro, about 130 frames into the level.
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, names,
                                    {"-fixed-frame-time", "0.1", "-input-script", P("win.json"), "-capture-frames", P("frames"),
                                     "-capture-frame-list", "253-292,373-432"});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(kFrames));

    const int level = FirstFrameIn(r, "Level21", 1);
    ASSERT_NE(level, 0) << "the hub never led to Level21";
    EXPECT_EQ(Flow(r, level)["progressLevel"].GetInt(), 4);
    const int startCoins = Flow(r, level)["coins"].GetInt();
    EXPECT_EQ(PlayerHealth(r, level + 1), 16);
    EXPECT_FALSE(ActiveAt(r, level + 1, "Boss")) << "the boss was there before the arena";
    EXPECT_FALSE(ActiveAt(r, level + 1, "ArenaBarrier"));

    // The arena closes: the barrier and the boss come with the gate post.
    int closed = 0;
    for (int f = level; f <= kFrames && closed == 0; ++f)
        if (ActiveAt(r, f, "ArenaBarrier"))
            closed = f;
    ASSERT_NE(closed, 0) << "the player never reached the arena";
    EXPECT_TRUE(ActiveAt(r, closed, "Boss"));
    EXPECT_GT(PosX(r, closed, "Player"), 3500.0);
    // The approach's coins.
    EXPECT_GE(Flow(r, closed)["coins"].GetInt() - startCoins, 4) << "the approach's coins were missed";

    // The bar intro holds the player (the bar is full already, so it is not filled again) and
    // the boss's wake shows its companion.
    int intro = 0;
    for (int f = closed; f < closed + 20 && intro == 0; ++f)
        if ((*Member(r, f, "Player", "player"))["inputLocked"].GetBool())
            intro = f;
    ASSERT_NE(intro, 0) << "the boss's intro did not hold the player";
    EXPECT_EQ(Number(r, intro, "FoeBar", "fillAmount"), 1.0);
    EXPECT_TRUE(ActiveAt(r, intro + 5, "BossOrb")) << "the boss's wake did not show its companion";
    const int full = intro;
    // The arena's lock came with the gate: its eye follows the player from above.
    EXPECT_TRUE(ActiveAt(r, closed, "Arena"));
    EXPECT_NEAR(PosX(r, intro + 15, "ArenaEye"), PosX(r, intro + 15, "Player"), 40.0) << "the arena's eye did not follow the player";

    // The fight: appearance after appearance (the boss put at an entry point), its actions (the
    // draws of throw or summon and of the minion kind are the game's own random ones, so the run
    // asks for an action and for minions, not for each kind), health falling hit by hit, the
    // second phase, the defeat.
    int appearances = 0;
    bool threw = false, walkers = false, hoppers = false, phaseTwo = false, platePressed = false;
    const int32_t plateDown = TracedStateHash("PlatformEnter");
    int lastHealth = int(Number(r, full, "Boss", "health")), hits = 0, defeated = 0;
    EXPECT_EQ(lastHealth, 10);
    for (int f = full; f <= kFrames && defeated == 0; ++f)
    {
        const double x = PosX(r, f, "Boss");
        const double prevX = PosX(r, f - 1, "Boss");
        if (std::abs(x - prevX) > 60.0)
        {
            ++appearances;
            const double entry = x < kArenaMiddle ? kLeftEntry : kRightEntry;
            // Put at the point, it may already have taken its first step.
            EXPECT_NEAR(x, entry, 12.0) << "frame " << f << ": the boss did not appear at an entry point";
        }
        const TracedFrame<TracedPosition> clones = TracedPositions(At(r, f), {});
        threw = threw || clones.Clones("Rubble") > 0;
        walkers = walkers || clones.Clones("Minion") > 0;
        hoppers = hoppers || clones.Clones("ArenaHopper") > 0;
        phaseTwo = phaseTwo || Number(r, f, "Boss", "bossPhase") == 2.0;
        const TracedFrame<TracedPose> plates = TracedPoses(At(r, f), {"PlateLeft", "PlateRight"});
        platePressed = platePressed || plates["PlateLeft"].state == plateDown || plates["PlateRight"].state == plateDown;
        const int health = int(Number(r, f, "Boss", "health"));
        if (health < lastHealth)
        {
            ++hits;
            // The foe bar shows what is left.
            EXPECT_NEAR(Number(r, f, "FoeBar", "fillAmount"), std::max(health, 0) / 10.0, 1e-4) << "frame " << f;
        }
        EXPECT_LE(health, lastHealth) << "frame " << f;
        lastHealth = health;
        if (health <= 0)
            defeated = f;
    }
    EXPECT_GE(appearances, 3) << "the boss did not come again and again";
    EXPECT_TRUE(walkers || hoppers) << "no minion came";
    EXPECT_TRUE(threw || walkers || hoppers) << "the boss never acted";
    EXPECT_TRUE(phaseTwo) << "the boss never reached its second phase";
    EXPECT_TRUE(platePressed) << "the boss never pressed a floor plate at its stops";
    EXPECT_GE(hits, 4) << "the health did not fall hit by hit";
    ASSERT_NE(defeated, 0) << "the boss was not defeated";
    EXPECT_TRUE(ActiveAt(r, defeated - 1, "BossBanner")) << "the second phase did not show its banner";
    EXPECT_LT(At(r, defeated)["timeScale"].GetDouble(), 1.0) << "the defeat did not slow time";
    EXPECT_GE(PlayerHealth(r, defeated), 1);
    // The defeat clears the arena of both minion kinds it summoned.
    const TracedFrame<TracedPosition> afterDefeat = TracedPositions(At(r, defeated + 1), {});
    EXPECT_EQ(afterDefeat.Clones("Minion") + afterDefeat.Clones("ArenaHopper"), 0) << "a minion outlived the boss";
    // Its defeated portrait stays beside the emptied bar.
    for (int f : {defeated + 1, defeated + 20})
    {
        const rapidjson::Value* icon = Member(r, f, "FoeIcon", "scripts");
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE((*icon)[0]["enabled"].GetBool()) << "the portrait was hidden, frame " << f;
        EXPECT_EQ(std::string((*Member(r, f, "FoeIcon", "image")).GetString()), "BruteHurtSprite") << "frame " << f;
    }

    // The reward goal wins the level: progress, the results, and the hub.
    int won = 0;
    for (int f = defeated; f <= kFrames && won == 0; ++f)
        if (Flow(r, f)["progressLevel"].GetInt() == 5)
            won = f;
    ASSERT_NE(won, 0) << "the boss's reward never won the level";
    EXPECT_EQ(SceneAt(r, won), "Level21");
    EXPECT_EQ(At(r, won)["timeScale"].GetDouble(), 1.0) << "the slow motion did not end";
    const int hub = FirstFrameIn(r, "Hub", won);
    ASSERT_NE(hub, 0) << "the results' continue did not lead to the hub";
    for (int f = level; f < hub; ++f)
        ASSERT_EQ(SceneAt(r, f), "Level21") << "frame " << f;
    EXPECT_EQ(Flow(r, kFrames)["progressLevel"].GetInt(), 5);
    EXPECT_EQ(Flow(r, kFrames)["reachedStage"].GetInt(), 2) << "the hub did not reach the second stage";
    EXPECT_GE(Flow(r, kFrames)["coins"].GetInt(), Flow(r, closed)["coins"].GetInt());

    Game::ProgressRecords reread;
    ASSERT_TRUE(ReadBackProgress(reread));
    EXPECT_EQ(reread.progressLevel, 5);
    bool done = false;
    ASSERT_TRUE(reread.completion->TryGetValue(System::String::New("Level21"), done));
    EXPECT_TRUE(done);

    struct Shot
    {
        int frame;
        const char* golden;
        const char* what;
    };
    for (const Shot& shot : {Shot{level + 2, kStartGolden, "the level's start"}, Shot{intro + 12, kFightGolden, "the boss on stage at its intro"}})
    {
        Picture picture;
        ASSERT_TRUE(ReadPicture(FrameFile(P("frames"), shot.frame), picture)) << shot.what;
        ExpectMatchesGolden(picture, shot.golden, shot.what);
    }
}
// Runs on a fixed frame time repeat exactly, the boss's random draws included: two null-device
// runs of the fight trace the boss, the player and every clone alike, frame by frame of the level.
TEST_F(Boss1Play, TwoRunsOnAFixedFrameTimeDrawTheSameFight)
{
    SavedProgress progress;
    progress.completedLevels = {"Level1", "Level2", "Level3", "Level4"};
    progress.progressLevel = 4;
    ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
    const std::string saved = ReadFile("home/tolva3d/Documents/game.sav");
    WriteFile("play.json", ScriptWithRoute());
    m_NullDevice = true;
    constexpr int kFrames = 1000;
    const std::vector<std::string> extra = {"-fixed-frame-time", "0.1", "-input-script", P("play.json")};
    const TracedRun first = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Boss,Player", extra);
    ASSERT_EQ(first.run.status, 0) << first.run.err;
    ASSERT_EQ(first.frames.size(), size_t(kFrames));
    WriteFile("home/tolva3d/Documents/game.sav", saved);
    const TracedRun second = RunAgain(first.build, kFrames, "Boss,Player", extra);
    ASSERT_EQ(second.frames.size(), size_t(kFrames));
    // The hub's load may end a frame or two apart: the runs are compared from the level's start.
    const int start1 = FirstFrameIn(first, "Level21", 1), start2 = FirstFrameIn(second, "Level21", 1);
    ASSERT_NE(start1, 0);
    ASSERT_NE(start2, 0);
    const std::vector<const char*> traced = {"Boss", "Player"};
    const auto one = TracedPosesByFrame(first, traced), two = TracedPosesByFrame(second, traced);
    int bossFrames = 0;
    for (int k = 0; k <= kFrames - std::max(start1, start2); ++k)
    {
        SCOPED_TRACE("level frame " + std::to_string(k + 1));
        const auto& a1 = one[size_t(start1 + k)];
        const auto& b1 = two[size_t(start2 + k)];
        ASSERT_EQ(a1.clones, b1.clones);
        for (const char* name : traced)
        {
            const TracedPose& a = a1[name];
            const TracedPose& b = b1[name];
            ASSERT_EQ(a.active, b.active) << name;
            if (std::isnan(a.x))
                continue;
            ASSERT_EQ(a.x, b.x) << name;
            ASSERT_EQ(a.y, b.y) << name;
            ASSERT_EQ(a.state, b.state) << name;
            bossFrames += a.active && std::string(name) == "Boss" ? 1 : 0;
        }
    }
    EXPECT_GT(bossFrames, 300) << "the fight was reached";
}


// A player knocked out in the arena: the fight stops with the knock-out. Behind the results
// panel the boss holds where it stood, in the state it was in, and summons no more minions.
TEST_F(Boss1Play, AKnockOutStopsTheFightBehindTheResultsPanel)
{
    // Nothing here is looked at: the null device runs it.
    m_NullDevice = true;
    SavedProgress progress;
    progress.completedLevels = LevelsBefore("Level21");
    progress.progressLevel = int(progress.completedLevels.size());
    ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
    // Into the arena as the win does, then no more shots.
    WriteFile("play.json", "{\"events\": [" + RouteToLevelEvents("Level21", false) + LevelScriptEvents("win_level21.json", 144) + "]}");
    constexpr int kFrames = 760;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Boss,Results",
                                    {"-fixed-frame-time", "0.1", "-input-script", P("play.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    int out = 0;
    for (int f = 1; f <= kFrames && out == 0; ++f)
        if (PlayerHealth(r, f) == 0 && ActiveAt(r, f, "Results"))
            out = f;
    ASSERT_NE(out, 0) << "the player was not knocked out";
    ASSERT_LT(out, kFrames - 100) << "too little of the panel's time is left to watch";
    EXPECT_EQ(SceneAt(r, kFrames), "Level21");
    const int state = Member(r, out, "Boss", "state")->GetInt();
    const double x = PosX(r, out, "Boss");
    const TracedFrame<TracedPosition> atOut = TracedPositions(At(r, out), {});
    const int minions = atOut.Clones("Minion") + atOut.Clones("ArenaHopper");
    EXPECT_GT(minions, 0) << "the fight had no minions to stop";
    for (int f = out; f <= kFrames; ++f)
    {
        ASSERT_EQ(Member(r, f, "Boss", "state")->GetInt(), state) << "the boss acts on, frame " << f;
        ASSERT_EQ(PosX(r, f, "Boss"), x) << "the boss moves on, frame " << f;
        const TracedFrame<TracedPosition> now = TracedPositions(At(r, f), {});
        ASSERT_LE(now.Clones("Minion") + now.Clones("ArenaHopper"), minions) << "a minion was summoned, frame " << f;
    }
}
} // namespace GameTests::Boss1Play
