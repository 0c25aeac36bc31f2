#pragma once
// The engine thread. Every engine thread runs its entry through ThreadMain, which gives it
// its own temporary stack allocator for its lifetime and the engine name as OS name.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <pthread.h>

#include "core/threads/ThreadId.h"

class Thread;

// Priorities 0..5; 2 is the default and leaves the system's scheduling untouched.
enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kAboveNormalPriority = 3,
    kHighPriority = 4,
    kRealtimePriority = 5,
};

// The quality-of-service class a thread is created with when no stack size is given.
int ThreadQualityOfServiceClass(int priority);
// The scheduling priority a thread gets for an engine priority, from the policy's minimum
// and maximum and the priority the thread had right after creation.
int ThreadSchedulingPriority(int priority, int minimum, int maximum, int defaultPriority);

class PlatformThread
{
public:
    // Starts ThreadMain for the thread object. False (reported) when the system refused.
    bool Create(Thread* thread, size_t stackSize, int processorMask);
    void Join(const Thread* thread);
    void UpdatePriority(const Thread* thread);
    bool HasHandle() const { return m_HasHandle; }
    pthread_t GetHandle() const { return m_Handle; }
    int GetDefaultPriority() const { return m_DefaultPriority; }
    int GetProcessorMask() const { return m_ProcessorMask; }

private:
    pthread_t m_Handle{};
    bool m_HasHandle = false;
    int32_t m_DefaultPriority = 0;
    int32_t m_ProcessorMask = -1;
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void*);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. stackSize 0 = the system's default with the priority's
    // quality-of-service class; processorMask -1 = any (stored, not applied here).
    // Returns false, with the thread not running, when the system could not create it.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processorMask = -1);
    void SignalQuit();
    bool IsQuitSignaled() const { return __atomic_load_n(&m_QuitRequested, __ATOMIC_ACQUIRE); }
    void WaitForExit(bool signalQuit = true);
    bool IsRunning() const { return __atomic_load_n(&m_Running, __ATOMIC_ACQUIRE); }

    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    // The full engine name; the system gets its first 15 bytes. The text must outlive the thread.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }
    const PlatformThread& GetPlatformThread() const { return m_PlatformThread; }

    // Sleeps; 0 gives up the time slice.
    static void Sleep(double seconds);
    // The timespec Sleep passes to nanosleep.
    static timespec SleepInterval(double seconds);

    static void* ThreadMain(void* thread);

private:
    friend class PlatformThread;
    bool m_QuitRequested = false;
    PlatformThread m_PlatformThread;
    void* m_UserData = nullptr;
    EntryFunction m_Entry = nullptr;
    bool m_Running = false;
    int32_t m_Priority = kNormalPriority;
    size_t m_TempAllocatorSize = 65536;
    const char* m_Name = nullptr;
};

// One processor yield hint for spin loops.
inline void YieldProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Copies the first 15 bytes of an engine thread name (the system's limit) into out.
void TruncateThreadNameForSystem(const char* name, char (&out)[16]);
