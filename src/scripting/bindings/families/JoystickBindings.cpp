// TolvaEngine.Input::GetJoystickNames: the names of the connected game controllers as the
// shell reports them, in controller order.
#include <vector>

#include "player/platform/ShellInputDevices.h"
#include "scripting/bindings/BindingArrays.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
ScriptingArrayPtr GetJoystickNames()
{
    std::vector<core::string> names;
    GetShellInputDevices().GetJoystickNames(names);
    return JoystickNamesToScriptingArray(names);
}
} // namespace

void RegisterJoystickBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Input::GetJoystickNames", &GetJoystickNames);
}
