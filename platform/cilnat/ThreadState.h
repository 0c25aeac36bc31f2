#pragma once
// The runtime's record of the calling thread, read once per call into managed code: the
// shadow stack of managed frames (a fixed array, so a call pushes with two stores), the
// number of active invokes, and whether finalizers may run here.
#include <cstdint>

namespace cilnat
{
struct MethodInfo;

struct ThreadState
{
    // Frames deeper than this still count but are left out of stack traces.
    static constexpr int32_t kShadowCapacity = 512;

    int32_t depth;          // managed frames on the shadow stack
    int32_t invokeDepth;    // runtime invokes active (next to depth: an invoke saves and restores both at once)
    bool isMainThread;      // the thread that started the runtime: finalizers run here
    bool runningFinalizers;
    const MethodInfo* frames[kShadowCapacity];
};

// The calling thread's record (zeroed on first use).
ThreadState& CurrentThreadState();
} // namespace cilnat
