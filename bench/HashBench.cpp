// Throughput of the engine's CityHash64 and SpookyHash V2 against the library's XXH32 on the
// same inputs. BM_HashesOverXXH32 times the three in interleaved rounds; "city_ratio" and
// "spooky_ratio" are each hash's time over XXH32's. XXH32 is called in the shared library
// (not inlined), and every result goes to DoNotOptimize, so no side can be folded away.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <xxhash.h>

#include "BenchSupport.h"
#include "core/hash/CityHash.h"
#include "core/hash/SpookyHash.h"

namespace
{
const std::vector<uint8_t>& Input(size_t size)
{
    static std::vector<uint8_t> data;
    if (data.size() < size)
    {
        data.resize(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>((i * 131 + 7) & 0xFF);
    }
    return data;
}

void City(const uint8_t* p, size_t size) { benchmark::DoNotOptimize(CityHash64(p, size)); }

void Spooky(const uint8_t* p, size_t size)
{
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(p, size, &h1, &h2);
    benchmark::DoNotOptimize(h1);
    benchmark::DoNotOptimize(h2);
}

void XXH(const uint8_t* p, size_t size) { benchmark::DoNotOptimize(XXH32(p, size, 0)); }

template<void (*Hash)(const uint8_t*, size_t)>
void Single(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* p = Input(size).data();
    for (auto _ : state)
        Hash(p, size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_XXH32Baseline(benchmark::State& state) { Single<&XXH>(state); }
void BM_CityHash64(benchmark::State& state) { Single<&City>(state); }
void BM_SpookyHash128(benchmark::State& state) { Single<&Spooky>(state); }

void BM_HashesOverXXH32(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* p = Input(size).data();
    // Enough hashes per timed side that the clock reads do not count.
    const int repeats = int(std::max<size_t>(1, (size_t(1) << 20) / size));
    const auto run = [&](void (*hash)(const uint8_t*, size_t)) {
        return [=] {
            for (int i = 0; i < repeats; ++i)
                hash(p, size);
        };
    };
    bench::SideBySide city, spooky;
    for (auto _ : state)
    {
        city.Round(run(&City), run(&XXH));
        spooky.Round(run(&Spooky), run(&XXH));
    }
    city.Report(state, "city_");
    spooky.Report(state, "spooky_");
}
} // namespace

BENCHMARK(BM_XXH32Baseline)->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_CityHash64)->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_SpookyHash128)->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_HashesOverXXH32)->Arg(64)->Arg(1024)->Arg(1 << 20);

TOLVA_BENCHMARK_MAIN()
