/*
 * Runs an entry function on its own pthread and controls it through atomic flags and a system
 * handle. Run stores the entry and the flags, PlatformThread::Create starts the thread, and
 * ThreadMain prepares the thread's memory, calls the entry and clears m_Running. Quitting is
 * cooperative: SignalQuit only raises a flag that the entry has to poll, and WaitForExit joins.
 * The Thread object must stay alive until that join, because the new thread reads and writes it.
 */
#include "core/threads/Thread.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sched.h>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/MemoryBarrier.h"
#include "core/threads/ThreadPlatform.h"

// Priorities 2 and 3, like unknown values, get the default class 21.
int ThreadQualityOfServiceClass(int priority)
{
    switch (priority)
    {
        case kLowPriority: return 9;          // background
        case kBelowNormalPriority: return 17; // utility
        case kHighPriority: return 25;        // user-initiated
        case kRealtimePriority: return 33;    // user-interactive
        default: return 21;                   // default
    }
}

int ThreadSchedulingPriority(int priority, int minimum, int maximum, int defaultPriority)
{
    switch (priority)
    {
        case kLowPriority: return minimum;
        // Halfway between minimum and default, rounded down: with 10 and 31 this gives 10 + 21 / 2
        // = 20.
        case kBelowNormalPriority: return minimum + (defaultPriority - minimum) / 2;
        case kNormalPriority: return defaultPriority;
        case kHighPriority:
        case kRealtimePriority: return maximum;
        default: return minimum;
    }
}

void TruncateThreadNameForSystem(const char* name, char (&out)[16])
{
    // Stops after 15 bytes, so the terminator lands in out[15] at the latest.
    size_t length = strnlen(name, 15);
    memcpy(out, name, length);
    out[length] = '\0';
}

bool PlatformThread::Create(Thread* thread, size_t stackSize, int processorMask)
{
    ThreadPlatform& platform = GetThreadPlatform();
    m_DefaultPriority = 0;
    m_ProcessorMask = processorMask;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        platform.SetStackSize(&attributes, stackSize);
    else
        platform.SetQualityOfServiceClass(&attributes, ThreadQualityOfServiceClass(thread->m_Priority), 0);

    pthread_t handle;
    int result = platform.CreateThread(&handle, &attributes, &Thread::ThreadMain, thread);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        ErrorStringMsg("Failed to create thread '%s': error %d", thread->m_Name != nullptr ? thread->m_Name : "", result);
        m_HasHandle = false;
        return false;
    }
    m_Handle = handle;
    m_HasHandle = true;

    int policy = 0;
    sched_param parameters{};
    // The priority the system gave the new thread is the reference for later changes, and
    // kNormalPriority returns to it. It has to be read before UpdatePriority alters it; if the
    // query fails it stays 0.
    if (platform.GetSchedulingParameters(m_Handle, &policy, &parameters) == 0)
        m_DefaultPriority = parameters.sched_priority;
    if (thread->m_Priority != kNormalPriority)
        UpdatePriority(thread);
    return true;
}

void PlatformThread::UpdatePriority(const Thread* thread)
{
    if (!m_HasHandle)
        return;
    ThreadPlatform& platform = GetThreadPlatform();
    int policy = 0;
    sched_param parameters{};
    if (platform.GetSchedulingParameters(m_Handle, &policy, &parameters) != 0)
        return;
    int minimum = platform.GetPriorityMinimum(policy);
    int maximum = platform.GetPriorityMaximum(policy);
    int target = ThreadSchedulingPriority(thread->m_Priority, minimum, maximum, m_DefaultPriority);
    // Where the policy's minimum, maximum and default are all 0, the target is 0 too and no call
    // is made.
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    platform.SetSchedulingParameters(m_Handle, policy, &parameters);
}

void PlatformThread::Join(const Thread* thread)
{
    if (m_HasHandle && pthread_equal(m_Handle, pthread_self()))
        ErrorStringMsg("***Thread '%s' tried to join itself!***", thread->m_Name != nullptr ? thread->m_Name : "");
    if (m_HasHandle)
    {
        int result = pthread_join(m_Handle, nullptr);
        if (result != 0)
            ErrorStringMsg("Error joining threads: %d", result);
    }
    // A pthread may be joined only once; dropping the handle makes a second Join do nothing.
    m_HasHandle = false;
    m_Handle = pthread_t{};
}

Thread::Thread() = default;
Thread::~Thread() = default;

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processorMask)
{
    __atomic_store_n(&m_QuitRequested, false, __ATOMIC_SEQ_CST);
    m_Entry = entry;
    m_UserData = userData;
    // Set before the thread exists: a short entry may finish before Create returns, and setting
    // the flag afterwards would overwrite the false stored by ThreadMain.
    __atomic_store_n(&m_Running, true, __ATOMIC_SEQ_CST);
    if (!m_PlatformThread.Create(this, stackSize, processorMask))
    {
        __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
        return false;
    }
    return true;
}

void Thread::SignalQuit()
{
    __atomic_store_n(&m_QuitRequested, true, __ATOMIC_SEQ_CST);
    FullMemoryBarrier();
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    // Joins even when m_Running is already false, since a thread whose entry has returned still
    // holds its pthread resources until it is joined.
    m_PlatformThread.Join(this);
    __atomic_store_n(&m_Running, false, __ATOMIC_SEQ_CST);
}

void Thread::SetPriority(int priority)
{
    if (priority == m_Priority)
        return;
    // Before Run the value is only stored; Create applies it once there is a handle.
    m_Priority = priority;
    if (IsRunning())
        m_PlatformThread.UpdatePriority(this);
}

timespec Thread::SleepInterval(double seconds)
{
    float value = float(seconds);
    float whole = floorf(value);
    // For 1.5 seconds: whole is 1, the rest 500000 microseconds, so tv_nsec is 500000000.
    // Fractions of a microsecond are cut off, so 0.0000005 becomes a zero interval and Sleep
    // yields.
    long microseconds = long((value - whole) * 1000000.0f);
    timespec interval;
    interval.tv_sec = time_t(whole);
    interval.tv_nsec = microseconds * 1000;
    return interval;
}

void Thread::Sleep(double seconds)
{
    timespec interval = SleepInterval(seconds);
    if (interval.tv_sec == 0 && interval.tv_nsec == 0)
    {
        // A zero-length nanosleep still costs a timer slack here; yielding is what is meant.
        sched_yield();
        return;
    }
    // nanosleep writes the remaining time back into interval, so after a signal only the rest is
    // slept. Any other error ends the loop.
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR)
    {
    }
}

void* Thread::ThreadMain(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    // The allocator size and the name are read here on the new thread, so both must be set before
    // Run.
    GetMemoryManager().ThreadInitialize(thread->m_TempAllocatorSize);
    if (thread->m_Name != nullptr)
    {
        char systemName[16];
        TruncateThreadNameForSystem(thread->m_Name, systemName);
        GetThreadPlatform().SetCurrentThreadName(systemName);
    }
    void* result = thread->m_Entry(thread->m_UserData);
    // IsRunning turns false here while the cleanup is still to come; only the join shows that the
    // thread has ended.
    __atomic_store_n(&thread->m_Running, false, __ATOMIC_SEQ_CST);
    FullMemoryBarrier();
    GetMemoryManager().ThreadCleanup();
    return result;
}
