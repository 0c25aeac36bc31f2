#pragma once
// AudioCustomFilter: the kit unit made for a script behaviour whose class has
// "OnAudioFilterRead". The kit's mixer thread calls it with each block; it runs the script
// method on a managed float array and hands the result on. A filter serves either one source
// (which may play it as its main channel) or the listener.
#include <atomic>
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "objects/base/Object.h"
#include "sound/SoundTypes.h"

class AudioListener;
class AudioSource;
class AudioCustomFilter;
class Behaviour;
namespace Tolva
{
class Component;
}

// The script side of filters, installed by the scripting layer (unset: components have no
// filters and filters process nothing).
struct AudioFilterScriptCalls
{
    // The filter a script behaviour component has, or null (another component, or none made).
    AudioCustomFilter* (*getFilter)(Tolva::Component& component) = nullptr;
    // The component's filter unit, making the filter and its unit when the script filters.
    sound::DSP* (*getOrCreateFilterDSP)(Tolva::Component& component) = nullptr;
    // Runs the behaviour's "OnAudioFilterRead"(buffer, channels); false when the behaviour has
    // no managed object or the script raised.
    bool (*invokeFilterRead)(Behaviour& behaviour, ScriptingObjectPtr buffer, int32_t channels) = nullptr;
    // The scripting domain current on the main thread, and a kit thread joining and leaving it.
    void* (*currentDomain)() = nullptr;
    void (*attachThread)(void* domain) = nullptr;
    void (*detachThread)() = nullptr;
};
void SetAudioFilterScriptCalls(const AudioFilterScriptCalls& calls);
const AudioFilterScriptCalls& GetAudioFilterScriptCalls();

class AudioCustomFilter
{
public:
    // Makes the unit at once (bypassed) unless audio is off.
    explicit AudioCustomFilter(Behaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // The unit, made when missing (nothing while audio is disabled or no system runs).
    sound::DSP* GetOrCreateDSP();
    sound::DSP* GetDSP() const { return m_DSP; }
    // Releases the unit; a source playing the filter is stopped first.
    void ReleaseDSP();
    Behaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsProcessing() const { return m_Processing.load(std::memory_order_relaxed); }

    // The kit's read callback (mixer thread).
    static sound::Result ReadCallback(sound::DSPState* state, float* in, float* out, unsigned int length, int inChannels,
                                      int outChannels);

    // Every filter that exists, oldest first (the sound system's shutdown and restart).
    template<class Call>
    static void ForEach(Call call)
    {
        for (IntrusiveListNode<AudioCustomFilter>* node = s_Filters.begin(); node != s_Filters.end();)
        {
            IntrusiveListNode<AudioCustomFilter>* next = node->next;
            call(*node->owner);
            node = next;
        }
    }

    bool m_SavedBypassState = false;
    // Set by the source that carries (or plays) the filter, or by the listener.
    AudioSource* m_Source = nullptr;
    AudioListener* m_Listener = nullptr;

private:
    void* m_Domain = nullptr;
    sound::DSP* m_DSP = nullptr;
    Behaviour* m_Behaviour;
    std::atomic<bool> m_Processing{false};
    IntrusiveListNode<AudioCustomFilter> m_Node;
    static IntrusiveList<AudioCustomFilter> s_Filters;
};

// The filter behind a unit (its user data), or null.
AudioCustomFilter* GetFilterOfDSP(sound::DSP* dsp);
