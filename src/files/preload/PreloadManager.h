#pragma once
// The preload manager: one loading thread ("TolvaPreload") performs queued operations one at
// a time, highest priority first; the main thread integrates their results each frame
// within a budget chosen by the thread's priority.
#include <cstdint>
#include <vector>

#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "files/preload/AsyncOperation.h"

enum PreloadUpdateFlags : int32_t
{
    kPreloadForced = 1 << 0,
    kPreloadWaitingForAll = 1 << 1,
};

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();

    void AddToQueue(AsyncOperation* operation);
    AsyncOperation* GetFrontOperation();
    bool IsLoading();
    bool UpdatePreloading(int32_t flags, int32_t budgetMs);
    void UpdatePreloadingPerFrame();
    void WaitForAllAsyncOperationsToComplete();
    // Waits until the loading thread has performed every operation it can take now (those
    // queued behind one that waits for its integration stay queued); false when that took
    // longer than the timeout.
    bool WaitUntilPerformed(double timeoutSeconds);
    // Each frame integrates all the loaded results there are instead of a time budget's share:
    // under a fixed frame clock a load then takes the same frames on any machine.
    void SetWholeIntegrationPerFrame(bool whole) { m_WholeIntegrationPerFrame = whole; }
    void Stop();

    Thread& GetThread() { return m_Thread; }
    size_t GetQueuedCount();
    size_t GetInProgressCount();
    static int32_t GetBudgetForPriority(int32_t priority);

private:
    static void* LoadingThreadMain(void* self);
    void ProcessSingleOperation();
    void StartLoadingThreadIfNeeded(bool forced);
    bool HasWorkToPerform();

    Thread m_Thread;
    Semaphore m_WorkAvailable;
    Semaphore m_IntegrationFinished;
    Mutex m_QueueLock;
    Mutex m_GateMutex;
    std::vector<AsyncOperation*> m_Queue;
    std::vector<AsyncOperation*> m_InProgress;
    void* m_ScriptingDomain = nullptr;
    bool m_WholeIntegrationPerFrame = false;
};

// What a wait for every queued load does between two polls besides its own short sleep; the
// player installs its poll wait at engine start (none before, and none in tools without it).
typedef void (*PreloadWaitPoll)();
void SetPreloadWaitPoll(PreloadWaitPoll poll);

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
void ReleasePreloadManager();
