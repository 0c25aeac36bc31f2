// Filling the tiled mesh of a sprite drawn 100 × 100 tiles large (10,000 quads, 40,000
// vertices) with FillSlicedGeometry, against memcpy of the same vertex bytes in the same run.
// "ratio" is the fill's time over memcpy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "gfx/mesh/SharedMeshData.h"
#include "graphics/sprites/SlicedSpriteGeometry.h"

namespace
{
void BM_FillTiledSprite(benchmark::State& state)
{
    SlicedGeometryJobData job{};
    job.uvRect[0] = 0.25f;
    job.uvRect[1] = 0.5f;
    job.uvRect[2] = 0.5f;
    job.uvRect[3] = 0.75f;
    for (float& lane : job.adaptiveThreshold)
        lane = 0.5f;
    job.rectSize = Vector2f(1, 1);
    job.drawMode = kSpriteDrawModeTiled;
    job.adaptive = false;
    // A 1 × 1 tile over a 100 × 100 area that starts at (-50, -50) gives the 10,000 tiles, centred
    // on the origin. The border is zero on all four sides.
    ComputeSliceSections(Vector4f(0, 0, 0, 0), job.rectSize, Vector2f(-50, -50), Vector2f(100, 100), job.sections, job.sectionCount);
    uint64_t indexCount = 0, vertexCount = 0;
    // The counts must be known before the fill, because the mesh is sized from them and the fill
    // writes into it. The 40,000 vertices fit easily in the 32 bits they are cast to below.
    CountSlicedGeometry(0.5f, job.drawMode, job.adaptive, job.sections, job.sectionCount, indexCount, vertexCount);

    SharedMeshData* mesh = SharedMeshData::Create(kMemSprites);
    SharedMeshData::ResizeVertices(*mesh, uint32_t(vertexCount));
    SharedMeshData::ResizeIndices(*mesh, uint32_t(indexCount));
    job.target = mesh;
    const VertexData& vertices = mesh->GetVertexData();
    // Sized after ResizeVertices, so it covers the whole vertex data. Filling it also touches its
    // memory before the first timed copy.
    std::vector<uint8_t> source(size_t(vertices.GetDataSize()), 0x3C);
    double fillSeconds = 0, copySeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        FillSlicedGeometry(job);
        // Makes the compiler treat the written vertices as used, so the stores are neither dropped
        // nor moved past the next clock reading.
        benchmark::ClobberMemory();
        auto middle = std::chrono::steady_clock::now();
        // Copies over the vertices just filled, so both sides write to the same memory.
        std::memcpy(vertices.GetDataPtr(), source.data(), source.size());
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        fillSeconds += std::chrono::duration<double>(middle - start).count();
        copySeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["vertices"] = double(vertexCount);
    // Total seconds become nanoseconds per vertex: 0.004 s over 10 iterations of 40,000 vertices
    // is 10 ns.
    state.counters["fill_ns_per_vertex"] = fillSeconds * 1e9 / (double(state.iterations()) * double(vertexCount));
    state.counters["memcpy_ns_per_vertex"] = copySeconds * 1e9 / (double(state.iterations()) * double(vertexCount));
    state.counters["ratio"] = fillSeconds / copySeconds;
    mesh->Release();
}
BENCHMARK(BM_FillTiledSprite)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
