/*
 * Prints a one-time debugger prompt when the boot option asks for it, and implements the
 * input-event record. The command name is the one piece of heap memory an event owns: it starts
 * null, setting or copying replaces it with a private copy, and the destructor frees it.
 */
#include "objects/application/ApplicationStartup.h"

#include <cstring>

#include "core/config/BootConfig.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
bool gAttachDialogShown = false;

char* CopyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    // The extra byte is for the terminator, which the copy below includes: "Copy" takes 5 bytes.
    char* copy = static_cast<char*>(TOLVA_MALLOC(kMemInput, length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace

void DisplayAttachDialog(const char* text) { PrintConsole("DisplayAttachDialog:'%s' not implemented.\n", text); }

void WaitForNativeDebuggerIfRequested()
{
    // The shown flag is tested first, so after one prompt the option is not read again until the
    // flag is reset.
    if (gAttachDialogShown || !GetWaitForNativeDebuggerParameter()())
        return;
    DisplayAttachDialog("You can attach a native debugger now if you want");
    gAttachDialogShown = true;
}

bool WasAttachDialogShown() { return gAttachDialogShown; }
void ResetAttachDialogShown() { gAttachDialogShown = false; }

InputEvent::InputEvent(int32_t display)
    : type(kEmptyEventType), mousePosition{0, 0}, mouseDelta{0, 0}, button(0), modifiers(0), pressure(0), clickCount(0),
      character(0), keyCode(0), displayIndex(display), commandName(nullptr), extra(0)
{
}

InputEvent::~InputEvent()
{
    if (commandName != nullptr)
        TOLVA_FREE(kMemInput, commandName);
}

void InputEvent::SetCommandName(const char* name)
{
    // The old name is freed before the new one is copied, so the argument must not point into this
    // event's current name. Null leaves the event without a name.
    if (commandName != nullptr)
        TOLVA_FREE(kMemInput, commandName);
    commandName = CopyName(name);
}

void InputEvent::CopyFrom(const InputEvent& other)
{
    // Without this test a self-copy would free the command name and then read it.
    if (&other == this)
        return;
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    mouseDelta[0] = other.mouseDelta[0];
    mouseDelta[1] = other.mouseDelta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    SetCommandName(other.commandName);
    extra = other.extra;
}
