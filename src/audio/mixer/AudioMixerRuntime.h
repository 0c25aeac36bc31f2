#pragma once
// The per-mixer runtime: the mixer's graph in the sound kit (a channel group per mixer group,
// the effects and faders on them, the muted "MuteGroup" and the side-chain buffers) and the
// state that keeps its parameters moving (the snapshot transition, the values scripts set on
// exposed parameters, and which parameters changed since they were last pushed to the kit).
//
// Its arrays come from the mixer's blob allocator; it reads the constant in place (already
// checked, so every stored index is in range). Main thread only, except that the kit's mixer
// thread runs the units, which read the fader targets, send levels and side-chain buffers and
// write the meters, master level and silence counter (relaxed atomics, see AudioMixerUnits.h).
#include <cstdint>
#include <limits>

#include "audio/mixer/AudioMixerConstant.h"
#include "audio/mixer/AudioMixerUnitDefinitions.h"
#include "audio/mixer/AudioMixerUnits.h"

namespace sound
{
class ChannelGroup;
class DSP;
class DSPConnection;
class System;
} // namespace sound
struct AudioMixerPluginTable;

class AudioMixerRuntime
{
public:
    static constexpr float kNotSet = -std::numeric_limits<float>::infinity();

    // One per effect. The send part doubles as what a "Send" unit reads: the wet level (linear),
    // the level it ramps from, and the side-chain buffer (the effect's own slice of the pool, or
    // its target's for a send).
    struct EffectRecord
    {
        sound::DSP* unit = nullptr;
        sound::DSPConnection* wetConnection = nullptr;
        sound::DSPConnection* dryConnection = nullptr;
        audiomixer::SendUnitData send;
    };

    // The parameter state alone, without a graph; null when storage could not be taken. The
    // start snapshot is clamped to the snapshots.
    static AudioMixerRuntime* Create(const audiomixer::AudioMixerConstant& constant, kinetor::memory::Allocator& allocator,
                                     int32_t startSnapshot);
    // The parameter state and the graph on the system; the graph starts at the start snapshot,
    // already suspended when suspend is enabled and nothing plays. Kit failures are printed and
    // the build goes on with what it has.
    static AudioMixerRuntime* Build(const audiomixer::AudioMixerConstant& constant, sound::System* system,
                                    kinetor::memory::Allocator& allocator, int32_t startSnapshot, bool enableSuspend);
    // Releases the graph's units and groups (when there is a graph), then the storage.
    static void Destroy(AudioMixerRuntime* runtime, sound::System* system, kinetor::memory::Allocator& allocator);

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

    // One frame: parameters, then gains, wet levels, bypass and effect parameters that changed
    // reach the kit; then suspend or resume. suspendThreshold is a power ratio (0: never).
    void Update(float deltaTime, float suspendThreshold);

    // The first group with this GUID, or -1.
    int32_t FindGroup(const GUID& guid) const;
    // The group's channel group, the "MuteGroup" while the group is muted, null when no group
    // has the GUID.
    sound::ChannelGroup* GetGroupChannelGroup(const GUID& guid) const;
    // Makes the master's channel group a child of target.
    void ConnectMasterTo(sound::ChannelGroup* target);
    // Recomputes which groups mute and solo silence.
    void UpdateMuteSolo();
    void SetGroupMuted(uint32_t group, bool muted);
    bool IsGroupMuted(uint32_t group) const { return m_GroupMuted[group] != 0; }
    // The bypass rule for every effect with a unit, from the stored wet levels.
    void ApplyBypassStates();
    void SetSuspended(bool suspend);
    // Whether a channel of the group or of a group below it plays.
    static bool IsAnythingPlaying(sound::ChannelGroup* group);

    uint32_t GetParameterCount() const { return m_ParameterCount; }
    float GetCurrentValue(uint32_t index) const { return m_CurrentValues[index]; }
    bool HasChanged(uint32_t index) const { return m_Changed[index] != 0; }
    float GetExposedValue(uint32_t position) const { return m_ExposedValues[position]; }
    float GetTransitionProgress() const { return m_TransitionProgress; }
    float GetTransitionTime() const { return m_TransitionTime; }
    int32_t GetTargetSnapshot() const { return m_TargetSnapshot; }
    const audiomixer::AudioMixerConstant& GetConstant() const { return *m_Constant; }

    sound::ChannelGroup* GetChannelGroup(uint32_t group) const { return m_GroupChannelGroups[group]; }
    sound::ChannelGroup* GetMuteGroup() const { return m_MuteGroup; }
    sound::DSP* GetGroupFaderUnit(uint32_t group) const { return m_GroupFaderUnits[group]; }
    audiomixer::FaderState& GetGroupFader(uint32_t group) { return m_GroupFaders[group]; }
    audiomixer::FaderState& GetEmbeddedFader(uint32_t group) { return m_EmbeddedFaders[group]; }
    const EffectRecord& GetEffect(uint32_t effect) const { return m_Effects[effect]; }
    int32_t GetSampleRate() const { return m_SampleRate; }

private:
    AudioMixerRuntime() = default;
    bool AllocateGraph(kinetor::memory::Allocator& allocator);
    void BuildGraph(sound::System* system, kinetor::memory::Allocator& allocator, bool enableSuspend);
    void CreateEffects(sound::System* system, const AudioMixerPluginTable& plugins);
    void ApplyBypass(uint32_t effect, float wetLevel);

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

    // The graph (null arrays for a parameter state alone).
    sound::ChannelGroup** m_GroupChannelGroups = nullptr;
    sound::DSP** m_GroupFaderUnits = nullptr;
    audiomixer::FaderState* m_EmbeddedFaders = nullptr;
    audiomixer::FaderState* m_GroupFaders = nullptr;
    EffectRecord* m_Effects = nullptr;
    uint8_t* m_GroupMuted = nullptr;
    sound::ChannelGroup* m_MuteGroup = nullptr;
    float* m_SideChainPool = nullptr;
    int32_t m_SampleRate = 48000;
};
