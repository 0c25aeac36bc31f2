// Looking up registered shader property names: FastPropertyName::Init (the registry's ordered
// map under its reader-writer spin lock) against a std::unordered_map<std::string, int>
// guarded by a std::shared_mutex, both holding the same 1,000 names and asked for the same
// names in the same order. "ratio" is Init's time over the baseline's in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/shaderprops/FastPropertyName.h"

namespace
{
// Names() builds one shared set of names, a lookup order and the baseline map on first use. Every
// iteration then walks that order twice, first through FastPropertyName::Init and then through
// BaselineLookup, adding up each pass's time separately for the counters.
constexpr int kNames = 1000;
constexpr int kLookupsPerRound = 100000;

struct NameSetup
{
    std::vector<std::string> names;
    std::vector<int> order;
    std::unordered_map<std::string, int> baseline;
    std::shared_mutex baselineLock;
};

NameSetup& Names()
{
    // Built once and kept until the process exits, so repeated benchmark calls reuse the same
    // registry entries and map.
    static NameSetup* setup = [] {
        InitializePropertyNameRegistry();
        NameSetup* s = new NameSetup();
        for (int i = 0; i < kNames; ++i)
        {
            // 7919 shares no factor with 1000, so this visits every number from 0 to 999 once in
            // scattered order (0, 919, 838, ...) and all names are distinct.
            s->names.push_back("_BenchProperty" + std::to_string(i * 7919 % kNames));
            s->baseline.emplace(s->names.back(), GetPropertyID(s->names.back().c_str()));
        }
        // The unsigned product wraps at 32 bits, giving a repeatable scattered order: indices 0,
        // 761, 226 and so on.
        for (int i = 0; i < kLookupsPerRound; ++i)
            s->order.push_back(int((uint32_t(i) * 2654435761u) % kNames));
        return s;
    }();
    return *setup;
}

// The map's key type makes find build a temporary std::string on each call, so that cost counts
// towards the baseline. An unknown name gives -1.
int BaselineLookup(NameSetup& setup, const char* name)
{
    std::shared_lock<std::shared_mutex> lock(setup.baselineLock);
    std::unordered_map<std::string, int>::const_iterator it = setup.baseline.find(name);
    return it != setup.baseline.end() ? it->second : -1;
}

void BM_PropertyNameInit(benchmark::State& state)
{
    NameSetup& setup = Names();
    double initSeconds = 0, baselineSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i : setup.order)
        {
            FastPropertyName name;
            name.Init(setup.names[size_t(i)].c_str());
            benchmark::DoNotOptimize(name.index);
        }
        auto middle = std::chrono::steady_clock::now();
        for (int i : setup.order)
        {
            int id = BaselineLookup(setup, setup.names[size_t(i)].c_str());
            benchmark::DoNotOptimize(id);
        }
        auto end = std::chrono::steady_clock::now();
        initSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
    }
    // For example, 0.005 s in one iteration of 100,000 lookups is 50 ns per lookup.
    const double lookups = double(state.iterations()) * kLookupsPerRound;
    state.counters["init_ns_per_lookup"] = initSeconds * 1e9 / lookups;
    state.counters["baseline_ns_per_lookup"] = baselineSeconds * 1e9 / lookups;
    state.counters["ratio"] = initSeconds / baselineSeconds;
}
BENCHMARK(BM_PropertyNameInit)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
