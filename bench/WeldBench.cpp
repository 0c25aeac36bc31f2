// Vertex welding of a grid mesh stored with 4 vertices per quad (every inner position 4
// times), against a baseline that welds through a standard ordered map on the same data and
// rewrites the indices the same way. BM_WeldOverStdMap runs both in interleaved rounds on
// freshly built grids (built untimed); its "ratio" is weld time over the baseline's. Both
// sides report how many vertices they kept, and the two must agree.
#include <map>
#include <tuple>
#include <vector>

#include "BenchSupport.h"
#include "core/math/Vector3f.h"
#include "objects/welding/WeldVertexArray.h"

namespace
{
struct Mesh
{
    dynamic_array<Vector3f> positions{kMemDefault};
    dynamic_array<uint32_t> indices{kMemDefault};
    dynamic_array<uint32_t> remap{kMemDefault};
};

void MakeGrid(int n, Mesh& mesh)
{
    mesh.positions.clear();
    mesh.indices.clear();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const uint32_t base = uint32_t(mesh.positions.size());
            mesh.positions.push_back(Vector3f(float(x), float(y), 0));
            mesh.positions.push_back(Vector3f(float(x + 1), float(y), 0));
            mesh.positions.push_back(Vector3f(float(x + 1), float(y + 1), 0));
            mesh.positions.push_back(Vector3f(float(x), float(y + 1), 0));
            for (uint32_t t : {0u, 1u, 2u, 0u, 2u, 3u})
                mesh.indices.push_back(base + t);
        }
}

size_t WeldWithEngine(Mesh& mesh)
{
    WeldVertexArray(mesh.positions, mesh.indices, mesh.remap);
    return mesh.positions.size();
}

size_t WeldWithStdMap(Mesh& mesh)
{
    std::map<std::tuple<float, float, float>, uint32_t> seen;
    std::vector<uint32_t> remap(mesh.positions.size());
    uint32_t kept = 0;
    for (size_t i = 0; i < mesh.positions.size(); ++i)
    {
        const Vector3f& p = mesh.positions[i];
        auto [it, inserted] = seen.emplace(std::make_tuple(p.x, p.y, p.z), kept);
        if (inserted)
            mesh.positions[kept++] = p;
        remap[i] = it->second;
    }
    mesh.positions.resize_uninitialized(kept);
    for (uint32_t& v : mesh.indices)
        v = remap[v];
    return kept;
}

template<size_t (*Weld)(Mesh&)>
void Single(benchmark::State& state)
{
    const int n = int(state.range(0));
    Mesh mesh;
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeGrid(n, mesh);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Weld(mesh));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n * 4);
}

void BM_WeldVertexArray(benchmark::State& state) { Single<&WeldWithEngine>(state); }
void BM_WeldWithStdMap(benchmark::State& state) { Single<&WeldWithStdMap>(state); }

void BM_WeldOverStdMap(benchmark::State& state)
{
    const int n = int(state.range(0));
    Mesh engineMesh, baselineMesh;
    size_t engineKept = 0, baselineKept = 0;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { engineKept = WeldWithEngine(engineMesh); }, [&] { baselineKept = WeldWithStdMap(baselineMesh); },
                    [&] { MakeGrid(n, engineMesh); }, [&] { MakeGrid(n, baselineMesh); });
    if (engineKept != baselineKept || engineKept != size_t(n + 1) * size_t(n + 1))
        state.SkipWithError("the two welds kept different vertices");
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_WeldVertexArray)->Arg(64)->Arg(256);
BENCHMARK(BM_WeldWithStdMap)->Arg(64)->Arg(256);
BENCHMARK(BM_WeldOverStdMap)->Arg(64)->Arg(256);

TOLVA_BENCHMARK_MAIN()
