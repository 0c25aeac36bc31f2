/*
 * Drives the shell's keyboard delegate for tests and copies its state out as plain values. Install
 * comes first; reads, typing and taps then go to the delegate's current input view, which is
 * either the one-line field or the text view.
 */
#include "ShellKeyboard.h"

#include "shell/engine/ShellDevices.h"
#include "shell/keyboard/KeyboardDelegate.h"

namespace UINative
{
void InstallShellKeyboard()
{
    // Drops any delegate left by an earlier test, so the devices are installed without its text or
    // traits.
    KeyboardDelegate::DestroyForTests();
    InstallShellDevices();
}

void RemoveShellKeyboard()
{
    // The devices go before the delegate, the reverse of their setup.
    RemoveShellDevices();
    KeyboardDelegate::DestroyForTests();
}

void ShowShellKeyboard() { TolvaKeyboardShow(); }

KeyboardState ReadShellKeyboard()
{
    KeyboardState state;
    // The delegate exists from launch; a keyboard exists once it was given parameters.
    state.exists = KeyboardDelegate::Exists() && KeyboardDelegate::Instance()->GetInputView() != nullptr;
    if (!state.exists)
        return state;
    KeyboardDelegate& keyboard = *KeyboardDelegate::Instance();
    // Which view is the input tells the mode: the text view means several lines, the field means
    // one.
    const bool multiline = keyboard.GetInputView() == keyboard.GetTextView();
    const TextInputTraits& traits = keyboard.GetInputView()->GetTraits();
    state.keyboardType = traits.keyboardType;
    state.autocorrectionType = traits.autocorrectionType;
    state.secure = traits.secureTextEntry;
    state.multiline = multiline;
    state.text = keyboard.GetText();
    return state;
}

bool TypeOnShellKeyboard(const std::u16string& text)
{
    // Exists is asked before Instance, and the view is checked for null, so typing with no open
    // keyboard returns false.
    return KeyboardDelegate::Exists() && KeyboardDelegate::Instance()->GetInputView() != nullptr &&
           KeyboardDelegate::Instance()->GetInputView()->Type(text);
}

bool TapShellKeyboardDone(bool cancel)
{
    if (!KeyboardDelegate::Exists())
        return false;
    KeyboardDelegate& keyboard = *KeyboardDelegate::Instance();
    // The field and the text view have separate toolbars, so the tap must go to the one that
    // belongs to the current input.
    UIToolbar* bar = keyboard.GetInputView() == keyboard.GetTextView() ? keyboard.GetViewToolbar() : keyboard.GetFieldToolbar();
    return bar->Tap(cancel ? UIToolbar::Item::kCancel : UIToolbar::Item::kDone);
}
} // namespace UINative
