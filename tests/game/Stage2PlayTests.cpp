// Stage two's levels as a player meets them, with a save that has stage one and its gate done
// (Level1..Level4 and Level21): the hub's picks lead to Level5, the rail yard (a hover charger,
// a crusher, the cart that carries the player over the sludge pit and pulls a lever, a dash
// charger and a stomper that drops in), and to Level6, the cliffs (a swooper, rising bubbles, a
// dropper over the player, a boomerang thrower and a patrol thrower). Each level is won by a
// scripted play on the null device, its own events kept in tests/game/data/win_level5.json and
// win_level6.json (frames counted from the level's start); the same Data then runs on Mesa to
// the level's start, and that picture is held against its golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GamePlayerRun.h"
#include "GameRoutes.h"
#include "PlayerPictures.h"
#include "game/flow/ProgressSave.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::Stage2Play
{
namespace
{
// The route from the title (RouteToLevelEvents, 0.1 s frames) brings a stage-two level up on
// this frame: the level's own frame 0, from which its events count.
constexpr int kLevelStart = 259;
// The start picture: the screen's fade has cleared by then.
constexpr int kStartPictureFrame = kLevelStart + 13;
// What the seeded save holds.
constexpr int kSavedCoins = 12;
constexpr int kSavedProgress = 2;

const char kLevel5Golden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level5_start.png";
const char kLevel6Golden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level6_start.png";

std::string FrameFile(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}

// A level's own events (tests/game/data/<file>, each counted from the level's start by its
// "scene" member), one JSON object each.
std::vector<std::string> LevelEvents(const std::string& file)
{
    std::ifstream in(std::string(TOLVA_TEST_DATA_DIR) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document d;
    d.Parse(text.str().c_str());
    std::vector<std::string> events;
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("events"))
        return events;
    for (const rapidjson::Value& e : d["events"].GetArray())
    {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        e.Accept(writer);
        events.push_back(out.GetString());
    }
    return events;
}

// The state's hash as the trace writes it, for a traced object in a frame; 0 when not traced.
int32_t StateOf(const rapidjson::Document& frame, const char* object)
{
    const rapidjson::Value* state = TracedMember(frame, object, "state");
    return state != nullptr && state->IsInt() ? state->GetInt() : 0;
}

bool ActiveIn(const rapidjson::Document& frame, const char* object)
{
    const rapidjson::Value* active = TracedMember(frame, object, "active");
    return active != nullptr && active->GetBool();
}

double CoordOf(const rapidjson::Document& frame, const char* object, const char* axis)
{
    const rapidjson::Value* position = TracedMember(frame, object, "position");
    return position != nullptr ? (*position)[axis].GetDouble() : NAN;
}

// What a traced object did over a stretch of frames: the states it played, whether it was ever
// active or inactive, and how far it went from where the stretch found it.
struct Seen
{
    std::vector<int32_t> states;
    bool everActive = false, everInactive = false;
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    bool Played(const char* state) const
    {
        return std::find(states.begin(), states.end(), TracedStateHash(state)) != states.end();
    }
    double Travel() const { return std::max(maxX - minX, maxY - minY); }
};

Seen Watch(const TracedRun& r, const char* object, int from, int to)
{
    Seen seen;
    for (int f = from; f <= to && f <= int(r.frames.size()); ++f)
    {
        const rapidjson::Document& frame = r.frames[size_t(f - 1)];
        if (TracedMember(frame, object, "active") == nullptr)
            continue;
        const bool active = ActiveIn(frame, object);
        seen.everActive = seen.everActive || active;
        seen.everInactive = seen.everInactive || !active;
        if (const int32_t state = StateOf(frame, object); state != 0)
            seen.states.push_back(state);
        const double x = CoordOf(frame, object, "x"), y = CoordOf(frame, object, "y");
        if (!std::isnan(x))
        {
            seen.minX = std::min(seen.minX, x);
            seen.maxX = std::max(seen.maxX, x);
            seen.minY = std::min(seen.minY, y);
            seen.maxY = std::max(seen.maxY, y);
        }
    }
    return seen;
}

// The first frame the trace shows the level in; 0 when it never came.
int LevelStartIn(const TracedRun& r, const char* level)
{
    for (size_t f = 0; f < r.frames.size(); ++f)
        if (r.frames[f].HasMember("scene") && std::string(r.frames[f]["scene"].GetString()) == level)
            return int(f + 1);
    return 0;
}

class Stage2Play : public DrawingPlayerTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        DrawingPlayerTest::TearDown();
    }

    // The save of a player who has won every level the hub opens before `level` (stage one and its
    // gate at least), where the player keeps it.
    void SeedSave(const char* level)
    {
        SavedProgress progress;
        progress.completedLevels = LevelsBefore(level);
        progress.coins = kSavedCoins;
        progress.progressLevel = kSavedProgress;
        ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
    }

    // The route to the level and then the level's own events, written as the run's input script.
    std::string WriteScript(const char* level, const char* winFile)
    {
        std::string events = RouteToLevelEvents(level, false);
        if (winFile != nullptr)
            for (const std::string& e : LevelEvents(winFile))
                events += ",\n" + e;
        const std::string path = P(std::string(level) + ".json");
        std::ofstream(path) << "{\"events\": [" << events << "]}";
        return path;
    }

    // The scripted win on the null device, on Data the builder makes from tools/game.
    TracedRun Win(const char* level, const char* winFile, int frames, const std::string& traced)
    {
        m_NullDevice = true;
        SeedSave(level);
        return BuildAndRun(TOLVA_GAME_DESCRIPTION, frames, traced,
                           {"-fixed-frame-time", "0.1", "-input-script", WriteScript(level, winFile)});
    }

    // The same Data on Mesa, from a fresh copy of the save to the level's start; the start
    // picture against its golden.
    void ExpectStartPicture(const ProgramRun& build, const char* level, const char* golden)
    {
        SeedSave(level);
        m_NullDevice = false;
        const TracedRun r = RunAgain(build, kStartPictureFrame, "Player",
                                     {"-fixed-frame-time", "0.1", "-input-script", WriteScript(level, nullptr), "-capture-frames", P("frames"),
                                      "-capture-frame-list", std::to_string(kStartPictureFrame)});
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_EQ(r.problems, std::vector<std::string>{});
        ASSERT_EQ(r.frames.size(), size_t(kStartPictureFrame));
        ASSERT_EQ(std::string(r.frames[size_t(kLevelStart - 1)]["scene"].GetString()), level);
        Picture picture;
        ASSERT_TRUE(ReadPicture(FrameFile(P("frames"), kStartPictureFrame), picture));
        ExpectMatchesGolden(picture, golden, std::string(level) + "'s start");
    }

    // The run ended cleanly, came to the level on `begin` and stayed in it until the results'
    // continue (the level's own frame `continueAt`) led to the hub; the level was finished in
    // between, with "LEVEL CLEAR" on the results, on the returned frame.
    int ExpectWonAndBackInTheHub(const TracedRun& r, int frames, const char* level, int begin, int continueAt)
    {
        EXPECT_EQ(r.build.status, 0) << r.build.err;
        EXPECT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_EQ(r.problems, std::vector<std::string>{});
        if (r.frames.size() != size_t(frames))
        {
            ADD_FAILURE() << "traced " << r.frames.size() << " frames of " << frames;
            return 0;
        }
        const int tap = begin + continueAt;
        EXPECT_NE(std::string(r.frames[size_t(begin - 2)]["scene"].GetString()), level);
        int finished = 0, hub = 0;
        for (int f = begin; f <= frames; ++f)
        {
            const rapidjson::Document& frame = r.frames[size_t(f - 1)];
            const std::string scene = frame["scene"].GetString();
            if (f < tap)
            {
                EXPECT_EQ(scene, level) << "frame " << f;
            }
            if (finished == 0 && scene == level && frame.HasMember("levelFinished") && frame["levelFinished"].GetBool())
                finished = f;
            if (hub == 0 && f > tap && scene == "Hub")
                hub = f;
        }
        EXPECT_NE(finished, 0) << "the level was never finished";
        EXPECT_LT(finished, tap - 20) << "the level was finished too late for the script";
        EXPECT_NE(hub, 0) << "continue did not lead back to the hub";
        const rapidjson::Value* title = TracedMember(r.frames[size_t(tap - 2)], "ResultsTitle", "text");
        EXPECT_TRUE(title != nullptr && std::string(title->GetString()) == "LEVEL CLEAR");
        return finished;
    }

    // The flow manager's progress at a frame: coins, progress level and the completed levels.
    void ExpectFlow(const rapidjson::Document& frame, int coins, int progressLevel, const char* completed, bool done)
    {
        ASSERT_TRUE(frame.HasMember("flow"));
        EXPECT_EQ(frame["flow"]["coins"].GetInt(), coins);
        EXPECT_EQ(frame["flow"]["progressLevel"].GetInt(), progressLevel);
        bool found = false;
        for (const rapidjson::Value& level : frame["flow"]["completed"].GetArray())
            found = found || std::string(level.GetString()) == completed;
        EXPECT_EQ(found, done) << completed;
    }

    // "game.sav" in the data home, read back with the kit: the level done, and the progress and
    // coins the run ended with.
    void ExpectSavedCompletion(const char* level, int progressLevel, int coins)
    {
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
        Game::ProgressRecords reread;
        ASSERT_TRUE(Game::ReadProgress(reread));
        EXPECT_EQ(reread.progressLevel, progressLevel);
        EXPECT_EQ(reread.coins, coins);
        bool done = false;
        ASSERT_TRUE(reread.completion->TryGetValue(System::String::New(level), done));
        EXPECT_TRUE(done) << level;
        bool gateDone = false;
        ASSERT_TRUE(reread.completion->TryGetValue(System::String::New("Level21"), gateDone));
        EXPECT_TRUE(gateDone) << "the stage-one gate the save had";
    }

    double HealthAt(const rapidjson::Document& frame)
    {
        const rapidjson::Value* player = TracedMember(frame, "Player", "player");
        return player != nullptr ? (*player)["health"].GetDouble() : NAN;
    }

    double TimeLeftAt(const rapidjson::Document& frame)
    {
        const rapidjson::Value* hud = TracedMember(frame, "HUD", "level");
        return hud != nullptr ? (*hud)["timeLeft"].GetDouble() : NAN;
    }
};

// Level5, tests/game/data/win_level5.json: Right held from the level's frame 4 to 95; after the
// ride, Left from 100 to 110 with Space from 106 to 109 (back onto the stopped cart); Right again
// from 120 to 151 with Space from 140 to 143; the results' continue tapped on 201. The player runs
// under the hover charger (it wakes, winds up and charges), passes under the crusher (its block
// drops to the ground behind the player), steps into the cart's shed: the cart comes, takes the
// player in and runs over the sludge pit, pulling the lever on its way (the lever's and the gate's
// states, the crate thrown), and halts at its stop, where the player is put out. The player walks
// back into the stopped cart's side, which stops it at the pit's edge, jumps onto the cart and
// stands on its top, the cart holding still, and walks off it onto the far ground; then the dash charger's dive, the stomper that drops in and lands as the player
// reaches the goal, with 30-odd of the 45 seconds left, and stomps while the results come up.
TEST_F(Stage2Play, RailYardWonRidingTheCartOverThePitPastCrusherChargersAndStomper)
{
    constexpr int kFrames = 485, kContinue = 201;
    const TracedRun r = Win("Level5", "win_level5.json", kFrames,
                            "Player,HUD,Results,ResultsTitle,HoverCharger,Crusher,CrusherBlock,Cart,YardLever,YardGate,YardCrate,"
                            "DashCharger,Stomper");
    const int begin = LevelStartIn(r, "Level5");
    ASSERT_NE(begin, 0) << "the route never came to the level";
    const int finished = ExpectWonAndBackInTheHub(r, kFrames, "Level5", begin, kContinue);
    ASSERT_NE(finished, 0);
    // The foes go on while the results come up, until the continue.
    const int tap = begin + kContinue;
    const rapidjson::Document& start = r.frames[size_t(begin - 1)];
    const rapidjson::Document& end = r.frames[size_t(finished - 1)];

    // The five coins along the floor, no hit taken, time left.
    ExpectFlow(start, kSavedCoins, kSavedProgress, "Level5", false);
    ExpectFlow(end, kSavedCoins + 5, kSavedProgress + 1, "Level5", true);
    EXPECT_EQ(HealthAt(end), 16.0);
    EXPECT_GT(TimeLeftAt(end), 25.0);
    EXPECT_LT(TimeLeftAt(end), 45.0);

    const Seen hover = Watch(r, "HoverCharger", begin, finished);
    EXPECT_TRUE(hover.Played("HoverAlert") && hover.Played("HoverWindUp") && hover.Played("HoverCharge"));
    EXPECT_GT(hover.Travel(), 100.0) << "the hover charger never charged";

    const Seen crusher = Watch(r, "Crusher", begin, finished);
    EXPECT_TRUE(crusher.Played("CrusherTrigger"));
    const Seen block = Watch(r, "CrusherBlock", begin, finished);
    EXPECT_LT(block.minY, -105.0) << "the crusher's block never reached the ground";

    // The ride: the cart comes when the player steps into the shed, the player is taken in for
    // the run, and the cart halts at its stop, where the player comes out at the exit.
    EXPECT_FALSE(ActiveIn(start, "Cart"));
    int boarded = 0, stopped = 0, out = 0;
    for (int f = begin; f <= finished; ++f)
    {
        const rapidjson::Document& frame = r.frames[size_t(f - 1)];
        if (boarded == 0 && StateOf(frame, "Cart") == TracedStateHash("CartBoard"))
            boarded = f;
        if (stopped == 0 && StateOf(frame, "Cart") == TracedStateHash("CartStop"))
            stopped = f;
        if (stopped != 0 && out == 0 && ActiveIn(frame, "Player"))
            out = f;
    }
    ASSERT_NE(boarded, 0) << "the player never boarded the cart";
    ASSERT_NE(stopped, 0) << "the cart never reached its stop";
    ASSERT_NE(out, 0) << "the cart never put the player out";
    for (int f = boarded; f < out; ++f)
        EXPECT_FALSE(ActiveIn(r.frames[size_t(f - 1)], "Player")) << "frame " << f;
    EXPECT_NEAR(CoordOf(r.frames[size_t(boarded - 1)], "Cart", "x"), 850.0, 40.0);
    EXPECT_NEAR(CoordOf(r.frames[size_t(stopped - 1)], "Cart", "x"), 1760.0, 20.0);
    EXPECT_NEAR(CoordOf(r.frames[size_t(stopped - 1)], "Cart", "y"), -110.0, 1.0) << "the cart left its rail";
    EXPECT_NEAR(CoordOf(r.frames[size_t(out - 1)], "Player", "x"), 1870.0, 1.0);
    // Back at the stopped cart: its side (its right edge, 1790, plus half the player's width,
    // 14.4) stops the player on the ground at the pit's edge; then the player stands on its top
    // (the cart's centre, -110, plus half its height, 14, and half the player's, 14.4) over the
    // pit, and the cart holds still.
    constexpr double kAtCartSideX = 1790.0 + 14.4, kOnGroundY = -128.0 + 14.4, kOnCartY = -110.0 + 14.0 + 14.4;
    const int blocked = begin + 106, standing = begin + 117;
    EXPECT_NEAR(CoordOf(r.frames[size_t(blocked - 1)], "Player", "x"), kAtCartSideX, 1.0) << "the cart's side did not stop the player";
    EXPECT_NEAR(CoordOf(r.frames[size_t(blocked - 1)], "Player", "y"), kOnGroundY, 1.0);
    EXPECT_NEAR(CoordOf(r.frames[size_t(standing - 1)], "Player", "y"), kOnCartY, 1.0) << "the player is not on the cart";
    EXPECT_NEAR(CoordOf(r.frames[size_t(standing - 1)], "Player", "x"), 1760.0, 30.0);
    const Seen parked = Watch(r, "Cart", stopped, finished);
    EXPECT_NEAR(parked.minX, 1760.0, 0.5) << "the player pushed the stopped cart";
    EXPECT_NEAR(parked.maxX, 1760.0, 0.5);
    EXPECT_TRUE(Watch(r, "YardLever", begin, finished).Played("LeverPull"));
    EXPECT_TRUE(Watch(r, "YardGate", begin, finished).Played("LeverGate"));
    EXPECT_GT(Watch(r, "YardCrate", begin, finished).Travel(), 50.0) << "the lever threw no crate";

    const Seen dasher = Watch(r, "DashCharger", out, tap);
    EXPECT_TRUE(dasher.Played("ChargerWindUp") && dasher.Played("ChargerCharge"));
    EXPECT_GT(dasher.Travel(), 50.0);
    EXPECT_FALSE(ActiveIn(start, "Stomper"));
    const Seen stomper = Watch(r, "Stomper", out, tap);
    EXPECT_TRUE(stomper.everActive);
    EXPECT_TRUE(stomper.Played("PacerLand") && stomper.Played("TargetPacerAttack"));

    ExpectSavedCompletion("Level5", kSavedProgress + 1, kSavedCoins + 5);
    ExpectStartPicture(r.build, "Level5", kLevel5Golden);
}

// Level5, tests/game/data/stomp_level5.json: Right held from the level's frame 4 to 106 (just past
// the wire that drops the stomper in), then the fire key held from 108 to 200. The stomper lands,
// takes the tag the player's shots hurt through its hit points while its landing state plays, walks
// at the player and falls to the shots, with no problem reported and no hit taken.
TEST_F(Stage2Play, RailYardsStomperFallsToShotsOnceItHasLanded)
{
    constexpr int kFrames = kLevelStart + 160, kLanded = 120, kShotDown = 150;
    const TracedRun r = Win("Level5", "stomp_level5.json", kFrames, "Player,Stomper");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    const int begin = LevelStartIn(r, "Level5");
    ASSERT_NE(begin, 0) << "the route never came to the level";
    EXPECT_TRUE(Watch(r, "Stomper", begin, begin + kLanded).Played("PacerLand"));
    EXPECT_TRUE(ActiveIn(r.frames[size_t(begin + kLanded - 1)], "Stomper")) << "the stomper was gone before it landed";
    EXPECT_FALSE(ActiveIn(r.frames[size_t(begin + kShotDown - 1)], "Stomper")) << "the shots never beat the stomper";
    EXPECT_EQ(HealthAt(r.frames[size_t(begin + kShotDown - 1)]), 16.0);
}

// Level5, tests/game/data/pit_level5.json: Right held from the level's frame 4, Space held from
// 29 to 35 (over the cart's shed, into the sludge pit) and from 76 to 82 (out of it at its far
// end). The pit is walled at both ends: a player who misses the cart walks the pit floor to its
// far wall, hurt by the sludge, and jumps out onto the far ground, never going under the ground
// beside the pit into the void below the yard, where no floor ends the fall and no knock-out
// ends the level.
TEST_F(Stage2Play, RailYardPitHoldsAPlayerWhoMissesTheCartUntilItJumpsOut)
{
    constexpr int kFrames = kLevelStart + 100;
    constexpr double kPitFloorTop = -200.0, kGroundTop = -128.0, kFarGroundStart = 1800.0;
    const TracedRun r = Win("Level5", "pit_level5.json", kFrames, "Player");
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    const int begin = LevelStartIn(r, "Level5");
    ASSERT_NE(begin, 0) << "the route never came to the level";
    const Seen inPit = Watch(r, "Player", begin + 45, begin + 75);
    EXPECT_LT(inPit.maxY, kGroundTop) << "the player never dropped into the pit";
    EXPECT_GE(inPit.minY, kPitFloorTop) << "the player went below the pit floor";
    EXPECT_LT(inPit.maxX, kFarGroundStart) << "the player passed the pit's far wall";
    EXPECT_LT(HealthAt(r.frames[size_t(begin + 75 - 1)]), HealthAt(r.frames[size_t(begin - 1)])) << "the sludge did not hurt";
    const Seen out = Watch(r, "Player", begin + 90, kFrames);
    EXPECT_GT(out.minX, kFarGroundStart) << "the player did not climb out onto the far ground";
    EXPECT_GT(out.minY, kGroundTop) << "the player is not on the far ground";
}

// Level6, tests/game/data/win_level6.json: Right held from the level's frame 4, Space tapped on
// 16, 18, 21 (the first ledge's coin), 43, 51, 57, 72, 83 and 84, the results' continue on 139.
// The swooper takes off as the player comes by and swoops away (the one hit the win takes),
// the bubbles rise from the vent and settle as steps, the dropper wakes over the player and
// drops its seeds, the boomerang thrower's boomerang flies out and is caught, the patrol thrower
// walks its stretch, and the goal comes with most of the 40 seconds left.
TEST_F(Stage2Play, CliffsWonPastSwooperBubblesDropperAndBothThrowers)
{
    constexpr int kFrames = 425, kContinue = 142;
    const TracedRun r = Win("Level6", "win_level6.json", kFrames,
                            "Player,HUD,Results,ResultsTitle,Swooper,Bubble1,Bubble2,Bubble3,Dropper,CliffZoom,Boomer,Boomerang,Patroller,"
                            "DropperSeed(Clone)");
    const int begin = LevelStartIn(r, "Level6");
    ASSERT_NE(begin, 0) << "the route never came to the level";
    const int finished = ExpectWonAndBackInTheHub(r, kFrames, "Level6", begin, kContinue);
    ASSERT_NE(finished, 0);
    const int tap = begin + kContinue;
    const rapidjson::Document& start = r.frames[size_t(begin - 1)];
    const rapidjson::Document& end = r.frames[size_t(finished - 1)];

    ExpectFlow(start, kSavedCoins, kSavedProgress, "Level6", false);
    ExpectFlow(end, kSavedCoins + 5, kSavedProgress + 1, "Level6", true);
    EXPECT_EQ(HealthAt(end), 15.0);
    EXPECT_GT(TimeLeftAt(end), 20.0);
    EXPECT_LT(TimeLeftAt(end), 40.0);

    const Seen swooper = Watch(r, "Swooper", begin, tap);
    EXPECT_TRUE(swooper.Played("SwooperPerch") && swooper.Played("SwooperTakeOff") && swooper.Played("SwooperSwoop"));
    EXPECT_GT(swooper.maxY - swooper.minY, 50.0) << "the swooper never climbed";
    for (const char* bubble : {"Bubble1", "Bubble2", "Bubble3"})
    {
        const Seen seen = Watch(r, bubble, begin, tap);
        EXPECT_TRUE(seen.Played("BubbleRest")) << bubble;
        EXPECT_GT(seen.maxY - seen.minY, 5.0) << bubble << " never rose";
    }
    EXPECT_FALSE(ActiveIn(start, "Dropper"));
    const Seen dropper = Watch(r, "Dropper", begin, tap);
    EXPECT_TRUE(dropper.everActive);
    EXPECT_GT(dropper.Travel(), 100.0) << "the dropper never came after the player";
    EXPECT_TRUE(Watch(r, "CliffZoom", begin, finished).everActive);
    int seeds = 0;
    for (int f = begin; f <= tap; ++f)
    {
        const std::map<std::string, int> clones = TracedClones(r.frames[size_t(f - 1)]);
        if (const auto it = clones.find("DropperSeed(Clone)"); it != clones.end())
            seeds = std::max(seeds, it->second);
    }
    EXPECT_GT(seeds, 0) << "the dropper dropped nothing";
    // It hangs above the player's head, so each seed starts above the player and falls where it
    // can be seen and stepped from (one that starts inside the player hurts it before anyone can
    // move, again and again once the player slows down). Half heights: player 14.4, seed 5.
    int fresh = 0;
    for (int f = begin + 1; f <= tap; ++f)
    {
        const TracedFrame<TracedPosition> before = TracedPositions(r.frames[size_t(f - 2)], {"Player"});
        const TracedFrame<TracedPosition> at = TracedPositions(r.frames[size_t(f - 1)], {"DropperSeed(Clone)", "Player"});
        if (before.Clones("DropperSeed") != 0 || at.Clones("DropperSeed") != 1)
            continue;
        const TracedPosition seed = at["DropperSeed(Clone)"], player = at["Player"];
        if (!seed.present || std::abs(seed.x - player.x) > 40.0)
            continue;
        EXPECT_GT(seed.y - player.y, 14.4 + 5.0) << "a seed started on the player, frame " << f;
        ++fresh;
    }
    EXPECT_GT(fresh, 0) << "no seed was dropped over the player";
    // Its seeds land on the ground (its top at y -128, from x -260 to 1100), their middles 5
    // units up; none falls through it.
    constexpr double kSeedOnGround = -123.0, kGroundLeft = -260.0, kGroundRight = 1100.0;
    int grounded = 0;
    for (int f = begin; f <= tap; ++f)
    {
        const TracedPosition seed = TracedPositions(r.frames[size_t(f - 1)], {"DropperSeed(Clone)"})["DropperSeed(Clone)"];
        if (!seed.present || seed.x < kGroundLeft || seed.x > kGroundRight)
            continue;
        EXPECT_GE(seed.y, kSeedOnGround - 0.5) << "a seed fell through the ground, frame " << f;
        grounded += std::abs(seed.y - kSeedOnGround) < 0.5 ? 1 : 0;
    }
    EXPECT_GT(grounded, 0) << "no seed came down on the ground";

    const Seen boomer = Watch(r, "Boomer", begin, tap);
    EXPECT_TRUE(boomer.Played("Throw") && boomer.Played("Catch"));
    const Seen boomerang = Watch(r, "Boomerang", begin, tap);
    EXPECT_TRUE(boomerang.everActive && boomerang.everInactive);
    EXPECT_GT(boomerang.Travel(), 60.0) << "the boomerang never flew out";
    const Seen patroller = Watch(r, "Patroller", begin, tap);
    EXPECT_TRUE(patroller.Played("PatrolWalk"));
    EXPECT_GT(patroller.Travel(), 40.0) << "the patrol thrower never walked";

    ExpectSavedCompletion("Level6", kSavedProgress + 1, kSavedCoins + 5);
    ExpectStartPicture(r.build, "Level6", kLevel6Golden);
}
} // namespace
} // namespace GameTests::Stage2Play
