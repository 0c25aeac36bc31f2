// Converting 100,000 normals from Float x 3 to Float16 x 3 with CopyConvertChannelData,
// against memcpy of the source bytes in the same run. "ratio" is the conversion's time over
// memcpy's: how many times the cost of just moving the bytes the conversion takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/vertexdata/VertexData.h"

namespace
{
constexpr uint32_t kVertices = 100000;

void BM_CopyConvertNormalsToHalf(benchmark::State& state)
{
    ChannelFormatPair halfPairs[kShaderChannelCount];
    std::memcpy(halfPairs, kDefaultChannelFormats, sizeof(halfPairs));
    halfPairs[kShaderChannelNormal] = {kVertexFormatFloat16, 3};
    VertexData source;
    source.Reshape(kVertices, kShaderChannelMaskNormal, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    VertexData destination;
    destination.Reshape(kVertices, kShaderChannelMaskNormal, 0, kSingleStreamChannelMasks, halfPairs);
    float* normals = reinterpret_cast<float*>(source.GetDataPtr());
    for (uint32_t i = 0; i < kVertices * 3; ++i)
        normals[i] = float(int(i % 2001) - 1000) / 1000.0f;
    std::vector<uint8_t> copy(size_t(source.GetDataSize()));
    double convertSeconds = 0, copySeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        CopyConvertChannels(kVertices, kShaderChannelMaskNormal, source, destination);
        benchmark::ClobberMemory();
        auto middle = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), source.GetDataPtr(), copy.size());
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        convertSeconds += std::chrono::duration<double>(middle - start).count();
        copySeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["convert_ns_per_vertex"] = convertSeconds * 1e9 / (double(state.iterations()) * kVertices);
    state.counters["memcpy_ns_per_vertex"] = copySeconds * 1e9 / (double(state.iterations()) * kVertices);
    state.counters["ratio"] = convertSeconds / copySeconds;
}
BENCHMARK(BM_CopyConvertNormalsToHalf)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
