// The character controller in the player, end to end: a Data folder the data builder makes
// from tests/physics/data/controller_course.json (ground, a wall whose near face is at x 3, a
// block 0.2 high from x 1, a block 0.5 high from z 2, a 60 degree ramp rising toward -x from
// x -2, and a walker whose probe script moves its controller in the fixed update), run
// headless at a 0.02 s fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
struct Move
{
    std::string leg;
    int flags;
    double x, y, z;
};

struct Hit
{
    std::string leg, collider;
    double px, py, pz, nx, ny, nz;
};

class ControllerCoursePlayer : public TempFolderFixture
{
};

TEST_F(ControllerCoursePlayer, StepsStopsAndRefusesTheRamp)
{
    const std::string data = P("course/Data");
    const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, TOLVA_CONTROLLER_COURSE, data});
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun run = RunProgram(TOLVA_PLAYER, {"-data", data, "-batchmode", "-null-gfx-device", "-fixed-frame-time",
                                                     "0.02", "-frames", "110"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* word : {"Warning", "warning", "Error", "error", "Exception"})
        EXPECT_EQ(run.err.find(word), std::string::npos) << word << "\n" << run.err;

    std::vector<Move> moves;
    std::vector<Hit> hits;
    std::istringstream in(run.err);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream fields(line.substr(line.find(' ') + 1));
        if (line.rfind("ctl ", 0) == 0)
        {
            Move m;
            fields >> m.leg >> m.flags >> m.x >> m.y >> m.z;
            moves.push_back(m);
        }
        else if (line.rfind("cch ", 0) == 0)
        {
            Hit h;
            fields >> h.leg >> h.collider >> h.px >> h.py >> h.pz >> h.nx >> h.ny >> h.nz;
            hits.push_back(h);
        }
    }
    ASSERT_EQ(moves.size(), 102u) << run.err;

    // Toward +x: up the low block (0.2 higher, standing on it), then stopped the skin width
    // short of the wall.
    bool onBlock = false;
    for (size_t i = 0; i < 30; ++i)
        if (moves[i].x > 1.3)
        {
            EXPECT_NEAR(moves[i].y, 1.08 + 0.2, 0.01) << i;
            EXPECT_NE(moves[i].flags & 0x4, 0) << i;
            onBlock = true;
        }
    EXPECT_TRUE(onBlock);
    EXPECT_NEAR(moves[29].x, 3.0 - 0.3 - 0.08, 0.01);
    EXPECT_NE(moves[29].flags & 0x1, 0);
    int wallHits = 0, wallMoves = 0;
    for (size_t i = 0; i < 30; ++i)
        wallMoves += (moves[i].flags & 0x1) != 0;
    for (const Hit& h : hits)
    {
        if (h.collider != "Wall")
            continue;
        EXPECT_EQ(h.leg, "x");
        ++wallHits;
        EXPECT_NEAR(h.px, 3.0, 0.01);
        EXPECT_NEAR(h.nx, -1.0, 1e-3);
        EXPECT_NEAR(h.ny, 0.0, 1e-3);
        EXPECT_NEAR(h.nz, 0.0, 1e-3);
    }
    // One hit with the wall for each move that met it.
    EXPECT_GT(wallHits, 0);
    EXPECT_EQ(wallHits, wallMoves);

    // Toward +z: stopped in front of the 0.5 block, never on it.
    for (size_t i = 30; i < 61; ++i)
        EXPECT_NEAR(moves[i].y, 1.08, 0.01) << i;
    EXPECT_LT(moves[60].z, 2.0 - 0.3);
    EXPECT_GT(moves[60].z, 1.5);
    EXPECT_NE(moves[60].flags & 0x1, 0);

    // Toward -x: the 60 degree ramp is not walked up with a 45 degree limit.
    for (size_t i = 61; i < 102; ++i)
        EXPECT_NEAR(moves[i].y, 1.08, 0.02) << i;
    EXPECT_GT(moves[101].x, -2.0);
    EXPECT_NE(moves[101].flags & 0x1, 0);
}
} // namespace
