/*
 * Builds managed arrays from native data, looking up the element class first and returning null
 * without it. Value elements are copied as one block, while strings are stored one by one, since
 * each element refers to its own managed object.
 */
#include "scripting/bindings/BindingArrays.h"

#include <cstring>

#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

ScriptingArrayPtr NewCoreModuleValueArray(int slot, const void* elements, int32_t elementSize, size_t count)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingClassPtr klass = core != nullptr ? core->GetClass(slot) : nullptr;
    if (klass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(klass, elementSize, count);
    // With a count of 3 and an elementSize of 12 this copies 36 bytes; a count of 0 never reads
    // elements.
    if (array != nullptr && count > 0)
        memcpy(ScriptingArrayElementPtr(array, 0, elementSize), elements, count * size_t(elementSize));
    return array;
}

ScriptingArrayPtr JoystickNamesToScriptingArray(const std::vector<core::string>& names)
{
    ScriptingClassPtr stringClass = FindCorlibClass("System", "String");
    if (stringClass == nullptr)
        return nullptr;
    ScriptingArrayPtr array = ScriptingArrayNew(stringClass, sizeof(void*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        ScriptingArraySetObject(array, uint32_t(i), ScriptingStringNewWithLength(names[i].c_str(), uint32_t(names[i].size())));
    return array;
}
