// TolvaEngine.PropertyNameUtils: a PropertyName's id is the CRC-32 of the name's UTF-8
// text, hashed straight from the managed string's units.
#include "core/hash/CRC32.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
struct PropertyName
{
    int32_t id;
};

// A null name has id 0.
void PropertyNameFromString(ScriptingStringPtr name, PropertyName* result)
{
    const ScriptingStringArg argument{name};
    result->id = name != nullptr
                     ? int32_t(CRC32OfScriptingString(reinterpret_cast<const uint16_t*>(argument.Chars()), argument.Length()))
                     : 0;
}
} // namespace

void RegisterPropertyNameUtilsBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.PropertyNameUtils::PropertyNameFromString_Injected", &PropertyNameFromString);
}
