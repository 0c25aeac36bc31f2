/*
 * Keeps the platform-independent screen state and turns it into calls on virtual hooks that a
 * platform overrides. Resolution changes take two steps: a request fills four fields where -1
 * means unset, and a later apply fills the gaps from the current values, clears the request and
 * passes the result on. Pointer and focus changes act at once through the cursor hooks.
 */
#include "player/platform/ScreenManager.h"

#include "player/services/ServiceSlot.h"
#include "player/settings/PlayerSettings.h"

TOLVA_DEFINE_SERVICE_SLOT(ScreenManager, NullScreenManager, GetScreenManager, SetScreenManager)

namespace
{
LowerResBlitTextureFactory gLowerResBlitTextureFactory = nullptr;
}

void SetLowerResBlitTextureFactory(LowerResBlitTextureFactory factory) { gLowerResBlitTextureFactory = factory; }

void ScreenManager::StoreResolutionRequest(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 && m_RequestedRefreshRate == -1)
        return false;
    // Asking for width 1280 alone while rendering at 800 x 600 gives 1280 x 600.
    const int32_t width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    // A pending flag other than 1 means not full screen; only -1 falls back to the current mode.
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : IsFullscreen();
    const int32_t refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    // Cleared before the call below, so a request made from inside SetResolutionImmediate is kept
    // for the next apply.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    SetResolutionImmediate(width, height, fullScreen, refreshRate);
    return true;
}

void ScreenManager::RequestCurrentOrPendingResolution()
{
    // The size is the one rendered at (as a request leaves it), not the display's own mode.
    const int32_t width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int32_t height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : IsFullscreen();
    const int32_t refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    // The base version sets all four fields, so a later apply ignores current values that change
    // in between.
    RequestResolution(width, height, fullScreen, refreshRate);
}

Rectf ScreenManager::GetDisplayRect(int32_t displayIndex)
{
    if (displayIndex == 0)
        return GetScreenRect();
    int32_t width = 0, height = 0;
    if (!GetDisplayRenderingSize(displayIndex, width, height))
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    return Rectf(0.0f, 0.0f, float(width), float(height));
}

void ScreenManager::UpdatePointerInsideWindow(const Vector2f& p)
{
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < float(GetWidth()) && p.y < float(GetHeight());
    SetPointerInsideWindow(inside);
}

void ScreenManager::SetPointerInsideWindow(bool inside)
{
    m_PointerInsideWindow = inside;
    const bool visible = m_CursorVisible;
    // Lock state 1 passes false even with focus. An override may write m_CursorVisible, hence the
    // copy kept around the call.
    ApplyCursorVisibility(HasFocusForCursor() && GetCursorLockState() != 1);
    m_CursorVisible = visible;
}

void ScreenManager::SetHasFocus(bool focus)
{
    m_HasFocus = focus;
    if (!focus)
        ApplyCursorLock(0);
}

void ScreenManager::SetAllowedOrientation(uint32_t orientationBit, bool enabled)
{
    if (enabled)
        m_AllowedOrientations |= orientationBit;
    else
        m_AllowedOrientations &= ~orientationBit;
}

void ScreenManager::SetAllowedOrientationsFromPlayerSettings()
{
    const PlayerSettings* settings = GetPlayerSettings();
    auto allowed = [settings](int32_t index) { return settings != nullptr && settings->IsAutorotationAllowed(index); };
    SetAllowedOrientation(1, allowed(0));
    SetAllowedOrientation(2, allowed(1));
    // The bits do not follow the index order: index 2 sets 8 and index 3 sets 4.
    SetAllowedOrientation(8, allowed(2));
    SetAllowedOrientation(4, allowed(3));
}

void ScreenManager::ApplyDefaultOrientation(int32_t setting)
{
    // These are orientation numbers, not mask bits: landscape left is 3 here but 8 in the allowed
    // mask.
    static const int32_t kRequested[4] = {1, 2, 4, 3};
    if (setting >= 0 && setting < 4)
        RequestOrientation(kRequested[setting]);
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    // A null from the factory is not remembered, so the next call tries again.
    if (m_LowerResBlitTexture == nullptr && gLowerResBlitTextureFactory != nullptr)
        m_LowerResBlitTexture = gLowerResBlitTextureFactory();
    return m_LowerResBlitTexture;
}
