// Monitors, manual-reset events, synchronization contexts and the application domain.
#include "cilnat/System/Threading.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "cilnat/RuntimeApi.h"
#include "cilnat/Statics.h"
#include "cilnat/System/AppDomain.h"
#include "cilnat/System/Exception.h"

namespace System::Threading
{
using cilnat::Ref;

namespace
{
struct MonitorRecord
{
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    int32_t count = 0;
};

// Records are never freed: an address the collector reuses finds the old, unowned record. The
// table itself is never destroyed either, so a thread still inside a monitor while the process
// exits does not find it torn down under it.
std::mutex gMonitorTableLock;
std::unordered_map<const Object*, std::unique_ptr<MonitorRecord>>& Monitors()
{
    static auto* table = new std::unordered_map<const Object*, std::unique_ptr<MonitorRecord>>();
    return *table;
}

MonitorRecord& RecordOf(const Ref<Object>& target)
{
    if (target.Object() == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "obj");
    std::lock_guard<std::mutex> lock(gMonitorTableLock);
    std::unique_ptr<MonitorRecord>& record = Monitors()[target.Object()];
    if (!record)
        record = std::make_unique<MonitorRecord>();
    return *record;
}

// One wake-up for all manual-reset events: waits are rare and short, so sharing it costs
// little and keeps the managed object free of native members.
// Never destroyed, like the monitor table, for threads still waiting while the process exits.
std::mutex gEventLock;
std::condition_variable& EventChanged()
{
    static auto* changed = new std::condition_variable();
    return *changed;
}

cilnat::ThreadStatic<SynchronizationContext*> gCurrentContext;
} // namespace

void Monitor::Enter(Ref<Object> target)
{
    MonitorRecord& record = RecordOf(target);
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(record.mutex);
    record.released.wait(lock, [&] { return record.count == 0 || record.owner == self; });
    record.owner = self;
    ++record.count;
}

void Monitor::Exit(Ref<Object> target)
{
    MonitorRecord& record = RecordOf(target);
    std::unique_lock<std::mutex> lock(record.mutex);
    if (record.count == 0 || record.owner != std::this_thread::get_id())
        cilnat::RaiseNew<SynchronizationLockException>("Object synchronization method was called from an unsynchronized block of code.");
    if (--record.count == 0)
    {
        record.owner = std::thread::id();
        lock.unlock();
        record.released.notify_one();
    }
}

bool Monitor::IsEntered(Ref<Object> target)
{
    MonitorRecord& record = RecordOf(target);
    std::lock_guard<std::mutex> lock(record.mutex);
    return record.count > 0 && record.owner == std::this_thread::get_id();
}

Ref<ManualResetEvent> ManualResetEvent::New(bool initialState)
{
    Ref<ManualResetEvent> e = cilnat::NewObject<ManualResetEvent>();
    e->_signalled = initialState ? 1 : 0;
    return e;
}

bool ManualResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(gEventLock);
        _signalled = 1;
    }
    EventChanged().notify_all();
    return true;
}

bool ManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(gEventLock);
    _signalled = 0;
    return true;
}

bool ManualResetEvent::WaitOne() { return WaitOne(-1); }

bool ManualResetEvent::WaitOne(int32_t millisecondsTimeout)
{
    if (millisecondsTimeout < -1)
        cilnat::RaiseArgument<ArgumentOutOfRangeException>("Argument must be either non-negative and less than or equal to Int32.MaxValue or -1.",
                                                           "millisecondsTimeout");
    std::unique_lock<std::mutex> lock(gEventLock);
    if (millisecondsTimeout == -1)
    {
        EventChanged().wait(lock, [this] { return _signalled != 0; });
        return true;
    }
    return EventChanged().wait_for(lock, std::chrono::milliseconds(millisecondsTimeout), [this] { return _signalled != 0; });
}

void SynchronizationContext::Send(Ref<SendOrPostCallback> d, Ref<Object> state) { d->Invoke(state); }

void QueueOnThreadPool(Ref<Object> work, void (*run)(Ref<Object> work))
{
    const uint32_t handle = RuntimeApiGcHandleNew(work.Object(), false);
    std::thread([handle, run] {
        RuntimeThread* thread = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        {
            Ref<Object> held = Ref<Object>::FromObject(RuntimeApiGcHandleGetTarget(handle));
            RuntimeApiGcHandleFree(handle);
            try
            {
                run(held);
            }
            catch (const cilnat::CilnatExceptionWrapper& wrapper)
            {
                // Nobody waits for pool work: its exception is the domain's to report.
                try
                {
                    AppDomain::get_CurrentDomain()->RaiseUnhandledException(Ref<Object>(wrapper.GetException()), false);
                }
                catch (const cilnat::CilnatExceptionWrapper&)
                {
                }
            }
        }
        RuntimeApiThreadDetach(thread);
    }).detach();
}

// On the thread pool, the callback and its state packed together.
void SynchronizationContext::Post(Ref<SendOrPostCallback> d, Ref<Object> state)
{
    Ref<cilnat::Array<Ref<Object>>> work = cilnat::Array<Ref<Object>>::New(2);
    (*work.Get())[0] = Ref<Object>(d);
    (*work.Get())[1] = state;
    QueueOnThreadPool(Ref<Object>(work), [](Ref<Object> held) {
        Ref<cilnat::Array<Ref<Object>>> packed = Ref<cilnat::Array<Ref<Object>>>::FromObject(held.Object());
        Ref<SendOrPostCallback>::FromObject((*packed.Get())[0].Object())->Invoke((*packed.Get())[1]);
    });
}

Ref<SynchronizationContext> SynchronizationContext::get_Current() { return Ref<SynchronizationContext>(gCurrentContext.Get()); }

void SynchronizationContext::SetSynchronizationContext(Ref<SynchronizationContext> syncContext)
{
    gCurrentContext.Get() = syncContext.Get();
}
} // namespace System::Threading

namespace System
{
namespace
{
// In the data segment, which the collector scans.
AppDomain* gCurrentDomain = nullptr;
std::once_flag gCurrentDomainOnce;
} // namespace

cilnat::Ref<UnhandledExceptionEventArgs> UnhandledExceptionEventArgs::New(cilnat::Ref<Object> exception, bool isTerminating)
{
    cilnat::Ref<UnhandledExceptionEventArgs> args = cilnat::NewObject<UnhandledExceptionEventArgs>();
    args->_exception = exception;
    args->_isTerminating = isTerminating;
    return args;
}

cilnat::Ref<AppDomain> AppDomain::get_CurrentDomain()
{
    std::call_once(gCurrentDomainOnce, [] { gCurrentDomain = cilnat::NewObject<AppDomain>().Get(); });
    return cilnat::Ref<AppDomain>(gCurrentDomain);
}

void AppDomain::RaiseUnhandledException(cilnat::Ref<Object> exception, bool isTerminating)
{
    UnhandledException.Raise(cilnat::Ref<Object>(this), UnhandledExceptionEventArgs::New(exception, isTerminating));
}
} // namespace System
