// TolvaEngine.Input::GetJoystickNames: the names of the connected game controllers as the
// shell reports them, in controller order, then the joystick names the input manager holds.
#include <vector>

#include "player/input/InputManager.h"
#include "player/platform/ShellInputDevices.h"
#include "scripting/bindings/BindingArrays.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
ScriptingArrayPtr GetJoystickNames()
{
    std::vector<core::string> names;
    GetShellInputDevices().GetJoystickNames(names);
    if (const InputManager* input = GetInputManager())
    {
        std::vector<core::string> held;
        input->GetJoystickNames(held);
        names.insert(names.end(), held.begin(), held.end());
    }
    return JoystickNamesToScriptingArray(names);
}
} // namespace

void RegisterJoystickBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Input::GetJoystickNames", &GetJoystickNames);
}
