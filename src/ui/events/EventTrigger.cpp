#include "ui/events/EventTrigger.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

Ref<EventTrigger::EntryList> EventTrigger::get_triggers()
{
    if (m_Entries.Get() == nullptr)
        m_Entries = EntryList::New();
    return m_Entries;
}

void EventTrigger::RunEntries(TriggerKind id, Ref<BaseEventInfo> eventInfo)
{
    Ref<EntryList> entries = get_triggers();
    const int32_t count = entries->Count();
    // Entries added by a response wait for the next delivery; removed ones end the run early.
    for (int32_t i = 0; i < count && i < entries->Count(); ++i)
    {
        Ref<TriggerEntry> entry = (*entries)[i];
        if (entry.Get() != nullptr && entry->kind == id && entry->response.Get() != nullptr)
            entry->response->Invoke(eventInfo);
    }
}
} // namespace TolvaEngine::UI
