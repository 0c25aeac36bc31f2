// The game as a player gets it: `make run` (scripts/run-player) boots the game's Data folder,
// which the build makes from tools/game/game.json, headless, and `make play` opens it in a
// window; the scripted play on the description's Data folder, drawn on Mesa, from the title on
// a fresh install to the first-play card, and with a save from the title to the hub, whose
// second level's area opens once a level is done; the frames held against their goldens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "GamePlayerRun.h"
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
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        std::filesystem::create_directories(P("home/tolva3d/Documents"));
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
        Game::ProgressRecords records;
        records.areas = cilnat::Array<bool>::New(4);
        records.weaponLevels = cilnat::Array<int32_t>::New(5);
        for (int32_t set = 1; set < 5; ++set)
            (*records.weaponLevels)[set] = 4;
        records.completion = System::Collections::Generic::Dictionary<cilnat::Ref<System::String>, bool>::New();
        for (int level = 1; level <= Game::Text::kOrdinaryLevelCount; ++level)
            records.completion->Add(System::String::New("Level" + std::to_string(level)), level == 1 && firstLevelDone);
        for (const char* level : {Game::Text::kStageFiveLevel, Game::Text::kGateFourLevel, Game::Text::kGateThreeLevel,
                                  Game::Text::kGateTwoLevel, Game::Text::kClosingScene})
            records.completion->Add(System::String::New(level), false);
        records.coins = coins;
        records.progressLevel = progressLevel;
        records.counts = cilnat::Array<int32_t>::New(0);
        ASSERT_TRUE(Game::WriteProgress(records));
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
    // A run that tapped Play and then Level2's item (kGamePlayPicksLevel2): it ends in the hub with
    // the saved coins and progress, "Area2" showing the sprite, Level2 picked for the showcase, and
    // the hub's start saved the progress it loaded.
    void ExpectTheHubPicksLevel2(const TracedRun& r, int frames, int coins, int progressLevel, const char* areaSprite, bool firstLevelDone)
    {
        ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, frames));
        const rapidjson::Document& last = r.frames.back();
        ASSERT_EQ(std::string(last["scene"].GetString()), "Hub");
        EXPECT_EQ(last["flow"]["coins"].GetInt(), coins);
        EXPECT_EQ(last["flow"]["progressLevel"].GetInt(), progressLevel);
        const rapidjson::Value* sprite = TracedMember(last, "Area2", "sprite");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(std::string(sprite->GetString()), areaSprite);
        // The showcase names the picked item and types its line.
        const rapidjson::Value* name = TracedMember(last, "ItemName", "text");
        const rapidjson::Value* tag = TracedMember(last, "ItemTag", "text");
        const rapidjson::Value* line = TracedMember(last, "Dialogue", "text");
        ASSERT_NE(name, nullptr);
        ASSERT_NE(tag, nullptr);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(name->GetString()), "Level2");
        EXPECT_EQ(std::string(tag->GetString()), "The boss");
        EXPECT_EQ(std::string(line->GetString()).rfind("> The way to Level2", 0), 0u) << line->GetString();
        // The hub's start saved the progress it loaded.
        bool saved = false;
        for (const rapidjson::Document& frame : r.frames)
            if (const rapidjson::Value* popup = TracedMember(frame, "PopupText", "text"))
                saved = saved || std::string(popup->GetString()) == "Saved";
        EXPECT_TRUE(saved);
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
    EXPECT_NE(run.err.find("First scene: Assets/Scenes/Title.tolva (8 game objects)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.rfind("Ran 120 frames in "), std::string::npos) << run.err;
}

// With a save, Play loads it and opens the hub, whose start saves again. Level2's item sits behind
// "Area2", which opens with the first completed level; tapping the item's button selects it for
// the showcase. Without a finished level the area stays closed.
TEST_F(GamePlay, WithASavePlayOpensTheHubWhereTheSecondLevelOpensAfterTheFirst)
{
    m_NullDevice = false;
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    WriteFile("play.json", std::string(kGamePlayPicksLevel2) + "]}");
    constexpr int kFrames = 260;
    struct Case
    {
        int progressLevel;
        bool firstLevelDone;
        const char* areaSprite;
        bool drawn;
    };
    for (const Case& c : {Case{0, false, "ClosedSprite", false}, Case{1, true, "OpenSprite", true}})
    {
        SCOPED_TRACE(c.areaSprite);
        std::filesystem::remove_all(P("home"));
        std::filesystem::remove_all(P("frames"));
        ASSERT_NO_FATAL_FAILURE(SaveProgress(c.progressLevel, 3, c.firstLevelDone));
        std::vector<std::string> extra = {"-input-script", P("play.json")};
        if (c.drawn)
            extra.insert(extra.end(), {"-capture-frames", P("frames")});
        const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Area2,ItemName,ItemTag,Dialogue,PopupText", extra);
        ASSERT_NO_FATAL_FAILURE(ExpectTheHubPicksLevel2(r, kFrames, 3, c.progressLevel, c.areaSprite, c.firstLevelDone));
        if (c.drawn)
        {
            Picture hub;
            ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames"), kFrames), hub));
            ExpectMatchesGolden(hub, kHubGolden, "the hub with Level2's area open");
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
    // The load runs in the background: on a busy machine it may take a few more frames.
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

// A won first level: into Level1 as above, then Right held from frame 430, with a jump (Space)
// over the hazard on frame 533. The player runs over a coin and reaches the goal, which completes
// the level in the flow manager's progress; the
// results panel's continue button (85 canvas units below the middle) leads back to the hub,
// whose start saves it: "game.sav" reads back with the level done.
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
        {"frame": 900, "touch": {"id": 0, "phase": "began", "x": 667, "y": 205}},
        {"frame": 901, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 960, "touch": {"id": 0, "phase": "began", "x": 667, "y": 205}},
        {"frame": 961, "touch": {"id": 0, "phase": "ended"}}]})");
    constexpr int kFrames = 1150;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player", {"-input-script", P("play.json")});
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
    EXPECT_EQ(std::string(r.frames.back()["scene"].GetString()), "Hub") << "continue leads back to the hub";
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
const char kResultsGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level1_results.png";
const char kHubAfterLevel1Golden[] = TOLVA_TEST_DATA_DIR "/../golden/game_hub_level1_done.png";

// The frames of tests/game/data/play_level1.json: Play on 140, the card's button on 180, Level1's
// item on 260 and the go button on 270; Right held from 460 over the first coin, the health
// pick-up and into the hazard, let go on 600 while its knock-back carries the player back; Return
// held from 640 to 710 beats the foe; Right again from 720, with a jump (Space) on 727 over the
// hazard, to the goal; the results panel's continue button on 1030.
constexpr int kPlayLevelItemTap = 260;
constexpr int kPlayRightDown = 460;
constexpr int kPlayContinueTap = 1030;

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
int GamePlayFirstFrameIn(const TracedRun& r, const char* scene, int from)
{
    for (int f = from; f <= int(r.frames.size()); ++f)
        if (std::string(r.frames[size_t(f - 1)]["scene"].GetString()) == scene)
            return f;
    return 0;
}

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
        const rapidjson::Value* at = TracedMember(r.frames[size_t(f - 1)], "Player", "position");
        ASSERT_NE(at, nullptr) << "frame " << f;
        const double x = (*at)["x"].GetDouble();
        ASSERT_GE(x, walls[0] + kGamePlayHalfWidth - 0.5) << "frame " << f;
        ASSERT_LE(x, walls[1] - kGamePlayHalfWidth + 0.5) << "frame " << f;
        ASSERT_GE((*at)["y"].GetDouble(), kGamePlayLowestY) << "frame " << f;
    }
}

// The traced player's health in a frame (1-based), or -1 where it is not traced.
int GamePlayHealth(const TracedRun& r, int frame)
{
    const rapidjson::Value* player = TracedMember(r.frames[size_t(frame - 1)], "Player", "player");
    return player == nullptr ? -1 : (*player)["health"].GetInt();
}
} // namespace

// The first play on a fresh install, drawn on Mesa. Run 1 (play_level1.json) goes from the title
// through the first-play card to the hub, where Level2's area is closed, and into Level1: the
// player takes a coin, the hazard's hit, shoots the foe until it is beaten and reaches the goal;
// after the tally continue leads back to the hub, which saves "game.sav". Run 2 on that data home
// finds the save: Play opens the hub with Level2's area open and its item picks Level2. Run 3
// enters Level2 and plays 600 frames of it. Background loads take a machine's own time, so
// frames are found in the trace rather than counted across loads.
TEST_F(GamePlay, AScriptedFirstPlayWinsTheFirstLevelAndOpensTheSecond)
{
    m_NullDevice = false;
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    constexpr int kFrames = 1250;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,HUD,Foe,Area2,FoeBar,Coin1,HealthPickup,GoalFlag,HintImage1",
                                    {"-input-script", TOLVA_TEST_DATA_DIR "/play_level1.json", "-capture-frames", P("frames1")});
    ASSERT_NO_FATAL_FAILURE(ExpectACleanRun(r, kFrames));

    // The hub on a fresh install, well before Level1's item is tapped: Level2's area is closed.
    const int hub = GamePlayFirstFrameIn(r, "Hub", 181);
    ASSERT_NE(hub, 0);
    ASSERT_LE(hub, kPlayLevelItemTap - 20) << "the hub came too late for the script";
    const rapidjson::Value* area = TracedMember(r.frames[size_t(kPlayLevelItemTap - 3)], "Area2", "sprite");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(std::string(area->GetString()), "ClosedSprite");

    // Level1 comes in through the loading screen; its start is looked at a second later, before
    // Right is held and before the level's hints fade in.
    const int level = GamePlayFirstFrameIn(r, "Level1", kPlayLevelItemTap);
    ASSERT_NE(level, 0);
    ASSERT_LE(level, 400) << "the level came too late for the script";
    const int levelStart = level + 50;
    EXPECT_EQ(GamePlayHealth(r, level), 16);
    EXPECT_EQ(r.frames[size_t(level - 1)]["flow"]["coins"].GetInt(), 0);
    const rapidjson::Value* foeAtStart = TracedMember(r.frames[size_t(level - 1)], "Foe", "health");
    ASSERT_NE(foeAtStart, nullptr);
    EXPECT_EQ(foeAtStart->GetDouble(), 3.0);
    // The fading hint shows the coin's sprite, not a blank image.
    const rapidjson::Value* hintImage = TracedMember(r.frames[size_t(levelStart - 1)], "HintImage1", "image");
    ASSERT_NE(hintImage, nullptr);
    EXPECT_EQ(std::string(hintImage->GetString()), "CoinSprite");
    const rapidjson::Value* flagAtStart = TracedMember(r.frames[size_t(level - 1)], "GoalFlag", "position");
    ASSERT_NE(flagAtStart, nullptr);
    EXPECT_NEAR((*flagAtStart)["y"].GetDouble(), kGamePlayFlagLowY, 0.5) << "the flag starts down";

    // Through the level: the coin, the hit, the beaten foe and the goal, in that order.
    int coin = 0, hit = 0, foeHit = 0, beaten = 0, won = 0, partlyFilled = 0;
    double fewestFoeHealth = 3.0;
    double pickupScale[2] = {kGamePlayPickups[0].scale, kGamePlayPickups[1].scale};
    double pickupShrunkTo[2] = {pickupScale[0], pickupScale[1]};
    for (int f = level; f <= kFrames && won == 0; ++f)
    {
        const rapidjson::Document& frame = r.frames[size_t(f - 1)];
        ASSERT_EQ(std::string(frame["scene"].GetString()), "Level1") << "frame " << f;
        // A collected pick-up shrinks away before it is removed, never growing on the way.
        for (int i = 0; i < 2; ++i)
            if (const rapidjson::Value* scale = TracedMember(frame, kGamePlayPickups[i].name, "scale"); scale != nullptr)
            {
                const double x = (*scale)["x"].GetDouble();
                EXPECT_LE(x, pickupScale[i] + 1e-4) << kGamePlayPickups[i].name << " frame " << f;
                pickupScale[i] = x;
                pickupShrunkTo[i] = std::min(pickupShrunkTo[i], x);
            }
        // The foe bar shows the foe's share of its health, and nothing once it is beaten.
        const rapidjson::Value* fill = TracedMember(frame, "FoeBar", "fillAmount");
        ASSERT_NE(fill, nullptr) << "frame " << f;
        if (const rapidjson::Value* foeHealth = TracedMember(frame, "Foe", "health"); foeHealth != nullptr && foeHealth->GetDouble() > 0.0)
        {
            EXPECT_NEAR(fill->GetDouble(), foeHealth->GetDouble() / 3.0, 1e-4) << "frame " << f;
        }
        else if (beaten != 0 || foeHealth != nullptr)
        {
            EXPECT_EQ(fill->GetDouble(), 0.0) << "frame " << f;
        }
        if (partlyFilled == 0 && fill->GetDouble() > 0.0 && fill->GetDouble() < 1.0)
            partlyFilled = f;
        const rapidjson::Value& flow = frame["flow"];
        if (coin == 0 && flow["coins"].GetInt() == 1)
            coin = f;
        const int health = GamePlayHealth(r, f);
        if (hit == 0 && health != 16)
        {
            hit = f;
            EXPECT_EQ(health, 14) << "the hazard takes 2";
            const rapidjson::Value* at = TracedMember(frame, "Player", "position");
            ASSERT_NE(at, nullptr);
            EXPECT_NEAR((*at)["x"].GetDouble(), 560.0, 48.0) << "the player stands at the hazard";
        }
        const rapidjson::Value* foe = TracedMember(frame, "Foe", "active");
        if (const rapidjson::Value* points = TracedMember(frame, "Foe", "health"); points != nullptr)
        {
            fewestFoeHealth = std::min(fewestFoeHealth, points->GetDouble());
            if (foeHit == 0 && points->GetDouble() < 3.0)
                foeHit = f;
        }
        if (beaten == 0 && (foe == nullptr || !foe->GetBool()))
            beaten = f;
        if (flow["progressLevel"].GetInt() == 1)
        {
            won = f;
            ASSERT_EQ(flow["completed"].Size(), 1u);
            EXPECT_EQ(std::string(flow["completed"][0].GetString()), "Level1");
            EXPECT_EQ(flow["coins"].GetInt(), 1);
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
    const rapidjson::Value* flagAtEnd = TracedMember(r.frames[size_t(results - 1)], "GoalFlag", "position");
    ASSERT_NE(flagAtEnd, nullptr);
    EXPECT_NEAR((*flagAtEnd)["y"].GetDouble(), kGamePlayFlagHighY, 0.5) << "the goal raised its flag";
    EXPECT_EQ(std::string(r.frames[size_t(results - 1)]["scene"].GetString()), "Level1");
    const int back = GamePlayFirstFrameIn(r, "Hub", kPlayContinueTap);
    ASSERT_NE(back, 0) << "continue did not lead back to the hub";
    EXPECT_EQ(std::string(r.frames.back()["scene"].GetString()), "Hub");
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
                             Shot{levelStart, kLevelStartGolden, "Level1's start", true}, Shot{hit + 2, kLevelHitGolden, "the hit", true},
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

    // Run 2: the save opens the hub with Level2's area open.
    WriteFile("play.json", std::string(kGamePlayPicksLevel2) + "]}");
    constexpr int kHubFrames = 260;
    const TracedRun second = BuildAndRun(TOLVA_GAME_DESCRIPTION, kHubFrames, "Area2,ItemName,ItemTag,Dialogue,PopupText",
                                         {"-input-script", P("play.json"), "-capture-frames", P("frames2")});
    ASSERT_NO_FATAL_FAILURE(ExpectTheHubPicksLevel2(second, kHubFrames, 1, 1, "OpenSprite", true));
    Picture open;
    ASSERT_TRUE(ReadPicture(GamePlayFrame(P("frames2"), kHubFrames), open));
    ExpectMatchesGolden(open, kHubAfterLevel1Golden, "the hub with Level2's area open");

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
    const int secondLevel = GamePlayFirstFrameIn(third, "Level2", 211);
    ASSERT_NE(secondLevel, 0);
    ASSERT_LE(secondLevel, kLevel2Frames - 600) << "Level2 came too late for 600 frames";
    for (int f = secondLevel; f <= kLevel2Frames; ++f)
    {
        const rapidjson::Document& frame = third.frames[size_t(f - 1)];
        ASSERT_EQ(std::string(frame["scene"].GetString()), "Level2") << "frame " << f;
        ASSERT_NE(TracedMember(frame, "Player", "player"), nullptr) << "frame " << f;
    }
    // Left held runs into the level's left wall, which stops the player on the ground.
    ASSERT_NO_FATAL_FAILURE(ExpectGamePlayWithinWalls(third, secondLevel, kLevel2Frames, kGamePlayLevel2Walls));
    const rapidjson::Value* atWall = TracedMember(third.frames[size_t(470 - 1)], "Player", "position");
    ASSERT_NE(atWall, nullptr);
    EXPECT_LT((*atWall)["x"].GetDouble(), kGamePlayLevel2Walls[0] + kGamePlayHalfWidth + 4.0) << "the player ran to the wall";
    const rapidjson::Value* end = TracedMember(third.frames.back(), "Player", "position");
    ASSERT_NE(end, nullptr);
    EXPECT_GT((*end)["x"].GetDouble(), 500.0) << "the player ran through the level";
}
} // namespace GameTests::Play
