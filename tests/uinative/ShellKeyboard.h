#pragma once
// The shell's on-screen keyboard for the UI library's tests: the shell's input devices
// installed as the player installs them, and the keyboard's stand-in text inputs worked as a
// user would. Only plain values cross this header.
#include <cstdint>
#include <string>

namespace UINative
{
struct KeyboardState
{
    bool exists = false;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    bool secure = false;
    bool multiline = false;
    std::string text;
};

void InstallShellKeyboard();
void RemoveShellKeyboard();
// The frame's deferred show, as the shell runs it after the keyboard was opened.
void ShowShellKeyboard();
KeyboardState ReadShellKeyboard();
// Types into the keyboard's input (the line, or the block for several lines); false when the
// input refused it.
bool TypeOnShellKeyboard(const std::u16string& text);
// Taps Done (or Cancel) on the keyboard's toolbar.
bool TapShellKeyboardDone(bool cancel = false);
} // namespace UINative
