// Control IDs of one GUI call with 200 controls whose hints match the stored list: the GUI
// state's GetControlID against a linear search of the same hints in a std::vector, run side
// by side. "ratio" is the GUI state's time over the vector's; the goal is at most 1.5.
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "imgui/state/GUIState.h"
#include "objects/application/ApplicationStartup.h"

namespace
{
constexpr int kControls = 200;
constexpr int kCallsPerRound = 200;

int32_t HintOf(int i) { return 1000 + (i * 7919) % 97; }

struct Baseline
{
    std::vector<std::pair<int32_t, int32_t>> entries;
    size_t position = 0;

    int32_t Next(int32_t hint)
    {
        for (size_t i = position; i < entries.size(); ++i)
            if (entries[i].first == hint)
            {
                position = i + 1;
                return entries[i].second;
            }
        return -1;
    }
};

void RunGUICall(GUIState& state, ControlIDList& list, int64_t& sum)
{
    BeginOnGUI(state, list);
    for (int i = 0; i < kControls; ++i)
        sum += GetControlID(HintOf(i), 2);
    EndOnGUI(state);
}

void RunBaseline(Baseline& baseline, int64_t& sum)
{
    baseline.position = 0;
    for (int i = 0; i < kControls; ++i)
        sum += baseline.Next(HintOf(i));
}

void BM_ControlIDsOverVectorSearch(benchmark::State& benchmarkState)
{
    CreateGUIStates();
    GUIState& state = *GetGUIState(0);
    state.currentEvent->type = 7;
    ControlIDList list;
    int64_t sum = 0;
    RunGUICall(state, list, sum);
    Baseline baseline;
    for (const ControlIDEntry& entry : list.entries)
        baseline.entries.emplace_back(entry.hint, entry.id);

    bench::SideBySide sides;
    for (auto _ : benchmarkState)
        sides.Round(
            [&] {
                for (int n = 0; n < kCallsPerRound; ++n)
                    RunGUICall(state, list, sum);
            },
            [&] {
                for (int n = 0; n < kCallsPerRound; ++n)
                    RunBaseline(baseline, sum);
            });
    benchmark::DoNotOptimize(sum);
    sides.Report(benchmarkState);
    DestroyGUIStates();
}
} // namespace

BENCHMARK(BM_ControlIDsOverVectorSearch);

TOLVA_BENCHMARK_MAIN()
