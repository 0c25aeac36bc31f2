/*
 * Matches the bindings the families implement against the build's name list, by way of a temporary
 * registrar filled anew on each call. Names in both go to the runtime, and names found just in the
 * families are logged as errors.
 */
#include "scripting/bindings/InternalCallList.h"

#include <set>

#include "core/logging/Log.h"
#include "scripting/bindings/BindingNames.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"

std::vector<std::string> FindUnlistedBindings()
{
    BindingRegistrar registrar;
    RegisterBindingFamilies(registrar);
    const std::span<const char* const> names = GetBuildBindingNames();
    // Views compare by text, so equal names match even when their pointers differ.
    const std::set<std::string_view> listed(names.begin(), names.end());
    std::vector<std::string> unlisted;
    for (const auto& [name, function] : registrar.Functions())
        if (listed.count(name) == 0)
            unlisted.emplace_back(name);
    return unlisted;
}

void RegisterBuildInternalCalls()
{
    BindingRegistrar registrar;
    RegisterBindingFamilies(registrar);
    // A listed name that no family implements is skipped without a message.
    for (const char* name : GetBuildBindingNames())
        if (void* function = registrar.Find(name))
            ScriptingRegisterInternalCall(name, function);
    for (const std::string& name : FindUnlistedBindings())
        ErrorStringMsg("Native binding %s is not in the build's binding list; it is not registered.", name.c_str());
}
