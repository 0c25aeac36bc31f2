#pragma once
// The screen as the player sees it: the size it renders at, the display being rendered, the
// pointer-inside and focus records, stereo, resolution and orientation requests, the allowed
// orientations and the texture standing for the main display's lower-resolution buffer. The
// base keeps what every platform shares; the shell's screen manager derives from it and
// installs itself at start-up; until then the Null screen manager reports an empty,
// unrotated screen.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"

class LowerResBlitTexture;

struct ScreenResolution
{
    int32_t width = 0, height = 0, refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // The size the engine renders at, in pixels (the platform answers).
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual float GetDPI() { return 0.0f; }
    // 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right; 0 not reported.
    virtual int32_t GetScreenOrientation() { return m_ScreenOrientation; }
    // Stores the current orientation (a platform may refuse).
    virtual void SetScreenOrientation(int32_t orientation) { m_ScreenOrientation = orientation; }
    virtual bool IsFullscreen() { return m_FullScreen != 0; }
    // The display the frame is rendering.
    virtual int32_t GetCurrentDisplay() = 0;
    virtual void SetCurrentDisplay(int32_t display) = 0;
    // The pointer (the input manager's mouse position) lies inside when 0 <= x < width and
    // 0 <= y < height.
    virtual void UpdatePointerInsideWindow(const Vector2f& mousePosition);
    virtual bool IsStereoscopic() = 0;
    // Applies a pending change of resolution or orientation; true when it applied one.
    virtual bool ApplyPendingScreenChange() { return ApplyRequestedResolution(); }

    // ---- Resolution
    // Recorded until the next successful ApplyRequestedResolution.
    virtual void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate)
    {
        StoreResolutionRequest(width, height, fullScreen ? 1 : 0, preferredRefreshRate);
    }
    // The four request fields as given; -1 leaves a value unrequested.
    void StoreResolutionRequest(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate);
    // Fills the unrequested values from the current ones, hands them to
    // SetResolutionImmediate and clears the request; false when nothing was requested.
    virtual bool ApplyRequestedResolution();
    virtual void SetResolutionImmediate(int32_t, int32_t, bool, int32_t) {}
    virtual void GetResolutions(std::vector<ScreenResolution>& out) { out.clear(); }
    virtual ScreenResolution GetCurrentResolution() { return ScreenResolution{GetWidth(), GetHeight(), 0}; }
    // Requests each pending value or, where none, the current one (the size rendered at, the
    // full-screen flag and the current resolution's refresh rate).
    virtual void RequestCurrentOrPendingResolution();
    Rectf GetScreenRect() { return Rectf(0.0f, 0.0f, float(GetWidth()), float(GetHeight())); }
    // The rectangle a display renders into: the screen's for display 0, another display's
    // rendering size (empty when there is no such display).
    Rectf GetDisplayRect(int32_t displayIndex);

    // ---- Cursor, focus and pointer
    virtual bool HasFocusForCursor() { return true; }
    virtual void ApplyCursorVisibility(bool) {}
    virtual bool GetCursorVisible() { return m_CursorVisible; }
    virtual int32_t GetCursorLockState() { return 0; }
    virtual void ApplyCursorLock(int32_t) {}
    virtual bool GetPointerInsideWindow() { return m_PointerInsideWindow; }
    // Seconds of idleness before the screen may sleep; -1 never. A platform without a
    // sleeping screen keeps nothing.
    virtual int32_t GetSleepTimeout() { return -1; }
    virtual void SetSleepTimeout(int32_t) {}
    // Stores the record, then applies the cursor visibility the focus and lock state allow
    // while keeping the stored visibility.
    virtual void SetPointerInsideWindow(bool inside);
    // Losing focus releases the cursor lock.
    void SetHasFocus(bool focus);
    bool GetHasFocus() const { return m_HasFocus; }

    // ---- Orientation
    virtual void RequestOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    int32_t GetPendingOrientation() const { return m_RequestedOrientation; }
    // Sets or clears one orientation bit (1, 2, 4, 8).
    virtual void SetAllowedOrientation(uint32_t orientationBit, bool enabled);
    uint32_t GetAllowedOrientationMask() const { return m_AllowedOrientations; }
    // Portrait (1), portrait upside down (2), landscape left (8) and right (4) from the
    // player settings' autorotation choices.
    void SetAllowedOrientationsFromPlayerSettings();
    // Default-orientation setting 0, 1, 2, 3 requests orientation 1, 2, 4, 3; others nothing.
    void ApplyDefaultOrientation(int32_t setting);

    // Made on the first call (by the graphics library's factory) and kept; null without one.
    LowerResBlitTexture* GetLowerResBlitTexture();

protected:
    // The rendering size of display displayIndex (not 0); false when the platform has none.
    virtual bool GetDisplayRenderingSize(int32_t, int32_t&, int32_t&) { return false; }

    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    bool m_CursorVisible = true;
    bool m_CursorFlag = true;
    bool m_HasFocus = true;
    bool m_PointerInsideWindow = false;
    int32_t m_FullScreen = 0;
    uint32_t m_AllowedOrientations = 0;
    int32_t m_ScreenOrientation = 1;
    int32_t m_RequestedOrientation = 0;
    LowerResBlitTexture* m_LowerResBlitTexture = nullptr;
};

class NullScreenManager : public ScreenManager
{
public:
    int32_t GetWidth() override { return 0; }
    int32_t GetHeight() override { return 0; }
    float GetDPI() override { return 0.0f; }
    int32_t GetScreenOrientation() override { return 0; }
    bool IsFullscreen() override { return false; }
    int32_t GetCurrentDisplay() override { return m_CurrentDisplay; }
    void SetCurrentDisplay(int32_t display) override { m_CurrentDisplay = display; }
    void UpdatePointerInsideWindow(const Vector2f&) override {}
    bool IsStereoscopic() override { return false; }
    bool ApplyPendingScreenChange() override { return false; }
    void RequestResolution(int32_t, int32_t, bool, int32_t) override {}

private:
    int32_t m_CurrentDisplay = 0;
};

ScreenManager& GetScreenManager();
// Null restores the Null screen manager.
void SetScreenManager(ScreenManager* screen);

// How the screen manager makes its lower-resolution blit texture: the graphics library
// installs it with the texture class.
typedef LowerResBlitTexture* (*LowerResBlitTextureFactory)();
void SetLowerResBlitTextureFactory(LowerResBlitTextureFactory factory);
