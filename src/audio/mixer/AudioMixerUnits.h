#pragma once
// The mixer's own processing units: the group and embedded faders (gain ramp, meters and the
// master level that suspend detection reads), Duck Volume (a side-chain compressor), Send and
// Receive (a signal carried through a side-chain buffer) and the sink tap.
//
// The process functions run on the kit's mixer thread and allocate nothing and lock nothing.
// Values the main thread writes (target gains, send levels, Duck Volume parameters) and those
// the mixer thread writes for it (block meters, master level, silence counter) are relaxed
// atomics, each written whole; a block reads whatever value is there when it starts.
#include <atomic>
#include <cstdint>

namespace audiomixer
{
enum FaderFlags : int32_t
{
    kFaderApplyGain = 1,
    kFaderKeepMeters = 2,
    kFaderMeasureMasterLevel = 4,
};

inline constexpr int kMeteredChannels = 8;

struct ChannelMeter
{
    float peak = 0.0f;
    float peakHold = 0.0f;
    float meanSquare = 0.0f;
    float meanSquareHold = 0.0f;
    int32_t peakHoldCounter = 0;
    int32_t meanSquareHoldCounter = 0;
};

struct FaderState
{
    std::atomic<float> targetGain{0.0f};
    float currentGain = 0.0f;
    float meanSquareCoefficient = 0.0f;
    float peakRelease = 0.0f;
    float holdRelease = 0.0f;
    std::atomic<float> masterLevel{0.0f};
    int32_t holdTime = 0;
    std::atomic<int32_t> flags{0};
    // Frames still to pass before the mixer may suspend; -1 while suspended.
    std::atomic<int32_t> silenceCounter{0};
    ChannelMeter channels[kMeteredChannels];
    // Largest peak, peak hold, mean square and mean-square hold over the metered channels.
    std::atomic<float> blockMeters[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Time constants for a sample rate: level smoothing, peak release, hold release and time.
void InitFaderState(FaderState& state, float sampleRate);
// Gain ramp towards the target (a target within 0.001 of 1 passes the input unchanged and
// leaves the current gain), then meters and the master level as the flags ask.
void FaderProcess(FaderState& state, const float* input, float* output, uint32_t frames, int32_t channels);

enum DuckVolumeParameter : int32_t
{
    kDuckThreshold = 0,
    kDuckRatio,
    kDuckAttackTime,
    kDuckReleaseTime,
    kDuckMakeUpGain,
    kDuckKnee,
    kDuckSidechainMix,
    kDuckParameterCount
};

struct DuckVolumeParameterInfo
{
    const char* name;
    const char* unit;
    const char* description;
    float minimum;
    float maximum;
    float defaultValue;
    float displayScale;
    float displayExponent;
};
extern const DuckVolumeParameterInfo kDuckVolumeParameters[kDuckParameterCount];

struct DuckVolumeState
{
    float detectorLevel = 0.0f;
    float currentGain = 0.0f;
    float gainStep = 0.0f;
    std::atomic<float> parameters[kDuckParameterCount];
    int32_t framesUntilUpdate = 0;

    DuckVolumeState();
};

// Ignores indices outside 0 to 6.
void DuckVolumeSetParameter(DuckVolumeState& state, int32_t index, float value);
// The detector level as 10 log10(level) and the gain as 20 log10(gain).
void DuckVolumeGetMeters(const DuckVolumeState& state, float meters[2]);
void DuckVolumeProcess(DuckVolumeState& state, const float* input, const float* sideChain, float* output, uint32_t frames,
                       int32_t channels, float sampleRate);

// A send adds its input, ramped from the level in use to the wet level, into the receiving
// effect's side-chain buffer and passes the input on.
void SendProcess(std::atomic<float>& wetLevel, float& levelInUse, const float* input, float* sideChain, float* output,
                 uint32_t frames, int32_t channels);
// A receive adds its side-chain buffer (every send into it, summed) to the signal.
void ReceiveProcess(const float* input, const float* sideChain, float* output, uint32_t frames, int32_t channels);

struct MixerSinkBuffer
{
    float* samples = nullptr; // null: the sink is dead
    int32_t capacity = 0;
    int32_t used = 0;
    bool consume = false;
};
// Appends what still fits; outputs silence when the sink consumes the signal.
void MixerSinkProcess(MixerSinkBuffer& sink, const float* input, float* output, uint32_t frames, int32_t channels);
} // namespace audiomixer
