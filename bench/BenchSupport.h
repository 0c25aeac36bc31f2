#pragma once
// What the benchmark programs share: the engine's console output goes to standard error, so
// the report on standard output (JSON with --benchmark_format=json) stays parseable, and an
// engine path is timed against its baseline in interleaved rounds of the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"

namespace bench
{
// Seconds of each side over rounds that alternate which side runs first, so neither side
// always starts from the caches the other one has just filled or emptied.
class SideBySide
{
public:
    template<class Engine, class Baseline>
    void Round(Engine&& engine, Baseline&& baseline)
    {
        Round(engine, baseline, [] {}, [] {});
    }

    // The same, with an untimed step before each side (making its input, or putting away
    // what the previous side made).
    template<class Engine, class Baseline, class BeforeEngine, class BeforeBaseline>
    void Round(Engine&& engine, Baseline&& baseline, BeforeEngine&& beforeEngine, BeforeBaseline&& beforeBaseline)
    {
        const bool engineFirst = (m_Rounds++ & 1) == 0;
        for (int side = 0; side < 2; ++side)
        {
            if ((side == 0) == engineFirst)
            {
                beforeEngine();
                m_EngineSeconds += Time(engine);
            }
            else
            {
                beforeBaseline();
                m_BaselineSeconds += Time(baseline);
            }
        }
    }

    double EngineSeconds() const { return m_EngineSeconds; }
    double BaselineSeconds() const { return m_BaselineSeconds; }
    // Engine time over baseline time: below 1 means the engine path is faster.
    double Ratio() const { return m_BaselineSeconds > 0.0 ? m_EngineSeconds / m_BaselineSeconds : 0.0; }

    // "ratio", and the average time of each side per round in milliseconds ("engine_ms",
    // "baseline_ms"); the prefix tells several comparisons of one benchmark apart.
    void Report(benchmark::State& state, const std::string& prefix = "") const
    {
        state.counters[prefix + "ratio"] = Ratio();
        if (m_Rounds > 0)
        {
            state.counters[prefix + "engine_ms"] = m_EngineSeconds * 1000.0 / double(m_Rounds);
            state.counters[prefix + "baseline_ms"] = m_BaselineSeconds * 1000.0 / double(m_Rounds);
        }
    }

private:
    template<class F>
    static double Time(F& f)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    double m_EngineSeconds = 0.0;
    double m_BaselineSeconds = 0.0;
    long m_Rounds = 0;
};

// The baseline of the file-reading benchmarks: the whole file read with one std::fread into
// a new buffer of its size, left uninitialised (no side pays for zero-filling). The bytes read.
inline size_t FreadWholeFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    const size_t length = size_t(size > 0 ? size : 0);
    std::unique_ptr<uint8_t[]> data(new uint8_t[length]);
    const size_t read = std::fread(data.get(), 1, length, file);
    std::fclose(file);
    benchmark::DoNotOptimize(data.get());
    return read;
}

// The engine set up for the program's life as the player sets it up: the higher libraries'
// start-up entries (registerLibraries, for example the files library's), then the one-time
// static initialisation (main thread, its memory and temporary allocator, the registered
// entries), so that allocations take the memory manager's normal per-thread paths; then the
// program's own subsystems (start), stopped again (stop) before the static clean-up.
class EngineScope
{
public:
    explicit EngineScope(void (*registerLibraries)() = nullptr, void (*start)() = nullptr, void (*stop)() = nullptr)
        : m_Stop(stop)
    {
        SetConsoleOutputFile(stderr);
        if (registerLibraries != nullptr)
            registerLibraries();
        RuntimeStaticInitialize();
        if (start != nullptr)
            start();
    }
    ~EngineScope()
    {
        if (m_Stop != nullptr)
            m_Stop();
        RuntimeStaticCleanup();
    }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;

private:
    void (*m_Stop)();
};

// Runs the benchmarks the command line selects, with the engine's console on standard error.
inline int RunBenchmarks(int argc, char** argv)
{
    SetConsoleOutputFile(stderr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
} // namespace bench

// main() for a program that needs the core's start-up and, optionally, subsystems of its own
// (function pointers or capture-free lambdas).
#define TOLVA_BENCHMARK_MAIN_WITH(start, stop)           \
    int main(int argc, char** argv)                      \
    {                                                    \
        bench::EngineScope engine(nullptr, start, stop); \
        return bench::RunBenchmarks(argc, argv);         \
    }
#define TOLVA_BENCHMARK_MAIN() TOLVA_BENCHMARK_MAIN_WITH(nullptr, nullptr)
