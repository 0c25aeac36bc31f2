#include "scripting/bindings/BindingArrays.h"

#include <cstring>

#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

ScriptingArrayPtr NewCoreModuleValueArray(int slot, const void* elements, int32_t elementSize, size_t count)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingClassPtr klass = core != nullptr ? core->GetClass(slot) : nullptr;
    if (klass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, elementSize, count);
    if (array != nullptr && count > 0)
        memcpy(ScriptingArrayElementPtr(array, 0, elementSize), elements, count * size_t(elementSize));
    return array;
}
