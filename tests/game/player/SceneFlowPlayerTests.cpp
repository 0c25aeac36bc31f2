// The screens around a level end to end (tests/game/data/scene_flow.json). "Title": a tap
// button over the whole screen calls the title director's Tap; the director's stage is the
// loading screen's object, which also carries the flow manager; its tap state's clip starts
// the flow manager's held load of "NewGame" and shows the loading screen, whose clip lets the
// scene in at 0.5 s; a progress manager holds the progress image. "NewGame": a swipe pad over
// the whole screen, the timed hint "Hint" at alpha 0 and the player with its controller.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GamePlayerRun.h"

namespace GameTests
{
namespace
{
constexpr int kSceneFlowFrames = 800;
constexpr int kSecondTap = 40;
constexpr int kSwipeEnd = 706;

class SceneFlowPlayer : public FreshDataHomeTest
{
};

std::string SceneFlowTouch(int frame, const char* phase, int x, int y)
{
    std::string event = "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 0, \"phase\": \"" + phase + "\"";
    if (x >= 0)
        event += ", \"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y);
    return event + "}}";
}

float SceneFlowAlpha(const rapidjson::Document& frame)
{
    const rapidjson::Value* alpha = TracedMember(frame, "Hint", "alpha");
    return alpha != nullptr && alpha->IsNumber() ? alpha->GetFloat() : -1.0f;
}

bool SceneFlowRightPressed(const rapidjson::Document& frame)
{
    const rapidjson::Value* input = TracedMember(frame, "Player", "pressedInput");
    return input != nullptr && input->IsObject() && input->HasMember("rightPressed") && (*input)["rightPressed"].GetBool();
}
} // namespace

TEST_F(SceneFlowPlayer, TheTitleTapsLeadThroughTheLoadingScreenToTheHintAndTheSwipePad)
{
    // Two taps in the middle of the screen, then a drag of 60 pixels to the right on the pad.
    const std::string events = SceneFlowTouch(10, "began", 667, 375) + "," + SceneFlowTouch(11, "ended", -1, 0) + "," +
                               SceneFlowTouch(kSecondTap, "began", 667, 375) + "," + SceneFlowTouch(kSecondTap + 1, "ended", -1, 0) + "," +
                               SceneFlowTouch(700, "began", 600, 300) + "," + SceneFlowTouch(702, "moved", 630, 300) + "," +
                               SceneFlowTouch(704, "moved", 660, 300) + "," + SceneFlowTouch(kSwipeEnd, "ended", -1, 0);
    const std::string script = P("input.json");
    std::ofstream(script) << "{\"events\": [" << events << "]}";
    const TracedRun run = BuildAndRun("scene_flow.json", kSceneFlowFrames, "Hint,Player", {"-input-script", script});
    ASSERT_EQ(run.build.status, 0) << run.build.err;
    ASSERT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_TRUE(run.problems.empty()) << run.problems.front();
    ASSERT_EQ(run.frames.size(), size_t(kSceneFlowFrames));

    // One scene change, from the title to the new game, no sooner than the activation event.
    int changes = 0, changed = 0;
    for (size_t f = 1; f < run.frames.size(); ++f)
        if (std::string(run.frames[f]["scene"].GetString()) != run.frames[f - 1]["scene"].GetString())
        {
            ++changes;
            changed = int(f) + 1;
            EXPECT_EQ(std::string(run.frames[f - 1]["scene"].GetString()), "Title");
            EXPECT_EQ(std::string(run.frames[f]["scene"].GetString()), "NewGame");
        }
    ASSERT_EQ(changes, 1);
    EXPECT_GE(changed, kSecondTap + 25) << "0.5 s of the loading animation at 0.02 s a frame";
    EXPECT_LE(changed, kSecondTap + 40);
    EXPECT_EQ(LinesStartingWith(run.run.err + run.run.out, "Loading screen shown").size(), 1u);

    // The hint: clear for 10 s of the new scene, then faded in within a second and two frames.
    int risen = 0, full = 0;
    for (int f = changed; f < 700; ++f)
    {
        const float alpha = SceneFlowAlpha(run.frames[size_t(f - 1)]);
        ASSERT_GE(alpha, 0.0f) << "frame " << f;
        if (risen == 0 && alpha > 0.0f)
            risen = f;
        if (full == 0 && alpha >= 1.0f)
            full = f;
    }
    ASSERT_NE(risen, 0);
    ASSERT_NE(full, 0);
    EXPECT_NEAR(double(risen - changed), 500.0, 3.0) << "10 s at 0.02 s a frame";
    EXPECT_LE(full - risen, 50 + 2);

    // The swipe to the right is the player's right input, and stays when the finger lifts.
    EXPECT_FALSE(SceneFlowRightPressed(run.frames[size_t(699 - 1)]));
    EXPECT_TRUE(SceneFlowRightPressed(run.frames[size_t(kSwipeEnd + 2 - 1)]));
    EXPECT_TRUE(SceneFlowRightPressed(run.frames.back()));
}
} // namespace GameTests
