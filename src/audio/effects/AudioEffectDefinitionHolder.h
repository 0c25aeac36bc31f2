#pragma once
// The wrapper that turns an effect definition into a kit unit description (shared, counted,
// by every unit made from the definition), the holder the registry keeps, and the creation of
// a unit from a holder.
#include <atomic>
#include <cstdint>

#include "audio/effects/AudioEffectDefinition.h"
#include "sound/SoundTypes.h"

class AudioEffectDefinitionWrapper
{
public:
    // Copies the definition and its parameters; the definer's records may go afterwards.
    static AudioEffectDefinitionWrapper* Create(const AudioEffectDefinition& definition);
    void AddReference() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Frees the wrapper when the last reference goes.
    void Release();

    const AudioEffectDefinition& GetDefinition() const { return m_Definition; }
    const sound::DSPDescription& GetDescription() const { return m_Description; }
    sound::DSPDescription& GetDescription() { return m_Description; }

    // Only through Create and Release.
    AudioEffectDefinitionWrapper() = default;
    ~AudioEffectDefinitionWrapper();

private:
    sound::DSPDescription m_Description{};
    AudioEffectDefinition m_Definition{};
    std::atomic<int32_t> m_References{1};
};

class AudioEffectDefinitionHolder
{
public:
    explicit AudioEffectDefinitionHolder(const AudioEffectDefinition& definition);
    AudioEffectDefinitionHolder(const AudioEffectDefinitionHolder& other);
    AudioEffectDefinitionHolder& operator=(const AudioEffectDefinitionHolder&) = delete;
    ~AudioEffectDefinitionHolder();

    AudioEffectDefinitionWrapper* GetWrapper() const { return m_Wrapper; }
    const AudioEffectDefinition& GetDefinition() const { return m_Wrapper->GetDefinition(); }
    const char* GetName() const { return m_Wrapper->GetDefinition().name; }
    uint64_t GetFlags() const { return m_Wrapper->GetDefinition().flags; }

    // The registry's mark while it refreshes.
    bool keep = true;
    // A unit registered with the kit by handle; never set in this system.
    int32_t registeredPluginHandle = 0;

private:
    AudioEffectDefinitionWrapper* m_Wrapper;
};

// Makes a unit of the holder's effect on the system. effectData, sidechainBuffer and extraData
// go to the instance; spatializerData, when given, receives the spatializer record. Null when
// the kit refuses the unit.
sound::DSP* CreateEffectDSP(const AudioEffectDefinitionHolder& holder, sound::System* system, void* effectData,
                            float* sidechainBuffer, void* extraData, void** spatializerData);
