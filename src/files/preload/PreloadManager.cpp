/*
 * Runs queued operations on one loading thread and finishes them on the main thread. AddToQueue
 * puts an operation in m_Queue, ProcessSingleOperation moves it to m_InProgress and performs it,
 * and UpdatePreloading integrates the front one and drops the reference the queue held. Both lists
 * are guarded by m_QueueLock. Two semaphores carry the signals: m_WorkAvailable wakes the thread
 * for new work, and m_IntegrationFinished lets it go on after an operation that must be integrated
 * before the next is taken. Stop has to run before the manager goes away, and the destructor calls
 * it.
 */
#include "files/preload/PreloadManager.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"

namespace
{
PreloadManager* gPreloadManager = nullptr;
PreloadWaitPoll gWaitPoll = nullptr;

int64_t ElapsedMs(uint64_t start)
{
    // Whole milliseconds, rounded down: 2,500,000 ns gives 2.
    return int64_t(MachTicksToNanoseconds(GetMachTicks() - start) / 1000000ull);
}
} // namespace

PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = TOLVA_NEW(PreloadManager, kMemManager)();
    return *gPreloadManager;
}

PreloadManager* GetPreloadManagerPtr() { return gPreloadManager; }

void SetPreloadWaitPoll(PreloadWaitPoll poll) { gWaitPoll = poll; }

void ReleasePreloadManager()
{
    if (gPreloadManager != nullptr)
        TOLVA_DELETE(gPreloadManager, kMemManager);
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("TolvaPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager() { Stop(); }

int32_t PreloadManager::GetBudgetForPriority(int32_t priority)
{
    // Milliseconds of integration per frame. UpdatePreloadingPerFrame passes the loading thread's
    // priority, so changing that priority also changes how much of a frame loading may take.
    switch (priority)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::AddToQueue(AsyncOperation* operation)
{
    {
        Mutex::AutoLock lock(m_QueueLock);
        // The queue's own reference, released at the end of UpdatePreloading or, for an operation
        // that was not started, in Stop. The thread is not started here: the signal stays counted
        // until a later update starts it.
        operation->Retain();
        m_Queue.push_back(operation);
    }
    m_WorkAvailable.Signal();
}

AsyncOperation* PreloadManager::GetFrontOperation()
{
    Mutex::AutoLock lock(m_QueueLock);
    return m_InProgress.empty() ? nullptr : m_InProgress.front();
}

size_t PreloadManager::GetQueuedCount()
{
    Mutex::AutoLock lock(m_QueueLock);
    return m_Queue.size();
}

size_t PreloadManager::GetInProgressCount()
{
    Mutex::AutoLock lock(m_QueueLock);
    return m_InProgress.size();
}

bool PreloadManager::IsLoading()
{
    Mutex::AutoLock lock(m_QueueLock);
    return !m_Queue.empty() || !m_InProgress.empty();
}

void* PreloadManager::LoadingThreadMain(void* self)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(self);
    // The scripting domain is attached by the scripting layer once it exists.
    manager.m_ScriptingDomain = nullptr;
    for (;;)
    {
        manager.m_WorkAvailable.Wait();
        manager.m_GateMutex.Lock();
        manager.m_GateMutex.Unlock();
        GlobalCallbacks::Get().preloadThreadWake.Invoke();
        if (manager.m_Thread.IsQuitSignaled())
            break;
        manager.ProcessSingleOperation();
        GetMemoryManager().TempFrameMaintenance();
    }
    return nullptr;
}

void PreloadManager::ProcessSingleOperation()
{
    AsyncOperation* op = nullptr;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_Queue.empty())
            return;
        // The comparison is strict, so among equal priorities the one queued first wins:
        // priorities 0, 2, 2 pick index 1.
        size_t pick = 0;
        for (size_t i = 1; i < m_Queue.size(); ++i)
            if (m_Queue[i]->GetPriority() > m_Queue[pick]->GetPriority())
                pick = i;
        op = m_Queue[pick];
        m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(pick));
        // Leaving one list and entering the other under a single lock keeps IsLoading from seeing
        // neither. The order of this list is the order of integration.
        m_InProgress.push_back(op);
    }
    op->m_StartTime = GetMachTicks();
    op->Perform();
    op->m_ThreadTime = GetMachTicks() - op->m_StartTime;
    // Asked before the state changes: once the operation reads as performed, the main thread may
    // integrate and release it, so it must not be touched after SetState.
    const bool canLoadNext = op->CanLoadNextBeforeIntegration();
    // SetState is a release store: the operation's results and timings are visible to the
    // main thread once it reads the new state.
    op->SetState(kAsyncOperationPerformed);
    if (!canLoadNext)
        m_IntegrationFinished.Wait();
}

void PreloadManager::StartLoadingThreadIfNeeded(bool forced)
{
    // A forced update, as Stop makes, must not start the thread again while it is being shut down.
    if (forced || m_Thread.IsRunning())
        return;
    {
        Mutex::AutoLock lock(m_QueueLock);
        if (m_Queue.empty())
            return;
    }
    m_Thread.SetTempAllocatorSize(256 * 1024);
    m_Thread.Run(&PreloadManager::LoadingThreadMain, this, 128 * 1024, 1);
}

bool PreloadManager::UpdatePreloading(int32_t flags, int32_t budgetMs)
{
    const bool forced = (flags & kPreloadForced) != 0;
    StartLoadingThreadIfNeeded(forced);
    PreloadNeighbourServices& services = GetPreloadNeighbourServices();
    services.UploadManagerStep();
    if (services.HasSubstanceSystem() && services.SubstanceIsBusy())
        services.SubstanceUpdate(forced);

    AsyncOperation* op = GetFrontOperation();
    if (op == nullptr)
        return false;
    // Read before the slice runs. If the loading thread finishes during the slice, this slice may
    // have missed its last results, so completion waits for another pass.
    const int32_t stateBefore = op->GetState();
    const uint64_t integrateStart = GetMachTicks();
    const bool ok = op->IntegrateTimeSliced(budgetMs);
    op->m_IntegrationTime += GetMachTicks() - integrateStart;
    if (!ok)
        return false;
    if (stateBefore != kAsyncOperationPerformed)
        return false;
    if (!(forced || op->GetAllowSceneActivation() || (flags & kPreloadWaitingForAll) != 0))
        return false;

    const uint64_t t0 = GetMachTicks();
    {
        Mutex::AutoLock lock(m_QueueLock);
        // The front is still this operation, since the loading thread appends at the back. It
        // leaves the list before its final step, so an update made from within that step cannot
        // pick it again.
        m_InProgress.erase(m_InProgress.begin());
    }
    op->IntegrateMainThread();
    if (!op->CanLoadNextBeforeIntegration())
        m_IntegrationFinished.Signal();
    const uint64_t now = GetMachTicks();
    op->ReportLoadTimes(MachTicksToMilliseconds(op->m_ThreadTime), MachTicksToMilliseconds(now - t0),
                        MachTicksToMilliseconds(op->m_IntegrationTime), MachTicksToMilliseconds(now - op->m_StartTime));
    // Set before the completion event, so that a callback asking for the state finds the operation
    // done.
    op->SetState(kAsyncOperationDone);
    op->InvokeCompletionEvent();
    op->Release();
    return true;
}

void PreloadManager::UpdatePreloadingPerFrame()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueLock);
        for (AsyncOperation* op : m_Queue)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
        for (AsyncOperation* op : m_InProgress)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }
    const int32_t budget = m_WholeIntegrationPerFrame ? INT32_MAX : GetBudgetForPriority(m_Thread.GetPriority());
    const uint64_t start = GetMachTicks();
    int32_t remaining = budget;
    while (UpdatePreloading(0, remaining))
    {
        // With a budget of 10 ms and 4 ms spent, the next operation gets 6. At least one update
        // runs whatever the budget.
        remaining = int32_t(budget - ElapsedMs(start));
        if (remaining <= 0)
            break;
    }
    GlobalCallbacks::Get().loadingWaitTick.Invoke(false);
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    // The raised priority lasts for the wait alone; left in place, it would also change the
    // per-frame budget.
    const int32_t previous = m_Thread.GetPriority();
    m_Thread.SetPriority(kHighPriority);
    while (IsLoading())
    {
        UpdatePreloading(kPreloadWaitingForAll, 16);
        // The last pass too ends with the listeners told, so they hear that loading stopped.
        if (gWaitPoll != nullptr)
            gWaitPoll();
        // A short sleep: the loads waited for finish sooner, and the frame that waits for
        // them is held the less.
        Thread::Sleep(0.001);
        GlobalCallbacks::Get().loadingWaitTick.Invoke(IsLoading());
    }
    m_Thread.SetPriority(previous);
}

bool PreloadManager::HasWorkToPerform()
{
    Mutex::AutoLock lock(m_QueueLock);
    for (const AsyncOperation* op : m_InProgress)
    {
        // The state does not change when the thread takes an operation, so one in this list that
        // still reads as queued is being performed now.
        if (op->GetState() == kAsyncOperationQueued)
            return true;
        // The thread waits for this one's integration before it takes the next.
        if (op->GetState() == kAsyncOperationPerformed && !op->CanLoadNextBeforeIntegration())
            return false;
    }
    return !m_Queue.empty();
}

bool PreloadManager::WaitUntilPerformed(double timeoutSeconds)
{
    StartLoadingThreadIfNeeded(false);
    const uint64_t start = GetMachTicks();
    while (HasWorkToPerform())
    {
        if (double(MachTicksToNanoseconds(GetMachTicks() - start)) * 1e-9 > timeoutSeconds)
            return false;
        Thread::Sleep(0.001);
    }
    return true;
}

void PreloadManager::Stop()
{
    // The quit flag is set before the signal, so the woken thread finds it. The forced updates
    // below then integrate what was already started, which also frees a thread that is blocked
    // waiting for an integration.
    m_Thread.SignalQuit();
    m_WorkAvailable.Signal();
    for (;;)
    {
        bool inProgress;
        {
            Mutex::AutoLock lock(m_QueueLock);
            inProgress = !m_InProgress.empty();
        }
        if (!m_Thread.IsRunning() && !inProgress)
            break;
        UpdatePreloading(kPreloadForced, 2147483647);
        // Polling often keeps shutdown short; nothing waits on the length of the sleep.
        Thread::Sleep(0.001);
    }
    m_Thread.WaitForExit(false);
    // Drops counts left by operations that were signalled but not taken.
    m_WorkAvailable.Reset();
    std::vector<AsyncOperation*> queued;
    {
        Mutex::AutoLock lock(m_QueueLock);
        queued.swap(m_Queue);
    }
    // Operations that never ran still own user data: release it whether or not a completion
    // callback was set, without calling the completion callback.
    for (AsyncOperation* op : queued)
    {
        op->ReleaseUserData();
        op->Release();
    }
    m_ScriptingDomain = nullptr;
}
