/*
 * Shares a capture hook pointer and a flag between threads: release stores paired with acquire
 * loads let a reader see everything written before the value was set.
 */
#include "player/platform/AudioCaptureHook.h"

#include <atomic>

namespace
{
std::atomic<AudioCaptureHook*> gHook{nullptr};
std::atomic<bool> gOutputFills{false};
}

void SetAudioCaptureHook(AudioCaptureHook* hook)
{
    gHook.store(hook, std::memory_order_release);
}

AudioCaptureHook* GetAudioCaptureHook()
{
    return gHook.load(std::memory_order_acquire);
}

void SetAudioOutputFillsCapture(bool fills)
{
    gOutputFills.store(fills, std::memory_order_release);
}

bool DoesAudioOutputFillCapture()
{
    return gOutputFills.load(std::memory_order_acquire);
}
