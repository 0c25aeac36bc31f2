// Sampling a 64-curve streamed clip forward at 1/30 s per call through SampleClip and its
// cache, against evaluating the same cubic segments from pre-decoded std::vector keys with a
// binary search per curve. The "ratio" counter is SampleClip's time over the baseline's (goal:
// at most 1).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "BenchSupport.h"
#include "animation/controller/BlobArray.h"
#include "animation/runtime/ClipSampling.h"

namespace
{
using namespace kinetor;
using namespace kinetor::animation;
// Has to stay a multiple of 4: Encode writes kCurves / 4 as the key count of every frame, and its
// inner loop emits that many keys only when the four groups are equal in size (64 / 4 = 16).
constexpr uint32_t kCurves = 64;
constexpr int kKeys = 120;    // per curve, over 4 s
constexpr int kSteps = 120;   // one pass through the clip
constexpr int kPasses = 20;   // per round
constexpr float kStep = 1.0f / 30.0f;

// One cubic segment, valid from time until the curve's next key. c runs from the cubic coefficient
// down to the constant one, so c[3] is the curve's value at the key's own time.
struct Key
{
    float time;
    float c[4];
};

// Copies the float's bit pattern; memcpy does this without breaking the aliasing rules, as a
// pointer cast would.
uint32_t Bits(float value)
{
    uint32_t word;
    memcpy(&word, &value, 4);
    return word;
}

// Curve c is keyed at (k + (c % 4) / 4) / 30: four frames per interval, 16 keys each.
std::vector<std::vector<Key>> MakeKeys()
{
    std::vector<std::vector<Key>> keys(kCurves);
    for (uint32_t c = 0; c < kCurves; ++c)
    {
        for (int k = 0; k < kKeys; ++k)
        {
            // Curve 5 at k = 2 gets (2 + 0.25) / 30 = 0.075 s. Curves with equal c % 4 get exactly
            // equal times, which Encode relies on when it gives a whole group one frame.
            const float t = (float(k) + float(c % 4) / 4.0f) * kStep;
            keys[c].push_back({t, {0.01f * float(c), -0.2f, 1.0f, std::sin(t + float(c))}});
        }
    }
    return keys;
}

// Flattens the keys into frames of a time, a key count and then five words per key (curve index,
// four coefficients). A frame takes 2 + 16 * 5 = 82 words, so 480 frames and the closing one make
// 39,362. With k outside and group inside, frame times ascend: k, k + 0.25, k + 0.5, k + 0.75,
// each over 30.
std::vector<uint32_t> Encode(const std::vector<std::vector<Key>>& keys)
{
    std::vector<uint32_t> words;
    for (int k = 0; k < kKeys; ++k)
    {
        for (uint32_t group = 0; group < 4; ++group)
        {
            words.push_back(Bits(keys[group][size_t(k)].time));
            words.push_back(kCurves / 4);
            for (uint32_t c = group; c < kCurves; c += 4)
            {
                const Key& key = keys[c][size_t(k)];
                words.push_back(c);
                for (float v : key.c)
                    words.push_back(Bits(v));
            }
        }
    }
    // A closing frame without keys, at a time that no finite sample time reaches.
    words.push_back(Bits(std::numeric_limits<float>::infinity()));
    words.push_back(0);
    return words;
}

void BaselineSample(const std::vector<std::vector<Key>>& keys, float t, float* out)
{
    for (uint32_t c = 0; c < kCurves; ++c)
    {
        const std::vector<Key>& curve = keys[c];
        auto it = std::upper_bound(curve.begin(), curve.end(), t, [](float time, const Key& key) { return time < key.time; });
        // No key at or before t, so there is no it - 1 to read. At t = 0 this holds for the 48
        // curves whose first key comes later, such as curve 1 at 1/120 s.
        if (it == curve.begin())
        {
            out[c] = 0;
            continue;
        }
        const Key& key = *(it - 1);
        const float d = t - key.time;
        // Horner form of the cubic, in seconds since the key rather than since the clip's start.
        out[c] = ((key.c[0] * d + key.c[1]) * d + key.c[2]) * d + key.c[3];
    }
}

void BM_StreamedSampleClipVsBinarySearch(benchmark::State& state)
{
    const std::vector<std::vector<Key>> keys = MakeKeys();
    std::vector<uint32_t> words = Encode(keys);
    memory::KinetorAllocator allocator(kMemDefault);
    Clip clip;
    clip.m_StreamedClip.data.Set(words.data());
    clip.m_StreamedClip.dataSize = uint32_t(words.size());
    clip.m_StreamedClip.curveCount = kCurves;
    ClipSamplingCache* cache = CreateClipSamplingCache(clip, kCurves, allocator, "Bench");
    ClipSampleBuffer* buffer = CreateClipSampleBuffer(clip, allocator);
    std::vector<float> baseline(kCurves);
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                for (int pass = 0; pass < kPasses; ++pass)
                    for (int step = 0; step < kSteps; ++step)
                    {
                        // Every pass but the very first returns from 119/30 s to 0, so the one
                        // cache meets a step back as well as the 119 steps forward.
                        SampleClip(clip, float(step) * kStep, *cache, *buffer);
                        benchmark::DoNotOptimize(buffer->m_Values);
                    }
            },
            [&] {
                for (int pass = 0; pass < kPasses; ++pass)
                    for (int step = 0; step < kSteps; ++step)
                    {
                        BaselineSample(keys, float(step) * kStep, baseline.data());
                        benchmark::DoNotOptimize(baseline.data());
                    }
            });
    }
    sides.Report(state);
    float worst = 0;
    // Both sides finished on step 119, so the two buffers hold the same instant and can be
    // compared curve by curve.
    for (uint32_t c = 0; c < kCurves; ++c)
        worst = std::fmax(worst, std::fabs(buffer->m_Values[c] - baseline[c]));
    state.counters["max_difference"] = double(worst);
    state.SetItemsProcessed(state.iterations() * kPasses * kSteps * kCurves);
    DestroyClipSamplingCache(cache, allocator);
    DestroyClipSampleBuffer(buffer, allocator);
}
} // namespace

BENCHMARK(BM_StreamedSampleClipVsBinarySearch);

TOLVA_BENCHMARK_MAIN()
