#pragma once
// System.WeakReference: a reference that does not keep its target alive. It holds a weak GC
// handle, which the collector clears when the target becomes unreachable (before its
// finalizer runs: resurrection is not tracked); the reference's own finalizer frees the
// handle.
#include "cilnat/Class.h"

namespace System
{
class WeakReference : public Object
{
    CIL_CLASS(WeakReference, Object)
public:
    WeakReference() {}
    CIL_CONSTRUCTOR(public, explicit WeakReference, (cilnat::Ref<Object> target)) : WeakReference(target, false) {}
    CIL_CONSTRUCTOR(public, WeakReference, (cilnat::Ref<Object> target, bool trackResurrection));

    static cilnat::Ref<WeakReference> New(cilnat::Ref<Object> target)
    {
        return cilnat::NewObject<WeakReference>(target, false);
    }

    // The target is still reachable.
    CIL_VIRTUAL_METHOD(public, bool, get_IsAlive, ()) { return get_Target().Get() != nullptr; }
    // The target, or null once it was collected (or when none was set).
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Object>, get_Target, ());
    CIL_VIRTUAL_METHOD(public, void, set_Target, (cilnat::Ref<Object> value));
    CIL_VIRTUAL_METHOD(public, bool, get_TrackResurrection, ()) { return isLongReference; }
    CIL_PROPERTY(IsAlive, get_IsAlive, );
    CIL_PROPERTY(Target, get_Target, set_Target);
    CIL_PROPERTY(TrackResurrection, get_TrackResurrection, );

    void Finalize() override;

private:
    CIL_FIELD(private, bool, isLongReference);
    // The weak handle's value (always odd), 0 when none could be made.
    CIL_FIELD(private, void*, gcHandle);
};
} // namespace System
