// TolvaEngine.Playables.PlayableHandle: the handle's validity and the managed type of the
// playable it names.
#include "animation/playables/Playable.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/PlayableHandleCheck.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// The playables keep classes as opaque constant pointers.
ScriptingClassPtr PlayableBindingClass(PlayableScriptClass klass) { return static_cast<ScriptingClassPtr>(const_cast<void*>(klass)); }

bool PlayableHandleIsValid(PlayableHandleData* handle) { return handle != nullptr && handle->IsValid(); }

ScriptingObjectPtr PlayableHandleGetPlayableType(PlayableHandleData* handle)
{
    CheckPlayableHandle(*handle, false);
    Playable* playable = handle->Resolve();
    if (playable == nullptr)
        return nullptr;
    return ScriptingClassGetSystemType(PlayableBindingClass(playable->GetManagedType()));
}
} // namespace

void RegisterPlayableHandleBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Playables.PlayableHandle::IsValid_Injected", &PlayableHandleIsValid);
    registrar.Add("TolvaEngine.Playables.PlayableHandle::GetPlayableType_Injected", &PlayableHandleGetPlayableType);
}
