// Legacy animation in the player, end to end: a Data folder the data builder makes from
// tests/animation/data/legacy_slide.json (a looping legacy clip moving the child "Slider"
// from x 0 to 2 over one second with linear keys, and an Animation on its parent playing it
// automatically), run headless with a fixed 0.25 s frame and traced.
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
}
} // namespace
