#pragma once
// The calls of one persistent event: those built from its saved calls, those added by code,
// and the execution list that invocations walk. The execution list is one list object for the
// life of the call list; it is rebuilt in place (saved calls first) before it is handed out
// after any change, so listeners changed during an invocation take effect from the next one.
#include "api/events/CallBase.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace TolvaEngine::Events
{
class EventCallList : public System::Object
{
    CIL_CLASS(EventCallList, System::Object)
    using CallList = System::Collections::Generic::List<cilnat::Ref<CallBase>>;
    CIL_FIELD(private, cilnat::Ref<CallList>, m_SavedCallObjects);
    CIL_FIELD(private, cilnat::Ref<CallList>, m_AddedCalls);
    CIL_FIELD(private, cilnat::Ref<CallList>, m_ExecutingCalls);
    CIL_FIELD(private, bool, m_NeedsRebuild);

public:
    EventCallList();

    CIL_METHOD(public, void, AddSavedCall, (cilnat::Ref<CallBase> call));
    CIL_METHOD(public, void, AddListener, (cilnat::Ref<CallBase> call));
    // Removes every added call that wraps the method on the target; saved calls stay.
    CIL_METHOD(public, void, RemoveListener, (cilnat::Ref<System::Object> targetObj, cilnat::Ref<System::Reflection::MethodInfo> method));
    // Removes every added call that wraps exactly this delegate (callbacks bound to C++
    // code, which have no method record to compare).
    void RemoveCallback(cilnat::Ref<System::Delegate> callback);
    // Every added call goes; saved calls stay.
    CIL_METHOD(public, void, Clear, ());
    CIL_METHOD(public, void, ClearSaved, ());
    CIL_METHOD(public, cilnat::Ref<CallList>, PrepareInvoke, ());

    int32_t SavedCallCount() const { return m_SavedCallObjects->Count(); }
    int32_t AddedCallCount() const { return m_AddedCalls->Count(); }
};
} // namespace TolvaEngine::Events
