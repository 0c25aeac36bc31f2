// The canvas vertex writer over 10,000 quads of 24-byte vertices (position, colour, UV0) in
// gamma colour space, against a plain loop that writes the same output (matrix x position,
// colour multiply, uv copy and the rebased indices) from the same arrays, in the same run.
// "ratio" is writer time over loop time (goal: at most 1.5).
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "core/vertexdata/VertexData.h"
#include "gfx/mesh/SharedMeshData.h"
#include "text/canvas/CanvasBatching.h"
#include "text/canvas/CanvasGeometry.h"

namespace
{
// 10,000 quads make 40,000 vertices and 60,000 indices. The highest vertex number, 39,999, still
// fits a 16-bit index.
constexpr int kQuads = 10000;
constexpr int kVertices = kQuads * 4;
constexpr int kIndices = kQuads * 6;
// 12 bytes of position, 4 of colour and 8 of UV0, the offsets the plain loop writes at.
constexpr uint32_t kStride = 24;

// Builds the source mesh for both sides. The caller ends its use of the mesh with Release.
SharedMeshData* MakeMesh()
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemVertexData);
    VertexData& vd = mesh->GetVertexData();
    // All channels go into a single stream, so they are interleaved and share one stride. The
    // plain loop relies on this when it steps through colours and UVs with the position stride.
    vd.Reshape(kVertices, kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0, 0,
               kSingleStreamChannelMasks, kDefaultChannelFormats);
    for (int v = 0; v < kVertices; ++v)
    {
        uint64_t stride = 0;
        // Vertices fill rows of 400: vertex 401 lands at (1, 1, 0).
        const float p[3] = {float(v % 400), float(v / 400), 0.0f};
        std::memcpy(const_cast<uint8_t*>(VertexData::ChannelAddress(vd, kShaderChannelVertex, v, stride)), p, sizeof(p));
        // The casts wrap at 256, which varies the colours: vertex 300 gets red 44 and green 132.
        const uint8_t c[4] = {uint8_t(v), uint8_t(v * 3), 200, 255};
        std::memcpy(const_cast<uint8_t*>(VertexData::ChannelAddress(vd, kShaderChannelColor, v, stride)), c, sizeof(c));
        const float uv[2] = {float(v & 1), float((v >> 1) & 1)};
        std::memcpy(const_cast<uint8_t*>(VertexData::ChannelAddress(vd, kShaderChannelTexCoord0, v, stride)), uv, sizeof(uv));
    }
    SharedMeshData::ResizeIndices(*mesh, kIndices);
    uint16_t* indices = reinterpret_cast<uint16_t*>(mesh->m_IndexBuffer.data());
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    // Each quad uses its own four vertices: quad 1 gets 4, 5, 6, 6, 7, 4.
    for (int q = 0; q < kQuads; ++q)
        for (int k = 0; k < 6; ++k)
            indices[q * 6 + k] = uint16_t((q * 4 + quad[k]) & 0xFFFF);
    return mesh;
}

// Clamps to 0..1 and rounds to the nearest byte. A NaN fails the first comparison and becomes 0.
inline uint8_t ToByte(float v)
{
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint8_t(v * 255.0f + 0.5f);
}

void BM_CanvasVertexWriterVsPlainLoop(benchmark::State& state)
{
    SharedMeshData* mesh = MakeMesh();
    Matrix4x4f matrix;
    matrix.m_Data[0] = 2.0f;
    matrix.m_Data[5] = 2.0f;
    matrix.m_Data[12] = 10.0f;
    matrix.m_Data[13] = -5.0f;
    std::vector<UI::CanvasDrawRecord> records(kQuads);
    for (int q = 0; q < kQuads; ++q)
    {
        UI::CanvasDrawRecord& r = records[size_t(q)];
        r.meshData.Reset(mesh);
        r.firstVertex = q * 4;
        r.vertexCount = 4;
        // This offset is in bytes: six 16-bit indices take 12 bytes per quad.
        r.firstIndexByte = q * 12;
        r.indexCount = 6;
        r.matrix = matrix;
        r.color = ColorRGBAf(0.9f, 0.8f, 0.7f, 0.6f);
        // Rounds down to a multiple of 65,532, which is 16,383 whole quads, so no quad is split
        // and rebased indices fit 16 bits. With 40,000 vertices the result is 0 for every record.
        r.subBatchFirstVertex = (q * 4) / 65532 * 65532;
        r.valid = 1;
    }
    // Sized exactly for the whole output: 960,000 bytes of vertices and 60,000 indices. Both sides
    // write into these same buffers.
    std::vector<uint8_t> vertices(size_t(kVertices) * kStride);
    std::vector<uint16_t> indices(kIndices);
    UI::CanvasVertexOutput output;
    output.vertices = vertices.data();
    output.vertexBytes = vertices.size();
    output.indices = indices.data();
    output.indexBytes = indices.size() * 2;

    const VertexData& vd = mesh->GetVertexData();
    uint64_t stride = 0;
    const uint8_t* positions = VertexData::ChannelAddress(vd, kShaderChannelVertex, 0, stride);
    // Kept apart because the next two calls write to stride again.
    const uint64_t meshStride = stride;
    const uint8_t* colors = VertexData::ChannelAddress(vd, kShaderChannelColor, 0, stride);
    const uint8_t* uvs = VertexData::ChannelAddress(vd, kShaderChannelTexCoord0, 0, stride);
    const uint16_t* sourceIndices = reinterpret_cast<const uint16_t*>(mesh->m_IndexBuffer.data());

    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                UI::WriteCanvasGeometry(records.data(), records.size(), output);
                benchmark::DoNotOptimize(vertices.data());
            },
            [&] {
                const float* m = matrix.m_Data;
                uint8_t* out = vertices.data();
                for (int q = 0; q < kQuads; ++q)
                {
                    const UI::CanvasDrawRecord& r = records[size_t(q)];
                    // The output pointer carries on from one quad to the next, so vertices are
                    // packed in record order.
                    for (int n = 0; n < 4; ++n, out += kStride)
                    {
                        const int v = r.firstVertex + n;
                        float p[3];
                        std::memcpy(p, positions + meshStride * v, sizeof(p));
                        const float world[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
                                                m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                                                m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
                        std::memcpy(out, world, 12);
                        const uint8_t* c = colors + meshStride * v;
                        // The byte is scaled to 0..1, tinted and scaled back: blue 200 times 0.7
                        // gives 140, and alpha 255 times 0.6 gives 153.
                        out[12] = ToByte(c[0] / 255.0f * r.color.r);
                        out[13] = ToByte(c[1] / 255.0f * r.color.g);
                        out[14] = ToByte(c[2] / 255.0f * r.color.b);
                        out[15] = ToByte(c[3] / 255.0f * r.color.a);
                        std::memcpy(out + 16, uvs + meshStride * v, 8);
                    }
                    // Subtracting firstVertex leaves the corner number 0 to 3. Adding q * 4 gives
                    // its place in the output, and the last term makes it relative to the
                    // sub-batch. For quad 2, source index 10 becomes 10 - 8 + 8 - 0 = 10.
                    for (int k = 0; k < 6; ++k)
                        indices[size_t(q) * 6 + size_t(k)] =
                            uint16_t(sourceIndices[q * 6 + k] - r.firstVertex + q * 4 - r.subBatchFirstVertex);
                }
                benchmark::DoNotOptimize(vertices.data());
            });
    }
    sides.Report(state);
    // The records refer to the mesh, so they are dropped before it is released.
    records.clear();
    mesh->Release();
}
} // namespace

BENCHMARK(BM_CanvasVertexWriterVsPlainLoop);
TOLVA_BENCHMARK_MAIN()
