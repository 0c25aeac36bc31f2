#pragma once
// The effect definitions the native plug-ins linked into the player report, as holders. A
// refresh asks every plug-in again: the first definition of a name wins, and one a plug-in
// stops reporting is dropped. Main thread only.
#include <cstdint>

#include "audio/effects/AudioEffectDefinitionHolder.h"
#include "core/containers/dynamic_array.h"

class AudioEffectRegistry
{
public:
    AudioEffectRegistry() : m_Holders(kMemAudio) {}
    ~AudioEffectRegistry() { Clear(); }
    AudioEffectRegistry(const AudioEffectRegistry&) = delete;
    AudioEffectRegistry& operator=(const AudioEffectRegistry&) = delete;

    // Asks the plug-ins again and answers the registered holders.
    AudioEffectDefinitionHolder* const* Refresh(int32_t* count);
    // Appends the registered holders whose definition shares a flag bit with mask.
    void GetWithFlags(dynamic_array<AudioEffectDefinitionHolder*>& target, uint64_t mask) const;
    // The first holder with a flag of mask named exactly name; null when none.
    AudioEffectDefinitionHolder* Find(const char* name, uint64_t mask) const;
    void Clear();
    size_t Size() const { return m_Holders.size(); }

private:
    dynamic_array<AudioEffectDefinitionHolder*> m_Holders;
};
