#include "shell/engine/ShellDevices.h"

#include "player/platform/ShellInputDevices.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/engine/PlatformServices.h"
#include "shell/engine/ShellNeighbours.h"
#include "shell/keyboard/KeyboardDelegate.h"
#include "shell/sensors/GameControllers.h"

namespace
{
class KeyboardAndControllers final : public ShellInputDevices
{
public:
    void OpenKeyboard(const KeyboardRequest& r) override
    {
        TolvaKeyboardSetParams(r.keyboardType, r.autocorrection, r.multiline, r.secure, r.alert, r.text, r.placeholder);
        DeferredNotices::RaiseKeyboardShow();
    }
    void ShowKeyboard() override { TolvaKeyboardShow(); }
    void HideKeyboard() override { TolvaKeyboardHide(); }
    void SetKeyboardText(const char* text) override { TolvaKeyboardSetText(text); }
    core::string GetKeyboardText() override { return core::string(TolvaKeyboardGetText().c_str()); }
    bool IsKeyboardActive() override { return TolvaKeyboardIsActive(); }
    bool IsKeyboardDone() override { return TolvaKeyboardIsFinished(); }
    bool WasKeyboardCanceled() override { return TolvaKeyboardWasCanceled(); }
    void SetKeyboardInputHidden(bool hidden) override { TolvaKeyboardSetInputHidden(hidden); }
    bool KeyboardExists() override { return TolvaKeyboardExists(); }
    void GetKeyboardSelection(int32_t* location, int32_t* length) override { TolvaKeyboardGetSelection(location, length); }
    void GetJoystickNames(std::vector<core::string>& names) override { ::GetJoystickNames(names); }
};

// Only the keyboard's and the controllers' part of the neighbours; the rest keep the Null
// answers until their own parts install them.
class DeviceNeighbours final : public NullShellNeighbours
{
public:
    void ShowKeyboard() override { TolvaKeyboardShow(); }
    void StartKeyboardReorientation() override { KeyboardDelegate::StartReorientation(); }
    void FinishKeyboardReorientation() override { KeyboardDelegate::FinishReorientation(); }
    int32_t GetJoystickCount() override { return TolvaGetJoystickCount(); }
    void GetJoystickName(int32_t index, char* buffer, size_t size) override { TolvaGetJoystickName(index, buffer, size); }
};

KeyboardAndControllers gDevices;
DeviceNeighbours gNeighbours;
} // namespace

void InstallShellDevices()
{
    SetShellInputDevices(&gDevices);
    SetShellNeighbours(&gNeighbours);
}

void RemoveShellDevices()
{
    if (&GetShellInputDevices() == &gDevices)
        SetShellInputDevices(nullptr);
    if (&GetShellNeighbours() == &gNeighbours)
        SetShellNeighbours(nullptr);
}
