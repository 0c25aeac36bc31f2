#pragma once
// TolvaEngine.AsyncOperation: the script's handle on one native asynchronous operation (a
// scene load, a resource request, an unload, a web request's send). The engine makes the
// handle, fills m_Ptr and owns one reference of the operation for it, which InternalDestroy
// gives back. A coroutine that yields the handle resumes when the operation is done.
#include "api/time/YieldInstructions.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine
{
class AsyncOperation : public YieldInstruction
{
    CIL_CLASS(AsyncOperation, YieldInstruction)
public:
    AsyncOperation() {}
    CIL_FIELD(internal, void*, m_Ptr);
    // Called once when the operation completes; no member of the API assigns it.
    CIL_FIELD(private, cilnat::Ref<System::Action<cilnat::Ref<AsyncOperation>>>, completionCallback);

public:
    // Releases the native reference; does nothing without one.
    CIL_METHOD(private, void, InternalDestroy, ());
public:
    // InternalDestroy, then the base finalizer, which runs also when InternalDestroy raises.
    void Finalize() override;

    // Each raises NullReferenceException "GetRef" without a native operation.
    CIL_METHOD(public, bool, get_isDone, ());
    CIL_METHOD(public, float, get_progress, ());
    CIL_METHOD(public, bool, get_allowSceneActivation, ());
    CIL_METHOD(public, void, set_allowSceneActivation, (bool value));
    CIL_PROPERTY(isDone, get_isDone, );
    CIL_PROPERTY(progress, get_progress, );
    CIL_PROPERTY(allowSceneActivation, get_allowSceneActivation, set_allowSceneActivation);

    // Called by the engine by name when the operation completes: the callback, if any, runs
    // at most once. The field is cleared after the call returns, so a callback that raises
    // (the exception goes on to the engine) stays set.
    CIL_METHOD(internal, void, InvokeCompletionEvent, ());

    // What other parts of the system use to be told of completion.
    void SetCompletionCallback(cilnat::Ref<System::Action<cilnat::Ref<AsyncOperation>>> callback) { completionCallback = callback; }
    cilnat::Ref<System::Action<cilnat::Ref<AsyncOperation>>> GetCompletionCallback() const { return completionCallback; }
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::AsyncOperation, m_Ptr, 16)
