#include "audio/mixer/AudioMixerUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/mixer/AudioMixerMath.h"

namespace audiomixer
{
namespace
{
// The one-pole coefficient that reaches the fraction a of a step in n frames.
float TimeConstant(float a, float n)
{
    return n > 0.0f ? 1.0f - std::pow(1.0f - a, 1.0f / n) : 1.0f;
}

// A held value: a new maximum is held for holdTime frames, then released per frame. The counter
// stops at -1 (only "0 or less" matters), so hours of silence cannot overflow it.
inline void FollowHold(float value, float& hold, int32_t& counter, int32_t holdTime, float holdRelease)
{
    const bool rising = value > hold;
    const float released = counter <= 0 ? hold * holdRelease + 1e-16f : hold;
    hold = rising ? value : released;
    counter = rising ? holdTime : std::max(counter - 1, -1);
}

// Meters N channels from channel first on, frame by frame, with the meters in registers; the
// level recurrence is rearranged so that only one multiply-add sits on its dependency chain.
template<int N>
void MeterChannels(FaderState& state, const float* output, uint32_t frames, int32_t stride, int32_t first)
{
    const float keep = 1.0f - state.meanSquareCoefficient;
    const float coefficient = state.meanSquareCoefficient;
    const float peakRelease = state.peakRelease;
    const float holdRelease = state.holdRelease;
    const int32_t holdTime = state.holdTime;
    ChannelMeter m[N];
    for (int c = 0; c < N; ++c)
        m[c] = state.channels[first + c];
    const float* y = output + first;
    for (uint32_t frame = 0; frame < frames; ++frame, y += stride)
    {
        for (int c = 0; c < N; ++c)
        {
            const float v = y[c];
            m[c].meanSquare = m[c].meanSquare * keep + (v * v * coefficient + 1e-16f);
            FollowHold(m[c].meanSquare, m[c].meanSquareHold, m[c].meanSquareHoldCounter, holdTime, holdRelease);
            const float p = std::fabs(v);
            const float falling = m[c].peak * peakRelease + 1e-16f;
            m[c].peak = p < m[c].peak ? falling : p;
            FollowHold(m[c].peak, m[c].peakHold, m[c].peakHoldCounter, holdTime, holdRelease);
        }
    }
    for (int c = 0; c < N; ++c)
        state.channels[first + c] = m[c];
}

void CopyThrough(const float* input, float* output, size_t samples)
{
    if (input != output)
        std::memmove(output, input, samples * sizeof(float));
}
} // namespace

void InitFaderState(FaderState& state, float sampleRate)
{
    state.meanSquareCoefficient = TimeConstant(0.99f, 0.3f * sampleRate);
    state.peakRelease = 1.0f - TimeConstant(0.9f, 1.7f * sampleRate);
    state.holdRelease = FastPow2(3.3229959f * (-0.5f / sampleRate));
    state.holdTime = int32_t(2.0f * sampleRate);
}

void FaderProcess(FaderState& state, const float* input, float* output, uint32_t frames, int32_t channels)
{
    const size_t samples = size_t(frames) * size_t(channels > 0 ? channels : 0);
    const int32_t flags = state.flags.load(std::memory_order_relaxed);
    const float target = state.targetGain.load(std::memory_order_relaxed);
    if ((flags & kFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f && frames != 0)
    {
        float gain = state.currentGain;
        const float step = (target - gain) / float(frames);
        for (uint32_t frame = 0; frame < frames; ++frame)
        {
            const size_t base = size_t(frame) * size_t(channels);
            for (int32_t c = 0; c < channels; ++c)
                output[base + size_t(c)] = gain * input[base + size_t(c)];
            gain += step;
        }
        state.currentGain = gain;
    }
    else
    {
        CopyThrough(input, output, samples);
    }

    if ((flags & kFaderKeepMeters) != 0 && frames != 0)
    {
        const int32_t metered = std::min(channels, kMeteredChannels);
        if (metered == 2)
            MeterChannels<2>(state, output, frames, channels, 0);
        else
            for (int32_t c = 0; c < metered; ++c)
                MeterChannels<1>(state, output, frames, channels, c);
        float block[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int32_t c = 0; c < metered; ++c)
        {
            block[0] = std::max(block[0], state.channels[c].peak);
            block[1] = std::max(block[1], state.channels[c].peakHold);
            block[2] = std::max(block[2], state.channels[c].meanSquare);
            block[3] = std::max(block[3], state.channels[c].meanSquareHold);
        }
        for (int i = 0; i < 4; ++i)
            state.blockMeters[i].store(block[i], std::memory_order_relaxed);
    }

    if ((flags & kFaderMeasureMasterLevel) != 0)
    {
        float level = state.masterLevel.load(std::memory_order_relaxed);
        for (uint32_t frame = 0; frame < frames; ++frame)
        {
            const float* y = output + size_t(frame) * size_t(channels);
            float q = 0.0f;
            for (int32_t c = 0; c < channels; ++c)
                q = std::max(q, std::fabs(y[c]));
            level += (q * q - level) * state.meanSquareCoefficient + 1e-16f;
        }
        state.masterLevel.store(level, std::memory_order_relaxed);
        // A resume on the main thread may reset the counter meanwhile; only a positive count
        // is lowered, never below 0, and -1 (suspended) is left alone.
        int32_t counter = state.silenceCounter.load(std::memory_order_relaxed);
        while (counter > 0)
        {
            const int32_t lowered = counter > int32_t(frames) ? counter - int32_t(frames) : 0;
            if (state.silenceCounter.compare_exchange_weak(counter, lowered, std::memory_order_relaxed))
                break;
        }
    }
}

const DuckVolumeParameterInfo kDuckVolumeParameters[kDuckParameterCount] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f},
    {"Sidechain Mix", "%",
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f,
     1.0f, 100.0f, 1.0f},
};

DuckVolumeState::DuckVolumeState()
{
    for (int i = 0; i < kDuckParameterCount; ++i)
        parameters[i].store(kDuckVolumeParameters[i].defaultValue, std::memory_order_relaxed);
}

void DuckVolumeSetParameter(DuckVolumeState& state, int32_t index, float value)
{
    if (index >= 0 && index < kDuckParameterCount)
        state.parameters[index].store(value, std::memory_order_relaxed);
}

void DuckVolumeGetMeters(const DuckVolumeState& state, float meters[2])
{
    meters[0] = 10.0f * std::log10(state.detectorLevel);
    meters[1] = 20.0f * std::log10(state.currentGain);
}

void DuckVolumeProcess(DuckVolumeState& state, const float* input, const float* sideChain, float* output, uint32_t frames,
                       int32_t channels, float sampleRate)
{
    float p[kDuckParameterCount];
    for (int i = 0; i < kDuckParameterCount; ++i)
        p[i] = state.parameters[i].load(std::memory_order_relaxed);
    const float attackFrames = p[kDuckAttackTime] * sampleRate * float(channels);
    const float releaseFrames = p[kDuckReleaseTime] * sampleRate * float(channels);
    const float attack = attackFrames > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / attackFrames) : 1.0f;
    const float release = releaseFrames > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / releaseFrames) : 1.0f;
    const float makeUp = std::pow(10.0f, p[kDuckMakeUpGain] / 20.0f);
    const float thresholdFactor = std::pow(10.0f, -p[kDuckThreshold] / 10.0f);
    const float knee = p[kDuckKnee];
    const float kneeLow = std::pow(10.0f, -knee / 10.0f);
    const float kneeHigh = 1.0f / kneeLow;
    const float e = (1.0f / p[kDuckRatio] - 1.0f) * 0.5f;
    const float kneeFactor = e * 0.025f / (knee > 0.0f ? knee : 1.0f);
    const float mix = p[kDuckSidechainMix];

    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        const size_t base = size_t(frame) * size_t(channels);
        float d = 1e-11f;
        for (int32_t c = 0; c < channels; ++c)
        {
            const float x = input[base + size_t(c)];
            const float s = sideChain != nullptr ? sideChain[base + size_t(c)] : 0.0f;
            const float v = x + (s - x) * mix;
            d = std::max(d, v * v);
        }
        state.detectorLevel += (d - state.detectorLevel) * (d > state.detectorLevel ? attack : release) + 1e-16f;

        if (--state.framesUntilUpdate > 0)
        {
            state.currentGain += state.gainStep;
        }
        else
        {
            const float r = state.detectorLevel * thresholdFactor;
            float target = makeUp;
            if (r >= kneeHigh)
                target = makeUp * std::pow(r, e);
            else if (r >= kneeLow)
            {
                const float v = 10.0f * std::log10(r) + knee;
                target = makeUp * std::pow(10.0f, kneeFactor * v * v);
            }
            state.gainStep = (target - state.currentGain) / 8.0f;
            state.framesUntilUpdate = 8;
            state.currentGain += state.gainStep;
        }
        for (int32_t c = 0; c < channels; ++c)
            output[base + size_t(c)] = state.currentGain * input[base + size_t(c)];
    }
}

void SendProcess(std::atomic<float>& wetLevel, float& levelInUse, const float* input, float* sideChain, float* output,
                 uint32_t frames, int32_t channels)
{
    const size_t samples = size_t(frames) * size_t(channels > 0 ? channels : 0);
    if (samples == 0)
        return;
    float u = levelInUse;
    const float step = (wetLevel.load(std::memory_order_relaxed) - u) / float(samples);
    for (size_t i = 0; i < samples; ++i)
    {
        const float x = input[i];
        output[i] = x;
        if (sideChain != nullptr)
            sideChain[i] += u * x;
        u += step;
    }
    levelInUse = u;
}

void ReceiveProcess(const float* input, const float* sideChain, float* output, uint32_t frames, int32_t channels)
{
    const size_t samples = size_t(frames) * size_t(channels > 0 ? channels : 0);
    for (size_t i = 0; i < samples; ++i)
        output[i] = input[i] + (sideChain != nullptr ? sideChain[i] : 0.0f);
}

void MixerSinkProcess(MixerSinkBuffer& sink, const float* input, float* output, uint32_t frames, int32_t channels)
{
    const size_t samples = size_t(frames) * size_t(channels > 0 ? channels : 0);
    if (sink.samples != nullptr && sink.used < sink.capacity)
    {
        const size_t n = std::min(samples, size_t(sink.capacity - sink.used));
        std::memcpy(sink.samples + sink.used, input, n * sizeof(float));
        sink.used += int32_t(n);
    }
    if (sink.consume)
        std::fill(output, output + samples, 0.0f);
    else
        CopyThrough(input, output, samples);
}
} // namespace audiomixer
