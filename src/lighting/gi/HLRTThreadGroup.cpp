/*
 * Runs the GI kit's parallel steps on a fixed set of worker threads. Launch creates a thread and a
 * context with two semaphores per worker; Execute stores a task in each context, signals start and
 * waits for done. Shutdown uses the same start semaphore to wake sleeping workers so they can see
 * the quit signal.
 */
#include "lighting/gi/HLRTThreadGroup.h"

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"

const char* const kGIWorkerThreadName = "EnlightenWorker";

namespace
{
void RunGIWorkerTask(const Enlighten::ThreadGroupTask& task)
{
    Enlighten::RunThreadGroupTask(task);
}

void* GIWorkerThreadMain(void* userData)
{
    GIWorkerContext& context = *static_cast<GIWorkerContext*>(userData);
    Thread& thread = *context.thread;
    PrintConsole("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)GetCurrentThreadID(),
                 thread.GetPriority());
    while (!thread.IsQuitSignaled())
    {
        context.start->Wait();
        // Shutdown also signals start, so a wake may mean quit rather than work.
        if (thread.IsQuitSignaled())
            break;
        if (context.task != nullptr)
            RunGIWorkerTask(*context.task);
        // The task and the start semaphore are cleared before done is signalled. Once done is
        // signalled, Execute may return and be called again, and a late clear would wipe the next
        // task or its wake-up.
        context.task = nullptr;
        context.start->Reset();
        context.done->Signal();
    }
    return nullptr;
}
} // namespace

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t threadCount)
{
    return TOLVA_NEW(HLRTThreadGroup, kMemGI)(threadCount);
}

HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount)
    : m_ThreadCount(threadCount), m_Threads(kMemDynamicArray), m_Contexts(kMemDynamicArray)
{
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    Shutdown();
}

void HLRTThreadGroup::Release()
{
    HLRTThreadGroup* self = this;
    TOLVA_DELETE(self, kMemGI);
}

void HLRTThreadGroup::Launch()
{
    Shutdown();
    // A negative count becomes 0 here; cast directly to size_t it would turn into a huge size.
    const size_t count = size_t(GetNumThreads() > 0 ? GetNumThreads() : 0);
    m_Threads.resize_initialized(count, nullptr);
    m_Contexts.resize_initialized(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = TOLVA_NEW(Thread, kMemGI)();
        GIWorkerContext* context = TOLVA_NEW(GIWorkerContext, kMemGI)();
        context->start = TOLVA_NEW(Semaphore, kMemGI)();
        context->done = TOLVA_NEW(Semaphore, kMemGI)();
        m_Contexts[i] = context;
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
    for (size_t i = 0; i < count; ++i)
    {
        GIWorkerContext& context = *m_Contexts[i];
        context.task = nullptr;
        // The context must be complete before Run, since the worker reads its thread pointer at
        // once.
        context.thread = m_Threads[i];
        context.start->Reset();
        m_Threads[i]->SetName(kGIWorkerThreadName);
        // Set before the thread starts: Run applies it while it still owns the handle.
        m_Threads[i]->SetPriority(kBelowNormalPriority);
        m_Threads[i]->Run(GIWorkerThreadMain, &context, 0, -1);
    }
}

void HLRTThreadGroup::Shutdown()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // Quit is signalled before start, so the woken worker finds it set and leaves its loop
        // instead of waiting again.
        m_Threads[i]->SignalQuit();
        if (m_Contexts[i] != nullptr)
            m_Contexts[i]->start->Signal();
        m_Threads[i]->WaitForExit(true);
    }
    // Contexts are deleted only after the joins, because a running worker still uses its
    // semaphores.
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        TOLVA_DELETE(m_Threads[i], kMemGI);
        if (GIWorkerContext* context = m_Contexts[i])
        {
            TOLVA_DELETE(context->start, kMemGI);
            TOLVA_DELETE(context->done, kMemGI);
            TOLVA_DELETE(m_Contexts[i], kMemGI);
        }
    }
}

void HLRTThreadGroup::Execute(Enlighten::ThreadGroupTask* tasks, const char*)
{
    const size_t count = m_Contexts.size();
    for (size_t i = 0; i < count; ++i)
    {
        GIWorkerContext& context = *m_Contexts[i];
        // Worker i takes tasks[i], so four workers need an array of at least four tasks that stays
        // alive until the waits below end.
        context.task = &tasks[i];
        // Done is reset before start is signalled; the other way round, a quick worker's
        // completion could be erased and the wait would hang.
        context.done->Reset();
        context.start->Signal();
    }
    for (size_t i = 0; i < count; ++i)
        m_Contexts[i]->done->Wait();
}
