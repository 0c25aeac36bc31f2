// The game as a player gets it: `make run` (scripts/run-player) boots the game's Data folder,
// which the build makes from tools/game/game.json, headless; and the scripted play on the
// description's Data folder, drawn on Mesa, from the title on a fresh install to the first-play
// card, with the title's and the card's frames held against their goldens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "GamePlayerRun.h"
#include "PlayerPictures.h"

namespace GameTests::Play
{
namespace
{
const char kTitleGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_title.png";
const char kIntroGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_intro.png";

// Each run on its own data home, as a fresh install has it.
class GamePlay : public GamePlayerTest
{
protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        m_HadHome = old != nullptr;
        if (m_HadHome)
            m_OldHome = old;
        setenv("XDG_DATA_HOME", P("home").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_HadHome)
            setenv("XDG_DATA_HOME", m_OldHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        GamePlayerTest::TearDown();
    }
    // Any file the runs left in the data home.
    bool SavedAnything()
    {
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(P("home"), ignored); it != std::filesystem::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_regular_file())
                return true;
        return false;
    }
    bool m_HadHome = false;
    std::string m_OldHome;
};

// The lines of a run's output that report a problem; the device's extension list names
// "GL_KHR_no_error" and is not one.
std::vector<std::string> GamePlayProblems(const std::vector<std::string>& lines)
{
    std::vector<std::string> problems;
    for (const std::string& line : lines)
        if (line.find("GL_") == std::string::npos)
            problems.push_back(line);
    return problems;
}

std::string GamePlayFrame(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}
} // namespace

// `make run` with no arguments: the player on build/game/Data, headless on Mesa, its default
// 120 frames. The title is the first scene: camera, canvas, event system, title music, title
// text, the block under it and the Play button with its label; its flow manager, the ninth
// object, leaves the scene for the objects kept across loads as it wakes.
TEST_F(GamePlay, MakeRunBootsTheGameAtItsTitle)
{
    const ProgramRun run = RunProgram(TOLVA_RUN_PLAYER, {TOLVA_BUILD_DIR});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("First scene: Assets/Scenes/Title.tolva (8 game objects)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.rfind("Ran 120 frames in "), std::string::npos) << run.err;
    const std::string problems = ProblemLines(run.err, {"Error", "error", "Exception", "Warning", "warning"});
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_FALSE(SavedAnything()) << "the title saves nothing";
}

// A fresh install: the splash's logo covers frames 1 to 101, the title comes in on frame 102;
// Play, tapped on frame 140 (the button's middle, 40 screen pixels below the screen's), opens the
// first-play card without a save.
TEST_F(GamePlay, OnAFreshInstallPlayOpensTheFirstPlayCard)
{
    m_NullDevice = false;
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    WriteFile("play.json", R"({"events": [
        {"frame": 140, "touch": {"id": 0, "phase": "began", "x": 667, "y": 335}},
        {"frame": 141, "touch": {"id": 0, "phase": "ended"}}]})");
    constexpr int kFrames = 180;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "PlayButton,CardText",
                                    {"-input-script", P("play.json"), "-capture-frames", P("frames")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(GamePlayProblems(r.problems), std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    EXPECT_EQ(std::string(r.frames[130]["scene"].GetString()), "Title");
    // The card's scene activates within a few frames of the tap (the load runs in the background).
    int intro = 0;
    for (int f = 139; f < kFrames && intro == 0; ++f)
        if (std::string(r.frames[f]["scene"].GetString()) == "Intro")
            intro = f + 1;
    ASSERT_NE(intro, 0);
    EXPECT_LE(intro, 150);
    const rapidjson::Value& flow = r.frames.back()["flow"];
    EXPECT_EQ(flow["coins"].GetInt(), 0);
    EXPECT_EQ(flow["progressLevel"].GetInt(), 0);
    EXPECT_EQ(flow["weapons"].GetInt(), 1);
    EXPECT_FALSE(SavedAnything());

    Picture title, card;
    ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames"), 130), title));
    ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames"), kFrames), card));
    ExpectMatchesGolden(title, kTitleGolden, "the title");
    ExpectMatchesGolden(card, kIntroGolden, "the first-play card");
}
} // namespace GameTests::Play
