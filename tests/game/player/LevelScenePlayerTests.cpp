// A level end to end (tests/game/data/level.json): "Level2" with the flow manager (3 points, 20
// coins), the HUD's level manager on a 12 s timer, its HUD, options, pause and results panels,
// a player whose stand-in reports the results 0.5 s after its time-up death, and "Hub". The
// P key goes down at frames 50 and 80; the continue button is touched at frames 740 and 760,
// once the tally has ended.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "GamePlayerRun.h"

namespace GameTests::LevelScene
{
namespace
{
constexpr int kLevelFrames = 850;
constexpr int kFirstPause = 50;
constexpr int kResume = 80;
constexpr int kFirstTouch = 740;
constexpr int kSecondTouch = 760;
// The continue button's middle on the 1334 x 750 screen.
constexpr int kButtonX = 667;
constexpr int kButtonY = 175;

// The flow manager looks for a save: this run's data home (the fixture's own) has none.
class LevelScenePlayer : public GamePlayerTest
{
protected:
    std::string Keys()
    {
        std::string events;
        for (int frame : {kFirstPause, kResume})
            events += "{\"frame\": " + std::to_string(frame) + ", \"key\": {\"name\": \"p\", \"down\": true}}, {\"frame\": " +
                      std::to_string(frame + 1) + ", \"key\": {\"name\": \"p\", \"down\": false}}, ";
        for (int frame : {kFirstTouch, kSecondTouch})
            events += "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": " +
                      std::to_string(kButtonX) + ", \"y\": " + std::to_string(kButtonY) + "}}, {\"frame\": " + std::to_string(frame + 1) +
                      ", \"touch\": {\"id\": 0, \"phase\": \"ended\"}}, ";
        events.resize(events.size() - 2);
        const std::string path = P("keys.json");
        std::ofstream(path) << "{\"events\": [" << events << "]}";
        return path;
    }
};

struct LevelFrame
{
    std::string scene;
    double timeScale = NAN;
    bool hud = false;
    double timeLeft = NAN;
    bool paused = false;
    int totalShown = -1;
    bool statusShown = false;
    std::string status;
    bool resultsShown = false;
    std::string total;
    bool wide = false;
    double hintAlpha = NAN, firstHintAlpha = NAN;
};

LevelFrame LevelFrameOf(const rapidjson::Document& frame)
{
    LevelFrame f;
    f.scene = frame["scene"].GetString();
    f.timeScale = frame["timeScale"].GetDouble();
    if (const rapidjson::Value* level = TracedMember(frame, "HUD", "level"))
    {
        f.hud = true;
        f.timeLeft = (*level)["timeLeft"].GetDouble();
        f.paused = (*level)["paused"].GetBool();
        f.totalShown = (*level)["totalShown"].GetInt();
    }
    auto flag = [&](const char* object, const char* member) {
        const rapidjson::Value* v = TracedMember(frame, object, member);
        return v != nullptr && v->GetBool();
    };
    auto text = [&](const char* object) {
        const rapidjson::Value* v = TracedMember(frame, object, "text");
        return v != nullptr ? std::string(v->GetString()) : std::string();
    };
    auto alpha = [&](const char* object) {
        const rapidjson::Value* v = TracedMember(frame, object, "alpha");
        return v != nullptr ? v->GetDouble() : NAN;
    };
    f.statusShown = flag("TimeUpText", "active");
    f.status = text("TimeUpText");
    f.resultsShown = flag("ResultsPanel", "active");
    f.total = text("TotalText");
    f.wide = flag("WidePanel", "active");
    f.hintAlpha = alpha("HintText1");
    f.firstHintAlpha = alpha("HintText0");
    return f;
}
} // namespace

TEST_F(LevelScenePlayer, PauseFreezesTheTimerAndTheTimeUpTalliesTheResultsBeforeTheHub)
{
    const TracedRun r = BuildAndRun("level.json", kLevelFrames, "HUD,TimeUpText,ResultsPanel,TotalText,WidePanel,HintText0,HintText1",
                                    {"-input-script", Keys()});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), size_t(kLevelFrames));
    std::vector<LevelFrame> at;
    for (const rapidjson::Document& frame : r.frames)
        at.push_back(LevelFrameOf(frame));
    // Frame n is at[n - 1].
    auto F = [&](int frame) -> const LevelFrame& { return at[size_t(frame - 1)]; };

    // The headless screen (1334 x 750) is wide: the panel shows from the start.
    EXPECT_TRUE(F(1).wide);
    ASSERT_TRUE(F(1).hud);
    EXPECT_EQ(F(1).totalShown, 20) << "the coins the level started with";

    // Paused from the first P to the second: the time scale 0 and the timer frozen.
    for (int frame = 1; frame < kFirstPause; ++frame)
        EXPECT_EQ(F(frame).timeScale, 1.0) << frame;
    for (int frame = kFirstPause; frame < kResume; ++frame)
    {
        EXPECT_EQ(F(frame).timeScale, 0.0) << frame;
        EXPECT_TRUE(F(frame).paused) << frame;
        EXPECT_EQ(F(frame).timeLeft, F(kFirstPause).timeLeft) << frame;
    }
    EXPECT_LT(F(kFirstPause).timeLeft, F(kFirstPause - 1).timeLeft);
    for (int frame = kResume; frame <= kFirstTouch; ++frame)
        EXPECT_EQ(F(frame).timeScale, 1.0) << frame;
    EXPECT_FALSE(F(kResume).paused);
    EXPECT_NEAR(F(kResume + 1).timeLeft, F(kResume).timeLeft - 0.02, 1e-4) << "running again";

    // The second hint fades in over 1 s once 2 s of level time have gone (the pause's
    // frames add none); the first keeps its colour.
    EXPECT_EQ(F(kResume + 10).hintAlpha, 1.0);
    int fadeStart = 0;
    for (int frame = kResume; frame < 300 && fadeStart == 0; ++frame)
        if (F(frame).hintAlpha == 0.0)
            fadeStart = frame;
    ASSERT_NE(fadeStart, 0);
    EXPECT_NEAR(fadeStart, 1 + 100 + (kResume - kFirstPause), 2) << "2 s at 0.02 s a frame after the start, plus the paused frames";
    EXPECT_NEAR(F(fadeStart + 25).hintAlpha, 0.5, 0.03);
    EXPECT_EQ(F(fadeStart + 52).hintAlpha, 1.0);
    for (int frame = 1; frame < 400; ++frame)
        EXPECT_EQ(F(frame).firstHintAlpha, 1.0) << frame;

    // The time-up: the first frame with no time left shows the time-up text and the results.
    int timeUp = 0;
    for (int frame = kResume; frame <= kLevelFrames && timeUp == 0; ++frame)
        if (F(frame).hud && F(frame).timeLeft <= 1e-4)
            timeUp = frame;
    ASSERT_NE(timeUp, 0);
    EXPECT_NEAR(timeUp, 600 + (kResume - kFirstPause), 2) << "12 s of running frames";
    EXPECT_FALSE(F(timeUp - 1).statusShown);
    EXPECT_FALSE(F(timeUp - 1).resultsShown);
    EXPECT_TRUE(F(timeUp).statusShown);
    EXPECT_EQ(F(timeUp).status, "TIME UP");
    EXPECT_TRUE(F(timeUp).resultsShown);
    EXPECT_EQ(F(timeUp).total, "") << "no tally before the results are reported";

    // The results come 0.5 s later; the 3 points count up one a frame after the tally's 1 s.
    int reported = 0;
    for (int frame = timeUp; frame <= kLevelFrames && reported == 0; ++frame)
        if (!F(frame).total.empty())
            reported = frame;
    ASSERT_NE(reported, 0);
    EXPECT_NEAR(reported - timeUp, 25, 1);
    EXPECT_EQ(F(reported).total, "20");
    std::vector<std::string> shown = {F(reported).total};
    for (int frame = reported; frame < kFirstTouch; ++frame)
        if (F(frame).total != shown.back())
            shown.push_back(F(frame).total);
    EXPECT_EQ(shown, (std::vector<std::string>{"20", "21", "22", "23"}));
    int counted = 0;
    for (int frame = reported; frame < kFirstTouch && counted == 0; ++frame)
        if (F(frame).total == "21")
            counted = frame;
    EXPECT_NEAR(counted - reported, 50, 1);
    EXPECT_EQ(F(kFirstTouch).totalShown, 23);

    // The first touch starts the panel's first step; the second goes on to the hub. The hub's
    // load runs beside the frames, so how many frames it takes depends on the machine.
    for (int frame = 1; frame <= kSecondTouch; ++frame)
        EXPECT_EQ(F(frame).scene, "Level2") << frame;
    int hub = 0;
    for (int frame = kSecondTouch; frame <= kLevelFrames && hub == 0; ++frame)
        if (F(frame).scene == "Hub")
            hub = frame;
    ASSERT_NE(hub, 0);
    EXPECT_FALSE(F(hub).hud);
    EXPECT_EQ(F(kLevelFrames).scene, "Hub");
}
} // namespace GameTests::LevelScene
