// Vertex welding of a grid mesh stored with 4 vertices per quad (every inner position 4
// times), against a baseline that welds through a standard ordered map on the same data.
#include <benchmark/benchmark.h>

#include <map>
#include <tuple>
#include <vector>

#include "core/math/Vector3f.h"
#include "objects/welding/WeldVertexArray.h"

namespace
{
void MakeGrid(int n, dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices)
{
    positions.clear();
    indices.clear();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const uint32_t base = uint32_t(positions.size());
            positions.push_back(Vector3f(float(x), float(y), 0));
            positions.push_back(Vector3f(float(x + 1), float(y), 0));
            positions.push_back(Vector3f(float(x + 1), float(y + 1), 0));
            positions.push_back(Vector3f(float(x), float(y + 1), 0));
            for (uint32_t t : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(base + t);
        }
}
} // namespace

static void BM_WeldVertexArray(benchmark::State& state)
{
    const int n = int(state.range(0));
    dynamic_array<Vector3f> positions(kMemDefault);
    dynamic_array<uint32_t> indices(kMemDefault), remap(kMemDefault);
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeGrid(n, positions, indices);
        state.ResumeTiming();
        benchmark::DoNotOptimize(WeldVertexArray(positions, indices, remap));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n * 4);
}
BENCHMARK(BM_WeldVertexArray)->Arg(64)->Arg(256);

static void BM_WeldWithStdMap(benchmark::State& state)
{
    const int n = int(state.range(0));
    dynamic_array<Vector3f> positions(kMemDefault);
    dynamic_array<uint32_t> indices(kMemDefault);
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeGrid(n, positions, indices);
        state.ResumeTiming();
        std::map<std::tuple<float, float, float>, uint32_t> seen;
        std::vector<uint32_t> remap(positions.size());
        uint32_t kept = 0;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const Vector3f& p = positions[i];
            auto [it, inserted] = seen.emplace(std::make_tuple(p.x, p.y, p.z), kept);
            if (inserted)
                positions[kept++] = p;
            remap[i] = it->second;
        }
        for (uint32_t& v : indices)
            v = remap[v];
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n * 4);
}
BENCHMARK(BM_WeldWithStdMap)->Arg(64)->Arg(256);

BENCHMARK_MAIN();
