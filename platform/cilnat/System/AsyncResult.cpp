// Asynchronous delegate calls on the runtime's thread pool.
#include "cilnat/System/AsyncResult.h"

#include <atomic>

#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"

namespace System::Runtime::Remoting::Messaging
{
using cilnat::Ref;

// Run stores the flag on a pool thread, so the read is atomic. A caller that sees true also sees
// the _result or _exception written before that store.
bool AsyncResult::get_IsCompleted() { return std::atomic_ref<int32_t>(_completed).load() != 0; }

// Fills one AsyncResult and queues it. A null delegate raises on the caller's thread before
// anything is queued; a null callback is allowed and means that nobody is called back.
Ref<IAsyncResult> AsyncResult::Begin(Delegate* d, cilnat::detail::PackedCall run, Ref<cilnat::Array<Ref<Object>>> arguments,
                                     Ref<AsyncCallback> callback, Ref<Object> state)
{
    if (d == nullptr)
        cilnat::RaiseNullReferenceException();
    Ref<AsyncResult> call = cilnat::NewObject<AsyncResult>();
    call->_delegate = Ref<Delegate>(d);
    call->_run = run;
    call->_arguments = arguments;
    call->_callback = callback;
    call->_state = state;
    call->_done = Threading::ManualResetEvent::New(false);
    // Queued last, because Run may start on a pool thread before this call returns and reads the
    // fields filled above without a lock.
    Threading::QueueOnThreadPool(Ref<Object>(call), &Run);
    return Ref<IAsyncResult>(call.Get());
}

void AsyncResult::Run(Ref<Object> work)
{
    Ref<AsyncResult> call = Ref<AsyncResult>::FromObject(work.Object());
    // A managed exception is kept in the call instead of leaving the pool's work item, so the
    // completion steps below also run for a failed call.
    try
    {
        call->_result = Ref<Object>::FromObject(call->_run(call->_delegate.Get(), call->_arguments.Get()));
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        // EndInvoke raises it on the thread that ends the call.
        call->_exception = Ref<Exception>(wrapper.GetException());
    }
    // The order matters: the outcome is stored first, then the flag, then the event, so a thread
    // woken by the event finds IsCompleted true. The callback comes last, so it can call EndInvoke
    // without blocking.
    std::atomic_ref<int32_t>(call->_completed).store(1);
    call->_done->Set();
    if (call->_callback != nullptr)
        call->_callback->Invoke(Ref<IAsyncResult>(call.Get()));
}

Object* AsyncResult::End(Delegate* d, Ref<IAsyncResult> result)
{
    if (result == nullptr)
        cilnat::RaiseArgument<ArgumentNullException>(nullptr, "asyncResult");
    Ref<AsyncResult> call = cilnat::As<AsyncResult>(result);
    // Delegates are compared by identity, so an equal delegate created separately does not match.
    if (call == nullptr || call->_delegate.Get() != d)
        cilnat::RaiseNew<InvalidOperationException>("The IAsyncResult object provided does not match this delegate.");
    // exchange gives the old value, so of two threads ending the same call one sees 0 and goes on,
    // and the other sees 1 and raises. It follows the delegate check, so a mismatched call does
    // not use up the one permitted end.
    if (std::atomic_ref<int32_t>(call->_endInvokeCalled).exchange(1) != 0)
        cilnat::RaiseNew<InvalidOperationException>("EndInvoke can only be called once for each asynchronous operation.");
    // Returns at once if the call is already done, since a manual-reset event stays set.
    // _exception and _result may be read only after this wait.
    call->_done->WaitOne();
    if (call->_exception != nullptr)
        cilnat::Raise(call->_exception.Get());
    return call->_result.Object();
}
} // namespace System::Runtime::Remoting::Messaging

namespace cilnat::detail
{
Ref<System::IAsyncResult> BeginPackedInvoke(System::Delegate* d, PackedCall run, Ref<Array<Ref<System::Object>>> arguments,
                                            Ref<System::AsyncCallback> callback, Ref<System::Object> state)
{
    return System::Runtime::Remoting::Messaging::AsyncResult::Begin(d, run, arguments, callback, state);
}

System::Object* EndPackedInvoke(System::Delegate* d, Ref<System::IAsyncResult> result)
{
    return System::Runtime::Remoting::Messaging::AsyncResult::End(d, result);
}
} // namespace cilnat::detail
