#pragma once
// TolvaEngine.Events.EventCallback: the parameterless delegate of persistent events and of
// the before-render callbacks, and its generic forms of one and two arguments
// (EventCallback`1, EventCallback`2), closed over their arguments on first use.
#include "cilnat/System/Delegate.h"

namespace TolvaEngine::Events
{
class EventCallback : public cilnat::TypedDelegate<EventCallback, void>
{
    CIL_NAMED_DELEGATE(EventCallback, void)
};

// The registered generic definition of the callback delegate taking Arity arguments; the
// typed facades below make their closed classes from it.
template<int Arity>
class EventCallbackDefinition : public System::MulticastDelegate
{
    CIL_CLASS(EventCallbackDefinition, System::MulticastDelegate)
public:
    EventCallbackDefinition() {}
};

namespace detail
{
template<class... T>
cilnat::ClassInfo* EventCallbackClass()
{
    return cilnat::GenericInstance(cilnat::ClassSlot<EventCallbackDefinition<int(sizeof...(T))>>(),
                                   {cilnat::ClassOf<T>()...});
}
} // namespace detail

// EventCallback`1 of T0.
template<class T0>
class EventCallback1 : public cilnat::TypedDelegate<EventCallback1<T0>, void, T0>
{
public:
    EventCallback1() {}
    static cilnat::ClassInfo* ClosedClass() { return detail::EventCallbackClass<T0>(); }
};

// EventCallback`2 of (T0, T1).
template<class T0, class T1>
class EventCallback2 : public cilnat::TypedDelegate<EventCallback2<T0, T1>, void, T0, T1>
{
public:
    EventCallback2() {}
    static cilnat::ClassInfo* ClosedClass() { return detail::EventCallbackClass<T0, T1>(); }
};
} // namespace TolvaEngine::Events
