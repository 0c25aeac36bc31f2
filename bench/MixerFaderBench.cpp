// The mixer's fader over 1024 stereo frames, ramping its gain and keeping its meters, against
// a plain gain multiply of the same samples, in the same run. "ratio" is fader time over
// multiply time (goal: at most 3).
#include <cmath>
#include <vector>

#include "BenchSupport.h"
#include "audio/mixer/AudioMixerUnits.h"

namespace
{
constexpr unsigned int kFrames = 1024;

void BM_FaderProcessVsGainMultiply(benchmark::State& state)
{
    std::vector<float> in(kFrames * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.5f * std::sin(float(i) * 0.01f);
    std::vector<float> out(in.size());
    audiomixer::FaderState fader;
    audiomixer::InitFaderState(fader, 48000.0f);
    fader.flags = audiomixer::kFaderApplyGain | audiomixer::kFaderKeepMeters;
    float target = 0.5f;
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                // A new target every block, so every block ramps.
                target = target == 0.5f ? 0.25f : 0.5f;
                fader.targetGain = target;
                audiomixer::FaderProcess(fader, in.data(), out.data(), kFrames, 2);
                benchmark::DoNotOptimize(out.data());
            },
            [&] {
                const float gain = target;
                for (size_t i = 0; i < in.size(); ++i)
                    out[i] = in[i] * gain;
                benchmark::DoNotOptimize(out.data());
            });
    }
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_FaderProcessVsGainMultiply);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
