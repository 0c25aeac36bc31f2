#pragma once
// The shell's input devices as the script bindings reach them: the on-screen keyboard (one
// request at a time) and the names of the connected game controllers. The shell installs
// its implementation at start-up; until then the Null devices have no keyboard (every answer
// false, empty or zero) and no controllers.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "core/strings/String.h"

// A script's keyboard request, in the engine's values.
struct KeyboardRequest
{
    int32_t keyboardType = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    const char* text = nullptr;
    const char* placeholder = nullptr;
};

class ShellInputDevices
{
public:
    virtual ~ShellInputDevices() = default;
    // Hands the parameters to the keyboard; it shows at the frame's next deferred-notice pass.
    virtual void OpenKeyboard(const KeyboardRequest& request) = 0;
    virtual void ShowKeyboard() = 0;
    virtual void HideKeyboard() = 0;
    virtual void SetKeyboardText(const char* text) = 0;
    virtual core::string GetKeyboardText() = 0;
    virtual bool IsKeyboardActive() = 0;
    virtual bool IsKeyboardDone() = 0;
    virtual bool WasKeyboardCanceled() = 0;
    virtual void SetKeyboardInputHidden(bool hidden) = 0;
    virtual bool KeyboardExists() = 0;
    virtual void GetKeyboardSelection(int32_t* location, int32_t* length) = 0;
    // The names of the connected controllers, in their order (the list is cleared first).
    virtual void GetJoystickNames(std::vector<core::string>& names) = 0;
};

class NullShellInputDevices : public ShellInputDevices
{
public:
    void OpenKeyboard(const KeyboardRequest&) override {}
    void ShowKeyboard() override {}
    void HideKeyboard() override {}
    void SetKeyboardText(const char*) override {}
    core::string GetKeyboardText() override { return core::string(); }
    bool IsKeyboardActive() override { return false; }
    bool IsKeyboardDone() override { return false; }
    bool WasKeyboardCanceled() override { return false; }
    void SetKeyboardInputHidden(bool) override {}
    bool KeyboardExists() override { return false; }
    void GetKeyboardSelection(int32_t* location, int32_t* length) override { *location = *length = 0; }
    void GetJoystickNames(std::vector<core::string>& names) override { names.clear(); }
};

ShellInputDevices& GetShellInputDevices();
// Null restores the Null devices.
void SetShellInputDevices(ShellInputDevices* devices);
