#pragma once
// System.AppDomain: the one application domain and its unhandled-exception event, which the
// runtime raises for an exception that no managed code caught.
#include "cilnat/Class.h"
#include "cilnat/Event.h"

namespace System
{
class UnhandledExceptionEventArgs : public Object
{
    CIL_CLASS(UnhandledExceptionEventArgs, Object)
public:
    UnhandledExceptionEventArgs() {}
    static cilnat::Ref<UnhandledExceptionEventArgs> New(cilnat::Ref<Object> exception, bool isTerminating);
    CIL_METHOD(public, cilnat::Ref<Object>, get_ExceptionObject, ()) { return _exception; }
    CIL_METHOD(public, bool, get_IsTerminating, ()) { return _isTerminating; }
    CIL_PROPERTY(ExceptionObject, get_ExceptionObject, );
    CIL_PROPERTY(IsTerminating, get_IsTerminating, );

private:
    CIL_FIELD(private, cilnat::Ref<Object>, _exception);
    CIL_FIELD(private, bool, _isTerminating);
};

class UnhandledExceptionEventHandler
    : public cilnat::TypedDelegate<UnhandledExceptionEventHandler, void, cilnat::Ref<Object>, cilnat::Ref<UnhandledExceptionEventArgs>>
{
    CIL_NAMED_DELEGATE(UnhandledExceptionEventHandler, void, cilnat::Ref<Object>, cilnat::Ref<UnhandledExceptionEventArgs>)
};

class AppDomain : public Object
{
    CIL_CLASS(AppDomain, Object)
public:
    AppDomain() {}
    CIL_STATIC_METHOD(public, cilnat::Ref<AppDomain>, get_CurrentDomain, ());
    CIL_PROPERTY(CurrentDomain, get_CurrentDomain, );
    CIL_FIELD(public, cilnat::Event<UnhandledExceptionEventHandler>, UnhandledException);

    // Raises UnhandledException with the domain as sender; a handler's own exception goes on
    // to the caller.
    void RaiseUnhandledException(cilnat::Ref<Object> exception, bool isTerminating);
};
} // namespace System
