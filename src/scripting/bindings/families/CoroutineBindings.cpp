// TolvaEngine.Coroutine: the managed coroutine object's finaliser gives its native record back.
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/coroutines/Coroutine.h"

namespace
{
// No self-check: a null record (a coroutine that never started) is the clean-up's own case.
void ReleaseCoroutine(ScriptingObjectPtr self) { Coroutine::CleanupFromManaged(Coroutine::FromManagedObject(self)); }
} // namespace

void RegisterCoroutineBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Coroutine::ReleaseCoroutine", &ReleaseCoroutine);
}
