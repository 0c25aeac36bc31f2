// Box culling against six planes: the four-wide plane blocks (IntersectAABBOptimizedPlanes)
// against the plane-by-plane test (IntersectAABBFrustum) on the same 100,000 boxes. "ratio"
// is the block test's time over the plane-by-plane test's.
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/math/Intersection.h"

namespace
{
// Input shared by both tests, so that they judge the same boxes against the same planes.
struct Scene
{
    std::vector<AABB> boxes;
    Plane planes[6];
    PlaneBlock blocks[2];
    int paddedCount = 0;

    Scene()
    {
        // The fixed seed repeats the same boxes and planes on every run of a build.
        std::mt19937 rng(99);
        std::uniform_real_distribution<float> pos(-20, 20), ext(0, 4), tilt(-0.3f, 0.3f);
        for (int i = 0; i < 6; ++i)
        {
            Vector3f n(tilt(rng), tilt(rng), tilt(rng));
            // Planes come in opposed pairs, one pair per axis: i = 2 sets y to 1 and i = 3 sets it
            // to -1. The other two components keep their random tilt of up to 0.3, hence the
            // Normalize below.
            n[i / 2] = (i & 1) ? -1.0f : 1.0f;
            planes[i] = Plane(Normalize(n), 12.0f);
        }
        // Six planes need two four-wide blocks, which leaves two slots over. The block test takes
        // the count returned here, not 6.
        paddedCount = PrepareOptimizedPlanes(planes, 6, blocks);
        boxes.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            boxes.emplace_back(Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng)));
    }
};

const Scene& GetScene()
{
    // Built on the first call; each benchmark calls this ahead of its loop, so the setup is not
    // timed.
    static const Scene scene;
    return scene;
}

// Adding up the results makes every box's test count towards the returned value, which the callers
// hand to DoNotOptimize.
int CountBlocks(const Scene& s)
{
    int visible = 0;
    for (const AABB& box : s.boxes)
        visible += IntersectAABBOptimizedPlanes(box, s.blocks, s.paddedCount);
    return visible;
}

int CountScalar(const Scene& s)
{
    int visible = 0;
    for (const AABB& box : s.boxes)
        visible += IntersectAABBFrustum(box, s.planes);
    return visible;
}

void BM_FrustumBaseline(benchmark::State& state)
{
    const Scene& s = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountScalar(s));
}

void BM_OptimizedPlanes(benchmark::State& state)
{
    const Scene& s = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountBlocks(s));
}

void BM_OptimizedPlanesOverFrustum(benchmark::State& state)
{
    const Scene& s = GetScene();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { benchmark::DoNotOptimize(CountBlocks(s)); },
                    [&] { benchmark::DoNotOptimize(CountScalar(s)); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_FrustumBaseline);
BENCHMARK(BM_OptimizedPlanes);
BENCHMARK(BM_OptimizedPlanesOverFrustum);

TOLVA_BENCHMARK_MAIN()
