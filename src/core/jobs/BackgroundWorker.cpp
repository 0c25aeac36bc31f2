#include "core/jobs/BackgroundWorker.h"

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicQueue.h"
#include "core/threads/AtomicStack.h"
#include "core/threads/ThreadId.h"

namespace
{
BackgroundWorker* gBackgroundWorker = nullptr;
const int kBackgroundWorkerThreads = 16;
const size_t kBackgroundWorkerTempAllocatorSize = 32768;

// The payload record of a callback node; it travels with whichever node a dequeue returns.
struct CallbackRecord
{
    JobFunc function;
    void* userData;
};

CallbackRecord* RecordOf(AtomicQueueNode* node) { return static_cast<CallbackRecord*>(node->Data(0)); }
}

BackgroundWorker::BackgroundWorker(MemLabelId label) : m_Label(label)
{
    // Workers start at the default priority (default quality-of-service class) and are then
    // lowered to the minimum scheduling priority.
    m_Queue = TOLVA_NEW(JobQueue, kMemJobScheduler)("BackgroundWorker", "BackgroundWorker", kBackgroundWorkerThreads,
                                                     kBackgroundWorkerTempAllocatorSize, kLowPriority);
    m_Callbacks = AtomicQueue::Create(kMemThread);
    m_FreeNodes = AtomicStack::Create();
}

BackgroundWorker::~BackgroundWorker()
{
    m_Queue->Shutdown(2);
    TOLVA_DELETE(m_Queue, kMemJobScheduler);
    // Callbacks still queued are dropped unrun and unreported.
    while (AtomicQueueNode* node = m_Callbacks->Dequeue())
        m_FreeNodes->Push(node);
    // Records move from node to node with each dequeue; every node outside the queue owns
    // exactly one, and the node left in the queue as its dummy holds only a stale copy.
    while (AtomicNode* node = m_FreeNodes->Pop())
    {
        AtomicQueueNode* callbackNode = static_cast<AtomicQueueNode*>(node);
        TOLVA_FREE(m_Label, RecordOf(callbackNode));
        TOLVA_FREE(m_Label, callbackNode);
    }
    AtomicQueue::Destroy(m_Callbacks, kMemThread);
    AtomicStack::Destroy(m_FreeNodes);
}

JobWaitHandle BackgroundWorker::ScheduleJob(JobFunc function, void* userData, JobWaitHandle dependency)
{
    return m_Queue->ScheduleJob(function, userData, dependency.group, dependency.version, kJobScheduleQueued);
}

void BackgroundWorker::QueueMainThreadCallback(JobFunc function, void* userData)
{
    AtomicQueueNode* node = static_cast<AtomicQueueNode*>(m_FreeNodes->Pop());
    if (node == nullptr)
    {
        node = static_cast<AtomicQueueNode*>(TOLVA_MALLOC_ALIGNED(m_Label, sizeof(AtomicQueueNode), 16));
        CallbackRecord* record = static_cast<CallbackRecord*>(TOLVA_MALLOC(m_Label, sizeof(CallbackRecord)));
        node->SetData(0, record);
        node->SetData(1, nullptr);
        node->SetData(2, nullptr);
    }
    CallbackRecord* record = RecordOf(node);
    record->function = function;
    record->userData = userData;
    m_Callbacks->Enqueue(node);
}

void BackgroundWorker::RunMainThreadCallbacks()
{
    if (!CurrentThreadIsMainThread())
    {
        ErrorStringMsg("BackgroundWorker::RunMainThreadCallbacks must be called from the main thread");
        return;
    }
    while (AtomicQueueNode* node = m_Callbacks->Dequeue())
    {
        CallbackRecord* record = RecordOf(node);
        record->function(record->userData);
        m_FreeNodes->Push(node);
    }
}

void BackgroundWorker::Shutdown()
{
    m_Queue->Shutdown(2);
}

BackgroundWorker* GetBackgroundWorker() { return gBackgroundWorker; }

void CreateBackgroundWorker()
{
    if (gBackgroundWorker == nullptr)
        gBackgroundWorker = TOLVA_NEW(BackgroundWorker, kMemJobScheduler)(kMemThread);
}

void DestroyBackgroundWorker()
{
    if (gBackgroundWorker != nullptr)
    {
        TOLVA_DELETE(gBackgroundWorker, kMemJobScheduler);
    }
}
