#pragma once
// TolvaEngine.CullingGroup: the script-side owner of an engine culling group. The engine
// reports visibility changes through SendEvents with packed 8-byte records, which go to the
// state-change callback one by one. Dispose belongs on the main thread; a group that reaches
// its finalizer undisposed is reported through FinalizerFailure, which logs and frees it.
// Finalizers run on the main thread at safe points, so that release never races culling.
#include "cilnat/Class.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine
{
// One record as the engine writes it.
struct CullingGroupEvent
{
    CIL_VALUE_TYPE(CullingGroupEvent)
    CIL_FIELD(private, int32_t, m_Index) = 0;
    CIL_FIELD(private, uint8_t, m_PrevState) = 0;
    CIL_FIELD(private, uint8_t, m_ThisState) = 0;

public:
    int32_t index() const { return m_Index; }
    uint8_t previousState() const { return m_PrevState; }
    uint8_t currentState() const { return m_ThisState; }
};
static_assert(sizeof(CullingGroupEvent) == 8, "culling group events are 8 bytes apart");

class CullingGroup : public System::Object
{
    CIL_CLASS(CullingGroup, System::Object)
public:
    class StateChanged : public cilnat::TypedDelegate<StateChanged, void, CullingGroupEvent>
    {
        CIL_NAMED_DELEGATE(StateChanged, void, CullingGroupEvent)
    };

    // Zero once disposed.
    CIL_FIELD(internal, void*, nativeGroupPtr) = nullptr;
    CIL_FIELD(internal, cilnat::Ref<StateChanged>, onStateChanged);

    // The group as native code receives it: the engine's group and the callback as a native
    // function, which calls the callback with the record it is given (cilnat/NativeFunction.h).
    // The way back turns the function into a StateChanged delegate: the callback itself when
    // the function came from one, else a delegate that calls the function. The function does
    // not keep the callback alive; the group's field does, for as long as it holds it.
    using StateChangedFunction = void (*)(CullingGroupEvent);
    struct Record
    {
        void* nativeGroupPtr;
        StateChangedFunction onStateChanged;
    };
    struct Marshal
    {
        static void ToNative(const CullingGroup& group, Record& record);
        static void FromNative(const Record& record, CullingGroup& group);
        static void Cleanup(Record&) {}
    };

public:
    CullingGroup() {}
    // FinalizerFailure when the group is still live, then the base finalizer, which runs
    // also when that raises (the exception then goes on).
    void Finalize() override;

    // Frees the engine's group and zeroes the pointer.
    CIL_METHOD(public, void, Dispose, ());
    CIL_METHOD(private, void, FinalizerFailure, ());
    // Each of count records to the callback, first to last; nothing without a callback.
    CIL_STATIC_METHOD(internal, void, SendEvents, (cilnat::Ref<CullingGroup> cullingGroup, void* eventsPtr, int32_t count));

private:
    void ReportIfUndisposed();
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::CullingGroup, nativeGroupPtr, 16)
