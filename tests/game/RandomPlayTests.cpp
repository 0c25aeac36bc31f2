// Every level played at random on the game's own Data (build/game/Data), headless without
// graphics: from the title through the hub into the level, then 1,500 frames of keys held and
// released at random (RandomPlay.h), each seed also the seed of the game's random numbers
// (-random-seed); once from the save of a player who reaches the level with the start weapon
// alone (Level1: a fresh install) and once with all five weapon sets owned. No run may report
// an error, a warning or an exception, and nothing the game makes may pile up past the bounds
// RandomPlay.h names. Two seeds per level and save; TOLVA_RANDOM_PLAY_SEEDS=<n> makes it n
// (scripts/random-play runs ten and prints the table).
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "GamePlayerRun.h"
#include "GameRoutes.h"
#include "RandomPlay.h"

namespace GameTests::RandomPlayRuns
{
namespace
{
struct RandomPlayCase
{
    const char* level;
    RandomPlayArms arms;
    uint32_t seed;
};

// Seeds 1 to the count TOLVA_RANDOM_PLAY_SEEDS gives (2 when not set).
std::vector<RandomPlayCase> AllCases()
{
    int seeds = 2;
    if (const char* asked = std::getenv("TOLVA_RANDOM_PLAY_SEEDS"); asked != nullptr && std::atoi(asked) > 0)
        seeds = std::atoi(asked);
    std::vector<RandomPlayCase> cases;
    for (const char* level : kLevelsInPlayOrder)
        for (RandomPlayArms arms : {RandomPlayArms::StartSet, RandomPlayArms::AllSets})
            for (int seed = 1; seed <= seeds; ++seed)
                cases.push_back({level, arms, uint32_t(seed)});
    return cases;
}

void PrintTo(const RandomPlayCase& c, std::ostream* out) { *out << c.level << ' ' << ArmsName(c.arms) << " seed " << c.seed; }

std::string CaseName(const testing::TestParamInfo<RandomPlayCase>& info)
{
    std::string arms = info.param.arms == RandomPlayArms::StartSet ? "StartSet" : "AllSets";
    return std::string(info.param.level) + "_" + arms + "_Seed" + std::to_string(info.param.seed);
}

std::vector<int> WeaponLevelsAt(const rapidjson::Document& frame)
{
    std::vector<int> levels;
    for (const auto& level : frame["flow"]["weaponLevels"].GetArray())
        levels.push_back(level.GetInt());
    return levels;
}

// The player's output from the first problem line on, a few lines (an exception's stack).
std::string ReportedAround(const std::string& err, const std::vector<std::string>& problems)
{
    if (problems.empty())
        return {};
    const std::string& first = problems.front();
    const size_t colon = first.find(": ");
    // A traced report ("Warning: <message>") is found in the output by its message.
    const std::string message = err.find(first) == std::string::npos && colon != std::string::npos ? first.substr(colon + 2) : first;
    const size_t at = err.find(message);
    if (at == std::string::npos)
        return {};
    size_t end = at;
    for (int line = 0; line < 8 && end != std::string::npos; ++line)
        end = err.find('\n', end + 1);
    return err.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class RandomPlay : public GamePlayerTest, public testing::WithParamInterface<RandomPlayCase>
{
};
} // namespace

TEST_P(RandomPlay, PlaysWithoutProblemsAndNothingPilesUp)
{
    const RandomPlayCase& c = GetParam();
    const std::optional<SavedProgress> progress = ProgressReaching(c.level, c.arms, c.seed);
    if (progress)
    {
        ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), *progress));
    }
    WriteFile("play.json", RandomPlayScript(c.level, !progress, c.seed, kRandomPlayLevelFrames));
    const int frames = kRandomPlayRouteFrames + kRandomPlayLevelFrames;
    const TracedRun r = RunOn(TOLVA_BUILD_DIR "/game/Data", frames, "Player",
                              {"-fixed-frame-time", kRandomPlayFrameTime, "-random-seed", std::to_string(c.seed), "-input-script", P("play.json")});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_EQ(r.frames.size(), size_t(frames));
    const RandomPlaySummary summary = SummarizeRandomPlay(r, c.level);
    // The line scripts/random-play gathers into its table; the script and the trace kept for a
    // look when it asks (TOLVA_RANDOM_PLAY_KEEP=<folder>).
    std::cout << "random play: " << RandomPlayTableLine(c.level, c.arms, c.seed, summary) << std::endl;
    if (const char* keep = std::getenv("TOLVA_RANDOM_PLAY_KEEP"); keep != nullptr && *keep != '\0')
    {
        const std::string name = std::string(keep) + "/" + c.level + "-" + ArmsName(c.arms) + "-" + std::to_string(c.seed);
        std::filesystem::create_directories(keep);
        std::filesystem::copy_file(P("play.json"), name + ".json", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(P("t.jsonl"), name + ".jsonl", std::filesystem::copy_options::overwrite_existing);
        std::ofstream(name + ".err") << r.run.err;
    }

    const int start = FirstTracedFrameIn(r, c.level, 1);
    ASSERT_NE(start, 0) << "the route never reached " << c.level;
    EXPECT_GE(summary.levelFrames, kRandomPlayLevelFrames) << c.level << " started on frame " << start << " or was left";
    const std::vector<int> saved = progress ? progress->weaponLevels : SavedProgress().weaponLevels;
    EXPECT_EQ(WeaponLevelsAt(r.frames[size_t(start - 1)]), saved) << "the level is played with other weapons than the save's";
    // The keys reach the game: a pause pressed while the level runs pauses it, and it is resumed;
    // an ended level shows its results and takes no pause. The player runs.
    const int firstPause = FirstRandomPauseFrame(c.seed, kRandomPlayLevelFrames);
    if (firstPause != 0 && (summary.endedFrame == 0 || firstPause < summary.endedFrame))
    {
        EXPECT_GT(summary.pausedFrames, 0) << "never paused";
    }
    else
    {
        EXPECT_EQ(summary.pausedFrames, 0) << "paused after the level ended on its frame " << summary.endedFrame;
    }
    EXPECT_LT(summary.pausedFrames, summary.levelFrames / 2) << "not resumed";
    EXPECT_GE(summary.ranAcross, kRandomPlayRunsAtLeast) << "the player hardly moved";
    EXPECT_EQ(summary.problems, std::vector<std::string>{}) << "first reported at the level's frame " << summary.firstProblemFrame << ":\n"
                                                            << ReportedAround(r.run.err, summary.problems);
    EXPECT_EQ(summary.pastBoundPrefab, "") << summary.pastBoundCopies << " live copies of " << summary.pastBoundPrefab << " piled up past "
                                           << MaxLiveCopiesOf(summary.pastBoundPrefab) << " (frame " << summary.pastBoundFrame << ")";
    EXPECT_LE(summary.mostCopiesInAll, kMaxLiveCopies);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, RandomPlay, testing::ValuesIn(AllCases()), CaseName);

// The random keys depend on the seed alone, and differ from seed to seed; a save with all sets
// owns each of the five, and the start set's save owns the first alone.
TEST(RandomPlayScript, TheSeedDecidesTheKeysAndTheSavesOwnTheirSets)
{
    const std::string one = RandomPlayScript("Level3", false, 7, kRandomPlayLevelFrames);
    EXPECT_EQ(one, RandomPlayScript("Level3", false, 7, kRandomPlayLevelFrames));
    EXPECT_NE(one, RandomPlayScript("Level3", false, 8, kRandomPlayLevelFrames));
    rapidjson::Document script;
    script.Parse(one.c_str());
    ASSERT_FALSE(script.HasParseError());
    // Per key its presses and releases, which alternate from a press on; the level's last keyed frame.
    std::map<std::string, std::vector<bool>> presses;
    int last = 0;
    for (const rapidjson::Value& event : script["events"].GetArray())
        if (event.HasMember("key"))
        {
            EXPECT_EQ(std::string(event["scene"].GetString()), "Level3");
            presses[event["key"]["name"].GetString()].push_back(event["key"]["down"].GetBool());
            last = std::max(last, event["frame"].GetInt());
        }
    for (const char* key : {"left", "right", "up", "space", "return", "a", "d", "w", "q", "e"})
        EXPECT_GE(presses[key].size(), 2u) << key << " is never pressed";
    EXPECT_GE(presses["p"].size() + presses["escape"].size(), 4u) << "no pause and resume";
    for (const auto& [key, downs] : presses)
        for (size_t i = 0; i < downs.size(); ++i)
            EXPECT_EQ(downs[i], i % 2 == 0) << key << " event " << i;
    EXPECT_GE(last, kRandomPlayLevelFrames - 100) << "the keys stop long before the level's last frames";
    EXPECT_LE(last, kRandomPlayLevelFrames);

    EXPECT_FALSE(ProgressReaching("Level1", RandomPlayArms::StartSet, 1).has_value());
    const std::optional<SavedProgress> start = ProgressReaching("Level20", RandomPlayArms::StartSet, 1);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->completedLevels, (std::vector<std::string>{"Level1", "Level2", "Level3", "Level4", "Level21", "Level5", "Level6"}));
    EXPECT_EQ(start->weaponLevels, SavedProgress().weaponLevels);
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        const std::optional<SavedProgress> armed = ProgressReaching("Level1", RandomPlayArms::AllSets, seed);
        ASSERT_TRUE(armed.has_value());
        EXPECT_TRUE(armed->completedLevels.empty());
        ASSERT_EQ(armed->weaponLevels.size(), 5u);
        for (int upgrade : armed->weaponLevels)
            EXPECT_TRUE(upgrade >= 0 && upgrade <= 2) << "seed " << seed << ": upgrade " << upgrade;
    }
    EXPECT_THROW(ProgressReaching("Level9", RandomPlayArms::StartSet, 1), std::invalid_argument);
}
} // namespace GameTests::RandomPlayRuns
