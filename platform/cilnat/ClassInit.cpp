// Class constructors: each runs once, before its class is first used. A thread that needs a
// class whose constructor runs on another thread waits for it to finish; the thread running
// it (re-entering from inside) and a cycle of threads waiting on each other's classes go on
// with the class as it is, as managed code does. A constructor that raised leaves the class
// failed: every later use, on every thread, raises TypeInitializationException carrying the
// original exception.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"

namespace cilnat
{
namespace
{
struct InitTable
{
    std::mutex mutex;
    std::condition_variable finished;
    std::unordered_map<const ClassInfo*, std::thread::id> runners;   // classes whose constructor runs, by thread
    std::unordered_map<std::thread::id, const ClassInfo*> waiting;   // threads waiting, by class waited for
};

InitTable& Table()
{
    static InitTable* table = new InitTable();   // lives for the process: threads may outlive statics
    return *table;
}

struct Wait
{
    InitTable* table;
    std::unique_lock<std::mutex>* lock;
};

void* GC_CALLBACK WaitForAConstructor(void* data)
{
    Wait* wait = static_cast<Wait*>(data);
    wait->table->finished.wait(*wait->lock);
    return nullptr;
}

// Whether waiting for klass would close a cycle back to this thread.
bool WouldDeadlock(InitTable& table, const ClassInfo* klass, std::thread::id self)
{
    for (size_t steps = 0; steps <= table.runners.size(); ++steps)
    {
        auto runner = table.runners.find(klass);
        if (runner == table.runners.end())
            return false;
        if (runner->second == self)
            return true;
        auto waits = table.waiting.find(runner->second);
        if (waits == table.waiting.end())
            return false;
        klass = waits->second;
    }
    return false;
}
} // namespace

bool EnsureClassInitialized(ClassInfo* klass)
{
    int32_t state = klass->initState.load(std::memory_order_acquire);
    if (state == kClassInitDone)
        return true;
    if (state == kClassInitFailed)
        return false;
    InitTable& table = Table();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(table.mutex);
    for (;;)
    {
        state = klass->initState.load(std::memory_order_acquire);
        if (state == kClassInitDone)
            return true;
        if (state == kClassInitFailed)
            return false;
        if (state == kClassInitNotRun)
            break;
        if (WouldDeadlock(table, klass, self))
            return true;
        table.waiting[self] = klass;
        // A collection need not stop a thread that only waits (it touches no managed memory).
        Wait wait{&table, &lock};
        if (GC_thread_is_registered())
            GC_do_blocking(&WaitForAConstructor, &wait);
        else
            WaitForAConstructor(&wait);
        table.waiting.erase(self);
    }
    klass->initState.store(kClassInitRunning, std::memory_order_release);
    table.runners[klass] = self;
    lock.unlock();

    System::Exception* raised = nullptr;
    bool ok = true;
    // The base class is initialised first; its failure fails this class too.
    if (klass->parent != nullptr && !EnsureClassInitialized(klass->parent))
        ok = false;
    else if (klass->classConstructor != nullptr)
    {
        try
        {
            klass->classConstructor();
        }
        catch (...)
        {
            raised = CaughtExceptionAsManaged();
            ok = false;
        }
    }

    lock.lock();
    if (raised != nullptr)
        klass->initExceptionHandle.store(NewStrongHandle(raised) + 1, std::memory_order_release);
    klass->initState.store(ok ? kClassInitDone : kClassInitFailed, std::memory_order_release);
    table.runners.erase(klass);
    table.finished.notify_all();
    return ok;
}

void RaiseTypeInitializationException(ClassInfo* klass)
{
    System::Exception* exception = NewExceptionFormat<System::TypeInitializationException>(
        "The type initializer for '%s' threw an exception.", klass ? klass->fullName.c_str() : "?");
    uint32_t handle = klass ? klass->initExceptionHandle.load(std::memory_order_acquire) : 0;
    if (handle != 0)
        exception->_innerException = static_cast<System::Exception*>(HandleTarget(handle - 1));
    Raise(exception);
}
} // namespace cilnat
