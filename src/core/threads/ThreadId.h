#pragma once
// The record of the main thread. Being on the main thread means the calling thread's
// handle equals the recorded one.
#include <pthread.h>

typedef pthread_t ThreadId;

ThreadId GetCurrentThreadID();
// Records the calling thread as the main thread.
void SetMainThreadID();
// Whether a main thread has been recorded. Start-up records it once, before any other engine
// thread exists (those threads read the record without a lock).
bool HasMainThreadID();
ThreadId GetMainThreadID();
bool CurrentThreadIsMainThread();
