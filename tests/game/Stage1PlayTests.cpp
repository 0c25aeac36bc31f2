// Level3 and Level4, the two levels of stage one after Level1 and Level2, as a player with
// Level1 to Level3 done meets them on the game's own Data: a scripted win of each on the null device
// (tests/game/data/win_level3.json and win_level4.json, their frames counted from the level's
// start) in which every kind of foe and level object is seen doing its part, and each level's
// start drawn on Mesa and held against its golden.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "GamePlayerRun.h"
#include "GameRoutes.h"
#include "PlayerPictures.h"
#include "game/flow/ProgressSave.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::Stage1Play
{
namespace
{
constexpr int kSeedCoins = 5;
// Level1 and Level2 done; Level2's goal gave weapon set 4.
const std::vector<int> kSeedWeapons = {0, 4, 4, 4, 0};

// Whether a cast member leaves the scene (or goes inactive) before the level is won: beaten,
// used up, or fallen and gone once out of view.
enum class Leaves
{
    Never,
    Always,
    MayBe
};
// What one kind of the level's cast must be seen doing in the win: every state named (each at
// least once), a move of at least `moved` units from where it started, and whether it leaves.
// Strollers also come back to where they set out.
struct CastCheck
{
    const char* object;
    std::vector<const char*> states;
    double moved;
    Leaves leaves;
};

// A level and its win: the scene, the script, frames to run, the coins on its way, the weapon
// set its reward box (before the goal) or its goal unlocks, the camera's bounds (the view's
// centre stays within them) and the cast.
struct LevelWin
{
    const char* level;
    const char* script;
    int frames;
    int coins;
    int unlockedSet;
    bool unlockedBeforeGoal;
    double cameraMinX, cameraMaxX, cameraMinY;
    std::vector<CastCheck> cast;
    // The x of a camera pull zone (reach 240) that lifts the view as the player runs the floor
    // toward it (0 for none).
    double pullX = 0.0;
};

// The view is 667 x 375 units; the level's bound colliders stand 16 wide at the level's ends
// and 16 high under its floor (see the levels' "CameraBound" objects).
constexpr double kHalfViewWidth = 333.5, kHalfViewHeight = 187.5, kHalfBound = 8.0;
double MinCameraX(double leftBound) { return leftBound + kHalfBound + kHalfViewWidth; }
double MaxCameraX(double rightBound) { return rightBound - kHalfBound - kHalfViewWidth; }
double MinCameraY(double floorBound) { return floorBound + kHalfBound + kHalfViewHeight; }

const LevelWin kLevel3 = {
    "Level3", TOLVA_TEST_DATA_DIR "/win_level3.json", 540, 7, 2, true, MinCameraX(-256), MaxCameraX(2530), MinCameraY(-205),
    {
        {"Charger", {"ChargingWalkerPatrol", "ChargingWalkerCharge", "ChargingWalkerCharging"}, 100, Leaves::Always},
        {"Lurker", {"LurkerHang", "LurkerReveal", "LurkerCrawl", "LurkerDrop", "LurkerLand"}, 60, Leaves::Never},
        {"Bushling", {"BushlingHide", "WalkerHop", "BushlingWalk"}, 60, Leaves::Never},
        {"Stroller1", {"StrollerWalk"}, 10, Leaves::Never},
        {"SplitCrate1", {"SplitStand", "Split"}, 0, Leaves::Always},
        {"RewardBox2", {"RewardIdle", "RewardCollected"}, 8, Leaves::Always},
        {"CrackedWall", {"CrackedStand", "CrateBreak"}, 0, Leaves::Always},
        {"Spring", {"PadRest"}, 0, Leaves::Never},
    }};

const LevelWin kLevel4 = {
    "Level4", TOLVA_TEST_DATA_DIR "/win_level4.json", 560, 6, 3, false, MinCameraX(-256), MaxCameraX(2730), MinCameraY(-205),
    {
        {"Gunner", {"GunnerWalk", "WalkerAttack"}, 20, Leaves::Always},
        {"Icicle1", {}, 100, Leaves::MayBe},
        {"Icicle2", {}, 100, Leaves::MayBe},
        {"Popper", {"PopperHide", "LeaperRise", "LeaperLeap", "LeaperLand", "PopperWalk"}, 30, Leaves::Always},
        {"Switch", {"SledRun", "On"}, 20, Leaves::Never},
        {"Boulder1", {"BoulderHang", "FallerBreak"}, 150, Leaves::MayBe},
        {"Boulder2", {"BoulderHang", "FallerBreak"}, 150, Leaves::MayBe},
        {"Sentry", {"SentrySleep", "ShooterWake", "SentryFollow", "ShooterAttackUp"}, 5, Leaves::Never},
        {"Stroller1", {"StrollerWalk"}, 10, Leaves::Never},
    },
    2480};

// The levels a seeded player has won: the hub opens Level4 after Level3, and Level3 stays open.
const std::vector<std::string>& SeedWon()
{
    static const std::vector<std::string> won = LevelsBefore("Level4");
    return won;
}

class Stage1Play : public FreshDataHomeTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        FreshDataHomeTest::TearDown();
    }

    // The save of a player who has done Level1 to Level3: both levels are open.
    void SeedSave()
    {
        SavedProgress progress;
        progress.completedLevels = SeedWon();
        progress.coins = kSeedCoins;
        progress.progressLevel = 2;
        progress.weaponLevels = kSeedWeapons;
        ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
    }

    // The way from the title to the level, then the level's own events (when given).
    std::string WriteScript(const char* level, const char* levelEvents)
    {
        std::string events = RouteToLevelEvents(level, false);
        if (levelEvents != nullptr)
        {
            std::ifstream in(levelEvents);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const size_t open = text.find('['), close = text.rfind(']');
            EXPECT_NE(open, std::string::npos);
            events += ",\n" + text.substr(open + 1, close - open - 1);
        }
        const std::string path = P(std::string(level) + "_script.json");
        std::ofstream(path) << "{\"events\": [\n" << events << "]}\n";
        return path;
    }

    bool ReadBack(Game::ProgressRecords& out)
    {
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
        return Game::ReadProgress(out);
    }

    void ExpectAWin(const LevelWin& win);
};

std::string SceneOf(const TracedRun& r, int frame) { return r.frames[size_t(frame - 1)]["scene"].GetString(); }

int FirstFrameIn(const TracedRun& r, const std::string& scene, int from)
{
    for (int f = from; f <= int(r.frames.size()); ++f)
        if (SceneOf(r, f) == scene)
            return f;
    return 0;
}

int PlayerHealth(const TracedRun& r, int frame)
{
    const rapidjson::Value* player = TracedMember(r.frames[size_t(frame - 1)], "Player", "player");
    return player == nullptr ? -1 : (*player)["health"].GetInt();
}

void Stage1Play::ExpectAWin(const LevelWin& win)
{
    ASSERT_NO_FATAL_FAILURE(SeedSave());
    std::vector<const char*> names = {"Player", "Main Camera"};
    for (const CastCheck& c : win.cast)
        names.push_back(c.object);
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, win.frames, TraceObjectList(names),
                                    {"-fixed-frame-time", "0.1", "-input-script", WriteScript(win.level, win.script)});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(win.frames));

    // The hub, the level, and the hub again after the results' continue; nothing else between.
    const int level = FirstFrameIn(r, win.level, 1);
    ASSERT_NE(level, 0) << "the route never reached " << win.level;
    ASSERT_EQ(SceneOf(r, level - 1), "Hub");
    const int back = FirstFrameIn(r, "Hub", level);
    ASSERT_NE(back, 0) << "the level's continue did not lead back to the hub";
    for (int f = level; f < back; ++f)
        ASSERT_EQ(SceneOf(r, f), win.level) << "frame " << f;
    const rapidjson::Value& startFlow = r.frames[size_t(level - 1)]["flow"];
    EXPECT_EQ(startFlow["coins"].GetInt(), kSeedCoins);
    EXPECT_EQ(startFlow["progressLevel"].GetInt(), 2);
    EXPECT_EQ(PlayerHealth(r, level), 16);

    // The goal: progress rises once, with the level marked done and its coins kept.
    int won = 0;
    for (int f = level; f < back && won == 0; ++f)
        if (r.frames[size_t(f - 1)]["flow"]["progressLevel"].GetInt() == 3)
            won = f;
    ASSERT_NE(won, 0) << win.level << " was not won";
    const rapidjson::Value& endFlow = r.frames.back()["flow"];
    EXPECT_EQ(endFlow["progressLevel"].GetInt(), 3);
    EXPECT_EQ(endFlow["coins"].GetInt(), kSeedCoins + win.coins);
    std::set<std::string> completed;
    for (const rapidjson::Value& name : endFlow["completed"].GetArray())
        completed.insert(name.GetString());
    std::set<std::string> expected(SeedWon().begin(), SeedWon().end());
    expected.insert(win.level);
    EXPECT_EQ(completed, expected);
    // The unlocked weapon set: not owned at the start, owned from its unlock on.
    const rapidjson::SizeType set = rapidjson::SizeType(win.unlockedSet);
    EXPECT_EQ(startFlow["weaponLevels"][set].GetInt(), 4);
    int unlocked = 0;
    for (int f = level; f <= int(r.frames.size()) && unlocked == 0; ++f)
        if (r.frames[size_t(f - 1)]["flow"]["weaponLevels"][set].GetInt() == 0)
            unlocked = f;
    ASSERT_NE(unlocked, 0) << "weapon set " << win.unlockedSet << " was not unlocked";
    if (win.unlockedBeforeGoal)
    {
        EXPECT_LT(unlocked, won) << "the reward box did not unlock weapon set " << win.unlockedSet;
    }
    else
    {
        EXPECT_GE(unlocked, won);
    }
    // Hurt on the way, never beaten.
    const int health = PlayerHealth(r, won);
    EXPECT_GT(health, 0);
    EXPECT_LT(health, 16) << "the foes never touched the player";
    for (int f = level; f <= won; ++f)
        ASSERT_GT(PlayerHealth(r, f), 0) << "frame " << f;

    // The view's centre keeps inside the level's camera bounds while the level plays.
    const std::vector<TracedFrame<TracedPose>> poses = TracedPosesByFrame(r, names);
    for (int f = level + 1; f < back; ++f)
    {
        const TracedPose& camera = poses[size_t(f)]["Main Camera"];
        ASSERT_FALSE(std::isnan(camera.x)) << "frame " << f;
        EXPECT_GE(camera.x, win.cameraMinX - 1.0) << "frame " << f;
        EXPECT_LE(camera.x, win.cameraMaxX + 1.0) << "frame " << f;
        EXPECT_GE(camera.y, win.cameraMinY - 1.0) << "frame " << f;
    }

    // Running the floor into the pull zone's reach, the view is drawn up as the player nears it.
    if (win.pullX != 0.0)
    {
        constexpr double kFloorY = -110.0, kReach = 240.0, kNear = 60.0, kLift = 25.0;
        double atEntry = NAN, highest = NAN;
        for (int f = level + 1; f < won; ++f)
        {
            const TracedPose& player = poses[size_t(f)]["Player"];
            const double cameraY = poses[size_t(f)]["Main Camera"].y;
            const double dx = std::fabs(player.x - win.pullX);
            if (player.y > kFloorY || dx > kReach)
                continue;
            if (std::isnan(atEntry))
                atEntry = cameraY;
            if (dx < kNear)
                highest = std::isnan(highest) ? cameraY : std::max(highest, cameraY);
        }
        ASSERT_FALSE(std::isnan(highest)) << "the player never ran the floor near the pull zone";
        EXPECT_GE(highest - atEntry, kLift) << "the pull zone did not draw the view up";
    }

    // The cast.
    for (const CastCheck& c : win.cast)
    {
        const TracedPose& start = poses[size_t(level)][c.object];
        ASSERT_FALSE(std::isnan(start.x)) << c.object << " is not in " << win.level;
        std::set<int32_t> seen;
        double farthest = 0.0;
        bool gone = false, returned = false;
        double lastX = start.x;
        for (int f = level; f <= won; ++f)
        {
            const TracedPose& p = poses[size_t(f)][c.object];
            if (std::isnan(p.x) || !p.active)
            {
                gone = true;
                continue;
            }
            seen.insert(p.state);
            farthest = std::max(farthest, std::hypot(p.x - start.x, p.y - start.y));
            // A stroller only walks toward negative x; any step the other way is a return.
            returned = returned || p.x > lastX + 0.5;
            lastX = p.x;
        }
        for (const char* state : c.states)
            EXPECT_TRUE(seen.count(TracedStateHash(state))) << c.object << " never played " << state;
        EXPECT_GE(farthest, c.moved) << c.object << " moved too little";
        if (c.leaves == Leaves::Always)
        {
            EXPECT_TRUE(gone) << c.object << " was not beaten or used up";
        }
        else if (c.leaves == Leaves::Never)
        {
            EXPECT_FALSE(gone) << c.object << " left the scene";
        }
        if (std::string(c.object).rfind("Stroller", 0) == 0)
        {
            EXPECT_TRUE(returned) << c.object << " never came back to walk across again";
        }
    }

    // The save holds the level done, the progress and the unlocked sets.
    Game::ProgressRecords reread;
    ASSERT_TRUE(ReadBack(reread));
    EXPECT_EQ(reread.progressLevel, 3);
    EXPECT_EQ(reread.coins, kSeedCoins + win.coins);
    bool done = false;
    ASSERT_TRUE(reread.completion->TryGetValue(System::String::New(win.level), done));
    EXPECT_TRUE(done);
    EXPECT_EQ((*reread.weaponLevels)[win.unlockedSet], 0);
}

// Each level's start, a second in, drawn on Mesa.
struct StartPicture
{
    const char* level;
    const char* golden;
};
constexpr int kStartFrames = 12;

class Stage1Pictures : public DrawingPlayerTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        DrawingPlayerTest::TearDown();
    }
};

rapidjson::Document ReadGameData(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    rapidjson::Document document;
    document.Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()).c_str());
    return document;
}
} // namespace

// Level3 from the hub: the charger rushes along its long floor and falls to the shots; the
// lurker under the overhang shows itself, crawls after the player and drops when its ceiling
// ends; the bush is a walker that hops out; crates split at a touch; the reward box on the
// ledge unlocks weapon set 2 and breaks apart; a sprint breaks the cracked wall before the goal;
// background strollers cross the view again and again; the follow camera keeps within the
// level's bounds. The win is saved.
TEST_F(Stage1Play, Level3IsWonPastItsChargerLurkerAndAmbushWithTheRewardBoxAndTheCrackedWall)
{
    ExpectAWin(kLevel3);
}

// Level4 from the hub: the gunner walks its beat and shoots until shot down; the icicles and
// the boulders drop from the roof and the boulders break; the leaper rises, leaps, lands and
// walks and is shot; landing on the sled's button stops the sled; the sentry by the goal wakes,
// follows and shoots; the goal unlocks weapon set 3. The win is saved.
TEST_F(Stage1Play, Level4IsWonPastItsGunnerIciclesLeaperSledBouldersAndSentry)
{
    ExpectAWin(kLevel4);
}

// A camera pull zone centres the view on itself once the player is well inside its reach: placed
// too high, the floor under the player drops below the view's bottom edge. Every zone a level
// places shows at least 16 units of its level's floor (the unnamed Ground placement) in its full
// pull.
TEST(Stage1Data, EveryCameraPullZoneKeepsItsLevelsFloorInView)
{
    constexpr double kFloorShown = 16.0;
    const std::filesystem::path game = std::filesystem::path(TOLVA_GAME_DESCRIPTION).parent_path();
    std::set<std::string> pullKinds;
    for (const auto& file : std::filesystem::directory_iterator(game / "kinds"))
    {
        const rapidjson::Document kinds = ReadGameData(file.path());
        ASSERT_TRUE(!kinds.HasParseError() && kinds.IsArray()) << file.path();
        for (const rapidjson::Value& kind : kinds.GetArray())
            for (const rapidjson::Value& component : kind["components"].GetArray())
                if (component.HasMember("script") && std::string(component["script"].GetString()) == "CameraPullZone Script")
                    pullKinds.insert(kind["kind"].GetString());
    }
    int zones = 0;
    for (const auto& file : std::filesystem::directory_iterator(game / "scenes"))
    {
        const rapidjson::Document scene = ReadGameData(file.path());
        ASSERT_FALSE(scene.HasParseError()) << file.path();
        double floorTop = NAN;
        std::vector<double> zoneHeights;
        for (const rapidjson::Value& object : scene["objects"].GetArray())
        {
            if (!object.HasMember("kind") || !object.HasMember("at"))
                continue;
            const std::string kind = object["kind"].GetString();
            if (kind == "Ground" && !object.HasMember("name"))
                floorTop = object["at"][1].GetDouble() + object["scale"][1].GetDouble() / 2.0;
            if (pullKinds.count(kind) != 0)
                zoneHeights.push_back(object["at"][1].GetDouble());
        }
        for (double y : zoneHeights)
        {
            ASSERT_FALSE(std::isnan(floorTop)) << file.path() << " has a pull zone but no floor";
            EXPECT_LE(y - kHalfViewHeight, floorTop - kFloorShown) << file.path() << ": a pull zone at height " << y;
            ++zones;
        }
    }
    EXPECT_GT(zones, 0) << "no level places a camera pull zone";
}

// The player's shots hurt a target tagged Foe or Foe2 through its EnemyHealth. Every kind and prefab
// that carries such a tag, or takes it as it lands (the landing activator's MakeHittable), has an
// EnemyHealth: without one, the first shot to meet it raises a null reference.
TEST(Stage1Data, EverythingShotUnderTheFoeTagsHasEnemyHealth)
{
    const std::filesystem::path game = std::filesystem::path(TOLVA_GAME_DESCRIPTION).parent_path();
    int checked = 0;
    std::function<void(const rapidjson::Value&, const std::string&)> check = [&](const rapidjson::Value& object, const std::string& file) {
        if (!object.HasMember("components"))
            return;
        std::set<std::string> scripts;
        for (const rapidjson::Value& component : object["components"].GetArray())
            if (component.HasMember("script"))
                scripts.insert(component["script"].GetString());
        const std::string tag = object.HasMember("tag") ? object["tag"].GetString() : "";
        if (tag == "Foe" || tag == "Foe2" || scripts.count("LandingActivator Script") != 0)
        {
            const char* name = object.HasMember("kind") ? object["kind"].GetString() : object["name"].GetString();
            EXPECT_EQ(scripts.count("EnemyHealth Script"), 1u) << file << ": " << name;
            ++checked;
        }
        if (object.HasMember("children"))
            for (const rapidjson::Value& child : object["children"].GetArray())
                check(child, file);
    };
    for (const char* folder : {"kinds", "prefabs"})
        for (const auto& file : std::filesystem::directory_iterator(game / folder))
        {
            const rapidjson::Document objects = ReadGameData(file.path());
            ASSERT_TRUE(!objects.HasParseError() && objects.IsArray()) << file.path();
            for (const rapidjson::Value& object : objects.GetArray())
                check(object, file.path().filename().string());
        }
    EXPECT_GT(checked, 0) << "nothing in the game data is shot under the Foe tags";
}

// Level4's icicles and boulders hang until the player comes near: a player who waits at the
// start for twenty seconds finds every one still where it hangs (they fall in the win above as
// the player passes under them).
TEST_F(Stage1Play, Level4sFallingHazardsWaitForThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(SeedSave());
    const std::vector<const char*> hanging = {"Icicle1", "Icicle2", "Icicle3", "Icicle4", "Boulder1", "Boulder2"};
    std::vector<const char*> names = {"Player"};
    names.insert(names.end(), hanging.begin(), hanging.end());
    constexpr int kFrames = 470;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, TraceObjectList(names),
                                    {"-fixed-frame-time", "0.1", "-input-script", WriteScript("Level4", nullptr)});
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(kFrames));
    int level = 0;
    for (int f = 1; f <= kFrames && level == 0; ++f)
        if (std::string(r.frames[size_t(f - 1)]["scene"].GetString()) == "Level4")
            level = f;
    ASSERT_NE(level, 0) << "the route never came to Level4";
    ASSERT_LE(level, kFrames - 200) << "less than twenty seconds of the level were run";
    const TracedFrame<TracedPosition> start = TracedPositions(r.frames[size_t(level - 1)], hanging);
    const TracedFrame<TracedPosition> end = TracedPositions(r.frames.back(), hanging);
    for (const char* name : hanging)
    {
        ASSERT_TRUE(start[name].present && end[name].present) << name << " is gone";
        EXPECT_EQ(end[name].y, start[name].y) << name << " fell with no one near";
    }
}

// Each level's start a second after it comes in, drawn on Mesa: the player, the foes and the
// level's objects in view, the HUD over them.
TEST_F(Stage1Pictures, EachLevelsStartIsDrawnAsItsGoldenHasIt)
{
    const StartPicture shots[] = {{"Level3", TOLVA_TEST_DATA_DIR "/../golden/game_level3_start.png"},
                                  {"Level4", TOLVA_TEST_DATA_DIR "/../golden/game_level4_start.png"}};
    ProgramRun build;
    for (const StartPicture& shot : shots)
    {
        SCOPED_TRACE(shot.level);
        std::filesystem::remove_all(P("home"));
        SavedProgress progress;
        progress.completedLevels = SeedWon();
        progress.progressLevel = 2;
        progress.coins = kSeedCoins;
        progress.weaponLevels = kSeedWeapons;
        ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
        const std::string script = P(std::string(shot.level) + "_start.json");
        std::ofstream(script) << "{\"events\": [\n" << RouteToLevelEvents(shot.level, false) << "]}\n";
        const std::string frames = P(std::string(shot.level) + "_frames");
        // The level comes in a few frames after the go button's tap on 250.
        constexpr int kRunFrames = 290;
        // Only the frames the level's start can be on are captured.
        const std::vector<std::string> options = {"-fixed-frame-time", "0.1", "-input-script", script, "-capture-frames", frames,
                                                  "-capture-frame-list", std::to_string(250 + 1 + kStartFrames) + "-" + std::to_string(kRunFrames)};
        // The Data folder is built once, for the first level's run.
        const TracedRun r = &shot == &shots[0] ? BuildAndRun(TOLVA_GAME_DESCRIPTION, kRunFrames, "Player", options) : RunAgain(build, kRunFrames, "Player", options);
        ASSERT_EQ(r.build.status, 0) << r.build.err;
        build = r.build;
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_EQ(r.problems, std::vector<std::string>{});
        const int level = FirstFrameIn(r, shot.level, 1);
        ASSERT_NE(level, 0);
        ASSERT_LE(level + kStartFrames, kRunFrames);
        char name[32];
        snprintf(name, sizeof(name), "/frame-%05d.png", level + kStartFrames);
        Picture picture;
        ASSERT_TRUE(ReadPicture(frames + name, picture));
        ExpectMatchesGolden(picture, shot.golden, std::string(shot.level) + "'s start");
    }
}
} // namespace GameTests::Stage1Play
