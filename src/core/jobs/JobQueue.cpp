/*
 * Runs jobs in groups on a fixed set of worker threads, where a group may wait for one earlier
 * group. A scheduled group enters a FIFO of unstarted groups or has its jobs pushed onto a stack
 * of ready ones; workers, waiting threads and shutdown take work from there and run it through
 * ExecuteJob. A group's state is one 128-bit word, a list pointer beside a version, so starting,
 * joining and finishing are single atomic steps. Nodes are recycled through two stacks shared by
 * the queues, which must exist before a queue allocates and outlive its last job.
 */
#include "core/jobs/JobQueue.h"

#include <atomic>
#include <new>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicQueue.h"
#include "core/threads/AtomicStack.h"
#include "core/threads/ThreadId.h"

namespace
{
// Groups wait here together with their node and keep their version, so a handle to an earlier use
// still reads valid memory and finds that use done.
AtomicStack* gFreeGroupStack = nullptr;
AtomicStack* gFreeJobStack = nullptr;
// Counts fresh allocations of job nodes, group nodes and groups, not reuse, and is not lowered
// when they are freed.
std::atomic<uint64_t> gAllocationCount{0};

// A group's count keeps the number of unfinished jobs in the low 31 bits; the queue reference lies
// outside them and must be masked off before comparing.
const uint32_t kCountMask = 0x7FFFFFFFu;

// A recycled node still holds the fields of its last use, so the caller has to set function,
// userData, index, group and link.
JobNode* AllocateJobNode()
{
    JobNode* node = static_cast<JobNode*>(gFreeJobStack->Pop());
    if (node == nullptr)
    {
        node = static_cast<JobNode*>(TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(JobNode), 16));
        gAllocationCount.fetch_add(1, std::memory_order_relaxed);
    }
    return node;
}

void FreeJobNode(JobNode* node) { gFreeJobStack->Push(node); }

// A recycled pair comes back with its version untouched, and callers must not reset it, or old
// handles would match the new use. A fresh group starts at version 0 with an empty list.
JobGroupNode* AllocateGroupNode()
{
    JobGroupNode* node = static_cast<JobGroupNode*>(gFreeGroupStack->Pop());
    if (node != nullptr)
        return node;
    node = static_cast<JobGroupNode*>(TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(JobGroupNode), 16));
    JobGroup* group = static_cast<JobGroup*>(TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup), alignof(JobGroup)));
    gAllocationCount.fetch_add(2, std::memory_order_relaxed);
    group->head = MakeAtomicWord128(uint64_t(0), uint64_t(0));
    group->count = 0;
    group->node = node;
    node->SetNext(nullptr);
    node->SetData(0, group);
    node->SetData(1, nullptr);
    node->SetData(2, nullptr);
    return node;
}

// Stands in a waiter node as its function; the thread that finishes the group calls it to wake the
// sleeper.
void SignalSemaphoreJob(void* semaphore) { static_cast<Semaphore*>(semaphore)->Signal(); }

// The per-thread wait semaphore, created on first use and released when the thread ends.
struct WaitSemaphoreHolder
{
    Semaphore* semaphore = nullptr;
    ~WaitSemaphoreHolder()
    {
        if (semaphore != nullptr)
        {
            semaphore->~Semaphore();
            TOLVA_FREE(kMemThread, semaphore);
        }
    }
};
thread_local WaitSemaphoreHolder tWaitSemaphore;

Semaphore* GetThreadWaitSemaphore()
{
    if (tWaitSemaphore.semaphore == nullptr)
        tWaitSemaphore.semaphore = TOLVA_NEW(Semaphore, kMemThread)();
    return tWaitSemaphore.semaphore;
}

inline JobNode* HeadList(AtomicWord128 head) { return AtomicWord128Pointer<JobNode>(head); }
// An even version with a list means the group has not started and the list holds its own jobs. An
// odd version means it is running and the list holds what waits for it. The next even version
// means done. A group scheduled at version 4 gives a handle with 6: 4 is unstarted, 5 running, and
// any other value means that use is over.
inline uint64_t HeadVersion(AtomicWord128 head) { return AtomicWord128High(head); }

// The calling thread's number in its queue: workers count from 0, any other thread takes
// the number after the last worker's.
thread_local int tWorkerNumber = -1;

// Runs the parallel group's unclaimed indices until none is left: the run of the thread's
// own number first, then the others in turn. Every index is handed out once by the
// increment of its run; what the calls write is published by the group's count, as for
// any job.
void RunClaimedIndices(JobGroup* group, JobForEachFunc function, void* userData, int threadNumber)
{
    const uint32_t ranges = group->rangeCount;
    // The modulo needs at least one range, which CreateParallelGroup ensures by refusing counts
    // below 1. With 4 ranges, thread number 6 starts at range 2 and goes on with 3, 0 and 1.
    uint32_t r = uint32_t(threadNumber) % ranges;
    for (uint32_t visited = 0; visited < ranges; ++visited, r = r + 1 == ranges ? 0 : r + 1)
    {
        JobItemRange& range = group->ranges[r];
        for (;;)
        {
            // A claimer that finds the range used up has still incremented it, so next can end
            // beyond end; that is why the test below is >= and not ==.
            const uint32_t index = __atomic_fetch_add(&range.next, 1u, __ATOMIC_RELAXED);
            if (index >= range.end)
                break;
            function(userData, index);
        }
    }
}

int ChainLength(JobNode* first)
{
    int length = 0;
    for (JobNode* node = first; node != nullptr; node = node->NextJob())
        ++length;
    return length;
}
}

// Does nothing for a stack that exists, so each queue's constructor can call it.
void CreateJobFreeStacks()
{
    if (gFreeGroupStack == nullptr)
        gFreeGroupStack = AtomicStack::Create();
    if (gFreeJobStack == nullptr)
        gFreeJobStack = AtomicStack::Create();
}

// Call this after the last queue is destroyed: jobs return their nodes to these stacks as they
// finish, including those run during shutdown.
void DestroyJobFreeStacks()
{
    if (gFreeGroupStack != nullptr)
    {
        AtomicNode* node = gFreeGroupStack->PopAll();
        while (node != nullptr)
        {
            // The link lives in the node, so it is read before the node is freed.
            AtomicNode* next = node->Next();
            JobGroup* group = static_cast<JobGroupNode*>(node)->Group();
            TOLVA_FREE(kMemThread, group);
            TOLVA_FREE(kMemThread, node);
            node = next;
        }
        AtomicStack::Destroy(gFreeGroupStack);
        gFreeGroupStack = nullptr;
    }
    if (gFreeJobStack != nullptr)
    {
        AtomicNode* node = gFreeJobStack->PopAll();
        while (node != nullptr)
        {
            AtomicNode* next = node->Next();
            TOLVA_FREE(kMemThread, node);
            node = next;
        }
        AtomicStack::Destroy(gFreeJobStack);
        gFreeJobStack = nullptr;
    }
}

uint64_t GetJobSystemAllocationCount() { return gAllocationCount.load(std::memory_order_relaxed); }

JobQueue::JobQueue(const char* groupName, const char* threadName, int threadCount, size_t tempAllocatorSize, int priority)
    : m_WakeSemaphore(0), m_GroupName(groupName), m_ThreadName(threadName)
{
    CreateJobFreeStacks();
    // The main thread sleeps on its wait semaphore when it waits for a group; made now, so
    // that the first wait of a frame does not allocate.
    if (CurrentThreadIsMainThread())
        GetThreadWaitSemaphore();
    m_ReadyStack = AtomicStack::Create();
    m_GroupFifo = AtomicQueue::Create(kMemThread);
    m_RootGroup = CreateGroup(0, nullptr, 0);
    // The root group has no jobs, so ScheduleGroup cannot start it and its version stays two below
    // this one. ChainBehindDependency treats it as no dependency at all.
    m_RootVersion = m_RootGroup->Version() + 2;

    if (threadCount < 0)
        threadCount = 0;
    m_RequestedThreadCount = threadCount;
    if (threadCount > 0)
    {
        m_Threads = static_cast<Thread*>(TOLVA_MALLOC(kMemThread, sizeof(Thread) * size_t(threadCount)));
        for (int i = 0; i < threadCount; ++i)
            new (&m_Threads[i]) Thread();
    }
    m_WakeSemaphore.SetMaximum(threadCount);
    __atomic_store_n(&m_ThreadCount, threadCount, __ATOMIC_RELEASE);
    int started = 0;
    for (int i = 0; i < threadCount; ++i)
    {
        // A slot whose thread could not be created is reused for the next attempt, so the
        // running workers are always the first GetThreadCount() entries.
        Thread& thread = m_Threads[started];
        thread.SetName(threadName);
        thread.SetTempAllocatorSize(tempAllocatorSize);
        if (!thread.Run(&JobQueue::WorkerEntry, this, 0, -1))
            continue;
        thread.SetPriority(priority);
        ++started;
    }
    if (started < threadCount)
    {
        if (started == 0)
            ErrorStringMsg("%s: no worker thread could be started; jobs run on the submitting thread", groupName);
        else
            ErrorStringMsg("%s: only %d of %d worker threads could be started", groupName, started, threadCount);
        // The count must end at the number of threads that really run. At 0, scheduling runs the
        // jobs on the calling thread; a higher number would leave them queued for workers that do
        // not exist. Shutdown also joins exactly this many entries.
        m_WakeSemaphore.SetMaximum(started);
        __atomic_store_n(&m_ThreadCount, started, __ATOMIC_RELEASE);
    }
}

JobQueue::~JobQueue()
{
    // Has no effect if the queue was shut down before. The workers must have exited before the
    // threads, the root group and the two containers they use are freed.
    Shutdown(1);
    // Slots whose thread did not start were constructed too, so the loop goes by the requested
    // count; GetThreadCount() is 0 by now.
    for (int i = 0; i < m_RequestedThreadCount; ++i)
        m_Threads[i].~Thread();
    if (m_Threads != nullptr)
        TOLVA_FREE(kMemThread, m_Threads);
    m_Threads = nullptr;
    // The root group is freed rather than recycled: handles that name it must never see it
    // "not started" again.
    TOLVA_FREE(kMemThread, m_RootGroup->node);
    TOLVA_FREE(kMemThread, m_RootGroup);
    m_RootGroup = nullptr;
    AtomicQueue::Destroy(m_GroupFifo, kMemThread);
    AtomicStack::Destroy(m_ReadyStack);
}

void* JobQueue::WorkerEntry(void* queue)
{
    static_cast<JobQueue*>(queue)->WorkerLoop();
    return nullptr;
}

void JobQueue::WorkerLoop()
{
    // Numbers follow the order in which workers arrive here, not their slot in m_Threads. They
    // decide which index range a worker tries first in a parallel group.
    tWorkerNumber = __atomic_fetch_add(&m_NextWorkerNumber, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&m_Active, 1, __ATOMIC_SEQ_CST);
    int spins = 0;
    for (;;)
    {
        // Read before looking for work: in mode 2 a worker leaves after a search that began with
        // the stop already visible and found nothing. Mode 1 leaves at once, and
        // FinishLeftoverWork runs what remains.
        int32_t stopMode = __atomic_load_n(&m_StopMode, __ATOMIC_ACQUIRE);
        if (stopMode == 1)
            break;
        if (TryRunReadyJob() || TryStartQueuedGroup())
        {
            spins = 0;
            continue;
        }
        if (stopMode == 2)
            break;
        // With at least as many unbegun jobs as awake workers, more work is likely to turn up
        // soon, so the worker yields instead of sleeping: 3 pending and 2 awake yields, 1 pending
        // and 2 awake sleeps. Pending also counts jobs still held behind a dependency, which
        // nobody can take yet, hence the limit of 10 tries.
        if (spins != 10 && __atomic_load_n(&m_Pending, __ATOMIC_ACQUIRE) >= __atomic_load_n(&m_Active, __ATOMIC_ACQUIRE))
        {
            Thread::Sleep(0);
            ++spins;
            continue;
        }
        __atomic_sub_fetch(&m_Active, 1, __ATOMIC_SEQ_CST);
        m_WakeSemaphore.Wait();
        __atomic_add_fetch(&m_Active, 1, __ATOMIC_SEQ_CST);
        spins = 0;
    }
    __atomic_sub_fetch(&m_Active, 1, __ATOMIC_SEQ_CST);
}

void JobQueue::WakeWorkers(int jobs)
{
    int threads = GetThreadCount();
    // Waking more workers than there are jobs would bring them back empty-handed; with no workers
    // nothing is signalled.
    int wake = jobs < threads ? jobs : threads;
    if (wake > 0)
        m_WakeSemaphore.Signal(wake);
}

void JobQueue::PushReady(JobNode* first, JobNode* last, int count)
{
    m_ReadyStack->PushAll(first, last);
    WakeWorkers(count);
}

// Builds an unstarted group whose job nodes are linked in index order but have no function yet;
// the caller fills them in before scheduling. With jobCount 0 the list is empty, and scheduling
// such a group yields an empty handle.
JobGroup* JobQueue::CreateGroup(int jobCount, JobGroup* dependency, int32_t dependencyVersion)
{
    JobGroupNode* node = AllocateGroupNode();
    JobGroup* group = node->Group();
    node->SetNext(nullptr);
    group->node = node;
    JobNode* first = nullptr;
    JobNode* last = nullptr;
    for (int i = 0; i < jobCount; ++i)
    {
        JobNode* job = AllocateJobNode();
        job->function = nullptr;
        job->userData = nullptr;
        job->index = 0;
        job->group = group;
        job->SetNext(nullptr);
        if (last != nullptr)
            last->SetNext(job);
        else
            first = job;
        last = job;
    }
    group->lastJob = last;
    __atomic_store_n(&group->count, uint32_t(jobCount), __ATOMIC_RELAXED);
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency;
    group->dependencyVersion = dependencyVersion;
    group->mode = 0;
    group->rangeCount = 0;
    // The new list goes in under the old version. Keeping the number is what makes handles from
    // the group's earlier uses read as done.
    AtomicWord128 head = AtomicLoad128(&group->head);
    AtomicExchange128(&group->head, MakeAtomicWord128(first, HeadVersion(head)));
    return group;
}

JobWaitHandle JobQueue::ScheduleGroup(JobGroup* group, int32_t mode)
{
    AtomicWord128 head = AtomicLoad128(&group->head);
    JobNode* list = HeadList(head);
    if (list == nullptr)
        return JobWaitHandle();
    uint64_t version = HeadVersion(head);
    // The completion is part of the count but runs inside the last job, not as a job of its own.
    // Four jobs with a completion have a count of 5 and raise m_Pending by 4, matching the four
    // decrements in ExecuteJob.
    int jobs = int(__atomic_load_n(&group->count, __ATOMIC_RELAXED) & kCountMask) - (group->completion != nullptr ? 1 : 0);
    __atomic_add_fetch(&m_Pending, jobs, __ATOMIC_SEQ_CST);
    group->mode = mode;
    JobWaitHandle handle;
    handle.group = group;
    handle.version = int32_t(uint32_t(version + 2));

    if (GetThreadCount() == 0)
    {
        // Nobody else would ever run it: run it here, now.
        WaitForGroup(group, handle.version);
        return handle;
    }

    if (mode == kJobScheduleStartNow)
    {
        // Taking the list and making the version odd in one exchange marks the group as started,
        // so a waiter that looks at it now joins it instead of starting it again.
        AtomicExchange128(&group->head, MakeAtomicWord128(uint64_t(0), version + 1));
        if (HasRealDependency(group))
            ChainBehindDependency(group, list, group->lastJob);
        else
            m_ReadyStack->PushAll(list, group->lastJob);
    }
    else
    {
        // A waiter can start and finish the group while its node is still in the FIFO. The
        // reference, set before the node is visible there, keeps group and node from being
        // recycled until the queue has let go of them.
        __atomic_or_fetch(&group->count, kJobGroupQueueReference, __ATOMIC_SEQ_CST);
        m_GroupFifo->Enqueue(group->node);
    }
    // The group may already be finished and reused here, so the code works with the local job
    // count and handle alone.
    WakeWorkers(jobs);
    return handle;
}

// Schedules groups linked through their nodes, from first to last, in one enqueue. They must
// already carry the queue reference: none is added here, while taking a group from the FIFO and
// the path without workers both drop one.
void JobQueue::ScheduleGroupChain(JobGroup* first, JobGroup* last)
{
    if (first == nullptr || last == nullptr)
        return;
    int total = 0;
    for (JobGroup* group = first;;)
    {
        int jobs = int(__atomic_load_n(&group->count, __ATOMIC_RELAXED) & kCountMask) - (group->completion != nullptr ? 1 : 0);
        total += jobs;
        if (group == last)
            break;
        group = static_cast<JobGroupNode*>(group->node->Next())->Group();
    }
    // Raised before the groups become visible, because workers lower it as soon as they run a job.
    __atomic_add_fetch(&m_Pending, total, __ATOMIC_SEQ_CST);

    if (GetThreadCount() == 0)
    {
        JobGroup* group = first;
        for (;;)
        {
            // Read the link first: running the group recycles it and its node.
            JobGroup* next = group == last ? nullptr : static_cast<JobGroupNode*>(group->node->Next())->Group();
            AtomicWord128 head = AtomicLoad128(&group->head);
            uint64_t version = HeadVersion(head);
            // An unstarted group at version 4 and a running one at 5 both give 6; 0 marks a group
            // that is already finished and needs no wait.
            int32_t handleVersion = 0;
            if ((version & 1) == 0 && HeadList(head) != nullptr)
                handleVersion = int32_t(uint32_t(version + 2));
            else if ((version & 1) != 0)
                handleVersion = int32_t(uint32_t(version + 1));
            // Dropped before the wait, so that the last job run there can recycle the group. If
            // the group is finished already, this call recycles it.
            DropQueueReference(group);
            if (handleVersion != 0)
                WaitForGroup(group, handleVersion);
            if (next == nullptr)
                break;
            group = next;
        }
        return;
    }
    m_GroupFifo->EnqueueAll(first->node, last->node);
    WakeWorkers(total);
}

// Puts the nodes first..last in front of the list of a group that is running at the given version.
// False means the group has left that version: it will not release these nodes, and the caller
// keeps them.
bool JobQueue::AddContinuation(JobGroup* group, JobNode* first, JobNode* last, int32_t version)
{
    AtomicWord128 head = AtomicLoad128(&group->head);
    for (;;)
    {
        if (int32_t(uint32_t(HeadVersion(head))) != version)
            return false;
        last->SetNext(HeadList(head));
        // Version and list are swapped together, so the group cannot finish between the check and
        // the insertion; a retry checks the version again.
        if (AtomicCompareExchange128(&group->head, head, MakeAtomicWord128(first, HeadVersion(head))))
            return true;
    }
}

// Makes a started group's jobs wait for its dependency, walking up as far as unstarted groups
// reach. If C depends on B and B on A, none started, then C's jobs are hung behind B, B's behind
// A, and A's go to the ready stack. The walk ends at a missing, root, running or finished
// dependency.
void JobQueue::ChainBehindDependency(JobGroup* group, JobNode* first, JobNode* last)
{
    JobGroup* dependency = group->dependency;
    int32_t handleVersion = group->dependencyVersion;
    for (;;)
    {
        if (dependency == nullptr || dependency == m_RootGroup)
        {
            PushReady(first, last, ChainLength(first));
            return;
        }
        AtomicWord128 head = AtomicLoad128(&dependency->head);
        int32_t version = int32_t(uint32_t(HeadVersion(head)));
        JobNode* list = HeadList(head);
        if (version == handleVersion - 2 && list != nullptr)
        {
            AtomicWord128 started = MakeAtomicWord128(uint64_t(0), HeadVersion(head) + 1);
            if (!AtomicCompareExchange128(&dependency->head, head, started))
            {
                // Someone else started it meanwhile; if it already finished, we may run.
                if (!AddContinuation(dependency, first, last, version + 1))
                    PushReady(first, last, ChainLength(first));
                return;
            }
            // We started it and hold its jobs, so it cannot finish before we are behind it.
            AddContinuation(dependency, first, last, version + 1);
            // Go on with the dependency's own jobs. Its fields can still be read because those
            // jobs have not run, so it cannot have been recycled.
            first = list;
            last = dependency->lastJob;
            handleVersion = dependency->dependencyVersion;
            dependency = dependency->dependency;
            continue;
        }
        if (version == handleVersion - 1)
        {
            if (!AddContinuation(dependency, first, last, version))
                PushReady(first, last, ChainLength(first));
            return;
        }
        PushReady(first, last, ChainLength(first));
        return;
    }
}

// Runs one job of a started group and, if it was the last, finishes the group. The decrement is 1,
// or 1 plus the queue reference when the group came straight from the FIFO. Returns true when this
// call finished the group.
bool JobQueue::ExecuteJob(JobNode* job, int32_t doneVersion, uint32_t decrement)
{
    __atomic_sub_fetch(&m_Pending, 1, __ATOMIC_SEQ_CST);
    JobGroup* group = job->group;
    // A job released by its dependency finds it finished here, and the call then just takes the
    // memory ordering edge to what the dependency wrote.
    if (HasRealDependency(group))
        HelpDependency(group);
    // The index bit records which signature the stored pointer had, so it is cast back to the type
    // it came from.
    if (job->index & kJobIndexedBit)
        RunClaimedIndices(group, reinterpret_cast<JobForEachFunc>(job->function), job->userData,
                          tWorkerNumber >= 0 ? tWorkerNumber : GetThreadCount());
    else
        reinterpret_cast<JobFunc>(job->function)(job->userData);

    // Read the completion before the decrement: once this job is no longer counted, the
    // last job may finish the group and a new use may already be filling it in.
    JobFunc completion = group->completion;
    void* completionData = group->completionData;
    uint32_t remaining = __atomic_sub_fetch(&group->count, decrement, __ATOMIC_SEQ_CST);
    // The completion holds one count of its own. With 3 jobs the count starts at 4, the last job
    // leaves 1, and the thread that sees the 1 runs the completion and takes the count to 0.
    // Exactly one decrement can produce that 1.
    if (completion != nullptr && (remaining & kCountMask) == 1)
    {
        completion(completionData);
        remaining = __atomic_sub_fetch(&group->count, 1, __ATOMIC_SEQ_CST);
    }
    else if ((remaining & kCountMask) != 0)
    {
        FreeJobNode(job);
        return false;
    }

    // The group is done: publish that and release what waited for it.
    AtomicWord128 head = AtomicLoad128(&group->head);
    // doneVersion has just the low 32 bits; the high half comes from the current version. When the
    // low half wraps from 0xFFFFFFFF to 0, the result would be smaller than before, so one is
    // carried into the high half.
    uint64_t done = (HeadVersion(head) & ~uint64_t(0xFFFFFFFFu)) | uint32_t(doneVersion);
    if (done < HeadVersion(head))
        done += uint64_t(1) << 32;
    // From this exchange on, AddContinuation fails for this use, so the list taken here is final
    // and no waiter can be missed.
    AtomicWord128 old = AtomicExchange128(&group->head, MakeAtomicWord128(uint64_t(0), done));
    JobNode* chainFirst = nullptr;
    JobNode* chainLast = nullptr;
    int chainLength = 0;
    JobNode* wakeFirst = nullptr;
    JobNode* wakeLast = nullptr;
    for (JobNode* node = HeadList(old); node != nullptr;)
    {
        JobNode* next = node->NextJob();
        // A node without a group is a waiter from AddWaiter: it is called on the spot and
        // recycled, while real jobs go to the ready stack.
        if (node->group == nullptr)
        {
            reinterpret_cast<JobFunc>(node->function)(node->userData);
            node->SetNext(wakeFirst);
            wakeFirst = node;
            if (wakeLast == nullptr)
                wakeLast = node;
        }
        else
        {
            node->SetNext(nullptr);
            if (chainLast != nullptr)
                chainLast->SetNext(node);
            else
                chainFirst = node;
            chainLast = node;
            ++chainLength;
        }
        node = next;
    }
    if (chainFirst != nullptr)
        PushReady(chainFirst, chainLast, chainLength);
    if (wakeFirst != nullptr)
        gFreeJobStack->PushAll(wakeFirst, wakeLast);
    // A remaining queue reference means the FIFO still points at the group; DropQueueReference
    // then recycles it instead.
    if (remaining == 0)
        gFreeGroupStack->Push(group->node);
    FreeJobNode(job);
    return true;
}

// Sees a dependency through to its end: starts it if nobody has, then runs ready jobs until its
// version moves on. Those jobs may belong to other groups, so calls can nest.
void JobQueue::HelpDependency(JobGroup* group)
{
    JobGroup* dependency = group->dependency;
    int32_t handleVersion = group->dependencyVersion;
    AtomicWord128 head = AtomicLoad128(&dependency->head);
    if (int32_t(uint32_t(HeadVersion(head))) == handleVersion - 2 && HeadList(head) != nullptr)
    {
        if (StartGroup(dependency, HeadList(head), HeadVersion(head), 1) == 1)
            return;
    }
    while (dependency->Version() == handleVersion - 1)
    {
        JobNode* job = static_cast<JobNode*>(m_ReadyStack->Pop());
        if (job == nullptr)
        {
            YieldProcessor();
            continue;
        }
        JobGroup* owner = job->group;
        bool finished = ExecuteJob(job, int32_t(uint32_t(HeadVersion(AtomicLoad128(&owner->head)) + 1)), 1);
        if (finished && owner == dependency)
            return;
    }
    dependency->AcquireFinish();
}

// Adding the reference to a count that contains it carries out of the 32 bits and clears it. A
// result of 0 means the jobs were done first, so recycling falls to this caller; otherwise the
// last job does it.
void JobQueue::DropQueueReference(JobGroup* group)
{
    uint32_t remaining = __atomic_add_fetch(&group->count, kJobGroupQueueReference, __ATOMIC_SEQ_CST);
    if (remaining == 0)
    {
        // The last job may still be publishing the finish; wait until it has.
        while (group->Version() & 1)
            YieldProcessor();
        group->AcquireFinish();
        gFreeGroupStack->Push(group->node);
    }
}

// Starts a group if it is still unstarted at the given version. Returns 1 when the group finished
// in this call, -1 when its first job ran and others are left, and 0 when someone else started it
// or its jobs were sent behind a dependency.
int JobQueue::StartGroup(JobGroup* group, JobNode* firstJob, int32_t version, uint32_t decrement)
{
    AtomicWord128 expected = MakeAtomicWord128(firstJob, uint64_t(0));
    AtomicWord128 current = AtomicLoad128(&group->head);
    uint64_t fullVersion = HeadVersion(current);
    if (int32_t(uint32_t(fullVersion)) == version && HeadList(current) == firstJob)
    {
        expected = current;
        if (AtomicCompareExchange128(&group->head, expected, MakeAtomicWord128(uint64_t(0), fullVersion + 1)))
        {
            if (HasRealDependency(group))
            {
                ChainBehindDependency(group, firstJob, group->lastJob);
            }
            else
            {
                int result = 0;
                // Read before the first job runs, since ExecuteJob recycles that node. The rest is
                // pushed first so that other threads can work on it meanwhile.
                JobNode* rest = firstJob->NextJob();
                if (rest != nullptr)
                {
                    m_ReadyStack->PushAll(rest, group->lastJob);
                    WakeWorkers(ChainLength(rest));
                    result = -1;
                }
                bool finished = ExecuteJob(firstJob, int32_t(uint32_t(fullVersion + 2)), decrement);
                return finished ? 1 : result;
            }
        }
    }
    // Reached when the group was not started here or was sent behind its dependency. On both paths
    // no ExecuteJob call has taken the queue reference off, so it is dropped here.
    if (decrement & kJobGroupQueueReference)
        DropQueueReference(group);
    return 0;
}

// True means that a group was taken from the FIFO, even if a waiter had started it before and
// nothing ran; callers simply look again.
bool JobQueue::TryStartQueuedGroup()
{
    JobGroupNode* node = static_cast<JobGroupNode*>(m_GroupFifo->Dequeue());
    if (node == nullptr)
        return false;
    JobGroup* group = node->Group();
    // The group is tied to the node it came out with, as this is the node later pushed onto the
    // free stack for it.
    group->node = node;
    AtomicWord128 head = AtomicLoad128(&group->head);
    if (HeadList(head) != nullptr && (HeadVersion(head) & 1) == 0)
        StartGroup(group, HeadList(head), int32_t(uint32_t(HeadVersion(head))), kJobGroupQueueReference | 1u);
    else
        DropQueueReference(group);
    return true;
}

bool JobQueue::TryRunReadyJob()
{
    JobNode* job = static_cast<JobNode*>(m_ReadyStack->Pop());
    if (job == nullptr)
        return false;
    JobGroup* group = job->group;
    // A ready job belongs to a started group, whose version is odd and cannot change before this
    // job is done. Version plus one is therefore the done version.
    ExecuteJob(job, int32_t(uint32_t(HeadVersion(AtomicLoad128(&group->head)) + 1)), 1);
    return true;
}

// Ready jobs come before queued groups, so started groups are finished before new ones are begun.
bool JobQueue::ExecuteOneJob()
{
    return TryRunReadyJob() || TryStartQueuedGroup();
}

// Registers a semaphore to be signalled when the group finishes. On false nothing was registered,
// and the caller must not wait, since no signal would come.
bool JobQueue::AddWaiter(JobGroup* group, int32_t version, Semaphore* semaphore)
{
    if (group->Version() != version)
        return false;
    JobNode* node = AllocateJobNode();
    node->function = reinterpret_cast<void*>(&SignalSemaphoreJob);
    node->userData = semaphore;
    node->index = 0;
    node->group = nullptr;
    node->SetNext(nullptr);
    if (AddContinuation(group, node, node, version))
        return true;
    FreeJobNode(node);
    return false;
}

bool JobQueue::IsGroupDone(JobGroup* group, int32_t version)
{
    if (group == nullptr)
        return true;
    // Any version other than the two before the handle's counts as done, including those of later
    // uses. For a handle with 6, versions 4 and 5 are not done, while 6, 7 and 8 are.
    int32_t current = group->Version();
    if (current == version - 2 || current == version - 1)
        return false;
    group->AcquireFinish();
    return true;
}

// Starts the group on this thread if it is unstarted, then helps with ready jobs until it is done.
// Queued groups are not taken from the FIFO here.
void JobQueue::WaitForGroup(JobGroup* group, int32_t version)
{
    if (group == nullptr)
        return;
    AtomicWord128 head = AtomicLoad128(&group->head);
    if (int32_t(uint32_t(HeadVersion(head))) == version - 2 && HeadList(head) != nullptr)
    {
        if (StartGroup(group, HeadList(head), version - 2, 1) == 1)
            return;
    }
    while (group->Version() == version - 1)
    {
        JobNode* job = static_cast<JobNode*>(m_ReadyStack->Pop());
        if (job != nullptr)
        {
            JobGroup* owner = job->group;
            bool finished = ExecuteJob(job, int32_t(uint32_t(HeadVersion(AtomicLoad128(&owner->head)) + 1)), 1);
            if (finished && owner == group)
                return;
            continue;
        }
        if (CurrentThreadIsMainThread())
        {
            Semaphore* semaphore = GetThreadWaitSemaphore();
            // The group can finish between registering and sleeping; the semaphore keeps that
            // signal, so the wait then returns at once.
            if (AddWaiter(group, version - 1, semaphore))
                semaphore->Wait();
        }
        else
        {
            YieldProcessor();
        }
    }
    // Seen done through Version() (after helping with other jobs, a failed AddWaiter, a
    // spin or a recycled handle): take the ordering edge the version read did not give.
    group->AcquireFinish();
}

void JobQueue::FinishLeftoverWork()
{
    // Jobs own what they work on and free it when they run (release jobs, completions that
    // give back their records): work no worker took runs here, dependencies first, so that
    // none of it is lost or left allocated, and every waiter is woken.
    while (ExecuteOneJob())
    {
    }
}

// The first call does the work and later ones return at once, without waiting for it to end. Mode
// 1 stops workers after their current job; mode 2 lets them go on until they find nothing to do.
void JobQueue::Shutdown(int32_t mode)
{
    if (__atomic_exchange_n(&m_ShutdownStarted, true, __ATOMIC_ACQ_REL))
        return;
    // Stored before the signal: a worker woken earlier could still read 0 and go back to sleep
    // with no further signal to come.
    __atomic_store_n(&m_StopMode, mode, __ATOMIC_SEQ_CST);
    int threads = GetThreadCount();
    m_WakeSemaphore.Signal(threads);
    for (int i = 0; i < threads; ++i)
        m_Threads[i].WaitForExit(true);
    // Set once the workers have exited, so that groups scheduled from now on, also by the leftover
    // jobs, run on the calling thread instead of being queued for nobody.
    __atomic_store_n(&m_ThreadCount, 0, __ATOMIC_RELEASE);
    FinishLeftoverWork();
    __atomic_store_n(&m_ShutDown, true, __ATOMIC_RELEASE);
}

JobWaitHandle JobQueue::ScheduleJob(JobFunc function, void* userData, JobGroup* dependency, int32_t dependencyVersion, int32_t mode)
{
    JobGroup* group = CreateGroup(1, dependency, dependencyVersion);
    JobNode* job = HeadList(AtomicLoad128(&group->head));
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    job->index = 0;
    return ScheduleGroup(group, mode);
}

JobGroup* JobQueue::CreateParallelGroup(JobForEachFunc function, void* userData, int count, JobFunc completion,
                                        JobGroup* dependency, int32_t dependencyVersion)
{
    // Without items there is no group, so the completion is not called and ScheduleParallelJobs
    // returns an empty handle.
    if (count <= 0)
        return nullptr;
    if (uint32_t(count) > kJobIndexMask + 1u)
    {
        ErrorStringMsg("Parallel job count %d is too large (at most %u)", count, kJobIndexMask + 1u);
        return nullptr;
    }
    // More claimers than threads that could run them at once would only come back empty.
    const int threads = GetThreadCount() + 1;
    const int claimers = count < threads ? count : threads;
    JobGroup* group = CreateGroup(claimers, dependency, dependencyVersion);
    const uint32_t ranges = uint32_t(claimers) < kJobItemRanges ? uint32_t(claimers) : kJobItemRanges;
    group->rangeCount = ranges;
    for (uint32_t r = 0; r < ranges; ++r)
    {
        // Splits the items into adjoining ranges whose sizes differ by at most one: 10 items in 4
        // ranges give 0-2, 2-5, 5-7 and 7-10, ends excluded. The 64-bit product keeps large counts
        // from overflowing.
        __atomic_store_n(&group->ranges[r].next, uint32_t(uint64_t(count) * r / ranges), __ATOMIC_RELAXED);
        group->ranges[r].end = uint32_t(uint64_t(count) * (r + 1) / ranges);
    }
    const uint32_t flags = kJobIndexedBit | (claimers > 1 ? kJobMultiGroupBit : 0u);
    uint32_t claimer = 0;
    for (JobNode* job = HeadList(AtomicLoad128(&group->head)); job != nullptr; job = job->NextJob(), ++claimer)
    {
        job->function = reinterpret_cast<void*>(function);
        job->userData = userData;
        job->index = claimer | flags;
    }
    if (completion != nullptr)
    {
        group->completion = completion;
        group->completionData = userData;
        // This extra count keeps the group unfinished until the completion has run, so whoever
        // depends on the group also waits for the completion.
        __atomic_add_fetch(&group->count, 1u, __ATOMIC_RELAXED);
    }
    return group;
}

JobWaitHandle JobQueue::ScheduleParallelJobs(JobForEachFunc function, void* userData, int count, JobFunc completion,
                                             JobGroup* dependency, int32_t dependencyVersion, int32_t mode)
{
    JobGroup* group = CreateParallelGroup(function, userData, count, completion, dependency, dependencyVersion);
    return group != nullptr ? ScheduleGroup(group, mode) : JobWaitHandle();
}

// Puts different functions into one group behind a single handle. Both arrays need count entries
// and are read before this returns, so the caller need not keep them; what the userData pointers
// refer to must last until the jobs have run.
JobWaitHandle JobQueue::ScheduleJobs(const JobFunc* functions, void* const* userData, int count, JobGroup* dependency,
                                     int32_t dependencyVersion, int32_t mode)
{
    if (count <= 0)
        return JobWaitHandle();
    JobGroup* group = CreateGroup(count, dependency, dependencyVersion);
    int i = 0;
    for (JobNode* job = HeadList(AtomicLoad128(&group->head)); job != nullptr; job = job->NextJob(), ++i)
    {
        job->function = reinterpret_cast<void*>(functions[i]);
        job->userData = userData[i];
        job->index = count > 1 ? kJobMultiGroupBit : 0u;
    }
    return ScheduleGroup(group, mode);
}
