// Level1 as a player meets it, on the game's own Data, drawn on Mesa: pausing and resuming (the
// keys and the panel's button), the on-screen controls, the dash, hit after hit until the
// player is beaten and its screen leads back to the hub; and a level whose time runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GamePlayerRun.h"
#include "PlayerPictures.h"

namespace GameTests::LevelPlay
{
namespace
{
const char kPauseGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level1_pause.png";
const char kKnockedOutGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level1_knocked_out.png";
const char kTimeUpGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_level1_time_up.png";

// tests/game/data/play_level1_hurt.json, played in 0.1 s frames: Play, the card's button,
// Level1's item and the go button; P on 140 and 150; Escape on 160 and the pause panel's resume
// button (50 canvas units above the middle) tapped on 170 and again on 180; a touch held on ">"
// from 190 to 202 and a tap on "^" on 210; Right pressed on 220 and again on 222 (a dash); Right
// from 240 with a jump over the hazard on 243 onto the floor before the foe; from 257 Left for 3
// frames and Right for 3, over and over, into the foe and back into the hazard, hit after hit;
// the results' continue button tapped on 385.
constexpr int kHurtFrames = 430;
constexpr int kFirstPause = 140, kFirstResume = 150, kSecondPause = 160, kResumeTapEnd = 171, kSecondTapEnd = 181;
constexpr int kHoldRightFrom = 190, kHoldRightTo = 202, kJumpTap = 210;
constexpr int kDashFirstPress = 220, kDashSecondPress = 222;
constexpr int kHitsFrom = 240, kContinueTap = 385;
// The kit's touch controller: "<", ">" and "^" are its buttons 0, 1 and 2.
constexpr int kTouchRight = 1, kTouchJump = 2;

std::string FrameFile(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}

const rapidjson::Document& At(const TracedRun& r, int frame) { return r.frames[size_t(frame - 1)]; }

std::string SceneAt(const TracedRun& r, int frame) { return At(r, frame)["scene"].GetString(); }

int FirstFrameIn(const TracedRun& r, const char* scene, int from)
{
    for (int f = from; f <= int(r.frames.size()); ++f)
        if (SceneAt(r, f) == scene)
            return f;
    return 0;
}

// The traced player's controller values in a frame.
const rapidjson::Value& PlayerOf(const TracedRun& r, int frame)
{
    const rapidjson::Value* player = TracedMember(At(r, frame), "Player", "player");
    EXPECT_NE(player, nullptr) << "frame " << frame;
    static const rapidjson::Value none(rapidjson::kObjectType);
    return player == nullptr ? none : *player;
}

double PlayerX(const TracedRun& r, int frame) { return (*TracedMember(At(r, frame), "Player", "position"))["x"].GetDouble(); }
double PlayerY(const TracedRun& r, int frame) { return (*TracedMember(At(r, frame), "Player", "position"))["y"].GetDouble(); }

bool ActiveAt(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* active = TracedMember(At(r, frame), object, "active");
    return active != nullptr && active->GetBool();
}

bool PausedAt(const TracedRun& r, int frame)
{
    const rapidjson::Value* level = TracedMember(At(r, frame), "HUD", "level");
    return level != nullptr && (*level)["paused"].GetBool();
}

double TimeScaleAt(const TracedRun& r, int frame) { return At(r, frame)["timeScale"].GetDouble(); }

bool TouchButtonAt(const TracedRun& r, int frame, int button)
{
    const rapidjson::Value& kit = At(r, frame)["inputKit"]["Touch"];
    return kit[rapidjson::SizeType(button)].GetBool();
}

std::string ResultsTitleAt(const TracedRun& r, int frame)
{
    const rapidjson::Value* text = TracedMember(At(r, frame), "ResultsTitle", "text");
    return text == nullptr ? std::string() : text->GetString();
}

void ExpectCleanRun(const TracedRun& r, int frames)
{
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(frames));
}

using LevelPlay = DrawingPlayerTest;
} // namespace

// One play of Level1 from a fresh install, in 0.1 s frames (the Mesa run stays short). Pausing stops the time and shows the "PAUSED" panel;
// resuming (P, or the panel's button) hides it on the very frame the time runs again, and a
// second tap where the button was does not pause again. A touch held on ">" runs, a tap on "^"
// jumps, a quick second press of Right dashes. Then the player jumps the hazard and steps to and
// fro between the foe and the hazard, into one and the other again and again: each hit costs
// health and comes only once the last one's invulnerability is over, and the hit that leaves
// none beats the player, whose screen says so and leads back to the hub.
TEST_F(LevelPlay, PauseControlsDashAndHitsUntilThePlayerIsBeaten)
{
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kHurtFrames, "Player,HUD,PausePanel,Results,ResultsTitle",
                                    {"-fixed-frame-time", "0.1", "-input-script", TOLVA_TEST_DATA_DIR "/play_level1_hurt.json",
                                     "-capture-frames", P("frames"), "-capture-frame-list",
                                     std::to_string(kFirstPause + 5) + "," + std::to_string(kContinueTap - 2)});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kHurtFrames));
    const int level = FirstFrameIn(r, "Level1", 1);
    ASSERT_NE(level, 0);
    ASSERT_LT(level, kFirstPause - 10) << "the level came too late for the script";

    // Pause and resume: the panel is up exactly while the level is paused, and every resume
    // (P on 150, the button's release on 171) hides it on its own frame.
    int pauses = 0, resumes = 0;
    for (int f = level + 1; f < kHoldRightFrom; ++f)
    {
        const bool paused = PausedAt(r, f);
        EXPECT_EQ(ActiveAt(r, f, "PausePanel"), paused) << "frame " << f;
        EXPECT_EQ(TimeScaleAt(r, f), paused ? 0.0 : 1.0) << "frame " << f;
        if (paused && !PausedAt(r, f - 1))
            ++pauses;
        if (!paused && PausedAt(r, f - 1))
            ++resumes;
    }
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(resumes, 2);
    EXPECT_TRUE(PausedAt(r, kFirstPause));
    EXPECT_FALSE(PausedAt(r, kFirstResume));
    EXPECT_TRUE(PausedAt(r, kSecondPause));
    EXPECT_FALSE(PausedAt(r, kResumeTapEnd)) << "the resume button did not resume";
    EXPECT_FALSE(PausedAt(r, kSecondTapEnd + 2)) << "a second tap where the button was paused again";

    // The touch on ">" is the kit's Right while it is held, and the player runs with it; the tap
    // on "^" is its Jump, and the player leaves the ground.
    for (int f = kHoldRightFrom + 1; f < kHoldRightTo; ++f)
        ASSERT_TRUE(TouchButtonAt(r, f, kTouchRight)) << "frame " << f;
    EXPECT_FALSE(TouchButtonAt(r, kHoldRightTo + 2, kTouchRight));
    EXPECT_GT(PlayerX(r, kHoldRightTo) - PlayerX(r, kHoldRightFrom), 200.0) << "a held touch on \">\" did not run";
    bool jumpSeen = false;
    double highest = PlayerY(r, kJumpTap);
    for (int f = kJumpTap; f < kJumpTap + 8; ++f)
    {
        jumpSeen = jumpSeen || TouchButtonAt(r, f, kTouchJump);
        highest = std::max(highest, PlayerY(r, f));
    }
    EXPECT_TRUE(jumpSeen);
    EXPECT_GT(highest - PlayerY(r, kJumpTap), 20.0) << "a tap on \"^\" did not jump";

    // The second press of Right within the kit's gesture time dashes; the dash's clip gives the
    // control (and the vulnerability) back.
    int dash = 0;
    for (int f = kDashFirstPress; f < kDashSecondPress + 10 && dash == 0; ++f)
        if (PlayerOf(r, f)["dashing"].GetBool())
            dash = f;
    ASSERT_NE(dash, 0) << "a quick second Right did not dash";
    EXPECT_GE(dash, kDashSecondPress);
    EXPECT_FALSE(PlayerOf(r, dash)["vulnerable"].GetBool());
    EXPECT_GT(PlayerX(r, dash + 3) - PlayerX(r, dash), 60.0) << "the dash moved nothing";
    EXPECT_FALSE(PlayerOf(r, kHitsFrom - 1)["dashing"].GetBool());
    EXPECT_TRUE(PlayerOf(r, kHitsFrom - 1)["vulnerable"].GetBool());

    // Hit after hit: health only falls, each fall while the player was vulnerable just before,
    // and vulnerable again (the hurt clip's event) before the next one.
    std::vector<int> hits;
    int health = PlayerOf(r, kHitsFrom)["health"].GetInt();
    EXPECT_EQ(health, 16);
    bool vulnerableSince = true;
    int beaten = 0;
    for (int f = kHitsFrom + 1; f < kContinueTap && beaten == 0; ++f)
    {
        const int now = PlayerOf(r, f)["health"].GetInt();
        ASSERT_LE(now, health) << "frame " << f;
        if (now < health)
        {
            EXPECT_TRUE(vulnerableSince) << "a hit on frame " << f << " came while the player was still invulnerable";
            EXPECT_FALSE(PlayerOf(r, f)["vulnerable"].GetBool()) << "frame " << f;
            hits.push_back(f);
            vulnerableSince = false;
            if (now <= 0)
                beaten = f;
        }
        else if (PlayerOf(r, f)["vulnerable"].GetBool())
            vulnerableSince = true;
        health = now;
    }
    EXPECT_GE(hits.size(), 5u) << "the player was not hurt again and again";
    ASSERT_NE(beaten, 0) << "the hits never beat the player";
    EXPECT_EQ(health, 0);
    EXPECT_TRUE(PlayerOf(r, beaten)["inputLocked"].GetBool());

    // Beaten: the screen says so (not "TIME UP": time was left), the results come up, and the
    // continue button leads back to the hub.
    int screen = 0;
    for (int f = beaten; f < kContinueTap && screen == 0; ++f)
        if (ActiveAt(r, f, "Results"))
            screen = f;
    ASSERT_NE(screen, 0) << "no screen after the player was beaten";
    EXPECT_EQ(ResultsTitleAt(r, screen), "KNOCKED OUT");
    EXPECT_LT(screen, kContinueTap - 15) << "the screen came too late for the script";
    EXPECT_EQ(SceneAt(r, kContinueTap - 1), "Level1");
    ASSERT_NE(FirstFrameIn(r, "Hub", kContinueTap), 0) << "continue did not lead back to the hub";

    struct Shot
    {
        int frame;
        const char* golden;
        const char* what;
    };
    for (const Shot& shot : {Shot{kFirstPause + 5, kPauseGolden, "the pause panel"}, Shot{kContinueTap - 2, kKnockedOutGolden, "the beaten player's screen"}})
    {
        Picture picture;
        ASSERT_TRUE(ReadPicture(FrameFile(P("frames"), shot.frame), picture)) << shot.what;
        ExpectMatchesGolden(picture, shot.golden, shot.what);
    }
}

// Time up, played in 0.2 s frames so that Level1's 90 seconds pass in a few hundred frames
// (tests/game/data/play_level1_timeup.json: Play, the card's button, Level1's item and the go
// button, then nothing until the results' continue button on 556). When the timer runs out the
// player falls, the screen says "TIME UP" and the results come up; continue leads to the hub.
TEST_F(LevelPlay, TimeUpShowsItsScreenAndLeadsToTheHub)
{
    constexpr int kFrames = 600, kContinue = 556;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,HUD,Results,ResultsTitle",
                                    {"-fixed-frame-time", "0.2", "-input-script", TOLVA_TEST_DATA_DIR "/play_level1_timeup.json",
                                     "-capture-frames", P("frames"), "-capture-frame-list", std::to_string(kContinue - 2)});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int level = FirstFrameIn(r, "Level1", 1);
    ASSERT_NE(level, 0);
    // The level's 90 seconds are 450 of these frames.
    ASSERT_LT(level + 450, kContinue - 20) << "the level came too late for the script";
    int timeUp = 0;
    for (int f = level; f < kContinue && timeUp == 0; ++f)
        if (ResultsTitleAt(r, f) == "TIME UP")
            timeUp = f;
    ASSERT_NE(timeUp, 0) << "the time never ran out";
    const rapidjson::Value* left = TracedMember(At(r, timeUp), "HUD", "level");
    ASSERT_NE(left, nullptr);
    EXPECT_LE((*left)["timeLeft"].GetDouble(), 0.0);
    EXPECT_NEAR(timeUp - level, 450, 3);
    EXPECT_TRUE(PlayerOf(r, timeUp)["inputLocked"].GetBool());
    EXPECT_FALSE(PlayerOf(r, timeUp)["vulnerable"].GetBool());
    int screen = 0;
    for (int f = timeUp; f < kContinue && screen == 0; ++f)
        if (ActiveAt(r, f, "Results"))
            screen = f;
    ASSERT_NE(screen, 0) << "the time-up screen never showed";
    EXPECT_LE(screen - timeUp, 12) << "the time-up screen came late";
    EXPECT_EQ(ResultsTitleAt(r, kContinue - 1), "TIME UP");
    ASSERT_NE(FirstFrameIn(r, "Hub", kContinue), 0) << "continue did not lead back to the hub";

    Picture picture;
    ASSERT_TRUE(ReadPicture(FrameFile(P("frames"), kContinue - 2), picture));
    ExpectMatchesGolden(picture, kTimeUpGolden, "the time-up screen");
}
} // namespace GameTests::LevelPlay
