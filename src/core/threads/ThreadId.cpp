/*
 * Records one thread as the main one and compares callers with it through pthread_equal.
 */
#include "core/threads/ThreadId.h"

#include <atomic>

namespace
{
std::atomic<bool> gHasMainThread{false};
pthread_t gMainThread;
}

ThreadId GetCurrentThreadID() { return pthread_self(); }

void SetMainThreadID()
{
    gMainThread = pthread_self();
    // Stored after gMainThread with release order, so a reader that sees true also sees the
    // handle.
    gHasMainThread.store(true, std::memory_order_release);
}

bool HasMainThreadID() { return gHasMainThread.load(std::memory_order_acquire); }

ThreadId GetMainThreadID() { return gMainThread; }

bool CurrentThreadIsMainThread()
{
    return gHasMainThread.load(std::memory_order_acquire) && pthread_equal(gMainThread, pthread_self());
}
