// TolvaEngine.Coroutine: the managed coroutine object's finaliser gives its native record back.
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NativeRecords.h"
#include "scripting/coroutines/Coroutine.h"

namespace
{
// No self-check: a null record (a coroutine that never started) is the clean-up's own case.
// The field is cleared first, so a second release (a resurrected or twice-finalized handle)
// finds nothing instead of a freed record.
void ReleaseCoroutine(ScriptingObjectPtr self)
{
    Coroutine* record = Coroutine::FromManagedObject(self);
    if (self != nullptr)
        NativeRecordField(self) = nullptr;
    Coroutine::CleanupFromManaged(record);
}
} // namespace

void RegisterCoroutineBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Coroutine::ReleaseCoroutine", &ReleaseCoroutine);
}
