#include "api/events/PersistentEvent.h"

namespace TolvaEngine::Events
{
void PersistentEvent::Invoke()
{
    cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<CallBase>>> calls = PrepareInvoke();
    // The count is read again at every step: a nested invocation may rebuild the list.
    for (int32_t i = 0; i < calls->Count(); ++i)
    {
        cilnat::Ref<CallBase> call = (*calls)[i];
        if (RuntimeCall* plain = dynamic_cast<RuntimeCall*>(call.Get()))
            plain->Invoke();
        else
        {
            if (m_InvokeArgs.Get() == nullptr)
                m_InvokeArgs = cilnat::Array<cilnat::Ref<System::Object>>::New(0);
            call->Invoke(m_InvokeArgs);
        }
    }
}
} // namespace TolvaEngine::Events
