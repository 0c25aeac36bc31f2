#pragma once
// Asynchronous delegate calls. BeginInvoke packs a delegate's arguments as objects and runs
// the delegate on the runtime's thread pool; the IAsyncResult it gives says when the call is
// done, and EndInvoke waits for it, then gives the result or raises what the call raised.
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Threading.h"

namespace System
{
class IAsyncResult : public cilnat::Interface
{
    CIL_INTERFACE(IAsyncResult)
public:
    CIL_ABSTRACT_METHOD(public, bool, get_IsCompleted, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Object>, get_AsyncState, ());
    // Set once the call is done.
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Threading::ManualResetEvent>, get_AsyncWaitHandle, ());
    CIL_ABSTRACT_METHOD(public, bool, get_CompletedSynchronously, ());
};

// Called on the pool's thread once the call is done, with its result object.
class AsyncCallback : public cilnat::TypedDelegate<AsyncCallback, void, cilnat::Ref<IAsyncResult>>
{
    CIL_NAMED_DELEGATE(AsyncCallback, void, cilnat::Ref<IAsyncResult>)
};

namespace Runtime::Remoting::Messaging
{
// One asynchronous call of one delegate.
class AsyncResult : public Object, public IAsyncResult
{
    CIL_CLASS(AsyncResult, Object, IAsyncResult)
public:
    AsyncResult() {}

    CIL_OVERRIDE_METHOD(public, bool, get_IsCompleted, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Object>, get_AsyncState, ()) { return _state; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Threading::ManualResetEvent>, get_AsyncWaitHandle, ()) { return _done; }
    // Pool calls never complete on the caller's thread.
    CIL_OVERRIDE_METHOD(public, bool, get_CompletedSynchronously, ()) { return false; }
    CIL_METHOD(public, cilnat::Ref<Object>, get_AsyncDelegate, ()) { return cilnat::Ref<Object>(_delegate); }

    // Queues the call of `run` over the packed arguments on the thread pool.
    static cilnat::Ref<IAsyncResult> Begin(Delegate* d, cilnat::detail::PackedCall run, cilnat::Ref<cilnat::Array<cilnat::Ref<Object>>> arguments,
                                           cilnat::Ref<AsyncCallback> callback, cilnat::Ref<Object> state);
    // Waits for the call `d` began; its boxed result, or raises its exception. A result of
    // another delegate's call, or one ended before, raises InvalidOperationException.
    static Object* End(Delegate* d, cilnat::Ref<IAsyncResult> result);

private:
    static void Run(cilnat::Ref<Object> work);

    CIL_FIELD(private, cilnat::Ref<Delegate>, _delegate);
    CIL_FIELD(private, cilnat::detail::PackedCall, _run);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<Object>>>, _arguments);
    CIL_FIELD(private, cilnat::Ref<AsyncCallback>, _callback);
    CIL_FIELD(private, cilnat::Ref<Object>, _state);
    CIL_FIELD(private, cilnat::Ref<Threading::ManualResetEvent>, _done);
    CIL_FIELD(private, cilnat::Ref<Object>, _result);
    CIL_FIELD(private, cilnat::Ref<Exception>, _exception);
    CIL_FIELD(private, int32_t, _completed);
    CIL_FIELD(private, int32_t, _endInvokeCalled);
};
} // namespace Runtime::Remoting::Messaging
} // namespace System
