// Per-camera LOD selection over 10,000 groups of four levels with distance cross-fades
// (LODGroupManager::CalculatePerCameraLODMasks) against the bare camera distance of every
// group, the least any selection must do. "ratio" is the selection's time over the distances'.
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "camera/lod/LODGroupManager.h"
#include "graphics/scene/CullingParameters.h"
#include "player/platform/PlatformClock.h"

namespace
{
// One stateless source stands for all the groups: the answers are constants apart from the height,
// which depends on the level asked for, so the groups differ just in the position given to
// AddLODGroup.
class BenchGroup : public LODGroupSource
{
public:
    Object* GetContextObject() override { return nullptr; }
    int32_t GetFadeMode() const override { return kLODFadeModeCrossFade; }
    bool GetAnimateCrossFading() const override { return false; }
    int32_t GetLODCount() const override { return 4; }
    float GetScreenRelativeTransitionHeight(int32_t lod) const override { return kHeights[lod]; }
    float GetFadeTransitionWidth(int32_t) const override { return 0.2f; }
    int32_t GetRendererCount(int32_t) const override { return 1; }

private:
    // Indexed by level without a range check, so the length must match GetLODCount and callers
    // must stay within 0 to 3. The heights fall from level to level: level 1 gives 0.3, level 3
    // gives 0.02.
    static constexpr float kHeights[4] = {0.6f, 0.3f, 0.1f, 0.02f};
};

struct World
{
    static constexpr int kGroups = 10000;
    // Declared before the manager, so it is destroyed after the manager that was given a reference
    // to it.
    BenchGroup group;
    LODGroupManager manager;
    std::vector<Vector3f> points;
    ManualPlatformClock clock;
    LODParameters parameters;

    World()
    {
        // The fixed seed gives the same points on each run of a build, which keeps the timings
        // comparable.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-200, 200);
        for (int i = 0; i < kGroups; ++i)
        {
            points.emplace_back(pos(rng), pos(rng), pos(rng));
            manager.AddLODGroup(group, points.back(), 2.0f);
        }
        parameters.fieldOfView = 60.0f;
        SetPlatformClock(&clock);
    }
    // Runs before the members are destroyed, so the clock is uninstalled while it still exists.
    ~World() { SetPlatformClock(nullptr); }

    // Returns the last mask so that the caller has a value to keep alive. The index is count - 1,
    // so the result must hold at least one mask.
    uint8_t Select()
    {
        // A new frame each time, so the selection is never the stored one.
        clock.Advance(0.016);
        const LODSelectionResult result = manager.CalculatePerCameraLODMasks(1, parameters, 0.016f);
        return result.masks[result.count - 1];
    }
    float Distances() const
    {
        // Adding every distance into the returned sum keeps the compiler from dropping the loop's
        // work.
        float sum = 0.0f;
        for (const Vector3f& p : points)
            sum += Magnitude(p - parameters.cameraPosition);
        return sum;
    }
};

World& GetWorld()
{
    // Built on first use and shared by the three benchmarks. Each asks for it before its timing
    // loop, so adding the groups is not timed.
    static World world;
    return world;
}

void BM_LODDistanceBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Distances());
}

void BM_LODSelection(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Select());
}

void BM_LODSelectionOverDistances(benchmark::State& state)
{
    World& w = GetWorld();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { benchmark::DoNotOptimize(w.Select()); }, [&] { benchmark::DoNotOptimize(w.Distances()); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_LODDistanceBaseline);
BENCHMARK(BM_LODSelection);
BENCHMARK(BM_LODSelectionOverDistances);

TOLVA_BENCHMARK_MAIN()
