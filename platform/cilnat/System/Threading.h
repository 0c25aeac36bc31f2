#pragma once
// System.Threading: object monitors (the lock statement), the manual-reset event, and the
// per-thread synchronization context through which work is posted to a thread.
#include "cilnat/Class.h"
#include "cilnat/System/Delegate.h"

namespace System::Threading
{
// The class library's monitor over any object: re-entrant on the owning thread. Monitors
// live in a side table keyed by the object's address (objects never move).
struct Monitor
{
    // Null raises ArgumentNullException.
    static void Enter(cilnat::Ref<Object> target);
    // SynchronizationLockException when the calling thread does not own the monitor.
    static void Exit(cilnat::Ref<Object> target);
    static bool IsEntered(cilnat::Ref<Object> target);

    // `lock (target) { ... }`: enters on construction, exits on scope end, also when the
    // body raises.
    class Lock
    {
    public:
        explicit Lock(cilnat::Ref<Object> target) : m_Target(target) { Enter(target); }
        ~Lock() { Exit(m_Target); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        // On the C++ stack, which the collector scans.
        cilnat::Ref<Object> m_Target;
    };
};

CIL_DECLARE_EXCEPTION(SynchronizationLockException, SystemException)

// A wait handle that stays signalled until it is reset.
class ManualResetEvent : public Object
{
    CIL_CLASS(ManualResetEvent, Object)
public:
    ManualResetEvent() {}
    static cilnat::Ref<ManualResetEvent> New(bool initialState);
    CIL_METHOD(public, bool, Set, ());
    CIL_METHOD(public, bool, Reset, ());
    // Blocks until the event is set.
    CIL_METHOD(public, bool, WaitOne, ());
    // Blocks at most that many milliseconds (-1 waits without limit); whether it was set.
    CIL_METHOD(public, bool, WaitOne, (int32_t millisecondsTimeout));

private:
    CIL_FIELD(private, int32_t, _signalled);
};

// The runtime's thread pool: `run` gets the work object on a thread of its own, attached to
// the runtime. The work is held by a strong handle until that thread has it on its stack; an
// exception `run` lets out is reported through the domain's unhandled-exception event.
void QueueOnThreadPool(cilnat::Ref<Object> work, void (*run)(cilnat::Ref<Object> work));

class SendOrPostCallback : public cilnat::TypedDelegate<SendOrPostCallback, void, cilnat::Ref<Object>>
{
    CIL_NAMED_DELEGATE(SendOrPostCallback, void, cilnat::Ref<Object>)
};

// Where work for a thread goes. The base class sends by calling at once and posts to the
// runtime's thread pool; a thread's own context (its message loop) overrides both.
class SynchronizationContext : public Object
{
    CIL_CLASS(SynchronizationContext, Object)
public:
    SynchronizationContext() {}
    CIL_VIRTUAL_METHOD(public, void, Post, (cilnat::Ref<SendOrPostCallback> d, cilnat::Ref<Object> state));
    CIL_VIRTUAL_METHOD(public, void, Send, (cilnat::Ref<SendOrPostCallback> d, cilnat::Ref<Object> state));
    // The calling thread's context, null until one is set.
    CIL_STATIC_METHOD(public, cilnat::Ref<SynchronizationContext>, get_Current, ());
    CIL_STATIC_METHOD(public, void, SetSynchronizationContext, (cilnat::Ref<SynchronizationContext> syncContext));
    CIL_PROPERTY(Current, get_Current, );
};
} // namespace System::Threading
