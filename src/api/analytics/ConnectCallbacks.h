#pragma once
// The connect module's notifications: static delegate fields the engine's analytics client
// raises, by name, when the analytics session changes state and when remote settings have
// been refreshed. Nothing in the API subscribes; other code assigns the fields.
#include <cstdint>

#include "cilnat/Class.h"
#include "cilnat/System/Delegate.h"

// The top of a delegate type declared with its own name (not a generic of the class
// library): its class record is its own, its managed base is System.MulticastDelegate.
#define TOLVA_NAMED_DELEGATE(Type, ...)                                                       \
public:                                                                                       \
    using CilSelf = Type;                                                                     \
    using CilBase = System::MulticastDelegate;                                                \
    using CilInterfaces = ::cilnat::TypeList<>;                                               \
    Type() {}                                                                                 \
    explicit Type(::cilnat::PrototypeTag cilTag) : ::cilnat::TypedDelegate<Type, __VA_ARGS__>(cilTag) {} \
    static ::cilnat::ClassInfo* StaticClass() { return ::cilnat::ClassSlot<Type>(); }         \
    static ::cilnat::ClassInfo* ClosedClass() { return ::cilnat::ClassSlot<Type>(); }         \
    static ::cilnat::detail::MemberIndex<0> CilMemberCount(::cilnat::detail::MemberRank<0>);  \
    friend struct ::cilnat::Registrar;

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
        TOLVA_NAMED_DELEGATE(SessionStateChanged, void, AnalyticsSessionState, int64_t, int64_t, bool)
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
        TOLVA_NAMED_DELEGATE(UpdatedHandler, void)
    };

    CIL_STATIC_FIELD(public, cilnat::Ref<UpdatedHandler>, updated);

public:
    // Invokes updated, when set.
    CIL_STATIC_METHOD(internal, void, CallOnUpdate, ());

private:
    RemoteSettings() {}
};
} // namespace TolvaEngine
