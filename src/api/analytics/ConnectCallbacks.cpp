#include "api/analytics/ConnectCallbacks.h"

namespace TolvaEngine
{
namespace Analytics
{
void AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState sessionState, int64_t sessionId,
                                                   int64_t sessionElapsedTime, bool sessionChanged)
{
    // Read once: a subscriber may change the field while the list runs.
    cilnat::Ref<SessionStateChanged> handler = sessionStateChanged.Get();
    if (handler.Get() != nullptr)
        handler->Invoke(sessionState, sessionId, sessionElapsedTime, sessionChanged);
}
} // namespace Analytics

void RemoteSettings::CallOnUpdate()
{
    cilnat::Ref<UpdatedHandler> handler = updated.Get();
    if (handler.Get() != nullptr)
        handler->Invoke();
}
} // namespace TolvaEngine
