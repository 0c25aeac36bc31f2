#include "scripting/bindings/AsyncOperationWrapper.h"

#include "files/preload/AsyncOperation.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/tables/ModuleClassTables.h"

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
    return managed;
}
