// The row-2 vertex transform kernel (positions, normals, 8 further bytes, tangents) against a
// plain scalar loop doing the same on the same 10,000 vertices. "ratio" is the kernel's time
// over the scalar loop's.
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/VertexTransformKernels.h"

namespace
{
// Runs an indexed vertex kernel and a hand-written loop over one shared set of interleaved
// vertices. GetMesh builds the random source and the matrix on first use, and all three benchmarks
// reuse them. Both sides only read the source and overwrite the same destination, so they can
// alternate in any order.
constexpr int kVertices = 10000;
// Source: position, normal, UV, tangent.
constexpr size_t kStride = 48;
constexpr size_t kDestination = 48;

struct Mesh
{
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    Matrix4x4f matrix;

    Mesh() : source(kStride * kVertices), destination(kDestination * kVertices)
    {
        // The fixed seed gives the same vertices on every run.
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (int v = 0; v < kVertices; ++v)
        {
            float floats[12];
            for (float& f : floats)
                f = value(rng);
            // The tangent's fourth component is a sign, not a random value: -1 for every third
            // vertex, otherwise 1.
            floats[11] = v % 3 == 0 ? -1.0f : 1.0f;
            std::memcpy(&source[size_t(v) * kStride], floats, sizeof(floats));
        }
        matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(1.5f, 1.5f, 1.5f));
    }
};

Mesh& GetMesh()
{
    static Mesh mesh;
    return mesh;
}

void RunKernel(Mesh& m)
{
    const uint8_t* s = m.source.data();
    // The byte offsets follow the source layout: position at 0, normal at 12, the 8 further bytes
    // at 24, tangent at 32.
    TransformVertexKernels[2][2](s, s + kStride * kVertices, s + 24, m.matrix, m.destination.data(), kStride, s + 32);
}

// The same transform, one component at a time.
void RunScalar(Mesh& m)
{
    // Column by column: a[12] to a[14] hold the translation.
    const float* a = m.matrix.m_Data;
    for (int v = 0; v < kVertices; ++v)
    {
        float in[12];
        std::memcpy(in, &m.source[size_t(v) * kStride], sizeof(in));
        float out[12];
        for (int r = 0; r < 3; ++r)
        {
            // Only the position gets the translation: a position of (0, 0, 0) becomes (1, 2, 3),
            // while normals and tangents are just rotated and scaled, without normalising.
            out[r] = a[12 + r] + a[r] * in[0] + a[4 + r] * in[1] + a[8 + r] * in[2];
            out[3 + r] = a[r] * in[3] + a[4 + r] * in[4] + a[8 + r] * in[5];
            out[8 + r] = a[r] * in[8] + a[4 + r] * in[9] + a[8 + r] * in[10];
        }
        // The UV and the tangent's sign pass through unchanged.
        out[6] = in[6];
        out[7] = in[7];
        out[11] = in[11];
        std::memcpy(&m.destination[size_t(v) * kDestination], out, sizeof(out));
    }
}

void BM_ScalarBaseline(benchmark::State& state)
{
    Mesh& m = GetMesh();
    for (auto _ : state)
    {
        RunScalar(m);
        benchmark::ClobberMemory();
    }
}

void BM_Row2Kernel(benchmark::State& state)
{
    Mesh& m = GetMesh();
    for (auto _ : state)
    {
        RunKernel(m);
        benchmark::ClobberMemory();
    }
}

void BM_Row2KernelOverScalar(benchmark::State& state)
{
    Mesh& m = GetMesh();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { RunKernel(m); benchmark::ClobberMemory(); }, [&] { RunScalar(m); benchmark::ClobberMemory(); });
    // The two benchmarks above give each side's own time; this one reports the ratio.
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_ScalarBaseline);
BENCHMARK(BM_Row2Kernel);
BENCHMARK(BM_Row2KernelOverScalar);

TOLVA_BENCHMARK_MAIN()
