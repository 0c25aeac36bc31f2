#pragma once
// The windowed mode's input: SDL's events become what the platform would deliver. The left
// mouse button is one touch (press began, drag moved, release ended), each SDL finger is a
// touch of its own; every key the input manager has a name for is pressed and released in
// it; closing the window terminates the application, losing and gaining focus resign and
// re-activate it, and a new window size becomes the main screen's size and lays the window
// out again. Typed text goes to the on-screen keyboard while it edits, Return and Escape are
// its Done and Cancel. Works on synthesized events without a window. Main thread only.
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <map>

#include "apple/UITouch.h"

class UIView;

class WindowedEventTranslator
{
public:
    typedef UIView* (*ViewSource)();
    // Touches go to the view the source answers at the time (the rendering view by default).
    explicit WindowedEventTranslator(ViewSource targetView = nullptr);
    // The window's size in its own coordinates (mouse positions are given in them).
    void SetWindowSize(int32_t width, int32_t height);
    void Translate(const SDL_Event& event);
    // Touches down now.
    size_t GetActiveTouchCount() const { return m_Touches.size(); }

private:
    // Touch keys: the mouse is -1, fingers their id.
    void Touch(int64_t key, int phase, double x, double y, uint32_t timestampMs);
    void WindowEvent(const SDL_WindowEvent& event);

    ViewSource m_TargetView;
    int32_t m_WindowWidth = 0, m_WindowHeight = 0;
    std::map<int64_t, Retained<UITouch>> m_Touches;
};

// The input manager's name of an SDL key: every key it names has its SDL key (a character key
// its character's code); "" for the others.
const char* WindowedKeyName(SDL_Keycode key);

// The main screen, window and rendering view take the window's new size (points), and the
// window lays itself out.
void ApplyWindowedScreenSize(int32_t width, int32_t height);
