// The 2D world in the player, end to end: a Data folder the data builder makes from
// tests/physics2d/data/collisions.json (a crate falling through a trigger coin onto a
// ground box, a bouncy ball beside it, each with the test probe that logs every 2D contact
// and trigger message), run headless for 120 frames at a 0.02 s fixed step.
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
struct ProbeLine
{
    int frame;
    std::string self;
    std::string message;
    std::string other;
    double vx, vy;
};

std::vector<ProbeLine> ProbeLines(const std::string& log)
{
    std::vector<ProbeLine> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("probe ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(6));
        ProbeLine p;
        fields >> p.frame >> p.self >> p.message >> p.other >> p.vx >> p.vy;
        out.push_back(p);
    }
    return out;
}

std::vector<ProbeLine> Of(const std::vector<ProbeLine>& lines, const std::string& self, const std::string& message,
                          const std::string& other)
{
    std::vector<ProbeLine> out;
    for (const ProbeLine& p : lines)
        if (p.self == self && p.message == message && p.other == other)
            out.push_back(p);
    return out;
}

struct GroundLine
{
    int frame;
    std::string self;
    std::string hit;
    double distance;
};

std::vector<GroundLine> GroundLines(const std::string& log)
{
    std::vector<GroundLine> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("ground ", 0) != 0)
            continue;
        std::istringstream fields(line.substr(7));
        GroundLine g;
        fields >> g.frame >> g.self >> g.hit >> g.distance;
        out.push_back(g);
    }
    return out;
}

double CrateTraceNumber(const std::string& line, const std::string& name)
{
    const size_t at = line.find("\"" + name + "\":");
    return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + name.size() + 3, nullptr);
}

class Physics2DCollisionsPlayer : public TempFolderFixture
{
};

TEST_F(Physics2DCollisionsPlayer, TheCrateTheCoinTheGroundAndTheBall)
{
    const std::string data = P("collisions/Data");
    const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, TOLVA_PHYSICS2D_COLLISIONS, data});
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-batchmode", "-null-gfx-device", "-fixed-frame-time", "0.02",
                                                     "-frames", "120", "-trace", P("t.jsonl"), "-trace-objects", "Crate,Ball"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* word : {"Warning", "warning", "Error", "error", "Exception"})
        EXPECT_EQ(run.err.find(word), std::string::npos) << word << "\n" << run.err;
    const std::vector<ProbeLine> lines = ProbeLines(run.err);

    // The crate falls through the coin: Enter, Stay while inside, then Exit; the coin hears the same.
    const auto crateIn = Of(lines, "Crate", "OnTriggerEnter2D", "Coin");
    const auto crateOut = Of(lines, "Crate", "OnTriggerExit2D", "Coin");
    ASSERT_EQ(crateIn.size(), 1u);
    ASSERT_EQ(crateOut.size(), 1u);
    EXPECT_LT(crateIn[0].frame, crateOut[0].frame);
    ASSERT_EQ(Of(lines, "Coin", "OnTriggerEnter2D", "Crate").size(), 1u);
    EXPECT_EQ(Of(lines, "Coin", "OnTriggerEnter2D", "Crate")[0].frame, crateIn[0].frame);
    EXPECT_EQ(Of(lines, "Coin", "OnTriggerExit2D", "Crate")[0].frame, crateOut[0].frame);
    EXPECT_EQ(Of(lines, "Crate", "OnTriggerStay2D", "Coin").size(), size_t(crateOut[0].frame - crateIn[0].frame - 1));

    // Then it lands on the ground once, stays while awake, and goes quiet when it sleeps.
    const auto landed = Of(lines, "Crate", "OnCollisionEnter2D", "Ground");
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_GT(landed[0].frame, crateOut[0].frame);
    EXPECT_GT(landed[0].vy, 1.0) << "the ground comes up at the crate";
    ASSERT_EQ(Of(lines, "Ground", "OnCollisionEnter2D", "Crate").size(), 1u);
    EXPECT_LT(Of(lines, "Ground", "OnCollisionEnter2D", "Crate")[0].vy, -1.0);
    EXPECT_TRUE(Of(lines, "Crate", "OnCollisionExit2D", "Ground").empty());
    const auto stays = Of(lines, "Crate", "OnCollisionStay2D", "Ground");
    ASSERT_FALSE(stays.empty());
    for (size_t i = 0; i < stays.size(); ++i)
        EXPECT_EQ(stays[i].frame, landed[0].frame + 1 + int(i)) << "one Stay a step while awake";
    EXPECT_LT(stays.back().frame, 110) << "the crate never went to sleep";
    EXPECT_EQ(Of(lines, "Ground", "OnCollisionStay2D", "Crate").size(), stays.size());

    // The ball bounces: at least two landings, each followed by leaving the ground.
    const auto ballIn = Of(lines, "Ball", "OnCollisionEnter2D", "Ground");
    const auto ballOut = Of(lines, "Ball", "OnCollisionExit2D", "Ground");
    ASSERT_GE(ballIn.size(), 2u);
    ASSERT_GE(ballOut.size(), 2u);
    EXPECT_LT(ballIn[0].frame, ballOut[0].frame);
    EXPECT_LT(ballOut[0].frame, ballIn[1].frame);
    EXPECT_LT(ballIn[1].vy, ballIn[0].vy) << "each bounce is lower";
    EXPECT_EQ(Of(lines, "Ground", "OnCollisionEnter2D", "Ball").size(), ballIn.size());

    // The crate rests on the ground box (its top at -1.5) with both skins between them.
    std::istringstream trace(ReadFile("t.jsonl"));
    std::string last;
    int frames = 0;
    for (std::string line; std::getline(trace, line); ++frames)
        last = line;
    ASSERT_EQ(frames, 120);
    const std::string crate = last.substr(last.find("\"Crate\":"));
    EXPECT_NEAR(CrateTraceNumber(crate, "y"), -0.985, 0.005) << crate;
    EXPECT_NEAR(CrateTraceNumber(crate, "x"), 0.0, 0.001) << crate;

    // The crate's ground probe casts straight down against the "Ground" layer every 30th
    // frame (the coin below it is on another layer, the crate's own box too): the ground
    // each time, nearer as it falls, and once it rests the distance from its centre at
    // -0.985 to the ground box's top.
    const std::vector<GroundLine> probes = GroundLines(run.err);
    ASSERT_GE(probes.size(), 3u);
    for (size_t i = 0; i < probes.size(); ++i)
    {
        EXPECT_EQ(probes[i].frame, 30 * int(i + 1));
        EXPECT_EQ(probes[i].self, "Crate");
        EXPECT_EQ(probes[i].hit, "Ground") << probes[i].frame;
        if (i > 0)
        {
            EXPECT_LE(probes[i].distance, probes[i - 1].distance + 1e-4);
        }
    }
    EXPECT_GT(probes[0].frame, 0);
    EXPECT_NEAR(probes.back().distance, 0.515, 0.01);
}
} // namespace
