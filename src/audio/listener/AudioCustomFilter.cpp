/*
 * Runs a script behaviour's audio method inside the sound kit's mixing graph. Constructing a
 * filter links it into a shared list and, when audio is running, makes a bypassed DSP unit whose
 * user data points back to the filter; the static read callback finds its object through that
 * pointer. For each block the callback copies the input into a managed array from the
 * AudioManager's script buffer cache, calls the script through the installed call table and copies
 * the array to the output. When a step of that is not possible, the block goes on unchanged.
 */
#include "audio/listener/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "audio/core/SoundResultCheck.h"
#include "audio/manager/AudioManager.h"
#include "audio/manager/ScriptBufferCache.h"
#include "audio/sources/AudioSource.h"
#include "core/memory/MemoryManager.h"
#include "objects/behaviour/Behaviour.h"
#include "sound/DSP.h"
#include "sound/Result.h"
#include "sound/System.h"

IntrusiveList<AudioCustomFilter> AudioCustomFilter::s_Filters;

namespace
{
// Holds null pointers until the scripting layer installs its table, so each use in this file tests
// the pointer it needs first.
AudioFilterScriptCalls gCalls;

// What bypass does: the block goes on unchanged. With unequal channel counts each output
// channel takes its input channel, and channels the input lacks are silent.
void PassThrough(const float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    if (in == nullptr || out == nullptr || length == 0 || inChannels <= 0 || outChannels <= 0)
        return;
    if (inChannels == outChannels)
    {
        // memmove keeps the copy right even when in and out overlap or are the same buffer.
        std::memmove(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
        return;
    }
    // Samples are interleaved. With 1 input and 2 output channels, frame 3 reads in[3], writes it
    // to out[6] and sets out[7] to 0.
    for (unsigned int frame = 0; frame < length; ++frame)
        for (int c = 0; c < outChannels; ++c)
            out[size_t(frame) * size_t(outChannels) + size_t(c)] =
                c < inChannels ? in[size_t(frame) * size_t(inChannels) + size_t(c)] : 0.0f;
}
} // namespace

void SetAudioFilterScriptCalls(const AudioFilterScriptCalls& calls) { gCalls = calls; }
const AudioFilterScriptCalls& GetAudioFilterScriptCalls() { return gCalls; }

AudioCustomFilter* GetFilterOfDSP(sound::DSP* dsp)
{
    if (dsp == nullptr)
        return nullptr;
    void* userData = nullptr;
    if (dsp->getUserData(&userData) != sound::kOK)
        return nullptr;
    return static_cast<AudioCustomFilter*>(userData);
}

AudioCustomFilter::AudioCustomFilter(Behaviour* behaviour) : m_Behaviour(behaviour)
{
    // ForEach walks nodes and reaches the filter through owner, so the owner is set before the
    // node becomes visible in the list.
    m_Node.owner = this;
    s_Filters.PushBack(m_Node);
    GetOrCreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // The unit goes first: its user data points at this object, and a unit that outlived it would
    // leave the callback with a dangling pointer.
    ReleaseDSP();
    m_Node.RemoveFromList();
}

sound::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    AudioManager* manager = GetAudioManager();
    // With audio off this hands back what there is, possibly null, and leaves the stored domain
    // alone.
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return m_DSP;
    if (m_DSP == nullptr)
    {
        sound::DSPDescription description{};
        std::strncpy(description.name, "Script Filter", sizeof(description.name) - 1);
        description.read = &AudioCustomFilter::ReadCallback;
        description.userdata = this;
        const sound::Result result = manager->GetFMODSystem()->createDSP(&description, &m_DSP);
        if (!CheckSoundResult(result, __FILE__, __LINE__, "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)"))
        {
            m_DSP = nullptr;
            return nullptr;
        }
        // The scripting bridge clears the bypass once the behaviour is enabled.
        m_DSP->setBypass(true);
        // The mixer thread takes its script buffer from the cache; it is made here, on the
        // main thread, before the first block can need it.
        manager->GetScriptBufferCache();
    }
    // Read on each call that gets this far, not just at creation, so the mixer thread joins the
    // domain that was current when the unit was last asked for.
    if (gCalls.currentDomain != nullptr)
        m_Domain = gCalls.currentDomain();
    return m_DSP;
}

void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    // The stop has to precede the release, because the source's channel may be playing this very
    // unit.
    if (m_Source != nullptr)
        m_Source->Stop(true);
    CheckSoundResult(m_DSP->release(), __FILE__, __LINE__, "m_DSP->release()");
    m_DSP = nullptr;
}

sound::Result AudioCustomFilter::ReadCallback(sound::DSPState* state, float* in, float* out, unsigned int length,
                                              int inChannels, int outChannels)
{
    AudioCustomFilter* filter = state != nullptr ? GetFilterOfDSP(state->instance) : nullptr;
    Behaviour* behaviour = filter != nullptr ? filter->m_Behaviour : nullptr;
    // A disabled script, one that raised and mismatched channel counts all pass the block
    // on as it came, so the kit never mixes whatever the buffer held before.
    if (behaviour == nullptr || !behaviour->GetEnabled() || inChannels != outChannels || gCalls.invokeFilterRead == nullptr)
    {
        PassThrough(in, out, length, inChannels, outChannels);
        return sound::kOK;
    }
    AudioManager* manager = GetAudioManager();
    ScriptBufferCache* cache = manager != nullptr ? manager->FindScriptBufferCache() : nullptr;
    const ScriptFloatArrays& arrays = GetScriptFloatArrays();
    if (cache == nullptr || arrays.data == nullptr || arrays.length == nullptr)
    {
        PassThrough(in, out, length, inChannels, outChannels);
        return sound::kOK;
    }
    filter->m_Processing.store(true, std::memory_order_relaxed);
    // Joining comes before the managed array is touched. No return lies between here and the
    // detach below, so a thread that joined also leaves.
    if (gCalls.attachThread != nullptr)
        gCalls.attachThread(filter->m_Domain);
    bool written = false;
    {
        // The lock spans fetching, filling, the script call and the copy back, so another holder
        // cannot refill the array halfway through.
        std::lock_guard<std::recursive_mutex> lock(cache->GetFilterLock());
        // Counts samples, not frames: 1024 frames of 2 channels give 2048. Channel counts are
        // equal here, so one count serves input and output.
        const uint32_t count = length * uint32_t(inChannels);
        ScriptingObjectPtr buffer = cache->GetFilterBuffer(count);
        // An array shorter than count is treated as missing, since both copies below move count
        // floats.
        float* data = buffer != nullptr && arrays.length(buffer) >= count ? arrays.data(buffer) : nullptr;
        if (data != nullptr)
        {
            std::memcpy(data, in, size_t(count) * sizeof(float));
            if (gCalls.invokeFilterRead(*behaviour, buffer, inChannels))
            {
                std::memcpy(out, data, size_t(count) * sizeof(float));
                written = true;
            }
        }
    }
    if (!written)
        PassThrough(in, out, length, inChannels, outChannels);
    if (gCalls.detachThread != nullptr)
        gCalls.detachThread();
    filter->m_Processing.store(false, std::memory_order_relaxed);
    return sound::kOK;
}
