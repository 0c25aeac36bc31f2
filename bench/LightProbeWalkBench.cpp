// The probe-mesh walk of 10,000 slowly moving points, each started from the cell it was found
// in last frame, against the same points walked from cell 0 every time, over a grid of
// 16 x 16 x 8 cubes of probes. Each round moves the points a little (untimed) and walks them
// both ways. "ratio" is the warm walks' time over the cold ones'; the goal is at most 0.25.
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "lighting/ProbeGridMesh.h"

namespace
{
struct World
{
    static constexpr int kPoints = 10000;
    LightProbeSetData data;
    std::vector<Vector3f> points;
    std::vector<Vector3f> velocities;
    std::vector<int32_t> lastCells;
    std::mt19937 rng{145};

    World()
    {
        probetest::MakeGridProbes(16, 16, 8, 2.0f, data);
        std::uniform_real_distribution<float> across(0.0f, 32.0f), up(0.0f, 16.0f), step(-0.05f, 0.05f);
        for (int i = 0; i < kPoints; ++i)
        {
            points.push_back(Vector3f(across(rng), across(rng), up(rng)));
            velocities.push_back(Vector3f(step(rng), step(rng), step(rng)));
        }
        lastCells.assign(size_t(kPoints), -1);
        WalkWarm();
    }
    // Points bounce inside the probes' box.
    void Move()
    {
        const float high[3] = {32.0f, 32.0f, 16.0f};
        for (size_t i = 0; i < points.size(); ++i)
            for (int k = 0; k < 3; ++k)
            {
                points[i][k] += velocities[i][k];
                if (points[i][k] < 0.0f || points[i][k] > high[k])
                {
                    velocities[i][k] = -velocities[i][k];
                    points[i][k] += 2.0f * velocities[i][k];
                }
            }
    }
    float WalkWarm()
    {
        float sum = 0.0f;
        float w[4], t;
        for (size_t i = 0; i < points.size(); ++i)
        {
            data.FindTetrahedron(points[i], lastCells[i], w, t);
            sum += w[0];
        }
        return sum;
    }
    float WalkCold()
    {
        float sum = 0.0f;
        float w[4], t;
        for (size_t i = 0; i < points.size(); ++i)
        {
            int32_t index = 0;
            data.FindTetrahedron(points[i], index, w, t);
            sum += w[0];
        }
        return sum;
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_WarmProbeWalksOverColdWalks(benchmark::State& state)
{
    World& w = GetWorld();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { benchmark::DoNotOptimize(w.WalkWarm()); }, [&] { benchmark::DoNotOptimize(w.WalkCold()); }, [&] { w.Move(); },
                    [] {});
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_WarmProbeWalksOverColdWalks);

TOLVA_BENCHMARK_MAIN()
