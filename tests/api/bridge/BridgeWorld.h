#pragma once
// The world of the bridged script API tests: the script API's module images and a script
// image over the running scripting bridge with its registered bindings, a MonoManager woken
// over them and the script field serialization installed.
#include <string>
#include <vector>

#include "api/events/PersistentEvent.h"
#include "cilnat/Class.h"

namespace BridgeTests
{
// A script class holding an event, in "TestScripts.dll".
class EventHolder : public System::Object
{
    CIL_CLASS(EventHolder, System::Object)
public:
    EventHolder() {}
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Events::PersistentEvent>, onClick);
};
} // namespace BridgeTests
