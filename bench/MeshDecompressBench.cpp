// CompressedMesh::Decompress of a 65,000-vertex mesh compressed at level 2 (positions,
// normals, tangents, colours, a UV set and 16-bit triangles) against memcpy of the same
// mesh's uncompressed vertex and index bytes, in the same run. "ratio" is decompression time
// over copy time.
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/CompressedMesh.h"
#include "graphics/mesh/Mesh.h"
#include "objects/base/ObjectModel.h"

namespace
{
// Stays below 65,536 because the index loop in MakeMesh casts vertex numbers to uint16_t.
constexpr uint32_t kVertices = 65000;

// The caller owns the mesh and ends it with DestroySingleObject, as the benchmark does for both
// source and target.
Mesh* NewBenchMesh()
{
    return static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
}

Mesh* MakeMesh()
{
    Mesh* mesh = NewBenchMesh();
    // The fixed seed gives the same random sequence on each run, so timings from separate runs of
    // one build concern the same mesh.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<Vector3f> positions(kVertices), normals(kVertices);
    std::vector<Vector4f> tangents(kVertices);
    std::vector<ColorRGBA32> colors(kVertices);
    std::vector<float> uv(kVertices * 2);
    for (uint32_t i = 0; i < kVertices; ++i)
    {
        positions[i] = Vector3f(value(random) * 10, value(random) * 10, value(random) * 10);
        // Normals and tangents are unit length and the same for all vertices; positions, colours
        // and UVs are what vary.
        normals[i] = Vector3f(0.6f, 0, 0.8f);
        tangents[i] = Vector4f(0, 0.8f, 0.6f, 1);
        // The index's low and high bytes become red and green: vertex 300 gives 44 and 1.
        colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 8), 7, 255);
        uv[i * 2] = (value(random) + 1) * 0.5f;
        uv[i * 2 + 1] = (value(random) + 1) * 0.5f;
    }
    mesh->SetVertices(positions.data(), kVertices);
    mesh->SetNormals(normals.data(), kVertices);
    mesh->SetTangents(tangents.data(), kVertices);
    mesh->SetColors32(colors.data(), kVertices);
    mesh->SetUV(0, uv.data(), 2, kVertices);
    std::vector<uint16_t> indices;
    // Triangles share no vertices. The last one starts at 64,995, since 64,998 + 2 is not below
    // 65,000, which makes 21,666 triangles and leaves the last two vertices unused. The second
    // bound only matters if kVertices grows: it keeps the cast below from wrapping.
    for (uint32_t t = 0; t + 2 < kVertices && t + 2 < 65535; t += 3)
        for (uint32_t k = 0; k < 3; ++k)
            indices.push_back(uint16_t(t + k));
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, 0, Mesh::kIndicesSource16, 0);
    return mesh;
}

void BM_DecompressVsMemcpy(benchmark::State& state)
{
    Mesh* source = MakeMesh();
    CompressedMesh compressed;
    compressed.Compress(*source, GetMeshCompressionSettings(2));
    // A reference into source, read by the copy in each round, so source has to outlive the loop.
    const VertexData& vertices = source->GetVertexData();
    const size_t vertexBytes = size_t(vertices.GetDataSize());
    const size_t indexBytes = source->GetSharedMeshData().m_IndexBuffer.size();
    std::vector<uint8_t> copy(vertexBytes + indexBytes);
    // One target serves all rounds, so after the first round Decompress writes into a mesh that
    // has already been filled.
    Mesh* target = NewBenchMesh();
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round([&] { compressed.Decompress(*target); },
                    [&] {
                        std::memcpy(copy.data(), vertices.GetDataPtr(), vertexBytes);
                        std::memcpy(copy.data() + vertexBytes, source->GetSharedMeshData().m_IndexBuffer.data(), indexBytes);
                        // Nothing reads copy afterwards; this compiler barrier keeps the two
                        // memcpy calls from being dropped as dead writes.
                        benchmark::ClobberMemory();
                    });
    }
    // Checked once, outside the timed rounds, and by counts alone: attribute values are not
    // compared.
    if (target->GetVertexCount() != kVertices || target->GetIndexCount() != source->GetIndexCount())
        state.SkipWithError("the decoded mesh differs from the source");
    sides.Report(state);
    DestroySingleObject(target);
    DestroySingleObject(source);
}
} // namespace

BENCHMARK(BM_DecompressVsMemcpy)->Unit(benchmark::kMillisecond);

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel(&RegisterGraphicsClasses); }, &CleanupObjectModel)
