// TolvaEngine.TouchScreenKeyboard: each managed keyboard owns the native record of its
// request (kept in its first field from the constructor helper until Destroy); the keyboard
// itself is the shell's single on-screen keyboard, reached through the shell's input devices.
#include <cstdint>

#include "player/platform/ShellInputDevices.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NativeRecords.h"

namespace
{
// The managed constructor's arguments, as it lays them out.
struct ConstructorArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// One open request.
struct KeyboardOnScreen
{
    int32_t keyboardType = 0;
    core::string placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// A keyboard without its record (destroyed, or never constructed) is quiet: it reads as no
// text, not active and not done, and its setters do nothing.
bool HasRecord(ScriptingObjectPtr self) { return self != nullptr && NativeRecordField(self) != nullptr; }

void ConstructorHelper(ScriptingObjectPtr self, ConstructorArguments* arguments, ScriptingObjectPtr text,
                       ScriptingObjectPtr placeholder)
{
    KeyboardOnScreen& record = CreateNativeRecord<KeyboardOnScreen>(self, kMemInput);
    record.keyboardType = int32_t(arguments->keyboardType);
    record.autocorrection = arguments->autocorrection != 0;
    record.multiline = arguments->multiline != 0;
    record.secure = arguments->secure != 0;
    record.alert = arguments->alert != 0;
    record.placeholder = ScriptingStringToUtf8(placeholder);
    const core::string initial = ScriptingStringToUtf8(text);
    KeyboardRequest request;
    request.keyboardType = record.keyboardType;
    request.autocorrection = record.autocorrection;
    request.multiline = record.multiline;
    request.secure = record.secure;
    request.alert = record.alert;
    request.text = initial.c_str();
    request.placeholder = record.placeholder.c_str();
    GetShellInputDevices().OpenKeyboard(request);
}

ScriptingObjectPtr GetText(ScriptingObjectPtr self)
{
    if (!HasRecord(self))
        return ScriptingStringNew("");
    return ScriptingStringNew(GetShellInputDevices().GetKeyboardText().c_str());
}
void SetText(ScriptingObjectPtr self, ScriptingObjectPtr text)
{
    if (HasRecord(self))
        GetShellInputDevices().SetKeyboardText(ScriptingStringToUtf8(text).c_str());
}
void SetHideInput(bool hidden) { GetShellInputDevices().SetKeyboardInputHidden(hidden); }
bool GetActive(ScriptingObjectPtr self) { return HasRecord(self) && GetShellInputDevices().IsKeyboardActive(); }
void SetKeyboardActive(ScriptingObjectPtr self, bool active)
{
    if (!HasRecord(self))
        return;
    if (active)
        GetShellInputDevices().ShowKeyboard();
    else
        GetShellInputDevices().HideKeyboard();
}
bool GetDone(ScriptingObjectPtr self) { return HasRecord(self) && GetShellInputDevices().IsKeyboardDone(); }
bool GetWasCanceled(ScriptingObjectPtr self) { return HasRecord(self) && GetShellInputDevices().WasKeyboardCanceled(); }
// The selection queries are about the one shell keyboard, whichever managed keyboard asks.
bool GetCanGetSelection(ScriptingObjectPtr) { return GetShellInputDevices().KeyboardExists(); }
void GetSelectionInternal(ScriptingObjectPtr, int32_t* start, int32_t* length)
{
    GetShellInputDevices().GetKeyboardSelection(start, length);
}
// The record goes with the request; the shell keyboard, which a later request may be using,
// is left as it is (a second Destroy finds no record).
void KeyboardDestroy(ScriptingObjectPtr self)
{
    if (HasRecord(self))
        FreeNativeRecord<KeyboardOnScreen>(self, kMemInput);
}
} // namespace

void RegisterKeyboardBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", &ConstructorHelper);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::get_text", &GetText);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::set_text", &SetText);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::set_hideInput", &SetHideInput);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::get_active", &GetActive);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::set_active", &SetKeyboardActive);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::get_done", &GetDone);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::get_wasCanceled", &GetWasCanceled);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::get_canGetSelection", &GetCanGetSelection);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::GetSelectionInternal", &GetSelectionInternal);
    registrar.Add("TolvaEngine.TouchScreenKeyboard::Destroy", &KeyboardDestroy);
}
