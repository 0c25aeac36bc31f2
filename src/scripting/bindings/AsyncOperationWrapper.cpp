/*
 * Ties a managed wrapper to a native operation and undoes that tie, for one wrapper or for every
 * live one at domain unload. The wrapper's record field carries the state: set while the wrapper
 * owns a reference, null once it is released.
 */
#include "scripting/bindings/AsyncOperationWrapper.h"

#include "files/preload/AsyncOperation.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/UnloadReleasedWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// The strong handle an unfinished operation keeps on its wrapper would keep both past the
// domain's unload.
UnloadReleasedWrappers& LiveWrappers()
{
    // Allocated once and never deleted, so no static destructor takes the list away from a late
    // release.
    static auto* const live = new UnloadReleasedWrappers(&ReleaseAsyncOperationWrapper);
    return *live;
}
void ReleaseLiveWrappers() { LiveWrappers().ReleaseAll(); }
} // namespace

void ReleaseAsyncOperationWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return;
    void*& field = NativeRecordField(wrapper);
    AsyncOperation* operation = static_cast<AsyncOperation*>(field);
    if (operation == nullptr)
        return;
    // Cleared before the calls below, so a repeated release of this wrapper stops at the null test
    // above.
    field = nullptr;
    LiveWrappers().Remove(wrapper);
    operation->ReleaseScriptingObject();
    // Comes last because it may drop the final reference, and the line above still uses the
    // operation.
    operation->Release();
}

ScriptingObjectPtr WrapAsyncOperationForScripts(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingClassPtr klass = core != nullptr ? core->GetClass(CoreModuleClass::kAsyncOperation) : nullptr;
    ScriptingObjectPtr managed = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (managed == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    NativeRecordField(managed) = operation;
    operation->SetCachedScriptingObject(managed);
    ReleaseAtDomainUnload(&ReleaseLiveWrappers);
    LiveWrappers().Add(managed);
    return managed;
}
