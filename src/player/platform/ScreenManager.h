#pragma once
// The screen as the player sees it: the size it renders at, the display being rendered, the
// mouse-inside record, stereo, and the pending resolution or orientation change that the
// frame end applies. The shell's screen manager derives from this and installs itself at
// start-up; until then the Null screen manager reports an empty, unrotated screen.
//
// Main thread only.
#include <cstdint>

#include "core/math/Vector2f.h"

class ScreenManager
{
public:
    virtual ~ScreenManager() = default;
    // The size the engine renders at, in pixels.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual float GetDPI() = 0;
    // 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right; 0 not reported.
    virtual int32_t GetScreenOrientation() = 0;
    virtual bool IsFullScreen() = 0;
    // The display the frame is rendering.
    virtual int32_t GetCurrentDisplay() = 0;
    virtual void SetCurrentDisplay(int32_t display) = 0;
    // Records whether the mouse position (the input manager's) lies inside the screen.
    virtual void UpdateMouseInside(const Vector2f& mousePosition) = 0;
    virtual bool IsStereoscopic() = 0;
    // Applies a pending change of resolution or orientation; true when it applied one.
    virtual bool ApplyPendingScreenChange() = 0;
    // Recorded for the next surface update.
    virtual void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate) = 0;
    // Every platform of this system keeps these answers.
    virtual bool GetCursorVisible() { return true; }
    virtual int32_t GetCursorLockState() { return 0; }
};

class NullScreenManager : public ScreenManager
{
public:
    int32_t GetWidth() override { return 0; }
    int32_t GetHeight() override { return 0; }
    float GetDPI() override { return 0.0f; }
    int32_t GetScreenOrientation() override { return 0; }
    bool IsFullScreen() override { return false; }
    int32_t GetCurrentDisplay() override { return m_CurrentDisplay; }
    void SetCurrentDisplay(int32_t display) override { m_CurrentDisplay = display; }
    void UpdateMouseInside(const Vector2f&) override {}
    bool IsStereoscopic() override { return false; }
    bool ApplyPendingScreenChange() override { return false; }
    void RequestResolution(int32_t, int32_t, bool, int32_t) override {}

private:
    int32_t m_CurrentDisplay = 0;
};

ScreenManager& GetScreenManager();
// Null restores the Null screen manager.
void SetScreenManager(ScreenManager* screen);
