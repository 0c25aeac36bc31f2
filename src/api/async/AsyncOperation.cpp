/*
 * Carries the handle's calls to the engine through internal calls, passing this as the instance.
 * Completion runs the other way: the engine calls InvokeCompletionEvent, which runs the stored
 * callback and then empties the field.
 */
#include "api/async/AsyncOperation.h"

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"

namespace TolvaEngine
{
using cilnat::Ref;

void AsyncOperation::InternalDestroy()
{
    // constinit has the call object initialised statically, so entering the method needs no guard
    // for a first-use set-up.
    static constinit api::InternalCall<void(System::Object*)> destroy("TolvaEngine.AsyncOperation::InternalDestroy()");
    destroy(this);
}

void AsyncOperation::Finalize() { api::FinalizeNativeOwner(*this, &AsyncOperation::InternalDestroy); }

bool AsyncOperation::get_isDone()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.AsyncOperation::get_isDone()");
    return get(this);
}

float AsyncOperation::get_progress()
{
    static constinit api::InternalCall<float(System::Object*)> get("TolvaEngine.AsyncOperation::get_progress()");
    return get(this);
}

bool AsyncOperation::get_allowSceneActivation()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.AsyncOperation::get_allowSceneActivation()");
    return get(this);
}

void AsyncOperation::set_allowSceneActivation(bool value)
{
    static constinit api::InternalCall<void(System::Object*, bool)> set(
        "TolvaEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)");
    set(this, value);
}

void AsyncOperation::InvokeCompletionEvent()
{
    // Held in a local, so the delegate tested for null is the one invoked, whatever happens to the
    // field meanwhile.
    Ref<System::Action<Ref<AsyncOperation>>> callback = completionCallback;
    if (callback.Get() == nullptr)
        return;
    // Cleared only once the callback returned: one that raises stays set for the engine to
    // report with it still attached.
    callback->Invoke(Ref<AsyncOperation>(this));
    completionCallback = nullptr;
}
} // namespace TolvaEngine
