/*
 * Keeps one holder per effect name in step with what the native plug-ins report. Refresh works by
 * mark and sweep over the holder list, and GetWithFlags and Find search the list it leaves behind.
 * Deleting a holder only drops its wrapper reference, so units already made keep running.
 */
#include "audio/effects/AudioEffectRegistry.h"

#include <cstring>

#include "core/memory/MemoryManager.h"
#include "player/plugins/NativePlugins.h"

namespace
{
constexpr size_t kRegistryCapacity = 1024;
}

AudioEffectDefinitionHolder* const* AudioEffectRegistry::Refresh(int32_t* count)
{
    if (m_Holders.capacity() < kRegistryCapacity)
        m_Holders.reserve(kRegistryCapacity);
    // Clears the marks, except for holders registered by handle, which stay whether or not a
    // plug-in reports them.
    for (AudioEffectDefinitionHolder* holder : m_Holders)
        holder->keep = holder->registeredPluginHandle != 0;

    const int32_t pluginCount = GetNativePluginCount();
    for (int32_t plugin = 0; plugin < pluginCount; ++plugin)
    {
        void* list = nullptr;
        const int64_t reported = GetNativePluginAudioEffects(plugin, &list);
        AudioEffectDefinition* const* definitions = static_cast<AudioEffectDefinition* const*>(list);
        if (definitions == nullptr)
            continue;
        for (int64_t i = 0; i < reported; ++i)
        {
            const AudioEffectDefinition* definition = definitions[i];
            if (definition == nullptr)
                continue;
            AudioEffectDefinitionHolder* known = nullptr;
            for (AudioEffectDefinitionHolder* holder : m_Holders)
                if (std::strncmp(holder->GetName(), definition->name, sizeof(definition->name)) == 0)
                {
                    known = holder;
                    break;
                }
            // A known name only renews the mark: the holder keeps the definition it was first made
            // from, even if the plug-in now reports different values.
            if (known != nullptr)
                known->keep = true;
            else
                m_Holders.push_back(TOLVA_NEW(AudioEffectDefinitionHolder, kMemAudio)(*definition));
        }
    }

    for (size_t i = 0; i < m_Holders.size();)
    {
        if (m_Holders[i]->keep)
        {
            ++i;
            continue;
        }
        TOLVA_DELETE(m_Holders[i], kMemAudio);
        // The last holder fills the gap and i stays put so that it is checked too. Dropping A from
        // [A, B, C] gives [C, B], and index 0 is looked at again for C. The order of the list can
        // therefore change.
        m_Holders[i] = m_Holders.back();
        m_Holders.pop_back();
    }
    if (count != nullptr)
        *count = int32_t(m_Holders.size());
    // The array is the registry's own storage, so it is valid only until the next call that
    // changes the list.
    return m_Holders.data();
}

void AudioEffectRegistry::GetWithFlags(dynamic_array<AudioEffectDefinitionHolder*>& target, uint64_t mask) const
{
    for (AudioEffectDefinitionHolder* holder : m_Holders)
        if ((holder->GetFlags() & mask) != 0)
            target.push_back(holder);
}

AudioEffectDefinitionHolder* AudioEffectRegistry::Find(const char* name, uint64_t mask) const
{
    // An effect without flags, or a mask of 0, never yields a candidate, whatever the name.
    dynamic_array<AudioEffectDefinitionHolder*> candidates(kMemTempAlloc);
    GetWithFlags(candidates, mask);
    for (AudioEffectDefinitionHolder* holder : candidates)
        if (std::strcmp(holder->GetName(), name) == 0)
            return holder;
    return nullptr;
}

void AudioEffectRegistry::Clear()
{
    for (AudioEffectDefinitionHolder*& holder : m_Holders)
        TOLVA_DELETE(holder, kMemAudio);
    m_Holders.clear();
}
