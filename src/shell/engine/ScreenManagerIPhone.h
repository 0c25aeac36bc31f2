#pragma once
// The engine's screen manager on this platform and the screen state behind it. The shell
// pushes in what the view reports (size and orientation, safe area, the size after a surface
// is made again); the screen manager answers the engine from that state and turns the
// scripts' requests (resolution, orientation) into it. Main thread only.
#include <cstdint>

#include "core/strings/String.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "player/platform/ScreenManager.h"

// Orientation codes: 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape
// right; 5 asks for automatic rotation; 0 not reported yet.
enum ScreenOrientation : int32_t
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

struct ScreenState
{
    int32_t systemWidth = 0, systemHeight = 0;
    int32_t screenWidth = 0, screenHeight = 0;
    // 0 or negative: no resolution request.
    int32_t requestedWidth = 0, requestedHeight = 0;
    int32_t currentOrientation = kOrientationUnknown;
    int32_t requestedOrientation = kOrientationUnknown;
    bool orientationOverridden = false;
    bool autoRotation = false;
    float safeArea[4] = {0, 0, 0, 0}; // x, y, width, height
};
const ScreenState& GetScreenState();

// The texture a frame copied to a display is bound under (the back-buffer texture): its ID,
// its size and its texel size as shaders read them.
struct BackBufferTextureRecord
{
    TextureID textureID;
    int32_t width = 0;
    int32_t height = 0;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
};
BackBufferTextureRecord& GetBackBufferTexture();
// Back to the start-up state (tests).
void ResetScreenStateForTests();

// What the view reports: stores the sizes and the orientation, corrects the orientation to
// the sizes, applies a pending resolution request and answers the corrected orientation
// (0 while none is reported).
int32_t UpdateScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation);
void SetSafeArea(float x, float y, float width, float height);
// The size after the main surface was made again; the cameras hear of it when a graphics
// device exists.
void SetScreenSize(int32_t width, int32_t height);
// The requested orientation once a script asked for one, else the current one.
int32_t GetRequestedOrientation();
// The shell applied the requested orientation: the request and its value are cleared.
void ClearOrientationRequest();
// A script's choice where one was made, else the player setting.
bool GetHideHomeIndicator();
void SetHideHomeIndicatorOverride(bool hide);
int32_t GetDeferredSystemGestureEdges();
void SetDeferredSystemGestureEdgesOverride(int32_t edges);

struct AdvertisingInfo
{
    core::string identifier;
    bool trackingEnabled = false;
};
void GetAdvertisingInfo(AdvertisingInfo& out);

class ScreenManagerIPhone : public ScreenManager
{
public:
    // The player's screen interface.
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    float GetDPI() override;
    int32_t GetScreenOrientation() override;
    int32_t GetCurrentDisplay() override { return m_CurrentDisplay; }
    void SetCurrentDisplay(int32_t display) override { m_CurrentDisplay = display; }
    bool IsStereoscopic() override { return false; }
    // The pending request's values (current ones where none was asked) take effect; false
    // when nothing was requested.
    bool ApplyPendingScreenChange() override { return ApplyRequestedResolution(); }
    // The platform makes the surface at the requested size when the view next lays out;
    // here only the full-screen state changes.
    void SetResolutionImmediate(int32_t, int32_t, bool fullScreen, int32_t) override { m_FullScreen = fullScreen ? 1 : 0; }
    // Records the request and makes it the screen's requested size, turned to fit the
    // requested (or current) orientation.
    void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate) override;

    ScreenResolution GetCurrentResolution() override;
    // 15 while the idle timer may let the screen sleep, else -1; -1 keeps it awake.
    int32_t GetSleepTimeout() override;
    void SetSleepTimeout(int32_t timeout) override;
    void GetSafeArea(float out[4]);
    void SetRequestedOrientation(int32_t orientation);
    // The engine's own requests (the default-orientation table) go the same way.
    void RequestOrientation(int32_t orientation) override { SetRequestedOrientation(orientation); }
    // The view alone sets the orientation: a call only prints a reminder.
    void SetScreenOrientation(int32_t orientation) override;
    // Enables or disables one orientation bit (1, 2, 4, 8) for automatic rotation, then
    // lets the application controller refresh its orientations.
    void SetAllowedOrientation(uint32_t orientationBit, bool enabled) override;
    int32_t GetLastRequestedOrientation() const { return m_LastRequestedOrientation; }

protected:
    // From the display list's record (activating the display on first use).
    bool GetDisplayRenderingSize(int32_t displayIndex, int32_t& width, int32_t& height) override;

private:
    int32_t m_CurrentDisplay = 0;
    int32_t m_LastRequestedOrientation = 0;
};

// Creates the screen manager and installs it as the player's; ReleaseScreenManager removes
// and destroys it.
void InitializeScreenManager();
void ReleaseScreenManager();
ScreenManagerIPhone* GetScreenManagerIPhone();
