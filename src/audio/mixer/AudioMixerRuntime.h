#pragma once
// The per-mixer state that keeps the mixer's parameters moving: the snapshot transition, the
// values scripts set on exposed parameters, and which parameters changed since they were last
// pushed to the sound kit. Its arrays come from the mixer's blob allocator; it reads the
// constant in place (already checked, so every stored index is in range).
#include <cstdint>
#include <limits>

#include "audio/mixer/AudioMixerConstant.h"

class AudioMixerRuntime
{
public:
    static constexpr float kNotSet = -std::numeric_limits<float>::infinity();

    // Null when storage could not be taken. The start snapshot is clamped to the snapshots.
    static AudioMixerRuntime* Create(const audiomixer::AudioMixerConstant& constant, kinetor::memory::Allocator& allocator,
                                     int32_t startSnapshot);
    static void Destroy(AudioMixerRuntime* runtime, kinetor::memory::Allocator& allocator);

    // Towards another snapshot: the current values become the start and progress restarts;
    // towards the snapshot already approached only the time changes.
    void BeginTransition(int32_t snapshot, float seconds);
    int32_t FindSnapshot(const char* name) const;
    int32_t FindExposedParameter(const char* name) const;
    void SetExposedValue(int32_t position, float value);
    void ClearExposedValue(int32_t position) { SetExposedValue(position, kNotSet); }
    void ClearAllExposedValues();

    // Advances the transition, blends, applies the exposed values and marks what changed;
    // CommitParameters then takes the current values as applied.
    void UpdateParameters(float deltaTime);
    void CommitParameters();

    uint32_t GetParameterCount() const { return m_ParameterCount; }
    float GetCurrentValue(uint32_t index) const { return m_CurrentValues[index]; }
    bool HasChanged(uint32_t index) const { return m_Changed[index] != 0; }
    float GetExposedValue(uint32_t position) const { return m_ExposedValues[position]; }
    float GetTransitionProgress() const { return m_TransitionProgress; }
    float GetTransitionTime() const { return m_TransitionTime; }
    int32_t GetTargetSnapshot() const { return m_TargetSnapshot; }
    const audiomixer::AudioMixerConstant& GetConstant() const { return *m_Constant; }

private:
    AudioMixerRuntime() = default;

    const audiomixer::AudioMixerConstant* m_Constant = nullptr;
    uint32_t m_ParameterCount = 0;
    float* m_StartValues = nullptr;
    float* m_CurrentValues = nullptr;
    float* m_AppliedValues = nullptr;
    uint8_t* m_Changed = nullptr;
    float* m_ExposedValues = nullptr;
    float m_TransitionProgress = 1.0f;
    float m_TransitionTime = 0.0f;
    int32_t m_TargetSnapshot = 0;
};
