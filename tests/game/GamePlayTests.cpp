// The game as a player gets it: `make run` (scripts/run-player) boots the game's Data folder,
// which the build makes from tools/game/game.json, headless, and `make play` opens it in a
// window; the scripted play on the description's Data folder, drawn on Mesa, from the title on
// a fresh install to the first-play card, and with a save from the title to the hub, whose
// second level's area opens once a level is done; the frames held against their goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "GamePlayerRun.h"
#include "GameRoutes.h"
#include "PlayerPictures.h"
#include "game/flow/ProgressSave.h"
#include "game/util/GameText.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::Play
{
namespace
{
const char kTitleGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_title.png";
const char kIntroGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_intro.png";
const char kHubGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_hub_open.png";
const char kNewGameGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_new_game.png";

// With a save: Play on frame 140; Level2's button (94 canvas units right of the middle and 30
// below, two screen pixels a unit) on frame 200; the events list is left open for more.
const char kGamePlayPicksLevel2[] = R"({"events": [
        {"frame": 140, "touch": {"id": 0, "phase": "began", "x": 667, "y": 335}},
        {"frame": 141, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 200, "touch": {"id": 0, "phase": "began", "x": 855, "y": 315}},
        {"frame": 201, "touch": {"id": 0, "phase": "ended"}}
)";

// Each run on its own data home, as a fresh install has it.
class GamePlay : public FreshDataHomeTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        FreshDataHomeTest::TearDown();
    }
    // The progress a player would have saved, where the player keeps it: the flow manager's
    // nine records with the first level done or not.
    void SaveProgress(int progressLevel, int coins, bool firstLevelDone)
    {
        SavedProgress progress;
        if (firstLevelDone)
            progress.completedLevels = {"Level1"};
        progress.coins = coins;
        progress.progressLevel = progressLevel;
        ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
        ASSERT_TRUE(std::filesystem::exists(P("home/tolva3d/Documents/game.sav")));
    }
    // The run built its data, ran to its end without a problem line and traced every frame.
    void ExpectACleanRun(const TracedRun& r, int frames)
    {
        ASSERT_EQ(r.build.status, 0) << r.build.err;
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_EQ(r.problems, std::vector<std::string>{});
        ASSERT_EQ(r.frames.size(), size_t(frames));
    }
    // A run that tapped Play and then Level2's item (kGamePlayPicksLevel2): on frame `at` it is in
    // the hub with the saved coins and progress, Level2's lock cover shown or not, Level2 picked for
    // the showcase when it is open and nothing picked while its lock covers it, and the hub's start
    // saved the progress it loaded (read back from "game.sav" unless the run went on to delete it).
    void ExpectTheHubPicksLevel2(const TracedRun& r, int frames, int at, int coins, int progressLevel, bool level2Locked,
                                 bool firstLevelDone, bool readBack = true)
    {
        ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, frames));
        const rapidjson::Document& last = r.frames[size_t(at - 1)];
        ASSERT_EQ(std::string(last["scene"].GetString()), "Hub");
        EXPECT_EQ(last["flow"]["coins"].GetInt(), coins);
        EXPECT_EQ(last["flow"]["progressLevel"].GetInt(), progressLevel);
        const rapidjson::Value* cover = TracedMember(last, "PickLevel2Lock", "active");
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->GetBool(), level2Locked);
        // The showcase names the picked item and types its line.
        const rapidjson::Value* name = TracedMember(last, "ItemName", "text");
        const rapidjson::Value* tag = TracedMember(last, "ItemTag", "text");
        const rapidjson::Value* line = TracedMember(last, "Dialogue", "text");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(tag, nullptr);
        ASSERT_NE(line, nullptr);
        if (firstLevelDone)
        {
            EXPECT_EQ(std::string(name->GetString()), "Level2");
            EXPECT_EQ(std::string(tag->GetString()), "The boss");
            EXPECT_EQ(std::string(line->GetString()).rfind("> The way to Level2", 0), 0u) << line->GetString();
        }
        else
        {
            // The closed area's lock takes the tap: nothing is picked.
            EXPECT_EQ(std::string(name->GetString()), "");
            EXPECT_EQ(std::string(line->GetString()), "");
        }
        // The hub's start saved the progress it loaded.
        bool saved = false;
        for (const rapidjson::Document& frame : r.frames)
            if (const rapidjson::Value* popup = TracedMember(frame, "PopupText", "text"))
                saved = saved || std::string(popup->GetString()) == "Saved";
        EXPECT_TRUE(saved);
        if (!readBack)
            return;
        Game::ProgressRecords reread;
        ASSERT_TRUE(ReadBackProgress(reread));
        EXPECT_EQ(reread.progressLevel, progressLevel);
        bool done = false;
        ASSERT_TRUE(reread.completion->TryGetValue(System::String::New("Level1"), done));
        EXPECT_EQ(done, firstLevelDone);
    }
    // "game.sav" in the data home, read back with the kit.
    bool ReadBackProgress(Game::ProgressRecords& out)
    {
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
        return Game::ReadProgress(out);
    }
    // "game.sav" reads back with the first level done, progress 1 and the coins.
    void ExpectSavedWithTheFirstLevelDone(int coins)
    {
        Game::ProgressRecords reread;
        ASSERT_TRUE(ReadBackProgress(reread));
        EXPECT_EQ(reread.progressLevel, 1);
        EXPECT_EQ(reread.coins, coins);
        bool done = false;
        ASSERT_TRUE(reread.completion->TryGetValue(System::String::New("Level1"), done));
        EXPECT_TRUE(done);
    }
    // Any file the runs left in the game's save folder of the data home (the player's own
    // preferences, written at every pause and at quit, lie beside it).
    bool SavedAnything()
    {
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(P("home/tolva3d/Documents"), ignored);
             it != std::filesystem::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_regular_file())
                return true;
        return false;
    }
};


std::string GamePlayFrame(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}
} // namespace

// `make run` with no arguments: the player on build/game/Data, headless on Mesa, its default
// 120 frames. The title is the first scene: camera, canvas, event system, title music, title
// text and its line, the block under it and the Play button with its label; its flow manager,
// the tenth object, leaves the scene for the objects kept across loads as it wakes.
TEST_F(GamePlay, MakeRunBootsTheGameAtItsTitle)
{
    const ProgramRun run = RunProgram(TOLVA_RUN_PLAYER, {TOLVA_BUILD_DIR});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("First scene: Assets/Scenes/Title.tolva (9 game objects)\n"), std::string::npos) << run.err;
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
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "PlayButton,CardText,SaveNotice",
                                    {"-input-script", P("play.json"), "-capture-frames", P("frames"), "-capture-frame-list",
                                     "130," + std::to_string(kFrames)});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, kFrames));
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
    // No save was kept aside: the card's line about one stays hidden.
    const rapidjson::Value* notice = TracedMember(r.frames.back(), "SaveNotice", "active");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->GetBool());

    Picture title, card;
    ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames"), 130), title));
    ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames"), kFrames), card));
    ExpectMatchesGolden(title, kTitleGolden, "the title");
    ExpectMatchesGolden(card, kIntroGolden, "the first-play card");
}

// `make play`: the same folder in a window (SDL's offscreen video driver here), 120 frames.
TEST_F(GamePlay, MakePlayOpensTheTitleInAWindow)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const ProgramRun run = RunProgram(TOLVA_RUN_PLAYER, {TOLVA_BUILD_DIR, "--windowed", "-frames", "120"});
    unsetenv("SDL_VIDEODRIVER");
    if (run.err.find("gfx device intialization failed") != std::string::npos || run.err.find("windowed mode: ") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES context or no offscreen window on this machine: " << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The window shows the engine's frames"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("First scene: Assets/Scenes/Title.tolva (9 game objects)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.rfind("Ran 120 frames in "), std::string::npos) << run.err;
}

// An input script's gamepad in a window (SDL's offscreen video driver): its D-pad runs the player
// as it does headless, the window's own controller poll taking nothing from it. In 0.1 s frames
// from a fresh install: Play, the card's button, Level1's item and go, then the D-pad right
// from the level's 20th frame to its 45th. About 5 CPU seconds.
TEST_F(GamePlay, TheInputScriptsDpadRunsThePlayerInAWindow)
{
    m_NullDevice = false;
    WriteFile("pad.json", R"({"events": [
        {"frame": 30, "touch": {"id": 0, "phase": "began", "x": 667, "y": 335}},
        {"frame": 31, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 60, "touch": {"id": 0, "phase": "began", "x": 667, "y": 275}},
        {"frame": 61, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 100, "touch": {"id": 0, "phase": "began", "x": 479, "y": 315}},
        {"frame": 101, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 106, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 107, "touch": {"id": 0, "phase": "ended"}},
        {"scene": "Level1", "frame": 20, "joystick": {"element": "dpad", "x": 1, "y": 0}},
        {"scene": "Level1", "frame": 45, "joystick": {"element": "dpad", "x": 0, "y": 0}}]})");
    constexpr int kFrames = 200;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player",
                                    {"-windowed", "-fixed-frame-time", "0.1", "-input-script", P("pad.json")});
    unsetenv("SDL_VIDEODRIVER");
    if (r.run.err.find("gfx device intialization failed") != std::string::npos || r.run.err.find("windowed mode: ") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES context or no offscreen window on this machine: " << r.run.err;
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    const int level = FirstTracedFrameIn(r, "Level1", 1);
    ASSERT_NE(level, 0);
    ASSERT_LT(level + 50, kFrames);
    const auto x = [&](int frame) { return TracedPositions(r.frames[size_t(frame - 1)], {"Player"})["Player"].x; };
    // Standing until the D-pad goes right, then running right over the level's open first
    // stretch (headless the same script runs about 160 units in 0.5 s).
    EXPECT_NEAR(x(level + 18), x(level + 5), 0.01);
    EXPECT_GT(x(level + 30) - x(level + 19), 100.0);
}

// A player who owns all five weapon sets: Level1 starts without a fault (the pause panel has a
// slot for each), and a weapon picked there is the one E and Q step on from. In 0.1 s frames: the
// route to Level1, then from the level's start P on 10, the fourth slot tapped on 15, E on 20
// and 25, Q on 30. About 3 CPU seconds.
TEST_F(GamePlay, WithEveryWeaponSetThePausePanelsPickIsWhereTheWeaponKeysStepFrom)
{
    SavedProgress progress;
    progress.completedLevels = {"Level1", "Level2", "Level3", "Level4"};
    progress.progressLevel = 4;
    progress.weaponLevels = {0, 0, 0, 0, 0};
    ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
    const auto key = [](int frame, const char* name) {
        return ",\n{\"scene\": \"Level1\", \"frame\": " + std::to_string(frame) + ", \"key\": {\"name\": \"" + name +
               "\", \"down\": true}},\n{\"scene\": \"Level1\", \"frame\": " + std::to_string(frame + 1) + ", \"key\": {\"name\": \"" +
               name + "\", \"down\": false}}";
    };
    // The fourth of the panel's five slots: 60 canvas units right of its middle, 64 below.
    const std::string slot = ",\n{\"scene\": \"Level1\", \"frame\": 15, \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": 787, \"y\": 247}},"
                             "\n{\"scene\": \"Level1\", \"frame\": 16, \"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
    WriteFile("weapons.json", "{\"events\": [\n" + RouteToLevelEvents("Level1", false) + key(10, "p") + slot + key(20, "e") +
                                  key(25, "e") + key(30, "q") + "]}");
    constexpr int kFrames = 320;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player",
                                    {"-fixed-frame-time", "0.1", "-input-script", P("weapons.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, kFrames));
    const int level = FirstTracedFrameIn(r, "Level1", 1);
    ASSERT_NE(level, 0);
    ASSERT_LT(level + 35, kFrames);
    EXPECT_EQ(r.frames[size_t(level)]["flow"]["weapons"].GetInt(), 5);
    const auto index = [&](int frame) {
        const rapidjson::Value* player = TracedMember(r.frames[size_t(level + frame - 2)], "Player", "player");
        return player == nullptr ? -1 : (*player)["weaponIndex"].GetInt();
    };
    // The level's frame n is traced at level + n - 1: the pick, each E and the Q have run by the
    // frame after their own.
    EXPECT_EQ(index(12), 0);
    EXPECT_EQ(index(18), 3) << "the fourth slot's weapon";
    EXPECT_EQ(index(23), 4) << "E: the one after the picked one";
    EXPECT_EQ(index(28), 0) << "E past the last: the first";
    EXPECT_EQ(index(33), 4) << "Q below the first: the last";
}

// The title's file cut short: the failure is known behind the splash, and a run that ends there
// ends with status 1, where the whole file's run ends with 0.
TEST_F(GamePlay, AFirstSceneThatFailedToLoadEndsARunDuringTheSplashWithAFailure)
{
    const TracedRun whole = BuildAndRun(TOLVA_GAME_DESCRIPTION, 2, "");
    ASSERT_EQ(whole.build.status, 0) << whole.build.err;
    EXPECT_EQ(whole.run.status, 0) << whole.run.err;
    EXPECT_NE(whole.run.err.find("First scene: not started; the run ended while the splash showed\n"), std::string::npos) << whole.run.err;
    const std::filesystem::path level0 = P("Data/level0");
    std::filesystem::resize_file(level0, std::filesystem::file_size(level0) / 2);
    const ProgramRun cut = RunProgram(TOLVA_PLAYER, {"-data", P("Data"), "-frames", "2", "-batchmode", "-null-gfx-device"});
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_NE(cut.err.find("Failed to load '"), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("the scene could not be loaded"), std::string::npos) << cut.err;
}

// `make play` where there is no display to open a window on: one line says so and how to run
// headless, and the run ends with status 1 instead of running on unseen.
TEST_F(GamePlay, MakePlayWithoutADisplaySaysHowToRunHeadless)
{
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = std::getenv(name))
        {
            kept.emplace_back(name, value);
            unsetenv(name);
        }
    const ProgramRun run = RunProgram(TOLVA_RUN_PLAYER, {TOLVA_BUILD_DIR, "--windowed", "-frames", "2"});
    for (const auto& [name, value] : kept)
        setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("windowed mode: there is no display to open a window on"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Run the game headless with scripts/run-player"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Ran 2 frames"), std::string::npos) << run.err;
}

// With a save, Play loads it and opens the hub, whose start saves again. Level2's item sits behind
// its lock cover, which opens with the first completed level; tapping the item's button selects it for
// the showcase. Without a finished level the area stays closed and its lock takes the tap;
// with one, the new-game button pressed twice deletes the save and opens the new-game screen.
TEST_F(GamePlay, WithASavePlayOpensTheHubWhereTheSecondLevelOpensAfterTheFirst)
{
    m_NullDevice = false;
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    // The drawn run goes on to the new-game button, pressed twice, and the new-game screen.
    WriteFile("play.json", std::string(kGamePlayPicksLevel2) + "]}");
    WriteFile("newgame.json", std::string(kGamePlayPicksLevel2) + R"(,
        {"frame": 270, "touch": {"id": 0, "phase": "began", "x": 1167, "y": 155}},
        {"frame": 271, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 280, "touch": {"id": 0, "phase": "began", "x": 1167, "y": 155}},
        {"frame": 281, "touch": {"id": 0, "phase": "ended"}}]})");
    constexpr int kHubFrame = 260;
    constexpr int kNewGameFrames = 320;
    struct Case
    {
        int progressLevel;
        bool firstLevelDone;
        bool level2Locked;
        bool drawn;
    };
    for (const Case& c : {Case{0, false, true, false}, Case{1, true, false, true}})
    {
        SCOPED_TRACE(c.level2Locked ? "Level2 locked" : "Level2 open");
        std::filesystem::remove_all(P("home"));
        std::filesystem::remove_all(P("frames"));
        ASSERT_NO_FATAL_FAILURE(SaveProgress(c.progressLevel, 3, c.firstLevelDone));
        std::vector<std::string> extra = {"-input-script", P(c.drawn ? "newgame.json" : "play.json")};
        if (c.drawn)
            extra.insert(extra.end(), {"-capture-frames", P("frames"), "-capture-frame-list",
                                       std::to_string(kHubFrame) + "," + std::to_string(kNewGameFrames)});
        const int frames = c.drawn ? kNewGameFrames : kHubFrame;
        const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, frames, "PickLevel2Lock,ItemName,ItemTag,Dialogue,PopupText,NewGameText", extra);
        ASSERT_NO_FATAL_FAILURE(ExpectTheHubPicksLevel2(r, frames, kHubFrame, 3, c.progressLevel, c.level2Locked, c.firstLevelDone, !c.drawn));
        if (c.drawn)
        {
            Picture hub, newGame;
            ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames"), kHubFrame), hub));
            ExpectMatchesGolden(hub, kHubGolden, "the hub with Level2 open");
            ASSERT_EQ(std::string(r.frames.back()["scene"].GetString()), "NewGame");
            const rapidjson::Value* text = TracedMember(r.frames.back(), "NewGameText", "text");
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text->GetString()), "A new game begins");
            EXPECT_FALSE(std::filesystem::exists(P("home/tolva3d/Documents/game.sav"))) << "the new game deleted the save";
            ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames"), kNewGameFrames), newGame));
            ExpectMatchesGolden(newGame, kNewGameGolden, "the new-game screen");
        }
    }
}
} // namespace GameTests::Play

namespace GameTests::Play
{
namespace
{
// On a fresh install: Play on frame 140, the first-play card's button on frame 180; the events
// list is left open for more.
const char kGamePlayToTheHub[] = R"({"events": [
        {"frame": 140, "touch": {"id": 0, "phase": "began", "x": 667, "y": 335}},
        {"frame": 141, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 180, "touch": {"id": 0, "phase": "began", "x": 667, "y": 275}},
        {"frame": 181, "touch": {"id": 0, "phase": "ended"}}
)";
} // namespace

// The first-play card's button goes on to the hub (the card's middle 20 canvas units above the
// screen's, the button 70 below that: 100 screen pixels below the middle), whose start saves the
// fresh progress.
TEST_F(GamePlay, TheFirstPlayCardsButtonOpensTheHub)
{
    WriteFile("play.json", std::string(kGamePlayToTheHub) + "]}");
    constexpr int kFrames = 320;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "CardText,PopupText", {"-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, kFrames));
    EXPECT_EQ(std::string(r.frames[178]["scene"].GetString()), "Intro");
    int hub = 0;
    for (int f = 180; f < kFrames && hub == 0; ++f)
        if (std::string(r.frames[f]["scene"].GetString()) == "Hub")
            hub = f + 1;
    ASSERT_NE(hub, 0) << "the card's button left the card up";
    // The hub's load takes a few frames after the card's button.
    EXPECT_LE(hub, 260);
    EXPECT_TRUE(SavedAnything()) << "the hub saves as it starts";
    Game::ProgressRecords reread;
    ASSERT_TRUE(ReadBackProgress(reread));
    EXPECT_EQ(reread.progressLevel, 0);
    EXPECT_EQ(reread.coins, 0);
}
} // namespace GameTests::Play

namespace GameTests::Play
{
// From the hub into the first level: its item's button picks it, the go button shows the loading
// screen, whose clip lets the held level in (Level1's item 94 canvas units left of the middle
// and 30 below; the go button 110 below). The level's HUD starts without a fault and the
// player stands at its start.
TEST_F(GamePlay, TheHubsGoButtonEntersTheFirstLevelThroughTheLoadingScreen)
{
    WriteFile("play.json", std::string(kGamePlayToTheHub) + R"(,
        {"frame": 230, "touch": {"id": 0, "phase": "began", "x": 479, "y": 315}},
        {"frame": 231, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 240, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 241, "touch": {"id": 0, "phase": "ended"}}]})");
    constexpr int kFrames = 480;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,LoadingScreen", {"-input-script", P("play.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(ProblemLines(r.run.err, {"Exception"}), "");
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    // The screen shows from the tap until the level replaces the hub.
    const rapidjson::Value* shown = TracedMember(r.frames[238], "LoadingScreen", "active");
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->GetBool());
    int level = 0;
    for (int f = 241; f < kFrames && level == 0; ++f)
        if (std::string(r.frames[f]["scene"].GetString()) == "Level1")
        {
            level = f + 1;
            const rapidjson::Value* during = TracedMember(r.frames[f - 1], "LoadingScreen", "active");
            ASSERT_NE(during, nullptr);
            EXPECT_TRUE(during->GetBool());
        }
    ASSERT_NE(level, 0) << "the held level never came in";
    // The guide's walk in and the clip's turn (two seconds at most), and the background load.
    EXPECT_LE(level, 241 + 160);
    const rapidjson::Value* x = TracedMember(r.frames.back(), "Player", "position");
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR((*x)["x"].GetDouble(), -160.0, 0.5);
    EXPECT_EQ(r.frames.back()["flow"]["coins"].GetInt(), 0);
}

// A won first level: into Level1 as above, then Right from frame 430 over a coin, with a jump
// (Space) over the hazard on frame 533, shots that beat the charger, Right again and a jump
// over the block onto the goal, which completes the level in the flow manager's progress. The
// win is saved as it is won: the run ends on the results panel, before any way back to the
// hub, and "game.sav" reads back with the level done.
TEST_F(GamePlay, AWonFirstLevelIsKeptInTheSavedProgress)
{
    WriteFile("play.json", std::string(kGamePlayToTheHub) + R"(,
        {"frame": 230, "touch": {"id": 0, "phase": "began", "x": 479, "y": 315}},
        {"frame": 231, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 240, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 241, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 430, "key": {"name": "right", "down": true}},
        {"frame": 533, "key": {"name": "space", "down": true}},
        {"frame": 535, "key": {"name": "space", "down": false}},
        {"frame": 605, "key": {"name": "right", "down": false}},
        {"frame": 610, "key": {"name": "return", "down": true}},
        {"frame": 680, "key": {"name": "return", "down": false}},
        {"frame": 690, "key": {"name": "right", "down": true}},
        {"frame": 725, "key": {"name": "space", "down": true}},
        {"frame": 755, "key": {"name": "space", "down": false}},
        {"frame": 765, "key": {"name": "right", "down": false}}]})");
    constexpr int kFrames = 950;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Results", {"-input-script", P("play.json")});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    EXPECT_EQ(ProblemLines(r.run.err, {"Exception"}), "");
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    int coin = 0, won = 0;
    for (int f = 0; f < kFrames; ++f)
    {
        const rapidjson::Document& frame = r.frames[size_t(f)];
        if (!frame.HasMember("flow"))
            continue;
        const rapidjson::Value& flow = frame["flow"];
        if (coin == 0 && flow["coins"].GetInt() == 1)
        {
            coin = f + 1;
            EXPECT_EQ(std::string(frame["scene"].GetString()), "Level1") << "frame " << coin;
            EXPECT_EQ(flow["progressLevel"].GetInt(), 0) << "the coin comes before the goal";
        }
        if (won == 0 && flow["progressLevel"].GetInt() == 1)
        {
            won = f + 1;
            ASSERT_EQ(flow["completed"].Size(), 1u);
            EXPECT_EQ(std::string(flow["completed"][0].GetString()), "Level1");
        }
    }
    ASSERT_NE(coin, 0) << "no coin was taken";
    ASSERT_NE(won, 0) << "the goal was not reached";
    EXPECT_GT(won, coin);
    EXPECT_EQ(std::string(r.frames.back()["scene"].GetString()), "Level1");
    const rapidjson::Value* results = TracedMember(r.frames.back(), "Results", "active");
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->GetBool()) << "the results panel is up";
    ASSERT_NO_FATAL_FAILURE(ExpectSavedWithTheFirstLevelDone(1));
}
} // namespace GameTests::Play

namespace GameTests::Play
{
namespace
{
const char kFreshHubGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_hub.png";
const char kLevelStartGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level1_start.png";
const char kLevelHitGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level1_hit.png";
const char kLevelFoesGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level1_foes.png";
const char kResultsGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level1_results.png";
const char kHubAfterLevel1Golden[] = TOLVA_TEST_DATA_DIR "/../golden/game_hub_level1_done.png";

// The frames of tests/game/data/play_level1.json: Play on 140, the card's button on 180, Level1's
// item on 260 and the go button on 270; Right held from 460 over the first coin and under the
// flyer, which dives, and the health pick-up to the hazard's base, a hop (Space) on 593 onto its
// top, let go on 600 while its knock-back throws the player clear; Return held from 640 to 710
// beats the charger; Left from 720 to 735 for a run-up, Right again from 736 with a jump on 748
// over the hazard, to the block, a jump over it from 806 onto the goal; the results panel's
// continue button on 1030.
constexpr int kPlayLevelItemTap = 260;
constexpr int kPlayRightDown = 460;
constexpr int kPlayContinueTap = 1030;
// Under way, a second and a half after Right: the flyer dives from its perch.
constexpr int kPlayFoesMoving = kPlayRightDown + 80;

// The level view at this 1334 x 750 screen: the HUD's fit narrows the level camera to the middle
// 84 % and the upper three quarters, and the level's border camera clears the rest to
// (0.08, 0.09, 0.14), so no earlier frame shows there.
void ExpectGamePlayBorderCleared(const Picture& picture, const char* what)
{
    SCOPED_TRACE(what);
    // Left of, right of and below the view, clear of the HUD's controls.
    const int points[][2] = {{50, 400}, {1300, 450}, {667, 650}, {5, 745}};
    for (const auto& point : points)
    {
        const uint8_t* pixel = PixelAt(picture, point[0], point[1]);
        EXPECT_NEAR(pixel[0], 20, 1) << point[0] << ", " << point[1];
        EXPECT_NEAR(pixel[1], 23, 1) << point[0] << ", " << point[1];
        EXPECT_NEAR(pixel[2], 36, 1) << point[0] << ", " << point[1];
    }
}

// The length of the longest horizontal run of pure magenta (255, 0, 255) pixels: the look the
// engine gives a draw whose shader is missing or does not run.
int GamePlayLongestMagentaRun(const Picture& picture)
{
    int longest = 0;
    for (int y = 0; y < picture.height; ++y)
    {
        int run = 0;
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t* pixel = PixelAt(picture, x, y);
            run = pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// The health bar's fill on the level HUD, well inside the part a hurt player still has.
constexpr int kGamePlayHealthBarPoint[2] = {150, 45};

// The first frame (counted from 1) at or after `from` whose scene is the name, or 0.
int GamePlayFirstFrameIn(const TracedRun& r, const char* scene, int from) { return FirstTracedFrameIn(r, scene, from); }

// The inner faces of the levels' end walls, the player's half width, and the lowest a player
// standing on the ground is traced at (the ground's top is at -128).
constexpr double kGamePlayLevel1Walls[2] = {-224.0, 992.0};
constexpr double kGamePlayLevel2Walls[2] = {-224.0, 1632.0};
constexpr double kGamePlayHalfWidth = 14.4;
constexpr double kGamePlayLowestY = -130.0;
// The pick-ups the run collects with their scales, and the goal flag's height down the pole and
// raised.
struct GamePlayPickup
{
    const char* name;
    double scale;
};
constexpr GamePlayPickup kGamePlayPickups[] = {{"Coin1", 19.2}, {"HealthPickup", 22.4}};
constexpr double kGamePlayFlagLowY = -80.0 - 0.4 * 96.0;
constexpr double kGamePlayFlagHighY = -80.0 + 0.4 * 96.0;

// Every traced frame from `from` to `to` (1-based) has the player between the walls and not
// fallen below the ground.
void ExpectGamePlayWithinWalls(const TracedRun& r, int from, int to, const double (&walls)[2])
{
    for (int f = from; f <= to; ++f)
    {
        const TracedPosition at = TracedPositions(r.frames[size_t(f - 1)], {"Player"})["Player"];
        ASSERT_TRUE(at.present) << "frame " << f;
        ASSERT_GE(at.x, walls[0] + kGamePlayHalfWidth - 0.5) << "frame " << f;
        ASSERT_LE(at.x, walls[1] - kGamePlayHalfWidth + 0.5) << "frame " << f;
        ASSERT_GE(at.y, kGamePlayLowestY) << "frame " << f;
    }
}

// The traced player's health in a frame (1-based), or -1 where it is not traced.
int GamePlayHealth(const TracedRun& r, int frame) { return TracedPlayerHealth(r.frames[size_t(frame - 1)]); }
} // namespace

// The first play on a fresh install, drawn on Mesa. Run 1 (play_level1.json) goes from the title
// through the first-play card to the hub, where Level2 is locked, and into Level1: the
// player takes a coin, the hazard's hit, shoots the foe until it is beaten and reaches the goal;
// after the tally continue leads back to the hub, which saves "game.sav". Run 2 on that data home
// finds the save: Play opens the hub with Level2 open and its item picks Level2. Run 3
// enters Level2 and plays 600 frames of it. Background loads take a machine's own time, so
// frames are found in the trace rather than counted across loads.
TEST_F(GamePlay, AScriptedFirstPlayWinsTheFirstLevelAndOpensTheSecond)
{
    m_NullDevice = false;
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    constexpr int kFrames = 1250;
    // The frames looked at: the title, the hub, and Level1 (in by frame 400) to the results.
    const std::string looked = "130," + std::to_string(kPlayLevelItemTap - 2) + "," + std::to_string(kPlayLevelItemTap) + "-" +
                               std::to_string(kPlayContinueTap - 2);
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,HUD,Foe,Flyer,PickLevel2Lock,FoeBar,Coin1,HealthPickup,GoalFlag,HintImage1",
                                    {"-input-script", TOLVA_TEST_DATA_DIR "/play_level1.json", "-capture-frames", P("frames1"),
                                     "-capture-frame-list", looked});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, kFrames));

    // The hub on a fresh install, well before Level1's item is tapped: Level2 is locked.
    const int hub = FirstTracedFrameIn(r, "Hub", 181);
    ASSERT_NE(hub, 0);
    ASSERT_LE(hub, kPlayLevelItemTap - 20) << "the hub came too late for the script";
    const rapidjson::Value* cover = TracedMember(r.frames[size_t(kPlayLevelItemTap - 3)], "PickLevel2Lock", "active");
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->GetBool());

    // Level1 comes in through the loading screen; its start is looked at a second later, before
    // Right is held and before the level's hints fade in.
    const int level = FirstTracedFrameIn(r, "Level1", kPlayLevelItemTap);
    ASSERT_NE(level, 0);
    ASSERT_LE(level, 400) << "the level came too late for the script";
    const int levelStart = level + 50;
    EXPECT_EQ(TracedPlayerHealth(r.frames[size_t(level - 1)]), 16);
    const rapidjson::Document& levelFrame = r.frames[size_t(level - 1)];
    EXPECT_EQ(TracedFlowOf(levelFrame).coins, 0);
    const std::optional<double> foeAtStart = TracedNumber(levelFrame, "Foe", "health");
    ASSERT_TRUE(foeAtStart.has_value());
    EXPECT_EQ(*foeAtStart, 3.0);
    // The fading hint shows the coin's sprite, not a blank image.
    const std::optional<std::string> hintImage = TracedText(r.frames[size_t(levelStart - 1)], "HintImage1", "image");
    ASSERT_TRUE(hintImage.has_value());
    EXPECT_EQ(*hintImage, "CoinSprite");
    const auto atStart = TracedPositions(levelFrame, {"Flyer", "GoalFlag"});
    const TracedPosition perched = atStart["Flyer"];
    const TracedPosition diving = TracedPositions(r.frames[size_t(kPlayFoesMoving - 1)], {"Flyer"})["Flyer"];
    ASSERT_TRUE(perched.present);
    ASSERT_TRUE(diving.present);
    EXPECT_LT(diving.y, perched.y - 40.0) << "the flyer is not diving in the foes' picture";
    const TracedPosition flagAtStart = atStart["GoalFlag"];
    ASSERT_TRUE(flagAtStart.present);
    EXPECT_NEAR(flagAtStart.y, kGamePlayFlagLowY, 0.5) << "the flag starts down";

    // Through the level: the coin, the hit, the beaten foe and the goal, in that order.
    int coin = 0, hit = 0, foeHit = 0, beaten = 0, won = 0, partlyFilled = 0;
    double fewestFoeHealth = 3.0;
    double pickupScale[2] = {kGamePlayPickups[0].scale, kGamePlayPickups[1].scale};
    double pickupShrunkTo[2] = {pickupScale[0], pickupScale[1]};
    for (int f = level; f <= kFrames && won == 0; ++f)
    {
        const rapidjson::Document& frame = r.frames[size_t(f - 1)];
        ASSERT_EQ(TracedScene(frame), "Level1") << "frame " << f;
        const auto poses = TracedPoses(frame, {"Foe", kGamePlayPickups[0].name, kGamePlayPickups[1].name});
        // A collected pick-up shrinks away before it is removed, never growing on the way.
        for (int i = 0; i < 2; ++i)
            if (const double x = poses[kGamePlayPickups[i].name].scaleX; !std::isnan(x))
            {
                EXPECT_LE(x, pickupScale[i] + 1e-4) << kGamePlayPickups[i].name << " frame " << f;
                pickupScale[i] = x;
                pickupShrunkTo[i] = std::min(pickupShrunkTo[i], x);
            }
        // The foe bar shows the foe's share of its health, and nothing once it is beaten.
        const std::optional<double> fill = TracedNumber(frame, "FoeBar", "fillAmount");
        ASSERT_TRUE(fill.has_value()) << "frame " << f;
        const std::optional<double> foeHealth = TracedNumber(frame, "Foe", "health");
        if (foeHealth.has_value() && *foeHealth > 0.0)
        {
            EXPECT_NEAR(*fill, *foeHealth / 3.0, 1e-4) << "frame " << f;
        }
        else if (beaten != 0 || foeHealth.has_value())
        {
            EXPECT_EQ(*fill, 0.0) << "frame " << f;
        }
        if (partlyFilled == 0 && *fill > 0.0 && *fill < 1.0)
            partlyFilled = f;
        const TracedFlow flow = TracedFlowOf(frame);
        if (coin == 0 && flow.coins == 1)
            coin = f;
        const int health = TracedPlayerHealth(frame);
        if (hit == 0 && health != 16)
        {
            hit = f;
            EXPECT_EQ(health, 14) << "the hazard takes 2";
            const TracedPosition at = TracedPositions(frame, {"Player"})["Player"];
            ASSERT_TRUE(at.present);
            EXPECT_NEAR(at.x, 560.0, 48.0) << "the player stands at the hazard";
        }
        if (foeHealth.has_value())
        {
            fewestFoeHealth = std::min(fewestFoeHealth, *foeHealth);
            if (foeHit == 0 && *foeHealth < 3.0)
                foeHit = f;
        }
        // A foe no longer traced is gone: beaten as much as one traced inactive.
        if (beaten == 0 && !poses["Foe"].active)
            beaten = f;
        if (flow.progressLevel == 1)
        {
            won = f;
            ASSERT_EQ(flow.completed.size(), 1u);
            EXPECT_EQ(flow.completed[0], "Level1");
            EXPECT_EQ(flow.coins, 1);
            EXPECT_EQ(health, 14) << "one hit only";
        }
    }
    ASSERT_GT(coin, kPlayRightDown) << "no coin was taken";
    ASSERT_GT(hit, coin) << "the hazard's hit comes after the coin";
    ASSERT_GT(beaten, hit) << "the foe was not beaten after the hit";
    EXPECT_LE(fewestFoeHealth, 0.0) << "the shots beat the foe";
    EXPECT_GT(partlyFilled, hit) << "the foe bar never showed a hurt foe";
    EXPECT_LT(partlyFilled, beaten);
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(pickupShrunkTo[i], 0.01) << kGamePlayPickups[i].name << " was removed before it had shrunk away";
    ASSERT_GT(won, beaten) << "the goal was not reached after the foe";

    // The tally stands until continue is tapped; then the hub comes back and saves.
    const int results = kPlayContinueTap - 2;
    // Right stays held to the end: the player stays on the ground between the level's walls.
    ASSERT_NO_FATAL_FAILURE(ExpectGamePlayWithinWalls(r, level, results, kGamePlayLevel1Walls));
    const TracedPosition flagAtEnd = TracedPositions(r.frames[size_t(results - 1)], {"GoalFlag"})["GoalFlag"];
    ASSERT_TRUE(flagAtEnd.present);
    EXPECT_NEAR(flagAtEnd.y, kGamePlayFlagHighY, 0.5) << "the goal raised its flag";
    EXPECT_EQ(TracedScene(r.frames[size_t(results - 1)]), "Level1");
    const int back = FirstTracedFrameIn(r, "Hub", kPlayContinueTap);
    ASSERT_NE(back, 0) << "continue did not lead back to the hub";
    EXPECT_EQ(TracedScene(r.frames.back()), "Hub");
    ASSERT_TRUE(std::filesystem::exists(P("home/tolva3d/Documents/game.sav")));
    ASSERT_NO_FATAL_FAILURE(ExpectSavedWithTheFirstLevelDone(1));

    struct Shot
    {
        int frame;
        const char* golden;
        const char* what;
        bool level;
    };
    for (const Shot& shot : {Shot{130, kTitleGolden, "the title", false}, Shot{kPlayLevelItemTap - 2, kFreshHubGolden, "the hub", false},
                             Shot{levelStart, kLevelStartGolden, "Level1's start", true},
                             Shot{kPlayFoesMoving, kLevelFoesGolden, "Level1's foes under way", true}, Shot{hit + 2, kLevelHitGolden, "the hit", true},
                             Shot{results, kResultsGolden, "the results panel", true}})
    {
        Picture picture;
        ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames1"), shot.frame), picture)) << shot.what;
        ExpectMatchesGolden(picture, shot.golden, shot.what);
        if (shot.level)
            ExpectGamePlayBorderCleared(picture, shot.what);
    }

    // The hit flashes the health bar white for a frame (the flash shader over the HUD's image);
    // no level frame shows the missing-shader magenta, on the HUD or on the flashing sprites.
    ASSERT_GT(foeHit, hit) << "the shots never hurt the foe";
    for (int f = level; f <= results; ++f)
    {
        Picture picture;
        ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames1"), f), picture)) << "frame " << f;
        ASSERT_LT(GamePlayLongestMagentaRun(picture), 4) << "frame " << f;
        if (f == hit)
        {
            const uint8_t* bar = PixelAt(picture, kGamePlayHealthBarPoint[0], kGamePlayHealthBarPoint[1]);
            EXPECT_GE(std::min({bar[0], bar[1], bar[2]}), 240) << "the health bar did not flash white on the hit";
        }
    }

    // Run 2: the save opens the hub with Level2 open.
    WriteFile("play.json", std::string(kGamePlayPicksLevel2) + "]}");
    constexpr int kHubFrames = 260;
    const TracedRun second = BuildAndRun(TOLVA_GAME_DESCRIPTION, kHubFrames, "PickLevel2Lock,ItemName,ItemTag,Dialogue,PopupText",
                                         {"-input-script", P("play.json"), "-capture-frames", P("frames2"), "-capture-frame-list",
                                          std::to_string(kHubFrames)});
    ASSERT_NO_FATAL_FAILURE(ExpectTheHubPicksLevel2(second, kHubFrames, kHubFrames, 1, 1, false, true));
    Picture open;
    ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames2"), kHubFrames), open));
    ExpectMatchesGolden(open, kHubAfterLevel1Golden, "the hub with Level2 open");

    // Run 3: the go button enters Level2, played with Left held against the level's left wall
    // for a second, then Right held for 600 frames and more.
    WriteFile("play.json", std::string(kGamePlayPicksLevel2) + R"(,
        {"frame": 210, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 211, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 420, "key": {"name": "left", "down": true}},
        {"frame": 470, "key": {"name": "left", "down": false}},
        {"frame": 480, "key": {"name": "right", "down": true}}]})");
    constexpr int kLevel2Frames = 950;
    const TracedRun third = BuildAndRun(TOLVA_GAME_DESCRIPTION, kLevel2Frames, "Player", {"-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(third, kLevel2Frames));
    const int secondLevel = FirstTracedFrameIn(third, "Level2", 211);
    ASSERT_NE(secondLevel, 0);
    ASSERT_LE(secondLevel, kLevel2Frames - 600) << "Level2 came too late for 600 frames";
    for (int f = secondLevel; f <= kLevel2Frames; ++f)
    {
        const rapidjson::Document& frame = third.frames[size_t(f - 1)];
        ASSERT_EQ(TracedScene(frame), "Level2") << "frame " << f;
        ASSERT_NE(TracedPlayerHealth(frame), -1) << "frame " << f;
    }
    // Left held runs into the level's left wall, which stops the player on the ground.
    ASSERT_NO_FATAL_FAILURE(ExpectGamePlayWithinWalls(third, secondLevel, kLevel2Frames, kGamePlayLevel2Walls));
    const TracedPosition atWall = TracedPositions(third.frames[size_t(470 - 1)], {"Player"})["Player"];
    ASSERT_TRUE(atWall.present);
    EXPECT_LT(atWall.x, kGamePlayLevel2Walls[0] + kGamePlayHalfWidth + 4.0) << "the player ran to the wall";
    const TracedPosition end = TracedPositions(third.frames.back(), {"Player"})["Player"];
    ASSERT_TRUE(end.present);
    EXPECT_GT(end.x, 500.0) << "the player ran through the level";
}
} // namespace GameTests::Play

namespace GameTests::Play
{
namespace
{
// A fresh install's way through the menus: Play on 140, the first-play card's button on 180;
// in the hub Level2's button (locked) on 250 and Go on 260, the new-game button twice on 340
// and 350 (130 canvas units right of the middle and 110 below, at two screen pixels a unit);
// the new-game screen's Begin (40 below the middle) on 420, the first-play card's button on
// 480, Level1's button on 560 and Go on 570; in Level1 P on 760 and 810, then Right held.
const std::string kGamePlayNewGameRoute = std::string(kGamePlayToTheHub) + R"(,
        {"frame": 250, "touch": {"id": 0, "phase": "began", "x": 855, "y": 315}},
        {"frame": 251, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 260, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 261, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 340, "touch": {"id": 0, "phase": "began", "x": 1167, "y": 155}},
        {"frame": 341, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 350, "touch": {"id": 0, "phase": "began", "x": 1167, "y": 155}},
        {"frame": 351, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 420, "touch": {"id": 0, "phase": "began", "x": 667, "y": 295}},
        {"frame": 421, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 480, "touch": {"id": 0, "phase": "began", "x": 667, "y": 275}},
        {"frame": 481, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 560, "touch": {"id": 0, "phase": "began", "x": 479, "y": 315}},
        {"frame": 561, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 570, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 571, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 760, "key": {"name": "p", "down": true}},
        {"frame": 761, "key": {"name": "p", "down": false}},
        {"frame": 810, "key": {"name": "p", "down": true}},
        {"frame": 811, "key": {"name": "p", "down": false}},
        {"frame": 830, "key": {"name": "right", "down": true}}]})";

// The text a traced object shows in a frame (1-based), or "(none)".
std::string GamePlayText(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* text = TracedMember(r.frames[size_t(frame - 1)], object, "text");
    return text == nullptr ? "(none)" : text->GetString();
}

// Seconds from the start of the run to the start of a frame (1-based) at the runs' 0.02 s.
double GamePlayFrameTime(int frame) { return 0.02 * (frame - 1); }
} // namespace

// One fresh install through the menus on the null device, its sound captured: the title's, the
// hub's, the new-game screen's and Level1's music are heard; in the hub Level2's locked button
// picks nothing and Go, grey until a level is picked, enters nothing; the new-game button asks
// once ("Sure?") and then opens "A new game begins" with the progress back at its start, whose
// Begin leads through the first-play card to the hub and into Level1, where the player runs;
// pausing there lowers the sound by the paused mix's 10 dB and resuming brings it back.
TEST_F(GamePlay, TheNewGameRouteLeadsToAPlayableLevelWithMusicInEveryScene)
{
    WriteFile("play.json", kGamePlayNewGameRoute);
    constexpr int kFrames = 900;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "ItemName,NewGameLabel,NewGameText,Player",
                                    {"-input-script", P("play.json"), "-capture-audio", P("sound.wav")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, kFrames));
    EXPECT_EQ(std::string(r.frames[135]["scene"].GetString()), "Title");

    // The locked level: its button picks nothing and Go enters nothing.
    const int hub = GamePlayFirstFrameIn(r, "Hub", 181);
    ASSERT_NE(hub, 0);
    ASSERT_LE(hub, 240) << "the hub came too late for the script";
    for (int f = 252; f <= 339; ++f)
    {
        ASSERT_EQ(std::string(r.frames[size_t(f - 1)]["scene"].GetString()), "Hub") << "frame " << f;
        ASSERT_EQ(GamePlayText(r, f, "ItemName"), "") << "frame " << f;
    }

    // New game: the first press asks, the second opens the new-game screen with a fresh progress.
    EXPECT_EQ(GamePlayText(r, 345, "NewGameLabel"), "Sure?");
    EXPECT_EQ(std::string(r.frames[348]["scene"].GetString()), "Hub");
    const int newGame = GamePlayFirstFrameIn(r, "NewGame", 350);
    ASSERT_NE(newGame, 0);
    ASSERT_LE(newGame, 360);
    EXPECT_EQ(GamePlayText(r, newGame + 5, "NewGameText"), "A new game begins");
    const rapidjson::Value& fresh = r.frames[size_t(newGame)]["flow"];
    EXPECT_EQ(fresh["coins"].GetInt(), 0);
    EXPECT_EQ(fresh["progressLevel"].GetInt(), 0);
    EXPECT_EQ(fresh["weapons"].GetInt(), 1);
    EXPECT_EQ(fresh["completed"].Size(), 0u);
    EXPECT_EQ(std::string(r.frames[418]["scene"].GetString()), "NewGame") << "the screen waits for Begin";

    // Begin: the first-play card, the hub, and Level1, where the player runs.
    const int card = GamePlayFirstFrameIn(r, "Intro", 421);
    ASSERT_NE(card, 0);
    ASSERT_LE(card, 470);
    const int back = GamePlayFirstFrameIn(r, "Hub", 481);
    ASSERT_NE(back, 0);
    ASSERT_LE(back, 550);
    const int level = GamePlayFirstFrameIn(r, "Level1", 571);
    ASSERT_NE(level, 0);
    ASSERT_LE(level, 720) << "the level came too late for the script";
    EXPECT_EQ(GamePlayHealth(r, level), 16);
    EXPECT_EQ(r.frames[780]["timeScale"].GetDouble(), 0.0) << "P pauses";
    EXPECT_EQ(r.frames[825]["timeScale"].GetDouble(), 1.0) << "P resumes";
    const rapidjson::Value* before = TracedMember(r.frames[828], "Player", "position");
    const rapidjson::Value* after = TracedMember(r.frames.back(), "Player", "position");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_GT((*after)["x"].GetDouble(), (*before)["x"].GetDouble() + 50.0) << "Right runs";
    // Its run is a sprint at once: the run clip's two footsteps in 0.4 s raise dust, each gone
    // 0.3 s later, so never more than two are up.
    int dusty = 0, mostDust = 0;
    for (size_t f = 828; f < r.frames.size(); ++f)
    {
        const int dust = TracedClones(r.frames[f])["StepDust(Clone)"];
        dusty += dust > 0 ? 1 : 0;
        mostDust = std::max(mostDust, dust);
    }
    EXPECT_GT(dusty, 0) << "footsteps of the run";
    EXPECT_LE(mostDust, 2) << "the dust stays";

    // The music of each scene, well above -40 dBFS; the paused mix 10 dB under the running one.
    CapturedSound sound;
    ASSERT_TRUE(ReadCapturedSound(P("sound.wav"), sound));
    ASSERT_GT(sound.rate, 0u);
    struct Window
    {
        const char* what;
        int from, to;
    };
    const double running = SoundLevel(sound, GamePlayFrameTime(level + 30), GamePlayFrameTime(755));
    for (const Window& w : {Window{"the title", 110, 136}, Window{"the hub", hub + 10, 335}, Window{"the new-game screen", newGame + 10, 415},
                            Window{"Level1", level + 30, 755}})
        EXPECT_GT(SoundLevel(sound, GamePlayFrameTime(w.from), GamePlayFrameTime(w.to)), -40.0) << w.what;
    const double paused = SoundLevel(sound, GamePlayFrameTime(765), GamePlayFrameTime(808));
    const double resumed = SoundLevel(sound, GamePlayFrameTime(814), GamePlayFrameTime(829));
    EXPECT_NEAR(paused - running, -10.0, 1.5) << "running " << running << " dBFS, paused " << paused;
    EXPECT_NEAR(resumed, running, 1.5) << "resumed " << resumed;
}
} // namespace GameTests::Play

namespace GameTests::Play
{
namespace
{
// A key held down or let go, at a frame counted from the script's start.
struct GamePlayKey
{
    int frame;
    const char* name;
    bool down;
};
std::string GamePlayKeyEvents(int start, std::initializer_list<GamePlayKey> keys)
{
    std::string events;
    for (const GamePlayKey& key : keys)
        events += ",\n        {\"frame\": " + std::to_string(start + key.frame) + ", \"key\": {\"name\": \"" + key.name + "\", \"down\": " +
                  (key.down ? "true" : "false") + "}}";
    return events;
}

// Level2 played to its end, from a start where the player stands still: Right up to the
// charger's reach, shots that beat it, Right with a hop over the hazard to the first block and
// a long jump over it and the walker's path, shots at the walker, Right with a hop over the
// bomb it left to the second block and a jump over it that lands under the flyer, shots at the
// thrower, the flyer and then the boss for five seconds, clear of the hazards it drops and the
// thrower's rocks (the thrower falls to the first shots); once the boss has burst, Right
// through where it stood to the goal. Every hit hurts, so the route jumps the hazard and the
// bomb rather than taking their hits.
std::string GamePlayLevel2Play(int start)
{
    return GamePlayKeyEvents(start, {{0, "right", true},    {100, "right", false}, {115, "return", true}, {200, "return", false},
                                     {205, "right", true},  {210, "space", true},  {212, "space", false}, {400, "space", true},
                                     {430, "space", false}, {440, "right", false}, {445, "return", true}, {540, "return", false},
                                     {545, "right", true},  {550, "space", true},  {553, "space", false}, {580, "space", true},
                                     {604, "right", false}, {610, "space", false}, {614, "return", true}, {900, "return", false},
                                     {905, "right", true}});
}
constexpr int kGamePlayLevel2Start = 420;

// The traced x of an object in a frame (1-based), or NaN.
double GamePlayX(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* at = TracedMember(r.frames[size_t(frame - 1)], object, "position");
    return at == nullptr ? NAN : (*at)["x"].GetDouble();
}

// The smallest and largest traced x of an object over frames [from, to].
std::pair<double, double> GamePlayXRange(const TracedRun& r, int from, int to, const char* object)
{
    std::pair<double, double> range{INFINITY, -INFINITY};
    for (int f = from; f <= to; ++f)
        if (const double x = GamePlayX(r, f, object); !std::isnan(x))
            range = {std::min(range.first, x), std::max(range.second, x)};
    return range;
}
} // namespace

// The levels' foes move and hurt, and holding Right wins neither level. Run 1, a fresh install
// into Level1 with Right held from its start: the flyer leaves its perch, dives and chases, the
// walker paces its ground, and the spiked block's side stops the player, unhurt by it, so it
// never gets past to the goal. Run 2 jumps the hazard onto the
// charger's ground: the charger rushes the player, and its touch hurts. Run 3, with Level1
// done, into Level2 with Right held: the player never gets past the blocks and the boss, and
// the level is never finished.
TEST_F(GamePlay, TheFoesMoveAndHurtAndHoldingRightWinsNeitherLevel)
{
    WriteFile("play.json", std::string(kGamePlayToTheHub) + R"(,
        {"frame": 230, "touch": {"id": 0, "phase": "began", "x": 479, "y": 315}},
        {"frame": 231, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 240, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 241, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 430, "key": {"name": "right", "down": true}}]})");
    constexpr int kFrames = 1100;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Foe,Walker,Flyer", {"-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, kFrames));
    const int level = GamePlayFirstFrameIn(r, "Level1", 240);
    ASSERT_NE(level, 0);
    ASSERT_LE(level, 420) << "the level came too late for the script";
    int fewestHealth = 16;
    for (int f = level; f <= kFrames; ++f)
    {
        const rapidjson::Document& frame = r.frames[size_t(f - 1)];
        ASSERT_EQ(std::string(frame["scene"].GetString()), "Level1") << "frame " << f;
        ASSERT_EQ(frame["flow"]["progressLevel"].GetInt(), 0) << "holding Right won Level1 at frame " << f;
        ASSERT_FALSE(frame["levelFinished"].GetBool()) << "frame " << f;
        fewestHealth = std::min(fewestHealth, GamePlayHealth(r, f));
    }
    EXPECT_GT(fewestHealth, 0);
    // The spiked block (its base's left face at 544) holds the player back.
    EXPECT_LT(GamePlayX(r, kFrames, "Player"), 544.0 - kGamePlayHalfWidth + 0.5);
    // The foes moved: the walker to and fro, the flyer down from its perch and along, the
    // charger toward the player.
    const auto walker = GamePlayXRange(r, level, kFrames, "Walker");
    EXPECT_GT(walker.second - walker.first, 100.0) << "the walker stood still";
    const rapidjson::Value* perched = TracedMember(r.frames[size_t(level - 1)], "Flyer", "position");
    ASSERT_NE(perched, nullptr);
    double lowestFlyer = (*perched)["y"].GetDouble();
    for (int f = level; f <= kFrames; ++f)
        if (const rapidjson::Value* at = TracedMember(r.frames[size_t(f - 1)], "Flyer", "position"); at != nullptr)
            lowestFlyer = std::min(lowestFlyer, (*at)["y"].GetDouble());
    EXPECT_LT(lowestFlyer, (*perched)["y"].GetDouble() - 100.0) << "the flyer never dived";
    const auto flyer = GamePlayXRange(r, level, kFrames, "Flyer");
    EXPECT_GT(flyer.second - flyer.first, 20.0) << "the flyer never chased";

    // Run 2: a jump over the hazard let go short, onto the charger's ground: it rushes, and its
    // touch costs the player 1 and throws it back.
    WriteFile("play.json", std::string(kGamePlayToTheHub) + R"(,
        {"frame": 230, "touch": {"id": 0, "phase": "began", "x": 479, "y": 315}},
        {"frame": 231, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 240, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 241, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 430, "key": {"name": "right", "down": true}},
        {"frame": 529, "key": {"name": "space", "down": true}},
        {"frame": 548, "key": {"name": "right", "down": false}},
        {"frame": 559, "key": {"name": "space", "down": false}}]})");
    constexpr int kTouchFrames = 640;
    const TracedRun touched = BuildAndRun(TOLVA_GAME_DESCRIPTION, kTouchFrames, "Player,Foe", {"-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(touched, kTouchFrames));
    int hurt = 0;
    for (int f = GamePlayFirstFrameIn(touched, "Level1", 240); f > 0 && f <= kTouchFrames && hurt == 0; ++f)
        if (GamePlayHealth(touched, f) != 16)
            hurt = f;
    EXPECT_LT(GamePlayXRange(touched, std::max(1, GamePlayFirstFrameIn(touched, "Level1", 240)), kTouchFrames, "Foe").first, 704.0 - 60.0)
        << "the charger never rushed";
    ASSERT_NE(hurt, 0) << "the charger's touch did no harm";
    EXPECT_EQ(GamePlayHealth(touched, hurt), 15) << "the charger's touch takes 1";
    EXPECT_LT(GamePlayX(touched, hurt, "Foe"), 704.0) << "the charger had not rushed";
    EXPECT_LT(std::fabs(GamePlayX(touched, hurt, "Foe") - GamePlayX(touched, hurt, "Player")), 28.8 / 2 + 12.0 + 5.0)
        << "the player was hurt away from the charger";
    EXPECT_LT(GamePlayX(touched, hurt + 5, "Player"), GamePlayX(touched, hurt, "Player")) << "the touch threw the player back";

    // Run 3: Level2 with Right held.
    SaveProgress(1, 3, true);
    WriteFile("play.json", std::string(kGamePlayPicksLevel2) + R"(,
        {"frame": 210, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 211, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 420, "key": {"name": "right", "down": true}}]})");
    const TracedRun second = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Boss", {"-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(second, kFrames));
    const int secondLevel = GamePlayFirstFrameIn(second, "Level2", 211);
    ASSERT_NE(secondLevel, 0);
    ASSERT_LE(secondLevel, 410) << "the level came too late for the script";
    for (int f = secondLevel; f <= kFrames; ++f)
    {
        const rapidjson::Document& frame = second.frames[size_t(f - 1)];
        ASSERT_EQ(std::string(frame["scene"].GetString()), "Level2") << "frame " << f;
        ASSERT_FALSE(frame["levelFinished"].GetBool()) << "holding Right finished Level2 at frame " << f;
        ASSERT_EQ(frame["flow"]["completed"].Size(), 1u) << "frame " << f;
        // Never past the boss's left face.
        ASSERT_LT(GamePlayX(second, f, "Player"), 1312.0) << "frame " << f;
    }
    EXPECT_EQ(TracedMember(second.frames.back(), "Boss", "bossPhase")->GetInt(), 0) << "the boss was never hit";
}

// Level2 played to its end (GamePlayLevel2Play) with the start weapon: every shot on the boss
// is a stage, one at a time, until the ninth ends the fight: its hazards burst and no more come,
// the same hit beats it, it bursts and is gone, the way to the goal opens and the level is
// finished.
TEST_F(GamePlay, TheStagedBossFallsInStagesAndLevel2IsFinishedAfterIt)
{
    SaveProgress(1, 3, true);
    WriteFile("play.json", std::string(kGamePlayPicksLevel2) + R"(,
        {"frame": 210, "touch": {"id": 0, "phase": "began", "x": 667, "y": 155}},
        {"frame": 211, "touch": {"id": 0, "phase": "ended"}})" + GamePlayLevel2Play(kGamePlayLevel2Start) + "]}");
    constexpr int kFrames = 1600;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Boss,Thrower", {"-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, kFrames));
    const int level = GamePlayFirstFrameIn(r, "Level2", 211);
    ASSERT_NE(level, 0);
    ASSERT_LE(level, kGamePlayLevel2Start - 10) << "the level came too late for the script";
    int stage = 0, finalStage = 0, gone = 0, finished = 0, hazardsBefore = 0, rocks = 0, throwerBeaten = 0;
    for (int f = level; f <= kFrames && finished == 0; ++f)
    {
        const rapidjson::Document& frame = r.frames[size_t(f - 1)];
        ASSERT_EQ(std::string(frame["scene"].GetString()), "Level2") << "frame " << f;
        const TracedFrame<TracedPosition> at = TracedPositions(frame, {"Boss"});
        const int hazards = at.Clones("Spike") + at.Clones("Shard") + at.Clones("Bomb");
        rocks = std::max(rocks, at.Clones("Rock"));
        if (throwerBeaten == 0 && TracedMember(frame, "Thrower", "position") == nullptr)
            throwerBeaten = f;
        if (const rapidjson::Value* phase = TracedMember(frame, "Boss", "bossPhase"); phase != nullptr)
        {
            ASSERT_EQ(gone, 0) << "the boss came back at frame " << f;
            ASSERT_GE(phase->GetInt(), stage) << "frame " << f;
            ASSERT_LE(phase->GetInt(), stage + 1) << "a hit skipped a stage at frame " << f;
            stage = phase->GetInt();
            if (stage < 9)
                hazardsBefore += hazards;
            else if (finalStage == 0)
                finalStage = f;
            else
            {
                EXPECT_EQ(hazards, 0) << "the ended fight still drops hazards at frame " << f;
            }
        }
        else if (gone == 0)
            gone = f;
        if (frame["levelFinished"].GetBool())
            finished = f;
    }
    EXPECT_GT(hazardsBefore, 0) << "the boss dropped no hazards";
    // The thrower before the boss paces toward the player, throws at it and is shot down first.
    EXPECT_GT(rocks, 0) << "the thrower threw nothing";
    const auto thrower = GamePlayXRange(r, level, finished == 0 ? kFrames : finished, "Thrower");
    EXPECT_GT(thrower.second - thrower.first, 40.0) << "the thrower stood still";
    EXPECT_GT(throwerBeaten, level + 50) << "the thrower was gone from the start";
    EXPECT_LT(throwerBeaten, finalStage) << "the thrower was not beaten before the boss";
    ASSERT_NE(finalStage, 0) << "the boss reached stage " << stage << " only";
    ASSERT_GT(gone, finalStage) << "the boss was not beaten after its last stage";
    ASSERT_GT(finished, gone) << "Level2 was not finished after the boss";
    EXPECT_GT(GamePlayX(r, finished, "Player"), 1440.0) << "the player went through where the boss stood";
    const rapidjson::Value& flow = r.frames[size_t(finished - 1)]["flow"];
    ASSERT_EQ(flow["completed"].Size(), 2u);
}
} // namespace GameTests::Play

namespace GameTests::Play
{
namespace
{
const char kSaveKeptGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_intro_save_kept.png";
const char kSaveKeptNotice[] = "The saved progress could not be read.\nIt was kept aside as game.sav.corrupt; a new game begins.";
// Play on frame 140.
const char kGamePlayTapsPlay[] = R"({"events": [
        {"frame": 140, "touch": {"id": 0, "phase": "began", "x": 667, "y": 335}},
        {"frame": 141, "touch": {"id": 0, "phase": "ended"}}]})";

std::vector<uint8_t> GamePlayFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void GamePlayWriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
} // namespace

// A save that does not read whole, on the player's own data home: truncated, four bytes flipped
// in its middle, empty, and random bytes. Play keeps it aside unchanged as game.sav.corrupt
// before anything is written and opens the first-play card as on a fresh install, with the
// start weapon only and the card's line saying the old progress could not be read and was
// kept aside; the only problem lines are the load's error and the line naming the copy. The
// empty file's run goes on through the card to the hub, whose save writes the fresh progress
// beside the copy; the flipped one is drawn on Mesa and its card held against its golden.
TEST_F(GamePlay, ADamagedSaveIsKeptAsideAndTheRunStartsAsAFreshInstall)
{
    ASSERT_NO_FATAL_FAILURE(SaveProgress(1, 3, true));
    const std::string save = P("home/tolva3d/Documents/game.sav");
    const std::vector<uint8_t> good = GamePlayFileBytes(save);
    ASSERT_GT(good.size(), 100u);
    std::vector<uint8_t> flipped = good;
    for (size_t i = good.size() / 2 - 2; i < good.size() / 2 + 2; ++i)
        flipped[i] ^= 0xFF;
    std::mt19937 noise(221);
    std::vector<uint8_t> random(good.size());
    for (uint8_t& b : random)
        b = uint8_t(noise());
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool drawn;
        bool onToTheHub;
    };
    const Case cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 3)), false, false},
        {"four bytes flipped", flipped, true, false},
        {"empty", {}, false, true},
        {"random", random, false, false},
    };
    ProgramRun built;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(P("home/tolva3d/Documents"));
        std::filesystem::create_directories(P("home/tolva3d/Documents"));
        GamePlayWriteBytes(save, c.bytes);
        // The run that goes on to the hub taps the card's button on frame 180.
        WriteFile("play.json", c.onToTheHub ? std::string(kGamePlayToTheHub) + "]}" : std::string(kGamePlayTapsPlay));
        const int frames = c.onToTheHub ? 280 : 160;
        m_NullDevice = !c.drawn;
        if (c.drawn)
            setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        std::vector<std::string> extra = {"-input-script", P("play.json")};
        if (c.drawn)
            extra.insert(extra.end(), {"-capture-frames", P("frames"), "-capture-frame-list", std::to_string(frames)});
        // The Data folder is built once, for the first run.
        const char* traced = "SaveNotice,CardText,PopupText";
        const bool first = &c == &cases[0];
        const TracedRun r = first ? BuildAndRun(TOLVA_GAME_DESCRIPTION, frames, traced, extra) : RunAgain(built, frames, traced, extra);
        if (first)
            built = r.build;
        ASSERT_EQ(r.build.status, 0) << r.build.err;
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        ASSERT_EQ(r.frames.size(), size_t(frames));

        // The load's error (after the kit's own line for a missing record) and the warning
        // naming the copy; no exception, error or warning line besides.
        std::vector<std::string> others;
        int loadErrors = 0, copyWarnings = 0;
        for (const std::string& problem : r.problems)
        {
            const bool loadError = problem.rfind("Error: The saved progress could not be read; ", 0) == 0;
            const bool copyWarning = problem == "Warning: The saved progress does not read; it is kept as " + save + ".corrupt";
            loadErrors += loadError ? 1 : 0;
            copyWarnings += copyWarning ? 1 : 0;
            if (!loadError && !copyWarning && problem.rfind("Error: Save kit: ", 0) != 0)
                others.push_back(problem);
        }
        EXPECT_EQ(loadErrors, 1);
        EXPECT_EQ(copyWarnings, 1);
        EXPECT_EQ(others, std::vector<std::string>{});
        int unreadable = 0, kept = 0, kit = 0;
        std::istringstream log(r.run.err);
        for (std::string line; std::getline(log, line);)
        {
            unreadable += line.rfind("The saved progress could not be read; ", 0) == 0 ? 1 : 0;
            kept += line == "The saved progress does not read; it is kept as " + save + ".corrupt" ? 1 : 0;
            kit += line.rfind("Save kit: ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(unreadable, 1);
        EXPECT_EQ(kept, 1);
        EXPECT_LE(kit, 1);
        EXPECT_EQ(GamePlayFileBytes(save + ".corrupt"), c.bytes) << "the damaged save is kept as it was";
        EXPECT_FALSE(std::filesystem::exists(save + ".corrupt1"));

        // The first-play card of a fresh install, with the start weapon and the notice.
        const int intro = GamePlayFirstFrameIn(r, "Intro", 141);
        ASSERT_NE(intro, 0);
        EXPECT_LE(intro, 150);
        const rapidjson::Document& onCard = r.frames[size_t(c.onToTheHub ? 178 : frames - 1)];
        ASSERT_EQ(std::string(onCard["scene"].GetString()), "Intro");
        const rapidjson::Value& flow = onCard["flow"];
        EXPECT_EQ(flow["coins"].GetInt(), 0);
        EXPECT_EQ(flow["progressLevel"].GetInt(), 0);
        EXPECT_EQ(flow["weapons"].GetInt(), 1);
        std::vector<int> levels;
        for (const auto& level : flow["weaponLevels"].GetArray())
            levels.push_back(level.GetInt());
        EXPECT_EQ(levels, (std::vector<int>{0, 4, 4, 4, 4}));
        EXPECT_EQ(flow["completed"].Size(), 0u);
        const rapidjson::Value* shown = TracedMember(onCard, "SaveNotice", "active");
        const rapidjson::Value* notice = TracedMember(onCard, "SaveNotice", "text");
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(shown->GetBool());
        EXPECT_EQ(std::string(notice->GetString()), kSaveKeptNotice);

        if (c.onToTheHub)
        {
            // The hub saves the fresh progress beside the copy, never over it.
            ASSERT_NE(GamePlayFirstFrameIn(r, "Hub", 181), 0);
            Game::ProgressRecords reread;
            ASSERT_TRUE(ReadBackProgress(reread));
            EXPECT_EQ(reread.progressLevel, 0);
            EXPECT_EQ(reread.coins, 0);
            EXPECT_EQ((*reread.weaponLevels)[0], 0);
            EXPECT_EQ(GamePlayFileBytes(save + ".corrupt"), c.bytes);
        }
        else
        {
            EXPECT_FALSE(std::filesystem::exists(save)) << "nothing was saved on the card";
        }
        if (c.drawn)
        {
            Picture card;
            ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames"), frames), card));
            ExpectMatchesGolden(card, kSaveKeptGolden, "the first-play card with the kept save's notice");
        }
    }
}
} // namespace GameTests::Play
