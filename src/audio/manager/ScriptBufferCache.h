#pragma once
// The managed float arrays that script PCM readers (kit stream thread) and script filters
// (kit mixer thread) fill. Each side holds its own lock while its script runs; allocation
// takes both, filter lock first, so an array never changes under a running callback.
#include <cstdint>
#include <mutex>

#include "objects/base/Object.h"

namespace sound
{
class System;
}

// The script side's float arrays (installed by the scripting layer; unset: none are made).
struct ScriptFloatArrays
{
    ScriptingObjectPtr (*create)(uint32_t length) = nullptr;
    uint32_t (*length)(ScriptingObjectPtr array) = nullptr;
    float* (*data)(ScriptingObjectPtr array) = nullptr;
};
void SetScriptFloatArrays(const ScriptFloatArrays& arrays);
const ScriptFloatArrays& GetScriptFloatArrays();

class ScriptBufferCache
{
public:
    static constexpr int32_t kPCMBufferLength = 4096;

    ScriptBufferCache() = default;
    ~ScriptBufferCache();
    ScriptBufferCache(const ScriptBufferCache&) = delete;
    ScriptBufferCache& operator=(const ScriptBufferCache&) = delete;

    // (Re)makes both arrays for the running system's block length and channel counts.
    void Allocate(sound::System* system);

    // Called with the matching lock held: the cached array when it has length elements,
    // otherwise a new array (not cached) starting with the cached array's elements.
    ScriptingObjectPtr GetPCMBuffer(uint32_t length);
    ScriptingObjectPtr GetFilterBuffer(uint32_t length);

    std::recursive_mutex& GetFilterLock() { return m_FilterLock; }
    std::recursive_mutex& GetPCMLock() { return m_PCMLock; }
    int32_t GetPCMBufferLength() const { return m_PCMBufferLength; }
    int32_t GetFilterBufferLength() const { return m_FilterBufferLength; }

private:
    static ScriptingObjectPtr GetBuffer(const ScriptingGCHandle& cached, uint32_t length);

    ScriptingGCHandle m_PCMBuffer;
    int32_t m_PCMBufferLength = kPCMBufferLength;
    ScriptingGCHandle m_FilterBuffer;
    int32_t m_FilterBufferLength = 0;
    std::recursive_mutex m_FilterLock;
    std::recursive_mutex m_PCMLock;
};
