#pragma once
// A queue of jobs run by a pool of worker threads, without locks: a LIFO of ready jobs, a
// FIFO of queued groups, per-group heads {list, version} changed by 128-bit swaps, and
// process-wide free stacks that recycle every node.
//
// Versions: a group taken into use at head version V (even) gives the handle {group, V + 2}.
// For a handle of version H the group is not started at H - 2, running at H - 1 and done
// at any other version (a recycled group has moved on).
#include <cstddef>
#include <cstdint>

#include "core/memory/MemLabel.h"
#include "core/threads/Atomic128.h"
#include "core/threads/AtomicNode.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"

class AtomicQueue;
class AtomicStack;
struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

// The job fence. A cleared handle counts as done.
struct JobWaitHandle
{
    JobGroup* group = nullptr;
    int32_t version = 0;

    bool IsValid() const { return group != nullptr; }
    void Clear()
    {
        group = nullptr;
        version = 0;
    }
};

// Index word bits of a job.
enum : uint32_t
{
    kJobIndexMask = 0x3FFFFFFFu,
    kJobIndexedBit = 0x40000000u,    // the body takes (user data, index), the indices claimed from the group
    kJobMultiGroupBit = 0x80000000u, // member of a group of several jobs
};

struct JobNode : AtomicNode
{
    void* function;
    void* userData;
    uint32_t index;
    JobGroup* group; // null for a wake-up node

    JobNode* NextJob() const { return static_cast<JobNode*>(Next()); }
};

// The group's identity in the group FIFO and in the free group stack; payload word 0 is the group.
struct JobGroupNode : AtomicQueueNode
{
    JobGroup* Group() const { return static_cast<JobGroup*>(Data(0)); }
};

// Count bit: a reference from the group FIFO is outstanding.
const uint32_t kJobGroupQueueReference = 0x80000000u;

// One run of a parallel group's indices: the next unclaimed one and the end. Each run has a
// cache line of its own, so claimers of different runs never contend.
constexpr uint32_t kJobItemRanges = 16;
struct alignas(64) JobItemRange
{
    uint32_t next;
    uint32_t end;
};

struct JobGroup
{
    alignas(16) AtomicWord128 head; // {JobNode* list, uint64 version}
    uint32_t count;                 // jobs not finished (+1 with a completion); bit 31 queue reference
    JobNode* lastJob;
    JobFunc completion;
    void* completionData;
    JobGroupNode* node;
    JobGroup* dependency;
    int32_t dependencyVersion;
    int32_t mode;
    // A parallel group's indices, cut into rangeCount runs (0 for other groups). Its jobs are
    // claimers: each takes the next unclaimed index until none is left, so an index costs an
    // atomic increment and a call instead of a node, a start and a finish of its own. A
    // thread claims from the run of its own number first, then from the others': batch
    // after batch of one size, a thread takes mostly the same indices and finds their data
    // still in its cache.
    uint32_t rangeCount;
    JobItemRange ranges[kJobItemRanges];

    int32_t Version() { return int32_t(uint32_t(AtomicLoad128High(&head))); }
    // Version() is a lone 8-byte load of the head's upper half: cheap to spin on, but it does
    // not pair with the 16-byte swap that published the finish, so it orders nothing (the
    // language and the thread sanitizer only pair an acquire with a release on the same
    // object). A thread that has decided from it that the group is done calls this before
    // touching what the jobs wrote: a whole-word read of the head acquires every release
    // into it, the finish included.
    void AcquireFinish() { AtomicLoad128(&head); }
};

// Schedule flags: bit 1 records no dependency instead of the root group; the rest is the
// mode (1 starts at once, anything else queues the group in the group FIFO).
enum : int32_t
{
    kJobScheduleQueued = 0,
    kJobScheduleStartNow = 1,
    kJobScheduleNoDependency = 2,
};

class JobQueue
{
public:
    // threadCount workers named threadName, each with a temporary allocator of tempAllocatorSize
    // bytes, created with the given priority. Workers the system refuses are reported and left
    // out; with none at all the queue runs every submission on the submitting thread.
    JobQueue(const char* groupName, const char* threadName, int threadCount, size_t tempAllocatorSize, int priority);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    JobWaitHandle ScheduleJob(JobFunc function, void* userData, JobGroup* dependency, int32_t dependencyVersion, int32_t mode);
    JobWaitHandle ScheduleParallelJobs(JobForEachFunc function, void* userData, int count, JobFunc completion,
                                       JobGroup* dependency, int32_t dependencyVersion, int32_t mode);
    // One group of count jobs {function, user data}.
    JobWaitHandle ScheduleJobs(const JobFunc* functions, void* const* userData, int count, JobGroup* dependency,
                               int32_t dependencyVersion, int32_t mode);

    // Group building blocks (used by batches).
    JobGroup* CreateGroup(int jobCount, JobGroup* dependency, int32_t dependencyVersion);
    // A group that calls function(userData, i) once for every i below count, then the
    // completion (if any) with the user data. It has one claimer job per worker plus one for
    // the waiting thread (fewer for fewer indices). Null, and reported when too large, for a
    // count outside 1 .. 2^30.
    JobGroup* CreateParallelGroup(JobForEachFunc function, void* userData, int count, JobFunc completion,
                                  JobGroup* dependency, int32_t dependencyVersion);
    JobWaitHandle ScheduleGroup(JobGroup* group, int32_t mode);
    // Hands the chain of groups first..last (linked through their nodes, each carrying the
    // queue reference) to the group FIFO in one append.
    void ScheduleGroupChain(JobGroup* first, JobGroup* last);

    void WaitForGroup(JobGroup* group, int32_t version);
    bool IsGroupDone(JobGroup* group, int32_t version);
    // Runs one ready job or starts one queued group on the calling thread.
    bool ExecuteOneJob();

    // Only the first call acts. Mode 1 stops the workers at once: work none of them took runs
    // on the calling thread. Mode 2 lets the workers finish everything first.
    void Shutdown(int32_t mode);

    JobGroup* GetRootGroup() const { return m_RootGroup; }
    int32_t GetRootVersion() const { return m_RootVersion; }
    // Workers actually running (0 after shutdown or when none could be created).
    int GetThreadCount() const { return __atomic_load_n(&m_ThreadCount, __ATOMIC_ACQUIRE); }
    // The count asked for at creation.
    int GetRequestedThreadCount() const { return m_RequestedThreadCount; }
    const Thread& GetThread(int index) const { return m_Threads[index]; }
    const char* GetGroupName() const { return m_GroupName; }
    const char* GetThreadName() const { return m_ThreadName; }
    int32_t GetPendingCount() const { return __atomic_load_n(&m_Pending, __ATOMIC_ACQUIRE); }
    bool IsShutDown() const { return __atomic_load_n(&m_ShutDown, __ATOMIC_ACQUIRE); }
    // 0 running, 1 stop now, 2 stop when idle.
    int32_t GetStopMode() const { return __atomic_load_n(&m_StopMode, __ATOMIC_ACQUIRE); }

    // True when the dependency is a real one (not null, not this queue's root group).
    bool HasRealDependency(const JobGroup* group) const
    {
        return group->dependency != nullptr && group->dependency != m_RootGroup;
    }

private:
    static void* WorkerEntry(void* queue);
    void WorkerLoop();

    bool ExecuteJob(JobNode* job, int32_t doneVersion, uint32_t decrement);
    void HelpDependency(JobGroup* group);
    int StartGroup(JobGroup* group, JobNode* firstJob, int32_t version, uint32_t decrement);
    bool TryStartQueuedGroup();
    bool TryRunReadyJob();
    void ChainBehindDependency(JobGroup* group, JobNode* first, JobNode* last);
    bool AddContinuation(JobGroup* group, JobNode* first, JobNode* last, int32_t version);
    bool AddWaiter(JobGroup* group, int32_t version, Semaphore* semaphore);
    void DropQueueReference(JobGroup* group);
    void PushReady(JobNode* first, JobNode* last, int count);
    void WakeWorkers(int jobs);
    void RunWithoutWorkers(JobGroup* group, int32_t handleVersion);
    void FinishLeftoverWork();

    AtomicStack* m_ReadyStack = nullptr;
    AtomicQueue* m_GroupFifo = nullptr;
    JobGroup* m_RootGroup = nullptr;
    int32_t m_RootVersion = 0;
    int32_t m_ThreadCount = 0;
    int32_t m_RequestedThreadCount = 0;
    Thread* m_Threads = nullptr;
    CappedSemaphore m_WakeSemaphore;
    int32_t m_Pending = 0;
    int32_t m_Active = 0;
    // The next worker's number (its first run of a parallel group's indices).
    int32_t m_NextWorkerNumber = 0;
    int32_t m_StopMode = 0;
    bool m_ShutDown = false;
    bool m_ShutdownStarted = false;
    const char* m_GroupName;
    const char* m_ThreadName;
};

// The process-wide free stacks shared by every queue: created by the first queue (or by
// CreateJobFreeStacks), freed with their contents by DestroyJobFreeStacks once no queue
// is left.
void CreateJobFreeStacks();
void DestroyJobFreeStacks();
// Nodes and groups allocated because the free stacks were empty (for checking that a warm
// system does not allocate).
uint64_t GetJobSystemAllocationCount();
