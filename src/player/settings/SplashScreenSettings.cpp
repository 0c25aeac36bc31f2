/*
 * Sets the splash screen defaults and transfers the settings in their stored order, replacing an
 * outdated default colour on the way. The constructor goes through Reset, so a new object and a
 * reset one hold the same values. Transfer then overwrites them with stored data, and the two
 * colour constants serve both the defaults and the upgrade.
 */
#include "player/settings/SplashScreenSettings.h"

#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace
{
// Built once when the program starts, in single precision.
const ColorRGBAf kDefaultBackgroundColor(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);
// Used for recognising old data. It is compared exactly, so the components must keep being
// computed as single-precision divisions by 255.
const ColorRGBAf kOldDefaultBackgroundColor(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
// The last stored version whose default colour was the old one.
constexpr int kLastOldColorVersion = 12;

// Exact comparison without a tolerance: a colour that differs even slightly from the old default
// counts as chosen and is kept.
bool SameColor(const ColorRGBAf& a, const ColorRGBAf& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
} // namespace

const ColorRGBAf& GetDefaultSplashScreenBackgroundColor() { return kDefaultBackgroundColor; }
const ColorRGBAf& GetOldDefaultSplashScreenBackgroundColor() { return kOldDefaultBackgroundColor; }

template<class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(logo, "logo");
    transfer.Transfer(duration, "duration");
    transfer.Align();
}

// Most fields have no initializer of their own, so the Reset call is what gives them their first
// values. The owner is only stored, and Reset leaves it alone.
SplashScreenSettings::SplashScreenSettings(PlayerSettings* owner) : m_Logos(kMemDefault), m_Owner(owner) { Reset(); }

void SplashScreenSettings::Reset()
{
    m_ShowSplashScreen = true;
    m_ShowLogo = true;
    m_LogoStyle = 1;
    m_Animation = 1;
    m_DrawMode = 0;
    m_BackgroundAnimationZoom = 1.0f;
    m_LogoAnimationZoom = 1.0f;
    m_BackgroundLandscapeAspect = 1.0f;
    m_BackgroundPortraitAspect = 1.0f;
    m_OverlayOpacity = 1.0f;
    // The rectangles start at 0, 0 with size 1 by 1, which covers the whole image in normalized
    // coordinates.
    m_BackgroundLandscapeUvs = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_BackgroundPortraitUvs = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_Logos.clear_dealloc();
    m_BackgroundLandscape.SetInstanceID(0);
    m_BackgroundPortrait.SetInstanceID(0);
    m_BackgroundColor = kDefaultBackgroundColor;
    m_VirtualRealitySplashScreen.SetInstanceID(0);
}

template<class TransferFunction>
void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_BackgroundColor, "m_SplashScreenBackgroundColor");
    if constexpr (TransferFunction::kIsConverting)
    {
        // Runs after the colour has been transferred, since it tests the loaded value. A version
        // 12 file holding 34, 44, 54 (over 255) ends up with 35, 31, 32; the same colour in a
        // version 13 file stays, as does any other colour in an old file.
        if (transfer.IsVersionSmallerOrEqual(kLastOldColorVersion) && SameColor(m_BackgroundColor, kOldDefaultBackgroundColor))
            m_BackgroundColor = kDefaultBackgroundColor;
    }
    transfer.Transfer(m_ShowSplashScreen, "m_ShowTolvaSplashScreen");
    transfer.Transfer(m_ShowLogo, "m_ShowTolvaSplashLogo");
    // Pads after the two bools so that the following float starts aligned.
    transfer.Align();
    transfer.Transfer(m_OverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_Animation, "m_SplashScreenAnimation");
    transfer.Transfer(m_LogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_DrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_BackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_LogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_BackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_BackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_BackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_BackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_Logos, "m_SplashScreenLogos");
    transfer.Align();
    transfer.Transfer(m_BackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_BackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(SplashScreenSettings)
