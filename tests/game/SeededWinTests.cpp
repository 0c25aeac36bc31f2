// Each level's scripted win (tests/game/data/win_<level>.json, the route from the title through
// the hub first) played again under five seeds of the game's random numbers (-random-seed
// 1 to 5) from the save its own test starts from: a fair level is won by the same play under
// at least four of them. A level wins when the flow marks it completed. Each run prints
// "seeded win: <level> seed <n> won|lost problems <count> (<first>)" for scripts/random-play's
// table. The 60 runs take
// about 105 CPU seconds, more than the suite can spare: scripts/random-play runs them
// (--gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GamePlayerRun.h"
#include "GameRoutes.h"

namespace GameTests::SeededWins
{
namespace
{
// How a win file counts its frames: from its scene's start (its events name the scene, or the
// whole-stage play anchors them so), or from the level's first frame as frame 1 after the route
// (the boss tests move them to the frames after the route's level start).
enum class WinFrames
{
    FromSceneStart,
    FromLevelFrameOne,
};

struct WinPlay
{
    const char* level;
    const char* script;
    WinFrames frames;
    // The save the level's own test plays from (none: a fresh install).
    bool fresh;
    std::vector<std::string> completed;
    int progressLevel;
    int coins;
    std::vector<int> weaponLevels;
    // 0.1 s frames of the run, long enough for the results' continue.
    int runFrames;
};

const std::vector<std::string> kStageOne = {"Level1", "Level2", "Level3", "Level4", "Level21"};
const std::vector<std::string> kThroughStageTwo = {"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level21", "Level20"};
const std::vector<int> kStartSet = {0, 4, 4, 4, 4};
// Level2's goal gives the last set (Level1's gives none).
const std::vector<int> kAfterLevel2 = {0, 4, 4, 4, 0};

const WinPlay kWins[] = {
    {"Level1", "win_level1.json", WinFrames::FromSceneStart, true, {}, 0, 0, kStartSet, 430},
    {"Level2", "win_level2.json", WinFrames::FromSceneStart, false, {"Level1"}, 1, 3, kStartSet, 560},
    {"Level3", "win_level3.json", WinFrames::FromSceneStart, false, {"Level1", "Level2"}, 2, 5, kAfterLevel2, 540},
    {"Level4", "win_level4.json", WinFrames::FromSceneStart, false, LevelsBefore("Level4"), 2, 5, kAfterLevel2, 560},
    {"Level21", "win_level21.json", WinFrames::FromSceneStart, false, {"Level1", "Level2", "Level3", "Level4"}, 4, 10, kStartSet, 1250},
    {"Level5", "win_level5.json", WinFrames::FromSceneStart, false, kStageOne, 2, 12, kStartSet, 485},
    {"Level6", "win_level6.json", WinFrames::FromSceneStart, false, LevelsBefore("Level6"), 2, 12, kStartSet, 425},
    {"Level20", "win_level20.json", WinFrames::FromLevelFrameOne, false, {"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level21"}, 7, 0,
     kStartSet, 760},
    {"Level7", "win_level7.json", WinFrames::FromSceneStart, false, kThroughStageTwo, 8, 20, kStartSet, 520},
    {"Level8", "win_level8.json", WinFrames::FromSceneStart, false, LevelsBefore("Level8"), 8, 20, kStartSet, 1000},
    {"Level19", "win_level19.json", WinFrames::FromSceneStart, false,
     {"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7", "Level8", "Level21", "Level20"}, 10, 0, kStartSet, 1110},
    {"Level18", "win_level18.json", WinFrames::FromSceneStart, false, LevelsBefore("Level18"), 11, 0, kStartSet, 400},
};
constexpr uint32_t kSeeds[] = {1, 2, 3, 4, 5};
constexpr int kWinsNeeded = 4;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The route to the level, then the win file's events, each anchored to the level's first visit.
std::string WinScript(const WinPlay& win)
{
    rapidjson::Document file;
    file.Parse(ReadText(std::string(TOLVA_TEST_DATA_DIR) + "/" + win.script).c_str());
    if (file.HasParseError() || !file.IsObject() || !file.HasMember("events") || !file["events"].IsArray())
        throw std::runtime_error(std::string("the win script does not read: ") + win.script);
    std::string events = RouteToLevelEvents(win.level, win.fresh);
    auto& alloc = file.GetAllocator();
    for (rapidjson::Value& event : file["events"].GetArray())
    {
        if (!event.HasMember("scene"))
        {
            // Frame 1 after the route is the level's first traced frame, which counts 0 in the scene.
            if (win.frames == WinFrames::FromLevelFrameOne)
                event["frame"].SetInt(event["frame"].GetInt() - 1);
            event.AddMember("scene", rapidjson::Value(win.level, alloc), alloc);
        }
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        event.Accept(writer);
        events += ",\n" + std::string(out.GetString());
    }
    return "{\"events\": [" + events + "]}";
}

bool CompletedIn(const TracedRun& run, const char* level)
{
    for (const rapidjson::Document& frame : run.frames)
        for (const std::string& done : TracedFlowOf(frame).completed)
            if (done == level)
                return true;
    return false;
}

void PrintTo(const WinPlay& win, std::ostream* out) { *out << win.level << " by " << win.script; }

class SeededWin : public GamePlayerTest, public testing::WithParamInterface<WinPlay>
{
};
} // namespace

TEST_P(SeededWin, DISABLED_TheLevelsScriptedWinWinsUnderFourOfFiveSeeds)
{
    const WinPlay& win = GetParam();
    WriteFile("play.json", WinScript(win));
    std::vector<uint32_t> lost;
    for (uint32_t seed : kSeeds)
    {
        std::filesystem::remove_all(P("home"));
        if (!win.fresh)
        {
            SavedProgress progress;
            progress.completedLevels = win.completed;
            progress.progressLevel = win.progressLevel;
            progress.coins = win.coins;
            progress.weaponLevels = win.weaponLevels;
            ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
        }
        const TracedRun r = RunOn(TOLVA_BUILD_DIR "/game/Data", win.runFrames, "Player",
                                  {"-fixed-frame-time", "0.1", "-random-seed", std::to_string(seed), "-input-script", P("play.json")});
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        ASSERT_EQ(r.frames.size(), size_t(win.runFrames));
        ASSERT_NE(FirstTracedFrameIn(r, win.level, 1), 0) << "the route never reached " << win.level;
        const bool won = CompletedIn(r, win.level);
        std::cout << "seeded win: " << win.level << " seed " << seed << (won ? " won" : " lost") << " problems " << r.problems.size()
                  << (r.problems.empty() ? "" : " (" + r.problems.front() + ")") << std::endl;
        if (!won)
            lost.push_back(seed);
    }
    EXPECT_LE(lost.size(), std::size(kSeeds) - kWinsNeeded) << win.level << " lost under " << testing::PrintToString(lost);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, SeededWin, testing::ValuesIn(kWins), [](const testing::TestParamInfo<WinPlay>& info) {
    return std::string(info.param.level);
});
} // namespace GameTests::SeededWins
