// Mixing 64 stereo voices into one 1024-frame block, against a plain float multiply-add loop
// over the same samples, in the same run. "ratio" is mix time over loop time: at unit pitch
// (goal: at most 1.5) and at pitch 1.37, where every voice is resampled (goal: at most 3).
#include <cmath>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace
{
// These three constants size both sides of the benchmark, so the engine and the loop handle the
// same 64 × 1024 stereo frames a round.
constexpr int kVoices = 64;
constexpr unsigned int kBlock = 1024;
constexpr int kRate = 48000;

struct MixWorld
{
    explicit MixWorld(float pitch)
    {
        sound::System_Create(&system);
        system->setOutput(sound::kOutputNoSound);
        system->setSoftwareFormat(kRate, sound::kFormatPCMFloat, 2, 8, 1);
        system->setSoftwareChannels(kVoices);
        system->setDSPBufferSize(kBlock, 4);
        system->init(kVoices * 2, sound::kInitMixBlocks, nullptr);
        samples.resize(kVoices);
        for (int v = 0; v < kVoices; ++v)
        {
            samples[v].resize(size_t(kRate) * 2);
            // The amplitude is small enough for the voices to add up without passing full scale:
            // 64 × 0.01 × gain 0.5 is at most 0.32.
            for (size_t i = 0; i < samples[v].size(); ++i)
                samples[v][i] = 0.01f * std::sin(float(i) * 0.001f * float(v + 1));
            sound::CreateSoundExInfo info{};
            info.cbsize = sizeof(info);
            // The data is raw and carries no header, so the format must be spelled out here. The
            // length is in bytes: 96,000 floats × 4 = 384,000.
            info.length = static_cast<unsigned int>(samples[v].size() * sizeof(float));
            info.numchannels = 2;
            info.defaultfrequency = kRate;
            info.format = sound::kFormatPCMFloat;
            sound::Sound* clip = nullptr;
            system->createSound(reinterpret_cast<const char*>(samples[v].data()),
                                sound::kOpenMemory | sound::kOpenRaw | sound::kCreateSample | sound::kLoopNormal, &info,
                                &clip);
            sound::Channel* channel = nullptr;
            // Each voice starts paused, so its volume and frequency are in place before it is let
            // go. Looping matters too, since one second of data lasts only about 46 blocks.
            system->playSound(sound::kChannelFree, clip, true, &channel);
            channel->setVolume(0.5f);
            channel->setFrequency(kRate * pitch);
            channel->setPaused(false);
        }
        system->update();
        out.resize(kBlock * 2);
    }
    // The body runs before the members are destroyed, so the sample data is still alive while the
    // system is released.
    ~MixWorld() { system->release(); }

    void MixOneBlock() { system->MixBlocks(1, out.data()); }

    // The baseline: every voice's next block of samples times its gain, added into the block.
    void MultiplyAdd()
    {
        // The block is cleared first because the loop below accumulates; without this the sums
        // would grow from round to round.
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kVoices; ++v)
        {
            const float* in = samples[v].data() + position;
            for (unsigned int i = 0; i < kBlock * 2; ++i)
                out[i] += in[i] * 0.5f;
        }
        // Position counts floats, not frames. The modulus is 96,000 - 2,048 = 93,952, so a full
        // block always fits after it: 92,160 + 2,048 = 94,208 wraps to 256. Both numbers are even,
        // so it stays on a left sample.
        position = (position + kBlock * 2) % (samples[0].size() - kBlock * 2);
        benchmark::DoNotOptimize(out.data());
    }

    sound::System* system = nullptr;
    std::vector<std::vector<float>> samples;
    std::vector<float> out;
    size_t position = 0;
};

void MixAgainstLoop(benchmark::State& state, float pitch)
{
    // Building the voices happens before the timed loop, and both sides then share this one world
    // and its output block.
    MixWorld world(pitch);
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { world.MixOneBlock(); }, [&] { world.MultiplyAdd(); });
    sides.Report(state);
}

void BM_Mix64VoicesUnitPitchVsMultiplyAdd(benchmark::State& state)
{
    MixAgainstLoop(state, 1.0f);
}

void BM_Mix64VoicesResampledVsMultiplyAdd(benchmark::State& state)
{
    MixAgainstLoop(state, 1.37f);
}
} // namespace

BENCHMARK(BM_Mix64VoicesUnitPitchVsMultiplyAdd);
BENCHMARK(BM_Mix64VoicesResampledVsMultiplyAdd);

int main(int argc, char** argv)
{
    std::thread other([] {});
    other.join();
    return bench::RunBenchmarks(argc, argv);
}
