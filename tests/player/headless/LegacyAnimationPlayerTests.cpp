// Legacy animation in the player, end to end: a Data folder the data builder makes from
// tests/animation/data/legacy_slide.json (a looping legacy clip moving the child "Slider"
// from x 0 to 2 over one second with linear keys, and an Animation on its parent playing it
// automatically, with animation events for two probe scripts), run headless with a fixed
// 0.25 s frame and traced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
double Number(const std::string& line, const std::string& name, size_t from = 0)
{
    const size_t at = line.find("\"" + name + "\":", from);
    return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + name.size() + 3, nullptr);
}

class LegacyAnimationPlayer : public TempFolderFixture
{
};

TEST_F(LegacyAnimationPlayer, ALoopingClipMovesTheChildAndWrapsEverySecond)
{
    const std::string data = P("slide/Data");
    const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, TOLVA_LEGACY_SLIDE, data});
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-batchmode", "-null-gfx-device", "-fixed-frame-time", "0.25",
                                                     "-frames", "14", "-trace", P("t.jsonl"), "-trace-objects", "Slider"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* word : {"Warning", "warning", "Exception", "Unknown wrapMode", "must be marked as Legacy"})
        EXPECT_EQ(run.err.find(word), std::string::npos) << word << "\n" << run.err;

    std::istringstream trace(ReadFile("t.jsonl"));
    std::vector<double> times, xs;
    for (std::string line; std::getline(trace, line);)
    {
        times.push_back(Number(line, "time"));
        xs.push_back(Number(line, "x", line.find("\"Slider\":")));
    }
    ASSERT_EQ(xs.size(), 14u);
    int wraps = 0;
    for (size_t i = 0; i < xs.size(); ++i)
    {
        // x = 2 (t mod 1): linear keys, looping every second.
        EXPECT_NEAR(xs[i], 2.0 * std::fmod(times[i], 1.0), 1e-4) << "frame " << i + 1 << " t " << times[i];
        if (i < 2)
            continue;
        // The frames after the first steps are 0.25 s apart: 0.5 further, or back past 0 when
        // a whole second was crossed.
        ASSERT_NEAR(times[i] - times[i - 1], 0.25, 1e-6);
        if (std::floor(times[i]) != std::floor(times[i - 1]))
        {
            ++wraps;
            EXPECT_NEAR(xs[i], xs[i - 1] + 0.5 - 2.0, 1e-4) << "frame " << i + 1;
        }
        else
        {
            EXPECT_NEAR(xs[i] - xs[i - 1], 0.5, 1e-4) << "frame " << i + 1;
        }
    }
    EXPECT_EQ(wraps, 3) << "at 1 s, 2 s and 3 s";

    // The clip's events reach both probe scripts of "Rig", each argument converted by the
    // method's parameter; the method with two parameters is refused for each script and the
    // later events still arrive.
    std::vector<std::string> events;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);)
        if (line.rfind("aev ", 0) == 0)
            events.push_back(line.substr(4));
    const std::vector<std::string> cycle = {
        "Rig OnStep -", "Rig OnFloat 2.500000", "Rig OnInt 7", "Rig OnText hello", "Rig OnObject null",
        "Rig OnEvent 1.500000 new sender", "Rig OnEvent 1.500000 new sender", "Rig OnWrap 2",
    };
    ASSERT_GE(events.size(), 2 * cycle.size()) << run.err;
    for (size_t i = 0; i < cycle.size(); ++i)
    {
        EXPECT_EQ(events[2 * i], cycle[i]) << i;
        EXPECT_EQ(events[2 * i + 1], cycle[i]) << i;
    }
    const std::string refused =
        "Failed to call AnimationEvent OnTwo of class AnimationEventProbe.\nThe function must have either 0 or 1 parameters and the "
        "parameter can only be: string, float, int, enum, Object and AnimationEvent.";
    size_t refusals = 0;
    for (size_t at = run.err.find(refused); at != std::string::npos; at = run.err.find(refused, at + 1))
        ++refusals;
    // Once per script per loop: the run (to t = 3.02) covers the event's time in three loops,
    // and every loop delivers the whole list.
    EXPECT_EQ(refusals, 6u) << run.err;
    EXPECT_EQ(events.size(), 3 * 2 * cycle.size());
}
} // namespace
