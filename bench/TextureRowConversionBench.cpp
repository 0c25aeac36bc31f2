// Row conversion of RGBA32 pixels: the direct kernel to ARGB32 against the two-step path to
// BGRA32 (through an ARGB32 row buffer) and against memcpy of the same bytes, in the same
// run. BM_DirectVsTwoStep's "ratio" is direct time over two-step time (below 1: the direct
// kernel is faster, the reason it exists); BM_DirectVsMemcpy's is direct time over memcpy.
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "graphics/image/RowConversion.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kRows = 64;

struct Rows
{
    Rows() : source(size_t(kWidth) * kRows * 4), destination(source.size())
    {
        std::mt19937 random(7);
        for (uint8_t& byte : source)
            byte = uint8_t(random());
    }
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
};

void ConvertAll(Rows& rows, RowConversion& conversion)
{
    for (int32_t y = 0; y < kRows; ++y)
    {
        const size_t offset = size_t(y) * kWidth * 4;
        conversion.ConvertRow(rows.destination.data() + offset, rows.source.data() + offset, kWidth);
    }
    benchmark::DoNotOptimize(rows.destination.data());
}

void CopyAll(Rows& rows)
{
    for (int32_t y = 0; y < kRows; ++y)
    {
        const size_t offset = size_t(y) * kWidth * 4;
        std::memcpy(rows.destination.data() + offset, rows.source.data() + offset, size_t(kWidth) * 4);
    }
    benchmark::DoNotOptimize(rows.destination.data());
}

void BM_RGBA32ToARGB32Direct(benchmark::State& state)
{
    Rows rows;
    RowConversion conversion = GetRowConversion(4, 5);
    for (auto _ : state)
        ConvertAll(rows, conversion);
    state.SetBytesProcessed(state.iterations() * int64_t(rows.source.size()));
}

void BM_RGBA32ToBGRA32TwoStep(benchmark::State& state)
{
    Rows rows;
    RowConversion conversion = GetRowConversion(4, 14);
    for (auto _ : state)
        ConvertAll(rows, conversion);
    state.SetBytesProcessed(state.iterations() * int64_t(rows.source.size()));
}

void BM_Memcpy(benchmark::State& state)
{
    Rows rows;
    for (auto _ : state)
        CopyAll(rows);
    state.SetBytesProcessed(state.iterations() * int64_t(rows.source.size()));
}

void BM_DirectVsTwoStep(benchmark::State& state)
{
    Rows direct, twoStep;
    RowConversion directConversion = GetRowConversion(4, 5);
    RowConversion twoStepConversion = GetRowConversion(4, 14);
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { ConvertAll(direct, directConversion); }, [&] { ConvertAll(twoStep, twoStepConversion); });
    sides.Report(state);
}

void BM_DirectVsMemcpy(benchmark::State& state)
{
    Rows direct, copy;
    RowConversion directConversion = GetRowConversion(4, 5);
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { ConvertAll(direct, directConversion); }, [&] { CopyAll(copy); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_RGBA32ToARGB32Direct);
BENCHMARK(BM_RGBA32ToBGRA32TwoStep);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_DirectVsTwoStep);
BENCHMARK(BM_DirectVsMemcpy);

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
