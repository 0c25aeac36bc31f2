// Stage three's levels as a player meets them, on the game's own Data: Level7 won by its script
// on the null device (the bomb chute, the patrolling attacker, the waking turret, the spike row
// and the rising exit), Level8's busy first half with its pulling boss's arena, and the start
// of each level drawn on Mesa.
#include <gtest/gtest.h>

#include <cmath>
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
#include "game/util/GameText.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::Stage3Play
{
namespace
{
const char kLevel7StartGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level7_start.png";
const char kLevel8StartGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level8_start.png";
// The route's go button is tapped on 250; the level's first frame follows its load.
constexpr int kRouteGo = 250;
// The level comes within this many frames of the go button.
constexpr int kLevelLoadFrames = 40;

// Stage three is open to a player who has finished the first two stages; its level to a player
// who has won the levels the hub opens before it.
SavedProgress StageThreeProgress(const char* level)
{
    SavedProgress progress;
    progress.completedLevels = LevelsBefore(level);
    progress.coins = 20;
    progress.progressLevel = 8;
    return progress;
}


const rapidjson::Document& At(const TracedRun& r, int frame) { return r.frames[size_t(frame - 1)]; }
std::string SceneAt(const TracedRun& r, int frame) { return At(r, frame)["scene"].GetString(); }

int FirstFrameIn(const TracedRun& r, const char* scene, int from = 1)
{
    for (int f = from; f <= int(r.frames.size()); ++f)
        if (SceneAt(r, f) == scene)
            return f;
    return 0;
}

int HealthAt(const TracedRun& r, int frame)
{
    const rapidjson::Value* player = TracedMember(At(r, frame), "Player", "player");
    return player == nullptr ? -1 : (*player)["health"].GetInt();
}

// The most clones of the prefab any frame of [from, to] held.
int MostClones(const TracedRun& r, int from, int to, const char* prefab)
{
    int most = 0;
    for (int f = from; f <= to; ++f)
        most = std::max(most, TracedClones(At(r, f))[std::string(prefab) + "(Clone)"]);
    return most;
}

// The object is traced as active in the frame.
bool ActiveAt(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* active = TracedMember(At(r, frame), object, "active");
    return active != nullptr && active->GetBool();
}

// The first frame of [from, to] where the object plays the state, or 0.
int FirstInState(const TracedRun& r, int from, int to, const char* object, const char* state)
{
    const int32_t hash = TracedStateHash(state);
    for (int f = from; f <= to; ++f)
        if (TracedPoses(At(r, f), {object})[object].state == hash)
            return f;
    return 0;
}

// The last frame of [from, to] where the object is traced active, or 0.
int LastActive(const TracedRun& r, int from, int to, const char* object)
{
    int last = 0;
    for (int f = from; f <= to; ++f)
        if (ActiveAt(r, f, object))
            last = f;
    return last;
}

class Stage3Play : public FreshDataHomeTest
{
protected:
    void SeedTheSave(const char* level) { ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), StageThreeProgress(level))); }
    void WritePlay(const char* level, const char* winFile)
    {
        WriteFile("play.json", "{\"events\": [" + RouteToLevelEvents(level, false) + LevelScriptEvents(winFile) + "]}");
    }
    bool ReadBackProgress(Game::ProgressRecords& out)
    {
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
        const bool read = Game::ReadProgress(out);
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        return read;
    }
};

void ExpectCleanRun(const TracedRun& r, int frames)
{
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(frames));
}
} // namespace

// Level7 played to its end by tests/game/data/win_level7.json in 0.1 s frames: Right from the
// start, over the chute's first bomb (it bursts at its launch and rolls at the player), between
// the attacker's posts: a jump over it across its platform (two coins) lands behind it, it turns
// to face the player and the shots fired back (A) beat it as it paces; past the turret, which wakes
// when it comes into view and sends its bouncing balls, through the spike row while its spikes
// are down, and a jump onto the raised deck (Right alone stops at its side): its riser takes the
// player aboard, rises with its pennant raised and the player carried, and ends the level with
// the cleared level's results, whose continue leads back to the hub; the save reads back with
// Level7 done.
TEST_F(Stage3Play, Level7IsWonPastTheBombsTheAttackerTheTurretAndTheSpikesByItsRisingExit)
{
    ASSERT_NO_FATAL_FAILURE(SeedTheSave("Level7"));
    WritePlay("Level7", "win_level7.json");
    constexpr int kFrames = 520;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Attacker,Turret,SpikeRow,Riser,RiserPennant,ResultsTitle",
                                    {"-fixed-frame-time", "0.1", "-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int level = FirstFrameIn(r, "Level7");
    ASSERT_GT(level, kRouteGo);
    ASSERT_LE(level, kRouteGo + kLevelLoadFrames) << "the level came too late";
    const int hub = FirstFrameIn(r, "Hub", level);
    ASSERT_GT(hub, level) << "the results' continue never led back to the hub";
    for (int f = level; f < hub; ++f)
        ASSERT_EQ(SceneAt(r, f), "Level7") << "frame " << f;
    EXPECT_EQ(SceneAt(r, kFrames), "Hub");

    // The chute's bombs burst at their launch (the burst's nine pieces at once) and roll at the
    // player; the jump clears the first.
    EXPECT_GE(MostClones(r, level, level + 20, "BombDebris"), 9) << "no bomb burst";
    EXPECT_GE(MostClones(r, level, hub, "ChuteBomb"), 1);
    int lowest = 16;
    for (int f = level; f < hub; ++f)
        lowest = std::min(lowest, HealthAt(r, f));
    EXPECT_EQ(HealthAt(r, level + 30), 16) << "the jump did not clear the first bomb";
    EXPECT_GE(lowest, 10) << "the route lost too much health";
    EXPECT_GT(lowest, 0);

    // The attacker paces toward its posts, and the shots hurt it before it reaches one.
    const TracedFrame<TracedPose> start = TracedPoses(At(r, level), {"Attacker"});
    double fewestX = start["Attacker"].x, mostX = start["Attacker"].x;
    float attackerHealth = 3;
    for (int f = level; f < hub; ++f)
    {
        const TracedFrame<TracedPose> at = TracedPoses(At(r, f), {"Attacker"});
        if (!at["Attacker"].active)
            continue;
        fewestX = std::min(fewestX, at["Attacker"].x);
        mostX = std::max(mostX, at["Attacker"].x);
        if (const rapidjson::Value* health = TracedMember(At(r, f), "Attacker", "health"); health != nullptr)
            attackerHealth = std::min(attackerHealth, float(health->GetDouble()));
    }
    EXPECT_GT(mostX - fewestX, 60.0) << "the attacker stood still";
    EXPECT_GT(mostX, fewestX);
    EXPECT_LT(attackerHealth, 3.0f) << "the shots never hurt the attacker";

    // The turret sleeps until it is seen, plays its wake and sends balls.
    const int32_t wake = TracedStateHash("Wake");
    int woke = 0;
    for (int f = level; f < hub && woke == 0; ++f)
        if (TracedPoses(At(r, f), {"Turret"})["Turret"].state == wake)
            woke = f;
    ASSERT_NE(woke, 0) << "the turret never woke";
    EXPECT_EQ(TracedPoses(At(r, level), {"Turret"})["Turret"].state, TracedStateHash("TurretSleep"));
    EXPECT_GE(MostClones(r, woke, hub, "TurretBall"), 2) << "the turret sent no volley";

    // The spike row switches all its parts between its phases, and the raised spikes leave
    // flames at every part.
    int raised = 0, lowered = 0;
    for (int f = level; f < hub; ++f)
    {
        const int32_t state = TracedPoses(At(r, f), {"SpikeRow"})["SpikeRow"].state;
        raised += state == TracedStateHash("CyclePhaseA");
        lowered += state == TracedStateHash("CyclePhaseB");
    }
    EXPECT_GT(raised, 0);
    EXPECT_GT(lowered, raised) << "the spikes are down longer than up";
    EXPECT_EQ(MostClones(r, level, hub, "CycleFlame"), 5) << "a flame at the leader and at each of its four parts";

    // The dock wakes the riser under the player: it rises with its pennant raised and the player
    // carried the same way up, and its end finishes the level in the flow manager's progress.
    int riserUp = 0, finished = 0;
    double riserFrom = NAN, riserTop = -INFINITY, playerFrom = NAN, playerTop = -INFINITY;
    for (int f = level; f < hub; ++f)
    {
        const TracedFrame<TracedPose> at = TracedPoses(At(r, f), {"Riser", "RiserPennant", "Player"});
        if (at["Riser"].active && std::isnan(riserFrom))
        {
            riserFrom = at["Riser"].y;
            playerFrom = at["Player"].y;
        }
        if (at["Riser"].active)
        {
            riserTop = std::max(riserTop, at["Riser"].y);
            playerTop = std::max(playerTop, at["Player"].y);
        }
        if (riserUp == 0 && at["RiserPennant"].state == TracedStateHash("RiserLinked"))
            riserUp = f;
        if (finished == 0 && At(r, f)["flow"]["progressLevel"].GetInt() == 9)
            finished = f;
    }
    ASSERT_FALSE(std::isnan(riserFrom)) << "the dock never woke the riser";
    EXPECT_GT(riserTop - riserFrom, 30.0) << "the riser did not rise";
    EXPECT_NEAR(playerTop - playerFrom, riserTop - riserFrom, 0.01) << "the riser left without the player";
    EXPECT_NE(riserUp, 0) << "the pennant was not raised";
    ASSERT_NE(finished, 0) << "the level was never finished";
    EXPECT_GT(finished, riserUp);
    EXPECT_TRUE(At(r, hub - 1)["levelFinished"].GetBool());
    const rapidjson::Value* title = TracedMember(At(r, hub - 1), "ResultsTitle", "text");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->GetString()), Game::Text::kLevelClearedText);
    EXPECT_EQ(At(r, finished)["flow"]["coins"].GetInt(), 23) << "the start's coin and the two on the attacker's platform";

    Game::ProgressRecords reread;
    ASSERT_TRUE(ReadBackProgress(reread));
    EXPECT_EQ(reread.progressLevel, 9);
    bool done = false;
    ASSERT_TRUE(reread.completion->TryGetValue(System::String::New("Level7"), done));
    EXPECT_TRUE(done);
    ASSERT_TRUE(reread.completion->TryGetValue(System::String::New("Level8"), done));
    EXPECT_FALSE(done);
}

// Level8, the busiest level, won by tests/game/data/win_level8.json in 0.1 s frames: shots beat
// the hopping spawner after it has sent its young; the helix winds its stream above the path;
// the watch post wakes the volley shooter behind the barrel, whose blast the first shot sets off
// before the shooter falls; the flame row is crossed between its bursts; the attacker falls
// between its posts. In the arena the door wakes the pulling boss: from the ledge the shots beat
// the nest, whose mites hop at the player and whose end clears the arena's gate; then, from the
// floor, the boss walks, steps, leaps, lands open to hits, pulls its hook back and grows a head,
// staggers at a third of its health lost and at the last falls. Past the open gate the level
// says to tap or click the floater, a ring blinking round it, and a tap on the ring's rim (21
// units from the floater's middle, past its 36-unit body, where a click aimed at the swaying
// floater lands) sends it flying off; once it has left the view the level is finished, the
// results' continue leads back to the hub and the save reads back with Level8 done.
TEST_F(Stage3Play, Level8IsWonPastItsBusyCastTheNestAndThePullingBossByTheFloatersFlight)
{
    ASSERT_NO_FATAL_FAILURE(SeedTheSave("Level8"));
    WritePlay("Level8", "win_level8.json");
    constexpr int kFrames = 1060;
    const TracedRun r =
        BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Hopper,Helix,Volley,Explosive,FlameRow,Attacker,Boss,Nest,ArenaGate,Floater,FloaterHint,FloaterRing",
                    {"-fixed-frame-time", "0.1", "-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int level = FirstFrameIn(r, "Level8");
    ASSERT_GT(level, kRouteGo);
    ASSERT_LE(level, kRouteGo + kLevelLoadFrames) << "the level came too late";
    const int hub = FirstFrameIn(r, "Hub", level);
    ASSERT_GT(hub, level) << "the results' continue never led back to the hub";
    // The level's own frames.
    const int end = hub - 1;

    // The hopping spawner hops at the player (its first wait is drawn at random, so whether its
    // young come before the shots beat it varies); it never keeps more than two young.
    const int hopperGone = LastActive(r, level, end, "Hopper") + 1;
    EXPECT_LE(MostClones(r, level, hopperGone, "HopperChick"), 2);
    EXPECT_LT(hopperGone, level + 60) << "the hopper was not beaten";
    EXPECT_NE(FirstInState(r, level, hopperGone, "Hopper", "HopperJump"), 0) << "the hopper never hopped";
    // The helix keeps its stream going: pairs at every interval, their fuse ending each.
    EXPECT_GE(MostClones(r, level, end, "HelixSpark"), 16);
    EXPECT_TRUE(ActiveAt(r, level + 200, "Helix"));

    // The volley shooter sleeps until the watch post, fires its three bolts, and falls after the
    // barrel's blast.
    int woken = 0;
    for (int f = level; f <= end && woken == 0; ++f)
        if (ActiveAt(r, f, "Volley"))
            woken = f;
    ASSERT_NE(woken, 0) << "the volley shooter never woke";
    EXPECT_GT(woken, level + 50);
    const int volleyGone = LastActive(r, woken, end, "Volley") + 1;
    ASSERT_GT(volleyGone, woken);
    for (const char* bolt : {"VolleyBolt", "VolleyBoltHigh", "VolleyBoltLow"})
        EXPECT_GE(MostClones(r, woken, volleyGone, bolt), 1) << bolt;
    const int blast = FirstInState(r, level, end, "Explosive", "SetOff");
    ASSERT_NE(blast, 0) << "the barrel never went off";
    EXPECT_LT(blast, volleyGone);
    EXPECT_GE(MostClones(r, blast, blast + 3, "BarrelBlast"), 1);
    EXPECT_LT(volleyGone, end) << "the volley shooter was not beaten";

    // The flame row burns at its four parts; the attacker falls between its posts.
    EXPECT_EQ(MostClones(r, level, end, "CycleFlame"), 4);
    EXPECT_LT(LastActive(r, level, end, "Attacker"), end) << "the attacker was not beaten";

    // The arena: the nest's mites, its end and the gate it held.
    int bossWoken = 0;
    for (int f = level; f <= end && bossWoken == 0; ++f)
        if (ActiveAt(r, f, "Boss"))
            bossWoken = f;
    ASSERT_NE(bossWoken, 0) << "the arena's door never woke the boss";
    const int nestGone = LastActive(r, level, end, "Nest") + 1;
    EXPECT_GE(MostClones(r, level, nestGone, "NestMite"), 1) << "the nest sent no mites";
    ASSERT_LT(nestGone, end) << "the nest was not beaten";
    EXPECT_GT(nestGone, bossWoken);
    // The death clears the gate at once; the nest itself goes its death delay (0.5 s) later.
    const int gateGone = LastActive(r, level, end, "ArenaGate") + 1;
    EXPECT_LE(gateGone, nestGone) << "the nest's end did not clear the gate";
    EXPECT_GE(gateGone, nestGone - 6) << "the gate went before the nest's end";

    // The boss's rounds: a step, the leap, the landing open to hits, the pull and the grown head,
    // the stagger, and the fall.
    const int step = FirstInState(r, bossWoken, end, "Boss", "Step");
    const int leap = FirstInState(r, bossWoken, end, "Boss", "Leap");
    const int land = FirstInState(r, bossWoken, end, "Boss", "Land");
    const int grab = FirstInState(r, bossWoken, end, "Boss", "Grab");
    const int stagger = FirstInState(r, bossWoken, end, "Boss", "Stagger");
    ASSERT_NE(step, 0);
    ASSERT_NE(leap, 0);
    ASSERT_NE(land, 0);
    ASSERT_NE(grab, 0);
    EXPECT_LT(step, leap);
    EXPECT_LT(leap, land);
    EXPECT_LT(land, grab);
    EXPECT_GE(MostClones(r, grab, end, "PullerHeadGrown"), 1) << "no head grew at the grab";
    EXPECT_NE(stagger, 0) << "the boss never staggered";
    float bossHealth = 9;
    int bossGone = 0;
    for (int f = bossWoken; f <= end; ++f)
    {
        if (!ActiveAt(r, f, "Boss"))
        {
            bossGone = f;
            break;
        }
        const rapidjson::Value* health = TracedMember(At(r, f), "Boss", "health");
        ASSERT_NE(health, nullptr);
        ASSERT_LE(float(health->GetDouble()), bossHealth) << "frame " << f;
        bossHealth = float(health->GetDouble());
    }
    EXPECT_EQ(bossHealth, 0.0f);
    ASSERT_NE(bossGone, 0) << "the boss was never defeated";
    EXPECT_GE(MostClones(r, bossGone - 40, bossGone, "PullerShell"), 1) << "the defeat launched no shell";

    // Past the gate the level tells the player to tap the floater: the hint and the ring come up
    // there, not before, and stay until the level ends.
    int told = 0;
    for (int f = level; f <= end && told == 0; ++f)
        if (ActiveAt(r, f, "FloaterHint"))
            told = f;
    ASSERT_NE(told, 0) << "nothing told the player to tap the floater";
    EXPECT_GT(told, bossGone);
    EXPECT_GT(TracedPoses(At(r, told), {"Player"})["Player"].x, 2460.0) << "told before the gate";
    for (int f = told; f <= end; ++f)
        ASSERT_TRUE(!ActiveAt(r, f, "Floater") || ActiveAt(r, f, "FloaterRing")) << "frame " << f;
    const rapidjson::Value* hint = TracedMember(At(r, told), "FloaterHint", "text");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(std::string(hint->GetString()), "Tap or click the floater to fly away");

    // Past the open gate the tap sends the floater off: it rises faster and faster, and once it
    // has left the view the level is finished; the continue leads to the hub.
    const int flight = FirstInState(r, bossGone, end, "Floater", "FloaterFlyAway");
    ASSERT_NE(flight, 0) << "the tap never sent the floater off";
    double floaterFrom = TracedPoses(At(r, flight), {"Floater"})["Floater"].y, floaterTop = floaterFrom;
    int finished = 0;
    for (int f = flight; f <= end && finished == 0; ++f)
    {
        if (ActiveAt(r, f, "Floater"))
            floaterTop = std::max(floaterTop, TracedPoses(At(r, f), {"Floater"})["Floater"].y);
        if (At(r, f)["flow"]["progressLevel"].GetInt() == 9)
            finished = f;
    }
    EXPECT_GT(floaterTop - floaterFrom, 100.0) << "the floater did not fly off";
    ASSERT_NE(finished, 0) << "the level was never finished";
    EXPECT_TRUE(At(r, finished)["levelFinished"].GetBool());
    EXPECT_GT(At(r, finished)["flow"]["coins"].GetInt(), 20) << "no coin on the way";
    EXPECT_GE(HealthAt(r, finished), 10);
    EXPECT_GT(hub, finished);
    for (int f = level; f < hub; ++f)
        ASSERT_EQ(SceneAt(r, f), "Level8") << "frame " << f;

    Game::ProgressRecords reread;
    ASSERT_TRUE(ReadBackProgress(reread));
    EXPECT_EQ(reread.progressLevel, 9);
    bool done = false;
    ASSERT_TRUE(reread.completion->TryGetValue(System::String::New("Level8"), done));
    EXPECT_TRUE(done);
}

// Level8's boss fought from the arena's floor while its nest still lives, as a person playing in
// a window at about 53 frames a second does it (tests/game/data/fight_level8_floor.json in
// 0.0188 s frames): the nest's mites pile onto the boss's back, and after each pull the boss still
// rises back to its walking height, leaps and lands open to hits, so the shots beat it before the
// nest is touched (about 9 CPU seconds).
TEST_F(Stage3Play, Level8sPullingBossFallsToShotsFromTheFloorWithTheNestsMitesOnItsBack)
{
    ASSERT_NO_FATAL_FAILURE(SeedTheSave("Level8"));
    WritePlay("Level8", "fight_level8_floor.json");
    constexpr int kFrames = 2960;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Boss,Nest", {"-fixed-frame-time", "0.0188", "-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int level = FirstFrameIn(r, "Level8");
    ASSERT_GT(level, kRouteGo);
    int fallen = 0;
    for (int f = level; f <= kFrames && fallen == 0; ++f)
    {
        const rapidjson::Value* health = TracedMember(At(r, f), "Boss", "health");
        if (health != nullptr && health->GetDouble() == 0.0)
            fallen = f;
    }
    EXPECT_GE(MostClones(r, level, kFrames, "NestMite"), 2) << "no mites came to the fight";
    ASSERT_NE(fallen, 0) << "the boss never fell: stuck low after a pull, it never leapt again";
    EXPECT_TRUE(ActiveAt(r, fallen, "Nest")) << "the nest was beaten first";
    EXPECT_GT(HealthAt(r, fallen), 0);
}

// A player who only holds Right with fire held from a level's start wins neither Level5 (its
// goal stands past a step) nor Level7 (its riser waits on a raised deck): the time runs out or
// the foes knock the player out, in 0.1 s frames, and the level stays open. Level7's first
// bomb, met without a jump, pushes the player back only until its fuse ends: the player is past
// the chute's first post within ten seconds, not shoved back to the start and knocked out. A
// bomb that hit the player is still 40 units off when the player's control comes back (half a
// second of its roll before it can touch again), so the next hit is the player's to dodge; a
// bomb rolling as fast as the knock-back throws was back on the player before anyone could jump.
// Held Right without fire runs Level7's player into the attacker: a hit's knock-back pins the
// player against the post behind it, and the attacker, walking on, must leave half a second
// between the end of the lock and its next touch, so the player can jump it or shoot.
TEST_F(Stage3Play, HoldingRightWithFireHeldWinsNeitherTheRailYardNorTheRiserLevel)
{
    // Centre distance at which the walker's sting (24 wide) meets the player's box.
    constexpr double kWalkerTouch = 24.0;
    // Each level with the progress of a player who has its stage open.
    SavedProgress stageTwo;
    stageTwo.completedLevels = {"Level1", "Level2", "Level3", "Level4", "Level21"};
    stageTwo.progressLevel = 5;
    const struct
    {
        const char* level;
        int seconds;
        SavedProgress progress;
        // The x the player passes within the seconds; none when 0.
        double pastX;
        int pastWithin;
        // The level's rolling bomb, kept at least bombGap from the player when a hit's lock ends.
        const char* bomb;
        double bombGap;
        // The level's walking foe, which may not close on the player within walkerSeconds of the
        // end of the lock its hit set.
        const char* walker;
        double walkerSeconds;
        bool fire;
    } cases[] = {{"Level5", 45, stageTwo, 0.0, 0, nullptr, 0.0, nullptr, 0.0, true},
                 {"Level7", 100, StageThreeProgress("Level7"), 900.0, 10, "ChuteBomb(Clone)", 40.0, nullptr, 0.0, true},
                 // Without fire the attacker is met unharmed, between its posts (12 s, 0.3 CPU s).
                 {"Level7", 12, StageThreeProgress("Level7"), 0.0, 0, nullptr, 0.0, "Attacker", 0.5, false}};
    // The Data folder is built once, by the first run.
    ProgramRun build;
    bool built = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), c.progress));
        const std::string scene = std::string("\"scene\": \"") + c.level + "\"";
        WriteFile("play.json", "{\"events\": [" + RouteToLevelEvents(c.level, false) + ",\n{\"frame\": 4, " + scene +
                                   ", \"key\": {\"name\": \"right\", \"down\": true}}" +
                                   (c.fire ? ",\n{\"frame\": 4, " + scene + ", \"key\": {\"name\": \"return\", \"down\": true}}" : std::string()) + "]}");
        const int frames = kRouteGo + kLevelLoadFrames + c.seconds * 10 + 30;
        const std::vector<std::string> options = {"-fixed-frame-time", "0.1", "-input-script", P("play.json")};
        const char* foe = c.bomb != nullptr ? c.bomb : c.walker;
        const std::string traced = foe == nullptr ? "Player" : std::string("Player,") + foe;
        const TracedRun r = built ? RunAgain(build, frames, traced, options) : BuildAndRun(TOLVA_GAME_DESCRIPTION, frames, traced, options);
        if (!built)
            build = r.build;
        built = true;
        ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, frames));
        const int level = FirstFrameIn(r, c.level);
        ASSERT_GT(level, kRouteGo);
        if (c.pastWithin > 0)
        {
            bool past = false;
            for (int f = level; f <= level + c.pastWithin * 10 && !past; ++f)
                if (const rapidjson::Value* at = TracedMember(At(r, f), "Player", "position"); at != nullptr)
                    past = (*at)["x"].GetDouble() > c.pastX;
            EXPECT_TRUE(past) << "the player was held back";
        }
        if (c.bomb != nullptr)
        {
            // Each hit with the bomb at the player, then the frame its lock ends.
            int bombHits = 0;
            bool bombHit = false;
            for (int f = level + 1; f <= frames; ++f)
            {
                const rapidjson::Value* was = TracedMember(At(r, f - 1), "Player", "player");
                const rapidjson::Value* now = TracedMember(At(r, f), "Player", "player");
                if (was == nullptr || now == nullptr)
                    continue;
                const bool bombNear = ActiveAt(r, f, c.bomb);
                const double gap = bombNear ? TracedPoses(At(r, f), {c.bomb})[c.bomb].x - TracedPoses(At(r, f), {"Player"})["Player"].x : NAN;
                if ((*now)["health"].GetInt() < (*was)["health"].GetInt() && std::abs(gap) < c.bombGap)
                {
                    bombHit = true;
                    ++bombHits;
                }
                else if (bombHit && (*was)["inputLocked"].GetBool() && !(*now)["inputLocked"].GetBool())
                {
                    // A bomb that burst during the lock is no danger.
                    if (bombNear)
                    {
                        EXPECT_GE(gap, c.bombGap) << "frame " << f << ": the bomb was back on the player as the lock ended";
                    }
                    bombHit = false;
                }
            }
            EXPECT_GT(bombHits, 0) << "the bomb never hit the player";
        }
        if (c.walker != nullptr)
        {
            // Each hit by the walker's sting, then the frame its lock ends: the walker, at the pace
            // it walks then, is still more than walkerSeconds from touching the player again, so
            // a player pinned between it and a post has time to jump or shoot.
            int walkerHits = 0;
            bool walkerHit = false;
            for (int f = level + 1; f <= frames; ++f)
            {
                const rapidjson::Value* was = TracedMember(At(r, f - 1), "Player", "player");
                const rapidjson::Value* now = TracedMember(At(r, f), "Player", "player");
                const TracedFrame<TracedPose> before = TracedPoses(At(r, f - 1), {"Player", c.walker});
                const TracedFrame<TracedPose> poses = TracedPoses(At(r, f), {"Player", c.walker});
                if (was == nullptr || now == nullptr || !poses[c.walker].active || !before[c.walker].active)
                    continue;
                const double gap = std::abs(poses[c.walker].x - poses["Player"].x);
                if ((*now)["health"].GetInt() < (*was)["health"].GetInt() && gap < kWalkerTouch + 20.0)
                {
                    walkerHit = true;
                    ++walkerHits;
                }
                else if (walkerHit && (*was)["inputLocked"].GetBool() && !(*now)["inputLocked"].GetBool())
                {
                    const double pace = std::abs(poses[c.walker].x - before[c.walker].x) / 0.1;
                    if (pace > 0.0)
                    {
                        EXPECT_GE((gap - kWalkerTouch) / pace, c.walkerSeconds) << "frame " << f << ": the walker was back on the player as the lock ended";
                    }
                    walkerHit = false;
                }
            }
            EXPECT_GT(walkerHits, 0) << "the walker never hit the player";
        }
        EXPECT_EQ(SceneAt(r, frames), c.level) << "the level was left";
        EXPECT_EQ(At(r, frames)["flow"]["progressLevel"].GetInt(), c.progress.progressLevel) << "held Right won the level";
        for (const rapidjson::Value& done : At(r, frames)["flow"]["completed"].GetArray())
            EXPECT_NE(std::string(done.GetString()), c.level);
    }
}

using Stage3Pictures = DrawingPlayerTest;

std::string FrameFile(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}

// Each level drawn on Mesa early in the play of its own script, at moments whose view holds
// nothing drawn at random: Level7 10.6 seconds in, the turret waking as the player comes past the
// attacker's posts, the attacker beaten and its platform's coins taken; Level8 nine seconds in, the helix on its pillar with
// its stream, the volley shooter's watch post and the barrel ahead. Every actor is told apart by
// its shape and colours.
TEST_F(Stage3Pictures, TheStartsOfLevel7AndLevel8AsDrawn)
{
    const struct
    {
        const char* level;
        const char* script;
        int shown;
        const char* golden;
    } levels[] = {{"Level7", "win_level7.json", 106, kLevel7StartGolden}, {"Level8", "win_level8.json", 88, kLevel8StartGolden}};
    for (const auto& c : levels)
    {
        SCOPED_TRACE(c.level);
        UseFreshDataHome();
        ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), StageThreeProgress(c.level)));
        WriteFile("play.json", "{\"events\": [" + RouteToLevelEvents(c.level, false) + LevelScriptEvents(c.script) + "]}");
        const std::string frames = P(std::string("frames_") + c.level);
        const int count = kRouteGo + kLevelLoadFrames + c.shown;
        // The moment looked at, wherever in its time the level comes in.
        const std::string looked = std::to_string(kRouteGo + c.shown) + "-" + std::to_string(kRouteGo + kLevelLoadFrames + c.shown - 1);
        const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, count, "Player",
                                        {"-fixed-frame-time", "0.1", "-input-script", P("play.json"), "-capture-frames", frames,
                                         "-capture-frame-list", looked});
        ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, count));
        const int level = FirstFrameIn(r, c.level);
        ASSERT_GT(level, kRouteGo);
        ASSERT_LE(level, kRouteGo + kLevelLoadFrames) << "the level came too late";
        // The moment `shown` frames into the level (its first frame counting 1).
        Picture shown;
        ASSERT_TRUE(ReadPicture(FrameFile(frames, level + c.shown - 1), shown));
        ExpectMatchesGolden(shown, c.golden, std::string(c.level) + "'s start");
    }
}
} // namespace GameTests::Stage3Play
