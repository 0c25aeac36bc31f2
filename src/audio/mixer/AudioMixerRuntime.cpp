/*
 * Computes the mixer's parameter values and finds which of them changed. BeginTransition sets a
 * target snapshot, and UpdateParameters moves the values from their start towards it, lays script
 * values on top and flags differences from the last committed set. CommitParameters then makes the
 * current values the new basis for comparison, so it belongs after the flagged values have been
 * used.
 */
#include "audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <new>

#include "audio/mixer/AudioMixerMath.h"
#include "audio/mixer/AudioMixerRuntimeStorage.h"

using namespace audiomixer;


AudioMixerRuntime* AudioMixerRuntime::Create(const AudioMixerConstant& constant, kinetor::memory::Allocator& allocator,
                                             int32_t startSnapshot)
{
    void* memory = allocator.Allocate(sizeof(AudioMixerRuntime), alignof(AudioMixerRuntime));
    if (memory == nullptr)
        return nullptr;
    AudioMixerRuntime* runtime = new (memory) AudioMixerRuntime();
    // Only the address is kept, so the constant must outlive the runtime.
    runtime->m_Constant = &constant;
    const uint32_t count = audiomixer::GetParameterCount(constant);
    runtime->m_ParameterCount = count;
    bool ok = true;
    runtime->m_StartValues = NewRuntimeArray<float>(allocator, count, ok);
    runtime->m_CurrentValues = NewRuntimeArray<float>(allocator, count, ok);
    runtime->m_AppliedValues = NewRuntimeArray<float>(allocator, count, ok);
    runtime->m_Changed = NewRuntimeArray<uint8_t>(allocator, count, ok);
    runtime->m_ExposedValues = NewRuntimeArray<float>(allocator, constant.exposedCount, ok);
    // One test covers all five arrays; Destroy then gives back the partly built object, with no
    // sound system passed.
    if (!ok)
    {
        Destroy(runtime, nullptr, allocator);
        return nullptr;
    }
    // The first update finds every parameter changed and applies the start snapshot at once.
    int32_t start = std::min<int32_t>(startSnapshot, int32_t(constant.snapshotCount) - 1);
    // With three snapshots, a start of 5 becomes 2 and -1 becomes 0. With none the result is 0,
    // which UpdateParameters rejects as out of range.
    runtime->m_TargetSnapshot = std::max(start, 0);
    runtime->m_TransitionProgress = 1.0f;
    runtime->m_TransitionTime = 0.0f;
    std::fill(runtime->m_AppliedValues, runtime->m_AppliedValues + count, kNotSet);
    std::fill(runtime->m_ExposedValues, runtime->m_ExposedValues + constant.exposedCount, kNotSet);
    // Start values come from the first snapshot whichever one is the target. With the progress at
    // 1, curve types 0 to 5 all end at the target anyway.
    if (count != 0)
        std::copy(constant.snapshots->values.Get(), constant.snapshots->values.Get() + count, runtime->m_StartValues);
    return runtime;
}

void AudioMixerRuntime::BeginTransition(int32_t snapshot, float seconds)
{
    // Asking for the current target again changes only the duration. Half way through a 4 second
    // fade, a new time of 1 second finishes the remaining half in 0.5 seconds.
    if (snapshot != m_TargetSnapshot)
    {
        // Starting from the current values lets a new transition interrupt a running one without a
        // jump.
        if (m_ParameterCount != 0)
            std::copy(m_CurrentValues, m_CurrentValues + m_ParameterCount, m_StartValues);
        m_TransitionProgress = 0.0f;
        m_TargetSnapshot = snapshot;
    }
    m_TransitionTime = seconds;
}

int32_t AudioMixerRuntime::FindSnapshot(const char* name) const
{
    const uint32_t hash = AudioMixerNameHash(name);
    for (uint32_t i = 0; i < m_Constant->snapshotCount; ++i)
        if (m_Constant->snapshots.Get()[i].nameHash == hash)
            return int32_t(i);
    return -1;
}

// The position returned fits the exposed names, indices and values alike, but not the parameter
// arrays.
int32_t AudioMixerRuntime::FindExposedParameter(const char* name) const
{
    const uint32_t hash = AudioMixerNameHash(name);
    for (uint32_t i = 0; i < m_Constant->exposedCount; ++i)
        if (m_Constant->exposedParameterNames.Get()[i] == hash)
            return int32_t(i);
    return -1;
}

void AudioMixerRuntime::SetExposedValue(int32_t position, float value)
{
    // The sign is tested before the cast, as -1 from a failed search would turn into a huge
    // unsigned number.
    if (position >= 0 && uint32_t(position) < m_Constant->exposedCount)
        m_ExposedValues[position] = value;
}

void AudioMixerRuntime::ClearAllExposedValues()
{
    std::fill(m_ExposedValues, m_ExposedValues + m_Constant->exposedCount, kNotSet);
}

void AudioMixerRuntime::UpdateParameters(float deltaTime)
{
    // A step of 0.5 seconds in a 2 second fade adds 0.25. Zero or negative times skip the division
    // and finish at once.
    if (m_TransitionTime > 0.0f)
        m_TransitionProgress += deltaTime / m_TransitionTime;
    else
        m_TransitionProgress = 1.0f;
    // Without this limit a long frame would carry the linear and squared curves past the target.
    m_TransitionProgress = std::min(m_TransitionProgress, 1.0f);

    // A target outside the snapshots (none, or a bad index) holds the current values.
    if (m_TargetSnapshot >= 0 && uint32_t(m_TargetSnapshot) < m_Constant->snapshotCount)
    {
        const SnapshotConstant& target = m_Constant->snapshots.Get()[m_TargetSnapshot];
        const float* goal = target.values.Get();
        const float t = m_TransitionProgress;
        for (uint32_t i = 0; i < m_ParameterCount; ++i)
        {
            // Equal ends bypass the curve, so even an unknown type, which evaluates to 0, leaves
            // such a value intact. From 0 to -10 at t = 0.5, type 0 gives -5 and type 2 gives
            // -2.5.
            const float s = m_StartValues[i];
            m_CurrentValues[i] = s == goal[i] ? goal[i] : EvaluateTransition(uint32_t(target.defaultTransitionType), s, goal[i], t);
        }
        // Parameters with a curve of their own are computed again here, replacing the default
        // result, so this loop must come second.
        for (uint32_t k = 0; k < target.transitionCount; ++k)
        {
            const uint32_t i = target.transitionIndices.Get()[k];
            const float s = m_StartValues[i];
            m_CurrentValues[i] = s == goal[i] ? goal[i] : EvaluateTransition(target.transitionTypes.Get()[k], s, goal[i], t);
        }
    }
    // Script values override the snapshots while they are set.
    for (uint32_t k = 0; k < m_Constant->exposedCount; ++k)
        if (m_ExposedValues[k] != kNotSet)
            m_CurrentValues[m_Constant->exposedParameterIndices.Get()[k]] = m_ExposedValues[k];
    // The comparison is with the last committed values, not the last update, so a change stays
    // flagged until it is committed or undone.
    for (uint32_t i = 0; i < m_ParameterCount; ++i)
        m_Changed[i] = m_CurrentValues[i] != m_AppliedValues[i] ? 1 : 0;
}

void AudioMixerRuntime::CommitParameters()
{
    if (m_ParameterCount != 0)
        std::copy(m_CurrentValues, m_CurrentValues + m_ParameterCount, m_AppliedValues);
}
