/*
 * Sample processing for the mixer's units: faders with meters, side-chain ducking, sends, receives
 * and the sink tap. Buffers hold interleaved channels, and each call handles one block, carrying
 * gains, levels and counters over to the next in the state it is given. Sends add into a
 * side-chain buffer that receives and ducks read, so those units hear what was added before they
 * ran. Gains and send levels are ramped rather than switched to avoid clicks, and values shared
 * with other threads go through relaxed atomics.
 */
#include "audio/mixer/AudioMixerUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/mixer/AudioMixerMath.h"

namespace audiomixer
{
namespace
{
// The one-pole coefficient that reaches the fraction a of a step in n frames.
float TimeConstant(float a, float n)
{
    // Each frame leaves (1 - a)^(1/n) of the distance, so n frames leave 1 - a of it. For a = 0.99
    // and n = 14400 the result is about 0.00032. Zero frames give 1, an immediate jump.
    return n > 0.0f ? 1.0f - std::pow(1.0f - a, 1.0f / n) : 1.0f;
}

// A held value: a new maximum is held for holdTime frames, then released per frame. The counter
// stops at -1 (only "0 or less" matters), so hours of silence cannot overflow it.
inline void FollowHold(float value, float& hold, int32_t& counter, int32_t holdTime, float holdRelease)
{
    // With holdTime 3, a new maximum sets the counter to 3; the next three frames keep the hold
    // while it counts 3, 2, 1, and the fourth starts the release. An equal value doesn't restart
    // the hold.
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
    // Works on local copies, which the compiler can keep in registers because writes through other
    // pointers can't alias them. They must be written back after the loop.
    ChannelMeter m[N];
    for (int c = 0; c < N; ++c)
        m[c] = state.channels[first + c];
    const float* y = output + first;
    for (uint32_t frame = 0; frame < frames; ++frame, y += stride)
    {
        for (int c = 0; c < N; ++c)
        {
            const float v = y[c];
            // The same as moving towards v * v by the coefficient. The added 1e-16 keeps a
            // decaying level out of the denormal range, where arithmetic can be very slow.
            m[c].meanSquare = m[c].meanSquare * keep + (v * v * coefficient + 1e-16f);
            FollowHold(m[c].meanSquare, m[c].meanSquareHold, m[c].meanSquareHoldCounter, holdTime, holdRelease);
            const float p = std::fabs(v);
            const float falling = m[c].peak * peakRelease + 1e-16f;
            // A sample at or above the peak replaces it at once; a lower one lets it decay by one
            // step. The decay may therefore land below p, and the next sample corrects it.
            m[c].peak = p < m[c].peak ? falling : p;
            FollowHold(m[c].peak, m[c].peakHold, m[c].peakHoldCounter, holdTime, holdRelease);
        }
    }
    for (int c = 0; c < N; ++c)
        state.channels[first + c] = m[c];
}

#if defined(__SSE2__)
// Stereo meters with both channels' four levels side by side in one register: lanes are the
// mean squares of channels 0 and 1, then their peaks. The two recurrences share one form,
// level = keep ? level * k + b : a, and the holds follow all four lanes at once; every lane
// does the scalar code's operations in the scalar code's order, so the results are the same.
class StereoMeter
{
public:
    // Store must undo this lane order exactly: mean squares in lanes 0 and 1, peaks in lanes 2 and
    // 3, for levels, holds and counters alike.
    explicit StereoMeter(const FaderState& state)
        : m_Level(_mm_setr_ps(state.channels[0].meanSquare, state.channels[1].meanSquare, state.channels[0].peak,
                              state.channels[1].peak)),
          m_Hold(_mm_setr_ps(state.channels[0].meanSquareHold, state.channels[1].meanSquareHold,
                             state.channels[0].peakHold, state.channels[1].peakHold)),
          m_Counter(_mm_setr_epi32(state.channels[0].meanSquareHoldCounter, state.channels[1].meanSquareHoldCounter,
                                   state.channels[0].peakHoldCounter, state.channels[1].peakHoldCounter)),
          m_K(_mm_setr_ps(1.0f - state.meanSquareCoefficient, 1.0f - state.meanSquareCoefficient, state.peakRelease,
                          state.peakRelease)),
          m_Coefficient(_mm_set1_ps(state.meanSquareCoefficient)),
          m_HoldRelease(_mm_set1_ps(state.holdRelease)),
          m_HoldTime(_mm_set1_epi32(state.holdTime))
    {
    }

    // One frame; the low two lanes of pair are the frame's samples.
    inline void Step(__m128 pair)
    {
        const __m128 tiny = _mm_set1_ps(1e-16f);
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        // Lanes 0 and 1 always take level * k + b.
        const __m128 meanSquareLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
        const __m128 v = _mm_movelh_ps(pair, pair); // y0 y1 y0 y1
        // Clearing the sign bit gives the absolute value, as std::fabs does in the scalar loop.
        const __m128 magnitude = _mm_and_ps(v, absMask);
        // b: v^2 c + 1e-16 for the mean squares, 1e-16 for the peaks.
        const __m128 square = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(v, v), m_Coefficient), tiny);
        // Zero in the low lanes, so that the OR below merges it with the masked squares without
        // changing either.
        const __m128 peakTiny = _mm_setr_ps(0.0f, 0.0f, 1e-16f, 1e-16f);
        const __m128 b = _mm_or_ps(_mm_and_ps(meanSquareLanes, square), peakTiny);
        // Computed for all four lanes; a peak lane whose new magnitude isn't below the level
        // discards it in the select below.
        const __m128 follow = _mm_add_ps(_mm_mul_ps(m_Level, m_K), b);
        // Peaks fall only while the new magnitude is below them (instant attack).
        const __m128 keep = _mm_or_ps(meanSquareLanes, _mm_cmplt_ps(magnitude, m_Level));
        m_Level = _mm_or_ps(_mm_and_ps(keep, follow), _mm_andnot_ps(keep, magnitude));

        // Holds: a new maximum is held for holdTime frames, then released per frame; the
        // counter stops at -1.
        const __m128 rising = _mm_cmpgt_ps(m_Level, m_Hold);
        // Less than 1 is the integer form of the scalar test counter <= 0.
        const __m128 expired = _mm_castsi128_ps(_mm_cmplt_epi32(m_Counter, _mm_set1_epi32(1)));
        __m128 released = m_Hold;
        // Mostly every hold is still within its hold time: then nothing is released and the
        // hold's dependency chain is only the compare and select.
        if (_mm_movemask_ps(expired) != 0)
        {
            const __m128 releasedValue = _mm_add_ps(_mm_mul_ps(m_Hold, m_HoldRelease), tiny);
            released = _mm_or_ps(_mm_and_ps(expired, releasedValue), _mm_andnot_ps(expired, m_Hold));
        }
        m_Hold = _mm_or_ps(_mm_and_ps(rising, m_Level), _mm_andnot_ps(rising, released));
        // A true compare is -1 as an integer, so adding it lowers counters of 0 and above by one:
        // 5 becomes 4, 0 becomes -1, and -1 stays.
        const __m128i lowered = _mm_add_epi32(m_Counter, _mm_cmpgt_epi32(m_Counter, _mm_set1_epi32(-1)));
        const __m128i risingBits = _mm_castps_si128(rising);
        m_Counter = _mm_or_si128(_mm_and_si128(risingBits, m_HoldTime), _mm_andnot_si128(risingBits, lowered));
    }

    // Must run after the last Step, since the state's meters are stale until then.
    void Store(FaderState& state) const
    {
        alignas(16) float levels[4];
        alignas(16) float holds[4];
        alignas(16) int32_t counters[4];
        _mm_store_ps(levels, m_Level);
        _mm_store_ps(holds, m_Hold);
        _mm_store_si128(reinterpret_cast<__m128i*>(counters), m_Counter);
        for (int c = 0; c < 2; ++c)
        {
            ChannelMeter& meter = state.channels[c];
            meter.meanSquare = levels[c];
            meter.peak = levels[2 + c];
            meter.meanSquareHold = holds[c];
            meter.peakHold = holds[2 + c];
            meter.meanSquareHoldCounter = counters[c];
            meter.peakHoldCounter = counters[2 + c];
        }
    }

private:
    __m128 m_Level;
    __m128 m_Hold;
    __m128i m_Counter;
    const __m128 m_K;
    const __m128 m_Coefficient;
    const __m128 m_HoldRelease;
    const __m128i m_HoldTime;
};

// Gain ramp and meters of a stereo block in one pass, so that the ramp's running gain and the
// meters' recurrences overlap. The gain advances by repeated addition, as in the general loop.
template<bool Ramp, bool Meter>
void ProcessStereo(FaderState& state, const float* input, float* output, uint32_t frames, float target)
{
    // From gain 1 to target 0.5 over 512 frames the step is about -0.00098: the first frame still
    // gets gain 1, and the value left for the next block is 0.5 up to rounding.
    float gain = state.currentGain;
    const float step = Ramp ? (target - gain) / float(frames) : 0.0f;
    StereoMeter meter(state);
    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        // Moves one frame, two floats, as 64 raw bits; no conversion takes place and no 16-byte
        // alignment is needed. The frame is loaded before it is stored, which is what makes
        // processing in place work.
        __m128 pair = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(input + size_t(frame) * 2)));
        if constexpr (Ramp)
        {
            pair = _mm_mul_ps(pair, _mm_set1_ps(gain));
            gain += step;
        }
        _mm_store_sd(reinterpret_cast<double*>(output + size_t(frame) * 2), _mm_castps_pd(pair));
        if constexpr (Meter)
            meter.Step(pair);
    }
    if constexpr (Ramp)
        state.currentGain = gain;
    if constexpr (Meter)
        meter.Store(state);
}
#endif

void CopyThrough(const float* input, float* output, size_t samples)
{
    // In place there is nothing to copy; memmove covers buffers that overlap partly.
    if (input != output)
        std::memmove(output, input, samples * sizeof(float));
}
} // namespace

// The coefficients depend on the sample rate and must be set before the first metered block. The
// mean square covers 99% of a step in 0.3 s, and an unrefreshed peak falls to a tenth in 1.7 s.
void InitFaderState(FaderState& state, float sampleRate)
{
    state.meanSquareCoefficient = TimeConstant(0.99f, 0.3f * sampleRate);
    state.peakRelease = 1.0f - TimeConstant(0.9f, 1.7f * sampleRate);
    // 3.3229959 is close to log2(10), so the exponent stands for a fall by a factor of ten over
    // two seconds, after the two seconds of holdTime (96000 frames at 48 kHz).
    state.holdRelease = FastPow2(3.3229959f * (-0.5f / sampleRate));
    state.holdTime = int32_t(2.0f * sampleRate);
}

// Gain comes first, then the meters and the master level, both read from the output, so they show
// the signal after the fader. The flags and target are read once and hold for the whole block.
void FaderProcess(FaderState& state, const float* input, float* output, uint32_t frames, int32_t channels)
{
    // A negative channel count would turn into a huge size_t, so it counts as 0.
    const size_t samples = size_t(frames) * size_t(channels > 0 ? channels : 0);
    const int32_t flags = state.flags.load(std::memory_order_relaxed);
    const float target = state.targetGain.load(std::memory_order_relaxed);
    // A target within 0.001 of unity counts as no gain and takes the copy path. The frame test
    // also protects the division by frames in the ramp.
    const bool ramp = (flags & kFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f && frames != 0;
    bool metered = false;
#if defined(__SSE2__)
    // Frame by frame in place, or between separate buffers: the fused stereo pass.
    const bool separate = output + samples <= input || input + samples <= output;
    if (channels == 2 && frames != 0 && (input == output || separate))
    {
        const bool meter = (flags & kFaderKeepMeters) != 0;
        if (ramp)
            meter ? ProcessStereo<true, true>(state, input, output, frames, target)
                  : ProcessStereo<true, false>(state, input, output, frames, target);
        else
            meter ? ProcessStereo<false, true>(state, input, output, frames, target)
                  : ProcessStereo<false, false>(state, input, output, frames, target);
        metered = meter;
    }
    else
#endif
    if (ramp)
    {
        float gain = state.currentGain;
        const float step = (target - gain) / float(frames);
        for (uint32_t frame = 0; frame < frames; ++frame)
        {
            const size_t base = size_t(frame) * size_t(channels);
            // All channels of a frame share one gain, so the ramp doesn't shift the balance
            // between them.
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
        // Channels beyond kMeteredChannels pass through the fader but don't show in the meters.
        const int32_t meteredChannels = std::min(channels, kMeteredChannels);
        // The stereo pass has metered already.
        if (!metered && meteredChannels == 2)
            MeterChannels<2>(state, output, frames, channels, 0);
        else if (!metered)
            for (int32_t c = 0; c < meteredChannels; ++c)
                MeterChannels<1>(state, output, frames, channels, c);
        // Publishes the loudest channel's value for each of the four meters. They are four
        // separate relaxed stores, so a reader may see values of two different blocks.
        float block[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int32_t c = 0; c < meteredChannels; ++c)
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
        // The loop works on a local copy and publishes it once per block. The level follows the
        // square of the loudest channel in each frame, so it is a power, not an amplitude.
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
        // A count of 1000 falls to 488 and then to 0 with blocks of 512 frames. A failed exchange
        // reloads counter, so a value set meanwhile is tested afresh instead of being overwritten.
        while (counter > 0)
        {
            const int32_t lowered = counter > int32_t(frames) ? counter - int32_t(frames) : 0;
            if (state.silenceCounter.compare_exchange_weak(counter, lowered, std::memory_order_relaxed))
                break;
        }
    }
}

// The rows must follow the kDuck index constants, which address the parameters in
// DuckVolumeProcess. The numbers are minimum, maximum, default, display scale and display
// exponent; the mix is stored as 0 to 1 and scaled by 100 for display.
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

// An index out of range is ignored, and the value is stored without clamping it to the table's
// limits. A running block has its own copy, so a change is heard from a later block on.
void DuckVolumeSetParameter(DuckVolumeState& state, int32_t index, float value)
{
    if (index >= 0 && index < kDuckParameterCount)
        state.parameters[index].store(value, std::memory_order_relaxed);
}

void DuckVolumeGetMeters(const DuckVolumeState& state, float meters[2])
{
    // The detector level is a power, hence the factor 10; the gain is an amplitude, hence 20. A
    // level of 0.01 reads as -20 dB, a gain of 0.5 as about -6 dB.
    meters[0] = 10.0f * std::log10(state.detectorLevel);
    meters[1] = 20.0f * std::log10(state.currentGain);
}

void DuckVolumeProcess(DuckVolumeState& state, const float* input, const float* sideChain, float* output, uint32_t frames,
                       int32_t channels, float sampleRate)
{
    float p[kDuckParameterCount];
    // One copy per block keeps the derived factors below consistent with each other while another
    // thread sets parameters.
    for (int i = 0; i < kDuckParameterCount; ++i)
        p[i] = state.parameters[i].load(std::memory_order_relaxed);
    const float attackFrames = p[kDuckAttackTime] * sampleRate * float(channels);
    const float releaseFrames = p[kDuckReleaseTime] * sampleRate * float(channels);
    // Leaves about 1% of the distance after attackFrames steps. A time of 0 gives 1, so the
    // detector follows at once and the division is avoided.
    const float attack = attackFrames > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / attackFrames) : 1.0f;
    const float release = releaseFrames > 0.0f ? 1.0f - std::pow(0.00999999f, 1.0f / releaseFrames) : 1.0f;
    const float makeUp = std::pow(10.0f, p[kDuckMakeUpGain] / 20.0f);
    // Scales the detector's power so that 1 means exactly at the threshold: -10 dB gives a factor
    // of 10.
    const float thresholdFactor = std::pow(10.0f, -p[kDuckThreshold] / 10.0f);
    const float knee = p[kDuckKnee];
    const float kneeLow = std::pow(10.0f, -knee / 10.0f);
    const float kneeHigh = 1.0f / kneeLow;
    // The 0.5 turns a power ratio into an amplitude gain. Ratio 2 gives -0.25, so a level 10 dB
    // over the threshold (r = 10) gets 10^-0.25, or -5 dB. A ratio below 1 makes the exponent
    // positive and raises the gain instead.
    const float e = (1.0f / p[kDuckRatio] - 1.0f) * 0.5f;
    // Scaled so that the curve meets the straight part at the upper knee. With ratio 2 and knee 10
    // it is -0.000625; there v is 20, and -0.000625 * 400 = -0.25, the exponent of r^e at r = 10.
    // At the lower knee v is 0, which leaves the make-up gain alone.
    const float kneeFactor = e * 0.025f / (knee > 0.0f ? knee : 1.0f);
    const float mix = p[kDuckSidechainMix];

    for (uint32_t frame = 0; frame < frames; ++frame)
    {
        const size_t base = size_t(frame) * size_t(channels);
        // A floor of -110 dB keeps the detector's input above zero, as its level goes through
        // log10.
        float d = 1e-11f;
        for (int32_t c = 0; c < channels; ++c)
        {
            const float x = input[base + size_t(c)];
            const float s = sideChain != nullptr ? sideChain[base + size_t(c)] : 0.0f;
            // Mix 0 listens to the input alone, mix 1 to the side chain alone. A missing side
            // chain counts as silence, so at full mix the gain settles at the make-up gain.
            const float v = x + (s - x) * mix;
            d = std::max(d, v * v);
        }
        state.detectorLevel += (d - state.detectorLevel) * (d > state.detectorLevel ? attack : release) + 1e-16f;

        // The costly pow and log10 run once in eight frames. The updating frame takes the first of
        // eight equal steps and the next seven take the rest, so the gain arrives just before a
        // new target is computed.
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

// Passes the input on unchanged and adds a scaled copy to the side chain. Sends sharing a buffer
// therefore sum up, and neither this nor ReceiveProcess clears it.
void SendProcess(std::atomic<float>& wetLevel, float& levelInUse, const float* input, float* sideChain, float* output,
                 uint32_t frames, int32_t channels)
{
    const size_t samples = size_t(frames) * size_t(channels > 0 ? channels : 0);
    // Avoids dividing by zero below and leaves levelInUse as it was.
    if (samples == 0)
        return;
    float u = levelInUse;
    // The ramp advances per sample, not per frame. From 0 to 1 over 512 stereo frames the step is
    // 1/1024, so the last sample is sent at 1023/1024 and the next block starts at 1.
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

// Appends the block to the sink's buffer, then silences or passes on the signal. used and capacity
// count samples, not frames, and used isn't lowered here, so a full sink records nothing more
// until it is emptied.
void MixerSinkProcess(MixerSinkBuffer& sink, const float* input, float* output, uint32_t frames, int32_t channels)
{
    const size_t samples = size_t(frames) * size_t(channels > 0 ? channels : 0);
    if (sink.samples != nullptr && sink.used < sink.capacity)
    {
        // Keeps what fits and drops the rest: with capacity 1024 and 1000 used, a block of 48
        // samples stores 24.
        const size_t n = std::min(samples, size_t(sink.capacity - sink.used));
        std::memcpy(sink.samples + sink.used, input, n * sizeof(float));
        sink.used += int32_t(n);
    }
    // Must come after the capture, since in place the fill would erase the input before it was
    // recorded.
    if (sink.consume)
        std::fill(output, output + samples, 0.0f);
    else
        CopyThrough(input, output, samples);
}
} // namespace audiomixer
