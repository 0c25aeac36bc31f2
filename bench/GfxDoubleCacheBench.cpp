// Lock-free lookups of the graphics double cache against the same lookups in a
// std::unordered_map guarded by a std::shared_mutex (readers take the shared lock), with one
// and with four reader threads, in interleaved rounds. "ratio" is the cache's time over the
// guarded map's and "speedup" its inverse. Every reader adds up what it looked up into a
// result the benchmark keeps, so no lookup can be dropped.
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "gfx/caches/GfxDoubleCache.h"
#include "gfx/device/GfxDeviceTypes.h"

namespace
{
constexpr int kEntries = 4096;
constexpr int kLookupsPerReader = 200000;

typedef GfxDoubleCache<TextureID, intptr_t> TextureMap;

TextureMap& Cache()
{
    static TextureMap* cache = [] {
        TextureMap* map = new TextureMap();
        for (int i = 1; i <= kEntries; ++i)
            map->Set(TextureID(i), i * 3);
        return map;
    }();
    return *cache;
}

struct GuardedMap
{
    std::shared_mutex mutex;
    std::unordered_map<int32_t, intptr_t> map;
};

GuardedMap& Baseline()
{
    static GuardedMap* guarded = [] {
        GuardedMap* g = new GuardedMap();
        for (int i = 1; i <= kEntries; ++i)
            g->map[i] = i * 3;
        return g;
    }();
    return *guarded;
}

template<class Lookup>
void RunReaders(int readers, Lookup lookup)
{
    std::vector<std::thread> threads;
    std::vector<intptr_t> sums(readers, 0);
    for (int r = 0; r < readers; ++r)
    {
        threads.emplace_back([&, r] {
            uint32_t state = 2654435761u * uint32_t(r + 1);
            intptr_t sum = 0;
            for (int i = 0; i < kLookupsPerReader; ++i)
            {
                state = state * 1664525u + 1013904223u;
                sum += lookup(int32_t(1 + (state >> 8) % kEntries));
            }
            sums[r] = sum;
        });
    }
    for (std::thread& t : threads)
        t.join();
    benchmark::DoNotOptimize(sums.data());
}

void BM_GfxDoubleCacheGet(benchmark::State& state)
{
    const int readers = int(state.range(0));
    TextureMap& cache = Cache();
    GuardedMap& baseline = Baseline();
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round([&] { RunReaders(readers, [&](int32_t key) { return cache.Get(TextureID(key), 0); }); },
                    [&] {
                        RunReaders(readers, [&](int32_t key) {
                            std::shared_lock<std::shared_mutex> lock(baseline.mutex);
                            auto it = baseline.map.find(key);
                            return it != baseline.map.end() ? it->second : intptr_t(0);
                        });
                    });
    }
    const double lookups = double(state.iterations()) * readers * kLookupsPerReader;
    state.counters["cache_ns_per_lookup"] = sides.EngineSeconds() * 1e9 / lookups * readers;
    state.counters["shared_mutex_ns_per_lookup"] = sides.BaselineSeconds() * 1e9 / lookups * readers;
    sides.Report(state);
    state.counters["speedup"] = sides.Ratio() > 0 ? 1.0 / sides.Ratio() : 0.0;
}
BENCHMARK(BM_GfxDoubleCacheGet)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

TOLVA_BENCHMARK_MAIN()
