#pragma once
// The splash screen part of the player settings: whether it shows, the logos and their
// durations, the background colour and the backgrounds per screen orientation, the
// animation and the logo style. Stored inline in the player settings' record; the splash
// screen reads it through the accessors and the public fields.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "player/settings/SettingsReferences.h"

class PlayerSettings;

struct SplashScreenLogo
{
    SpriteReference logo;
    float duration = 0.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SplashScreenSettings
{
public:
    explicit SplashScreenSettings(PlayerSettings* owner);

    // The defaults; releases the logo array's storage.
    void Reset();

    bool GetShowSplashScreen() const { return m_ShowSplashScreen; }
    float GetBackgroundLandscapeAspect() const { return m_BackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_BackgroundPortraitAspect; }
    const Rectf& GetBackgroundLandscapeUvs() const { return m_BackgroundLandscapeUvs; }
    const Rectf& GetBackgroundPortraitUvs() const { return m_BackgroundPortraitUvs; }
    int32_t GetBackgroundLandscape() const { return m_BackgroundLandscape.GetInstanceID(); }
    int32_t GetBackgroundPortrait() const { return m_BackgroundPortrait.GetInstanceID(); }
    PlayerSettings* GetOwner() const { return m_Owner; }

    // The seventeen fields in their stored order. The colour of files of version 12 or
    // lower that still holds the old default becomes the current default.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // In memory order (the stored order differs).
    bool m_ShowSplashScreen;
    bool m_ShowLogo;
    int32_t m_LogoStyle;
    int32_t m_Animation; // 1 fixed zoom 0.2 / 0.6, 2 the two zoom fields, else none
    int32_t m_DrawMode;
    float m_BackgroundAnimationZoom;
    float m_LogoAnimationZoom;
    float m_BackgroundLandscapeAspect;
    float m_BackgroundPortraitAspect;
    float m_OverlayOpacity;
    Rectf m_BackgroundLandscapeUvs;
    Rectf m_BackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_Logos;
    TextureReference m_BackgroundLandscape;
    TextureReference m_BackgroundPortrait;
    ColorRGBAf m_BackgroundColor;
    TextureReference m_VirtualRealitySplashScreen;

private:
    PlayerSettings* m_Owner;
};

// The default background colour, and the one files of version 12 and lower stored as their
// default.
const ColorRGBAf& GetDefaultSplashScreenBackgroundColor();
const ColorRGBAf& GetOldDefaultSplashScreenBackgroundColor();
