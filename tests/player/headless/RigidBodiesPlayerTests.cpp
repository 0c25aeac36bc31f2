// 3D rigid bodies in the player, end to end: a Data folder the data builder makes from
// tests/physics/data/rigid_bodies.json, run headless at a 0.02 s fixed step with the frame
// trace. A 1 m box rests on a static box tilted 30 degrees, both of the default material
// (friction 0.6, averaged, above tan 30 = 0.577); beside it a box and a ball dropped from 3 m
// and a stack of three boxes on a flat floor whose top is at y 0.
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
struct Position
{
    double x = NAN, y = NAN, z = NAN;
};

// The world position the trace line gives the named object.
Position TracedPosition(const std::string& line, const std::string& name)
{
    Position p;
    const size_t object = line.find("\"" + name + "\":");
    if (object == std::string::npos)
        return p;
    const size_t position = line.find("\"position\":", object);
    if (position == std::string::npos)
        return p;
    auto number = [&](const char* axis) {
        const std::string key = std::string("\"") + axis + "\":";
        const size_t at = line.find(key, position);
        return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + key.size(), nullptr);
    };
    p.x = number("x");
    p.y = number("y");
    p.z = number("z");
    return p;
}

class RigidBodiesPlayer : public TempFolderFixture
{
};

TEST_F(RigidBodiesPlayer, TheDefaultMaterialHoldsABoxOnA30DegreeSlopeAndRestHeightsStay)
{
    const std::string data = P("bodies/Data");
    const ProgramRun built =
        RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, TOLVA_RIGID_BODIES, data});
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun run = RunProgram(
        TOLVA_PLAYER, {"-data", data, "-batchmode", "-null-gfx-device", "-fixed-frame-time", "0.02", "-frames", "150",
                       "-trace", P("t.jsonl"), "-trace-objects", "SlopeBox,DropBox,DropBall,Stack1,Stack2,Stack3"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* word : {"Warning", "warning", "Error", "error", "Exception"})
        EXPECT_EQ(run.err.find(word), std::string::npos) << word << "\n" << run.err;
    std::vector<std::string> lines;
    std::istringstream trace(ReadFile("t.jsonl"));
    for (std::string line; std::getline(trace, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 150u);

    // One fixed step a frame: the line of frame n has n steps behind it. The box starts
    // where the scene puts it, touching the slope.
    const Position held = TracedPosition(lines[74], "SlopeBox");
    const double moved = std::hypot(held.x + 0.5, held.y - 0.8660254, held.z);
    EXPECT_LT(moved, 0.01) << lines[74];

    // Rest heights after 150 steps, half a metre above what each body lies on less what the
    // solver leaves them sunk: the heights the player gave while the kit still multiplied
    // the two frictions of a pair, to 1e-3.
    struct Rest
    {
        const char* name;
        double height;
    } rests[] = {{"DropBox", 0.5}, {"DropBall", 0.5}, {"Stack1", 0.4995}, {"Stack2", 1.4995}, {"Stack3", 2.499}};
    for (const Rest& r : rests)
    {
        const Position p = TracedPosition(lines.back(), r.name);
        EXPECT_NEAR(p.y, r.height, 1e-3) << r.name << "\n" << lines.back();
    }
}
} // namespace
