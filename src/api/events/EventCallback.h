#pragma once
// TolvaEngine.Events.EventCallback: the parameterless delegate of persistent events and of
// the before-render callbacks.
#include "cilnat/System/Delegate.h"

namespace TolvaEngine::Events
{
class EventCallback : public cilnat::TypedDelegate<EventCallback, void>
{
    CIL_NAMED_DELEGATE(EventCallback, void)
};
} // namespace TolvaEngine::Events
