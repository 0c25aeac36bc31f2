#include "api/events/EventCallList.h"

namespace TolvaEngine::Events
{
using cilnat::Ref;

EventCallList::EventCallList()
    : m_SavedCallObjects(CallList::New()), m_AddedCalls(CallList::New()), m_ExecutingCalls(CallList::New()), m_NeedsRebuild(true)
{
}

void EventCallList::AddSavedCall(Ref<CallBase> call)
{
    m_SavedCallObjects->Add(call);
    m_NeedsRebuild = true;
}

void EventCallList::AddListener(Ref<CallBase> call)
{
    m_AddedCalls->Add(call);
    m_NeedsRebuild = true;
}

void EventCallList::RemoveListener(Ref<System::Object> targetObj, Ref<System::Reflection::MethodInfo> method)
{
    Ref<CallList> matching = CallList::New();
    for (int32_t i = 0; i < m_AddedCalls->Count(); ++i)
    {
        Ref<CallBase> call = (*m_AddedCalls)[i];
        if (call->Find(targetObj, method))
            matching->Add(call);
    }
    m_AddedCalls->RemoveAll([&](const Ref<CallBase>& call) { return matching->Contains(call); });
    m_NeedsRebuild = true;
}

void EventCallList::RemoveCallback(Ref<System::Delegate> callback)
{
    m_AddedCalls->RemoveAll([&](const Ref<CallBase>& call) { return call->HoldsCallback(callback.Get()); });
    m_NeedsRebuild = true;
}

void EventCallList::Clear()
{
    m_AddedCalls->Clear();
    m_NeedsRebuild = true;
}

void EventCallList::ClearSaved()
{
    m_SavedCallObjects->Clear();
    m_NeedsRebuild = true;
}

Ref<EventCallList::CallList> EventCallList::PrepareInvoke()
{
    if (m_NeedsRebuild)
    {
        m_ExecutingCalls->Clear();
        for (int32_t i = 0; i < m_SavedCallObjects->Count(); ++i)
            m_ExecutingCalls->Add((*m_SavedCallObjects)[i]);
        for (int32_t i = 0; i < m_AddedCalls->Count(); ++i)
            m_ExecutingCalls->Add((*m_AddedCalls)[i]);
        m_NeedsRebuild = false;
    }
    return m_ExecutingCalls;
}
} // namespace TolvaEngine::Events
