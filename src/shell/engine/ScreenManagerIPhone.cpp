/*
 * Keeps the display's size, orientation and safe area in one file-wide state, which the free
 * functions and the screen manager's methods both read and write. A script's resolution or
 * orientation request is only recorded there; UpdateScreenSizeAndOrientation later combines it
 * with the size the system reports and settles the screen size. The home indicator and gesture
 * edge queries answer an override once one is set, and the player setting until then.
 * InitializeScreenManager must run before the manager can be fetched, and the state outlives the
 * manager.
 */
#include "shell/engine/ScreenManagerIPhone.h"

#include <utility>

#include "apple/Device.h"
#include "core/memory/MemoryManager.h"
#include "core/logging/Log.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/ShellNeighbours.h"

namespace
{
ScreenState gScreen;
BackBufferTextureRecord gBackBufferTexture;
// A separate flag marks the override as set, so an override of false, or of 0 for the edges, still
// wins over the setting.
bool gHasHideHomeIndicatorOverride = false;
bool gHideHomeIndicatorOverride = false;
bool gHasGestureEdgesOverride = false;
int32_t gGestureEdgesOverride = 0;
ScreenManagerIPhone* gScreenManager = nullptr;

// Turns the requested size to fit the orientation: portrait is taller than wide, landscape
// wider than tall.
void ApplyOrientationSwap(int32_t orientation)
{
    // References, so the swap below changes the stored request itself.
    int32_t& w = gScreen.requestedWidth;
    int32_t& h = gScreen.requestedHeight;
    if (w <= 0 || h <= 0)
        return;
    const bool portrait = orientation == kPortrait || orientation == kPortraitUpsideDown;
    const bool landscape = orientation == kLandscapeLeft || orientation == kLandscapeRight;
    // A request of 1920 x 1080 becomes 1080 x 1920 in portrait. Square sizes and other orientation
    // values, such as auto rotation, leave it alone.
    if ((portrait && h < w) || (landscape && w < h))
        std::swap(w, h);
}
} // namespace

const ScreenState& GetScreenState() { return gScreen; }
BackBufferTextureRecord& GetBackBufferTexture() { return gBackBufferTexture; }

void ResetScreenStateForTests()
{
    gScreen = ScreenState();
    gHasHideHomeIndicatorOverride = gHideHomeIndicatorOverride = false;
    gHasGestureEdgesOverride = false;
    gGestureEdgesOverride = 0;
}

int32_t UpdateScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation)
{
    gScreen.systemWidth = width;
    gScreen.systemHeight = height;
    gScreen.currentOrientation = orientation;
    // The system size and the unknown orientation are stored by now, but the screen size keeps its
    // last value.
    if (orientation == kOrientationUnknown)
        return 0;
    // The reported size outranks the reported orientation: 1920 x 1080 with portrait is taken as
    // landscape left. Both branches step through one cycle (portrait, landscape left, upside down,
    // landscape right, portrait), so they do not undo each other. A square size changes nothing.
    if (height < width)
    {
        if (orientation == kPortrait)
            orientation = kLandscapeLeft;
        else if (orientation == kPortraitUpsideDown)
            orientation = kLandscapeRight;
    }
    else if (width < height)
    {
        if (orientation == kLandscapeLeft)
            orientation = kPortraitUpsideDown;
        else if (orientation == kLandscapeRight)
            orientation = kPortrait;
    }
    gScreen.currentOrientation = orientation;
    // Must come before the size is taken: with a 1280 x 720 request in portrait, the screen
    // becomes 720 x 1280. Without a request the system size is used.
    ApplyOrientationSwap(orientation);
    gScreen.screenWidth = gScreen.requestedWidth > 0 ? gScreen.requestedWidth : width;
    gScreen.screenHeight = gScreen.requestedHeight > 0 ? gScreen.requestedHeight : height;
    return orientation;
}

void SetSafeArea(float x, float y, float width, float height)
{
    gScreen.safeArea[0] = x;
    gScreen.safeArea[1] = y;
    gScreen.safeArea[2] = width;
    gScreen.safeArea[3] = height;
}

void SetScreenSize(int32_t width, int32_t height)
{
    gScreen.screenWidth = width;
    gScreen.screenHeight = height;
    // The new size is stored first, so cameras that ask for it during this call get the new
    // values.
    if (GetShellNeighbours().HasGfxDevice())
        GetShellNeighbours().CamerasScreenSizeChanged();
}

int32_t GetRequestedOrientation()
{
    // While a request is in force this can be the auto rotation value, not an actual orientation.
    return gScreen.orientationOverridden ? gScreen.requestedOrientation : gScreen.currentOrientation;
}

void ClearOrientationRequest()
{
    gScreen.orientationOverridden = false;
    gScreen.requestedOrientation = kOrientationUnknown;
}

bool GetHideHomeIndicator()
{
    return gHasHideHomeIndicatorOverride ? gHideHomeIndicatorOverride : GetShellNeighbours().GetHideHomeIndicatorSetting();
}

void SetHideHomeIndicatorOverride(bool hide)
{
    // The override is in place before the notification, so a query made in response already sees
    // it.
    gHasHideHomeIndicatorOverride = true;
    gHideHomeIndicatorOverride = hide;
    GetShellNeighbours().HideHomeIndicatorChanged();
}

int32_t GetDeferredSystemGestureEdges()
{
    return gHasGestureEdgesOverride ? gGestureEdgesOverride : GetShellNeighbours().GetDeferredSystemGestureEdgesSetting();
}

void SetDeferredSystemGestureEdgesOverride(int32_t edges)
{
    gHasGestureEdgesOverride = true;
    gGestureEdgesOverride = edges;
    GetShellNeighbours().DeferSystemGesturesChanged();
}

void GetAdvertisingInfo(AdvertisingInfo& out)
{
    const char* identifier = TolvaAdvertisingIdentifier();
    // A null identifier becomes an empty string, since a string cannot be built from null.
    out.identifier = identifier != nullptr ? identifier : "";
    out.trackingEnabled = TolvaAdvertisingTrackingEnabled();
}

int32_t ScreenManagerIPhone::GetWidth() { return gScreen.screenWidth; }
int32_t ScreenManagerIPhone::GetHeight() { return gScreen.screenHeight; }
float ScreenManagerIPhone::GetDPI() { return TolvaDeviceDPI(); }
int32_t ScreenManagerIPhone::GetScreenOrientation() { return gScreen.currentOrientation; }

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, preferredRefreshRate);
    gScreen.requestedWidth = width;
    gScreen.requestedHeight = height;
    // Turned by the requested orientation if there is one, else by the current one. The screen
    // size in the state is not touched here; the next UpdateScreenSizeAndOrientation applies the
    // request.
    ApplyOrientationSwap(gScreen.orientationOverridden ? gScreen.requestedOrientation : gScreen.currentOrientation);
}

bool ScreenManagerIPhone::GetDisplayRenderingSize(int32_t displayIndex, int32_t& width, int32_t& height)
{
    const DisplayRecord* record = GetDisplayRecord(displayIndex);
    if (record == nullptr)
        return false;
    width = record->renderingWidth;
    height = record->renderingHeight;
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution()
{
    return ScreenResolution{gScreen.screenWidth, gScreen.screenHeight, 60};
}

int32_t ScreenManagerIPhone::GetSleepTimeout()
{
    // Only the idle timer's on or off state is known, so a timeout set to 30 reads back as 15
    // while the timer is on, and -1 means the screen never sleeps.
    return Device::IsIdleTimerEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int32_t timeout)
{
    Device::SetIdleTimerEnabled(timeout != -1);
}

void ScreenManagerIPhone::GetSafeArea(float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = gScreen.safeArea[i];
}

void ScreenManagerIPhone::SetRequestedOrientation(int32_t orientation)
{
    m_LastRequestedOrientation = orientation;
    gScreen.requestedOrientation = orientation;
    gScreen.orientationOverridden = true;
    gScreen.autoRotation = orientation == kAutoRotation;
    // A resolution requested earlier is turned at once to fit the new orientation.
    ApplyOrientationSwap(orientation);
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t)
{
    // The argument is ignored; orientation requests go through SetRequestedOrientation.
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetAllowedOrientation(uint32_t orientationBit, bool enabled)
{
    // The base class records the change first, so the refresh works from the updated set.
    ScreenManager::SetAllowedOrientation(orientationBit, enabled);
    GetShellNeighbours().RefreshEnabledOrientations();
}

void InitializeScreenManager()
{
    if (gScreenManager != nullptr)
        return;
    gScreenManager = TOLVA_NEW(ScreenManagerIPhone, kMemManager)();
    SetScreenManager(gScreenManager);
}

void ReleaseScreenManager()
{
    if (gScreenManager == nullptr)
        return;
    // Unregistered before it is deleted, so the engine is not left holding a freed manager.
    SetScreenManager(nullptr);
    TOLVA_DELETE(gScreenManager, kMemManager);
}

ScreenManagerIPhone* GetScreenManagerIPhone() { return gScreenManager; }
