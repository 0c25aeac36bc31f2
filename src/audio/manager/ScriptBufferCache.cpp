/*
 * Allocate makes the two script arrays through the installed callbacks and keeps them alive with
 * strong handles. The getters then resolve a handle and return its array when the length fits, or
 * build a one-off array otherwise. The getters take no lock themselves, so callers must hold the
 * matching one.
 */
#include "audio/manager/ScriptBufferCache.h"

#include <algorithm>
#include <cstring>

#include "sound/System.h"

namespace
{
ScriptFloatArrays gArrays;
}

void SetScriptFloatArrays(const ScriptFloatArrays& arrays) { gArrays = arrays; }
const ScriptFloatArrays& GetScriptFloatArrays() { return gArrays; }

ScriptBufferCache::~ScriptBufferCache()
{
    // The arrays themselves are the collector's once the handles go.
    m_PCMBuffer.Release();
    m_FilterBuffer.Release();
}

void ScriptBufferCache::Allocate(sound::System* system)
{
    if (system == nullptr || gArrays.create == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> filterLock(m_FilterLock);
    std::lock_guard<std::recursive_mutex> pcmLock(m_PCMLock);
    unsigned int blockLength = 0;
    int outputChannels = 0, maxInputChannels = 0;
    system->getDSPBufferSize(&blockLength, nullptr);
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    m_PCMBufferLength = kPCMBufferLength;
    m_PCMBuffer.AcquireStrong(gArrays.create(uint32_t(m_PCMBufferLength)));
    // Sized for the wider of output and input: 1024 samples with 2 output and 8 input channels
    // give 8192 floats.
    m_FilterBufferLength = int32_t(blockLength) * std::max(outputChannels, maxInputChannels);
    m_FilterBuffer.AcquireStrong(gArrays.create(uint32_t(m_FilterBufferLength)));
}

ScriptingObjectPtr ScriptBufferCache::GetBuffer(const ScriptingGCHandle& cached, uint32_t length)
{
    ScriptingObjectPtr array = cached.Resolve();
    const uint32_t cachedLength = array != nullptr && gArrays.length != nullptr ? gArrays.length(array) : 0;
    if (array != nullptr && cachedLength == length)
        return array;
    if (gArrays.create == nullptr)
        return nullptr;
    ScriptingObjectPtr fresh = gArrays.create(length);
    // With 4096 cached elements, a request for 1024 copies 1024 and one for 8192 copies 4096. An
    // array that did not resolve counts as length 0, so nothing is copied.
    const uint32_t copied = std::min(cachedLength, length);
    if (fresh != nullptr && copied > 0 && gArrays.data != nullptr)
        std::memcpy(gArrays.data(fresh), gArrays.data(array), size_t(copied) * sizeof(float));
    return fresh;
}

ScriptingObjectPtr ScriptBufferCache::GetPCMBuffer(uint32_t length) { return GetBuffer(m_PCMBuffer, length); }
ScriptingObjectPtr ScriptBufferCache::GetFilterBuffer(uint32_t length) { return GetBuffer(m_FilterBuffer, length); }
