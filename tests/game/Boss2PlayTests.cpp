// The bosses that end stages two and three, played on the game's own Data and drawn on Mesa:
// a save that has the stage open, the taps from the title through the hub to the level
// (RouteToLevelEvents), then the level's own events from tests/game/data/win_<level>.json
// (frames counted from the level's first frame). Each run captures the level's start and the
// fight, held against their goldens, and the trace shows the approach, the boss's entrance,
// attacks, phases and defeat, the level won, the way back to the hub and the saved completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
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

namespace GameTests::Boss2Play
{
namespace
{
// The route's last tap is on frame 251; the level's first frame comes when its load ends, about
// here: the win files' frames count from it.
constexpr int kLevelFirstFrame = 261;
// How far the load's end may move it.
constexpr int kLevelStartSlack = 3;
// The HUD's bar, the player's health at a level's start.
constexpr int kStartHealth = 16;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The level's events of a win file, moved to absolute frames, as JSON objects comma separated.
std::string LevelEvents(const std::string& path, int firstFrame)
{
    rapidjson::Document d;
    d.Parse(ReadText(path).c_str());
    EXPECT_FALSE(d.HasParseError()) << path;
    std::string events;
    if (d.HasParseError() || !d.HasMember("events"))
        return events;
    for (rapidjson::Value& e : d["events"].GetArray())
    {
        e["frame"].SetInt(e["frame"].GetInt() + firstFrame - 1);
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        e.Accept(writer);
        events += ",\n" + std::string(out.GetString());
    }
    return events;
}

// The level's events of a win file whose frames count from its scene's start, as JSON objects
// comma separated: the player anchors them itself.
std::string SceneEvents(const std::string& path)
{
    rapidjson::Document d;
    d.Parse(ReadText(path).c_str());
    EXPECT_FALSE(d.HasParseError()) << path;
    std::string events;
    if (d.HasParseError() || !d.HasMember("events"))
        return events;
    for (const rapidjson::Value& e : d["events"].GetArray())
    {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        e.Accept(writer);
        events += ",\n" + std::string(out.GetString());
    }
    return events;
}

std::string FrameFile(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}

const rapidjson::Document& At(const TracedRun& r, int frame) { return r.frames[size_t(frame - 1)]; }
std::string SceneAt(const TracedRun& r, int frame) { return At(r, frame)["scene"].GetString(); }

const rapidjson::Value* Member(const TracedRun& r, int frame, const char* object, const char* member)
{
    return TracedMember(At(r, frame), object, member);
}

bool Present(const TracedRun& r, int frame, const char* object) { return Member(r, frame, object, "active") != nullptr; }
bool Active(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* active = Member(r, frame, object, "active");
    return active != nullptr && active->GetBool();
}

int PlayerHealth(const TracedRun& r, int frame) { return (*Member(r, frame, "Player", "player"))["health"].GetInt(); }
double X(const TracedRun& r, int frame, const char* object) { return (*Member(r, frame, object, "position"))["x"].GetDouble(); }
const rapidjson::Value& Flow(const TracedRun& r, int frame) { return At(r, frame)["flow"]; }

int Clones(const TracedRun& r, int frame, const char* prefab)
{
    const rapidjson::Value& clones = At(r, frame)["clones"];
    const std::string name = std::string(prefab) + "(Clone)";
    return clones.HasMember(name.c_str()) ? clones[name.c_str()].GetInt() : 0;
}

bool Completed(const rapidjson::Value& flow, const char* level)
{
    for (const rapidjson::Value& done : flow["completed"].GetArray())
        if (std::string(done.GetString()) == level)
            return true;
    return false;
}

// First frame from `from` on where the test holds; 0 when none.
template<class Test>
int FirstFrame(const TracedRun& r, int from, Test test)
{
    for (int f = from; f <= int(r.frames.size()); ++f)
        if (test(f))
            return f;
    return 0;
}

class Boss2Play : public DrawingPlayerTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        DrawingPlayerTest::TearDown();
    }
    void Seed(const std::vector<std::string>& completed)
    {
        SavedProgress progress;
        progress.completedLevels = completed;
        progress.progressLevel = int(completed.size());
        ASSERT_TRUE(SaveGameProgress(P("home/tolva3d/Documents"), progress));
    }
    // The level's play from the title: the route, then the win file's events; the frames of
    // `looked` (a -capture-frame-list) are captured.
    TracedRun Play(const char* level, const char* winFile, int frames, const std::string& traced, const std::string& looked)
    {
        WriteFile("play.json", "{\"events\": [" + RouteToLevelEvents(level, false) +
                                   LevelEvents(TOLVA_TEST_DATA_DIR "/" + std::string(winFile), kLevelFirstFrame) + "]}");
        return BuildAndRun(TOLVA_GAME_DESCRIPTION, frames, traced,
                           {"-fixed-frame-time", "0.1", "-input-script", P("play.json"), "-capture-frames", P("frames"), "-capture-frame-list", looked});
    }
    // The same with a win file whose frames are anchored to the level's scene.
    TracedRun PlayAnchored(const char* level, const char* winFile, int frames, const std::string& traced, const std::string& looked)
    {
        WriteFile("play.json", "{\"events\": [" + RouteToLevelEvents(level, false) +
                                   SceneEvents(TOLVA_TEST_DATA_DIR "/" + std::string(winFile)) + "]}");
        return BuildAndRun(TOLVA_GAME_DESCRIPTION, frames, traced,
                           {"-fixed-frame-time", "0.1", "-input-script", P("play.json"), "-capture-frames", P("frames"), "-capture-frame-list", looked});
    }
    // The level's fourth frame, wherever in its slack the level comes in, and the frames from
    // `from` to `to` (the fight's picture, some frames into the level).
    static std::string LookedAt(int from, int to)
    {
        return std::to_string(kLevelFirstFrame - kLevelStartSlack + 4) + "-" + std::to_string(kLevelFirstFrame + kLevelStartSlack + 4) + "," +
               std::to_string(from) + "-" + std::to_string(to);
    }
    void ExpectCleanRun(const TracedRun& r, int frames)
    {
        ASSERT_EQ(r.build.status, 0) << r.build.err;
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        EXPECT_EQ(r.problems, std::vector<std::string>{});
        EXPECT_EQ(ProblemLines(r.run.err, {"Exception"}), "");
        ASSERT_EQ(r.frames.size(), size_t(frames));
    }
    // The hub, then the level from its first frame (where the win file's frames expect it)
    // without a break, then the hub again from `hubAgain` on.
    void ExpectSceneSequence(const TracedRun& r, const char* level, int first, int hubAgain)
    {
        ASSERT_NE(first, 0) << level << " never started";
        EXPECT_LE(std::abs(first - kLevelFirstFrame), kLevelStartSlack) << level << " started on frame " << first;
        EXPECT_EQ(SceneAt(r, first - 1), "Hub");
        ASSERT_NE(hubAgain, 0) << "the results' continue did not lead back to the hub";
        for (int f = first; f < hubAgain; ++f)
            ASSERT_EQ(SceneAt(r, f), level) << "frame " << f;
        for (int f = hubAgain; f <= int(r.frames.size()); ++f)
            ASSERT_EQ(SceneAt(r, f), "Hub") << "frame " << f;
    }
    // The boss's health only falls, one shot's damage a hit, from its full health to none.
    void ExpectHealthFallsPerHit(const TracedRun& r, const char* boss, double full, int from, int defeat)
    {
        double health = full;
        int hits = 0;
        for (int f = from; f <= defeat; ++f)
        {
            const double now = Member(r, f, boss, "health")->GetDouble();
            ASSERT_LE(now, health) << "frame " << f;
            // A frame may hold two shots' hits.
            EXPECT_TRUE(now == health || now == health - 1.0 || now == health - 2.0) << "frame " << f << ": " << health << " to " << now;
            hits += int(health - now);
            health = now;
        }
        EXPECT_EQ(health, 0.0);
        EXPECT_EQ(hits, int(full));
    }
    // The level's completion is saved: "game.sav" reads back with it done and the progress.
    void ExpectSavedCompletion(const char* level, int progressLevel)
    {
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P("home/tolva3d/Documents"));
        Game::ProgressRecords reread;
        ASSERT_TRUE(Game::ReadProgress(reread));
        EXPECT_EQ(reread.progressLevel, progressLevel);
        bool done = false;
        ASSERT_TRUE(reread.completion->TryGetValue(System::String::New(level), done));
        EXPECT_TRUE(done);
    }
    void ExpectGoldenFrame(int frame, const char* golden, const char* name)
    {
        Picture picture;
        ASSERT_TRUE(ReadPicture(FrameFile(P("frames"), frame), picture)) << name;
        ExpectMatchesGolden(picture, TOLVA_TEST_DATA_DIR "/../golden/" + std::string(golden), name);
    }
};

// Level20, the end of stage two. The approach: a coin on the ground, a jump over the step
// through the second, one over the spike strip through the third. The arena's post wakes the
// waypoint boss "Warden" and its familiar: the boss appears while the player is held for the
// health bar's intro, then flies its waypoints, rains rocks from the ledges, fires its two shots
// and drops coins; the familiar throws stones and chases the player until the held shots beat
// it. The player's held shots take one health a hit; below two thirds and one third the boss
// changes phase, slamming the ledges out of the arena (debris, an imp left on the floor).
// Beaten, it slows the time down, is thrown up, explodes and flies off; its imps, stones, shots
// and pillars go at once, and the goal it leaves wins the level; the results' continue leads to
// the hub, which now has stage three open.
TEST_F(Boss2Play, TheWaypointBossAppearsAttacksChangesPhaseAndItsDefeatWinsLevel20)
{
    ASSERT_NO_FATAL_FAILURE(Seed({"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level21"}));
    constexpr int kFrames = 760;
    // The fight's picture comes about 74 frames into the level.
    const TracedRun r = Play("Level20", "win_level20.json", kFrames, "Player,Warden,WardenMount,Familiar,WardenLedge0,WardenLedge6,PillarA,PillarB",
                             LookedAt(kLevelFirstFrame + 74 - kLevelStartSlack - 10, kLevelFirstFrame + 74 + kLevelStartSlack + 10));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int first = FirstFrame(r, 1, [&](int f) { return SceneAt(r, f) == "Level20"; });
    const int hub = FirstFrame(r, std::max(first, 1), [&](int f) { return SceneAt(r, f) == "Hub"; });
    ASSERT_NO_FATAL_FAILURE(ExpectSceneSequence(r, "Level20", first, hub));

    // The approach: three coins before the arena, the player unhurt.
    const int awake = FirstFrame(r, first, [&](int f) { return Active(r, f, "Warden"); });
    ASSERT_NE(awake, 0) << "the arena's post never woke the boss";
    EXPECT_EQ(Flow(r, awake)["coins"].GetInt(), 3);
    EXPECT_EQ(PlayerHealth(r, awake), kStartHealth);
    EXPECT_GT(X(r, awake, "Player"), 480.0);
    EXPECT_EQ(Flow(r, awake)["reachedStage"].GetInt(), 2);

    // The entrance: hidden until the post, then the appear state and its mount revealed while the
    // player is held for the bar's intro; the first flight goes to waypoint 1.
    EXPECT_FALSE(Active(r, first + 1, "Warden"));
    EXPECT_FALSE(Active(r, awake - 1, "Familiar"));
    EXPECT_TRUE(Active(r, awake, "Familiar"));
    EXPECT_EQ(Member(r, awake, "Warden", "state")->GetInt(), TracedStateHash("Appear"));
    EXPECT_TRUE((*Member(r, awake + 1, "Player", "player"))["inputLocked"].GetBool());
    EXPECT_TRUE(Active(r, awake + 3, "WardenMount"));
    const int flying = FirstFrame(r, awake, [&](int f) { return Member(r, f, "Warden", "waypointIndex")->GetInt() == 1; });
    ASSERT_NE(flying, 0);
    EXPECT_LT(flying - awake, 25) << "the boss took too long to fly";

    // Defeat: the frame its health is gone.
    const int defeat = FirstFrame(r, flying, [&](int f) { return Present(r, f, "Warden") && Member(r, f, "Warden", "health")->GetDouble() <= 0.0; });
    ASSERT_NE(defeat, 0) << "the boss was not beaten";
    ASSERT_NO_FATAL_FAILURE(ExpectHealthFallsPerHit(r, "Warden", 12.0, awake, defeat));

    // Its attacks, states and phases in the fight: every attack state, each phase in order, the
    // phase changes below two thirds and one third of the health, each slamming the ledges out.
    std::set<int> states;
    std::vector<int> phaseAt(3, 0);
    std::set<std::string> seen;
    const char* spawned[] = {"FallingRock", "WardenWarning", "FrontShot", "BackShot", "DropCoin", "FamiliarStone", "Imp", "WardenDebris"};
    int ledgeOut = 0, familiarBeaten = 0;
    for (int f = awake; f < defeat; ++f)
    {
        states.insert(Member(r, f, "Warden", "state")->GetInt());
        const int phase = Member(r, f, "Warden", "bossPhase")->GetInt();
        ASSERT_GE(phase, Member(r, f - 1, "Warden", "bossPhase")->GetInt()) << "frame " << f;
        if (phaseAt[size_t(phase)] == 0)
            phaseAt[size_t(phase)] = f;
        for (const char* prefab : spawned)
            if (Clones(r, f, prefab) > 0)
                seen.insert(prefab);
        if (ledgeOut == 0 && !Active(r, f, "WardenLedge0"))
            ledgeOut = f;
        if (familiarBeaten == 0 && !Present(r, f, "Familiar"))
            familiarBeaten = f;
    }
    for (const char* state : {"Hover", "AttackA", "AttackB", "PhaseChange"})
        EXPECT_TRUE(states.count(TracedStateHash(state))) << state;
    for (const char* prefab : spawned)
        EXPECT_TRUE(seen.count(prefab)) << prefab << " never appeared";
    ASSERT_NE(phaseAt[1], 0);
    ASSERT_NE(phaseAt[2], 0);
    EXPECT_LT(phaseAt[1], phaseAt[2]);
    EXPECT_LT(Member(r, phaseAt[1], "Warden", "health")->GetDouble(), 12.0 * 0.66);
    EXPECT_GE(Member(r, phaseAt[1] - 1, "Warden", "health")->GetDouble(), 12.0 * 0.66 - 1.0);
    EXPECT_LT(Member(r, phaseAt[2], "Warden", "health")->GetDouble(), 12.0 * 0.33);
    EXPECT_EQ(Member(r, phaseAt[1], "Warden", "state")->GetInt(), TracedStateHash("PhaseChange"));
    ASSERT_NE(ledgeOut, 0) << "the slam knocked no ledge out";
    EXPECT_GT(ledgeOut, phaseAt[1]);
    // The familiar takes the shots: the held ones beat it before its boss.
    ASSERT_NE(familiarBeaten, 0) << "the shots never beat the familiar";
    EXPECT_EQ(Member(r, familiarBeaten - 1, "Familiar", "health")->GetDouble(), 0.0);
    // The fight hurts: the player is hit and still stands.
    const int hurt = FirstFrame(r, awake, [&](int f) { return PlayerHealth(r, f) < kStartHealth; });
    EXPECT_NE(hurt, 0) << "nothing in the fight hurt the player";
    EXPECT_LT(hurt, defeat);
    EXPECT_GT(PlayerHealth(r, defeat), 0);

    // The defeat: slow motion at once, the defeat state, thrown up, the time back to normal,
    // the final explosions; then the boss and its familiar go.
    EXPECT_EQ(Member(r, defeat + 1, "Warden", "state")->GetInt(), TracedStateHash("Defeat"));
    EXPECT_LT(At(r, defeat + 1)["timeScale"].GetDouble(), 0.5);
    EXPECT_NEAR(At(r, defeat + 20)["timeScale"].GetDouble(), 1.0, 0.05);
    EXPECT_GT(Clones(r, defeat + 1, "WardenGoal"), 0) << "the beaten boss left no goal";
    const int final = FirstFrame(r, defeat, [&](int f) { return Present(r, f, "Warden") && Member(r, f, "Warden", "state")->GetInt() == TracedStateHash("Final"); });
    ASSERT_NE(final, 0);
    EXPECT_GT(Clones(r, final - 1, "WardenBlast") + Clones(r, final, "WardenBlast"), 0);
    const int gone = FirstFrame(r, final, [&](int f) { return !Present(r, f, "Warden"); });
    ASSERT_NE(gone, 0) << "the beaten boss stayed";
    EXPECT_FALSE(Present(r, gone + 1, "Familiar")) << "the familiar outlived its boss";
    // Nothing of the fight is left to hurt the player on the way to the goal (a minion the shots
    // beat just before lies dying, harmless, for its half second).
    for (int f = defeat + 8; f < hub; ++f)
    {
        for (const char* prefab : {"Imp", "FamiliarStone", "FallingRock", "FrontShot", "BackShot"})
            ASSERT_EQ(Clones(r, f, prefab), 0) << prefab << " after the defeat, frame " << f;
        ASSERT_FALSE(Active(r, f, "PillarA")) << "frame " << f;
        ASSERT_FALSE(Active(r, f, "PillarB")) << "frame " << f;
    }
    // The goal it left wins the level: one more progress, Level20 completed, after the defeat;
    // the coin the boss dropped on the way counts; the next hub visit has stage three open.
    const int won = FirstFrame(r, first, [&](int f) { return Flow(r, f)["progressLevel"].GetInt() == 8; });
    ASSERT_NE(won, 0) << "the level was not won";
    EXPECT_GT(won, defeat);
    EXPECT_TRUE(Completed(Flow(r, won), "Level20"));
    EXPECT_FALSE(Completed(Flow(r, won - 1), "Level20"));
    EXPECT_EQ(Flow(r, won)["coins"].GetInt(), 4);
    EXPECT_EQ(Flow(r, hub)["reachedStage"].GetInt(), 3);
    EXPECT_EQ(Flow(r, kFrames)["progressLevel"].GetInt(), 8);
    ASSERT_NO_FATAL_FAILURE(ExpectSavedCompletion("Level20", 8));

    ExpectGoldenFrame(first + 4, "game_level20_start.png", "Level20's start");
    ExpectGoldenFrame(awake + 40, "game_level20_boss.png", "the waypoint boss's fight");
}

// Level19, the end of stage three. The approach: a coin on the ground, a jump over the step
// through the second, the third on the way to the perch at the arena's edge. The perch's post
// closes the gate behind the player and wakes the stomp boss "Boss", its rock-dropping companion
// and a shuttle flyer: the player is held for the health bar's intro while the boss hops in and
// lands; the companion arrives in slow motion and rains its thirty boulders. The boss taunts, charges into the
// perch, drops a pillar and leaps; a boulder that hits it stuns it in slow motion, the only
// time its body takes the player's held shots, a quarter of its health a stun at most. A stun
// at or below 35 % starts the second phase: its weak spot shows and takes the shots, and its
// end is the boss's: it slides away in slow motion and leaves the goal, which wins the level;
// the results' continue leads to the hub, which now has stage four open.
TEST_F(Boss2Play, TheStompBossEntersIsStunnedByBouldersChangesPhaseAndItsDefeatWinsLevel19)
{
    ASSERT_NO_FATAL_FAILURE(Seed({"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7", "Level8", "Level21", "Level20"}));
    constexpr int kFrames = 1110;
    // The entrance's picture comes about 36 frames into the level.
    const TracedRun r = PlayAnchored("Level19", "win_level19.json", kFrames, "Player,Boss,BossCompanion,StompWeakSpot,StompFlyer,StompGate",
                                     LookedAt(kLevelFirstFrame + 36 - kLevelStartSlack - 10, kLevelFirstFrame + 36 + kLevelStartSlack + 10));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int first = FirstFrame(r, 1, [&](int f) { return SceneAt(r, f) == "Level19"; });
    const int hub = FirstFrame(r, std::max(first, 1), [&](int f) { return SceneAt(r, f) == "Hub"; });
    ASSERT_NO_FATAL_FAILURE(ExpectSceneSequence(r, "Level19", first, hub));

    // The approach: three coins before the perch, the player unhurt, the gate still open.
    const int awake = FirstFrame(r, first, [&](int f) { return Active(r, f, "Boss"); });
    ASSERT_NE(awake, 0) << "the perch's post never woke the boss";
    EXPECT_EQ(Flow(r, awake)["coins"].GetInt(), 3);
    EXPECT_EQ(PlayerHealth(r, awake), kStartHealth);
    EXPECT_FALSE(Active(r, awake - 1, "StompGate"));
    EXPECT_TRUE(Active(r, awake, "StompGate"));
    EXPECT_EQ(Flow(r, awake)["reachedStage"].GetInt(), 3);

    // The entrance: the bar's intro holds the player, the boss hops in and lands; its companion
    // arrives in slow motion; the shuttle flyer appears with them and shuttles between its points.
    EXPECT_FALSE(Active(r, awake - 1, "BossCompanion"));
    EXPECT_TRUE(Active(r, awake, "BossCompanion"));
    EXPECT_FALSE(Active(r, awake - 1, "StompFlyer"));
    EXPECT_TRUE(Active(r, awake, "StompFlyer"));
    EXPECT_LT(At(r, awake + 1)["timeScale"].GetDouble(), 0.9) << "the companion's arrival is not slowed";
    const int entering = FirstFrame(r, awake, [&](int f) { return Member(r, f, "Boss", "state")->GetInt() == TracedStateHash("StompEntrance"); });
    ASSERT_NE(entering, 0) << "the boss never entered";
    EXPECT_LT(entering - awake, 10);
    EXPECT_TRUE((*Member(r, entering, "Player", "player"))["inputLocked"].GetBool());
    const int landed = FirstFrame(r, entering, [&](int f) { return Member(r, f, "Boss", "state")->GetInt() == TracedStateHash("StompEntranceLanding"); });
    ASSERT_NE(landed, 0) << "the entrance never landed";
    EXPECT_LT(Member(r, landed, "Boss", "position")->operator[]("y").GetDouble(), Member(r, entering, "Boss", "position")->operator[]("y").GetDouble() - 80.0);

    // Defeat: the weak spot's health is gone, the frame after which the boss goes.
    const int defeat = FirstFrame(r, landed, [&](int f) { return Present(r, f, "StompWeakSpot") && Member(r, f, "StompWeakSpot", "health")->GetDouble() <= 0.0; });
    ASSERT_NE(defeat, 0) << "the boss was not beaten";

    // The fight: its states, a stun by a boulder in slow motion, the phases in order, the body's
    // health falling only while it is stunned and the weak spot's only in the second phase.
    std::set<int> states;
    std::set<std::string> seen;
    const char* spawned[] = {"Boulder", "StompPillar", "StompChip", "StompDust"};
    int phaseTwo = 0, stunned = 0;
    double flyerLeft = X(r, awake, "StompFlyer"), flyerRight = flyerLeft;
    for (int f = landed; f < defeat; ++f)
    {
        const int state = Member(r, f, "Boss", "state")->GetInt();
        states.insert(state);
        const int phase = Member(r, f, "Boss", "bossPhase")->GetInt();
        ASSERT_GE(phase, Member(r, f - 1, "Boss", "bossPhase")->GetInt()) << "frame " << f;
        if (phase == 1 && phaseTwo == 0)
            phaseTwo = f;
        if (state == TracedStateHash("StompStunned") && stunned == 0)
            stunned = f;
        const double health = Member(r, f, "Boss", "health")->GetDouble();
        const double before = Member(r, f - 1, "Boss", "health")->GetDouble();
        ASSERT_LE(health, before) << "frame " << f;
        // A shot and the boulder that starts the second phase may fall in one frame.
        if (health < before)
        {
            EXPECT_EQ(Member(r, f - 1, "Boss", "bossPhase")->GetInt(), 0) << "the body was hurt in the second phase, frame " << f;
        }
        const double spot = Member(r, f, "StompWeakSpot", "health")->GetDouble();
        if (spot < Member(r, f - 1, "StompWeakSpot", "health")->GetDouble())
        {
            EXPECT_EQ(phase, 1) << "the weak spot was hurt in the first phase, frame " << f;
        }
        for (const char* prefab : spawned)
            if (Clones(r, f, prefab) > 0)
                seen.insert(prefab);
        flyerLeft = std::min(flyerLeft, X(r, f, "StompFlyer"));
        flyerRight = std::max(flyerRight, X(r, f, "StompFlyer"));
    }
    for (const char* state : {"StompTaunt", "StompCharge", "StompJump", "StompLanding", "StompStunned"})
        EXPECT_TRUE(states.count(TracedStateHash(state))) << state;
    for (const char* prefab : spawned)
        EXPECT_TRUE(seen.count(prefab)) << prefab << " never appeared";
    ASSERT_NE(stunned, 0) << "no boulder stunned the boss";
    EXPECT_LT(At(r, stunned)["timeScale"].GetDouble(), 0.5);
    ASSERT_NE(phaseTwo, 0) << "the second phase never began";
    EXPECT_LE(Member(r, phaseTwo, "Boss", "health")->GetDouble(), 12.0 * 0.35);
    EXPECT_EQ(Member(r, phaseTwo, "Boss", "state")->GetInt(), TracedStateHash("StompStunned"));
    EXPECT_GT(flyerRight - flyerLeft, 200.0) << "the flyer did not shuttle";
    // The fight is survived.
    EXPECT_GT(PlayerHealth(r, defeat), 0);

    // The defeat: slow motion, the companion beaten with it, the goal left behind, the boss gone.
    EXPECT_LT(At(r, defeat + 1)["timeScale"].GetDouble(), 0.5);
    EXPECT_NEAR(At(r, defeat + 30)["timeScale"].GetDouble(), 1.0, 0.05);
    const int goal = FirstFrame(r, defeat, [&](int f) { return Clones(r, f, "StompGoal") > 0; });
    ASSERT_NE(goal, 0) << "the beaten boss left no goal";
    // The death drops its goal a hundredth of a second before the body goes: a frame may end
    // between the two, and the body is gone by the next.
    EXPECT_FALSE(Present(r, goal + 1, "Boss")) << "the boss stayed after leaving its goal";
    EXPECT_FALSE(Present(r, goal + 1, "BossCompanion")) << "the companion outlived its boss";

    // The goal wins the level: one more progress, Level19 completed after the defeat; the next
    // hub visit has stage four open.
    const int won = FirstFrame(r, first, [&](int f) { return Flow(r, f)["progressLevel"].GetInt() == 11; });
    ASSERT_NE(won, 0) << "the level was not won";
    EXPECT_GT(won, goal);
    EXPECT_TRUE(Completed(Flow(r, won), "Level19"));
    EXPECT_FALSE(Completed(Flow(r, won - 1), "Level19"));
    EXPECT_EQ(Flow(r, won)["coins"].GetInt(), 3);
    EXPECT_EQ(Flow(r, hub)["reachedStage"].GetInt(), 4);
    EXPECT_EQ(Flow(r, kFrames)["progressLevel"].GetInt(), 11);
    ASSERT_NO_FATAL_FAILURE(ExpectSavedCompletion("Level19", 11));

    ExpectGoldenFrame(first + 4, "game_level19_start.png", "Level19's start");
    // The companion's trail and everything after draw at random: the picture is the entrance's first frames.
    ExpectGoldenFrame(awake + 3, "game_level19_boss.png", "the stomp boss's entrance");
}

// Level19's boulders never run out: a player who waits on the perch while the companion's
// first thirty fall sees it rain again after the same six-second wait that began the first
// run, so the boss can always be stunned. And the boss fights on all the while: the arena
// stays in view, so its charges away from the perch come back, and no stun, landing or jump
// leaves it standing still for longer than a stunned window in slow motion.
TEST_F(Boss2Play, TheStompCompanionRainsAgainOnceItsThirtyBouldersHaveFallen)
{
    ASSERT_NO_FATAL_FAILURE(Seed({"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7", "Level8", "Level21", "Level20"}));
    // Nothing here is looked at: the null device runs it.
    m_NullDevice = true;
    constexpr int kFrames = 1200;
    // The win's way to the perch, where the player lets go of the keys.
    WriteFile("play.json", "{\"events\": [" + RouteToLevelEvents("Level19", false) + LevelScriptEvents("win_level19.json", 36) + "]}");
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,BossCompanion,Boss",
                                    {"-fixed-frame-time", "0.1", "-random-seed", "1", "-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int awake = FirstFrame(r, 1, [&](int f) { return Active(r, f, "Boss"); });
    ASSERT_NE(awake, 0) << "the perch's post never woke the boss";
    // In game time, which a stun slows to a quarter: a window is 2 s of it at most.
    double stillSince = At(r, awake)["time"].GetDouble(), longestStill = 0.0, furthest = 0.0;
    for (int f = awake + 1; f <= kFrames; ++f)
    {
        const rapidjson::Value& at = *Member(r, f, "Boss", "position");
        const rapidjson::Value& before = *Member(r, f - 1, "Boss", "position");
        const bool moved = at["x"].GetDouble() != before["x"].GetDouble() || at["y"].GetDouble() != before["y"].GetDouble() ||
                           Member(r, f, "Boss", "state")->GetInt() != Member(r, f - 1, "Boss", "state")->GetInt();
        if (moved)
            stillSince = At(r, f)["time"].GetDouble();
        longestStill = std::max(longestStill, At(r, f)["time"].GetDouble() - stillSince);
        furthest = std::max(furthest, at["x"].GetDouble());
    }
    EXPECT_LT(longestStill, 3.0) << "the boss stood still";
    EXPECT_GT(furthest, 880.0) << "the boss never charged to the far wall";
    // A rise of the live boulders is a drop (a drop in the frame another goes may be missed).
    std::vector<double> drops;
    for (int f = 2; f <= kFrames; ++f)
        if (Clones(r, f, "Boulder") > Clones(r, f - 1, "Boulder"))
            drops.push_back(At(r, f)["time"].GetDouble());
    ASSERT_FALSE(drops.empty()) << "no boulder fell";
    // The runs' only pause of more than a second is the wait between them.
    size_t second = 0;
    for (size_t i = 1; i < drops.size() && second == 0; ++i)
        if (drops[i] - drops[i - 1] > 1.1)
            second = i;
    ASSERT_NE(second, 0u) << "the rain stopped after its first run";
    // Thirty drops, less one or two that may not show; their waits end on 0.1 s frames, so
    // the run's length depends on where the frames fall and is not checked.
    EXPECT_GE(second, 28u) << "the first run's thirty drops";
    EXPECT_LE(second, 30u) << "the first run's thirty drops";
    // The first run's last pause and the second's wait, less a drop that may not show.
    EXPECT_GT(drops[second] - drops[second - 1], 4.5);
    EXPECT_LT(drops[second] - drops[second - 1], 7.5);
    EXPECT_GE(drops.size() - second, 8u) << "the second run";
    EXPECT_GT(PlayerHealth(r, kFrames), 0);
}
// Level19's boss summons while it taunts: a diving minion comes out at its spawn point above
// the arena, the relay wakes it at once and it dives toward the player's height, where the
// player's held shots beat it. A summon ends with the summon end before the boss charges; the
// fight stays clean and is won.
TEST_F(Boss2Play, TheStompBossSummonsADiverThatItsRelayWakesAndTheShotsBeat)
{
    ASSERT_NO_FATAL_FAILURE(Seed({"Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7", "Level8", "Level21", "Level20"}));
    m_NullDevice = true;
    constexpr int kFrames = 1110;
    WriteFile("play.json", "{\"events\": [" + RouteToLevelEvents("Level19", false) + SceneEvents(TOLVA_TEST_DATA_DIR "/win_level19.json") + "]}");
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,Boss,StompMinion(Clone)",
                                    {"-fixed-frame-time", "0.1", "-random-seed", "1", "-input-script", P("play.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int awake = FirstFrame(r, 1, [&](int f) { return Active(r, f, "Boss"); });
    ASSERT_NE(awake, 0) << "the perch's post never woke the boss";
    const int summoned = FirstFrame(r, awake, [&](int f) { return Clones(r, f, "StompMinion") > 0; });
    ASSERT_NE(summoned, 0) << "the boss summoned no minion";
    EXPECT_EQ(Member(r, summoned, "Boss", "state")->GetInt(), TracedStateHash("StompTaunt")) << "the minion came out of no taunt";
    ASSERT_TRUE(Present(r, summoned, "StompMinion(Clone)"));
    // Woken by the relay, it leaves the spawn point (760, 40) downward at once.
    const double spawnY = (*Member(r, summoned, "StompMinion(Clone)", "position"))["y"].GetDouble();
    EXPECT_NEAR(spawnY, 40.0, 10.0);
    double lowest = spawnY;
    int gone = 0;
    for (int f = summoned; f <= kFrames && gone == 0; ++f)
    {
        if (!Present(r, f, "StompMinion(Clone)"))
            gone = f;
        else
            lowest = std::min(lowest, (*Member(r, f, "StompMinion(Clone)", "position"))["y"].GetDouble());
    }
    EXPECT_LT(lowest, spawnY - 60.0) << "the minion never dove";
    ASSERT_NE(gone, 0) << "the held shots never beat the minion";
    // The summon ends in its own state, and the charge follows it.
    const int ended = FirstFrame(r, summoned, [&](int f) { return Member(r, f, "Boss", "state")->GetInt() == TracedStateHash("StompSummonEnd"); });
    ASSERT_NE(ended, 0) << "the summon never ended";
    const int charge = FirstFrame(r, ended, [&](int f) { return Member(r, f, "Boss", "state")->GetInt() == TracedStateHash("StompCharge"); });
    ASSERT_NE(charge, 0);
    EXPECT_LT(charge - ended, 10);
    // A few live minions at most, and the level is won.
    for (int f = summoned; f <= kFrames; ++f)
        ASSERT_LE(Clones(r, f, "StompMinion"), 2) << "frame " << f;
    const int won = FirstFrame(r, awake, [&](int f) { return Flow(r, f)["progressLevel"].GetInt() == 11; });
    EXPECT_NE(won, 0) << "the level was not won";
}
} // namespace
} // namespace GameTests::Boss2Play
