#pragma once
// Start-up debugging aids and the engine's input-event record.
#include <cstdint>

// Shows the attach prompt once when the "wait-for-native-debugger" boot option is set.
void WaitForNativeDebuggerIfRequested();
// This platform has no dialog; the text is printed instead.
void DisplayAttachDialog(const char* text);
bool WasAttachDialogShown();
void ResetAttachDialogShown();

struct InputEvent
{
    static constexpr int32_t kEmptyEventType = 11;

    explicit InputEvent(int32_t displayIndex = 0);
    InputEvent(const InputEvent&) = delete;
    InputEvent& operator=(const InputEvent&) = delete;
    ~InputEvent();
    // Copies every field; the copy owns its own command name.
    void CopyFrom(const InputEvent& other);
    void SetCommandName(const char* name);

    int32_t type;
    float mousePosition[2];
    float mouseDelta[2];
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;
    char* commandName;
    int32_t extra;
};
