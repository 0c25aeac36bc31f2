#pragma once
// The callback delegates of three and four arguments (EventCallback`3, EventCallback`4): the
// system uses them over reference types only, so their facades are the shared bodies over
// System.Object; each delegate object carries its own closed class.
#include "api/events/EventCallback.h"

namespace TolvaEngine::Events
{
template<class T0, class T1, class T2>
class EventCallback3 : public cilnat::TypedDelegate<EventCallback3<T0, T1, T2>, void, T0, T1, T2>
{
public:
    EventCallback3() {}
    static cilnat::ClassInfo* ClosedClass() { return detail::EventCallbackClass<T0, T1, T2>(); }
};

template<class T0, class T1, class T2, class T3>
class EventCallback4 : public cilnat::TypedDelegate<EventCallback4<T0, T1, T2, T3>, void, T0, T1, T2, T3>
{
public:
    EventCallback4() {}
    static cilnat::ClassInfo* ClosedClass() { return detail::EventCallbackClass<T0, T1, T2, T3>(); }
};
} // namespace TolvaEngine::Events
