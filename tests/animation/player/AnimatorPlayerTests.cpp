// Animators in the player, end to end: the bundled sample's "Player" plays its controller
// (a looping two-sprite "Idle" and a one-second "Run" that moves it from x -4 to -2 while
// cycling four sprites, back to Idle at its end), run headless and traced. A test copy of the
// sample's description adds a behaviour of the test script module that plays the state its
// field names, by hashed name, when the input script presses space on frame 30.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/SampleDescription.h"
#include "support/TempFolder.h"

namespace
{
constexpr int kRequestFrame = 30;

double Number(const std::string& line, const std::string& name, size_t from = 0)
{
    const size_t at = line.find("\"" + name + "\":", from);
    return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + name.size() + 3, nullptr);
}

std::string Text(const std::string& line, const std::string& name, size_t from = 0)
{
    const std::string key = "\"" + name + "\":\"";
    const size_t at = line.find(key, from);
    if (at == std::string::npos)
        return "?";
    const size_t start = at + key.size();
    return line.substr(start, line.find('"', start) - start);
}

// CRC-32 of the state names, as Animator.StringToHash gives them (signed).
constexpr int32_t kIdleHash = int32_t(2081823275u);
constexpr int32_t kRunHash = int32_t(1748754976u);

struct Frame
{
    double time, x, y, z;
    std::string sprite;
    int32_t state;
};

class AnimatorPlayer : public TempFolderFixture
{
protected:
    // The sample's description with the state-playing behaviour on "Player", built into a
    // Data folder, run for 120 frames with space pressed on frame 30.
    ProgramRun Run(const std::string& state, std::vector<Frame>& frames)
    {
        std::string description = ReadSampleDescriptionWithoutSplash();
        const std::string animator = R"({"class": "Animator", "fields": {"m_Controller": "PlayerController", "m_CullingMode": 0}},)";
        const std::string script = R"({"name": "AxisMover", "class": "MonoScript",)";
        EXPECT_NE(description.find(animator), std::string::npos);
        EXPECT_NE(description.find(script), std::string::npos);
        description.replace(description.find(animator), animator.size(),
                            animator + R"({"class": "MonoBehaviour", "script": "AnimatorStateProbe", "fields": {"state": ")" + state + "\"}},");
        description.replace(description.find(script), 0,
                            R"({"name": "AnimatorStateProbe", "class": "MonoScript", "fields": {"m_ClassName": "AnimatorStateProbe", )"
                            R"("m_AssemblyName": "TestProbes.dll"}},)");
        WriteFile("sample.json", description);
        const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, P("sample.json"), P("Data")});
        EXPECT_EQ(built.status, 0) << built.err;
        WriteFile("keys.json", R"({"events": [{"frame": 30, "key": {"name": "space", "down": true}},
                                               {"frame": 31, "key": {"name": "space", "down": false}}]})");
        const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", P("Data"), "-batchmode", "-null-gfx-device", "-frames", "120", "-trace",
                                                         P("t.jsonl"), "-trace-objects", "Player", "-input-script", P("keys.json")});
        std::istringstream trace(ReadFile("t.jsonl"));
        for (std::string line; std::getline(trace, line);)
        {
            const size_t player = line.find("\"Player\":");
            const size_t position = line.find("\"position\":", player);
            frames.push_back({Number(line, "time"), Number(line, "x", position), Number(line, "y", position), Number(line, "z", position),
                              Text(line, "sprite", player), int32_t(Number(line, "state", player))});
        }
        return run;
    }

    static void ExpectNoWarningOrError(const ProgramRun& run)
    {
        EXPECT_EQ(run.status, 0) << run.err;
        for (const char* word : {"Warning", "warning", "Error", "error", "Exception"})
            EXPECT_EQ(run.err.find(word), std::string::npos) << word << "\n" << run.err;
    }

    // Idle's sprite at an animation time: two sprites, four a second.
    static std::string IdleSprite(double time) { return "idle_" + std::to_string(int64_t(std::floor(4 * time)) % 2); }
    // Whether a time lies within a tolerance of a sprite change of a clip at that rate.
    static bool NearStep(double time, double rate) { return std::fabs(time * rate - std::round(time * rate)) < 1e-3; }
};

TEST_F(AnimatorPlayer, PlayingRunByHashedNameMovesThePlayerAndCyclesItsSprites)
{
    std::vector<Frame> frames;
    const ProgramRun run = Run("Run", frames);
    ExpectNoWarningOrError(run);
    ASSERT_EQ(frames.size(), 120u) << run.err;

    // The first frame runs at time 0 with the step the second frame takes: the animation
    // clock leads Time.time by that step.
    const double lead = frames[1].time - frames[0].time;
    ASSERT_GT(lead, 0);
    for (int i = 0; i < kRequestFrame - 1; ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const Frame& f = frames[size_t(i)];
        EXPECT_EQ(f.state, kIdleHash);
        EXPECT_EQ(f.x, -4.0);
        EXPECT_EQ(f.y, 0.0);
        EXPECT_EQ(f.z, 0.0);
        if (!NearStep(f.time + lead, 4))
        {
            EXPECT_EQ(f.sprite, IdleSprite(f.time + lead)) << f.time;
        }
    }

    // The request is taken by the next state machine step: Run starts at its time 0 on the
    // first frame that shows it, and advances from the frame after.
    size_t first = 0;
    while (first < frames.size() && frames[first].state != kRunHash)
        ++first;
    ASSERT_LT(first, frames.size()) << "Run never played";
    EXPECT_GE(first, size_t(kRequestFrame - 1));
    EXPECT_LE(first, size_t(kRequestFrame));
    const double t0 = frames[first].time;
    size_t runFrames = 0, idleAgain = 0;
    for (size_t i = first; i < frames.size(); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const Frame& f = frames[i];
        const double t = f.time - t0;
        if (t < 1.0 - 1e-6)
        {
            ++runFrames;
            EXPECT_EQ(f.state, kRunHash);
            EXPECT_NEAR(f.x, -4.0 + 2.0 * t, 1e-4) << t;
            EXPECT_EQ(f.y, 0.0);
            if (!NearStep(t, 8))
            {
                EXPECT_EQ(f.sprite, "run_" + std::to_string(int64_t(std::floor(8 * t)) % 4)) << t;
            }
        }
        else if (t > 1.0 + 1e-6)
        {
            // Run ended on its exit time: Idle again, and write defaults put the player back.
            ++idleAgain;
            EXPECT_EQ(f.state, kIdleHash);
            EXPECT_EQ(f.x, -4.0);
            EXPECT_EQ(f.sprite.rfind("idle_", 0), 0u) << f.sprite;
        }
    }
    EXPECT_GT(runFrames, 20u);
    EXPECT_GT(idleAgain, 20u);
}

TEST_F(AnimatorPlayer, AMissingStateIsReportedOnceAndIdleKeepsPlaying)
{
    std::vector<Frame> frames;
    const ProgramRun run = Run("Missing", frames);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(frames.size(), 120u) << run.err;
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = run.err.find(text); at != std::string::npos; at = run.err.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Animator.GotoState: State could not be found"), 1u) << run.err;
    EXPECT_EQ(count("Invalid Layer Index '-1'"), 1u) << run.err;
    EXPECT_LT(run.err.find("Animator.GotoState: State could not be found"), run.err.find("Invalid Layer Index '-1'"));
    const double lead = frames[1].time - frames[0].time;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(frames[i].state, kIdleHash);
        EXPECT_EQ(frames[i].x, -4.0);
        if (!NearStep(frames[i].time + lead, 4))
        {
            EXPECT_EQ(frames[i].sprite, IdleSprite(frames[i].time + lead));
        }
    }
}
} // namespace
