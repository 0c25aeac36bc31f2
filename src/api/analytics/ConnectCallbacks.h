#pragma once
// The connect module's notifications: static delegate fields the engine's analytics client
// raises, by name, when the analytics session changes state and when remote settings have
// been refreshed. Nothing in the API subscribes; other code assigns the fields.
#include <cstdint>

#include "cilnat/Class.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine
{
namespace Analytics
{
// The analytics client's session states.
enum class AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

class AnalyticsSessionInfo : public System::Object
{
    CIL_CLASS(AnalyticsSessionInfo, System::Object)
public:
    // TolvaEngine.Analytics.AnalyticsSessionInfo/SessionStateChanged.
    class SessionStateChanged
        : public cilnat::TypedDelegate<SessionStateChanged, void, AnalyticsSessionState, int64_t, int64_t, bool>
    {
        CIL_NAMED_DELEGATE(SessionStateChanged, void, AnalyticsSessionState, int64_t, int64_t, bool)
    };

    CIL_STATIC_FIELD(public, cilnat::Ref<SessionStateChanged>, sessionStateChanged);

public:
    // Invokes sessionStateChanged, when set, with the four values.
    CIL_STATIC_METHOD(internal, void, CallSessionStateChanged,
                      (AnalyticsSessionState sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged));

private:
    AnalyticsSessionInfo() {}
};
} // namespace Analytics

class RemoteSettings : public System::Object
{
    CIL_CLASS(RemoteSettings, System::Object)
public:
    // TolvaEngine.RemoteSettings/UpdatedHandler.
    class UpdatedHandler : public cilnat::TypedDelegate<UpdatedHandler, void>
    {
        CIL_NAMED_DELEGATE(UpdatedHandler, void)
    };

    CIL_STATIC_FIELD(public, cilnat::Ref<UpdatedHandler>, updated);

public:
    // Invokes updated, when set.
    CIL_STATIC_METHOD(internal, void, CallOnUpdate, ());

private:
    RemoteSettings() {}
};
} // namespace TolvaEngine
