// The player's frame cost on the bundled sample, headless over the null graphics device with
// a fixed frame time (-fixed-frame-time 0.02), against the same frame steps on a scene with no
// objects: both run as the player program for 10,000 frames, and each run's summary gives the
// mean and 99th-percentile main-thread time per frame. Reported: the sample's mean per frame
// ("sample_us"), the empty loop's ("empty_us") and their ratio, and both 99th percentiles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramRuns.h"
#include "support/SampleDescription.h"

namespace
{
using bench::ReadWholeFile;
using bench::RunProgram;
constexpr const char* kFrames = "10000";

struct FrameCost
{
    double meanMs = -1;
    double percentile99Ms = -1;
};

// The summary line's ", CPU per frame: mean <m> ms, 99th percentile <p> ms".
FrameCost RunPlayer(const std::string& data, const std::string& folder)
{
    const std::string errors = folder + "/player.err";
    FrameCost cost;
    if (RunProgram({TOLVA_PLAYER, "-data", data, "-batchmode", "-null-gfx-device", "-fixed-frame-time", "0.02", "-frames", kFrames}, errors) != 0)
        return cost;
    const std::string log = ReadWholeFile(errors);
    const size_t at = log.find("CPU per frame: mean ");
    if (at == std::string::npos || std::sscanf(log.c_str() + at, "CPU per frame: mean %lf ms, 99th percentile %lf ms", &cost.meanMs,
                                               &cost.percentile99Ms) != 2)
        cost = FrameCost();
    return cost;
}

// The sample's description with every scene object taken out, built next to the sample.
std::string BuildEmptyScene(const std::string& folder)
{
    std::string description = ReadSampleDescription();
    const size_t objects = description.find("\"objects\": [");
    const size_t end = description.find("\n      ]", objects);
    if (objects == std::string::npos || end == std::string::npos)
        return std::string();
    description.replace(objects, end + 8 - objects, "\"objects\": []");
    const std::string path = folder + "/empty.json";
    std::ofstream(path, std::ios::binary) << description;
    const std::string data = folder + "/empty/Data";
    if (RunProgram({TOLVA_DATABUILD, "--metadata-tool", TOLVA_METADATA_TOOL, path, data}, folder + "/build.err") != 0)
        return std::string();
    return data;
}

void BM_SampleFramesAgainstEmptyFrames(benchmark::State& state)
{
    char pattern[] = "/tmp/tolva-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    const std::string empty = BuildEmptyScene(folder);
    if (empty.empty())
    {
        state.SkipWithError("the empty scene could not be built");
        std::filesystem::remove_all(folder);
        return;
    }
    double sample = 0, baseline = 0, sample99 = 0, baseline99 = 0;
    long rounds = 0;
    for (auto _ : state)
    {
        // Alternate which side runs first.
        FrameCost a, b;
        if (rounds % 2 == 0)
        {
            a = RunPlayer(TOLVA_SAMPLE_DATA_DIR, folder);
            b = RunPlayer(empty, folder);
        }
        else
        {
            b = RunPlayer(empty, folder);
            a = RunPlayer(TOLVA_SAMPLE_DATA_DIR, folder);
        }
        if (a.meanMs < 0 || b.meanMs < 0)
        {
            state.SkipWithError("a player run failed");
            break;
        }
        sample += a.meanMs;
        baseline += b.meanMs;
        sample99 += a.percentile99Ms;
        baseline99 += b.percentile99Ms;
        ++rounds;
    }
    if (rounds > 0)
    {
        state.counters["ratio"] = baseline > 0 ? sample / baseline : 0;
        state.counters["sample_us"] = sample * 1000.0 / double(rounds);
        state.counters["empty_us"] = baseline * 1000.0 / double(rounds);
        state.counters["sample_p99_us"] = sample99 * 1000.0 / double(rounds);
        state.counters["empty_p99_us"] = baseline99 * 1000.0 / double(rounds);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SampleFramesAgainstEmptyFrames)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
